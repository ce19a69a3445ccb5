// The atlas: files with tags on one line and one per line read the same; a bad place is skipped alone; the
// player's places keep their own ids; the export escapes and reads back; a flavoured export's "retired"; and
// the download from a server on the loopback address (complete, 404, cut short) with the atlas unchanged on
// failure.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "companion/core/AtlasPage.h"
#include "shared/TextHelpers.h"
#include "tests/companion/support/PageFixture.h"

using namespace lodemere;

namespace {

using Names = std::vector<std::string>;

// A place of the file as XML, tags on one line or each on its own.
// id -1 leaves the id blank.
std::string Location(int id, const std::string& name, bool oneLine, const std::string& description = "A place.",
                     const std::string& added = "2019-03-04 05:06:07") {
    // Thirteen fields, written in this order. An id of -1 gives a place the parser keeps but the
    // import neither writes nor lists as skipped.
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"id", id < 0 ? "" : std::to_string(id)}, {"latitude", "42.5"},      {"longitude", "-33.1"},
        {"name", name},             {"type", "Dungeon"},       {"arrival_latitude", "1.25"},
        {"arrival_longitude", "2"}, {"description", description}, {"date_added", added},
        {"last_update", "not a date"}, {"monsters", "Drudges"}, {"retired", "N"},
        {"pk_req", ""}};
    std::string out = "<location>";
    // In the multi-line form each tag starts on its own CRLF-indented line. Values go in as given,
    // so callers escape them with XmlEscape where needed.
    for (const auto& [e, v] : fields)
        out += (oneLine ? "" : "\r\n    ") + ("<" + e + ">" + v + "</" + e + ">");
    return out + (oneLine ? "" : "\r\n") + "</location>" + (oneLine ? "" : "\r\n");
}

// declared is written as num_location whatever the number of places that follow, so a test can
// build a file whose count disagrees with its contents; AtlasFileProblem reports such a file.
std::string AtlasFile(const std::vector<std::string>& locations, int declared) {
    // The text of the comment line after the prolog is what the parser returns as the file's
    // version.
    std::string out = "<?xml version=\"1.0\" ?>\r\n<!-- 20240101 0101 -->\r\n<atlas><headers><header>id</header>"
                      "</headers><num_location>" +
                      std::to_string(declared) + "</num_location>";
    for (const auto& l : locations)
        out += l;
    return out + "</atlas>\r\n";
}

// Rows come back ordered by Atlasid with their columns joined by '|', so whole tables can be
// compared as string vectors.
Names AtlasRows(lodemere::db::FbConnection& c) {
    return pagetest::Rows(c, "select Atlasid,Latitude,Longitude,Name,AtlasType,Arrival_latitude,Description,"
                             "CREATE_DATE,Monsters,Retired from Atlas order by Atlasid");
}

} // namespace

