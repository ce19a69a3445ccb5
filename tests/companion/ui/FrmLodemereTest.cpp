// The main window on the offscreen platform, over the small fixture inventory: each page is clicked through
// and does what its buttons say; each test ends with a picture of its page in the build folder
// (screenshots/), filled from the fixture.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>

#include "companion/core/AtomicFile.h"
#include "companion/core/ItemGlyphs.h"
#include "companion/core/ItemQueries.h"
#include "companion/core/MulePage.h"
#include "companion/core/ToonQueuePage.h"
#include "companion/core/ViewStore.h"
#include "companion/core/db/FbStatement.h"
#include "companion/core/db/FbTransaction.h"
#include "companion/core/ColourTools.h"
#include "companion/core/PaletteBitmap.h"
#include "companion/ui/ArmorTab.h"
#include "companion/ui/AtlasTab.h"
#include "companion/ui/ColourPickerForm.h"
#include "companion/ui/DropDown.h"
#include "companion/ui/FrmInventoryViewer.h"
#include "companion/ui/FrmLodemere.h"
#include "companion/ui/FrmLodemereItemInfo.h"
#include "companion/ui/IconComposer.h"
#include "companion/ui/InventoryGridView.h"
#include "companion/ui/MainPages.h"
#include "companion/ui/MuleTab.h"
#include "plugin/items/MaxStatsClass.h"
#include "shared/TextHelpers.h"
#include "tests/companion/support/PageFixture.h"
#include "tests/companion/support/WorkSupport.h"

using namespace lodemere;
using pagetest::kServer;

namespace {

// A gtest global environment makes the single QApplication before the first test. Every widget
// test in this program needs that application.
class WidgetApplication : public ::testing::Environment {
public:
    void SetUp() override {
        // argc and argv are static because QApplication keeps references to them for the whole
        // life of the application.
        static int argc = 1;
        static char name[] = "test_companion_ui";
        static char* argv[] = {name, nullptr};
        // The application is created only when none exists and is never deleted, so it outlasts
        // every test.
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};
// The environment is registered during static initialisation, and gtest takes ownership of the
// pointer.
[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

// The folder is made first, and pending events are processed so that layout and paint are up to
// date before the widget is grabbed. A failed save stops only this helper, and the message names
// the file.
void Shot(QWidget& widget, const QString& name) {
    QDir().mkpath(PLM_SCREENSHOT_DIR);
    QApplication::processEvents();
    ASSERT_TRUE(widget.grab().save(QString(PLM_SCREENSHOT_DIR) + "/" + name + ".png")) << name.toStdString();
}

// The fixture session with the main window on it.
struct Window {
    // The session is declared before the window, so it is built first and the window can take its
    // core and prompts.
    pagetest::Session session;
    std::unique_ptr<TfrmLodemere> window;

    // The fixed 1200 x 820 size gives every screenshot the same layout. Showing the window and
    // processing events lets the visibility checks in the tests see the real state.
    Window() {
        window = std::make_unique<TfrmLodemere>(session.Core(), &session.Prompts());
        window->resize(1200, 820);
        window->show();
        QApplication::processEvents();
    }
    // The window is released before the session it was built on. Declaration order gives the same
    // order, and the explicit reset makes it plain.
    ~Window() { window.reset(); }

    // A missing child fails through EXPECT with its object name and returns null. Callers that
    // cannot go on without the widget check it with ASSERT.
    template <class T> T* Find(const char* name) {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* name) {
        auto* b = Find<QAbstractButton>(name);
        ASSERT_NE(b, nullptr);
        // A hidden control is refused, so a test cannot pass by clicking a button that its page
        // does not show.
        ASSERT_TRUE(b->isVisible()) << name;
        // Radio buttons and check boxes take clicks on their box and text, which start at the left.
        const bool box = qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b);
        // For a 20-pixel-high check box the click lands at (6, 10), on the box itself. Other
        // buttons are clicked at the centre of their rectangle.
        QTest::mouseClick(b, Qt::LeftButton, {}, box ? QPoint(6, b->height() / 2) : b->rect().center());
    }
    bool Choose(const char* box, const char* text) {
        return Find<TDropDown>(box)->Choose(QString::fromLatin1(text));
    }
    db::SqlTableModel& Grid() { return window->Context().Grid(); }
    // FetchAll runs before rowCount so the count covers all of the model's rows and not only those
    // fetched so far.
    int Rows() {
        Grid().FetchAll();
        return Grid().rowCount();
    }
    // The column is found by its name, so tests do not depend on the column order of the current
    // query.
    std::string Cell(int row, const char* column) { return Grid().Text(row, Grid().ColumnIndex(column)); }
    TScriptedPrompts& Prompts() { return session.Prompts(); }
    // Events are processed after ShowPage so the page switch and the visibility of the grid have
    // taken effect before the test checks them.
    void Show(const char* page) {
        window->ShowPage(page);
        QApplication::processEvents();
    }
};

// Icons in the fixture: a coloured picture per icon number the items use.
void StoreFixtureIcons(db::FbConnection& c) {
    // Icons 100 to 103 use the default 4-pixel frame. Icon 104 has an 8-pixel frame, and icon 110
    // has a 10-pixel white frame.
    pagetest::StoreIcons(c, {{100, pagetest::IconBitmap(0x808080)},
                             {101, pagetest::IconBitmap(0xE0C040)},
                             {102, pagetest::IconBitmap(0x4060E0)},
                             {103, pagetest::IconBitmap(0xC08030)},
                             {104, pagetest::IconBitmap(0xB0B0C0, 0xFDFDFD, 8)},
                             {110, pagetest::IconBitmap(0x40A040, 0xFFFFFF, 10)}});
    // The fixture item with GUID 3 gets an outline value and overlay 110, and GUID 6 gets another
    // outline value, so the composed icons differ in the mule viewer screenshots.
    c.ExecuteImmediate("UPDATE INVENTORY SET IconOutline = 8, IconOverLay = 110 WHERE GUID = '3'");
    c.ExecuteImmediate("UPDATE INVENTORY SET IconOutline = 256 WHERE GUID = '6'");
}

} // namespace

// The database name points at port 1 on the local address, so the first connection attempt fails.
// The test checks the setup page it falls back to, then connects to a real file from the same
// page.
TEST(FrmLodemere, NoServerShowsServerSetupThenSetConnectsAndFireWallOnlyExplains) {
    testsupport::TempDir dir;
    platform::InProcessTransport transport;
    const auto home = dir.Path() / "home";
    {
        // The settings object lives in its own block, so it has gone out of scope before the core
        // opens the same home.
        TCompanionSettings settings(home);
        settings.SetDatabaseCredentials(dbtest::EmbeddedCredentials());
        settings.SetDataBaseName("127.0.0.1/1:/nowhere/AsheronCall.FDB");
    }
    TCompanionCore core({home, &transport}, platform::RealClock::Instance());
    TScriptedPrompts prompts;
    ASSERT_TRUE(core.Start());
    TfrmLodemere window(core, &prompts);
    window.show();
    // The first tick makes the first connection attempt. Its failure sets the title, opens
    // Configurations and Server setup, and sends the message checked below.
    core.Tick();
    EXPECT_EQ(window.windowTitle(), "Lodemere not Connected");
    EXPECT_EQ(window.PageControl1()->tabText(window.PageControl1()->currentIndex()), "Configurations");
    auto* config = window.findChild<QTabWidget*>("sPageControl1");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->tabText(config->currentIndex()), "Server setup");
    auto* edit = window.findChild<QLineEdit*>("EditDataBaseName");
    EXPECT_EQ(edit->text(), "127.0.0.1/1:/nowhere/AsheronCall.FDB");
    EXPECT_EQ(prompts.LastMessage(), TDMFB::kUnableToConnect);
    EXPECT_FALSE(window.GridView()->isVisible()); // the configuration page shows no inventory rows

    // The firewall button only shows a message. The test checks that the message says no port is
    // opened.
    QTest::mouseClick(window.findChild<QPushButton*>("ButtonFireWall"), Qt::LeftButton);
    EXPECT_NE(prompts.LastMessage().find("opens no firewall port"), std::string::npos);

    const std::string db = dir.File("AsheronCall.FDB");
    // A real database is built at the path before its name is typed in, so the click on Button6
    // can connect.
    worktest::MakeCompanionDatabase(db);
    edit->setText(QString::fromStdString(db));
    QTest::mouseClick(window.findChild<QPushButton*>("Button6"), Qt::LeftButton);
    EXPECT_EQ(prompts.LastMessage(), "You are now connected.");
    EXPECT_EQ(window.windowTitle(), "Lodemere");
    // Once the core is connected, the companion window title is registered on the in-process
    // transport that plugins use to find it.
    EXPECT_TRUE(transport.WindowExists(shared::kCompanionWindowTitle));
    // Options reach the work thread's copy.
    window.findChild<QCheckBox*>("sCheckBoxAutoFullScan")->setChecked(true);
    // The change of the check box is read back from the work thread's options, which shows the
    // setting was passed on and not only kept by the window.
    EXPECT_TRUE(core.WorkThread()->WorkOptions().AutoFullScan);
    // The window's placement is kept in the settings once the timer runs.
    window.move(40, 50);
    window.resize(900, 700);
    // The placement is written only when the timer runs. Processing events inside WaitFor lets the
    // timer fire until the stored width reads 900.
    EXPECT_TRUE(testsupport::WaitFor([&] {
        QApplication::processEvents();
        return core.Settings().WindowPlacement().width == 900;
    }));

