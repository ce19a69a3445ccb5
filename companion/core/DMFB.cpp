/*
 * Holds the companion's connection to its database and the Start.FDB template that the database is
 * created from and updated from. ConnectDatabase creates the default database file from the
 * template when it is missing, opens it, forces SQL dialect 3, optionally checks the tables, and
 * then compares the stored program version with the running one. When the program is newer, the
 * local template is rebuilt if it is older, and icons, views, spells, titles and palettes are
 * pulled from it into the live database before the new version is stored. Prompts, captions and
 * log lines go through hooks, any of which may be absent. Compressing, changing the dialect and
 * cleaning orphan comments are separate maintenance calls on the same connection.
 */
#include "companion/core/DMFB.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "companion/core/AtomicFile.h"
#include "shared/TextHelpers.h"
#include "companion/core/DMSupportDCS.h"
#include "companion/core/DatabaseSchema.h"
#include "companion/core/ItemGlyphs.h"
#include "companion/core/PaletteBitmap.h"
#include "companion/core/ReferenceData.h"
#include "companion/core/VersionText.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbError.h"
#include "companion/core/db/FbServices.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "platform/BuildInfo.h"

namespace lodemere {

using db::FbConnection;
using db::FbCursor;
using db::FbStatement;
using db::FbTransaction;
using db::TxMode;

namespace {
// The path with its file name (after the last "/" or "\") replaced.
std::string WithFileName(const std::string& path, const std::string& name) {
    // With no separator the result is just the name: "C:\db\live.fdb" gives "C:\db\Start.FDB", and
    // "live.fdb" gives "Start.FDB".
    const size_t slash = path.find_last_of("/\\");
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
}

// The path with its extension replaced (or added).
std::string WithExtension(const std::string& path, const std::string& extension) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    // A dot counts only after the last separator, so "dir/live.fdb" becomes "dir/live.fbk", while
    // "dir.v2/live" gets the extension added: "dir.v2/live.fbk".
    const std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? path.substr(0, dot) : path;
    return base + extension;
}

std::string Prefix(const db::ConnectionTarget& t) {
    // A local target gets no prefix; a remote one gets "host:" or "host/port:", e.g. host "srv"
    // and port "3050" give "srv/3050:".
    if (!t.remote) return {};
    return t.host + (t.port.empty() ? "" : "/" + t.port) + ":";
}

std::int64_t Count(FbConnection& c, const std::string& sql) {
    // Each count runs in its own read-only transaction; a query that returns no row gives 0.
    FbTransaction tx(c, TxMode::ReadOnly);
    FbStatement st(tx, sql);
    FbCursor cur = st.Open();
    return cur.Next() ? cur.Int64(size_t{0}) : 0;
}
} // namespace

TDMFB::TDMFB(TCompanionSettings& settings, Hooks hooks) : settings_(settings), hooks_(std::move(hooks)) {}

TDMFB::~TDMFB() { Disconnect(); }

void TDMFB::Caption(const std::string& text) const {
    // Each hook is optional; without a caption or log hook, the text is dropped.
    if (hooks_.caption) hooks_.caption(text);
}
void TDMFB::Log(const std::string& text) const {
    if (hooks_.log) hooks_.log(text);
}
bool TDMFB::Confirm(const std::string& title, const std::string& question) const {
    // Without a confirm hook, every question counts as declined, so steps that need a yes are
    // skipped.
    return hooks_.confirm ? hooks_.confirm(title, question) : false;
}
void TDMFB::Message(const std::string& text) const {
    // Without a message hook, the message goes to the log instead.
    if (hooks_.message) hooks_.message(text);
    else Log(text);
}

std::string TDMFB::ProgramVersion() { return platform::BuildVersionText(); }

std::string TDMFB::LivePath() const { return cnAsheron_.Target().path; }

