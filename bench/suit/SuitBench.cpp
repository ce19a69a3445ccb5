// bench_suit [--items N[,N...]] [--toons N] [--wanted N] [--families N] [--runs N] [--seed N] [--limit seconds]
// A made-up server for each size (default 400, 800 and 2,000 wearable items) held by 10 characters and a storage chest (armour of
// every coverage, robes, under-clothes, rings, bracelets, necklaces, trinkets, cloaks and shields, with 0 to 4
// spells of 96 families (about as many cantrip families as the game has) at Minor to Legendary level, a fifth of them in one of five loot sets, a few the wearer
// cannot wield), and 20 wanted spells with weights 1 to 10 and a wanted set of 5 pieces. Then, in the same run:
// the greedy slot-by-slot pick (the baseline), the exact search for the best suit, and the exact search for the
// best 10 suits as the page lists them, each stopped after --limit seconds (default 60) if it has not finished
// (then not proven best); and the best found within one second. Prints the median time and the score of each,
// then one line per size: greedy and exact time and score, and whether the exact answer is proven.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "companion/core/SuitSearch.h"

using namespace lodemere;

namespace {

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

const char* const kFamilies[] = {
    "Strength",   "Endurance",    "Coordination", "Quickness",    "Focus",        "Willpower",   "Invulnerability",
    "Impregnability", "Magic Resistance", "Impenetrability", "Acid Ward",  "Flame Ward",   "Frost Ward",  "Storm Ward",
    "Bludgeoning Ward", "Piercing Ward", "Slashing Ward", "Life Magic Aptitude", "War Magic Aptitude",
    "Creature Enchantment Aptitude", "Item Enchantment Aptitude", "Heavy Weapon Aptitude", "Light Weapon Aptitude",
    "Finesse Weapon Aptitude", "Missile Weapon Aptitude", "Two Handed Aptitude", "Dual Wield Aptitude",
    "Shield Aptitude", "Sneak Attack Prowess", "Dirty Fighting Prowess", "Recklessness Prowess", "Deception Prowess",
    "Healing Prowess", "Alchemical Prowess", "Cooking Prowess", "Fletching Prowess", "Lockpick Prowess",
    "Summoning Prowess", "Void Magic Aptitude", "Mana Conversion Prowess"};
const char* const kLevels[] = {"Minor ", "Major ", "Epic ", "Legendary "};
const char* const kSets[] = {"Soldier's", "Adept's", "Archer's", "Defender's", "Tinker's"};

struct TKind {
    std::int64_t coverage, equip;
    int share; // out of 100
    bool armour;
};
const TKind kKinds[] = {
    {0x4000, 0, 7, true},   {0x400, 0, 5, true},    {0x800, 0, 4, true},     {0x1000, 0, 4, true},
    {0x2000, 0, 4, true},   {0x8000, 0, 6, true},   {0x100, 0, 4, true},     {0x200, 0, 4, true},
    {0x10000, 0, 6, true},  {0x300, 0, 4, true},    {0x3000, 0, 4, true},    {0xC00, 0, 3, true},
    {0x1C00, 0, 3, true},   {0x3F00, 0, 2, true},   {0x28, 0, 4, false},     {0x16, 0, 4, false},
    {0, 0xC0000, 8, false}, {0, 0x30000, 7, false}, {0, 0x8000, 5, false},   {0, 0x4000000, 3, false},
    {0, 0x8000000, 3, false}, {0, 0x200000, 6, true}};

// The spell families of the pool: the named ones, then numbered ones up to the count asked for.
std::string Family(int n) {
    if (n < static_cast<int>(std::size(kFamilies))) return kFamilies[n];
    return "Lore " + std::to_string(n) + " Prowess";
}

std::vector<TSuitItem> MakeItems(int count, int toons, int families, std::mt19937& rng) {
    int total = 0;
    for (const auto& k : kKinds) total += k.share;
    std::vector<TSuitItem> items;
    for (int n = 0; n < count; ++n) {
        int pick = static_cast<int>(rng() % total);
        const TKind* kind = &kKinds[0];
        for (const auto& k : kKinds)
            if ((pick -= k.share) < 0) {
                kind = &k;
                break;
            }
        TSuitItem i;
        i.guid = std::to_string(100000 + n);
        i.name = "Item " + i.guid;
        const int holder = static_cast<int>(rng() % (toons + 1));
        i.owner = holder == toons ? "Chest" : "Toon" + std::to_string(holder);
        i.where = holder == toons ? "chest Vault" : "pack " + std::to_string(rng() % 4);
        i.onWearer = holder == 0;
        i.placements = SuitPlacements(kind->coverage, kind->equip);
        i.armour = kind->armour ? 100 + static_cast<int>(rng() % 601) : 0;
        for (int s = static_cast<int>(rng() % 5); s > 0; --s) {
            const int roll = static_cast<int>(rng() % 100);
            const int level = roll < 40 ? 0 : roll < 70 ? 1 : roll < 90 ? 2 : 3;
            i.spells.push_back(std::string(kLevels[level]) + Family(static_cast<int>(rng() % families)));
        }
        if (rng() % 5 == 0) i.set = kSets[rng() % std::size(kSets)];
        i.wearable = rng() % 20 != 0;
        items.push_back(std::move(i));
    }
    return items;
}

// The exact search, stopped after limit seconds.
TSuitResult Limited(const TSuitRequest& request, double limit) {
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    std::thread timer([&] {
        std::unique_lock lock(m);
        if (!done.wait_for(lock, std::chrono::duration<double>(limit), [&] { return finished; })) stop = true;
    });
    auto result = FindBestSuits(request, &stop);
    {
        std::lock_guard lock(m);
        finished = true;
    }
    done.notify_one();
    timer.join();
    return result;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string ScoreText(const TSuitScore& s) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "spells %7.2f  set %d  armour %6lld  moves %2d", s.SpellPoints(), s.set,
                  static_cast<long long>(s.armour), s.moves);
    return buf;
}

} // namespace