    // The first close starts the shutdown and is refused, which leaves the window visible with the
    // standby title.
    window.close(); // first phase: shutting down, the window stays
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowTitle().startsWith("Lodemere    Shutting down. Please standby."));
    // close is called again on each poll until one is accepted. After that, the companion's title
    // is gone from the transport.
    EXPECT_TRUE(testsupport::WaitFor([&] {
        window.close();
        return !window.isVisible();
    }));
    EXPECT_FALSE(transport.WindowExists(shared::kCompanionWindowTitle));
}

TEST(FrmLodemere, ThePagesOfThePageListInOrderWithDeveloperPagesInViewModeOnly) {
    Window w;
    QStringList captions;
    for (int i = 0; i < w.window->PageControl1()->count(); ++i)
        captions << w.window->PageControl1()->tabText(i);
    // The captions must match the page list exactly and in order. Developer pages such as junk are
    // in the list even while their tab is hidden.
    EXPECT_EQ(captions, (QStringList{"Inventory", "General", "Views", "Character Information",
                                     "Configurations", "Quick", "Mule", "junk", "Reference", "Armor Assist"}));
    auto* tabs = w.window->PageControl1();
    const int junk = tabs->indexOf(w.window->Page("TabSheetJunk"));
    EXPECT_FALSE(tabs->isTabVisible(junk));
    // Turning view mode on only changes whether the junk tab can be seen. Its index stays the
    // same.
    w.window->Context().SetViewMode(true);
    EXPECT_TRUE(tabs->isTabVisible(junk));
    auto* reference = qobject_cast<QTabWidget*>(w.window->Page("TabSheetReference"));
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->tabText(0), "Spells");
    EXPECT_EQ(reference->tabText(1), "Atlas");
    EXPECT_EQ(reference->tabText(2), "Titles");
    EXPECT_EQ(reference->tabText(3), "Max Stats");
    // The version labels.
    EXPECT_TRUE(w.Find<QLabel>("sLabelFXVersion")->text().startsWith("Version: "));
    EXPECT_TRUE(w.Find<QLabel>("sLabelFXVersionPlimo")->text().startsWith("Plimo: "));
    // The server drop-down lists the servers; choosing one is remembered.
    EXPECT_TRUE(w.Choose("ComboBoxPickAServer", "Other"));
    EXPECT_EQ(w.session.Core().Settings().ServerSelected(), "Other");
    EXPECT_EQ(w.Find<TDropDown>("sComboBoxGeneralPickAServer")->currentText(), "Other");
}

TEST(FrmLodemere, InventoryPageSearchesViewsClassesAndTheItemView) {
    Window w;
    w.Show("TabSheetInventory");
    EXPECT_TRUE(w.window->GridView()->isVisible());
    // Search toggle: on shows the found items, off gives the grid back.
    QTest::keyClicks(w.Find<QLineEdit>("EditSearchName"), "sword");
    // Return runs the search and checks the filter button. The single hit has double quotes in its
    // name, which the query has to keep.
    QTest::keyClick(w.Find<QLineEdit>("EditSearchName"), Qt::Key_Return);
    EXPECT_TRUE(w.Find<QToolButton>("sSpeedButtonInventorySearchFilter")->isChecked());
    ASSERT_EQ(w.Rows(), 1);
    EXPECT_EQ(w.Cell(0, "ItemName"), "Long Sword \"Biter\"");
    w.Click("sSpeedButtonInventorySearchFilter");
    EXPECT_FALSE(w.Find<QToolButton>("sSpeedButtonInventorySearchFilter")->isChecked());
    // by Class.
    ASSERT_TRUE(w.Choose("ComboBoxSelectClass", "Gem"));
    ASSERT_EQ(w.Rows(), 1);
    EXPECT_EQ(w.Cell(0, "ItemName"), "Gem of O'Brien");
    ASSERT_TRUE(w.Choose("ComboBoxSelectClass", "All"));
    ASSERT_TRUE(w.Choose("ComboBoxPickAToon", "Bob"));
    EXPECT_EQ(w.Rows(), 3);
    // By View: a core view of the template.
    ASSERT_TRUE(w.Choose("ComboBoxMainView", "+Salvage"));
    ASSERT_EQ(w.Rows(), 2);
    EXPECT_EQ(w.Cell(0, "MaterialName"), "Iron");
    // The item view of a row, its comment edited in place.
    auto* grid = w.window->GridView()->Grid();
    grid->selectRow(0);
    // Selecting a row fills the item view. GUID 7 is the Iron Salvage (100) row, which is read
    // back below.
    EXPECT_EQ(w.Find<QLabel>("LabelItemName")->text(), "Iron Salvage (100)");
    EXPECT_TRUE(w.Find<QTextBrowser>("RichEditItemInfo")->toPlainText().contains("Required"));
    auto* comment = w.Find<QPlainTextEdit>("EditItemComment");
    comment->setPlainText("keep for Bob's armour");
    // The comment is saved on focus-out, so a FocusOut event is sent to the box directly instead
    // of moving the real focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(comment, &out);
    EXPECT_EQ(ReadItemComment(w.session.Connection(), kServer, "7"), "keep for Bob's armour");
    // "Delete Toon" asks; No keeps everything.
    w.Click("ButtonDeleteToon");
    // No confirmation is queued before this click. The question counts O'Brien's 9 items, and the
    // grid keeps its 2 rows afterwards.
    EXPECT_EQ(w.Prompts().questions.back(), "Confirmation: Delete all 9 items of Dark'Tide-O'Brien?");
    EXPECT_EQ(w.Rows(), 2);
    // "All": the items with comments.
    w.Click("ButtonAllComments");
    EXPECT_EQ(w.Rows(), 3);
    grid->selectRow(0);
    Shot(*w.window, "inventory");
    // "Delete GUID" removes the shown item.
    w.Click("ButtonDeleteGuid");
    EXPECT_EQ(w.Rows(), 2);
}

TEST(FrmLodemere, GeneralPageRunsEveryReportAndExports) {
    Window w;
    w.Show("TabSheetGeneral");
    // The report buttons are numbered 0 to 12, and each must fill the grid. An empty message list
    // afterwards means no report raised an error.
    for (int i = 0; i < 13; ++i) {
        const std::string name = "ButtonReport" + std::to_string(i);
        w.Click(name.c_str());
        EXPECT_GT(w.Rows(), 0) << name;
    }
    EXPECT_TRUE(w.Prompts().messages.empty()) << w.Prompts().LastMessage();
    const auto file = w.session.Home() / "Exports" / "trade.txt";
    // The queued path answers the save dialog that the export opens.
    w.Prompts().files.push_back(file);
    w.Click("ButtonExportTradeList");
    EXPECT_EQ(w.Prompts().LastMessage(), "Saved to " + file.string());
    // The progress shown while exporting replaces the window caption. This checks that the plain
    // caption is back afterwards.
    EXPECT_EQ(w.window->windowTitle(), "Lodemere"); // the caption is given back after the progress
    w.Prompts().files.push_back(w.session.Home() / "Exports" / "all.csv");
    w.Click("ButtonExportInventory");
    EXPECT_TRUE(std::filesystem::exists(w.session.Home() / "Exports" / "all.csv"));
    // Report 2 runs again so the screenshot shows its rows and not the last export.
    w.Click("ButtonReport2"); // Items per toon
    Shot(*w.window, "general");
}