TDMFB::ConnectResult TDMFB::ConnectDatabase(bool runTableCheck, const db::Credentials* login) {
    ConnectResult result;
    const std::string text = DataBaseName();
    // A login passed in wins over the one built from the settings and environment.
    const db::Credentials credentials = login ? *login : settings_.DatabaseCredentials();
    try {
        std::error_code ec;
        // Only the default embedded file is created on demand; a connection text naming another
        // file or a server is opened as it stands.
        if (text == settings_.DefaultDatabaseFile().string() && !std::filesystem::exists(text, ec)) {
            for (const auto& line : CreateDatabaseFromTemplate()) Log(line);
        }
        Caption("Lodemere --STANDBY CONNECTING");
        // Set before Open, so the connection's own lines reach the log from the start.
        cnAsheron_.SetLog(hooks_.log);
        cnAsheron_.Open(text, credentials);
        if (cnAsheron_.Dialect() != 3) {
            Log("Setting SQL dialect 3.");
            SetDialect3();
            // SetDialect3 closes the connection, so it is opened again and the steps below see
            // dialect 3.
            cnAsheron_.Open(text, credentials);
        }
        if (runTableCheck) {
            TableCheckHooks check;
            check.caption = hooks_.caption;
            check.dropToonsMarker = (settings_.Home() / "DropToons.txt").string();
            CheckTables(cnAsheron_, true, check);
        }
        Caption("Lodemere");
        result.connected = true;
        // Runs last, once the table check has passed and the caption is back to plain.
        VersionUpdateAtConnect();
    } catch (const std::exception& e) {
        // Any failure closes the connection and reports kUnableToConnect with the error text.
        // loginRefused is set only when the error is an FbError that reports a refused login, so a
        // caller can ask for a login and try again.
        cnAsheron_.Close();
        result.message = kUnableToConnect;
        result.detail = e.what();
        const auto* fb = dynamic_cast<const db::FbError*>(&e);
        result.loginRefused = fb && fb->IsLoginRefused();
        Log(std::string("Connect failed: ") + e.what());
    }
    return result;
}

void TDMFB::Disconnect() { cnAsheron_.Close(); }

