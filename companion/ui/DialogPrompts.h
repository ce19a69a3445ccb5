#pragma once
// The prompt service of the window: message boxes on top of other windows, Yes/No questions, a line or a
// block of text ("Import a View"), the file dialogs and the login of a database server.
#include <QWidget>

#include "companion/core/PromptService.h"

namespace lodemere {

class TDialogPrompts : public TPromptService {
public:
    explicit TDialogPrompts(QWidget* owner) : owner_(owner) {}

    void Message(const std::string& text) override;
    bool Confirm(const std::string& title, const std::string& question) override;
    std::optional<std::string> Input(const std::string& title, const std::string& prompt,
                                     const std::string& initial = {}, bool multiLine = false) override;
    std::optional<std::filesystem::path> ChooseFile(const TFileRequest& request) override;
    std::optional<TLogin> Login(const std::string& title, const std::string& prompt,
                                const std::string& user) override;

private:
    QWidget* owner_;
};

} // namespace lodemere