TEST(FrmLodemere, ViewsPageEditsSavesShowsExportsAndImports) {
    Window w;
    w.Show("TabSheetViews");
    // The queued input answers the name prompt of "New View". The apostrophe in the name has to
    // survive the save and the export.
    w.Prompts().inputs.push_back(std::string("Bob's Gear"));
    w.Click("ButtonNewView");
    EXPECT_EQ(w.Find<TDropDown>("ComboBoxViews")->currentText(), "Bob's Gear");
    // Display lines from the field list.
    w.Find<QComboBox>("ComboBoxViewInfo")->setCurrentIndex(2);
    auto* fields = w.Find<QListWidget>("ListBoxFieldList");
    for (const char* f : {"ItemName", "Burden"})
        fields->findItems(f, Qt::MatchExactly).first()->setSelected(true);
    w.Click("ButtonAddField");
    auto* lines = w.Find<QListWidget>("ListBoxFilterList");
    ASSERT_EQ(lines->count(), 2);
    EXPECT_FALSE(w.Find<QPushButton>("ButtonAddStatement")->isVisible()); // "+" belongs to the filter only
    // A simple condition, written with the line editors.
    w.Find<QComboBox>("ComboBoxViewInfo")->setCurrentIndex(0);
    fields->clearSelection();
    fields->findItems("Toon", Qt::MatchExactly).first()->setSelected(true);
    w.Click("ButtonAddField");
    lines->setCurrentRow(0);
    // The real click on the row's rectangle opens the line editors. A current-row change alone
    // would not, and the condition box must be visible before it is used.
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(lines->item(0)).center());
    auto* condition = w.Find<QComboBox>("ComboBoxFilterCondition");
    ASSERT_TRUE(condition->isVisible());
    condition->setCurrentText("=");
    // Typing into the value box rewrites the selected line at once, which gives "Toon = Bob".
    QTest::keyClicks(w.Find<QLineEdit>("EditFilterValue"), "Bob");
    EXPECT_EQ(lines->item(0)->text(), "Toon = Bob");
    w.Click("ButtonSaveView");
    w.Click("ButtonShowView");
    ASSERT_EQ(w.Rows(), 3);
    // Burden comes before ItemName in the field list, so BURDEN is the first column, and column
    // names come back in upper case.
    EXPECT_EQ(w.Grid().ColumnName(0), "BURDEN"); // the fields in the field list's order
    EXPECT_TRUE(w.Find<QPlainTextEdit>("Memo2")->toPlainText().contains("ItemName"));
    // Export to the clipboard, import under another name.
    w.Click("ButtonExportView");
    EXPECT_EQ(w.Prompts().LastMessage(), "View named Bob's Gear has been copied into your clipboard.");
    QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.contains("<ViewName>Bob's Gear</ViewName>"));
    // The exported text is imported again under the name "Copy" by swapping the name inside the
    // XML. The import reads the text through the input prompt.
    w.Prompts().inputs.push_back(FromQString(text.replace("Bob's Gear", "Copy")));
    w.Click("ButtonImportView");
    EXPECT_EQ(w.Find<TDropDown>("ComboBoxViews")->currentText(), "Copy");
    // The view store is asked directly, so the saved view is checked apart from the drop-down.
    const auto names = w.window->Context().Views().ListViewNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Copy"), names.end());
    // "Update Views" asks, then says it is done.
    w.Click("ButtonUpdateViews");
    EXPECT_EQ(w.Prompts().LastMessage(), "Done.");
    // Delete removes the current view, which is "Copy" after the import.
    w.Click("ButtonDeleteView");
    const auto after = w.window->Context().Views().ListViewNames();
    EXPECT_EQ(std::find(after.begin(), after.end(), "Copy"), after.end());
    ASSERT_TRUE(w.Choose("ComboBoxViews", "Bob's Gear"));
    w.Click("ButtonShowView");
    Shot(*w.window, "views");
}

TEST(FrmLodemere, CharacterPageShowsTheSheetAndItsLists) {
    Window w;
    w.Show("TabSheetCharacter");
    EXPECT_FALSE(w.window->GridView()->isVisible());
    // O'Brien's sheet has more than 10 rows. The side list starts with 4 rows, and the Titles
    // radio switches it to his 2 titles.
    ASSERT_TRUE(w.Choose("ComboBoxCharacter", "O'Brien"));
    EXPECT_GT(w.Find<QTableWidget>("IB_GridToonInfo")->rowCount(), 10);
    auto* list = w.Find<QTableWidget>("GridToonList");
    ASSERT_EQ(list->rowCount(), 4);
    EXPECT_EQ(list->item(0, 0)->text(), "+Bow");
    w.Click("RadioButtonTitles");
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(1, 1)->text(), "Archer");
    w.Click("RadioButtonSkills");
    Shot(*w.window, "character");
}

TEST(FrmLodemere, ConfigurationsPageMaintenance) {
    Window w;
    w.Show("TabSheetConfigurations");
    // The doubled quote writes Dark'Tide in SQL. GUID 999 has no inventory item, so the comment is
    // an orphan.
    w.session.Connection().ExecuteImmediate(
        "INSERT INTO ITEMCOMMENTS (Server, GUID, Comments) VALUES ('Dark''Tide', '999', 'lost')");
    // The queued Yes answers the question that the orphan clean-up asks first.
    w.Prompts().confirms.push_back(true);
    w.Click("ButtonOrphanComments");
    EXPECT_EQ(w.Prompts().LastMessage(), "Done.");
    EXPECT_EQ(pagetest::Rows(w.session.Connection(), "SELECT COUNT(*) FROM ITEMCOMMENTS WHERE GUID='999'"),
              std::vector<std::string>{"0"});
    // Compressing runs beside the window; its result names the file to swap in.
    w.Click("ButtonCompress");
    EXPECT_NE(w.Prompts().LastMessage().find("rename AsheronCall.SNP to AsheronCall.FDB"), std::string::npos)
        << w.Prompts().LastMessage();
    EXPECT_TRUE(std::filesystem::exists(w.session.Home() / "AsheronCall.SNP"));
    // The dialect button is shown only in view mode, so it is hidden first and clicked only after
    // view mode is turned on.
    EXPECT_FALSE(w.Find<QPushButton>("ButtonChangeDialect")->isVisible());
    w.window->Context().SetViewMode(true);
    w.Click("ButtonChangeDialect");
    EXPECT_EQ(w.Prompts().LastMessage(), "Dialect 3");
    Shot(*w.window, "configurations");
}

TEST(FrmLodemere, AutoToonSwitchingQueuesTheServersCharactersWithTheCheckedJobs) {
    Window w;
    auto& c = w.session.Connection();
    // Every character gets the same account reference, so the queue takes all of the server's
    // characters.
    c.ExecuteImmediate("UPDATE TOONS SET ToonAccountRef = Server || '-Alice'");
    w.window->Context().SetServerSelected(pagetest::kServer);
    w.Show("TabSheetConfigurations");
    auto* queue = w.Find<QListWidget>("ListToonQueue");
    // No job checked: told so, and nothing is queued.
    w.Click("sCheckBoxAutoToonSwitching");
    // Switching on with no job checked gives the kNoJob message and queues nothing.
    EXPECT_EQ(w.Prompts().LastMessage(), TToonQueuePage::kNoJob);
    EXPECT_EQ(queue->count(), 0);
    w.Click("sCheckBoxAutoToonSwitching");
    w.Click("sCheckBoxAutoFullScan");
    w.Click("sCheckBoxAutoMule");
    w.Prompts().confirms = {true};
    // The queued Yes answers the switch-on question. Three characters times the two checked jobs
    // give 6 rows, Alice's full inventory first and O'Brien's mule last.
    w.Click("sCheckBoxAutoToonSwitching");
    ASSERT_EQ(queue->count(), 6);
    EXPECT_EQ(queue->item(0)->text(), "Dark'Tide-Alice FULLINVENTORY");
    EXPECT_EQ(queue->item(5)->text(), "Dark'Tide-O'Brien MULE");
    Shot(*w.window, "toon_queue");
    // Unchecked and answered Yes: the queue is empty.
    w.Prompts().confirms = {true};
    // Unchecking asks again, and Yes empties the queue.
    w.Click("sCheckBoxAutoToonSwitching");
    EXPECT_EQ(queue->count(), 0);
}

TEST(FrmLodemere, QuickPageFiltersByKindCoverageAndSpells) {
    Window w;
    w.Show("TabSheetQuick");
    ASSERT_TRUE(w.Choose("ComboBoxQuickToon", "Alice"));
    // Alice has 8 items. The coverage and colour groups appear only once the armour kind is
    // chosen.
    EXPECT_EQ(w.Rows(), 8);
    auto* coverage = w.Find<QGroupBox>("GroupCoverage");
    EXPECT_FALSE(coverage->isVisible());
    w.Click("RadioKindArmour");
    EXPECT_TRUE(coverage->isVisible());
    EXPECT_TRUE(w.Find<QGroupBox>("GroupColours")->isVisible());
    ASSERT_EQ(w.Rows(), 1);
    EXPECT_EQ(w.Cell(0, "ItemName"), "Plate Hauberk");
    // With underwear and chest checked the plate drops out. Adding outer wear brings it back, and
    // the where clause built for it is shown in Memo2Quick.
    w.Click("CheckBoxUnderWear");
    w.Click("CheckBoxChest");
    EXPECT_EQ(w.Rows(), 0); // the plate is outer wear
    w.Click("CheckBoxOuterWear");
    EXPECT_EQ(w.Rows(), 1);
    EXPECT_EQ(w.Find<QPlainTextEdit>("Memo2Quick")->toPlainText(),
              "ItemClass=2 and BIN_AND(Coverage,1032)>0 and  Chest=''  ");
    // The ring kind hides the coverage group again, and Alice's single ring is found.
    w.Click("RadioKindRing");
    EXPECT_FALSE(coverage->isVisible());
    ASSERT_EQ(w.Rows(), 1);
    EXPECT_EQ(w.Cell(0, "ItemName"), "Ring");
    w.Click("RadioKindAll");
    // Legendary is switched on and then off, so it does not affect the armour screenshot.
    w.Click("CheckBoxLegendary");
    EXPECT_EQ(w.Rows(), 1);
    w.Click("CheckBoxLegendary");
    w.Click("RadioKindArmour");
    Shot(*w.window, "quick");
}

