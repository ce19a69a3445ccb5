/*
 * Keeps received messages in append-only segment files until the database reports them stored, so
 * messages not yet stored can be replayed after a crash. Each record is a length and a CRC
 * followed by a body: a message record carries its sequence number, sender, code, caption and
 * text; a stored record carries the highest number stored. The constructor takes an exclusive
 * folder lock, recovers unstored messages for TakeUnfinished and opens a fresh segment. Append and
 * MarkStored write under mutex_, while a sync thread syncs to disk and deletes closed segments
 * whose messages are all stored.
 */
#include "companion/core/ReceiveJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

#include "companion/core/AtomicFile.h"
#include "platform/IoVec.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace {

// Kind byte at the start of each body: a received message or a stored mark.
constexpr char kMessage = 'M';
constexpr char kStored = 'S';
constexpr size_t kHeader = 8;                         // length and CRC
// Body offsets: kind 0, number 1, sender 9, code 13, caption length 14, caption from 16;
// ReadExisting reads at these same offsets.
constexpr size_t kMessageFixed = 1 + 8 + 4 + 1 + 2;   // kind, number, sender, code, caption length
// Also the shortest body ReadExisting accepts as a record.
constexpr size_t kStoredBody = 1 + 8;
// That is 83,886,080 bytes; a larger length is read as damage rather than trusted.
constexpr std::uint32_t kMaxBody = 80u << 20;         // above the largest frame the transport takes
constexpr const char* kIdFile = "journal.id";
constexpr const char* kSegmentPrefix = "segment-";
constexpr const char* kSegmentSuffix = ".jrn";

// Byte-at-a-time lookup table for the reflected CRC that Crc32 computes, built at compile time.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Integers are stored little-endian, lowest byte first.
void PutU16(std::string& s, std::uint16_t v) {
    for (int i = 0; i < 2; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void SetU32(std::string& s, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Example: bytes 10 00 00 00 read as 16.
std::uint64_t GetLE(const char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// Segment 7 becomes "segment-000007.jrn"; past six digits names just grow, which is why segments
// are sorted by parsed number, not by name.
std::string SegmentName(std::uint64_t number) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%06llu%s", kSegmentPrefix, static_cast<unsigned long long>(number),
                  kSegmentSuffix);
    return buffer;
}

// The segment number of a file name, or 0 when the name is not a segment's.
std::uint64_t SegmentNumber(const std::string& name) {
    const std::string prefix = kSegmentPrefix, suffix = kSegmentSuffix;
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Numbering starts at 1, so 0 never names a real segment.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoull(digits);
}

// OpenLocked rejects any stored id not of this 32-character form.
std::string NewId() {
    std::random_device random;
    std::string id;
    static const char* kHex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) id += kHex[random() & 0xF];
    return id;
}

std::string Megabytes(std::uint64_t bytes) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return buffer;
}

// Retries only when a signal interrupts; callers ignore the result.
int FileSync(int fd) {
    while (::fdatasync(fd) != 0)
        if (errno != EINTR) return -1;
    return 0;
}

} // namespace

