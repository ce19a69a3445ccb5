/*
 * Keeps the allegiance members in a vector in the order they swore, and finds them by a linear,
 * case-insensitive search on their names. The hierarchy is stored only as each member's patron
 * name, so the monarch, vassals, rank and follower counts are worked out again by walking those
 * names on every call. Swear, Break and SetTitle change members in place. Allegiance names are
 * kept in a separate map keyed by the lower-cased monarch name. Rank titles come from a fixed
 * table indexed by heritage, gender and rank.
 */
#include "sim/SimAllegiance.h"

#include <algorithm>
#include <cctype>

namespace acsim {

namespace {
// Folds each byte to lower case through unsigned char, so bytes above 127 do not reach tolower as
// negative values.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Same(const std::string& a, const std::string& b) {
    return Lower(a) == Lower(b);
}

// One heritage and gender pair with its titles for ranks 1 to 10. titles[0] belongs to rank 1.
struct TitleRow {
    const char* heritage;
    const char* gender;
    const char* titles[10];
};

// The game's allegiance rank titles, ranks 1 to 10.
const TitleRow kTitles[] = {
    {"Aluvian", "Male", {"Yeoman", "Baronet", "Baron", "Reeve", "Thane", "Ealdor", "Duke", "Aetheling", "King", "High King"}},
    {"Aluvian", "Female",
     {"Yeoman", "Baronet", "Baroness", "Reeve", "Thane", "Ealdor", "Duchess", "Aetheling", "Queen", "High Queen"}},
    {"Gharu'ndim", "Male",
     {"Sayyid", "Shayk", "Maulan", "Mu'allim", "Naqib", "Qadi", "Mushir", "Amir", "Malik", "Sultan"}},
    {"Gharu'ndim", "Female",
     {"Sayyida", "Shayka", "Maulana", "Mu'allima", "Naqiba", "Qadiya", "Mushira", "Amira", "Malika", "Sultana"}},
    {"Sho", "Male",
     {"Jinin", "Jo-Chueh", "Nan-Chueh", "Shi-Chueh", "Ta-Chueh", "Kun-Chueh", "Kou", "Taikou", "Ou", "Koutei"}},
    {"Sho", "Female",
     {"Jinin", "Jo-Chueh", "Nan-Chueh", "Shi-Chueh", "Ta-Chueh", "Kun-Chueh", "Kou", "Taikou", "Jo-Ou", "Koutei"}},
    {"Viamontian", "Male",
     {"Squire", "Banner", "Baron", "Viscount", "Count", "Marquis", "Duke", "Grand Duke", "King", "High King"}},
    {"Viamontian", "Female",
     {"Dame", "Banner", "Baroness", "Viscountess", "Countess", "Marquise", "Duchess", "Grand Duchess", "Queen",
      "High Queen"}},
};
} // namespace

// Out-of-range ranks are clamped, so 0 gives the rank 1 title and 15 gives the rank 10 title.
// Heritage and gender match without letter case. For example, viamontian with Female and rank 3
// gives Baroness. A pair the table lacks gives an empty string.
std::string RankTitle(const std::string& heritage, const std::string& gender, int rank) {
    rank = std::clamp(rank, 1, 10);
    for (const auto& row : kTitles)
        if (Same(row.heritage, heritage) && Same(row.gender, gender)) return row.titles[rank - 1];
    return {};
}

SimAllegianceMember* SimAllegiances::Member(const std::string& name) {
    for (auto& m : members_)
        if (Same(m.name, name)) return &m;
    return nullptr;
}

const SimAllegianceMember* SimAllegiances::Member(const std::string& name) const {
    // The const overload reuses the non-const search, which only reads members_.
    return const_cast<SimAllegiances*>(this)->Member(name);
}

std::string SimAllegiances::MonarchOf(const std::string& name) const {
    const SimAllegianceMember* m = Member(name);
    // The guard allows at most members_.size() + 1 steps up the patron chain, so a chain that
    // loops back on itself still ends; the member it stopped on is then answered. A patron name
    // that names no member ends the walk with an empty answer.
    for (size_t guard = 0; m != nullptr && !m->patron.empty() && guard <= members_.size(); ++guard)
        m = Member(m->patron);
    return m != nullptr ? m->name : std::string();
}