TEST(FrmLodemere, MulePageOpensInventoryViewersWithComposedIcons) {
    Window w;
    StoreFixtureIcons(w.session.Connection());
    w.Show("TabSheetMule");
    ASSERT_TRUE(w.Choose("sComboBoxPickAMule", "O'Brien"));
    // O'Brien has 119 free cells. The viewer window shows the same figure.
    EXPECT_EQ(w.Find<QLabel>("sLabelFreeSpace")->text(), "FreeSpace= 119");
    auto* mule = qobject_cast<TMuleTab*>(w.window->Page("TabSheetMule"));
    ASSERT_NE(mule, nullptr);
    auto* viewer = mule->ViewPacks();
    ASSERT_NE(viewer, nullptr);
    // A second viewer opens while the first is still open. Closing it must leave the first one
    // working.
    auto* second = mule->ViewPacks(); // several at once
    ASSERT_NE(second, nullptr);
    second->close();
    EXPECT_EQ(viewer->windowTitle(), "O'Brien");
    EXPECT_TRUE(viewer->Viewer().Wearing());
    EXPECT_EQ(viewer->findChild<QLabel*>("LabelFreeSpace")->text(), "FreeSpace= 119");
    // A left click on the first item cell selects it; a right click shows its description.
    QTest::mouseClick(viewer->Grid(), Qt::LeftButton, {}, QPoint(TFrmInventoryViewer::kCell + 10, 10));
    EXPECT_EQ(viewer->findChild<QLineEdit*>("EditItemName")->text(), "Long Sword \"Biter\"");
    EXPECT_EQ(viewer->findChild<QPlainTextEdit*>("MemoComment")->toPlainText(), "my \"best\" blade");
    QTest::mouseClick(viewer->Grid(), Qt::RightButton, {}, QPoint(TFrmInventoryViewer::kCell + 10, 10));
    ASSERT_NE(viewer->ItemInfo(), nullptr);
    EXPECT_TRUE(viewer->ItemInfo()->isVisible());
    EXPECT_TRUE(viewer->ItemInfo()->Description()->toPlainText().contains("Long Sword \"Biter\""));
    Shot(*viewer->ItemInfo(), "iteminfo");
    // The main pack, and a comment changed then saved when the window closes.
    QTest::mouseClick(viewer->findChild<QRadioButton*>("RadioPack0"), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_EQ(viewer->Viewer().Entries().size(), 6u);
    QTest::mouseClick(viewer->Grid(), Qt::LeftButton, {}, QPoint(2 * TFrmInventoryViewer::kCell + 10, 10));
    viewer->findChild<QPlainTextEdit*>("MemoComment")->setPlainText("trade these");
    Shot(*viewer, "viewer");
    // The changed comment is written only when the window closes, and it lands on GUID 3.
    viewer->close();
    EXPECT_EQ(ReadItemComment(w.session.Connection(), kServer, "3"), "trade these");
}

// A chest holding one item of every picture the template ships, and items whose icons have none: every filled
// cell of the viewer shows a picture (the shipped one, else the glyph of the item's class in its material's
// colour), never a white square.
TEST(FrmLodemere, InventoryViewerShowsAPictureForEveryItem) {
    // Every shipped icon is stored as the glyph of its class in its colour, so each one has a
    // picture in the ICONS table.
    Window w;
    auto& c = w.session.Connection();
    std::vector<std::pair<int, std::string>> pictures;
    for (const auto& i : ShippedIcons()) pictures.emplace_back(i.icon, GlyphBitmap(i.itemClass, i.rgb));
    pagetest::StoreIcons(c, pictures);
    struct Kept {
        int icon, itemClass, material;
    };
    std::vector<Kept> items;
    for (const auto& i : ShippedIcons())
        if (i.itemClass != 10) items.push_back({i.icon, i.itemClass, 0}); // packs are no items of a view
    // Icons the template has no picture for: a sword of steel, a bow of oak, a ruby orb, a bag of emeralds.
    for (const Kept k : {Kept{0x06FFFF01, 1, 64}, Kept{0x06FFFF02, 9, 75}, Kept{0x06FFFF03, 31, 38},
                         Kept{0x06FFFF04, 39, 21}, Kept{0x06FFFF05, 99, 0}})
        items.push_back(k);
    {
        db::FbTransaction tx(c);
        // All items go on the toon "Chest" in the chest "Shelf" within a single transaction. Item
        // n gets GUID 9500 + n, the name "Thing n" and slot n, so item 0 is GUID "9500" in slot 0.
        db::FbStatement st(tx, "INSERT INTO INVENTORY (GUID, Server, Toon, InvToonName, ItemName, ItemClass, Icon, "
                               "MaterialID, Chest, Pack, Container, ContainerSlot, EquippedSlots, IconOutline) VALUES "
                               "(:GUID, :Server, 'Chest', :Holder, :Name, :Class, :Icon, :Material, 'Shelf', -10, "
                               "8100, :Slot, 0, 0)");
        for (size_t n = 0; n < items.size(); ++n) {
            st.SetText("GUID", std::to_string(9500 + n));
            st.SetText("Server", kServer);
            st.SetText("Holder", kServer + "-Chest");
            st.SetText("Name", "Thing " + std::to_string(n));
            st.SetInt64("Class", items[n].itemClass);
            st.SetInt64("Icon", items[n].icon);
            st.SetInt64("Material", items[n].material);
            st.SetInt64("Slot", static_cast<int64_t>(n));
            st.Execute();
        }
        tx.Commit();
    }
    TFrmInventoryViewer viewer(w.window->Context());
    viewer.ShowViewer(kServer, "O'Brien");
    // The chest is picked by the name "Chest Shelf". It must show exactly one entry per inserted
    // item.
    viewer.ChooseName("Chest Shelf");
    ASSERT_EQ(viewer.Viewer().Entries().size(), items.size());
    QApplication::processEvents();
    // The grid is grabbed once and saved as a screenshot. The per-cell checks below read pixels
    // from that same image.
    const QImage grid = viewer.Grid()->grab().toImage();
    QDir().mkpath(PLM_SCREENSHOT_DIR);
    ASSERT_TRUE(grid.save(QString(PLM_SCREENSHOT_DIR) + "/viewer-pictures.png"));
    const int cell = TFrmInventoryViewer::kCell;
    for (int row = 0; row < viewer.Viewer().RowCount(); ++row)
        for (int column = 1; column < TInventoryViewer::kColumns; ++column) {
            // Empty cells are skipped. Only cells that hold an entry must show a picture.
            if (viewer.Viewer().EntryAt(column, row) < 0) continue;
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            // Inside the cell's frame: a glyph on its background, never one colour all over.
            std::set<QRgb> colours;
            // The cell's frame is skipped by insetting 4 pixels on each side, so the cell in
            // column 1 is read from x = kCell + 4 to 2 * kCell - 5.
            for (int y = row * cell + 4; y < row * cell + cell - 4; ++y)
                for (int x = column * cell + 4; x < column * cell + cell - 4; ++x)
                    colours.insert(grid.pixel(x, y) & 0xFFFFFF);
            // At least 3 distinct colours show a picture on its background, and rule out a blank
            // or single-colour cell.
            EXPECT_GE(colours.size(), 3u);
            EXPECT_EQ(colours.count(0xFFFFFF) != 0 && colours.size() == 1, false);
        }
}

TEST(FrmLodemere, MulePageAddsRulesMarksAllShowsListsAndProtects) {
    Window w;
    auto& c = w.session.Connection();
    TViewStore views(c);
    // The two views pick keys and gems by item class. The mule rules below refer to them by name.
    ASSERT_TRUE(views.SaveView({"Mule Keys", "ItemClass = 13\r\n", "", "", ""}));
    ASSERT_TRUE(views.SaveView({"Mule Gems", "ItemClass = 11\r\n", "", "", ""}));
    w.Show("TabSheetMule");
    ASSERT_TRUE(w.Choose("sComboBoxPickAMule", "Bob"));
    // Adding a rule while the view drop-down still shows its placeholder gives the "Pick a view
    // first." message.
    w.Click("sButtonAddMule"); // the view drop-down still reads "Views"
    EXPECT_EQ(w.Prompts().LastMessage(), "Pick a view first.");
    ASSERT_TRUE(w.Choose("sComboBoxMuleView", "Mule Keys"));
    w.Click("sButtonAddMule");
    ASSERT_TRUE(w.Choose("sComboBoxPickAMule", "O'Brien"));
    ASSERT_TRUE(w.Choose("sComboBoxMuleView", "Mule Gems"));
    w.Click("sButtonAddMule");
    auto* grid = w.Find<QTableWidget>("IB_GridMules");
    ASSERT_EQ(grid->rowCount(), 2);
    // Row 0 holds the rule added second, with sequence 2 for O'Brien.
    EXPECT_EQ(grid->item(0, 0)->text(), "2");
    EXPECT_EQ(grid->item(0, 1)->text(), "O'Brien");
    w.Click("sButtonMarkAll");
    auto* memo = w.Find<QTextEdit>("sMemoMule");
    // Mark All plans with every active rule, so the memo shows Alice's keyring going to Bob and
    // the gem going to O'Brien.
    EXPECT_TRUE(memo->toPlainText().contains("Black Coral Keyring on Alice Rule:Mule Keys")) << memo->toPlainText().toStdString();
    EXPECT_TRUE(memo->toPlainText().contains("Gem of O'Brien in Chest 1 Rule:Mule Gems"));
    // Switching the gems rule off in place, then planning again.
    grid->item(0, 3)->setText("X");
    EXPECT_EQ(ListMuleRules(c, kServer, true).size(), 1u);
    w.Click("sButtonMarkAll");
    EXPECT_FALSE(memo->toPlainText().contains("Gem of O'Brien"));
    w.Click("sButtonMuleDrop");
    EXPECT_TRUE(memo->toPlainText().contains("Mana Forge Key on O'Brien Rule:Mule Keys")) << memo->toPlainText().toStdString();
    // After the mule is protected, O'Brien's own key is no longer planned to move.
    w.Click("sButtonProtect");
    EXPECT_TRUE(w.Find<QLabel>("sLabelProtected")->text().startsWith("Protected on "));
    w.Click("sButtonMarkAll");
    EXPECT_FALSE(memo->toPlainText().contains("Mana Forge Key on O'Brien"));
    ASSERT_TRUE(w.Choose("sComboBoxPickAMule", "Bob"));
    w.Click("sButtonMulePickup");
    EXPECT_TRUE(memo->toPlainText().contains("Black Coral Keyring on Alice Rule:Mule Keys"));
    Shot(*w.window, "mule");
}

TEST(FrmLodemere, ArmorAssistFindsTheBestSuitShowsExportsAndPlansItsMoves) {
    Window w;
    auto& c = w.session.Connection();
    pagetest::FillSuitFixture(c);
    w.Show("TabSheetArmorAssist");
    ASSERT_TRUE(w.Choose("sComboBoxSuitWearer", "O'Brien"));
    EXPECT_EQ(w.Find<QSpinBox>("sSpinSuitLevel")->value(), 100);
    auto* spells = w.Find<QTableWidget>("sGridSuitSpells");
    // Only the listed spells are checked, each with its wanted count.
    const std::map<QString, QString> wanted = {{"Legendary Strength", "10"}, {"Legendary Focus", "8"},
                                               {"Legendary Willpower", "6"}, {"Legendary Endurance", "5"},
                                               {"Epic Coordination", "4"}};
    for (int r = 0; r < spells->rowCount(); ++r)
        if (auto it = wanted.find(spells->item(r, 0)->text()); it != wanted.end()) {
            spells->item(r, 0)->setCheckState(Qt::Checked);
            spells->item(r, 1)->setText(it->second);
        }
    w.Find<QComboBox>("sComboBoxSuitSet")->setCurrentText("Soldier's");
    auto* armor = qobject_cast<TArmorTab*>(w.window->Page("TabSheetArmorAssist"));
    ASSERT_NE(armor, nullptr);
    w.Click("sButtonSuitFind");
    // The search runs in the background. qWaitFor polls for up to 10 seconds until it has stopped
    // with at least one suit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !armor->Searching() && !armor->Suits().empty(); }, 10000));
    EXPECT_EQ(w.Find<QProgressBar>("sProgressSuit")->value(), 100);
    EXPECT_GE(w.Find<QListWidget>("sListSuits")->count(), 2);
    auto* suit = w.Find<QTableWidget>("sGridSuit");
    const int pieces = static_cast<int>(armor->Suits()[0].pieces.size());
    // The grid shows the pieces of the first suit, one row each. The shield is excluded because it
    // needs level 200 and O'Brien is level 100.
    EXPECT_EQ(suit->rowCount(), pieces);
    EXPECT_TRUE(w.Find<QLabel>("sLabelSuitSummary")->text().contains("Missing: none"))
        << w.Find<QLabel>("sLabelSuitSummary")->text().toStdString();
    EXPECT_TRUE(w.Find<QLabel>("sLabelSuitSummary")->text().contains("Partly: Legendary Focus (Epic Focus only)"));
    QStringList items;
    for (int r = 0; r < suit->rowCount(); ++r) items << suit->item(r, 1)->text();
    EXPECT_FALSE(items.contains("Heavy Kite Shield")) << "it wants level 200";
    Shot(*w.window, "armorassist");

    // "Plan moves": the planned MuleTo rows are the pieces that are not with O'Brien yet.
    w.Click("sButtonSuitPlan");
    std::set<std::string> expected;
    for (const auto& p : armor->Suits()[0].pieces)
        if (!armor->Request().items[p.item].onWearer) expected.insert(armor->Request().items[p.item].guid + "|O'Brien");
    EXPECT_FALSE(expected.empty());
    const auto planned = pagetest::Rows(c, "select GUID,MuleTo from MuleTo where MuleRule='Armor Assist'");
    EXPECT_EQ(std::set<std::string>(planned.begin(), planned.end()), expected);

    const auto file = w.session.Dir().Path() / "suit.txt";
    w.Prompts().files.push_back(file);
    w.Click("sButtonSuitExport");
    // The export answers the queued save path. The file must name the wearer and the server.
    EXPECT_NE(ReadWholeFile(file).find("Suit for O'Brien on Dark'Tide"), std::string::npos);
    w.Click("sButtonSuitShow");
    // Show puts the suit's pieces in the main grid, one row per piece.
    EXPECT_EQ(w.Rows(), pieces);
}

TEST(FrmLodemere, CheckingAutoMuleOffersMarkAll) {
    Window w;
    auto& c = w.session.Connection();
    ASSERT_TRUE(TViewStore(c).SaveView({"Mule Keys", "ItemClass = 13\r\n", "", "", ""}));
    c.ExecuteImmediate("INSERT INTO MULES (Seq,Server,Toon,Rule) VALUES (1,'Dark''Tide','Bob','Mule Keys')");
    w.Show("TabSheetConfigurations");
    // A queued No declines the offer to run Mark All, so nothing is planned.
    w.Prompts().confirms.push_back(false);
    w.Click("sCheckBoxAutoMule");
    EXPECT_EQ(w.Prompts().questions.back(), "Prepare for Muling: Run mule \"Mark All\" now?");
    EXPECT_TRUE(pagetest::Rows(c, "select GUID from MuleTo").empty()) << "No plans nothing";
    // Unchecking asks no question, so the question count stays at 1.
    w.Click("sCheckBoxAutoMule"); // unchecked: nothing asked
    EXPECT_EQ(w.Prompts().questions.size(), 1u);
    w.Prompts().confirms.push_back(true);
    w.Click("sCheckBoxAutoMule");
    // With Yes, Bob's key rule plans GUIDs 10 and 8. Ordered as text, "10" comes before "8".
    EXPECT_EQ(pagetest::Rows(c, "select GUID,MuleTo from MuleTo order by GUID"),
              (std::vector<std::string>{"10|Bob", "8|Bob"}));
}

TEST(FrmLodemere, SpellsPageListsWhatACharacterLacksFindsAndExports) {
    Window w;
    pagetest::FillSpellFixture(w.session.Connection());
    w.Show("TabSheetSpells");
    w.Click("sButtonSpellsShow");
    // Show without a toon only gives a message.
    EXPECT_EQ(w.Prompts().LastMessage(), "You need to pick a toon first.");
    ASSERT_TRUE(w.Choose("sComboBoxSpellsPickaToon", "O'Brien"));
    ASSERT_TRUE(w.Choose("sComboBoxPickaSchool", "War"));
    ASSERT_TRUE(w.Choose("sComboBoxSpellLevel", "I"));
    w.Click("sButtonSpellsShow");
    auto* grid = w.Find<QTableView>("IB_GridSpellsNeeded");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "Frost Bolt I");
    EXPECT_EQ(w.Find<QLabel>("LabelSpellsCount")->text(), "1 rows");
    // The recalls, with Known checked, give O'Brien's 2 recalls.
    w.Click("RadioSpellsRecalls");
    w.Click("CheckBoxSpellsKnown");
    w.Click("sButtonSpellsShow");
    EXPECT_EQ(grid->model()->rowCount(), 2);
    const auto file = w.session.Dir().Path() / "recalls.csv";
    w.Prompts().files.push_back(file);
    w.Click("sButtonSpellsExportCurrent");
    ASSERT_FALSE(w.Prompts().fileRequests.empty());
    // The proposed file name joins the list's kind, toon and filter. The CSV quotes a name that
    // contains an apostrophe.
    EXPECT_NE(w.Prompts().fileRequests.back().proposedName.find("Spells.Recalls.O'Brien.Known"), std::string::npos);
    const std::string csv = testsupport::ReadAll(file.string());
    EXPECT_NE(csv.find("\"Ulgrim's Recall\""), std::string::npos) << csv;
    Shot(*w.window, "spells");
    // The developer button of view mode fills the master list once.
    EXPECT_FALSE(w.Find<QPushButton>("sButtonUpdateSpellsUnknown")->isVisible());
    w.window->Context().SetViewMode(true);
    w.Click("sButtonUpdateSpellsUnknown");
    EXPECT_NE(w.Prompts().LastMessage().find("spells added to the master list."), std::string::npos);
    // The message must not start with "0 ", so the first run adds at least one spell. The second
    // run then adds none.
    EXPECT_NE(w.Prompts().LastMessage().rfind("0 ", 0), 0u) << "the first run adds some";
    w.Click("sButtonUpdateSpellsUnknown");
    EXPECT_EQ(w.Prompts().LastMessage(), "0 spells added to the master list.");
}

