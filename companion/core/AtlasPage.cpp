/*
 * Reads, writes and exchanges the atlas of places. ParseAtlasText puts every known tag of an atlas
 * XML text on its own line and gathers the text between tags into the field texts of each place,
 * and AtlasFileProblem checks the result. ImportAtlasPlaces writes places into the Atlas table,
 * using one savepoint per row inside a single transaction. AddAtlasPlace, DeleteAtlasPlace and
 * UpdateAtlasCell each edit one place in their own transaction. For export, AtlasFilterClause
 * builds a where clause and named text parameters that AtlasExportText binds, FlavouredRetired may
 * rewrite the retired flag, and AtlasExportName names the file; DownloadAtlas fetches a file over
 * HTTP, and the history helpers keep up to 20 lines in a file.
 */
#include "companion/core/AtlasPage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include "companion/core/AtomicFile.h"
#include "companion/core/db/FbCursor.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "plugin/items/ItemText.h"
#include "shared/TextHelpers.h"

namespace lodemere {

using namespace db;

// The element names in field order. A name's index is its field index everywhere: the Field enum,
// TAtlasPlace fields, and the column order of the export select all follow it.
const std::array<const char*, kAtlasFieldCount>& AtlasElements() {
    static const std::array<const char*, kAtlasFieldCount> e = {
        "id",           "latitude",         "longitude",         "restrictions", "name",
        "type",         "imgsrc",           "hyperlink",         "arrival_latitude", "arrival_longitude",
        "description",  "date_added",       "last_update",       "monsters",     "dungeon_id",
        "retired",      "settlement",       "tod_req",           "pk_req"};
    return e;
}

namespace {

// Positions match AtlasElements: FCreated is date_added and FUpdated is last_update, which the
// database stores as CREATE_DATE and Mod_Date.
enum Field { FId, FLat, FLon, FRestrictions, FName, FType, FImg, FLink, FArrLat, FArrLon, FDescription,
             FCreated, FUpdated, FMonsters, FDungeon, FRetired, FSettlement, FTod, FPk };

// Each byte goes through unsigned char before tolower, so bytes above 127 do not cause undefined
// behaviour. The length never changes, so positions in the lowered copy match the original.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Every opening and closing tag of the known elements on a line of its own.
std::string TagsOnOwnLines(const std::string& text) {
    // Tag names are searched in the lowered copy so that they match in any case, while out copies
    // the original text so that values keep their case.
    const std::string lower = Lower(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const size_t close = lower.find('>', i);
            if (close != std::string::npos) {
                // The name is everything between '<' and '>'. A tag with attributes, such as
                // "<name x=1>", is therefore not known and stays inline.
                std::string name = lower.substr(i + 1, close - i - 1);
                if (!name.empty() && name[0] == '/') name.erase(0, 1);
                bool known = name == "location";
                for (const char* e : AtlasElements())
                    known = known || name == e;
                if (known) {
                    // For example, "<id>5</id>" becomes "\n<id>\n5\n</id>\n", and the parser then
                    // sees the tag, the value and the closing tag as separate lines.
                    out += "\n" + text.substr(i, close - i + 1) + "\n";
                    i = close + 1;
                    continue;
                }
            }
        }
        // Unknown tags, and a '<' with no later '>', are copied unchanged.
        out += text[i++];
    }
    return out;
}

// "location" maps to 0, the same index as "id". The parser tells the two apart by comparing the
// tag text itself. Unknown names give -1.
int ElementIndex(const std::string& lowerName) {
    if (lowerName == "location") return 0;
    const auto& e = AtlasElements();
    for (int i = 0; i < kAtlasFieldCount; ++i)
        if (lowerName == e[i]) return i;
    return -1;
}

// "YYYY-MM-DD" of a date text that starts with one, else nothing.
std::optional<std::string> DatePart(const std::string& text) {
    const std::string t = shared::Trim(text);
    // Ten or more characters are needed, with dashes at positions 4 and 7 and digits elsewhere. A
    // date followed by a time keeps only its first ten characters.
    if (t.size() < 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
    const int month = std::stoi(t.substr(5, 2)), day = std::stoi(t.substr(8, 2));
    // The day is checked only against 1..31, not against the length of its month.
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    return t.substr(0, 10);
}

} // namespace

// Replaces the five predefined XML entities in a single pass over the input, so nothing produced
// here is escaped twice.
std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// Reverses XmlEscape and also accepts "&#39;". An unknown entity such as "&nbsp;" is kept as
// written. Because the scan is a single pass, "&amp;lt;" becomes "&lt;", not "<".
std::string XmlUnescape(const std::string& text) {
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&#39;", '\''}};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool done = false;
        if (text[i] == '&') {
            for (const auto& [entity, c] : entities) {
                if (text.compare(i, std::strlen(entity), entity) == 0) {
                    out += c;
                    i += std::strlen(entity);
                    done = true;
                    break;
                }
            }
        }
        if (!done) out += text[i++];
    }
    return out;
}