// The inversion on entry and exit lets a call resume from an earlier result: Crc32(tail,
// Crc32(head)) equals the CRC of both together, which WriteRecord relies on.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
    crc = ~crc;
    for (unsigned char b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Owns one segment descriptor; shared through shared_ptr so SyncAndCompact can sync a file outside
// mutex_ while StartSegment replaces current_.
struct TReceiveJournal::OpenFile {
    int fd = -1;
    explicit OpenFile(int f) : fd(f) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

TReceiveJournal::TReceiveJournal(Options options) : options_(std::move(options)) {
    std::error_code ec;
    std::filesystem::create_directories(options_.folder, ec);
    if (ec || !std::filesystem::is_directory(options_.folder, ec))
        throw std::runtime_error("cannot create the receive journal folder " + options_.folder.string());
    ::chmod(options_.folder.c_str(), 0700);
    lockFd_ = ::open((options_.folder / "journal.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB fails at once when another process holds the lock; the lock lasts while lockFd_
    // stays open.
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (lockFd_ >= 0) ::close(lockFd_);
        throw std::runtime_error("another companion is using the receive journal in " + options_.folder.string());
    }
    // A throwing constructor runs no destructor, so the lock descriptor is closed here.
    try {
        OpenLocked();
    } catch (...) {
        ::close(lockFd_);
        throw;
    }
}

void TReceiveJournal::OpenLocked() {
    const auto idFile = options_.folder / kIdFile;
    id_ = shared::Trim(ReadWholeFile(idFile));
    if (id_.size() != 32 || id_.find_first_not_of("0123456789abcdef") != std::string::npos) {
        id_ = NewId();
        if (!shared::WriteTextToFile(idFile.string(), id_, 0600))
            throw std::runtime_error("cannot write " + idFile.string());
    }

    // Recovery comes first so the new segment numbers above every one found and its head carries
    // the recovered stored mark.
    ReadExisting(unfinished_);
    {
        std::lock_guard lock(mutex_);
        StartSegment();
        // Old segments may go at once because the new segment already repeats the stored mark.
        RemoveStoredSegments(storedSeq_);
    }
    // Started last, so nothing above can throw with the thread running.
    syncThread_ = std::thread([this] { SyncLoop(); });
}

TReceiveJournal::~TReceiveJournal() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    syncWake_.notify_all();
    if (syncThread_.joinable()) syncThread_.join();
    // The sync thread is gone, so this final sync runs on the caller's thread.
    Sync();
    ::close(lockFd_);
}

void TReceiveJournal::ReadExisting(std::vector<TJournalEntry>& unfinished) {
    std::vector<Segment> segments;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(options_.folder, ec)) {
        const std::uint64_t n = SegmentNumber(e.path().filename().string());
        if (n > 0) segments.push_back({n, e.path(), 0, 0});
    }
    std::sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) { return a.number < b.number; });

    std::vector<std::pair<TJournalEntry, std::uint64_t>> messages; // entry, record bytes
    for (auto& segment : segments) {
        const std::string bytes = ReadWholeFile(segment.path);
        segment.bytes = bytes.size();
        size_t at = 0;
        while (at < bytes.size()) {
            const size_t left = bytes.size() - at;
            const char* p = bytes.data() + at;
            const std::uint64_t length = left >= kHeader ? GetLE(p, 4) : 0;
            // Damage: no full header, a body shorter than a stored mark, a length past kMaxBody or
            // the file end, or a CRC mismatch. Only this segment's scan stops; later segments are
            // still read.
            if (left < kHeader || length < kStoredBody || length > kMaxBody || length > left - kHeader ||
                Crc32(std::string_view(p + kHeader, length)) != static_cast<std::uint32_t>(GetLE(p + 4, 4))) {
                openNotes_.push_back("Receive journal: " + segment.path.filename().string() +
                                     " ends in a damaged record at byte " + std::to_string(at) +
                                     "; the rest of it is skipped.");
                break;
            }
            const char* body = p + kHeader;
            const std::uint64_t seq = GetLE(body + 1, 8);
            if (body[0] == kStored) {
                storedSeq_ = std::max(storedSeq_, seq);
            } else if (body[0] == kMessage && length >= kMessageFixed) {
                const size_t captionLength = static_cast<size_t>(GetLE(body + 14, 2));
                if (kMessageFixed + captionLength <= length) {
                    TJournalEntry entry;
                    entry.message.Seq = seq;
                    entry.message.Sender = static_cast<std::uint32_t>(GetLE(body + 9, 4));
                    entry.message.Code = static_cast<std::uint8_t>(body[13]);
                    entry.caption.assign(body + kMessageFixed, captionLength);
                    entry.message.Text.assign(body + kMessageFixed + captionLength,
                                              length - kMessageFixed - captionLength);
                    // Only messages raise maxSeq, so a segment holding only marks stays at 0 and
                    // is removable under any mark.
                    segment.maxSeq = std::max(segment.maxSeq, seq);
                    messages.emplace_back(std::move(entry), kHeader + length);
                }
            }
            // Every valid record raises lastSeq_, so new numbers never repeat one found on disk.
            lastSeq_ = std::max(lastSeq_, seq);
            at += kHeader + length;
        }
    }
    // Stable, so of equal numbers the copy from the lower segment stays first and is the one kept.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const auto& a, const auto& b) { return a.first.message.Seq < b.first.message.Seq; });
    std::uint64_t previous = 0;
    for (auto& [entry, recordBytes] : messages) {
        const std::uint64_t seq = entry.message.Seq;
        // Example: stored mark 5 and messages 4, 6, 6, 7 give unfinished 6 and 7, with their bytes
        // counted toward the bound.
        if (seq <= storedSeq_ || seq == previous) continue;
        previous = seq;
        unstored_.emplace_back(seq, recordBytes);
        unstoredBytes_ += recordBytes;
        unfinished.push_back(std::move(entry));
    }
    // Every segment found becomes closed, a damaged one too; appends go only to the new segment.
    for (auto& s : segments) closed_.push_back(std::move(s));
}