TEST(FrmLodemere, AtlasPageImportsSearchesAddsDeletesAndExports) {
    Window w;
    const auto file = w.session.Dir().Path() / "atlas.xml";
    // The export file is built by hand: three locations, one with the &amp; entity in its name,
    // all with the monster "Drudges".
    std::string xml = "<?xml version=\"1.0\" ?>\r\n<!-- 20240101 0101 -->\r\n<atlas><num_location>3</num_location>";
    for (const auto& [id, name, type, lat] :
         std::vector<std::tuple<const char*, const char*, const char*, const char*>>{
             {"4203", "Fort Tethana", "Town", "20.5"},
             {"12", "Town Network Portal", "TNPortal", "42.1"},
             {"77", "Hive &amp; Nest", "OlthoiDungeon", "-40.2"}})
        xml += std::string("<location><id>") + id + "</id><name>" + name + "</name><type>" + type +
               "</type><latitude>" + lat + "</latitude><longitude>-12.25</longitude><description>Near " + name +
               "</description><monsters>Drudges</monsters></location>";
    ASSERT_TRUE(shared::WriteTextToFile(file.string(), xml + "</atlas>"));
    w.Show("TabSheetAtlas");
    // The queued answers serve, in order, the import's questions, its text input and its file
    // dialog.
    w.Prompts().confirms = {true, false};
    w.Prompts().inputs = {std::string("F")};
    w.Prompts().files = {file};
    w.Click("sButtonAtlasImport");
    auto* grid = w.Find<QTableView>("IB_GridAtlas");
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_TRUE(w.Find<QPlainTextEdit>("sMemoAtlasHistory")->toPlainText().contains("Import Version 20240101 0101"));
    // A failed download changes nothing.
    w.session.Core().Settings().SetAtlasDownloadUrl("http://127.0.0.1:1/downloads/data_codMaster.xml");
    w.Prompts().confirms = {true, true};
    w.Prompts().inputs = {std::string("W")};
    w.Click("sButtonAtlasImport");
    EXPECT_NE(w.Prompts().LastMessage().find("Nothing was changed."), std::string::npos);
    EXPECT_EQ(grid->model()->rowCount(), 3);

    w.Click("sButtonAtlasAdd");
    EXPECT_EQ(grid->model()->rowCount(), 4);
    // Add makes a "NEW-" row and makes it the current row.
    EXPECT_EQ(grid->model()->index(grid->currentIndex().row(), 1).data().toString(), "NEW-");
    // Edited in place: the name (an apostrophe is only a letter) and a coordinate; not a number, not the id.
    {
        auto* m = grid->model();
        const int r = grid->currentIndex().row();
        // Columns are found by header name, ignoring case. A name that is not found gives -1.
        const auto column = [&](const char* name) {
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->headerData(c, Qt::Horizontal).toString().compare(name, Qt::CaseInsensitive) == 0) return c;
            return -1;
        };
        EXPECT_FALSE(m->flags(m->index(r, column("ATLASID"))) & Qt::ItemIsEditable);
        EXPECT_TRUE(m->setData(m->index(r, column("NAME")), "Holtburg's Gate"));
        EXPECT_TRUE(m->setData(m->index(r, column("LATITUDE")), "12.5"));
        // A longitude that is not a number is refused with a message. The stored latitude reads
        // back as 12.50000.
        EXPECT_FALSE(m->setData(m->index(r, column("LONGITUDE")), "north"));
        EXPECT_EQ(w.Prompts().LastMessage(), "north is not a number.");
        QApplication::processEvents();
        EXPECT_EQ(pagetest::Rows(w.session.Connection(), "select Name,Latitude from Atlas where Name like 'Holt%'"),
                  std::vector<std::string>{"Holtburg's Gate|12.50000"});
        // The name is set back to "NEW-" so the delete question below names that row.
        ASSERT_TRUE(m->setData(m->index(r, column("NAME")), "NEW-"));
        QApplication::processEvents();
    }
    w.Prompts().confirms = {true};
    w.Click("sButtonAtlasDelete");
    EXPECT_NE(w.Prompts().questions.back().find("NEW-"), std::string::npos);
    EXPECT_EQ(grid->model()->rowCount(), 3);

    // "Drudges" matches all 3 rows through their monsters. "4203" matches only Fort Tethana by its
    // id.
    w.Find<QLineEdit>("EditAtlasSearch")->setText("Drudges");
    QTest::keyClick(w.Find<QLineEdit>("EditAtlasSearch"), Qt::Key_Return);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    w.Find<QLineEdit>("EditAtlasSearch")->setText("4203");
    w.Click("sButtonAtlasSearch");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    grid->selectRow(0);
    w.Click("sButtonAtlasSetLocation");
    // Set Location copies the selected row's latitude of 20.5, shown with five decimals.
    EXPECT_EQ(w.Find<QLineEdit>("EditAtlasLat")->text(), "20.50000");

    auto* atlas = qobject_cast<TAtlasTab*>(w.window->Page("TabSheetAtlas"));
    ASSERT_NE(atlas, nullptr);
    TfrmAtlasSave dialog;
    const auto out = w.session.Dir().Path() / "export.xml";
    w.Prompts().files = {out};
    // The export is called directly with its own dialog. The queued file answers the save request,
    // whose proposed name is data_codTnHub.xml.
    ASSERT_TRUE(atlas->ExportAtlas(dialog));
    EXPECT_EQ(w.Prompts().fileRequests.back().proposedName, "data_codTnHub.xml");
    const std::string text = testsupport::ReadAll(out.string());
    // The ampersand is written back as an entity, and the count tag says 3 locations.
    EXPECT_NE(text.find("<name>Hive &amp; Nest</name>"), std::string::npos);
    EXPECT_NE(text.find("<num_location>3</num_location>"), std::string::npos);
    w.Find<QToolButton>("sButtonAtlasFilter")->setChecked(false);
    Shot(*w.window, "atlas");
}

