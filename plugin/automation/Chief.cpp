/*
 * Crafts toward a product from the recipe table by resolving, on each tick, one "use component 1
 * on component 2" step, through nested components where needed. It then performs that step through
 * the host, or applies it to simulated counts during a check. MakeTick drives runs: it ends them
 * on abort, pause, reaching MakeQty or missing components, and hands a held or free queue its next
 * product. LoadRecipes and SaveRecipes share readFailed_, so a table that failed to read is never
 * written back. Game chat and status lines feed the busy flag, the failure streak and the mushroom
 * exchange.
 */
#include "plugin/automation/Chief.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "plugin/automation/RecoverClass.h"
#include "plugin/host/ChatText.h"
#include "shared/Collation.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace fs = std::filesystem;

namespace {
// A requirement of the recipe table: blank is none, a text that is not a number counts as 900.
bool Requirement(const std::string& text, int64_t& value) {
    // A requirement that is not a number still counts: "abc" yields 900, so the step needs 900
    // mana or health.
    if (shared::IsBlank(text)) return false;
    value = shared::IntOrDefault(shared::Trim(text), 900);
    return true;
}

// What a simulated action yields: the row's quantity, 1 when blank or not a number.
int64_t Yield(const TRecipeRow& row) {
    // Zero or negative quantities also become 1: "0" and "-3" both yield 1, so a simulated step
    // always adds at least one product.
    const int64_t q = shared::IntOrDefault(shared::Trim(row.Quantity), 1);
    return q > 0 ? q : 1;
}

// Keeps the first entry's data for a text; later duplicates are dropped, whatever their data.
void AddOnce(std::vector<std::pair<std::string, int>>& list, const std::string& text, int data) {
    for (const auto& entry : list)
        if (entry.first == text) return;
    list.emplace_back(text, data);
}
} // namespace

TChief::TChief(IChiefHost& host, const platform::Clock& clock, std::string folder)
    : host_(host), clock_(clock), folder_(std::move(folder)) {}

// ---------------------------------------------------------------- state

void TChief::SetEnabled(bool on) {
    enabled_ = on;
    // Switching off keeps the loaded rows and favourites; only switching on reloads them from
    // disk.
    if (!on) return;
    LoadRecipes();
    LoadFavorites();
}

void TChief::SetFailedCraftCount(int count) {
    failedCraftCount_ = count;
    // The comparison is strict: with kFailuresAllowed 3, the fourth counted failure aborts.
    if (count > kFailuresAllowed) {
        Abort = true;
        Chat("Too many craft attemp failures. Aborting");
    }
}

bool TChief::Bzy() {
    // The deadline is set by MakeStep after UseOn; ChatText-free paths (StatusText failures,
    // ObjectSeen) may clear busy_ before it passes.
    if (busy_ && clock_.TickCount() > busyUntil_) busy_ = false;
    return busy_;
}

std::string TChief::CraftStackName() const {
    // Check runs and aborted runs hand no name to the stacking, so simulated or stopped runs never
    // merge stacks.
    return autoMake_ && !checkMode_ && !Abort ? StackItemName : std::string();
}

// Matching is exact and case-sensitive; from lets ResolveRecipe find the next alternative row for
// the same product.
int TChief::FindRow(const std::string& product, size_t from) const {
    for (size_t i = from; i < rows_.size(); ++i)
        if (rows_[i].Make == product) return static_cast<int>(i);
    return -1;
}

std::string TChief::GroupOf(const std::string& product) const {
    const int row = FindRow(product);
    return row < 0 ? std::string() : rows_[static_cast<size_t>(row)].GroupName;
}

// ---------------------------------------------------------------- files

