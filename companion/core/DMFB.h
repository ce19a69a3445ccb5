#pragma once
// The main data module, as far as the database's life goes: the connection named by the settings, the
// table check at connect, the stored program version, the imports from the template database, creating the
// database from the template, and the maintenance tools (compress, dialect, orphan comments).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "companion/core/CompanionSettings.h"
#include "companion/core/db/FbConnection.h"

namespace lodemere {

class TDMFB {
public:
    struct Hooks {
        std::function<void(const std::string&)> caption;                        // window caption
        std::function<bool(const std::string&, const std::string&)> confirm;     // title, question: Yes?
        std::function<void(const std::string&)> log;                            // work log lines
        std::function<void(const std::string&)> message;                        // a message for the user
        std::function<bool()> viewMode;                                         // developer view mode on?
    };
    // The program's name in VERSIONS and its version.
    static constexpr const char* kApplication = "lodemere";
    static std::string ProgramVersion();

    static constexpr const char* kUnableToConnect =
        "Unable to connect. Either you need to configure or start firebird server.";

    explicit TDMFB(TCompanionSettings& settings, Hooks hooks = {});
    ~TDMFB();
    TDMFB(const TDMFB&) = delete;
    TDMFB& operator=(const TDMFB&) = delete;

    std::string DataBaseName() { return settings_.DataBaseName(); }
    void SetDataBaseName(const std::string& text) { settings_.SetDataBaseName(text); }

    db::FbConnection& Connection() { return cnAsheron_; }
    bool Connected() const { return cnAsheron_.IsOpen(); }

    struct ConnectResult {
        bool connected = false;
        bool loginRefused = false; // the server refused the user name and password
        std::string message;  // for the user; empty on success
        std::string detail;   // the engine's text, for the log
    };
    // Connects to DataBaseName with the settings' credentials (or `login` when given); the default
    // embedded file is created from the template when it is missing. Sets dialect 3 when the database has
    // another, then runs the table check and, when this program is newer than the version stored in the
    // database, the version update (after the message "Need To do Updates..."; in view mode only when the
    // user agrees). Never throws.
    ConnectResult ConnectDatabase(bool runTableCheck = true, const db::Credentials* login = nullptr);
    void Disconnect();

    std::string ReadStoredVersion(const std::string& application);
    void WriteStoredVersion(const std::string& application, const std::string& version);
    // True when nothing is stored for the program yet or its version is newer than the stored one.
    bool NeedsVersionUpdate(const std::string& application, const std::string& programVersion);
    std::string EngineVersion() { return cnAsheron_.EngineVersion(); }

    // The template beside the live database: its file name replaced by Start.FDB.
    std::string TemplateConnectionText() const;
    // The template's connection, or null when it cannot be reached.
    std::unique_ptr<db::FbConnection> OpenTemplate();
    void ImportIconsFromTemplate();
    void ImportViewsFromTemplate();
    void ImportSpellsFromTemplate();
    void ImportTitlesFromTemplate();
    // The template's dye palettes that the database does not hold yet.
    void ImportPalettesFromTemplate();
    void ApplyVersionUpdate(const std::string& application, const std::string& version);
    // A local template that an older version of this program built (or a missing one) is built again from
    // this program's reference data, so the version update brings in what this version ships.
    void EnsureCurrentTemplate();

    // Builds a template database at path (a local file): every table, the titles and the core views.
    // The template records this program's version, so a database copied from it needs no update.
    static bool BuildTemplateDatabase(const std::string& path, const db::Credentials& credentials,
                                      std::string* error = nullptr);
    // Replaces the home folder's AsheronCall.FDB with a copy of the template (asking first when one exists,
    // unless the caller asked already). Answers the log lines.
    std::vector<std::string> CreateDatabaseFromTemplate(bool confirmed = false);

    struct CompressResult {
        bool ok = false;
        std::string message;
        std::string restoredPath;       // the compressed copy, for the user to swap in
        std::vector<std::string> lines; // the services' output
    };
    // Backs the live database up and restores the backup into a new file beside it (extension .SNP);
    // progress gets the services' lines as they come.
    CompressResult CompressDatabase(const std::function<void(const std::string&)>& progress = {});
    // The same on a target and login given: touches no connection, so it may run on a worker thread.
    static CompressResult CompressDatabaseFiles(const db::ConnectionTarget& target, const db::Credentials& credentials,
                                                const std::function<void(const std::string&)>& progress = {});
    // Sets SQL dialect 3 on the live database (it is disconnected for it); false on failure.
    bool SetDialect3();

    // Comments of the server's items that no inventory row of that server holds any more.
    std::vector<std::string> ListOrphanComments(const std::string& server);
    // Deletes them (and the server's comments without an item id); answers how many.
    std::uint64_t DeleteOrphanComments(const std::string& server);

private:
    void Caption(const std::string& text) const;
    void Log(const std::string& text) const;
    bool Confirm(const std::string& title, const std::string& question) const;
    void Message(const std::string& text) const;
    void VersionUpdateAtConnect();
    std::string LivePath() const;

    TCompanionSettings& settings_;
    Hooks hooks_;
    db::FbConnection cnAsheron_;
};

} // namespace lodemere