TEST(FrmLodemere, JunkPageRunsTheSqlBoxInViewMode) {
    Window w;
    w.window->Context().SetViewMode(true);
    w.Show("TabSheetGeneral");
    // Report 0 leaves its statement in the SQL box of the junk page, which the test reads there.
    w.Click("ButtonReport0"); // a report writes its statement into the SQL box
    w.Show("TabSheetJunk");
    auto* box = w.Find<QLineEdit>("EditWhereClause");
    EXPECT_TRUE(box->text().startsWith("select InvToonName,sum(keyCount)"));
    w.Click("ButtonSql"); // the report again, with its server
    EXPECT_EQ(w.Rows(), 1);
    box->setText("select Toon, count(*) from inventory group by Toon");
    w.Click("ButtonSql");
    // Grouping the inventory by toon gives 5 rows.
    EXPECT_EQ(w.Rows(), 5);
    box->setText("select * from nowhere");
    w.Click("ButtonSql");
    // A bad table name gives a message starting with "SQL Exception ", and the grid then holds all
    // 26 inventory rows.
    EXPECT_EQ(w.Prompts().LastMessage().rfind("SQL Exception ", 0), 0u);
    EXPECT_EQ(w.Rows(), 26); // every row instead
    EXPECT_TRUE(w.Find<QPlainTextEdit>("Memo1")->toPlainText().contains("Connected to"));
    box->setText("select Toon, count(*) as Items from inventory group by Toon");
    w.Click("ButtonSql");
    Shot(*w.window, "junk");
}

