#pragma once
// Every question the companion asks the user goes through one small service: a message, a Yes/No
// confirmation, a line or a block of text, a file to open or to save. The window answers with dialogs;
// tests and the headless companion answer from a script.
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lodemere {

enum class FileChoice { Open, Save };

struct TFileRequest {
    FileChoice mode = FileChoice::Save;
    std::string title;
    std::filesystem::path folder; // where the dialog starts
    std::string proposedName;     // the file name offered (save)
    std::string extension;        // default extension without the dot ("CSV")
};

struct TLogin {
    std::string user;
    std::string password;
};

class TPromptService {
public:
    virtual ~TPromptService() = default;
    // A modal message with an OK button, on top of other windows.
    virtual void Message(const std::string& text) = 0;
    // Yes/No; true for Yes.
    virtual bool Confirm(const std::string& title, const std::string& question) = 0;
    // A line of text (multiLine: a block of text); nothing when cancelled.
    virtual std::optional<std::string> Input(const std::string& title, const std::string& prompt,
                                             const std::string& initial = {}, bool multiLine = false) = 0;
    // A file name; nothing when cancelled.
    virtual std::optional<std::filesystem::path> ChooseFile(const TFileRequest& request) = 0;
    // A user name and a password (not shown as it is typed), the user offered first; nothing when cancelled.
    virtual std::optional<TLogin> Login(const std::string& title, const std::string& prompt,
                                        const std::string& user) = 0;
};

// Answers from queues filled beforehand and records what was asked. An empty queue answers No, nothing or
// cancel. Used by tests and by the companion without windows (whose messages go to its log).
class TScriptedPrompts : public TPromptService {
public:
    std::deque<bool> confirms;
    std::deque<std::optional<std::string>> inputs;
    std::deque<std::optional<std::filesystem::path>> files;
    std::deque<std::optional<TLogin>> logins;

    std::vector<std::string> messages;  // every message shown
    std::vector<std::string> questions; // every confirmation, input and file title asked, in order
    std::vector<TFileRequest> fileRequests;
    std::function<void(const std::string&)> onMessage;

    void Message(const std::string& text) override;
    bool Confirm(const std::string& title, const std::string& question) override;
    std::optional<std::string> Input(const std::string& title, const std::string& prompt,
                                     const std::string& initial = {}, bool multiLine = false) override;
    std::optional<std::filesystem::path> ChooseFile(const TFileRequest& request) override;
    std::optional<TLogin> Login(const std::string& title, const std::string& prompt,
                                const std::string& user) override;

    const std::string& LastMessage() const;
};

} // namespace lodemere
