#pragma once
// TSetPackContentsClass: the two identify switches of the chat commands "/IDCHEST" (chests and corpses) and
// "/IDSTORAGE" (storage), both on at first. Only the commands read and toggle them.
namespace plimo {

class TSetPackContentsClass {
public:
    bool IdentifyChestsAndCorpses = true;
    bool IdentifyStorage = true;
};

} // namespace plimo
