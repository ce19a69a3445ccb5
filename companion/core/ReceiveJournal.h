#pragma once
// The receive journal: every message the companion stores is appended here, in its home folder, before
// the plugin that sent it is answered, so a companion that crashes or is killed loses nothing it was
// told. The work thread marks what each committed burst stored; at the next start the messages not marked
// are stored first, in the order they arrived.
//
// The journal is a folder of segment files ("segment-000001.jrn", ...), each a run of records:
//   u32 body length, u32 CRC-32 of the body, then the body:
//     'M', u64 number, u32 sender, u8 code, u16 caption length, the sender's caption, the text
//     'S', u64 number: every message up to this number is stored
// (integers little-endian). A run starts a new segment whose first record repeats the stored mark; a
// segment is closed once it is large and removed once every message in it is stored. A torn record at a
// segment's end (the machine stopped mid-write) ends that segment. Appends are synced to disk at least
// every sync interval and at once after every mark, by a thread of the journal's own.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/LodemereMsgClass.h"

namespace lodemere {

// One message the journal holds, with the caption its sender had announced when it arrived.
struct TJournalEntry {
    shared::TMsgInfo message;
    std::string caption;
};

class TReceiveJournal {
public:
    struct Options {
        std::filesystem::path folder;
        std::uint64_t maxBytes = 256ull << 20;     // unstored bytes past which an append is refused
        std::uint64_t segmentBytes = 8ull << 20;   // a segment is closed once it holds this much
        std::chrono::milliseconds syncInterval{100};
    };

    // Opens (or creates) the folder, reads what earlier runs left unstored and starts a new segment.
    // Throws std::runtime_error when the folder cannot be used or another companion holds it.
    explicit TReceiveJournal(Options options);
    // Syncs and closes; unstored messages stay for the next start.
    ~TReceiveJournal();
    TReceiveJournal(const TReceiveJournal&) = delete;
    TReceiveJournal& operator=(const TReceiveJournal&) = delete;

    // This journal's id, kept in the folder across runs (the database keeps its stored mark under it).
    const std::string& Id() const { return id_; }
    const std::filesystem::path& Folder() const { return options_.folder; }

    // What earlier runs did not mark stored, in arrival order; given once.
    std::vector<TJournalEntry> TakeUnfinished();
    // Lines about what the opening found (torn records, unreadable segments); given once.
    std::vector<std::string> TakeOpenNotes();

    // Appends the message with its sender's caption and gives it its number. False, with nothing
    // written, when the unstored bytes would pass the bound or the disk refused the write.
    bool Append(shared::TMsgInfo& message, const std::string& caption);
    // Every message up to `seq` is stored: the mark is written and the sync thread woken, which syncs it
    // at once and then removes the segments holding only stored messages. Does not wait for the disk.
    void MarkStored(std::uint64_t seq);
    // Syncs what is written and, after a mark, compacts as the sync thread does.
    void Sync();

    std::uint64_t StoredSeq() const;
    std::uint64_t LastSeq() const;
    // Messages and bytes appended (or left by earlier runs) and not marked stored yet.
    std::uint64_t UnstoredCount() const;
    std::uint64_t UnstoredBytes() const;
    std::uint64_t MaxBytes() const { return options_.maxBytes; }

    struct Refusals {
        std::uint64_t count = 0;
        std::string reason; // the last one
    };
    // Appends refused since the last call.
    Refusals TakeRefusals();

private:
    struct Segment {
        std::uint64_t number = 0;
        std::filesystem::path path;
        std::uint64_t maxSeq = 0; // highest message number in it
        std::uint64_t bytes = 0;
    };
    struct OpenFile; // the current segment's descriptor, shared with the sync thread

    void OpenLocked();
    void ReadExisting(std::vector<TJournalEntry>& unfinished);
    void StartSegment(); // under mutex_
    bool WriteRecord(const std::string& head, std::string_view tail); // under mutex_
    void RemoveStoredSegments(std::uint64_t mark); // under mutex_, with `mark` on disk
    void SyncAndCompact();
    void SyncLoop();
    void SyncFolder();

    Options options_;
    int lockFd_ = -1; // held for the journal's life: one companion per journal
    std::string id_;
    std::vector<TJournalEntry> unfinished_;
    std::vector<std::string> openNotes_;

    std::mutex syncMutex_; // taken before mutex_
    mutable std::mutex mutex_;
    std::shared_ptr<OpenFile> current_;
    Segment currentSegment_;
    std::deque<Segment> closed_;
    std::uint64_t lastSeq_ = 0;
    std::uint64_t storedSeq_ = 0;
    std::deque<std::pair<std::uint64_t, std::uint64_t>> unstored_; // (number, record bytes) in order
    std::uint64_t unstoredBytes_ = 0;
    Refusals refusals_;
    bool dirty_ = false;
    bool markWritten_ = false; // a stored mark waits for its sync and the compaction after it

    std::condition_variable syncWake_;
    bool stopping_ = false;
    std::thread syncThread_;
};

// CRC-32 (the common polynomial 0xEDB88320) of bytes, continuing from crc.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

} // namespace lodemere
