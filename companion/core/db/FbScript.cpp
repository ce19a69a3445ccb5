/*
 * Splits a script into statements by scanning it one character at a time, then runs them one by
 * one. Quoted strings and comments are copied whole, so a terminator inside them does not end a
 * statement. Each finished piece is checked after its leading comments: SET TERM changes the
 * terminator for the rest of the scan, SET AUTODDL is dropped, and everything else is kept
 * trimmed, leading comments included.
 */
#include "companion/core/db/FbScript.h"

#include <cctype>

#include "companion/core/db/FbConnection.h"

namespace lodemere::db {

namespace {
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Strips leading comments so that "SET TERM" is seen even after a comment line.
std::string WithoutLeadingComments(std::string s) {
    for (;;) {
        s = Trim(s);
        if (s.rfind("/*", 0) == 0) {
            const size_t end = s.find("*/");
            // An unclosed block comment, or a line comment with no newline after it, leaves no
            // statement, so the piece is dropped.
            if (end == std::string::npos) return {};
            s = s.substr(end + 2);
        } else if (s.rfind("--", 0) == 0) {
            const size_t end = s.find('\n');
            if (end == std::string::npos) return {};
            s = s.substr(end + 1);
        } else {
            return s;
        }
    }
}
} // namespace

std::vector<std::string> SplitScript(const std::string& script) {
    std::vector<std::string> out;
    std::string term = ";";
    std::string current;
    size_t i = 0;
    const size_t n = script.size();
    auto finish = [&](std::string text) {
        const std::string body = WithoutLeadingComments(text);
        if (body.empty()) return;
        const std::string upper = Upper(body);
        if (upper.rfind("SET TERM", 0) == 0) {
            // For "SET TERM ^ ;" the piece is "SET TERM ^ ", and the trimmed text after its first
            // eight characters makes "^" the terminator. The matching "SET TERM ; ^" then ends at
            // "^" and restores ";".
            const std::string next = Trim(body.substr(8));
            if (!next.empty()) term = next;
            return;
        }
        if (upper.rfind("SET AUTODDL", 0) == 0) return;
        out.push_back(Trim(text));
    };
    while (i < n) {
        const char c = script[i];
        if (c == '\'' || c == '"') {
            size_t j = script.find(c, i + 1);
            // An unclosed quote runs to the end of the script. A doubled quote inside a string
            // closes it and opens a new one at once, so the scan stays in step.
            j = (j == std::string::npos) ? n : j + 1;
            current.append(script, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            size_t j = script.find("*/", i + 2);
            j = (j == std::string::npos) ? n : j + 2;
            current.append(script, i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            size_t j = script.find('\n', i);
            j = (j == std::string::npos) ? n : j;
            current.append(script, i, j - i);
            i = j;
        } else if (script.compare(i, term.size(), term) == 0) {
            finish(current);
            current.clear();
            i += term.size();
        } else {
            current.push_back(c);
            ++i;
        }
    }
    // Text after the last terminator still counts as a statement.
    finish(current);
    return out;
}

void RunScript(FbConnection& connection, const std::string& script) {
    for (const auto& statement : SplitScript(script)) connection.ExecuteImmediate(statement);
}

} // namespace lodemere::db