TEST(FrmLodemere, ReferencePagesTitlesAndMaxStats) {
    Window w;
    w.Show("TabSheetTitles");
    // The "Ar" filter lists titles. Picking the first one that starts with "Archer" lists its 3
    // holders, O'Brien first with "1 of 1".
    QTest::keyClicks(w.Find<QLineEdit>("EditTitleFilter"), "Ar");
    w.Click("ButtonListTitles");
    auto* titles = w.Find<QListWidget>("ListBoxTitles");
    ASSERT_GT(titles->count(), 0);
    titles->findItems("Archer", Qt::MatchStartsWith).first()->setSelected(true);
    w.Click("ButtonSearchTitles");
    auto* holders = w.Find<QTableWidget>("GridTitleHolders");
    ASSERT_EQ(holders->rowCount(), 3);
    EXPECT_EQ(holders->item(0, 0)->text(), "O'Brien");
    EXPECT_EQ(holders->item(0, 1)->text(), "1 of 1");
    EXPECT_EQ(holders->item(1, 2)->text(), "Archer");
    Shot(*w.window, "reference-titles");

    const auto file = w.session.Home() / "MaxStats.dat";
    {
        // The stats table is written with two rows to a file in the home, and the import then
        // reads that file back.
        plimo::TMaxStatsClass table(platform::RealClock::Instance(), file.string());
        plimo::MaxStatsRow a{"Sword", "2", 300, {}};
        a.Max.MAXdamage = 45;
        a.Max.MODmeleeD = 12;
        plimo::MaxStatsRow b{"Missile", "3", 375, {}};
        b.Max.DMWarMonster = 20;
        b.Max.DamageBonus = 1.25;
        table.LoadFromCompanion(plimo::MaxStatsTablePayload({a, b}));
        ASSERT_TRUE(table.Save());
    }
    w.Show("TabSheetMaxStats");
    w.Prompts().files.push_back(file);
    // The queued file answers the import's file dialog. Both rows reach the grid.
    w.Click("sButtonMaxStatsImport");
    auto* grid = w.Find<QTableView>("IB_GridMaxStats");
    EXPECT_EQ(grid->model()->rowCount(), 2);
    Shot(*w.window, "reference-maxstats");
}