TAtlasFile ParseAtlasText(const std::string& text) {
    TAtlasFile file;
    const std::string lowerText = Lower(text);
    // Offset 14 is the length of "<num_location>". The count is read from the text up to the next
    // '<'; if there is no later '<', an empty text is read.
    if (const size_t at = lowerText.find("<num_location>"); at != std::string::npos) {
        const size_t from = at + 14, end = lowerText.find('<', from);
        file.declaredCount = plimo::ReadInteger(text.substr(from, end == std::string::npos ? 0 : end - from), -1);
    }
    const std::string spread = TagsOnOwnLines(text);
    std::vector<std::string> lines;
    size_t start = 0;
    // The condition uses "<=" so that a trailing piece after the last newline is kept too. Empty
    // lines are skipped below.
    while (start <= spread.size()) {
        size_t end = spread.find('\n', start);
        if (end == std::string::npos) end = spread.size();
        lines.push_back(shared::Trim(spread.substr(start, end - start)));
        start = end + 1;
    }
    // field is the index of the element opened most recently, depth counts the known tags open,
    // gathered collects text lines, and place is the location being built.
    bool versionSeen = false;
    int field = 0, depth = 0;
    std::string gathered;
    TAtlasPlace place;
    for (const auto& line : lines) {
        if (line.empty()) continue;
        // The first line that begins with "<!--" is taken as the file's version text.
        // AtlasExportText writes its time stamp there. Later comment lines fall through as
        // ordinary text.
        if (!versionSeen && line.rfind("<!--", 0) == 0) {
            std::string v = line.substr(4);
            if (const size_t end = v.rfind("-->"); end != std::string::npos) v.erase(end);
            file.version = shared::Trim(v);
            versionSeen = true;
            continue;
        }
        const std::string lower = Lower(line);
        // A tag line is closing when its second character is '/'. The name between the brackets
        // picks the element.
        if (line.size() > 2 && line[0] == '<' && line.back() == '>') {
            const bool closing = line[1] == '/';
            const int index = ElementIndex(lower.substr(closing ? 2 : 1, line.size() - (closing ? 3 : 2)));
            if (index >= 0) {
                const bool isLocation = lower == "<location>" || lower == "</location>";
                if (!closing) {
                    // Only an opening <location> resets place. Any opening tag starts a new
                    // element and drops text gathered so far, so inside <location><id> depth is 2.
                    if (isLocation) place = {};
                    field = index;
                    gathered.clear();
                    ++depth;
                } else {
                    // The value is stored under the element opened last, whatever name the closing
                    // tag carries. A closing </location> stores nothing.
                    if (!isLocation) place.fields[field] = XmlUnescape(gathered);
                    gathered.clear();
                    // Depth is clamped at 0 so that stray closing tags cannot drive it negative.
                    // For <location>, <id>, </id>, </location>, depth goes 1, 2, 1, 0, and only
                    // that last step pushes the place.
                    if (--depth < 0) depth = 0;
                    if (isLocation && depth == 0) file.places.push_back(place);
                }
                continue;
            }
        }
        // Lines inside an element are joined with "\r\n", so a description spread over several
        // lines keeps its line breaks. Text outside all known tags (depth 0) is dropped.
        if (depth > 0) gathered += (gathered.empty() ? "" : "\r\n") + line;
    }
    return file;
}

// An empty result means the file is usable. The count is compared only when declaredCount >= 0,
// that is, when a num_location count was read.
std::string AtlasFileProblem(const TAtlasFile& file) {
    if (file.places.empty()) return "The file holds no atlas locations.";
    if (file.declaredCount >= 0 && file.declaredCount != static_cast<int>(file.places.size()))
        return "The file says it holds " + std::to_string(file.declaredCount) + " locations but " +
               std::to_string(file.places.size()) + " were read; it is incomplete.";
    return {};
}

