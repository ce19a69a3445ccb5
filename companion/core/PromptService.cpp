/*
 * Answers prompts from queues filled beforehand, for runs without a window. Each question is
 * recorded in questions and answered from the front of its queue, and an empty queue answers no or
 * nothing. Messages are only recorded, and passed on to onMessage when it is set.
 */
#include "companion/core/PromptService.h"

namespace lodemere {

void TScriptedPrompts::Message(const std::string& text) {
    messages.push_back(text);
    if (onMessage) onMessage(text);
}

bool TScriptedPrompts::Confirm(const std::string& title, const std::string& question) {
    questions.push_back(title + ": " + question);
    // With no confirmation queued the answer is no.
    if (confirms.empty()) return false;
    const bool answer = confirms.front();
    confirms.pop_front();
    return answer;
}

std::optional<std::string> TScriptedPrompts::Input(const std::string& title, const std::string& prompt,
                                                   const std::string&, bool) {
    questions.push_back(title + ": " + prompt);
    if (inputs.empty()) return std::nullopt;
    auto answer = inputs.front();
    inputs.pop_front();
    return answer;
}

std::optional<std::filesystem::path> TScriptedPrompts::ChooseFile(const TFileRequest& request) {
    questions.push_back(request.title);
    // The whole request is kept as well, so its filters and options can be checked afterwards.
    fileRequests.push_back(request);
    if (files.empty()) return std::nullopt;
    auto answer = files.front();
    files.pop_front();
    return answer;
}

std::optional<TLogin> TScriptedPrompts::Login(const std::string& title, const std::string& prompt,
                                              const std::string&) {
    questions.push_back(title + ": " + prompt);
    if (logins.empty()) return std::nullopt;
    auto answer = logins.front();
    logins.pop_front();
    return answer;
}

const std::string& TScriptedPrompts::LastMessage() const {
    // A static empty string keeps the returned reference valid when no message was shown.
    static const std::string none;
    return messages.empty() ? none : messages.back();
}

} // namespace lodemere
