// libFuzzer target for everything that reads bytes another process wrote: the item and character record
// readers, the message parsers and the transport's frame reader. Besides not crashing, it checks that
// what a reader accepts survives a round trip and that the builders never emit a broken record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/FrameReader.h"
#include "shared/CharacterInfo.h"
#include "shared/InventoryInfo.h"
#include "shared/MessageCatalogue.h"

using namespace shared;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

template <typename Record, typename Fields, typename ToText, typename FromText>
void RecordRoundTrip(std::string_view text, const Fields& fields, ToText toText, FromText fromText) {
    // Whatever a reader accepts, written back, reads back the same.
    if (const auto record = fromText(text)) {
        const auto again = fromText(toText(*record, RecordRepairNote{}));
        Check(again && *again == *record);
    }
    // Any values at all give a text with exactly one field end per field that reads back.
    Record built;
    size_t i = 0;
    size_t start = 0;
    for (size_t pos = 0; pos <= text.size() && i < fields.size(); ++pos) {
        if (pos == text.size() || text[pos] == '\x01') {
            built.*fields[i++].Member = std::string(text.substr(start, pos - start));
            start = pos + 1;
        }
    }
    const std::string out = toText(built, RecordRepairNote{});
    size_t ends = 0;
    for (char c : out) ends += c == kFieldEnd;
    Check(ends == fields.size());
    Check(fromText(out).has_value());
}

void Frames(std::string_view bytes, uint32_t limit) {
    platform::FrameReader reader(limit);
    size_t pos = 0;
    size_t step = 1;
    while (pos < bytes.size()) {
        const size_t n = std::min(step, bytes.size() - pos);
        size_t off = 0;
        while (off < n) {
            size_t used = 0;
            const auto r = reader.Feed(bytes.data() + pos + off, n - off, used);
            off += used;
            if (r == platform::FrameReader::Result::Bad) return;
            if (r == platform::FrameReader::Result::FrameReady) Check(reader.Take().bytes.size() <= limit);
            else if (used == 0) std::abort(); // no progress without a reason
        }
        pos += n;
        step = step * 3 % 97 + 1;
    }
}

void Parsers(std::string_view text) {
    (void)ParseItemGone(text);
    (void)ParseStackChange(text);
    (void)ParsePositionChange(text);
    (void)ParseSearchRequest(text);
    (void)ParseItemInfoRequest(text);
    (void)ParsePosition(text);
    (void)ParseSpellTable(text);
    (void)ParseKnownSpells(text);
    (void)ParseSearchResult(text);
    (void)ParseMuleItems(text);
    (void)ParseSwitchWithName(text);
    (void)ParseSpellCount(text);
    (void)ParsePaperDoll(text);
    (void)ParseMaxStatsEntry(text);
    (void)SplitServerToon(CallerName(text));
    if (const auto slots = ParseSlotList(text)) (void)BuildContainerSlots(*slots);
    if (const auto mass = ParseMassPositions(text)) (void)BuildMassPositions(*mass);
    if (const auto next = ParseNextToonAnswer(text)) {
        const auto again = ParseNextToonAnswer(BuildNextToonAnswer(*next).Text);
        Check(again && again->What == next->What && again->Position == next->Position);
    }
    if (const auto table = ParseMaxStatsTable(text)) (void)BuildMaxStatsTable(*table);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0: RecordRoundTrip<InventoryInfo>(text, ItemFields(), ItemToText, TextToItem); break;
    case 1: RecordRoundTrip<CharacterInfo>(text, CharacterFields(), CharacterToText, TextToCharacter); break;
    case 2: Frames(text, platform::kMaxFrameBytes); break;
    case 3: Frames(text, 64); break;
    default: Parsers(text); break;
    }
    return 0;
}
