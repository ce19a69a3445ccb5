/*
 * Keeps the companion's settings in three files of the home folder, with the ini file also held in
 * memory as a map of sections to keys. The constructor reads the ini text once into ini_. Get,
 * Bool, Int and IntOr only look in that map, and every write goes through SetMany, which changes
 * the map and then rewrites the whole ini file. The connection text and the selected server each
 * live in their own small file and are cached in fields that are filled on first use.
 * ResolveHomeFolder picks the folder before a settings object is built on it.
 */
#include "companion/core/CompanionSettings.h"

#include <cstdlib>
#include <sys/stat.h>

#include "companion/core/AtomicFile.h"
#include "shared/TextHelpers.h"

namespace lodemere {

namespace {
// Strips spaces, tabs, CR and LF from both ends, so "  a b \r" gives "a b"; an empty or all-blank
// string gives an empty result.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// An unset variable and one set to the empty string both come back empty, so callers treat them
// alike.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
} // namespace

std::filesystem::path ResolveHomeFolder(const std::vector<std::string>& arguments) {
    // Arguments are scanned in order and the first home option found wins; a "--home" that is the
    // last argument has no value, so it is passed over and the search goes on.
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--home" && i + 1 < arguments.size()) return arguments[i + 1];
        // rfind at position 0 tests only for the prefix, and substr(7) drops the seven characters
        // of "--home=", so "--home=/tmp/x" gives "/tmp/x" and a bare "--home=" gives an empty
        // path.
        if (arguments[i].rfind("--home=", 0) == 0) return arguments[i].substr(7);
    }
    if (const std::string home = Env("LODEMERE_HOME"); !home.empty()) return home;
    if (const std::string data = Env("XDG_DATA_HOME"); !data.empty()) return std::filesystem::path(data) / "lodemere";
    // With HOME unset the result is the relative path ".local/share/lodemere", taken under the
    // working directory.
    return std::filesystem::path(Env("HOME")) / ".local" / "share" / "lodemere";
}