bool SimAllegiances::SameAllegiance(const std::string& a, const std::string& b) const {
    const std::string monarch = MonarchOf(a);
    // Both names must lead to the same stored monarch name. A name that is no member gives an
    // empty monarch and so always answers false.
    return !monarch.empty() && monarch == MonarchOf(b);
}

std::vector<const SimAllegianceMember*> SimAllegiances::VassalsOf(const std::string& name) const {
    std::vector<const SimAllegianceMember*> out;
    // The patron is compared without letter case. The order of members_, which is the order of
    // swearing, is kept.
    for (const auto& m : members_)
        if (!m.patron.empty() && Same(m.patron, name)) out.push_back(&m);
    return out;
}

// Recurses down through every vassal. For example, vassals of ranks 2, 2 and 1 give 3, vassals of
// ranks 3 and 2 give 3, and no vassals gives 1.
int SimAllegiances::RankOf(const std::string& name) const {
    int highest = 0, holding = 0;
    for (const auto* vassal : VassalsOf(name)) {
        const int rank = RankOf(vassal->name);
        if (rank > highest) {
            highest = rank;
            holding = 1;
        } else if (rank == highest) {
            ++holding;
        }
    }
    if (highest == 0) return 1;
    // The cap at 10 also keeps the result inside the range that RankTitle accepts without
    // clamping.
    return std::min(10, holding >= 2 ? highest + 1 : highest);
}

std::string SimAllegiances::TitleOf(const SimAllegianceMember& member) const {
    // A member's own title always wins over the rank table, whatever its rank.
    if (!member.title.empty()) return member.title;
    return RankTitle(member.heritage, member.gender, RankOf(member.name));
}

std::string SimAllegiances::TitledName(const SimAllegianceMember& member) const {
    const std::string title = TitleOf(member);
    return title.empty() ? member.name : title + " " + member.name;
}

int SimAllegiances::FollowersOf(const std::string& name) const {
    int count = 0;
    // Each vassal counts once, plus everyone below it. A monarch with two vassals, one of which
    // has three vassals of its own, has 2 + 3 = 5 followers, and SizeOf answers 6.
    for (const auto* vassal : VassalsOf(name)) count += 1 + FollowersOf(vassal->name);
    return count;
}

int SimAllegiances::SizeOf(const std::string& monarch) const {
    return Member(monarch) != nullptr ? 1 + FollowersOf(monarch) : 0;
}

std::string SimAllegiances::NameOf(const std::string& monarch) const {
    const auto it = names_.find(Lower(monarch));
    return it != names_.end() ? it->second : std::string();
}

// Takes the member by value, so the caller's copy is not changed when the patron's name is written
// into it.
bool SimAllegiances::Swear(SimAllegianceMember member) {
    if (!member.patron.empty()) {
        const SimAllegianceMember* patron = Member(member.patron);
        if (patron == nullptr) return false;
        // No one swears to a member of their own following.
        for (const SimAllegianceMember* up = patron; up != nullptr; up = up->patron.empty() ? nullptr : Member(up->patron))
            if (Same(up->name, member.name)) return false;
        // The stored patron name replaces the given spelling, so later exact comparisons such as
        // the one in SameAllegiance see a single letter case.
        member.patron = patron->name;
    }
    // Swearing again only changes the patron, and the title when a new one is given. Heritage and
    // gender stay as first stored, and no member is ever added twice under one name.
    if (SimAllegianceMember* known = Member(member.name)) {
        known->patron = member.patron;
        if (!member.title.empty()) known->title = member.title;
    } else {
        members_.push_back(std::move(member));
    }
    return true;
}

void SimAllegiances::Break(const std::string& name) {
    // Only the patron link is cleared. The member's vassals still name it as their patron, so they
    // go along with it. An unknown name does nothing.
    if (SimAllegianceMember* m = Member(name)) m->patron.clear();
}

void SimAllegiances::SetTitle(const std::string& name, const std::string& title) {
    if (SimAllegianceMember* m = Member(name)) m->title = title;
}

void SimAllegiances::SetName(const std::string& monarch, const std::string& allegianceName) {
    // The key is lower-cased, as in NameOf, so any letter case of the monarch's name finds it.
    names_[Lower(monarch)] = allegianceName;
}

} // namespace acsim