TAtlasImportResult ImportAtlasPlaces(FbConnection& connection, const TAtlasFile& file, bool clearFirst,
                                     const std::function<void(const std::string&)>& progress) {
    TAtlasImportResult r;
    try {
        // The optional delete and every row write share one transaction and are committed together
        // at the end.
        FbTransaction tx(connection);
        if (clearFirst) tx.Execute("Delete FROM Atlas");
        // UPDATE OR INSERT ... MATCHING (AtlasID) updates the row with the same id or inserts a
        // new one, so importing a file twice does not duplicate places. The statement is prepared
        // once and rebound for each row.
        FbStatement st(tx, "UPDATE OR INSERT INTO ATLAS(Atlasid,Latitude,Longitude,Restrictions,Name,AtlasType,"
                           "Imgsrc,Hyperlink,Arrival_latitude,Arrival_longitude,Description,Monsters,Dungeon_id,"
                           "Retired,Settlement,Tod_req,pk_req,CREATE_DATE,Mod_Date) Values (:Atlasid,:Latitude,"
                           ":Longitude,:Restrictions,:Name,:AtlasType,:Imgsrc,:Hyperlink,:Arrival_latitude,"
                           ":Arrival_longitude,:Description,:Monsters,:Dungeon_id,:Retired,:Settlement,:Tod_req,"
                           ":pk_req,:CREATE_DATE,:Mod_Date) Matching (AtlasID)");
        const size_t count = file.places.size();
        for (size_t i = 0; i < count; ++i) {
            const auto& f = file.places[i].fields;
            // Progress is reported at every 1000th row, starting at 0. For 2500 places it reports
            // 0, 1000 and 2000.
            if (progress && i % 1000 == 0)
                progress("Atlas Importing " + std::to_string(i) + " of " + std::to_string(count));
            const std::string idText = shared::Trim(f[FId]);
            // Rows without an id are skipped without being listed in skipped.
            if (idText.empty()) continue;
            const auto id = plimo::ParseInteger(idText);
            // Only ids from 1 up to kPlayerAtlasIdBase - 1 are imported. AddAtlasPlace hands out
            // ids at or above that base, so an import never overwrites those places.
            if (!id || *id < 1 || *id >= kPlayerAtlasIdBase) {
                r.skipped.push_back("Location id " + idText + " (" + f[FName] + "): not an id of the atlas.");
                continue;
            }
            try {
                // The savepoint lets a failing row be undone on its own while the rows before it
                // stay in the transaction.
                tx.Execute("SAVEPOINT AtlasRow");
                st.SetInt64("Atlasid", *id);
                st.SetDouble("Latitude", plimo::ReadDecimal(f[FLat]));
                st.SetDouble("Longitude", plimo::ReadDecimal(f[FLon]));
                st.SetDouble("Arrival_latitude", plimo::ReadDecimal(f[FArrLat]));
                st.SetDouble("Arrival_longitude", plimo::ReadDecimal(f[FArrLon]));
                for (const auto& [name, field] : std::vector<std::pair<const char*, int>>{
                         {"Restrictions", FRestrictions}, {"Name", FName}, {"AtlasType", FType},
                         {"Imgsrc", FImg}, {"Hyperlink", FLink}, {"Dungeon_id", FDungeon},
                         {"Retired", FRetired}, {"Settlement", FSettlement}, {"Tod_req", FTod}, {"pk_req", FPk}})
                    st.SetText(name, f[field]);
                // Description and Monsters are bound as blobs. The other text fields are bound as
                // given, untrimmed.
                st.SetBlob("Description", f[FDescription]);
                st.SetBlob("Monsters", f[FMonsters]);
                for (const auto& [name, field] :
                     std::vector<std::pair<const char*, int>>{{"CREATE_DATE", FCreated}, {"Mod_Date", FUpdated}}) {
                    // Only the date part of a date text is stored. A date that is empty or cannot
                    // be read is stored as NULL.
                    if (const auto d = DatePart(f[field]))
                        st.SetText(name, *d);
                    else
                        st.SetNull(name);
                }
                st.Execute();
                tx.Execute("RELEASE SAVEPOINT AtlasRow");
                ++r.written;
            } catch (const std::exception& e) {
                // If this rollback itself throws, the outer catch takes over and the whole import
                // is reported as failed.
                tx.Execute("ROLLBACK TO SAVEPOINT AtlasRow");
                r.skipped.push_back("Location id " + idText + " (" + f[FName] + "): " + e.what());
            }
        }
        tx.Commit();
        r.ok = true;
    } catch (const std::exception& e) {
        // After an outer failure, written is reset to 0 and ok stays false. Rows skipped before
        // the failure are still logged below.
        r.error = e.what();
        r.written = 0;
    }
    // Every skipped row and any failure reach the connection's log, whoever called.
    for (const auto& s : r.skipped)
        connection.WriteLog("Atlas import skipped " + s);
    if (!r.ok) connection.WriteLog("Atlas import failed: " + r.error);
    return r;
}