void TChief::LoadRecipes() {
    // folder_ must end in "/" since paths are built by plain concatenation.
    const std::string recipes = folder_ + "Recipes/";
    const std::string chef = recipes + "PlimoChef.xml";
    std::error_code ec;
    // The error_code overloads keep filesystem errors from throwing; a failed exists check just
    // counts as not there.
    if (!fs::exists(chef, ec) && fs::exists(folder_ + "PlimoChefInstall.xml", ec))
        fs::copy_file(folder_ + "PlimoChefInstall.xml", chef, fs::copy_options::overwrite_existing, ec);
    // PlimoChefRecipes.xml, written by ImportRecipes, wins over PlimoChef.xml whenever it exists.
    recipeFile_ = fs::exists(recipes + "PlimoChefRecipes.xml", ec) ? recipes + "PlimoChefRecipes.xml" : chef;
    // A missing file is not a read failure: readFailed_ stays false and rows_ stays empty, so a
    // later save may create the file.
    rows_.clear();
    readFailed_ = false;
    try {
        if (!fs::exists(recipeFile_, ec)) {
            Chat("Yo, could not find receipies file " + recipeFile_);
        } else {
            std::string text;
            if (!shared::TryReadFileToText(recipeFile_, text))
                throw std::runtime_error("the file cannot be read");
            // Duplicate identities found by the parser are reported and left out of the rows.
            TRecipeFile file = ParseRecipeText(text);
            for (const auto& identity : file.Duplicates)
                Chat("Not Loading " + identity);
            rows_ = std::move(file.Rows);
            Log("load " + recipeFile_);
        }
    } catch (const std::exception& e) {
        // Whatever was read stays, and the file is not saved over until it reads again.
        readFailed_ = true;
        Log(std::string("Exception in Load Recipes XML: ") + e.what());
        Chat(std::string("Exception in Load Recipes XML: ") + e.what());
    }
    // Reported on every path, so a missing or unreadable file shows as count 0.
    Chat("Recipe count=" + std::to_string(rows_.size()));
}

bool TChief::SaveRecipes() {
    // A table with no groups is treated as saved without writing anything.
    if (ListGroups().empty()) return true;
    if (readFailed_) {
        Chat("Recipes not saved: " + recipeFile_ +
             " could not be read, and saving would lose what it holds.");
        return false;
    }
    try {
        size_t written = 0;
        // written is the number of rows RecipeFileText put into the text, reported beside the row
        // count so a mismatch shows.
        const std::string text = RecipeFileText(rows_, &written);
        // The file is written whole beside itself and renamed over the old one.
        if (!shared::WriteTextToFile(recipeFile_, text))
            throw std::runtime_error("the file cannot be written");
        Chat("Recipe count=" + std::to_string(rows_.size()) + " Saved count=" + std::to_string(written));
        return true;
    } catch (const std::exception& e) {
        Chat("Error saving Chef file. " + recipeFile_ + " " + e.what());
        return false;
    }
}

bool TChief::ImportRecipes() {
    // Reloads first so the import merges into the file's current rows, and refuses when that read
    // failed so a partial table is not saved over the file.
    LoadRecipes();
    if (readFailed_) {
        Chat("Recipes.xml not imported: " + recipeFile_ + " could not be read.");
        return false;
    }
    const std::string import = folder_ + "Recipes/Recipes.xml";
    std::string text;
    if (!shared::TryReadFileToText(import, text)) {
        Chat("Did not find Recipes.xml to import.");
        return false;
    }
    Chat("Importing Recipes.xml");
    std::vector<std::string> report;
    // Merges the imported recipes into rows_ in place and returns how many recipe names it took
    // in; its report lines go to chat.
    const int recipes = ImportRecipeText(text, rows_, report);
    for (const auto& line : report)
        Chat(line);
    const std::string before = recipeFile_;
    // The merged table is saved under PlimoChefRecipes.xml, which LoadRecipes prefers from then
    // on; a failed save puts the old file name back.
    recipeFile_ = folder_ + "Recipes/PlimoChefRecipes.xml";
    Chat("Imported " + std::to_string(recipes) + " recipe names. Formulas=" + std::to_string(rows_.size()));
    Chat("Translation done. Saving as PlimoChefRecipes.xml.");
    if (!SaveRecipes()) recipeFile_ = before;
    // True even when the save failed, since the rows in memory hold the import.
    return true;
}

void TChief::LoadFavorites() {
    std::string text;
    // A missing file leaves the current favourites as they are.
    if (!shared::TryReadFileToText(folder_ + "PlimoChefFavorites.dat", text)) return;
    Favorites.clear();
    for (const auto& line : shared::SplitLines(text))
        if (!shared::IsBlank(line)) Favorites.push_back(line);
}