void TReceiveJournal::StartSegment() {
    // Example: current 3 and last closed 5 give 6.
    std::uint64_t number = std::max(currentSegment_.number, closed_.empty() ? 0 : closed_.back().number) + 1;
    const auto path = options_.folder / SegmentName(number);
    // The file opens before current_ changes, so a failure here leaves the current segment in use.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    // The old segment is synced before it joins closed_, where compaction may delete it.
    if (current_) {
        FileSync(current_->fd);
        closed_.push_back(currentSegment_);
    }
    current_ = std::make_shared<OpenFile>(fd);
    currentSegment_ = {number, path, 0, 0};
    // Each segment opens with the stored mark, so removing older segments never loses it.
    std::string head(kHeader, '\0');
    head.push_back(kStored);
    PutU64(head, storedSeq_);
    if (!WriteRecord(head, {})) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    FileSync(fd);
    // Syncing the folder makes the new file's name survive a crash.
    SyncFolder();
}

// head holds kHeader placeholder bytes and the start of the body; tail is the rest. Example:
// caption "Ab" and 10 bytes of text give a 26-byte head, length 28 and 36 bytes written.
bool TReceiveJournal::WriteRecord(const std::string& head, std::string_view tail) {
    std::string record = head;
    const std::uint32_t length = static_cast<std::uint32_t>(head.size() - kHeader + tail.size());
    std::uint32_t crc = Crc32(std::string_view(head).substr(kHeader));
    crc = Crc32(tail, crc);
    SetU32(record, 0, length);
    SetU32(record, 4, crc);
    // Two buffers avoid copying the text; the loop resumes after short writes, and any error other
    // than EINTR ends it.
    iovec iov[2] = {{record.data(), record.size()}, {const_cast<char*>(tail.data()), tail.size()}};
    size_t first = 0;
    size_t written = 0;
    const size_t total = record.size() + tail.size();
    while (first < 2) {
        const ssize_t n = ::writev(current_->fd, iov + first, 2 - first);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        written += static_cast<size_t>(n);
        first = platform::AdvanceIoVec(iov, first, 2, static_cast<size_t>(n));
    }
    if (written == total) {
        currentSegment_.bytes += total;
        return true;
    }
    // A part of a record would read as a torn end and hide what follows: take it back.
    const int saved = errno;
    // The truncate result is ignored, and errno is kept for the caller's message.
    [[maybe_unused]] int rc = ::ftruncate(current_->fd, static_cast<off_t>(currentSegment_.bytes));
    errno = saved;
    return false;
}

bool TReceiveJournal::Append(shared::TMsgInfo& message, const std::string& caption) {
    // Cut to fit the 16-bit length field.
    const std::string shortCaption = caption.substr(0, 0xFFFF);
    std::string head(kHeader, '\0');
    head.reserve(kHeader + kMessageFixed + shortCaption.size());
    head.push_back(kMessage);
    std::lock_guard lock(mutex_);
    const std::uint64_t recordBytes = kHeader + kMessageFixed + shortCaption.size() + message.Text.size();
    // The bound counts only unstored records, so room returns as MarkStored advances; a refused
    // message gets no number.
    if (unstoredBytes_ + recordBytes > options_.maxBytes) {
        ++refusals_.count;
        refusals_.reason = "the receive journal holds " + Megabytes(unstoredBytes_) +
                           " of messages not stored yet, its bound is " + Megabytes(options_.maxBytes);
        return false;
    }
    // The number is committed only after the write succeeds, so a failed append leaves no gap.
    const std::uint64_t seq = lastSeq_ + 1;
    PutU64(head, seq);
    PutU32(head, message.Sender);
    head.push_back(static_cast<char>(message.Code));
    PutU16(head, static_cast<std::uint16_t>(shortCaption.size()));
    head += shortCaption;
    try {
        // Checked before writing, so a segment may exceed segmentBytes by one record.
        if (currentSegment_.bytes >= options_.segmentBytes) StartSegment();
    } catch (const std::exception& e) {
        ++refusals_.count;
        refusals_.reason = e.what();
        return false;
    }
    if (!WriteRecord(head, message.Text)) {
        ++refusals_.count;
        refusals_.reason = std::string("the receive journal cannot be written: ") + std::strerror(errno);
        return false;
    }
    lastSeq_ = seq;
    message.Seq = seq;
    currentSegment_.maxSeq = seq;
    unstored_.emplace_back(seq, recordBytes);
    unstoredBytes_ += recordBytes;
    // Append does not wake the sync thread; the record reaches disk within syncInterval or with
    // the next mark.
    dirty_ = true;
    return true;
}

