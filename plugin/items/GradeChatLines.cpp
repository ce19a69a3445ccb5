/*
 * Builds the ordered chat lines that grading shows for one item: the max-stats line, then the
 * uber-info line, then the identify line, each only when its option asks for it. The maxStats
 * lambda and its maxShown flag make sure the max-stats text runs at most once, whichever branch
 * reaches it first. When any of the "only" boxes is set, a line is kept only when its text carries
 * a matching rank tag or "+)"; otherwise an unmatched line is still shown, in the plain or the
 * default colour.
 */
#include "plugin/items/GradeChatLines.h"

#include "shared/TextHelpers.h"

namespace plimo {

namespace {

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

} // namespace

std::vector<GradeChatLine> GradeChatLines(TUberGradeClass& grade, ItemRecord& item, const UbersChatOptions& o,
                                          std::string_view colourNote) {
    std::vector<GradeChatLine> lines;
    const bool onlyBoxes = o.UbersMajor || o.UbersEpic || o.UbersLegendary;
    bool maxShown = false;
    // The maximum-stats text runs once per item: a second run would announce the same item again,
    // then as " Max:" instead of " NEW MAX!!!:".
    auto maxStats = [&] {
        if (maxShown) return;
        maxShown = true;
        const std::string m = grade.MaxStatsText(item);
        if (o.ShowMax && !shared::IsBlank(m)) lines.push_back({m, kGradeHighlightColour});
    };

    if (o.ShowGradeInfo || onlyBoxes) {
        maxStats();
        const std::string u = grade.UberInfoText(item);
        if (!shared::IsBlank(u)) {
            // Example: with only UbersEpic set, a text with "(Major)" is not highlighted, and
            // because onlyBoxes is true it is dropped. A text with "+)" is highlighted whatever
            // the boxes say.
            const bool highlight = ((o.ShowGradeInfo || o.UbersLegendary) && Contains(u, "(Legendary)")) ||
                                   ((o.ShowGradeInfo || o.UbersMajor) && Contains(u, "(Major)")) ||
                                   ((o.ShowGradeInfo || o.UbersEpic) && Contains(u, "(Epic)")) ||
                                   Contains(u, "+)");
            if (highlight)
                lines.push_back({u, kGradeHighlightColour});
            else if (!onlyBoxes)
                lines.push_back({u, kGradePlainColour});
        }
    }
    if (o.ShowIDInfo) {
        if (!o.ShowGradeInfo) maxStats();
        const std::string i = grade.IdentifyInfoText(item) + std::string(colourNote);
        if (!shared::IsBlank(i)) {
            // Unlike the uber-info line, any rank tag highlights the identify line, even when the
            // box for that rank is not set.
            if (Contains(i, "(Legendary)") || Contains(i, "(Major)") || Contains(i, "(Epic)") ||
                Contains(i, "+)"))
                lines.push_back({i, kGradeHighlightColour});
            else if (!onlyBoxes)
                lines.push_back({i, std::nullopt});
        }
    }
    // With no source asked for, the max-stats line can still show on its own, provided ShowMax is
    // set.
    if (!o.ShowIDInfo && !o.ShowGradeInfo && !onlyBoxes) maxStats();
    return lines;
}

} // namespace plimo