void TChief::SaveFavorites() {
    if (!shared::WriteTextToFile(folder_ + "PlimoChefFavorites.dat", shared::LinesText(Favorites)))
        Log("Could not save " + folder_ + "PlimoChefFavorites.dat");
}

// ---------------------------------------------------------------- counting

int64_t TChief::CountOf(const std::string& name) {
    // A real run always asks the game, so counts follow the inventory as actions complete.
    if (!checkMode_) return host_.Count(name);
    // Check mode counts each name once from the game, then only simulates.
    const int row = FindRow(name);
    if (row >= 0) {
        std::string& count = rows_[static_cast<size_t>(row)].Count;
        // "-1" marks a product row not yet read in this check, as set by StartCheck; negative game
        // counts are clamped to 0.
        if (count == "-1") count = std::to_string(std::max<int64_t>(host_.Count(name), 0));
        return shared::IntOrDefault(count, 0);
    }
    const auto side = sideCounts_.find(name);
    if (side != sideCounts_.end()) return side->second;
    // Names that are no product of the table are read from the game once per check and then kept
    // in sideCounts_.
    return sideCounts_[name] = std::max<int64_t>(host_.Count(name), 0);
}

void TChief::AddCount(const std::string& name, int64_t delta) {
    // Goes through CountOf, so in a check the first touch of a name reads the game before the
    // delta applies; counts never drop below 0.
    const int64_t now = std::max<int64_t>(CountOf(name) + delta, 0);
    const int row = FindRow(name);
    if (row >= 0)
        rows_[static_cast<size_t>(row)].Count = std::to_string(now);
    else
        sideCounts_[name] = now;
}

int32_t TChief::IdFor(const std::string& name, int64_t count) {
    // Nothing held means no id, which ResolveRecipe reads as a missing component.
    if (count < 1) return 0;
    int32_t id = host_.IdOf(name);
    if (id == 0) id = host_.IdOf("*" + name);
    if (id == 0 && checkMode_) {
        // The simulation holds it, the game does not (an intermediate made on paper): an id of its own.
        id = static_cast<int32_t>(std::hash<std::string>{}(name)&0x3FFFFFFF) | 1;
    }
    return id;
}

// ---------------------------------------------------------------- choosing the step

void TChief::ResolveRecipe(const std::string& product, std::vector<std::string>& trace,
                           std::set<std::string>& visited) {
    // A name that is no product (or one already being resolved further up: a recipe loop) leaves the
    // caller's step as it was, naming the component that is missing.
    const std::string name = shared::Trim(product);
    // An early return happens before Item1 and Item2 are cleared, which is what leaves the
    // caller's step intact.
    int row = FindRow(name);
    if (row < 0 || !visited.insert(name).second) return;
    Item1.clear();
    Item2.clear();
    Item1ID = 0;
    Item2ID = 0;
    Test("begin make " + name);
    int pass = 0;
    bool resolved = false;
    // Each pass tries one alternative row for the product; the passes counter is shared with the
    // nested calls only through their own loops, so each level gets up to kResolvePasses rows.
    while (row >= 0 && !(Item1ID != 0 && Item2ID != 0) && pass < kResolvePasses) {
        ++pass;
        TRecipeRow& r = rows_[static_cast<size_t>(row)];
        const std::string src = r.Src, dest = r.Dest;
        Test(std::to_string(pass) + " " + name + " " + src + " " + dest);
        int64_t count1 = 0, count2 = 0;
        // Without ActiveGame both counts stay 0, so every component reads as missing and the step
        // only traces the recipe.
        if (ActiveGame) {
            if (!checkMode_)
                r.Count = std::to_string(host_.Count(name));
            else
                CountOf(name);
            count1 = CountOf(src);
            count2 = CountOf(dest);
        }
        trace.push_back(name + "(" + rows_[static_cast<size_t>(row)].Count + ")" +
                        " Method=" + std::to_string(pass));
        trace.push_back("   " + src + "(" + std::to_string(count1) + ")," + dest + "(" +
                        std::to_string(count2) + ")");
        ItemName = name;
        Item1 = src;
        Item2 = dest;
        Item1ID = IdFor(src, count1);
        Item2ID = IdFor(dest, count2);
        // Set before the check so a deeper call that succeeds leaves its own row as the chosen
        // one.
        chosenRow_ = row;
        if (count1 > 0 && count2 > 0 && Item1ID != 0 && Item2ID != 0) {
            trace.push_back("Make -> " + src + "," + dest);
            resolved = true;
            break;
        }
        // The missing component may be made itself: its deepest makeable step is the one to take.
        ResolveRecipe(count1 != 0 ? dest : src, trace, visited);
        // The nested call succeeded and set Item1, Item2, their ids and chosenRow_ to its own
        // deeper step.
        if (Item1ID != 0 && Item2ID != 0) {
            resolved = true;
            break;
        }
        const int next = FindRow(name, static_cast<size_t>(row) + 1);
        if (next >= 0)
            Test("Multiple  *" + name + "*" + rows_[static_cast<size_t>(next)].Src + "*" +
                 rows_[static_cast<size_t>(next)].Dest);
        // When no alternative row is left the loop ends, and the last tried row, or whatever a
        // nested call left, stays in the Item fields with an id of 0.
        row = next;
    }
    // Removing the name again lets sibling branches resolve the same component; only a loop along
    // one path is cut.
    visited.erase(name);
    if (!resolved && pass >= kResolvePasses) Chat("Failure to resolve recipe");
}

