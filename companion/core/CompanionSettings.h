#pragma once
// The companion's settings, kept in its home folder: the database connection text (Lodemere.cfg), the
// selected game server (Lodemere.Server.cfg) and the ini file (Lodemere.ini) with the window's options and
// placement and the database user, password and role. The ini file is readable by its owner only.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "companion/core/db/FbConnection.h"

namespace lodemere {

// The home folder: "--home DIR" (or "--home=DIR") among the arguments, else $LODEMERE_HOME, else
// $XDG_DATA_HOME/lodemere, else ~/.local/share/lodemere.
std::filesystem::path ResolveHomeFolder(const std::vector<std::string>& arguments);

class TCompanionSettings {
public:
    // Reads the ini file once; creates the home folder (mode 0700) when it is missing.
    explicit TCompanionSettings(std::filesystem::path home);

    const std::filesystem::path& Home() const { return home_; }
    std::filesystem::path FBDataFileName() const { return home_ / "Lodemere.cfg"; }
    std::filesystem::path ServerConfigFileName() const { return home_ / "Lodemere.Server.cfg"; }
    std::filesystem::path IniFileName() const { return home_ / "Lodemere.ini"; }
    std::filesystem::path DefaultDatabaseFile() const { return home_ / "AsheronCall.FDB"; }

    // The connection text: the connection file's whole text when it exists (blanks and line ends around it
    // dropped); else the default, the embedded file AsheronCall.FDB in the home folder, which is then
    // written to the connection file.
    std::string DataBaseName();
    void SetDataBaseName(const std::string& text);

    // The selected game server; empty when none was chosen.
    std::string ServerSelected();
    void SetServerSelected(const std::string& server);

    // The database login: section Database (User, Password, Role), where the environment's
    // LODEMERE_DB_USER and LODEMERE_DB_PASSWORD win when set; the user is SYSDBA when none is given. There
    // is no built-in password: the embedded database needs none, and a database server's login is asked
    // for at the first connection (or must be set here for the headless companion).
    db::Credentials DatabaseCredentials() const;
    void SetDatabaseCredentials(const db::Credentials& credentials);

    bool ShowIcon() const { return Bool("User", "ShowIcon", true); }
    void SetShowIcon(bool on) { Set("User", "ShowIcon", on ? "1" : "0"); }
    bool ShowIDInfoRequests() const { return Bool("User", "ShowIDInfoRequests", true); }
    void SetShowIDInfoRequests(bool on) { Set("User", "ShowIDInfoRequests", on ? "1" : "0"); }
    // The developer switch ("Developer=1" in section User): the view-mode check box is offered, and checked
    // at start.
    bool Developer() const { return Bool("User", "Developer", false); }
    // Where "Import Atlas" downloads the master atlas file from.
    std::string AtlasDownloadUrl() const {
        return Get("Atlas", "DownloadUrl", "http://localhost:8080/downloads/data_codMaster.xml");
    }
    void SetAtlasDownloadUrl(const std::string& url) { Set("Atlas", "DownloadUrl", url); }

    // How long closing waits for what is queued to be stored before it leaves the rest in the receive
    // journal (section Companion, ShutdownSeconds; 10).
    int ShutdownSeconds() const { return IntOr("Companion", "ShutdownSeconds", 10, 1); }
    // How long a plugin's view or search may read before it is cancelled (QueryTimeLimitSeconds; 10).
    int QueryTimeLimitSeconds() const { return IntOr("Companion", "QueryTimeLimitSeconds", 10, 1); }
    // At most this many items in an answer to a plugin (ResultRowCap; 1000).
    int ResultRowCap() const { return IntOr("Companion", "ResultRowCap", 1000, 1); }
    // At most this many plugin connections at once; one more is refused at once (MaxConnections; 256).
    int MaxConnections() const { return IntOr("Companion", "MaxConnections", 256, 1); }
    // Megabytes held at most for messages still arriving, over all connections; a connection whose
    // message would go past it is closed and its send fails (ReceivingMegabytes; 128).
    int ReceivingMegabytes() const { return IntOr("Companion", "ReceivingMegabytes", 128, 1); }
    // The receive journal (section Journal): on unless Enabled=0; MaxMegabytes of messages not stored yet
    // (256) past which a plugin's send is refused.
    bool JournalEnabled() const { return Bool("Journal", "Enabled", true); }
    int JournalMaxMegabytes() const { return IntOr("Journal", "MaxMegabytes", 256, 1); }
    void SetValue(const std::string& section, const std::string& key, const std::string& value) {
        Set(section, key, value);
    }

    struct Placement {
        int top = 0, left = 0, width = 0, height = 0;
    };
    Placement WindowPlacement() const;
    void SetWindowPlacement(const Placement& p);

private:
    std::string Get(const std::string& section, const std::string& key, const std::string& fallback) const;
    bool Bool(const std::string& section, const std::string& key, bool fallback) const;
    int Int(const std::string& section, const std::string& key) const;
    // The value when it is a number of at least `least`, else the fallback.
    int IntOr(const std::string& section, const std::string& key, int fallback, int least) const;
    void Set(const std::string& section, const std::string& key, const std::string& value);
    void SetMany(const std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& values);
    void Save() const;

    std::filesystem::path home_;
    std::string dataBaseName_;
    std::string serverSelected_;
    std::map<std::string, std::map<std::string, std::string>> ini_;
};

} // namespace lodemere