int AddAtlasPlace(FbConnection& connection) {
    try {
        FbTransaction tx(connection);
        // The next id among those at or above the base: the highest such id plus 1, or the base
        // itself when none exists, since max over no rows is NULL. The insert below runs in the
        // same transaction.
        FbStatement next(tx, "Select coalesce(max(AtlasID)+1, :Base) from Atlas where AtlasID>=:Base");
        next.SetInt64("Base", kPlayerAtlasIdBase);
        FbCursor cur = next.Open();
        // If no row is returned or the text cannot be read, the base is used.
        const int id = cur.Next() ? plimo::ReadInteger(cur.Text(size_t{0}), kPlayerAtlasIdBase) : kPlayerAtlasIdBase;
        cur.Close();
        FbStatement st(tx, "insert into atlas (atlasid,Latitude,Longitude,Name,Dungeon_id,CREATE_DATE) values "
                           "(:Atlasid,:Latitude,:Longitude,:Name,:Dungeon_id,CURRENT_DATE)");
        st.SetInt64("Atlasid", id);
        st.SetDouble("Latitude", 0.0);
        st.SetDouble("Longitude", 0.0);
        // The "NEW-" name marks places added here. AtlasFilterClause's newRecords option selects
        // them with 'NEW-%'.
        st.SetText("Name", "NEW-");
        st.SetText("Dungeon_id", "0");
        st.Execute();
        tx.Commit();
        return id;
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("AddAtlasPlace: ") + e.what());
        // Failures are logged and give 0 instead of an id.
        return 0;
    }
}

// True only when a row was actually deleted. An unknown id gives false, just as an error does.
bool DeleteAtlasPlace(FbConnection& connection, int id) {
    try {
        FbTransaction tx(connection);
        FbStatement st(tx, "Delete FROM Atlas WHERE Atlasid=:Atlasid");
        st.SetInt64("Atlasid", id);
        const auto n = st.Execute();
        tx.Commit();
        return n > 0;
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("DeleteAtlasPlace: ") + e.what());
        return false;
    }
}

// column is compared case-insensitively against three fixed lists. The list's own spelling, never
// the caller's text, is put into the SQL.
std::string UpdateAtlasCell(FbConnection& connection, std::int64_t id, const std::string& column,
                            const std::string& value) {
    static const char* const texts[] = {"Name",     "AtlasType", "Restrictions", "Imgsrc",  "Hyperlink",
                                        "Settlement", "Dungeon_id", "Retired",    "pk_req",  "Tod_req"};
    static const char* const blobs[] = {"Description", "Monsters"};
    static const char* const decimals[] = {"Latitude", "Longitude", "Arrival_latitude", "Arrival_longitude"};
    const auto find = [&](const auto& list) -> const char* {
        for (const char* c : list)
            if (shared::SameText(c, column)) return c;
        return nullptr;
    };
    const char* name = find(texts);
    const char* blob = find(blobs);
    const char* decimal = find(decimals);
    // The lists share no names, so at most one match is set; the check order is text, then blob,
    // then decimal.
    const char* chosen = name ? name : blob ? blob : decimal;
    if (!chosen) return "The column " + column + " cannot be edited here.";
    const std::string trimmed = shared::Trim(value);
    // A decimal column accepts an empty value, which clears it to NULL, or a number. For example,
    // "12.5" is accepted and "north" is rejected before any database work.
    if (decimal && !trimmed.empty() && !shared::ParseFloat(trimmed)) return value + " is not a number.";
    try {
        FbTransaction tx(connection);
        // Every edit also stamps Mod_Date with CURRENT_TIMESTAMP.
        FbStatement st(tx, std::string("UPDATE Atlas set ") + chosen + "=:Value, Mod_Date=CURRENT_TIMESTAMP "
                                                                    "where Atlasid=:Atlasid");
        if (decimal && trimmed.empty()) st.SetNull("Value");
        else if (decimal) st.SetDouble("Value", plimo::ReadDecimal(trimmed));
        else if (blob) st.SetBlob("Value", value);
        else st.SetText("Value", value);
        st.SetInt64("Atlasid", id);
        const auto n = st.Execute();
        tx.Commit();
        // An empty string means success. An id that matches no row gets its own message.
        return n > 0 ? std::string() : "There is no place " + std::to_string(id) + ".";
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("UpdateAtlasCell: ") + e.what());
        return std::string("Could not change the place: ") + e.what();
    }
}

