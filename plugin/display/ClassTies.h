#pragma once
// TClassTies: for every character the player has used, where its primary and secondary portal ties, its
// lifestone tie and its lifestone are, as free texts. One file ("PlimoInfo.xml" in the plugin folder) holds
// every character of every server, one element per line; a row's key is the character's name, " of " and
// its server. Rows are never deleted.
//
// Values are written with XML escapes (& < >) and read back whole, so a text holding "</" or "&" survives;
// the file is replaced through a temporary file. Keys of the old server-first form ("Server of Name") of the
// current server are turned name-first when loaded, unless the key already ends in " of " + the server.
#include <string>
#include <vector>

#include "plugin/host/PluginContext.h"

namespace plimo {

struct TTieRow {
    std::string Key, Primary, Secondary, LSTie, LifeStone;
};

enum class TTieColumn { Primary, Secondary, LSTie, LifeStone };

class TClassTies {
public:
    // pluginFolder ends in "/".
    explicit TClassTies(std::string pluginFolder);

    TChatOutput OnChat;
    TDebugLogOutput OnDebugLog;

    static std::string KeyOf(const std::string& name, const std::string& server);
    // Set by the hub as the character logs in.
    void SetOwnCharacter(const std::string& name, const std::string& server);
    const std::string& OwnKey() const { return ownKey_; }
    const std::string& OwnServer() const { return ownServer_; }

    // Reads the file (a missing one changes nothing).
    void LoadTies();
    // Adds a row for the own key when missing; not saved.
    void AddOwnCharacter();
    // Reads the file again, adds a row for the key when missing, sets the column and saves.
    void SetTie(const std::string& key, TTieColumn column, const std::string& text);
    void SetOwnTie(TTieColumn column, const std::string& text) { SetTie(ownKey_, column, text); }
    // Primary, secondary, lifestone tie and lifestone of the key; " " for an empty text. An unknown key says
    // so in chat and gives four blanks.
    std::vector<std::string> GetTies(const std::string& key);
    // The rows of the own server (keys ending in " of " + the server), in row order: what "/ListTies" and
    // the panel's list show.
    std::vector<const TTieRow*> ServerRows() const;
    // "/ListTies": every row of the own server in chat (the own key in colour 5, others in colour 2).
    void ListTies();

    const std::vector<TTieRow>& Rows() const { return rows_; }
    std::string FileName() const { return folder_ + "PlimoInfo.xml"; }
    // The file's text for the rows as they are (what Save writes).
    std::string FileText() const;
    bool Save();

private:
    TTieRow* Row(const std::string& key);
    TTieRow& RowOrNew(const std::string& key);
    void Chat(const std::string& text, int colour = 13) const;
    void Log(const std::string& text) const;

    std::string folder_;
    std::string ownKey_, ownServer_;
    std::vector<TTieRow> rows_;
};

} // namespace plimo