bool TChief::CheckNeeds(const std::string& mana, const std::string& health) {
    // A check simulates without vitals, so no requirement ever stops it.
    if (checkMode_) return true;
    TRecoverClass* recover = Recover ? Recover() : nullptr;
    int64_t need = 0;
    // A step that needs more than the character can ever have would wait for ever: it is refused.
    const auto beyond = [this](const char* vital, int64_t wanted, int most) {
        EndRun(ItemName + " needs " + std::to_string(wanted) + " " + vital +
               ", more than this character ever has (" + std::to_string(most) + "). Stopping.");
        return false;
    };
    // MaxMana 0 means it could not be read, so the impossibility test is skipped rather than
    // refusing everything.
    if (Requirement(mana, need) && host_.MaxMana() > 0 && need >= host_.MaxMana())
        return beyond("mana", need, host_.MaxMana());
    if (Requirement(health, need) && host_.MaxHealth() > 0) {
        const int below = recover != nullptr ? recover->Below(kHealth) : 0;
        // Refused when the recovery's health Below value cannot fit above the need: MaxHealth 300,
        // need 100 and Below 250 gives 250 > 200.
        if (need >= host_.MaxHealth() || below > host_.MaxHealth() - need)
            return beyond("health", need, host_.MaxHealth());
    }
    if (Requirement(mana, need) && need >= host_.Mana()) {
        ResultMsg = "Need Mana ";
        needMana_ = true;
        // Asks for one more than the need, since the step only goes on when mana is strictly above
        // the need.
        if (recover != nullptr) recover->RequestRecovery(kMana, static_cast<int>(need) + 1);
        return false;
    }
    if (Requirement(health, need)) {
        const int current = host_.Health();
        const int below = recover != nullptr ? recover->Below(kHealth) : 0;
        if (need >= current || below > current - need) {
            ResultMsg = "Need Health ";
            needHealth_ = true;
            if (recover != nullptr)
                recover->RequestRecovery(kHealth, static_cast<int>(need + std::max(below, 1)));
            return false;
        }
    }
    return true;
}

void TChief::Simulate(const TRecipeRow& row) {
    // Tools are recorded as used but not consumed; every other component loses one.
    for (const std::string* component : {&row.Src, &row.Dest}) {
        if (!IsTool(*component)) AddCount(*component, -1);
        AddOnce(UsedItems, *component, 1);
    }
    // The simulated action makes what the real one would: the chosen step's product.
    AddCount(row.Make, Yield(row));
}