// Returns the clause text together with named parameter values, all as text, ready for
// AtlasExportText to bind. The clause is empty when no option is set.
std::pair<std::string, std::vector<std::pair<std::string, std::string>>> AtlasFilterClause(const TAtlasFilter& f) {
    std::vector<std::string> terms;
    std::vector<std::pair<std::string, std::string>> params;
    const auto number = [](double v) { return shared::Trim(plimo::GeneralNumberText(static_cast<float>(v))); };
    // The box uses strict bounds of range on each side. With lat 10 and range 2, LocLatHigh is
    // "12" and LocLatLow is "8", so Latitude must be below 12 and above 8. The prefix keeps
    // parameter names apart when both boxes are used.
    const auto box = [&](const char* lat, const char* lon, double la, double lo, const std::string& prefix) {
        params.emplace_back(prefix + "LatHigh", number(la + f.range));
        params.emplace_back(prefix + "LatLow", number(la - f.range));
        params.emplace_back(prefix + "LonHigh", number(lo + f.range));
        params.emplace_back(prefix + "LonLow", number(lo - f.range));
        return std::string("((") + lat + "<:" + prefix + "LatHigh) and (" + lat + ">:" + prefix + "LatLow) and (" +
               lon + "<:" + prefix + "LonHigh) and (" + lon + ">:" + prefix + "LonLow))";
    };
    if (f.location) terms.push_back(box("Latitude", "Longitude", f.lat, f.lon, "Loc"));
    if (f.arrival) terms.push_back(box("Arrival_Latitude", "Arrival_Longitude", f.arrivalLat, f.arrivalLon, "Arr"));
    if (f.search) {
        std::string t = "(( NAME CONTAINING :Text) or ( monsters CONTAINING :Text) or ( description CONTAINING "
                        ":Text) or ( atlastype CONTAINING :Text) or ( settlement CONTAINING :Text)";
        params.emplace_back("Text", f.text);
        // A search text that reads as an integer also matches the id, so "42" finds AtlasID 42 as
        // well as names that contain "42".
        if (const auto id = plimo::ParseInteger(shared::Trim(f.text))) {
            t += " or ( AtlasID=:TextId)";
            params.emplace_back("TextId", std::to_string(*id));
        }
        terms.push_back(t + ")");
    }
    std::string clause = shared::JoinText(terms, " and ");
    // New records are joined with "or" after terms that are joined with "and". Because "and" binds
    // tighter, "NEW-" places are included whatever the other terms are.
    if (f.newRecords) clause += (clause.empty() ? "" : " or ") + std::string(" ( name like 'NEW-%')");
    return {clause, params};
}

namespace {
bool StartsNoCase(const std::string& text, const std::string& prefix) { return shared::StartsWithText(prefix, text); }
} // namespace

// Strips at most one prefix (PK, Olthoi or TN) from type in place; "PKDungeon", for example,
// becomes "Dungeon". Each later rule overrides the earlier ones: name, then pkReq, then the type
// prefix. "Y" retires a place whose kind the options leave out.
std::string FlavouredRetired(const std::string& name, std::string& type, const std::string& pkReq,
                             const std::string& stored, const TAtlasExportOptions& o) {
    bool pk = false, olthoi = false, town = false;
    if (StartsNoCase(type, "PK")) {
        pk = true;
        type.erase(0, 2);
    } else if (StartsNoCase(type, "Olthoi")) {
        olthoi = true;
        type.erase(0, 6);
    } else if (StartsNoCase(type, "TN")) {
        town = true;
        type.erase(0, 2);
    }
    std::string retired = stored;
    if (StartsNoCase(name, "Town Network")) retired = o.includeTownNetwork ? "N" : "Y";
    if (StartsNoCase(name, "Facility Hub")) retired = o.includeHub ? "N" : "Y";
    if (pkReq == "PK") retired = o.allowPk ? "N" : "Y";
    // A non-PK place is the reverse case: it is retired when PK is allowed.
    if (pkReq == "NPK") retired = o.allowPk ? "Y" : "N";
    if (pk) retired = o.allowPk ? "N" : "Y";
    if (olthoi) retired = o.includeOlthoi ? "N" : "Y";
    if (town) retired = o.includeTownNetwork ? "N" : "Y";
    return retired;
}