TEST(IconComposer, BackgroundUnderlayAndOverlayPixels) {
    std::map<int, std::string> stored = {
        {1, pagetest::IconBitmap(0x2050C0)},               // icon: its frame is transparent
        {2, pagetest::IconBitmap(0x00C000, 0x00C000)},     // underlay: green all over
        {3, pagetest::IconBitmap(0x0000FF, 0xFFFFFF, 12)}, // overlay: white (transparent) but its middle
    };
    // The loader gives back the stored bitmap for a number and nullopt for any other, so unknown
    // numbers can be tested.
    TIconComposer icons([&](int icon) -> std::optional<std::string> {
        const auto it = stored.find(icon);
        return it == stored.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    // at masks off alpha so colours compare as plain 0xRRGGBB.
    const auto at = [](const QImage& image, int x, int y) { return image.pixelColor(x, y).rgb() & 0xFFFFFF; };
    struct Case {
        int icon, outline, underlay, overlay;
        QRgb corner, middle, between; // at (0, 0), (16, 16) and (6, 6)
    };
    // Pixel (0, 0) lies in icon 1's 4-pixel transparent frame, so it shows the outline or
    // underlay. Pixel (6, 6) lies inside the picture but inside overlay 3's 12-pixel white frame,
    // so the overlay shows only at (16, 16).
    const std::vector<Case> cases = {
        {0, 4, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},   // no icon: a white square
        {9, 4, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},   // an icon not stored: white too
        {1, 4, 0, 0, 0xFF0000, 0x2050C0, 0x2050C0},   // red outline around the picture
        {1, 8, 0, 0, 0x0000FF, 0x2050C0, 0x2050C0},   // blue
        {1, 32, 0, 0, 0xFF8C00, 0x2050C0, 0x2050C0},  // the colour 36095
        {1, 3, 0, 0, 0x000000, 0x2050C0, 0x2050C0},   // no outline colour: black
        {1, 128, 2, 0, 0x00C000, 0x2050C0, 0x2050C0}, // white outline: the underlay shows through
        {1, 4, 2, 0, 0xFF0000, 0x2050C0, 0x2050C0},   // a coloured outline covers the underlay
        {1, 4, 9, 0, 0xFF0000, 0x2050C0, 0x2050C0},   // an underlay not stored is left out
        {1, 4, 0, 3, 0xFF0000, 0x0000FF, 0x2050C0},   // the overlay's middle on top
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "icon " << k.icon << " outline " << k.outline << " under "
                                        << k.underlay << " over " << k.overlay);
        const QImage image = icons.Compose(k.icon, k.outline, k.underlay, k.overlay);
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(at(image, 0, 0), k.corner);
        EXPECT_EQ(at(image, 16, 16), k.middle);
        EXPECT_EQ(at(image, 6, 6), k.between);
    }
    // An icon without a picture but of a known item class: the class's glyph (a sword) in its material's
    // colour, over the outline colour where the glyph leaves its background.
    const QImage glyph = icons.Compose(9, 4, 0, 0, 1, 64);
    EXPECT_EQ(at(glyph, 0, 0), 0xFF0000u);
    EXPECT_EQ(at(glyph, 18, 12), MaterialColour(64));
    EXPECT_EQ(at(icons.Compose(9, 4, 0, 0, 1, 999), 18, 12), MaterialColour(0)); // an uncoloured material: grey
}

TEST(FrmLodemere, APageIsOneRowOfThePageList) {
    // Every row names a page the window built, under its holder, with a caption.
    Window w;
    // Each row of the page list must name a page that the window built. Only rows that are not
    // view-mode-only must be visible once shown.
    for (const auto& entry : MainPages()) {
        SCOPED_TRACE(entry.objectName);
        QWidget* page = w.window->Page(entry.objectName);
        ASSERT_NE(page, nullptr);
        w.window->ShowPage(entry.objectName);
        QApplication::processEvents();
        if (!entry.viewModeOnly) {
            EXPECT_TRUE(page->isVisible());
        }
    }
}

// ---------------------------------------------------------------- dye colours

namespace {
// 2 * 65536 + 12 = 131084. In the dye code the high part is the palette and the low part the
// entry.
constexpr int64_t kHauberkRed = 2 * 65536 + 12; // palette 2, entry 12: C81E1E
constexpr int64_t kHauberkBlue = 7 * 65536 + 3; // not stored; the dye table's sky blue

// Alice's Plate Hauberk (GUID 15) dyed red and sky blue, its two colour rows, palette 2 and a dye table.
TColourSetKey DyeTheHauberk(Window& w) {
    std::filesystem::create_directories(w.session.Home() / "Dat");
    // The dye table names three colours, so the picker can show a name for the green it samples.
    shared::WriteTextToFile((w.session.Home() / "Dat" / "DCS.XML").string(),
                            "<ac_color id=\"2\" rgb=\"FF0000\" name=\"Blood Red\" hue=\"0\" />\r\n"
                            "<ac_color id=\"7\" rgb=\"87CEEB\" name=\"Sky Blue\" hue=\"0\" />\r\n"
                            "<ac_color id=\"11\" rgb=\"1EC81E\" name=\"Grass Green\" hue=\"0\" />\r\n");
    // GUID 15 gets both colours plus the model, material and textures. Those are the fields of the
    // colour rows stored below.
    w.session.Connection().ExecuteImmediate(
        "UPDATE INVENTORY SET Color1 = " + std::to_string(kHauberkRed) + ", Color2 = " + std::to_string(kHauberkBlue) +
        ", Model = 4660, MaterialID = 73, TextureNew1 = 512, TextureNew2 = 1024 WHERE GUID = '15'");
    std::vector<uint32_t> pixels(64);
    // Each filler entry is i * 0x030405, so entry 1 is 030405 and entry 2 is 06080A. Entries 12
    // and 13 are then set to the red and the green.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 0x030405);
    pixels[12] = 0xC81E1E;
    pixels[13] = 0x1EC81E;
    auto& dcs = w.window->Context().Colours().Dcs();
    EXPECT_TRUE(dcs.Run([&](TDMSupportDCS& d) {
        // Palette 2 is stored as a 16 x 4 bitmap. One DCS record is stored per colour, each with
        // its own texture.
        d.StorePalette(PaletteId(2), TPaletteBitmap(16, 4, pixels).ToBmp());
        for (const auto& [colour, texture] : {std::pair{kHauberkRed, 512}, std::pair{kHauberkBlue, 1024}}) {
            TDcsInfo r;
            r.Color = colour;
            r.Model = 4660;
            r.Mtrl = 73;
            r.TextureNew = texture;
            d.StoreDcsRecord(r);
        }
    }));
    // The key is that of the red row, which the picker corrects.
    return TColourSetKey{kHauberkRed, 73, 4660, 512};
}

std::string DcsRow(Window& w) {
    // The row reads as "Status|RGB|RGBPicked" with decimal colours. A missing row gives "<no
    // row>".
    return worktest::Value(w.session.Connection(),
                           "SELECT Status || '|' || RGB || '|' || RGBPicked FROM DCS WHERE color = " +
                               std::to_string(kHauberkRed));
}
} // namespace

TEST(FrmLodemere, ItemViewColoursAndTheQuickPageColourSearch) {
    Window w;
    DyeTheHauberk(w);
    w.Show("TabSheetQuick");
    ASSERT_TRUE(w.Choose("ComboBoxQuickToon", "Alice"));
    w.Click("RadioKindArmour");
    ASSERT_EQ(w.Rows(), 1);
    w.window->GridView()->Grid()->selectRow(0);
    QApplication::processEvents();
    // The item view's colour panels: red (hue 00, saturation B1, luminance 6C) and sky blue; no third set.
    auto* view = w.window->GridView();
    EXPECT_EQ(view->ColourPanel(1)->Colour(), 0xC81E1Eu);
    EXPECT_EQ(view->CaptionPanel(1)->text(), "00B16C");
    EXPECT_EQ(view->ColourPanel(2)->Colour(), 0x87CEEBu);
    EXPECT_TRUE(view->CaptionPanel(2)->isEnabled());
    EXPECT_EQ(view->CaptionPanel(3)->text(), "Unknown");
    EXPECT_FALSE(view->CaptionPanel(3)->isEnabled());

    // A click on a caption panel searches that colour: both boxes take it and "On" runs.
    QTest::mouseClick(view->CaptionPanel(1), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w.Find<QLineEdit>("sEditRGBFiltered")->text(), "C81E1E");
    EXPECT_EQ(w.Find<QLineEdit>("sEditDCS2ColorHSLFind")->text(), "00B16C");
    EXPECT_TRUE(w.Find<QRadioButton>("sRadioButtonFindColor")->isChecked());
    ASSERT_EQ(w.Rows(), 1);
    EXPECT_EQ(w.Cell(0, "ItemName"), "Plate Hauberk");
    // A green is not near it; exactly, only that RGB counts.
    w.Find<QLineEdit>("sEditRGBFiltered")->setText("20C020");
    w.Click("sRadioButtonFindColor");
    EXPECT_EQ(w.Rows(), 0);
    w.Find<QLineEdit>("sEditRGBFiltered")->setText("C02020");
    w.Click("sRadioButtonFindColor");
    EXPECT_EQ(w.Rows(), 1);
    w.Click("sCheckBoxClosestColor");
    w.Click("sRadioButtonFindColor");
    EXPECT_EQ(w.Rows(), 0);
    // "Off": Alice's armour without colour; "Color" narrows those rows by a colour value in the HSL box.
    w.Click("sRadioButtonFindColorOff");
    EXPECT_EQ(w.Rows(), 1);
    // The blue's stored value plus one matches nothing, while the exact value finds the hauberk.
    w.Find<QLineEdit>("sEditDCS2ColorHSLFind")->setText(QString::number(kHauberkBlue + 1));
    w.Click("sRadioButtonColorValue");
    EXPECT_EQ(w.Rows(), 0);
    w.Click("sRadioButtonFindColorOff");
    w.Find<QLineEdit>("sEditDCS2ColorHSLFind")->setText(QString::number(kHauberkBlue));
    w.Click("sRadioButtonColorValue");
    EXPECT_EQ(w.Rows(), 1);
    w.Find<QLineEdit>("sEditRGBFiltered")->setText("C81E1E");
    w.Find<QLineEdit>("sEditDCS2ColorHSLFind")->setText("00B16C");
    w.Click("sCheckBoxClosestColor");
    w.Click("sRadioButtonFindColor");
    w.window->GridView()->Grid()->selectRow(0);
    Shot(*w.window, "quick-colours");
}

TEST(FrmLodemere, ColourPickerCorrectsARowWithEachAction) {
    Window w;
    const TColourSetKey key = DyeTheHauberk(w);
    auto& dcs = w.window->Context().Colours().Dcs();
    // 13114910 is C81E1E in decimal, and RGBPicked is 0 before any pick.
    EXPECT_EQ(DcsRow(w), "0|13114910|0");

    // A widget of a known colour stands in for the screen; the eye dropper samples it 3 x 3.
    TColourPanel known("known", "KnownColour");
    known.resize(40, 40);
    known.ShowColour(0x1EC81E);
    known.show();
    QApplication::processEvents();
    const QImage screen = known.grab().toImage();
    {
        TMainForm picker(dcs, key);
        picker.SetScreenSource([&] { return screen; });
        // Method 1 is the 3 x 3 average, as the title checked after StartPicking shows.
        picker.SetMethod(1);
        picker.show();
        EXPECT_EQ(picker.findChild<QLineEdit*>("EditDCSDefaultA")->text(), "C81E1E");
        // The magnifier follows the cursor while the picker is open; the bars move only while picking.
        picker.Tick(QPoint(20, 20));
        EXPECT_FALSE(picker.findChild<QLabel*>("ImageMagnifier")->pixmap().isNull());
        EXPECT_EQ(picker.findChild<QLabel*>("LabelCursorPosition")->text(), "20, 20");
        EXPECT_EQ(picker.findChild<QSlider*>("TrackG")->value(), 0);
        picker.StartPicking();
        EXPECT_TRUE(picker.windowTitle().startsWith("Picking 3x3 Average"));
        QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(5, 5));
        // The click sampled where the cursor is; sample the middle of the known colour as well.
        picker.StartPicking();
        // The green is palette entry 13 set in DyeTheHauberk, which is why the nearest index shown
        // in view mode is 13.
        picker.SampleAt(QPoint(20, 20));
        EXPECT_EQ(picker.Picker().Current().rgb, 0x1EC81Eu);
        EXPECT_EQ(picker.findChild<QLineEdit*>("EditHexColorPicking")->text(), "1EC81E");
        EXPECT_EQ(picker.findChild<QLineEdit*>("EditDCSColorName")->text(), "Grass Green");
        EXPECT_EQ(picker.findChild<QLineEdit*>("EditDCSClosestColorName")->text(), "$00D");
        // "Show DCS2 Palette": the entry at the item's own offset and the palette's bitmap.
        EXPECT_FALSE(picker.findChild<QLabel*>("ImagePalette")->isVisible());
        picker.findChild<QCheckBox*>("CheckBoxShowDCS2Palette")->setChecked(true);
        EXPECT_EQ(picker.findChild<TColourPanel*>("PanelOffSetPalleteSameOffset")->Colour(), 0xC81E1Eu);
        auto* palette = picker.findChild<QLabel*>("ImagePalette");
        EXPECT_TRUE(palette->isVisible());
        ASSERT_FALSE(palette->pixmap().isNull());
        // 16 entries a row, enlarged 16 times: entry 12 is the red, framed.
        const QImage bitmap = palette->pixmap().toImage();
        // The 16 x 4 palette scaled 16 times gives 256 x 64. Entry 12's centre is at x = 12 * 16 +
        // 8 = 200, and x = 191 lies on its black frame.
        EXPECT_EQ(bitmap.size(), QSize(256, 64));
        EXPECT_EQ(bitmap.pixel(12 * 16 + 8, 8) & 0xFFFFFF, 0xC81E1Eu);
        EXPECT_EQ(bitmap.pixel(12 * 16 - 1, 8) & 0xFFFFFF, 0u);
        // View mode: palette and offset in hexadecimal, the nearest entry's index, the item's picture.
        EXPECT_FALSE(picker.findChild<QWidget*>("PanelViewMode")->isVisible());
        picker.SetViewMode(true);
        QImage item(32, 32, QImage::Format_RGB32);
        item.fill(Qt::darkYellow);
        picker.SetItemPicture(item);
        EXPECT_TRUE(picker.findChild<QWidget*>("PanelViewMode")->isVisible());
        // The palette and offset appear in hexadecimal: palette 2 and entry 12, which is 000C.
        EXPECT_EQ(picker.findChild<QLineEdit*>("EditPalette")->text(), "000002");
        EXPECT_EQ(picker.findChild<QLineEdit*>("EditOffSet")->text(), "000C");
        EXPECT_EQ(picker.findChild<QLineEdit*>("EditNearestIndex")->text(), "13");
        picker.resize(820, 520);
        Shot(picker, "colour-picker");
        EXPECT_TRUE(picker.DoubleClickNearest());
        EXPECT_EQ(picker.result(), QDialog::Accepted);
    }
    // 2017310 is 1EC81E in decimal, the sampled green, stored as both RGB and RGBPicked.
    EXPECT_EQ(DcsRow(w), "1|2017310|2017310");

    const struct {
        const char* what;
        std::function<bool(TMainForm&)> act;
        const char* row;
    } cases[] = {
        {"Default A", [](TMainForm& f) { return f.DoubleClickDefaultA(); }, "6|13114910|13114910"},
        {"Default B", [](TMainForm& f) { return f.DoubleClickDefaultB(); }, "5|1973960|1973960"},
        {"closest dye colour",
         [](TMainForm& f) {
             f.SetBars(0x80C8E0);
             return f.DoubleClickClosestDcs();
         },
         "4|8440032|8440032"},
        {"reset", [](TMainForm& f) { return f.ClickReset(); }, "0|13114910|0"},
    };
    for (const auto& c : cases) {
        TMainForm picker(dcs, key);
        picker.show();
        EXPECT_TRUE(c.act(picker)) << c.what;
        EXPECT_EQ(DcsRow(w), c.row) << c.what;
    }
    // The item view shows the corrected colour.
    w.Show("TabSheetQuick");
    ASSERT_TRUE(w.Choose("ComboBoxQuickToon", "Alice"));
    w.Click("RadioKindArmour");
    w.window->GridView()->Grid()->selectRow(0);
    QApplication::processEvents();
    // After the reset, the item view shows the red again.
    EXPECT_EQ(w.window->GridView()->ColourPanel(1)->Colour(), 0xC81E1Eu);
}