bool TChief::MakeStep() {
    // With no product picked, the trace, ResultMsg and panel callbacks are left untouched.
    if (shared::IsBlank(MakeItemName)) return false;
    std::vector<std::string> trace;
    std::set<std::string> visited;
    ResultMsg.clear();
    chosenRow_ = -1;
    ResolveRecipe(MakeItemName, trace, visited);
    StackItemName = MakeItemName;
    bool acted = false;
    bool waiting = false;

    // Two equal nonzero ids mean both components resolved to one object, as when a recipe uses two
    // of the same thing.
    if (Item1ID != 0 && Item1ID == Item2ID) {
        // The recipe needs two of one thing and one object was found.
        const std::string name = checkMode_ ? Item1 : host_.NameWithMaterial(Item1ID);
        if ((checkMode_ ? CountOf(Item1) : host_.Count(name)) < 2) {
            visited.clear();
            ResolveRecipe(name, trace, visited);
            // Not a product of the table: the second one is missing, and nothing is used on itself.
            if (Item1ID != 0 && Item1ID == Item2ID) Item2ID = 0;
        } else if (!checkMode_) {
            // Two singles are needed; a split off a stack is made first and the step waits for it.
            if (split_.Active || PairSingles(Item1ID, Item2ID)) waiting = true;
        }
    }
    // Things in the open storage come to the main pack first (never in a check).
    if (!waiting && !checkMode_ && host_.StorageOpen()) {
        // Moves at most one item per tick and waits, so the next tick resolves again with the item
        // in the main pack.
        for (const int32_t id : {Item1ID, Item2ID}) {
            if (id == 0 || !host_.InStorage(id)) continue;
            host_.MoveToMainPack(id);
            Test(id == Item1ID ? "Move item1 from chest" : "Move item2 from chest");
            waiting = true;
            break;
        }
    }
    if (waiting) {
        // Nothing more this tick.
    } else if (Item1ID != 0 && Item2ID != 0 && chosenRow_ >= 0) {
        // A copy, so the row used stays fixed while CheckNeeds and Simulate run.
        const TRecipeRow row = rows_[static_cast<size_t>(chosenRow_)];
        trace.push_back("Mana=" + row.Mana + " Health=" + row.Health + " Qty=" + row.Quantity +
                        " Skill=" + row.Skill);
        if (CheckNeeds(row.Mana, row.Health)) {
            if (checkMode_) {
                Simulate(row);
            } else {
                host_.UseOn(Item1ID, Item2ID);
                AttemptToCreateItemName = ItemName;
                busy_ = true;
                // Bzy reports true until ObjectSeen, a failed craft or this deadline clears it.
                busyUntil_ = clock_.TickCount() + kBusyMs;
            }
            // A step counts as acted whether it was performed or simulated; a check loops on this
            // until components run out.
            acted = true;
        } else {
            trace.push_back(ResultMsg);
        }
    } else {
        std::vector<std::string> missing;
        if (chosenRow_ < 0) {
            missing.push_back(MakeItemName);
            Chat("No recipe for " + MakeItemName);
        } else {
            for (const auto& [id, name] : {std::pair{Item1ID, Item1}, std::pair{Item2ID, Item2}}) {
                if (id != 0) continue;
                missing.push_back(name);
                // A check on paper runs out by itself: only the button's check says it in chat.
                if (!checkMode_ || reportInChat_) Chat("Out of " + name);
                trace.push_back("Out of " + name);
            }
        }
        // OutOfComp makes the next MakeTick end the run quietly.
        OutOfComp = true;
        missingNames_ = shared::JoinText(missing, ",");
        if (checkMode_) {
            // What the simulation produced since the check started is the most the inventory can
            // yield, e.g. start 2 and final 7 gives 5.
            MaxCanMake = static_cast<int>(CountOf(MakeItemName) - startCount_);
            // In a check the step trace is replaced by the summary, followed by the item and
            // formula report.
            trace = {"You might be able to make " + std::to_string(MaxCanMake) + " of " + MakeItemName,
                     "You need more " + missingNames_ + " to make more."};
            for (const auto& line : TreeReport())
                trace.push_back(line);
            if (OnMaxQty) OnMaxQty("Max Qty: " + std::to_string(MaxCanMake));
            if (reportInChat_) {
                // The check asked for by the button says its result and the recipes in chat too.
                reportInChat_ = false;
                Chat(trace[0]);
                Chat(trace[1]);
                for (const auto& formula : FormulaList)
                    for (const auto& line : shared::SplitText(formula.first, "\r"))
                        Chat(line);
            }
        }
    }
    // The panel gets the trace on every resolved step, including waits and refusals.
    ProcessMsg = trace;
    if (OnTrace) OnTrace(ProcessMsg);
    return acted;
}