std::string TDMFB::ReadStoredVersion(const std::string& application) {
    // Any error gives an empty text, which NeedsVersionUpdate treats as needing an update; only
    // the first matching row is read.
    try {
        FbTransaction tx(cnAsheron_, TxMode::ReadOnly);
        FbStatement st(tx, "Select * from Versions where Application=:Application");
        st.SetText("Application", application);
        FbCursor cur = st.Open();
        return cur.Next() ? cur.Text("Version") : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

void TDMFB::WriteStoredVersion(const std::string& application, const std::string& version) {
    try {
        FbTransaction tx(cnAsheron_);
        // Matching on Application makes this an insert-or-update, one row per application. Only
        // the last path part of the application name is stored.
        FbStatement st(tx, "UPDATE OR INSERT INTO Versions(Application,Version) Values (:Application,:Version) Matching (Application)");
        st.SetText("Application", std::filesystem::path(application).filename().string());
        st.SetText("Version", version);
        st.Execute();
        tx.Commit();
    } catch (const std::exception& e) {
        // A failure is logged, not thrown, so a connect goes on without the version being stored.
        Log(std::string("WriteStoredVersion: ") + e.what());
    }
}

void TDMFB::VersionUpdateAtConnect() {
    const std::string version = ProgramVersion();
    // When the stored version is current, nothing else happens.
    if (!NeedsVersionUpdate(kApplication, version)) return;
    Message("Need To do Updates. This can take awhile. 5 to 30 minutes depending on work needed.");
    const bool viewMode = hooks_.viewMode && hooks_.viewMode();
    // The user is asked only in view mode. Declining stores the new version without importing
    // anything, so the question does not come back for this version. Outside view mode, the update
    // runs without asking.
    if (viewMode && !Confirm("Confirmation", "New Version.\r\n\r\nDo you wish to update?")) {
        WriteStoredVersion(kApplication, version);
        return;
    }
    // The template is brought up to date first, since every import reads from it.
    EnsureCurrentTemplate();
    ApplyVersionUpdate(kApplication, version);
    Caption("Lodemere");
}

void TDMFB::EnsureCurrentTemplate() {
    const auto& t = cnAsheron_.Target();
    // For a local live file, the template is Start.FDB in the same folder. A missing template, or
    // one stamped with an older program version, is rebuilt; one stamped with this version or a
    // newer one is kept.
    if (t.remote) return; // a server's template is the server's business
    const std::string path = WithFileName(t.path, "Start.FDB");
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        try {
            FbConnection start;
            start.Open(path, cnAsheron_.GetCredentials());
            FbTransaction tx(start, TxMode::ReadOnly);
            FbStatement st(tx, "Select Version from Versions where Application=:Application");
            st.SetText("Application", kApplication);
            FbCursor cur = st.Open();
            const std::string built = cur.Next() ? cur.Text("Version") : std::string();
            // A template this program did not build (no version) is the user's and stays as it is.
            if (built.empty() || CompareVersionTexts(built, ProgramVersion()) >= 0) return;
        } catch (const std::exception& e) {
            // A template that cannot be opened or read is logged and left as it is, and no rebuild
            // is tried.
            Log(std::string("Template not readable, left as it is: ") + e.what());
            return;
        }
    }
    std::string error;
    // A failed build is only logged; the imports that follow then read whatever template
    // OpenTemplate can reach.
    if (BuildTemplateDatabase(path, cnAsheron_.GetCredentials(), &error))
        Log("Built Start.FDB for version " + ProgramVersion() + ".");
    else
        Log("Failed to build Start.FDB: " + error);
}

bool TDMFB::NeedsVersionUpdate(const std::string& application, const std::string& programVersion) {
    const std::string stored = ReadStoredVersion(application);
    // An empty stored version always needs an update; otherwise only a strictly newer program
    // does, so running an older program never asks for one.
    return stored.empty() || CompareVersionTexts(programVersion, stored) > 0;
}

std::string TDMFB::TemplateConnectionText() const {
    const auto& t = cnAsheron_.Target();
    // The template beside the live file, keeping the host prefix: host "srv", port "3050" and path
    // "/data/live.fdb" give "srv/3050:/data/Start.FDB".
    return Prefix(t) + WithFileName(t.path, "Start.FDB");
}

std::unique_ptr<FbConnection> TDMFB::OpenTemplate() {
    auto start = std::make_unique<FbConnection>();
    try {
        start->Open(TemplateConnectionText(), cnAsheron_.GetCredentials());
        return start;
    } catch (const std::exception& e) {
        // When the template cannot be opened, null is returned after logging, and each import then
        // does nothing.
        Log(std::string("Template not reachable: ") + e.what());
        return nullptr;
    }
}

void TDMFB::ImportIconsFromTemplate() {
    auto start = OpenTemplate();
    if (!start) return;
    try {
        // Only the row counts are compared, so equal counts skip the import even if the contents
        // differ; declining the question also leaves the icons as they are.
        const auto templateCount = Count(*start, "SELECT COUNT(*) FROM ICONS");
        const auto liveCount = Count(cnAsheron_, "SELECT COUNT(*) FROM ICONS");
        if (templateCount == liveCount) return;
        if (!Confirm("Confirmation",
                     "Need to update Icon data.\r\nThis is very slow folks.\r\nIf you do not use Icons then you can "
                     "answer no here.\r\n\r\nDo you wish to update Icon Data?"))
            return;
        FbTransaction live(cnAsheron_);
        // When the template has icons, the live table is emptied first, so icons dropped from the
        // template go too; an empty template leaves the live icons alone.
        if (templateCount > 0) live.Execute("Delete FROM ICONS");
        FbStatement up(live, "UPDATE OR INSERT INTO ICONS(Icon,ImageType,BMP) Values (:Icon,:ImageType,:BMP) Matching (Icon)");
        FbTransaction read(*start, TxMode::ReadOnly);
        FbStatement sel(read, "SELECT Icon, ImageType, BMP FROM ICONS");
        FbCursor cur = sel.Open();
        std::int64_t n = 0;
        while (cur.Next()) {
            up.SetText("Icon", cur.Text("Icon"));
            up.SetText("ImageType", cur.Text("ImageType"));
            // BMP is read as text and bound as a blob.
            up.SetBlob("BMP", cur.Text("BMP"));
            up.Execute();
            // The caption is updated every 500 rows, e.g. "Checking Icons. 1000 of 4200".
            if (++n % 500 == 0) Caption("Lodemere  Checking Icons. " + std::to_string(n) + " of " + std::to_string(templateCount));
        }
        // One commit at the end covers the delete and every row written.
        live.Commit();
    } catch (const std::exception& e) {
        Log(std::string("ImportIconsFromTemplate: ") + e.what());
    }
}

// Each template view is added when the live database has no view of that name. An existing view is
// overwritten only when its name contains '+'; any other existing view stays.
void TDMFB::ImportViewsFromTemplate() {
    auto start = OpenTemplate();
    if (!start) return;
    try {
        FbTransaction live(cnAsheron_);
        FbStatement exists(live, "Select Count(ID) FROM VIEWS WHERE ViewName=:ViewName");
        FbStatement insert(live, "INSERT INTO VIEWS(ViewName, ViewFilter, ViewOrderBy, ViewDisplay, Comments) "
                                 "VALUES (:ViewName, :ViewFilter, :ViewOrderBy, :ViewDisplay, :Comments)");
        FbStatement update(live, "UPDATE VIEWS SET ViewFilter=:ViewFilter, ViewOrderBy=:ViewOrderBy, "
                                 "ViewDisplay=:ViewDisplay, Comments=:Comments WHERE ViewName=:ViewName");
        FbTransaction read(*start, TxMode::ReadOnly);
        FbStatement sel(read, "SELECT ViewName, ViewFilter, ViewOrderBy, ViewDisplay, Comments FROM VIEWS");
        FbCursor cur = sel.Open();
        while (cur.Next()) {
            const std::string name = cur.Text("ViewName");
            exists.SetText("ViewName", name);
            FbCursor e = exists.Open();
            const bool found = e.Next() && e.Int64(size_t{0}) > 0;
            // The count cursor is closed before the same statement is opened again for the next
            // name.
            e.Close();
            if (found && name.find('+') == std::string::npos) continue;  // the user's own view stays
            // Both statements use the same parameter names, so one set of bindings serves
            // whichever is chosen.
            FbStatement& st = found ? update : insert;
            st.SetText("ViewName", name);
            st.SetBlob("ViewFilter", cur.Text("ViewFilter"));
            st.SetBlob("ViewOrderBy", cur.Text("ViewOrderBy"));
            st.SetBlob("ViewDisplay", cur.Text("ViewDisplay"));
            st.SetBlob("Comments", cur.Text("Comments"));
            st.Execute();
        }
        live.Commit();
    } catch (const std::exception& e) {
        Log(std::string("ImportViewsFromTemplate: ") + e.what());
    }
}

void TDMFB::ImportSpellsFromTemplate() {
    auto start = OpenTemplate();
    if (!start) return;
    try {
        // Only the template's rows are replaced: the buff list and the master list "^1^2". What each
        // character knows stays; the plugins send it again at their next login.
        FbTransaction live(cnAsheron_);
        FbTransaction read(*start, TxMode::ReadOnly);
        // Both deletes run in the same live transaction as the copies below, so they are committed
        // together.
        live.Execute("DELETE FROM BOTBUFFING");
        live.Execute("DELETE FROM SpellsKnown WHERE ToonName = '^1^2'");
        {
            FbStatement up(live, "UPDATE OR INSERT INTO SpellsKnown(ToonName,SpellID,SpellName) Values "
                                 "(:ToonName,:SpellID,:SpellName) Matching (SpellID,ToonName)");
            FbStatement sel(read, "SELECT ToonName, SpellID, SpellName FROM SpellsKnown WHERE ToonName = '^1^2'");
            FbCursor cur = sel.Open();
            while (cur.Next()) {
                up.SetText("ToonName", cur.Text("ToonName"));
                up.SetText("SpellID", cur.Text("SpellID"));
                up.SetText("SpellName", cur.Text("SpellName"));
                up.Execute();
            }
        }
        {
            // BotBuffing rows are matched on lvl6Name alone, so the template's row wins for each
            // lvl6Name.
            FbStatement up(live, "UPDATE OR INSERT INTO BotBuffing(TAG,lvl6Name,lvl7Name,Lvl7SpellID) Values "
                                 "(:TAG,:lvl6Name,:lvl7Name,:Lvl7SpellID) Matching (lvl6Name)");
            FbStatement sel(read, "SELECT TAG, lvl6Name, lvl7Name, Lvl7SpellID FROM BotBuffing");
            FbCursor cur = sel.Open();
            while (cur.Next()) {
                for (const char* col : {"TAG", "lvl6Name", "lvl7Name", "Lvl7SpellID"}) up.SetText(col, cur.Text(col));
                up.Execute();
            }
        }
        live.Commit();
    } catch (const std::exception& e) {
        Log(std::string("ImportSpellsFromTemplate: ") + e.what());
    }
}

void TDMFB::ImportTitlesFromTemplate() {
    auto start = OpenTemplate();
    if (!start) return;
    try {
        // Skipped when both tables hold the same number of rows.
        if (Count(*start, "SELECT COUNT(*) FROM TITLES") == Count(cnAsheron_, "SELECT COUNT(*) FROM TITLES")) return;
        FbTransaction live(cnAsheron_);
        FbStatement has(live, "Select ID FROM TITLES WHERE TitleID=:TitleID");
        // A row an earlier import left without its number gets it back; any other missing title is added
        // with its number, so the next comparison finds it.
        FbStatement mend(live, "UPDATE TITLES SET TitleID=:TitleID, RelatedQuests=:RelatedQuests, "
                               "PatchAdded=:PatchAdded, Retired=:Retired, FlagFor=:FlagFor "
                               "WHERE TitleName=:TitleName AND TitleID IS NULL");
        FbStatement insert(live, "INSERT INTO TITLES (TitleID, TitleName, RelatedQuests, PatchAdded, Retired, FlagFor) "
                                 "VALUES (:TitleID, :TitleName, :RelatedQuests, :PatchAdded, :Retired, :FlagFor)");
        FbTransaction read(*start, TxMode::ReadOnly);
        FbStatement sel(read, "SELECT TitleID, TitleName, RelatedQuests, PatchAdded, Retired, FlagFor FROM TITLES");
        FbCursor cur = sel.Open();
        while (cur.Next()) {
            // Template rows without a TitleID are passed over, and so is any title whose number
            // the live table already has.
            if (cur.IsNull("TitleID")) continue;
            has.SetText("TitleID", cur.Text("TitleID"));
            FbCursor h = has.Open();
            const bool present = h.Next();
            h.Close();
            if (present) continue;
            // Both statements get all six values, so either can run.
            for (FbStatement* st : {&mend, &insert})
                for (const char* col : {"TitleID", "TitleName", "RelatedQuests", "PatchAdded", "Retired", "FlagFor"})
                    st->SetText(col, cur.Text(col));
            // mend runs first and gives an unnumbered row of the same name its number back; when
            // it touches no row, the title is inserted.
            if (mend.Execute() == 0) insert.Execute();
        }
        live.Commit();
    } catch (const std::exception& e) {
        Log(std::string("ImportTitlesFromTemplate: ") + e.what());
    }
}

// Only palettes the live table lacks are added; none is changed or removed.
void TDMFB::ImportPalettesFromTemplate() {
    auto start = OpenTemplate();
    if (!start) return;
    try {
        FbTransaction live(cnAsheron_);
        FbStatement has(live, "Select Count(ID) FROM Palettes WHERE Palette=:Palette");
        FbStatement insert(live, "INSERT INTO Palettes(Palette,bmp) Values ( :Palette,:Bmp)");
        FbTransaction read(*start, TxMode::ReadOnly);
        FbStatement sel(read, "SELECT Palette, BMP FROM PALETTES");
        FbCursor cur = sel.Open();
        while (cur.Next()) {
            has.SetInt64("Palette", cur.Int64("Palette"));
            FbCursor h = has.Open();
            const bool present = h.Next() && h.Int64(size_t{0}) > 0;
            h.Close();
            if (present) continue; // a palette the user imported stays
            insert.SetInt64("Palette", cur.Int64("Palette"));
            insert.SetBlob("Bmp", cur.Text("BMP"));
            insert.Execute();
        }
        live.Commit();
    } catch (const std::exception& e) {
        Log(std::string("ImportPalettesFromTemplate: ") + e.what());
    }
}

void TDMFB::ApplyVersionUpdate(const std::string& application, const std::string& version) {
    // Each import opens its own template connection, commits on its own and logs its own failure,
    // so the rest still run and the version is stored even when one of them failed.
    ImportIconsFromTemplate();
    ImportViewsFromTemplate();
    ImportSpellsFromTemplate();
    ImportTitlesFromTemplate();
    ImportPalettesFromTemplate();
    WriteStoredVersion(application, version);
}

bool TDMFB::BuildTemplateDatabase(const std::string& path, const db::Credentials& credentials, std::string* error) {
    // The template is built under a ".part" name and renamed only after its commit and close, so a
    // half-built file never carries the template's name; a ".part" left from an earlier run is
    // removed first.
    const std::string part = path + ".part";
    std::error_code ec;
    std::filesystem::remove(part, ec);
    try {
        {
            FbConnection c;
            c.Create(part, credentials);
            CheckTables(c, false);
            FbTransaction tx(c);
            FbStatement title(tx, "INSERT INTO TITLES (TitleID, TitleName) VALUES (:TitleID, :TitleName)");
            for (const auto& t : ReferenceTitles()) {
                // Titles are written with only their number and name.
                title.SetInt64("TitleID", t.id);
                title.SetText("TitleName", t.name);
                title.Execute();
            }
            FbStatement view(tx, "INSERT INTO VIEWS(ViewName, ViewFilter, ViewOrderBy, ViewDisplay, Comments) "
                                 "VALUES (:ViewName, :ViewFilter, :ViewOrderBy, :ViewDisplay, :Comments)");
            for (const auto& v : CoreViews()) {
                view.SetText("ViewName", v.name);
                view.SetBlob("ViewFilter", v.filter);
                view.SetBlob("ViewOrderBy", v.orderBy);
                view.SetBlob("ViewDisplay", v.display);
                view.SetBlob("Comments", v.comments);
                view.Execute();
            }
            // The shipped dye palettes, as the colour rows of new items read their colours from them.
            FbStatement palette(tx, "INSERT INTO Palettes(Palette,bmp) Values ( :Palette,:Bmp)");
            for (const auto& dye : plimo::ReferenceDyes()) {
                palette.SetInt64("Palette", PaletteId(dye.palette));
                palette.SetBlob("Bmp", ReferencePaletteBitmap(dye).ToBmp());
                palette.Execute();
            }
            // The pictures of the game's item icons, drawn by the companion (one glyph per item class).
            FbStatement icon(tx, "INSERT INTO ICONS(Icon,ImageType,BMP) Values (:Icon,:ImageType,:BMP)");
            for (const auto& i : ShippedIcons()) {
                icon.SetInt64("Icon", i.icon);
                // Every shipped icon is stored with ImageType 0.
                icon.SetInt64("ImageType", 0);
                icon.SetBlob("BMP", GlyphBitmap(i.itemClass, i.rgb));
                icon.Execute();
            }
            // This stamp is what EnsureCurrentTemplate compares with the program version.
            FbStatement version(tx, "INSERT INTO Versions(Application,Version) Values (:Application,:Version)");
            version.SetText("Application", kApplication);
            version.SetText("Version", ProgramVersion());
            version.Execute();
            tx.Commit();
            c.Close();
        }
        // The inner block has already ended every statement, transaction and the connection, so
        // the file is no longer open when it is renamed onto the template's path.
        std::filesystem::rename(part, path);
        return true;
    } catch (const std::exception& e) {
        // The partial file is removed on any failure, and the error text is handed back when the
        // caller asked for it.
        std::filesystem::remove(part, ec);
        if (error) *error = e.what();
        return false;
    }
}

// The log lines are both returned and, once a copy was tried, written to FirstTimeInstall.txt.
std::vector<std::string> TDMFB::CreateDatabaseFromTemplate(bool confirmed) {
    std::vector<std::string> log;
    const std::filesystem::path home = settings_.Home();
    const std::filesystem::path live = settings_.DefaultDatabaseFile();
    std::error_code ec;
    if (std::filesystem::exists(live, ec)) {
        // confirmed skips the question. Without a confirm hook, an existing file is kept unless
        // confirmed is set.
        if (!confirmed && !Confirm("Confirmation", "You will loose all your data. Continue?")) return log;
        log.push_back("Deleting.");
        // The connection is closed first, since it may hold the file that is about to be deleted.
        Disconnect();
        if (!std::filesystem::remove(live, ec) || ec) {
            log.push_back("Unable to delete database. You may need to stop firebird server.");
            return log;
        }
    }
    std::filesystem::path templ;
    if (std::filesystem::exists(home / "Start.FDB", ec)) templ = home / "Start.FDB";
    // Checked after Start.FDB, so StartNoIcon.FDB wins when both are present.
    if (std::filesystem::exists(home / "StartNoIcon.FDB", ec)) templ = home / "StartNoIcon.FDB";
    if (templ.empty()) {
        // No template was shipped into this home: build one from the schema and the reference data.
        log.push_back("Did not find Start.FDB.");
        std::string error;
        // The new template is built with the login from the settings, since there may be no open
        // connection at this point.
        if (!BuildTemplateDatabase((home / "Start.FDB").string(), settings_.DatabaseCredentials(), &error)) {
            log.push_back("Failed to build Start.FDB: " + error);
            return log;
        }
        log.push_back("Built Start.FDB.");
        templ = home / "Start.FDB";
    }
    if (!CopyFileReplacing(templ, live)) {
        log.push_back("Failed to create database file.");
        log.push_back("Unable to create file in " + home.string() + ". This is probably a permission level issue.");
    } else {
        log.push_back("Created database.");
        // On success the connection text is pointed at the new file.
        SetDataBaseName(live.string());
    }
    std::string text;
    for (const auto& l : log) text += l + "\r\n";
    // Lines are joined with CRLF. Early returns (a declined question, a failed delete or a failed
    // build) leave no file.
    shared::WriteTextToFile((home / "FirstTimeInstall.txt").string(), text);
    return log;
}

TDMFB::CompressResult TDMFB::CompressDatabase(const std::function<void(const std::string&)>& progress) {
    // Without an open connection, "failed" is answered and no file is touched.
    if (!Connected()) {
        CompressResult r;
        r.message = "failed";
        return r;
    }
    auto r = CompressDatabaseFiles(cnAsheron_.Target(), cnAsheron_.GetCredentials(), progress);
    Caption("Lodemere");
    return r;
}

TDMFB::CompressResult TDMFB::CompressDatabaseFiles(const db::ConnectionTarget& target,
                                                   const db::Credentials& credentials,
                                                   const std::function<void(const std::string&)>& progress) {
    CompressResult r;
    // The backup and the restored copy sit beside the live file: "/d/live.fdb" gives "/d/live.fbk"
    // and "/d/live.SNP". The live file itself is never replaced; the message tells the user to
    // rename the restored copy.
    const std::string backup = WithExtension(target.path, ".fbk");
    const std::string restore = WithExtension(target.path, ".SNP");
    std::error_code ec;
    // A remote target's paths are on the server, so old copies are removed only for a local file.
    if (!target.remote) {
        std::filesystem::remove(backup, ec);
        std::filesystem::remove(restore, ec);
    }
    try {
        db::FbServices services(target, credentials);
        services.SetLineCallback(progress);
        r.lines = services.Backup(target.path, backup);
        auto more = services.Restore(backup, restore, target.remote);
        // The backup's lines come first, then the restore's, so the log reads in the order the
        // work was done.
        r.lines.insert(r.lines.end(), more.begin(), more.end());
        r.ok = true;
        r.restoredPath = restore;
        r.message = "You will need to stop all applications using the database then rename " +
                    std::filesystem::path(restore).filename().string() + " to " +
                    std::filesystem::path(target.path).filename().string();
    } catch (const std::exception& e) {
        // The error is added after whatever lines were already gathered, and any partial local
        // copies are removed.
        r.lines.push_back(std::string("ERROR: ") + e.what());
        if (!target.remote) {
            std::filesystem::remove(backup, ec);
            std::filesystem::remove(restore, ec);
        }
        r.message = "failed";
    }
    return r;
}

bool TDMFB::SetDialect3() {
    // The open connection's target and login are used; with none open, the connection text from
    // the settings is parsed and the settings' login is used.
    const db::ConnectionTarget target = cnAsheron_.IsOpen() ? cnAsheron_.Target() : db::ParseConnectionText(DataBaseName());
    const db::Credentials credentials = cnAsheron_.IsOpen() ? cnAsheron_.GetCredentials() : settings_.DatabaseCredentials();
    // The connection is left closed afterwards, so callers must open it again, as ConnectDatabase
    // does.
    Disconnect();
    try {
        db::FbServices services(target, credentials);
        services.SetDialect(target.path, 3);
        return true;
    } catch (const std::exception& e) {
        Log(std::string("SetDialect3: ") + e.what());
        return false;
    }
}

std::vector<std::string> TDMFB::ListOrphanComments(const std::string& server) {
    std::vector<std::string> lines;
    try {
        FbTransaction tx(cnAsheron_, TxMode::ReadOnly);
        // Only non-empty comments of that server whose GUID has no inventory row on the same
        // server are listed, sorted by GUID, each as "[guid] text".
        FbStatement st(tx, "SELECT c.GUID, c.COMMENTS FROM ITEMCOMMENTS c WHERE c.SERVER = :Server "
                           "AND c.COMMENTS IS NOT NULL AND OCTET_LENGTH(c.COMMENTS) > 0 "
                           "AND NOT EXISTS (SELECT 1 FROM INVENTORY i WHERE i.SERVER = c.SERVER AND i.GUID = c.GUID) "
                           "ORDER BY c.GUID");
        st.SetText("Server", server);
        FbCursor cur = st.Open();
        while (cur.Next()) lines.push_back("[" + cur.Text("GUID") + "] " + cur.Text("COMMENTS"));
    } catch (const std::exception& e) {
        Log(std::string("ListOrphanComments: ") + e.what());
    }
    // The count header is put first even after an error: "3 comments lost." when three were found,
    // "0 comments lost." when none were.
    lines.insert(lines.begin(), std::to_string(lines.size()) + " comments lost.");
    return lines;
}

std::uint64_t TDMFB::DeleteOrphanComments(const std::string& server) {
    try {
        FbTransaction tx(cnAsheron_);
        // Unlike the listing, this also deletes comments with a null GUID and orphans with empty
        // comments, so the count can exceed the lines that were shown. The number of rows deleted
        // is answered, or 0 on an error.
        FbStatement st(tx, "DELETE FROM ITEMCOMMENTS c WHERE c.SERVER = :Server AND (c.GUID IS NULL OR NOT EXISTS "
                           "(SELECT 1 FROM INVENTORY i WHERE i.SERVER = c.SERVER AND i.GUID = c.GUID))");
        st.SetText("Server", server);
        const auto n = st.Execute();
        tx.Commit();
        return n;
    } catch (const std::exception& e) {
        Log(std::string("DeleteOrphanComments: ") + e.what());
        return 0;
    }
}

} // namespace lodemere