TEST(Atlas, OneLineAndTagPerLineFilesGiveTheSameRowsAndABadPlaceIsSkippedAlone) {
    pagetest::Session s;
    auto& c = s.Connection();
    const std::string multi = "Line one & <two>\r\nline \"three\"";
    const auto build = [&](bool oneLine) {
        std::vector<std::string> places;
        for (int id = 1; id <= 20; ++id)
            places.push_back(Location(id, id == 7 ? "Refused" : "Place " + std::to_string(id), oneLine,
                                      id == 3 ? XmlEscape(multi) : "A place."));
        // With this place the parser returns 21 places, yet only ids 1 to 20 take part in the
        // import: 19 are written and only id 7 is reported.
        places.push_back(Location(-1, "no id", oneLine)); // skipped
        return AtlasFile(places, 21);
    };
    const TAtlasFile one = ParseAtlasText(build(true));
    const TAtlasFile lines = ParseAtlasText(build(false));
    EXPECT_EQ(one.version, "20240101 0101");
    EXPECT_EQ(one.places.size(), 21u);
    EXPECT_EQ(AtlasFileProblem(one), "");
    ASSERT_EQ(one.places.size(), lines.places.size());
    for (size_t i = 0; i < one.places.size(); ++i)
        EXPECT_EQ(one.places[i].fields, lines.places[i].fields) << i;

    // The database refuses one place.
    c.ExecuteImmediate("ALTER TABLE ATLAS ADD CONSTRAINT AtlasTestRefuses CHECK (Name <> 'Refused')");
    const auto r = ImportAtlasPlaces(c, one, true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.written, 19);
    ASSERT_EQ(r.skipped.size(), 1u);
    // rfind with position 0 returns 0 only when the skip message begins with "Location id 7 ".
    EXPECT_EQ(r.skipped[0].rfind("Location id 7 ", 0), 0u) << r.skipped[0];
    const Names rows = AtlasRows(c);
    ASSERT_EQ(rows.size(), 19u);
    // Numbers read back with five decimals and date_added keeps only its date: latitude 42.5 reads
    // as 42.50000, and 2019-03-04 05:06:07 as 2019-03-04.
    EXPECT_EQ(rows[0], "1|42.50000|-33.10000|Place 1|Dungeon|1.25000|A place.|2019-03-04|Drudges|N");
    EXPECT_EQ(pagetest::Rows(c, "select Description from Atlas where Atlasid=3"), Names{multi});

    // The same import again updates, never duplicates.
    ASSERT_TRUE(ImportAtlasPlaces(c, lines, false).ok);
    // The same ids imported from the other layout, with the last argument false, leave identical
    // rows, so places are matched by id and updated in place.
    EXPECT_EQ(AtlasRows(c), rows);
    // A file that says it holds more places than it does is refused before anything is written.
    EXPECT_NE(AtlasFileProblem(ParseAtlasText(AtlasFile({Location(1, "a", true)}, 2))), "");
    EXPECT_NE(AtlasFileProblem(ParseAtlasText("<html>Not found</html>")), "");
}

TEST(Atlas, PlayerPlacesHaveTheirOwnIdsAndTheExportEscapesAndReadsBack) {
    pagetest::Session s;
    auto& c = s.Connection();
    EXPECT_EQ(AddAtlasPlace(c), kPlayerAtlasIdBase) << "an empty atlas gives the first id of the range";
    EXPECT_EQ(AddAtlasPlace(c), kPlayerAtlasIdBase + 1);
    const std::string tricky = "Fort <Tethana> & \"Bob's\"";
    const TAtlasFile file = ParseAtlasText(AtlasFile(
        {Location(4203, XmlEscape(tricky), true, XmlEscape(std::string(20000, 'd') + "<end>")),
         Location(kPlayerAtlasIdBase, "Imposter", true), Location(12, "Town Network Portal", true)},
        3));
    const auto r = ImportAtlasPlaces(c, file, false);
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(r.skipped.size(), 1u) << "the player's range is never written by an import";
    // The row at the base id is still the one AddAtlasPlace made, named "NEW-", and not the file's
    // "Imposter".
    EXPECT_EQ(pagetest::Rows(c, "select Name from Atlas where Atlasid=:I", {{"I", std::to_string(kPlayerAtlasIdBase)}}),
              Names{"NEW-"});
    EXPECT_TRUE(DeleteAtlasPlace(c, kPlayerAtlasIdBase + 1));
    // Deleting an id that is already gone returns false.
    EXPECT_FALSE(DeleteAtlasPlace(c, kPlayerAtlasIdBase + 1));

    const platform::LocalDateTime now{2024, 5, 6, 7, 8, 9};
    TAtlasExportOptions master;
    master.flavoured = false;
    int count = 0;
    // The export is taken while the player's base row still exists, so it counts 3 places: 4203,
    // 12 and that row. Deleting the row afterwards leaves 2, and re-importing the export skips the
    // player row, so the table must stay at those 2.
    const auto text = AtlasExportText(c, master, now, {}, {}, &count);
    ASSERT_TRUE(text);
    EXPECT_EQ(count, 3);
    ASSERT_TRUE(DeleteAtlasPlace(c, kPlayerAtlasIdBase));
    EXPECT_NE(text->find("<name>Fort &lt;Tethana&gt; &amp; &quot;Bob&apos;s&quot;</name>"), std::string::npos);
    EXPECT_NE(text->find(std::string(20000, 'd') + "&lt;end&gt;</description>"), std::string::npos)
        << "a long description is written whole";
    const Names before = AtlasRows(c);
    ASSERT_EQ(before.size(), 2u);
    const TAtlasFile back = ParseAtlasText(*text);
    EXPECT_EQ(AtlasFileProblem(back), "");
    ASSERT_TRUE(ImportAtlasPlaces(c, back, true).ok);
    EXPECT_EQ(AtlasRows(c), before) << "export then import changes nothing";

    // Search: 4203 finds the place by id and by text.
    TAtlasFilter f;
    f.search = true;
    f.text = "4203";
    // AtlasFilterClause returns a where clause and its parameters, which AtlasExportText uses to
    // narrow the export; count reports how many places passed.
    auto [where, params] = AtlasFilterClause(f);
    const auto found = AtlasExportText(c, master, now, where, params, &count);
    EXPECT_EQ(count, 1);
    f.search = false;
    f.location = true;
    // Both remaining places sit at 42.5, -33.1, within range 1 of 42, -33, so the count is 2.
    // Moving the latitude to 40 puts them 2.5 away, so the count is 0.
    f.lat = 42;
    f.lon = -33;
    f.range = 1;
    std::tie(where, params) = AtlasFilterClause(f);
    AtlasExportText(c, master, now, where, params, &count);
    EXPECT_EQ(count, 2);
    f.lat = 40;
    std::tie(where, params) = AtlasFilterClause(f);
    AtlasExportText(c, master, now, where, params, &count);
    EXPECT_EQ(count, 0);
}