// ---------------------------------------------------------------- the recipe tree of a check

void TChief::WalkTree(const std::string& name, std::set<std::string>& visited) {
    // Names are compared without case here, unlike FindRow, so differently cased names count as
    // one.
    if (!visited.insert(shared::UpperAscii(name)).second) return;
    int method = 0;
    // Method numbers count the product's rows in table order, capped like ResolveRecipe's passes.
    for (size_t i = 0; i < rows_.size() && method < kResolvePasses; ++i) {
        const TRecipeRow& row = rows_[i];
        if (!shared::SameText(row.Make, name)) continue;
        ++method;
        // AddOnce keeps the method number of the first formula that used a component.
        AddOnce(UsedItems, row.Src, method);
        AddOnce(UsedItems, row.Dest, method);
        AddOnce(FormulaList,
                "M[" + std::to_string(method) + "]:" + name + "\r 1:" + row.Src + "\r 2:" + row.Dest, method);
        // Walks depth first into both components; the visited set stops loops and repeated
        // subtrees.
        WalkTree(row.Src, visited);
        WalkTree(row.Dest, visited);
    }
}

std::vector<std::string> TChief::TreeReport() {
    UsedItems.clear();
    FormulaList.clear();
    std::set<std::string> visited;
    WalkTree(MakeItemName, visited);
    // Sorts copies so UsedItems and FormulaList keep their walk order; the stable sort keeps equal
    // names in that order too.
    auto byText = [](const auto& a, const auto& b) {
        return shared::LocaleCompareText(a.first, b.first) < 0;
    };
    auto items = UsedItems;
    auto formulas = FormulaList;
    std::stable_sort(items.begin(), items.end(), byText);
    std::stable_sort(formulas.begin(), formulas.end(), byText);
    std::vector<std::string> lines{"ITEMS USED "};
    for (const auto& [name, method] : items)
        lines.push_back(name + "[" + std::to_string(method) + "]");
    lines.push_back("FORMULAS:");
    // Each formula text holds its lines separated by "\r", which become separate report lines.
    for (const auto& formula : formulas)
        for (const auto& part : shared::SplitText(formula.first, "\r"))
            lines.push_back(part);
    return lines;
}

// ---------------------------------------------------------------- runs

bool TChief::PrepareRealRun() {
    if (shared::IsBlank(MakeItemName)) {
        Chat("u need to pick something first");
        return false;
    }
    checkMode_ = false;
    OutOfComp = false;
    Abort = false;
    Pause = false;
    // The start count is the baseline MakeTick subtracts to get how many were made.
    startCount_ = CountOf(MakeItemName);
    return true;
}

void TChief::StartMake() {
    // Starting by hand releases a queue held by an abort or pause.
    queueHold_ = TQueueHold::None;
    resumeQueue_ = false;
    if (PrepareRealRun()) autoMake_ = true;
}

void TChief::StepMake() {
    // A step after a pause lets the held queue go on once it is made.
    if (queueHold_ == TQueueHold::Paused) {
        queueHold_ = TQueueHold::None;
        resumeQueue_ = true;
    }
    // A single step runs without setting autoMake_, so MakeTick does not keep going.
    if (PrepareRealRun()) MakeStep();
}

void TChief::StartNextInQueue() {
    // The queue must not be empty; a quantity text that is not a number gives 0, which MakeTick
    // ends at once as done.
    MakeItemName = QueueMake.front();
    MakeQty = static_cast<int>(shared::IntOrDefault(shared::Trim(QueueMakeQty.front()), 0));
    QueueMake.erase(QueueMake.begin());
    QueueMakeQty.erase(QueueMakeQty.begin());
    // Queued runs always count from the game, since ResolveRecipe treats every component as
    // missing without ActiveGame.
    ActiveGame = true;
    StartMake();
}