// The master file has a fixed name. A grid-only export adds a time stamp, and each option set adds
// a suffix: grid-only with allowPk and includeHub gives "data_cod<stamp>PkHub.xml".
std::string AtlasExportName(const TAtlasExportOptions& o, bool master, bool gridOnly,
                            const platform::LocalDateTime& now) {
    if (master) return "data_codMaster.xml";
    std::string name = "data_cod";
    if (gridOnly) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d-%02d-%02d", now.year, now.month, now.day, now.hour,
                      now.minute, now.second);
        name += stamp;
    }
    if (o.allowPk) name += "Pk";
    if (o.includeOlthoi) name += "Olthio";
    if (o.includeTownNetwork) name += "Tn";
    if (o.includeHub) name += "Hub";
    return name + ".xml";
}

std::optional<std::string> AtlasExportText(FbConnection& connection, const TAtlasExportOptions& o,
                                           const platform::LocalDateTime& now, const std::string& where,
                                           const std::vector<std::pair<std::string, std::string>>& params,
                                           int* rowCount) {
    struct Row {
        std::array<std::string, kAtlasFieldCount> f;
    };
    std::vector<Row> rows;
    try {
        // All rows are read in a read-only transaction before any text is built. A database error
        // is logged and returns nullopt, leaving rowCount untouched.
        FbTransaction tx(connection, TxMode::ReadOnly);
        FbStatement st(tx, "Select Atlasid,Latitude,Longitude,Restrictions,Name,AtlasType,Imgsrc,Hyperlink,"
                           "Arrival_latitude,Arrival_longitude,Description,CREATE_DATE,Mod_Date,Monsters,"
                           "Dungeon_id,Retired,Settlement,Tod_req,pk_req FROM Atlas where Atlasid>=1" +
                               (where.empty() ? std::string() : " and (" + where + ")") + " order by AtlasID");
        for (const auto& [n, v] : params)
            st.SetText(n, v);
        FbCursor cur = st.Open();
        while (cur.Next()) {
            Row r;
            for (size_t i = 0; i < kAtlasFieldCount; ++i)
                r.f[i] = cur.Text(i);
            rows.push_back(std::move(r));
        }
    } catch (const std::exception& e) {
        connection.WriteLog(std::string("Atlas export: ") + e.what());
        return std::nullopt;
    }
    if (rowCount) *rowCount = static_cast<int>(rows.size());
    char stamp[32];
    // The minute stamp written into the leading comment is what ParseAtlasText reads back as the
    // version.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d %02d%02d", now.year, now.month, now.day, now.hour, now.minute);
    std::vector<std::string> out = {"<?xml version=\"1.0\" ?>", std::string("<!-- ") + stamp + " -->", "<atlas>",
                                    "   <copyright>",
                                    "      <notice>Atlas data as kept by its players.</notice>",
                                    "      <owner>The atlas contributors</owner>",
                                    "      <rights>Free for use by players of the game.</rights>",
                                    "      <contact_url>http://localhost/atlas</contact_url>",
                                    "      <contact_email>atlas@localhost</contact_email>",
                                    "      <info>Exported by Lodemere.</info>",
                                    "    </copyright>", "    <headers>"};
    // The pk_req header is listed only in an unfiltered export, but every location still writes
    // its pk_req element.
    const bool all = where.empty();
    for (const char* e : AtlasElements())
        if (all || std::string(e) != "pk_req") out.push_back(std::string("      <header>") + e + "</header>");
    out.push_back("    </headers>");
    out.push_back("    <base_href>http://localhost/atlas/</base_href>");
    out.push_back("    <base_lookup_url>http://localhost/atlas/lookup?id=</base_lookup_url>");
    out.push_back("    <base_lookup_field>id</base_lookup_field>");
    out.push_back("    <num_location>" + std::to_string(rows.size()) + "</num_location>");
    out.push_back("    <!-- Places gathered by players over the years. -->");
    out.push_back("    <!-- Updated with the places found by the plugin. -->");
    // The written order of the elements.
    static const int order[] = {FId, FPk, FLat, FLon, FRestrictions, FName, FType, FImg, FLink, FArrLat, FArrLon,
                                FDescription, FCreated, FUpdated, FMonsters, FDungeon, FRetired, FSettlement, FTod};
    for (auto& r : rows) {
        // Flavouring also rewrites the type in place, so the written type no longer carries its
        // prefix.
        if (o.flavoured) r.f[FRetired] = FlavouredRetired(r.f[FName], r.f[FType], r.f[FPk], r.f[FRetired], o);
        out.push_back("  <location>");
        for (int i : order) {
            std::string v = r.f[i];
            // A plain date gains " 00:00:00", and every date text is cut to 19 characters, which
            // drops any fraction of a second.
            if ((i == FCreated || i == FUpdated) && v.size() == 10) v += " 00:00:00";
            if (i == FCreated || i == FUpdated) v = v.substr(0, 19);
            out.push_back(std::string("    <") + AtlasElements()[i] + ">" + XmlEscape(v) + "</" + AtlasElements()[i] +
                          ">");
        }
        out.push_back("  </location>");
    }
    out.push_back("</atlas>");
    // Lines are joined with "\r\n", and a final "\r\n" ends the text.
    return shared::JoinText(out, "\r\n") + "\r\n";
}