TEST(Atlas, FlavouredRetiredAndNames) {
    struct Case {
        std::string name, type, pk, stored;
        bool townNetwork, allowPk, olthoi;
        std::string retired, typeAfter;
    };
    // Each row pairs options with the expected retired flag and type. Town network names need
    // includeTownNetwork, a PK place needs allowPk, an NPK place is retired when allowPk is set,
    // and an olthoi dungeon needs includeOlthoi. The type is rewritten in place to Dungeon either
    // way, in either letter case.
    const std::vector<Case> cases = {
        {"Town Network Annex", "Portal", "", "N", false, false, false, "Y", "Portal"},
        {"Town Network Annex", "Portal", "", "Y", true, false, false, "N", "Portal"},
        {"Arena", "Portal", "PK", "N", true, false, false, "Y", "Portal"},
        {"Arena", "Portal", "PK", "Y", true, true, false, "N", "Portal"},
        {"Arena", "Portal", "NPK", "N", true, true, false, "Y", "Portal"},
        {"Hive", "OlthoiDungeon", "", "N", true, false, false, "Y", "Dungeon"},
        {"Hive", "olthoiDungeon", "", "N", true, false, true, "N", "Dungeon"},
        {"Somewhere", "Dungeon", "", "N", false, false, false, "N", "Dungeon"},
    };
    for (const auto& k : cases) {
        TAtlasExportOptions o;
        o.includeTownNetwork = k.townNetwork;
        o.allowPk = k.allowPk;
        o.includeOlthoi = k.olthoi;
        std::string type = k.type;
        EXPECT_EQ(FlavouredRetired(k.name, type, k.pk, k.stored, o), k.retired) << k.name << " " << k.type;
        EXPECT_EQ(type, k.typeAfter);
    }
    TAtlasExportOptions o;
    // With default options the name is data_codTnHub.xml. With the second flag set and the first
    // clear, the date and the Pk and Olthio parts go into the name. With the first flag set the
    // name is data_codMaster.xml whatever the options.
    EXPECT_EQ(AtlasExportName(o, false, false, {}), "data_codTnHub.xml");
    o.allowPk = o.includeOlthoi = true;
    EXPECT_EQ(AtlasExportName(o, false, true, {2024, 1, 2, 3, 4, 5}), "data_cod2024-01-02 03-04-05PkOlthioTnHub.xml");
    EXPECT_EQ(AtlasExportName(o, true, true, {}), "data_codMaster.xml");
}