TCompanionSettings::TCompanionSettings(std::filesystem::path home) : home_(std::move(home)) {
    std::error_code ec;
    // Errors from creating the folder or setting its rights are caught in ec and not acted on; a
    // folder that already exists keeps whatever rights it has.
    if (!std::filesystem::exists(home_, ec)) {
        std::filesystem::create_directories(home_, ec);
        std::filesystem::permissions(home_, std::filesystem::perms::owner_all, ec);
    }
    // Each line is trimmed. Blank lines and lines starting with ';' or '#' are skipped, "[name]"
    // opens a section, and "key=value" is stored under the current section. Keys that come before
    // any header go under the empty section name, and a repeated key keeps its last value.
    const std::string text = ReadWholeFile(IniFileName());
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        // Steps past the newline; on a last line without one, pos becomes size()+1, which ends the
        // loop.
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Only the key is trimmed again; spaces after '=' stay in the value, so "User = bob"
        // stores key "User" with value " bob".
        ini_[section][Trim(line.substr(0, eq))] = line.substr(eq + 1);
    }
    // The file holds a password: make sure no one but its owner can read it, also when it came from
    // elsewhere with looser rights.
    struct stat st {};
    // Only the group and other bits (077) are tested, so a file already at 0600 or 0400 is left
    // alone.
    if (::stat(IniFileName().c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(IniFileName().c_str(), 0600);
}

// A non-empty connection file wins over the cached field. When the file is missing, the current
// value (the default if blank) is written out, so the file exists after the first call. A file
// that is empty or all blank keeps the cached value and is not rewritten.
std::string TCompanionSettings::DataBaseName() {
    if (Trim(dataBaseName_).empty()) dataBaseName_ = DefaultDatabaseFile().string();
    std::error_code ec;
    if (std::filesystem::exists(FBDataFileName(), ec)) {
        const std::string text = Trim(ReadWholeFile(FBDataFileName()));
        if (!text.empty()) dataBaseName_ = text;
    } else {
        shared::WriteTextToFile(FBDataFileName().string(), dataBaseName_);
    }
    return dataBaseName_;
}

void TCompanionSettings::SetDataBaseName(const std::string& text) {
    dataBaseName_ = Trim(text);
    // The trimmed text is written to the connection file, so DataBaseName reads it back unchanged.
    shared::WriteTextToFile(FBDataFileName().string(), dataBaseName_);
}

std::string TCompanionSettings::ServerSelected() {
    std::error_code ec;
    // The file is read only while the cached value is blank, so once a server is cached, later
    // changes to the file are not seen. Unlike DataBaseName, a missing file is not created here.
    if (Trim(serverSelected_).empty() && std::filesystem::exists(ServerConfigFileName(), ec))
        serverSelected_ = Trim(ReadWholeFile(ServerConfigFileName()));
    return serverSelected_;
}

void TCompanionSettings::SetServerSelected(const std::string& server) {
    // Kept as given, without trimming, both in the field and in the file.
    serverSelected_ = server;
    shared::WriteTextToFile(ServerConfigFileName().string(), server);
}

db::Credentials TCompanionSettings::DatabaseCredentials() const {
    // Ini values are read first; the environment then overrides user and password, but not role.
    // SYSDBA applies only when both leave the user blank, e.g. an empty User entry and no
    // LODEMERE_DB_USER.
    db::Credentials c{Get("Database", "User", ""), Get("Database", "Password", ""), Get("Database", "Role", "")};
    if (const std::string user = Env("LODEMERE_DB_USER"); !user.empty()) c.user = user;
    if (const std::string password = Env("LODEMERE_DB_PASSWORD"); !password.empty()) c.password = password;
    if (Trim(c.user).empty()) c.user = "SYSDBA";
    return c;
}

void TCompanionSettings::SetDatabaseCredentials(const db::Credentials& c) {
    // A single SetMany, so the ini file is rewritten once for all three keys.
    SetMany({{"Database", {"User", c.user}}, {"Database", {"Password", c.password}}, {"Database", {"Role", c.role}}});
}

TCompanionSettings::Placement TCompanionSettings::WindowPlacement() const {
    // Missing or non-numeric entries read as 0 through Int.
    return {Int("Placement", "Top"), Int("Placement", "Left"), Int("Placement", "Width"), Int("Placement", "Height")};
}

void TCompanionSettings::SetWindowPlacement(const Placement& p) {
    SetMany({{"Placement", {"Top", std::to_string(p.top)}},
             {"Placement", {"Left", std::to_string(p.left)}},
             {"Placement", {"Width", std::to_string(p.width)}},
             {"Placement", {"Height", std::to_string(p.height)}}});
}

std::string TCompanionSettings::Get(const std::string& section, const std::string& key,
                                    const std::string& fallback) const {
    // Section and key must match exactly, case included.
    auto s = ini_.find(section);
    if (s == ini_.end()) return fallback;
    auto k = s->second.find(key);
    return k == s->second.end() ? fallback : k->second;
}

bool TCompanionSettings::Bool(const std::string& section, const std::string& key, bool fallback) const {
    // The fallback is turned into "1" or "0" so that a missing key passes through the same test;
    // any other text, such as "yes" or "2", reads as false.
    const std::string v = Trim(Get(section, key, fallback ? "1" : "0"));
    return v == "1" || v == "true" || v == "True" || v == "TRUE";
}

int TCompanionSettings::Int(const std::string& section, const std::string& key) const {
    try {
        // stoi reads a leading number and ignores what follows, so "12px" gives 12; text with no
        // number, or a number beyond int range, throws and gives 0.
        return std::stoi(Trim(Get(section, key, "0")));
    } catch (const std::exception&) {
        return 0;
    }
}

int TCompanionSettings::IntOr(const std::string& section, const std::string& key, int fallback, int least) const {
    const auto v = shared::ParseInt(Trim(Get(section, key, "")));
    // Only values from least up to 1000000 are kept: ShutdownSeconds=0 with least 1 gives the
    // fallback 10, and so does 2000000.
    return v && *v >= least && *v <= 1000000 ? static_cast<int>(*v) : fallback;
}

void TCompanionSettings::Set(const std::string& section, const std::string& key, const std::string& value) {
    SetMany({{section, {key, value}}});
}

void TCompanionSettings::SetMany(const std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& values) {
    // Entries are applied in order, so a repeated section and key keeps the last value; the file
    // is saved once, after all of them.
    for (const auto& [section, kv] : values) ini_[section][kv.first] = kv.second;
    Save();
}

void TCompanionSettings::Save() const {
    std::string text;
    // Sections come out in the map's sorted order, each followed by a blank line; comment lines
    // and the order of the file that was read are not kept. A key stored under the empty section
    // is written under "[]", which reads back as that same empty section.
    for (const auto& [section, entries] : ini_) {
        text += "[" + section + "]\n";
        for (const auto& [key, value] : entries) text += key + "=" + value + "\n";
        text += "\n";
    }
    shared::WriteTextToFile(IniFileName().string(), text, 0600);
}

} // namespace lodemere