void TReceiveJournal::MarkStored(std::uint64_t seq) {
    {
        std::lock_guard lock(mutex_);
        // Clamped so a mark never covers numbers not yet given out; marks that do not advance are
        // ignored.
        seq = std::min(seq, lastSeq_);
        if (seq <= storedSeq_) return;
        std::string head(kHeader, '\0');
        head.push_back(kStored);
        PutU64(head, seq);
        if (!WriteRecord(head, {})) return; // the mark is written again with the next one
        storedSeq_ = seq;
        // Entries are in number order, so popping from the front frees exactly the records the
        // mark covers.
        while (!unstored_.empty() && unstored_.front().first <= seq) {
            unstoredBytes_ -= unstored_.front().second;
            unstored_.pop_front();
        }
        dirty_ = true;
        markWritten_ = true;
    }
    // The sync thread syncs the mark at once and then compacts; the committing thread does not wait for
    // the disk (the database holds the same mark, so a mark lost in a crash stores nothing twice).
    syncWake_.notify_all();
}

void TReceiveJournal::SyncAndCompact() {
    // One at a time, so a caller returns only once the mark it saw is synced and compacted.
    std::lock_guard serial(syncMutex_);
    std::shared_ptr<OpenFile> file;
    std::uint64_t mark = 0;
    bool compact = false;
    {
        // Snapshot under mutex_, then sync outside it so appends are not held up by the disk.
        std::lock_guard lock(mutex_);
        file = current_;
        mark = storedSeq_;
        compact = markWritten_;
        dirty_ = false;
        markWritten_ = false;
    }
    if (file) FileSync(file->fd);
    if (!compact) return;
    // Only now, with the mark on disk, may the segments it covers go.
    std::lock_guard lock(mutex_);
    // With everything stored, a large current segment is replaced by a fresh one so the folder stays small.
    if (unstored_.empty() && currentSegment_.bytes >= options_.segmentBytes / 8) {
        try {
            StartSegment();
        } catch (const std::exception&) {
            // Appends start the next segment when they can.
        }
    }
    RemoveStoredSegments(mark);
}

void TReceiveJournal::RemoveStoredSegments(std::uint64_t mark) {
    bool removed = false;
    // Stops at the first segment holding an unstored message, so covered segments after it wait;
    // removal errors are ignored.
    while (!closed_.empty() && closed_.front().maxSeq <= mark) {
        std::error_code ec;
        std::filesystem::remove(closed_.front().path, ec);
        closed_.pop_front();
        removed = true;
    }
    if (removed) SyncFolder();
}

void TReceiveJournal::Sync() { SyncAndCompact(); }

void TReceiveJournal::SyncLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Woken by a new mark or after syncInterval; with nothing dirty it waits again.
        syncWake_.wait_for(lock, options_.syncInterval, [this] { return stopping_ || markWritten_; });
        if (stopping_ || !dirty_) continue;
        // Unlocked because SyncAndCompact takes mutex_ itself.
        lock.unlock();
        SyncAndCompact();
        lock.lock();
    }
}

// Makes creations and removals in the folder durable; skipped when the folder cannot be opened.
void TReceiveJournal::SyncFolder() {
    const int fd = ::open(options_.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Taken without the lock; filled only by the constructor.
std::vector<TJournalEntry> TReceiveJournal::TakeUnfinished() { return std::move(unfinished_); }

std::vector<std::string> TReceiveJournal::TakeOpenNotes() { return std::move(openNotes_); }

std::uint64_t TReceiveJournal::StoredSeq() const {
    std::lock_guard lock(mutex_);
    return storedSeq_;
}

std::uint64_t TReceiveJournal::LastSeq() const {
    std::lock_guard lock(mutex_);
    return lastSeq_;
}

std::uint64_t TReceiveJournal::UnstoredCount() const {
    std::lock_guard lock(mutex_);
    return unstored_.size();
}

std::uint64_t TReceiveJournal::UnstoredBytes() const {
    std::lock_guard lock(mutex_);
    return unstoredBytes_;
}

// Returns the refusals counted since the last call with the latest reason, and resets both.
TReceiveJournal::Refusals TReceiveJournal::TakeRefusals() {
    std::lock_guard lock(mutex_);
    Refusals r = refusals_;
    refusals_ = {};
    return r;
}

} // namespace lodemere