void TChief::StartCheck(bool reportInChat) {
    reportInChat_ = reportInChat;
    sideCounts_.clear();
    UsedItems.clear();
    checkMode_ = true;
    OutOfComp = false;
    Abort = false;
    Pause = false;
    for (auto& row : rows_)
        row.Count = "-1";
    startCount_ = CountOf(MakeItemName);
    autoMake_ = true;
}

void TChief::EndRun(const std::string& why) {
    // Taken before autoMake_ is cleared, since that flag is what tells a running real run from a
    // finished one.
    const bool realRun = autoMake_ && !checkMode_;
    autoMake_ = false;
    needSaid_.clear();
    if (!why.empty()) Chat(why);
    // Only a real run stopped by Abort or Pause holds the queue; finished, out-of-components and
    // check runs return here.
    if (!realRun || (!Abort && !Pause)) return;
    if (Pause && !QueueMake.empty()) {
        // What was left of the product waits first in the queue.
        const int64_t left = MakeQty - (CountOf(MakeItemName) - startCount_);
        if (left > 0) {
            QueueMake.insert(QueueMake.begin(), MakeItemName);
            QueueMakeQty.insert(QueueMakeQty.begin(), std::to_string(left));
        }
    }
    // The hold keeps MakeTick from starting the queue until StartMake, or, after a pause,
    // StepMake.
    queueHold_ = Abort ? TQueueHold::Aborted : TQueueHold::Paused;
    if (!QueueMake.empty())
        Chat("The queue waits (" + std::to_string(QueueMake.size()) + "): Make to go on.");
}

void TChief::MakeTick() {
    // Set by StepMake after a pause; it waits until that step's run is no longer automatic.
    if (resumeQueue_ && !autoMake_) {
        resumeQueue_ = false;
        if (!QueueMake.empty()) StartNextInQueue();
    }
    // A check does many simulated steps per tick since no game action is awaited; a real run does
    // one.
    const int steps = checkMode_ ? kCheckStepsPerTick : 1;
    for (int i = 0; i < steps && autoMake_; ++i) {
        // EndRun clears autoMake_, so the following checks and the step are skipped for this tick.
        if (Abort)
            EndRun("Abort");
        else if (Pause)
            EndRun("Pause");
        bool skip = false;
        if (autoMake_) {
            QtyMadeSoFar = static_cast<int>(CountOf(MakeItemName) - startCount_);
            if (QtyMadeSoFar >= MakeQty)
                EndRun("Done.");
            else if (MakeQty < 0)
                EndRun("Something went wrong stopping.");
            else if (OutOfComp)
                EndRun("");
        }
        if (autoMake_ && !checkMode_) {
            if (OnQtyMade) OnQtyMade(QtyMadeSoFar);
            if (TRecoverClass* recover = Recover ? Recover() : nullptr) {
                recover->RefreshVitals();
                // While recovery is running or needed, the step is skipped but the run goes on.
                skip = recover->Recovering() || recover->NeedsRecovery();
            }
        }
        if (autoMake_ && !skip) {
            if (MakeStep()) {
                needSaid_.clear();
            } else if (!shared::IsBlank(ResultMsg) && ResultMsg != needSaid_) {
                // A need is said once; the run waits for it quietly until a step acts again.
                Chat(ResultMsg);
                needSaid_ = ResultMsg;
            }
        }
        // Starts the next queued product in the same tick a real run ended, unless the queue is
        // held.
        if (!autoMake_ && !checkMode_ && !QueueMake.empty() && queueHold_ == TQueueHold::None) StartNextInQueue();
    }
    // Waits for the hub to finish stacking the mushroom parts before giving; the flag is cleared
    // even when either id is missing, so the give is tried once.
    if (mushroomExchange_ && host_.StackingListEmpty()) {
        const int32_t mushroom = host_.IdOf("Tiriun Mushroom"), doruuk = host_.IdOf("Doruuk");
        if (mushroom != 0 && doruuk != 0) host_.Give(mushroom, doruuk);
        mushroomExchange_ = false;
    }
}

// ---------------------------------------------------------------- splitting

