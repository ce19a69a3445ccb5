#pragma once
// The allegiances of the simulated world: every member with the patron it swore to (a member without one is
// a monarch), its heritage and gender, and the rank title the game shows before its name. Ranks come from
// the vassals as the game counts them; a member who breaks away takes its vassals along and is the monarch
// of their own allegiance from then on.
#include <map>
#include <string>
#include <vector>

namespace acsim {

struct SimAllegianceMember {
    std::string name;
    std::string patron; // empty for a monarch
    std::string heritage = "Aluvian", gender = "Male";
    // A title the game shows in place of the one of its heritage and rank (empty: that one).
    std::string title;
};

class SimAllegiances {
public:
    // Names compare without letter case, as the game's commands take them.
    SimAllegianceMember* Member(const std::string& name);
    const SimAllegianceMember* Member(const std::string& name) const;
    // The monarch at the top of the member's allegiance; empty when it is no member.
    std::string MonarchOf(const std::string& name) const;
    bool SameAllegiance(const std::string& a, const std::string& b) const;
    // The member's vassals in the order they swore.
    std::vector<const SimAllegianceMember*> VassalsOf(const std::string& name) const;
    // Rank 1 without vassals; else the highest rank among the vassals, one more when two or more of them
    // hold it; at most 10.
    int RankOf(const std::string& name) const;
    // The title the game shows: the member's own, or the one of its heritage, gender and rank.
    std::string TitleOf(const SimAllegianceMember& member) const;
    std::string TitledName(const SimAllegianceMember& member) const;
    // Every member below the member.
    int FollowersOf(const std::string& name) const;
    // The members of the allegiance headed by the monarch, the monarch included.
    int SizeOf(const std::string& monarch) const;
    std::string NameOf(const std::string& monarch) const;

    // A member joins under a patron (a new one, or one changing patrons with its vassals); an empty patron
    // makes it a monarch. False when the patron is no member or lies below the member.
    bool Swear(SimAllegianceMember member);
    // The member breaks from its patron: it heads its vassals' allegiance of its own.
    void Break(const std::string& name);
    void SetTitle(const std::string& name, const std::string& title);
    // The allegiance headed by the monarch is called this.
    void SetName(const std::string& monarch, const std::string& allegianceName);

    const std::vector<SimAllegianceMember>& Members() const { return members_; }

private:
    std::vector<SimAllegianceMember> members_;
    std::map<std::string, std::string> names_; // allegiance names by monarch (lower case)
};

// The rank title of a heritage and gender for ranks 1 to 10; empty for a heritage the table lacks.
std::string RankTitle(const std::string& heritage, const std::string& gender, int rank);

} // namespace acsim