// Runs its own event loop, so the caller is blocked until the reply finishes or timeoutMs passes.
std::optional<std::string> DownloadAtlas(const std::string& url, std::string& error,
                                         const std::function<void(long long, long long)>& progress, int timeoutMs) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    // AlwaysNetwork makes the request bypass Qt's cache and always fetch fresh data.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // On timeout the reply is aborted, which emits finished and so also ends the loop.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                         [&](qint64 received, qint64 total) { progress(received, total); });
    timer.start(timeoutMs);
    // If the reply has already finished, no loop is run.
    if (!reply->isFinished()) loop.exec();
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    std::optional<std::string> result;
    // A network error with no HTTP status, such as an aborted or unreachable request, reports the
    // error text. Any status other than 200 reports the status. An error under 200 reports its
    // text. A body shorter or longer than the announced length is reported as incomplete.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        error = "Download failed: " + reply->errorString().toStdString();
    } else if (status != 200) {
        error = "Download failed: the server answered " + std::to_string(status) + ".";
    } else if (reply->error() != QNetworkReply::NoError) {
        error = "Download failed: " + reply->errorString().toStdString();
    } else if (length.isValid() && length.toLongLong() != body.size()) {
        error = "Download failed: " + std::to_string(body.size()) + " of " + std::to_string(length.toLongLong()) +
                " bytes arrived.";
    } else {
        result = body.toStdString();
    }
    reply->deleteLater();
    return result;
}

// New lines go in front, in their given order, and only the first 20 lines are kept. With 18 old
// lines and 5 new ones, the result is the 5 new lines followed by the first 15 old ones.
std::vector<std::string> AddAtlasHistory(std::vector<std::string> history, const std::vector<std::string>& lines) {
    history.insert(history.begin(), lines.begin(), lines.end());
    if (history.size() > 20) history.resize(20);
    return history;
}

std::filesystem::path AtlasDataFolder(const std::filesystem::path& home) { return home / "Dat"; }

// Reads Dat/AtlasHistory.dat when it exists, else the same file under a lowercase "dat" folder; on
// case-sensitive file systems those are different folders.
std::string LoadAtlasHistory(const std::filesystem::path& home) {
    const auto file = AtlasDataFolder(home) / "AtlasHistory.dat";
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return ReadWholeFile(file);
    return ReadWholeFile(home / "dat" / "AtlasHistory.dat");
}

// Always writes under "Dat", creating the folder first. A failure to create the folder is ignored
// here and shows up in WriteTextToFile's result.
bool SaveAtlasHistory(const std::filesystem::path& home, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(AtlasDataFolder(home), ec);
    return shared::WriteTextToFile((AtlasDataFolder(home) / "AtlasHistory.dat").string(), text);
}

} // namespace lodemere