void TChief::SplitOne(int32_t id) {
    // Tries are reset, so every split gets its own budget of selection attempts.
    split_ = {true, id, 0};
    host_.Select(id);
}

bool TChief::SplitStep() {
    if (!split_.Active) return false;
    // Reselects until the game reports the item selected, at most kSplitSelectTries - 1 more
    // times.
    if (host_.Selection() != split_.Id && ++split_.Tries < kSplitSelectTries) {
        host_.Select(split_.Id);
        return true;
    }
    split_.Active = false;
    Chat("Selected item");
    // The split is given up when the selection never took or the selected stack holds fewer than
    // two.
    if (host_.Selection() != split_.Id || host_.SelectedStackCount() < 2) return false;
    Chat("Gonna split now");
    // Setting the selected count to 1 and moving it to the main pack takes one item off the stack.
    host_.SetSelectedStackCount(1);
    host_.MoveToMainPack(split_.Id);
    return true;
}

bool TChief::PairSingles(int32_t& id1, int32_t& id2) {
    // Both ids are cleared first, so on return they hold only the singles found, or 0.
    const std::string name = host_.NormalisedName(id1);
    id1 = 0;
    id2 = 0;
    int32_t pair = 0, fallback = 0;
    // The pattern match is wide; the exact normalised name filters it down to items of this kind.
    for (const int32_t id : host_.IdsMatching("*" + name)) {
        if (host_.NormalisedName(id) != name) continue;
        const int64_t size = host_.StackSize(id);
        if (size == 1) {
            if (id1 == 0)
                id1 = id;
            else if (id2 == 0)
                id2 = id;
        } else if (size == 2) {
            // A stack of exactly two is preferred, since splitting one off it leaves two singles.
            if (pair == 0) pair = id;
        } else if (fallback == 0) {
            fallback = id;
        }
    }
    // Two singles found: nothing to split, and the ids are returned for use.
    if (id1 != 0 && id2 != 0) return false;
    const int32_t stack = pair != 0 ? pair : fallback;
    if (stack == 0) return false;
    SplitOne(stack);
    return true;
}

// ---------------------------------------------------------------- what the game says

void TChief::ChatText(const std::string& text, int colour) {
    try {
        // Only the game's own give line counts, never what a player says or tells.
        if (!IsGameLine(text, colour) || !shared::StartsWithText("Doruuk gives you Tiriun Mushroom", text))
            return;
        mushroomExchange_ = false;
        if (shared::StartsWithText("Doruuk gives you Tiriun Mushroom Stalk.", text)) {
            for (const char* name :
                 {"Tiriun Mushroom Spores", "Tiriun Mushroom Cap", "Tiriun Mushroom Stalk"})
                host_.StackLater(name);
            // Getting the stalk queues the three parts for stacking, and MakeTick then gives a
            // mushroom back once stacking is done.
            mushroomExchange_ = true;
        }
    } catch (const std::exception& e) {
        Chat(std::string("Exception Chef EventChatTextIntercept ") + e.what());
    }
}

void TChief::StatusText(const std::string& text) {
    if (shared::StartsWithText("Using the ", text)) {
        // A new "Using the " text starts a fresh streak at 0; the same text again turns failure
        // counting on.
        if (text != lastUsingText_) {
            lastUsingText_ = text;
            countingFailures_ = false;
            SetFailedCraftCount(0);
        } else {
            countingFailures_ = true;
        }
    }
    // "Using the X" twice and then four failures gives a count of 4, above kFailuresAllowed, which
    // aborts the run.
    if (countingFailures_ && shared::StartsWithText("Your craft attempt fails.", text)) {
        SetFailedCraftCount(failedCraftCount_ + 1);
        // A failure ends the wait at once so the next tick may try again.
        busy_ = false;
    }
}

void TChief::ObjectSeen(const std::string& name) {
    const std::string item = shared::UpperAscii(shared::Trim(ItemName));
    // Matching is a case-insensitive substring of the step's product name; a blank product never
    // matches.
    if (item.empty() || shared::UpperAscii(name).find(item) == std::string::npos) return;
    busy_ = false;
    // A product came: the failures counted so far were no streak.
    if (!Abort) failedCraftCount_ = 0;
}

} // namespace plimo
