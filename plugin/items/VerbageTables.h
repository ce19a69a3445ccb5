#pragma once
// The game's vocabulary as compiled tables. VerbageTables.cpp is generated at build time from
// plugin/items/data/Vocabulary.tsv; every table is in ascending number order.
#include <span>
#include <string_view>

namespace plimo::vocabulary {

struct NumberedText {
    int number;
    std::string_view text;
};

struct AugmentationEntry {
    int id;
    std::string_view name;
    std::string_view description; // empty: the game gave no description
    bool isAugmentation;          // listed among the character's augmentations
};

std::span<const NumberedText> SlayerTable();
std::span<const NumberedText> RaceTable();
std::span<const NumberedText> MasteryTable();
std::span<const NumberedText> ObjectClassTable(); // number = position from 0
std::span<const NumberedText> MaterialTable();
std::span<const NumberedText> SkillTable();
std::span<const NumberedText> AttributeTable();
std::span<const NumberedText> LootSetTable();
std::span<const NumberedText> TitleTable();
std::span<const AugmentationEntry> AugmentationTable();

} // namespace plimo::vocabulary