TEST(Atlas, DownloadFromALoopbackServerCompleteMissingAndCutShort) {
    const std::string good = AtlasFile({Location(5, "Downloaded", true)}, 1);
    QTcpServer server;
    // The server listens on the loopback address at a port the system chooses and answers
    // according to the request path.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            const std::string request = socket->readAll().toStdString();
            std::string answer;
            // Only the master path gets the whole file. /short promises the full Content-Length,
            // sends half and closes, so the client must treat it as cut short. Every other path
            // gets 404.
            if (request.find("GET /downloads/data_codMaster.xml") == 0) {
                answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(good.size()) +
                         "\r\nConnection: close\r\n\r\n" + good;
            } else if (request.find("GET /short") == 0) {
                answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(good.size()) +
                         "\r\nConnection: close\r\n\r\n" + good.substr(0, good.size() / 2);
            } else {
                answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot found";
            }
            socket->write(answer.data(), static_cast<qint64>(answer.size()));
            socket->flush();
            socket->disconnectFromHost();
        });
        // Each socket is freed with deleteLater once the client has disconnected after its answer.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.serverPort());

    pagetest::Session s;
    auto& c = s.Connection();
    // A known row is seeded so that each failed import can be checked to leave the table
    // unchanged.
    ASSERT_TRUE(ImportAtlasPlaces(c, ParseAtlasText(AtlasFile({Location(1, "Kept", true)}, 1)), true).ok);
    const Names before = AtlasRows(c);
    // The page's import: download, check, then clear and write in one transaction.
    const auto importFrom = [&](const std::string& url) -> std::string {
        std::string error;
        long long lastReceived = -1;
        // The progress callback keeps the last received byte count, which for a complete download
        // must equal the body size.
        const auto body = DownloadAtlas(url, error, [&](long long received, long long) { lastReceived = received; });
        if (!body) return error;
        const TAtlasFile file = ParseAtlasText(*body);
        if (const std::string problem = AtlasFileProblem(file); !problem.empty()) return problem;
        EXPECT_EQ(lastReceived, static_cast<long long>(body->size()));
        const auto r = ImportAtlasPlaces(c, file, true);
        return r.ok ? "" : r.error;
    };
    EXPECT_NE(importFrom(base + "/missing.xml").find("404"), std::string::npos);
    EXPECT_EQ(AtlasRows(c), before);
    // A short body yields an error, from the download or from the file check, and "Kept" is still
    // the only row.
    EXPECT_NE(importFrom(base + "/short.xml"), "");
    EXPECT_EQ(AtlasRows(c), before);
    EXPECT_EQ(importFrom(base + "/downloads/data_codMaster.xml"), "");
    // A successful import replaces "Kept" entirely, leaving only the downloaded place 5.
    EXPECT_EQ(pagetest::Rows(c, "select Atlasid, Name from Atlas"), Names{"5|Downloaded"});
}

TEST(Atlas, TheHistoryIsKeptInDatOfTheHomeAndAFormerLowerCaseFolderIsStillRead) {
    testsupport::TempDir dir;
    const auto home = dir.Path() / "home";
    std::filesystem::create_directories(home / "dat");
    // The old history sits in lower-case dat and is read from there. Saving writes it into Dat,
    // and loading afterwards returns the newly saved text.
    ASSERT_TRUE(shared::WriteTextToFile((home / "dat" / "AtlasHistory.dat").string(), "old line\n"));
    EXPECT_EQ(LoadAtlasHistory(home), "old line\n");
    ASSERT_TRUE(SaveAtlasHistory(home, "new line\n"));
    EXPECT_TRUE(std::filesystem::exists(home / "Dat" / "AtlasHistory.dat"));
    EXPECT_EQ(LoadAtlasHistory(home), "new line\n");
}
