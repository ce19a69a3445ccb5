/*
 * Copies SQL text unchanged except that each ":Name" outside quotes and comments becomes "?",
 * while its upper-cased name is recorded in order. Example: "a = :id and b = 'x:y' -- :z" gives "a
 * = ? and b = 'x:y' -- :z" with positions {"ID"}.
 */
#include "companion/core/db/NamedParameters.h"

#include <cctype>

namespace lodemere::db {

namespace {
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
} // namespace

NamedSql ParseNamedParameters(const std::string& sql) {
    NamedSql out;
    out.sql.reserve(sql.size());
    const size_t n = sql.size();
    size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        // A doubled quote inside, as in 'it''s', does not end the literal; a quote never closed
        // runs to the end of the text.
        if (c == '\'' || c == '"') {
            // A quoted literal or identifier; a doubled quote inside stays part of it.
            size_t j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            if (j > n) j = n;
            out.sql.append(sql, i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // A line comment is copied up to the newline, which the plain branch copies next.
            size_t j = sql.find('\n', i);
            j = (j == std::string::npos) ? n : j;
            out.sql.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // A block comment never closed runs to the end of the text.
            size_t j = sql.find("*/", i + 2);
            j = (j == std::string::npos) ? n : j + 2;
            out.sql.append(sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1]) &&
                   (i == 0 || (!IsNameChar(sql[i - 1]) && sql[i - 1] != ':'))) {
            size_t j = i + 1;
            while (j < n && IsNameChar(sql[j])) ++j;
            std::string name = sql.substr(i + 1, j - i - 1);
            // Upper-cased here, so names compare without regard to letter case.
            for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            out.positions.push_back(std::move(name));
            out.sql.push_back('?');
            i = j;
        } else {
            out.sql.push_back(c);
            ++i;
        }
    }
    return out;
}

} // namespace lodemere::db