int main(int argc, char** argv) {
    int toons = 10, wanted = 20, runs = 5, families = 96;
    std::vector<int> sizes{400, 800, 2000};
    double limit = 60;
    unsigned seed = 26;
    for (int a = 1; a + 1 < argc; a += 2) {
        const int v = std::atoi(argv[a + 1]);
        if (!std::strcmp(argv[a], "--items")) {
            sizes.clear();
            for (const char* p = argv[a + 1]; *p != 0;) {
                char* end = nullptr;
                sizes.push_back(std::max(1, static_cast<int>(std::strtol(p, &end, 10))));
                p = *end == ',' ? end + 1 : end;
                if (end == p && *p != 0) break;
            }
        } else if (!std::strcmp(argv[a], "--toons")) toons = v;
        else if (!std::strcmp(argv[a], "--wanted")) wanted = v;
        else if (!std::strcmp(argv[a], "--runs")) runs = std::max(1, v);
        else if (!std::strcmp(argv[a], "--families")) families = std::max(1, v);
        else if (!std::strcmp(argv[a], "--limit")) limit = std::atof(argv[a + 1]);
        else if (!std::strcmp(argv[a], "--seed")) seed = static_cast<unsigned>(v);
    }
    std::vector<std::string> summary;
    bool allNotLower = true;
    for (const int items : sizes) {
        std::mt19937 rng(seed);
        TSuitRequest request;
        request.items = MakeItems(items, toons, families, rng);
        for (int w = 0; w < wanted && w < families; ++w)
            request.wanted.push_back({std::string(w % 4 == 3 ? "Epic " : "Legendary ") + Family(w * families / wanted),
                                      1 + static_cast<int>(rng() % 10)});
        request.set = kSets[0];
        request.setPieces = 5;

        std::printf("pool: %d items on %d characters and a chest, spells of %d families, %zu wanted, set %s x%d, "
                    "%d runs\n",
                    items, toons, families, request.wanted.size(), request.set.c_str(), request.setPieces, runs);
        std::vector<double> greedyTimes, exactTimes, listTimes;
        TSuit greedy;
        TSuitResult exact, list;
        for (int r = 0; r < runs; ++r) {
            double t = Now();
            greedy = GreedySuit(request);
            greedyTimes.push_back(Now() - t);
            request.best = 1;
            t = Now();
            exact = Limited(request, limit);
            exactTimes.push_back(Now() - t);
            request.best = 10;
            t = Now();
            list = Limited(request, limit);
            listTimes.push_back(Now() - t);
        }
        // What the page shows when the player cancels after a second: the best suit found by then.
        request.best = 1;
        const auto second = Limited(request, 1.0);
        const double g = Median(greedyTimes), e = Median(exactTimes), l = Median(listTimes);
        std::printf("  greedy (baseline)   %9.4f s  %s\n", g, ScoreText(greedy.score).c_str());
        std::printf("  exact best          %9.4f s  %s  (%lld nodes, %d candidates)  %.1fx greedy\n", e,
                    ScoreText(exact.suits.at(0).score).c_str(), static_cast<long long>(exact.nodes), exact.candidates,
                    e / g);
        std::printf("  exact best 10       %9.4f s  10th: %s  (%lld nodes)  %.1fx greedy%s\n", l,
                    ScoreText(list.suits.back().score).c_str(), static_cast<long long>(list.nodes), l / g,
                    list.cancelled ? "  STOPPED at the limit" : "");
        std::printf("  best after 1 s      %9.4f s  %s  (%s)\n", std::min(e, 1.0),
                    ScoreText(second.suits.at(0).score).c_str(), second.cancelled ? "stopped" : "finished: exact");
        const bool notLower = exact.suits.at(0).score.Key() >= greedy.score.Key();
        allNotLower = allNotLower && notLower;
        char line[256];
        std::snprintf(line, sizeof line, "%6d  greedy %8.4f s %7.2f / %5lld   exact %8.4f s %7.2f / %5lld  proven %-3s  "
                      ">= greedy %-3s  < 1 s %s",
                      items, g, greedy.score.SpellPoints(), static_cast<long long>(greedy.score.armour), e,
                      exact.suits.at(0).score.SpellPoints(), static_cast<long long>(exact.suits.at(0).score.armour),
                      exact.cancelled ? "NO" : "yes", notLower ? "yes" : "NO",
                      !exact.cancelled && e < 1.0 ? "met" : "MISSED");
        summary.push_back(line);
    }
    std::printf("\n items  greedy time, spell points / armour     exact time, spell points / armour\n");
    for (const auto& line : summary) std::printf("%s\n", line.c_str());
    return allNotLower ? 0 : 1;
}
