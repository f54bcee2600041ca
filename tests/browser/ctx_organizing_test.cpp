/*
 * Drives the organizer module through a fake picture view, a fake disc recorder and replaceable
 * port functions, so messages, time, registry and program starts are recorded rather than carried
 * out. A test fills the view, makes the module, swaps ports where needed, and then triggers an
 * action or calls a method. Keyword edits run from the module through the process-wide keyword
 * writers, which the base fixture installs and removes. Backup tests work on real files in a
 * temporary folder, and the test itself reports the fake recorder's results. The last test writes
 * an actual ISO image through the disc recorder.
 */
#include "app/core/language_texts.h"
#include "browser/disc/disc_recorder.h"
#include "browser/organizer/backup_recorder.h"
#include "browser/organizer/backup_register.h"
#include "browser/organizer/ctx_organizing.h"
#include "imaging/server/keywords.h"
#include "organizer_fakes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

namespace woc {
namespace {

using test::TFakeBackupRecorder;
using test::TFakeOrganizerView;

// The ports and keyword writers capture this fixture, so a module made from it must not outlive
// it. The tests keep their modules in local variables, which go first.
struct TOrganizerFixture : ::testing::Test {
    // Keyword edits reach the pictures through the image files' keyword writers: the XP writer
    // runs WriteFile (default: the file is noted in Written), the IPTC writer does nothing.
    TOrganizerFixture()
    {
        TKeywordFileAccess access;
        access.WriteXPKeywords = [this](const QString& fileName, const QStringList&) {
            // WriteFile is looked up at each write, so a test can set it after making the module.
            // Once set it replaces the default entirely, and Written stays empty unless the test
            // fills it. An exception from it plays a failed write.
            if (WriteFile)
                WriteFile(fileName);
            else
                Written.push_back(fileName);
        };
        access.SetIPTCKeywords = [](const QString&, const QStringList&) {};
        SetKeywordFileAccess(access);
    }
    // The installed writers hold a pointer to this fixture, so they are removed before it is gone.
    ~TOrganizerFixture() override { SetKeywordFileAccess({}); }

    std::function<void(const QString& fileName)> WriteFile;
    TFakeOrganizerView View;
    std::vector<QString> Messages;
    std::vector<std::pair<int32_t, QString>> Actions;
    std::vector<QString> Written;
    std::vector<double> Progress;
    int ProgressHidden = 0;
    // Milliseconds. Time stands still unless Pause or a test's WriteFile adds to it, which makes
    // waits and time estimates exact.
    int64_t Clock = 0;
    // Above zero by default, so the actions that need pictures in the current view can be enabled.
    int ImageCount = 3;
    bool AnswerYes = true;

    TOrganizerPorts Ports()
    {
        TOrganizerPorts ports;
        ports.ShowMessage = [this](const QString& text) { Messages.push_back(text); };
        // The question lands in the same list as plain messages, so a test that counts Messages
        // counts questions too.
        ports.AskYesNo = [this](const QString&, const QString& text) {
            Messages.push_back(text);
            return AnswerYes;
        };
        ports.ExecuteAction = [this](int32_t action, const QString& arguments) {
            Actions.emplace_back(action, arguments);
            return true;
        };
        ports.NowMs = [this] { return Clock; };
        // Moves the fake clock instead of sleeping; a test can read the waiting time from Clock
        // afterwards.
        ports.Pause = [this](int ms) { Clock += ms; };
        // The abort function is ignored here. A test that wants to cancel replaces this port.
        ports.ShowProgress = [this](double fraction, const std::function<void()>&) { Progress.push_back(fraction); };
        ports.HideProgress = [this] { ++ProgressHidden; };
        ports.CurrentViewImageCount = [this] { return ImageCount; };
        return ports;
    }

    std::unique_ptr<TCtxOrganizing> Make()
    {
        // The module gets its own set of ports. Later changes are made through module->Ports(),
        // not by changing the value returned here.
        auto module = std::make_unique<TCtxOrganizing>(Ports());
        module->SetView(&View);
        return module;
    }
};

// One picture has no keyword list at all and the other an empty one; both fall under the same
// entry, which is why its count is 2.
TEST_F(TOrganizerFixture, PicturesWithoutKeywordsGiveOneFilterEntryAndNoRows)
{
    View.Add("/pictures/a.jpg");
    View.Add("/pictures/b.jpg", QStringList{});
    auto module = Make();
    module->RebuildKeywordFilter(false);
    ASSERT_EQ(module->FilterEntries().size(), 1u);
    EXPECT_EQ(module->FilterEntries()[0].Caption, QStringLiteral("Photos without a keyword (2)"));
    EXPECT_TRUE(module->HasNoKeywordEntry());
    EXPECT_TRUE(module->KeywordRows().empty());
    EXPECT_EQ(View.Shown(), 2);
}

TEST_F(TOrganizerFixture, KeywordListIsSortedWithCountsAndTheEmptyKeywordFirst)
{
    View.Add("/pictures/a.jpg", QStringList{"Sea", "Beach"});
    View.Add("/pictures/b.jpg", QStringList{"Beach"});
    View.Add("/pictures/c.jpg");
    auto module = Make();
    module->RebuildKeywordFilter(false);
    // The empty keyword stands for pictures without one and sorts first. It gets a filter entry
    // but no row for assigning, so three entries face two rows.
    EXPECT_EQ(module->KeywordList(), (QStringList{"", "Beach", "Sea"}));
    ASSERT_EQ(module->FilterEntries().size(), 3u);
    EXPECT_EQ(module->FilterEntries()[1].Caption, QStringLiteral("Beach (2)"));
    EXPECT_EQ(module->FilterEntries()[2].Caption, QStringLiteral("Sea (1)"));
    EXPECT_EQ(module->KeywordRows().size(), 2u);
}

TEST_F(TOrganizerFixture, UncheckingAllEmptiesTheViewAndAllShowsEveryPictureAgain)
{
    View.Add("/pictures/a.jpg", QStringList{"Sea"});
    View.Add("/pictures/b.jpg");
    auto module = Make();
    module->RebuildKeywordFilter(false);
    // Fatal, because triggering a disabled QAction does nothing and the next checks would fail for
    // the wrong reason.
    ASSERT_TRUE(module->SelectNoKeywordAction->isEnabled());
    module->SelectNoKeywordAction->trigger();
    EXPECT_EQ(View.Shown(), 0);
    EXPECT_GE(View.Reloads, 1);
    module->SelectAllKeywordsAction->trigger();
    EXPECT_EQ(View.Shown(), 2);

    // Only one keyword unchecked: its pictures go, the others stay.
    module->SetFilterChecked(1, false);
    EXPECT_EQ(View.Shown(), 1);
    // A user's check states survive the rebuild after a change.
    module->RebuildKeywordFilter(true);
    EXPECT_FALSE(module->FilterEntries()[1].Checked);
    EXPECT_EQ(View.Shown(), 1);
}

// Of the three selected pictures a.jpg already has the keyword, so only b and c are written. The
// fourth lacks it too but is not selected and stays untouched.
TEST_F(TOrganizerFixture, AddingAKeywordWritesOnlyThePicturesLackingItAndDisablesAdd)
{
    View.Add("/pictures/a.jpg", QStringList{"Sea"}, true);
    View.Add("/pictures/b.jpg", std::nullopt, true);
    View.Add("/pictures/c.jpg", QStringList{"Beach"}, true);
    View.Add("/pictures/d.jpg", std::nullopt, false);
    auto module = Make();
    module->RebuildKeywordFilter(false);
    ASSERT_EQ(module->KeywordRows().size(), 2u); // Beach, Sea
    EXPECT_TRUE(module->KeywordRows()[1].AddEnabled);

    // The count rises from 1 to 3 selected pictures. Since none of them lacks the keyword any
    // more, Add is switched off and Remove stays on.
    module->AssignKeyword("Sea", true);
    EXPECT_EQ(Written, (std::vector<QString>{"/pictures/b.jpg", "/pictures/c.jpg"}));
    EXPECT_TRUE(Messages.empty());
    ASSERT_EQ(module->KeywordRows().size(), 2u);
    const auto& sea = module->KeywordRows()[1];
    EXPECT_EQ(sea.Keyword, QStringLiteral("Sea"));
    EXPECT_EQ(sea.SelectedCount, 3);
    EXPECT_FALSE(sea.AddEnabled);
    EXPECT_TRUE(sea.RemoveEnabled);
    EXPECT_EQ(sea.LabelStyle, QStringLiteral("KeywordListSel"));
    EXPECT_EQ(sea.CountCaption, QStringLiteral("(3)"));
    EXPECT_EQ(module->FilterEntries().back().Caption, QStringLiteral("Sea (3)"));
}

// A rename to the same text must not touch the file, while a real one writes it once. The list
// then holds only Ocean: the old keyword is gone, and no empty entry appears because the single
// picture has a keyword.
TEST_F(TOrganizerFixture, RenamingToTheSameTextWritesNothing)
{
    View.Add("/pictures/a.jpg", QStringList{"Sea"});
    auto module = Make();
    module->RebuildKeywordFilter(false);
    module->RenameKeyword("Sea", "Sea");
    EXPECT_TRUE(Written.empty());
    module->RenameKeyword("Sea", "Ocean");
    EXPECT_EQ(Written, (std::vector<QString>{"/pictures/a.jpg"}));
    EXPECT_EQ(module->KeywordList(), (QStringList{"Ocean"}));
}

TEST_F(TOrganizerFixture, AWriterFailingTwiceReportsTheCountsAndDiscardsTheEdit)
{
    View.Add("/pictures/a.jpg", std::nullopt, true);
    View.Add("/pictures/bad.png", std::nullopt, true);
    View.Add("/pictures/c.jpg", std::nullopt, true);
    auto module = Make();
    int badWrites = 0;
    // Only the .png fails, so the files before and after it show that one failure does not stop
    // the save.
    WriteFile = [&](const QString& fileName) {
        if (fileName.endsWith(".png")) {
            ++badWrites;
            throw std::runtime_error("not a JPEG");
        }
    };
    module->RebuildKeywordFilter(false);
    module->AssignKeyword("Sea", true);
    EXPECT_EQ(badWrites, 2); // the write and its one retry
    // The whole 500 ms come from the pause before the single retry, as this WriteFile does not
    // move the clock.
    EXPECT_EQ(Clock, 500);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].startsWith("With 1 from 3 files setting the references has failed.")) << Messages[0].toStdString();
    // The failed picture falls back to what it had before. Otherwise it would show a keyword that
    // its file does not contain and still count as modified.
    EXPECT_FALSE(View.Pictures[1].Keywords->IsModified());
    EXPECT_EQ(View.Pictures[1].Keywords->GetCount(), 0);
}

// The organizer speaks the customer's language: its texts come from the language texts, with
// the counts put into the translated text.
TEST_F(TOrganizerFixture, TextsComeFromTheLanguageTexts)
{
    SetTextOverride("Photos without a keyword", QStringLiteral("Fotos ohne Stichwort"));
    // The override's key is the complete English text, so a change to that text in the module must
    // be repeated here. The translation keeps both %d in the same order, failed files first and
    // then the total.
    SetTextOverride("With %d from %d files setting the references has failed. <br><br>Please be aware that only files "
                    "with a JPEG extension can be added. Be sure you have the necessary file rights to change the extension.",
                    QStringLiteral("%d von %d Dateien nicht geschrieben."));
    SetTextOverride("%d data - %.1f MB", QStringLiteral("%d Dateien - %.1f MB"));
    View.Add("/pictures/a.jpg", std::nullopt, true);
    View.Add("/pictures/bad.png", std::nullopt, true);
    auto module = Make();
    WriteFile = [&](const QString& fileName) {
        if (fileName.endsWith(".png"))
            throw std::runtime_error("not a JPEG");
    };
    module->RebuildKeywordFilter(false);
    ASSERT_EQ(module->FilterEntries().size(), 1u);
    EXPECT_EQ(module->FilterEntries()[0].Caption, QStringLiteral("Fotos ohne Stichwort (2)"));
    // One of the two files fails, which fills the translated text as "1 von 2".
    module->AssignKeyword("Sea", true);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], QStringLiteral("1 von 2 Dateien nicht geschrieben."));
    EXPECT_EQ(module->BackupTotalsText(1), QStringLiteral("0 Dateien - 0.0 MB"));
    ClearLanguageTexts();
    // The action captions are read when the module is made.
    SetTextOverride("Show as slide show", QStringLiteral("Diashow"));
    EXPECT_EQ(Make()->SlideStartAction->text(), QStringLiteral("Diashow"));
    // Overrides outlive the test, so they are cleared for the tests after it, which expect the
    // English captions.
    ClearLanguageTexts();
}

// Eight failing files cause 13 writes: 8 first attempts and 5 retries, where one retry for each
// file would make 16. The limit keeps the pauses from adding up on a folder that cannot be
// written. The message still counts all 8 files.
TEST_F(TOrganizerFixture, RetriesAreLimitedPerSave)
{
    for (int i = 0; i < 8; ++i)
        View.Add(QStringLiteral("/pictures/%1.png").arg(i), std::nullopt, true);
    auto module = Make();
    int writes = 0;
    WriteFile = [&](const QString&) {
        ++writes;
        throw std::runtime_error("read-only");
    };
    module->AssignKeyword("Sea", true);
    EXPECT_EQ(writes, 8 + 5);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].startsWith("With 8 from 8 files"));
}

TEST_F(TOrganizerFixture, ProgressAppearsOnlyOnceTheEstimateExceedsThreeSeconds)
{
    for (int i = 0; i < 10; ++i)
        View.Add(QStringLiteral("/pictures/%1.jpg").arg(i), std::nullopt, true);
    auto module = Make();
    bool abortAfterFifth = false;
    // Replaces the fixture's port to reach the abort function. While the flag is set, the abort is
    // called from inside the second report.
    module->Ports().ShowProgress = [&](double fraction, const std::function<void()>& onAbort) {
        Progress.push_back(fraction);
        if (abortAfterFifth && Progress.size() == 2)
            onAbort();
    };
    // 200 ms a file: estimated 2 s for 10 files, no progress.
    WriteFile = [&](const QString& fileName) {
        // Each write costs 200 ms on the fake clock, so ten files come to 2 s and stay below the
        // limit of 3 s.
        Clock += 200;
        Written.push_back(fileName);
    };
    module->AssignKeyword("Sea", true);
    EXPECT_TRUE(Progress.empty());
    EXPECT_EQ(ProgressHidden, 0);

    // 400 ms a file: the estimate passes 3 s; the abort stops after the file in progress and the
    // rest lose their edits.
    Written.clear();
    abortAfterFifth = true;
    WriteFile = [&](const QString& fileName) {
        // Ten files at 400 ms make 4 s, so progress appears after the first file with 1/10 and
        // after the second with 2/10.
        Clock += 400;
        Written.push_back(fileName);
    };
    // A new keyword is needed, since the ten pictures already have Sea and would not be written
    // again.
    module->AssignKeyword("Lake", true);
    ASSERT_EQ(Progress.size(), 2u);
    EXPECT_DOUBLE_EQ(Progress[0], 0.1);
    EXPECT_DOUBLE_EQ(Progress[1], 0.2);
    // The second report aborts the save, so the remaining eight files are never written and their
    // edits are dropped.
    EXPECT_EQ(Written.size(), 2u);
    EXPECT_EQ(ProgressHidden, 1);
    for (const TOrganizerPicture& picture : View.Pictures)
        EXPECT_FALSE(picture.Keywords->IsModified());
}

// The part before the first backslash is the root and the last part is the value name. Only
// HKEY_LOCAL_MACHINE, in either case, selects the system scope; other roots, even an unknown word,
// mean the user's. Empty parts are dropped, so "Anything\Software\\Lab\Path\" gives the key
// Software/Lab and the value Path. A single part has no root and is refused.
TEST(RegistryValuePath, Parses)
{
    struct TCase {
        const char* Text;
        bool Valid;
        bool System;
        const char* Key;
        const char* Value;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE\\Software\\Lab\\Manager\\Path", true, true, "Software/Lab/Manager", "Path"},
        {"hkey_local_machine\\Software\\Path", true, true, "Software", "Path"},
        {"HKEY_CURRENT_USER\\Software\\Lab\\Path", true, false, "Software/Lab", "Path"},
        {"HKCU\\Path", true, false, "", "Path"},
        {"Anything\\Software\\\\Lab\\Path\\", true, false, "Software/Lab", "Path"},
        {"Path", false, false, "", ""},
        {"", false, false, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto path = ParseRegistryValuePath(QString::fromUtf8(c.Text));
        // Fatal on a mismatch, because the lines below read the parsed path. A case that is
        // rightly refused has nothing more to compare.
        ASSERT_EQ(path.has_value(), c.Valid);
        if (!path)
            continue;
        EXPECT_EQ(path->SystemScope, c.System);
        EXPECT_EQ(path->Key, QString::fromUtf8(c.Key));
        EXPECT_EQ(path->ValueName, QString::fromUtf8(c.Value));
    }
}

struct TExternalManagerFixture : TOrganizerFixture {
    QTemporaryDir Dir;
    // Without a value the fake registry answers that the entry does not exist, which differs from
    // an entry holding an empty text.
    std::optional<QString> Value;
    // Each lookup as scope, key and value name, with true for the system scope.
    std::vector<std::tuple<bool, QString, QString>> Reads;
    QStringList Started;
    QStringList Opened;
    int PagesShown = 0;

    // Builds a module whose settings name an external manager and a download address. The ports
    // are swapped after construction, and the key is captured by copy because the port is called
    // long after this function has returned.
    std::unique_ptr<TCtxOrganizing> MakeWithManager(const QByteArray& registryKey)
    {
        auto module = Make();
        auto& ports = module->Ports();
        ports.Setting = [registryKey](const QByteArray& name) -> QByteArray {
            if (name == "external_manager_registrykey")
                return registryKey;
            if (name == "external_manager_download_url")
                return "https://lab.example/manager";
            return {};
        };
        ports.ReadRegistryValue = [this](bool system, const QString& key, const QString& name) {
            Reads.emplace_back(system, key, name);
            return Value;
        };
        ports.StartProgram = [this](const QString& program, const QStringList&) {
            Started << program;
            return true;
        };
        ports.OpenUrl = [this](const QString& url) {
            Opened << url;
            return true;
        };
        ports.ShowOrganizingPage = [this] {
            ++PagesShown;
            return true;
        };
        return module;
    }
};

// Value is left unset, so the registry is asked once in the system scope and finds nothing. The
// download address is then opened, and neither a program nor the organizer's own page.
TEST_F(TExternalManagerFixture, AMissingValueOpensTheDownloadAddressInsteadOfThePage)
{
    auto module = MakeWithManager("HKEY_LOCAL_MACHINE\\Software\\Lab\\Path");
    module->OpenOrganizer();
    ASSERT_EQ(Reads.size(), 1u);
    EXPECT_TRUE(std::get<0>(Reads[0]));
    EXPECT_EQ(Opened, QStringList{"https://lab.example/manager"});
    EXPECT_TRUE(Started.isEmpty());
    EXPECT_EQ(PagesShown, 0);
}

TEST_F(TExternalManagerFixture, OnlyAnExistingExecutableFileRuns)
{
    const QString program = Dir.filePath("manager");
    const QString document = Dir.filePath("notes.txt");
    for (const QString& name : {program, document}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Only the first file gets the execute permission, so the two existing files differ in nothing
    // else that matters here.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct TCase {
        QString Value;
        // The refused values are a file that is not executable, a folder, a bare name without a
        // path and an empty text. Each of them must lead to the download address instead.
        bool Runs;
    } cases[] = {{program, true}, {document, false}, {Dir.path(), false}, {"manager", false}, {"", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        // The cases share one fixture, so the records of the previous case are emptied first.
        Started.clear();
        Opened.clear();
        Value = c.Value;
        auto module = MakeWithManager("HKEY_CURRENT_USER\\Software\\Lab\\Path");
        module->OpenOrganizer();
        EXPECT_EQ(Started.size(), c.Runs ? 1 : 0);
        EXPECT_EQ(Opened.size(), c.Runs ? 0 : 1);
        EXPECT_EQ(PagesShown, 0);
    }
}

// An empty registry key means that no manager is configured. The registry is not read at all, the
// page is shown and action 0 runs once.
TEST_F(TExternalManagerFixture, WithoutAManagerThePageOpens)
{
    auto module = MakeWithManager("");
    module->OpenOrganizer();
    EXPECT_EQ(PagesShown, 1);
    EXPECT_TRUE(Reads.empty());
    ASSERT_EQ(Actions.size(), 1u);
    EXPECT_EQ(Actions[0].first, 0);
}

TEST_F(TOrganizerFixture, OrderPrintsRunsThePrintsAction)
{
    auto module = Make();
    QStringList added;
    QStringList selected{"/pictures/a.jpg"};
    module->Ports().CheckPrintsProduct = [] { return true; };
    // The flag asks for the complete view; without it only the selection is returned. The
    // selection is captured by reference, so emptying it later changes what the module sees.
    module->Ports().CurrentViewFiles = [&](bool all) { return all ? QStringList{"/pictures/a.jpg", "/pictures/b.jpg"} : selected; };
    module->Ports().AddPrints = [&](const QStringList& files) { added = files; };
    // The ports were set after the module was made, so the enabling has to be worked out again
    // before the trigger.
    module->UpdateActions();
    ASSERT_TRUE(module->OrderPrintsAction->isEnabled());
    module->OrderPrintsAction->trigger();
    EXPECT_EQ(added, selected);
    ASSERT_EQ(Actions.size(), 1u);
    EXPECT_EQ(Actions[0], std::make_pair(int32_t{4}, QStringLiteral("Prints")));

    // Nothing selected: asked first; "no" adds nothing.
    selected.clear();
    added.clear();
    AnswerYes = false;
    // Called directly, with no selection. "No" leaves the action count at 1; "yes" takes both
    // pictures of the view and raises it to 2.
    module->OrderPrintsActionExecute();
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(Actions.size(), 1u);
    AnswerYes = true;
    module->OrderPrintsActionExecute();
    EXPECT_EQ(added.size(), 2);
    EXPECT_EQ(Actions.size(), 2u);
}

TEST_F(TOrganizerFixture, ActionsNeedPicturesInTheCurrentView)
{
    auto module = Make();
    ImageCount = 0;
    module->UpdateActions();
    // The backup action has its own update, separate from UpdateActions, so both are called after
    // each change of the image count.
    module->BackupActionUpdate();
    EXPECT_FALSE(module->OrderPrintsAction->isEnabled());
    EXPECT_FALSE(module->SlideStartAction->isEnabled());
    EXPECT_FALSE(module->BackupAction->isEnabled());
    ImageCount = 2;
    module->UpdateActions();
    module->BackupActionUpdate();
    EXPECT_TRUE(module->SlideStartAction->isEnabled());
    EXPECT_TRUE(module->BackupAction->isEnabled());
}

// Showing the folder view with a root that has no folders, such as the clipboard, moves the tree
// to the home folder, but only while the organizing page is current.
TEST_F(TOrganizerFixture, FolderViewAfterASourceChange)
{
    enum TRoot { Desktop, Home, Clipboard };
    struct TCase {
        const char* Name;
        TRoot Root;
        bool OrganizingPageCurrent;
        // False plays a tree that ignores the new root. The module must then give up after one
        // attempt, or it would loop.
        bool RootCanBeSet;
        bool FoldersShown;
        int RootResets;
        TRoot RootAfter;
    };
    const TCase cases[] = {
        {"desktop", Desktop, true, true, true, 0, Desktop},
        {"home folder", Home, true, true, true, 0, Home},
        {"clipboard on the page", Clipboard, true, true, true, 1, Home},
        {"clipboard on another page", Clipboard, false, true, false, 0, Clipboard},
        // A root that does not change is tried once, not forever.
        {"clipboard, root stuck", Clipboard, true, false, false, 1, Clipboard},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto module = Make();
        TRoot root = c.Root;
        int resets = 0;
        int buttonUpdates = 0;
        int shown = 0;
        int loads = 0;
        module->Ports().TreeRootShowsFolders = [&] { return root != Clipboard; };
        // True only for the clipboard on the organizing page, so the third and fifth cases ask for
        // a reset and the fourth does not.
        module->Ports().ClipboardSourceOnOrganizingPage = [&] { return root == Clipboard && c.OrganizingPageCurrent; };
        module->Ports().SetTreeRootToHomeFolder = [&] {
            ++resets;
            if (c.RootCanBeSet)
                root = Home;
        };
        module->Ports().LoadCurrentViewIfEmpty = [&] { ++loads; };
        module->OnUpdateFolderButton = [&] { ++buttonUpdates; };
        module->OnShowFolderPictures = [&] { ++shown; };
        // For the clipboard on the page the button is updated once, the root is set to home, the
        // button is updated again and the pictures are shown: two updates, one reset, one load.
        module->ShowFolderView();
        EXPECT_EQ(resets, c.RootResets);
        EXPECT_EQ(root, c.RootAfter);
        EXPECT_EQ(shown, c.FoldersShown ? 1 : 0);
        // The button follows every root it saw; the current view is loaded in every case.
        EXPECT_EQ(buttonUpdates, 1 + c.RootResets);
        EXPECT_EQ(loads, 1);
    }
}

// With nothing selected the show runs over both pictures and asks no question; one selected
// picture limits it to that one.
TEST_F(TOrganizerFixture, SlideShowTakesTheSelectionElseEveryPicture)
{
    auto module = Make();
    QStringList shown;
    QStringList selected;
    module->Ports().CurrentViewFiles = [&](bool all) { return all ? QStringList{"/a.jpg", "/b.jpg"} : selected; };
    module->Ports().RunSlideShow = [&](const QStringList& files) { shown = files; };
    module->SlideStartActionExecute();
    EXPECT_EQ(shown.size(), 2);
    selected = QStringList{"/b.jpg"};
    module->SlideStartActionExecute();
    EXPECT_EQ(shown, selected);
}

// Editing is refused for an empty selection as well as for two pictures, so the rule is "exactly
// one" and not "at least one".
TEST(OrganizingRules, EditNeedsExactlyOneSelectedPicture)
{
    EXPECT_FALSE(EditingNeedsExactlyOneSelectedPicture(0));
    EXPECT_TRUE(EditingNeedsExactlyOneSelectedPicture(1));
    EXPECT_FALSE(EditingNeedsExactlyOneSelectedPicture(2));
    EXPECT_TRUE(DoubleClickEditsPicture(true));
    EXPECT_FALSE(DoubleClickEditsPicture(false));
}

// ---------------------------------------------------------------------------------------------
// Backup

struct TBackupFixture : TOrganizerFixture {
    QTemporaryDir Dir;
    TFakeBackupRecorder Recorder;

    // Creates a picture file of exactly the given size, with its subfolders, and returns its full
    // path. The content does not matter because the backup only counts, measures and copies. The
    // file is closed on return, so its size on disk is final when the module scans it.
    QString MakeFile(const QString& relative, int bytes)
    {
        const QString path = Dir.filePath("pictures/" + relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
        return path;
    }

    std::unique_ptr<TCtxOrganizing> MakeBackup()
    {
        // The pictures folder is the base from which paths inside the backup are taken. The
        // register lies in a folder beside it.
        View.FolderValue = Dir.filePath("pictures");
        auto module = Make();
        module->Ports().BackupRegisterFile = Dir.filePath("config/backup_register");
        // A fixed moment makes the backup folder's name predictable: Backup 2024-05-17 14-30.
        module->BackupClock = [] { return QDateTime(QDate(2024, 5, 17), QTime(14, 30)); };
        module->SetBackupRecorder(&Recorder);
        return module;
    }
};

TEST_F(TBackupFixture, CountsAndSizesPerMode)
{
    View.Add(MakeFile("a.jpg", 1024 * 1024), std::nullopt, true);
    View.Add(MakeFile("b.jpg", 512 * 1024));
    View.Add(Dir.filePath("pictures/gone.jpg"), std::nullopt, true); // missing: neither counted nor written
    auto module = MakeBackup();
    module->PrepareBackup();
    // Mode 0 counts pictures not yet backed up, mode 1 all and mode 2 the selected ones. The two
    // existing files have 1024 + 512 KB = 1.5 MB, and the selected one alone has 1.0 MB.
    EXPECT_EQ(module->BackupTotalsText(0), QStringLiteral("2 data - 1.5 MB"));
    EXPECT_EQ(module->BackupTotalsText(1), QStringLiteral("2 data - 1.5 MB"));
    EXPECT_EQ(module->BackupTotalsText(2), QStringLiteral("1 data - 1.0 MB"));
    // Selected pictures counted: that mode is chosen; the recorder is set up.
    EXPECT_EQ(module->BackupMode, 2);
    EXPECT_EQ(Recorder.Multisession, 0);
    EXPECT_TRUE(Recorder.AllowDvd);
    EXPECT_EQ(Recorder.Selected, Recorder.Names.front());
    // The space asked of the recorder follows the chosen mode: 1024 KB for the one selected file.
    EXPECT_EQ(Recorder.LastNeededKB, 1024);

    module->WriteDiscActionExecute();
    ASSERT_EQ(Recorder.Files.size(), 1u);
    EXPECT_EQ(Recorder.Files[0].second, QStringLiteral("Backup 2024-05-17 14-30/a.jpg"));
}

TEST_F(TBackupFixture, ASuccessfulBackupOfUnsavedPicturesMarksAllButReadOnlyFiles)
{
    View.Add(MakeFile("a.jpg", 100));
    View.Add(MakeFile("trip/b.jpg", 200));
    const QString readOnly = MakeFile("c.jpg", 300);
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    View.Add(readOnly);
    auto module = MakeBackup();
    module->PrepareBackup();
    // Set after PrepareBackup, because preparing chooses a mode itself.
    module->BackupMode = 0;
    EXPECT_EQ(module->BackupTotals()[0].Count, 3);

    module->WriteDiscActionExecute();
    // The fake only collects the files, so the module stays in the writing state until the test
    // reports the end through OnFinished.
    EXPECT_EQ(module->BackupState(), TCtxOrganizing::bsWriting);
    ASSERT_EQ(Recorder.Files.size(), 3u);
    // Subfolders keep their path under the backup folder.
    EXPECT_EQ(Recorder.Files[1].second, QStringLiteral("Backup 2024-05-17 14-30/trip/b.jpg"));
    // The backup cannot be closed while the disc is being written.
    EXPECT_FALSE(module->CloseBackupAction->isEnabled());

    // Code 0 means success. Only now are the files marked in the register, so an interrupted write
    // leaves them due for backup.
    Recorder.OnFinished("Done", 0);
    EXPECT_EQ(module->BackupState(), TCtxOrganizing::bsWritten);
    EXPECT_EQ(module->CloseBackupAction->text(), QStringLiteral("Close"));
    module->ScanBackupFiles(0);
    // The one left is the read-only c.jpg, which was written to the disc but not marked. Mode 1
    // ignores the marks and still counts 3.
    EXPECT_EQ(module->BackupTotals()[0].Count, 1);
    EXPECT_EQ(module->BackupTotals()[1].Count, 3);

    // The register is the user's: a new module (next start) knows the saved files, until one changes.
    auto next = MakeBackup();
    next->ScanBackupFiles(0);
    EXPECT_EQ(next->BackupTotals()[0].Count, 1);
    QFile file(View.Pictures[0].FileName);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Four more bytes change a.jpg, so it is due again and joins c.jpg, making 2.
    file.write("more");
    file.close();
    next->ScanBackupFiles(0);
    EXPECT_EQ(next->BackupTotals()[0].Count, 2);
}

// A code other than 0 returns the module to idle rather than written, so the user can try again.
// The recorder's text is shown, the picture remains due, and the register file is not even
// created.
TEST_F(TBackupFixture, AFailedWriteMarksNothing)
{
    View.Add(MakeFile("a.jpg", 100));
    auto module = MakeBackup();
    module->PrepareBackup();
    module->WriteDiscActionExecute();
    Recorder.OnFinished("Write error", -3);
    EXPECT_EQ(module->BackupState(), TCtxOrganizing::bsIdle);
    EXPECT_EQ(module->BurnStatus(), QStringLiteral("Write error"));
    module->ScanBackupFiles(0);
    EXPECT_EQ(module->BackupTotals()[0].Count, 1);
    EXPECT_FALSE(QFile::exists(Dir.filePath("config/backup_register")));
}

TEST_F(TBackupFixture, StateAndEnabling)
{
    View.Add(MakeFile("a.jpg", 100));
    auto module = MakeBackup();
    struct TCase {
        TCtxOrganizing::TBackupState State;
        // The columns stand for the refresh, erase, write and close actions, followed by whether
        // the module counts as idle.
        bool Refresh, Delete, Write, Cancel, Idle;
    } cases[] = {
        {TCtxOrganizing::bsIdle, true, true, true, true, true},
        {TCtxOrganizing::bsErasing, false, false, false, false, false},
        {TCtxOrganizing::bsWriting, false, false, false, false, false},
        {TCtxOrganizing::bsWritten, false, false, false, true, true},
    };
    // Comes before the table, so a usable medium and a file to write are in place and only the
    // state decides what is enabled.
    module->PrepareBackup();
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.State));
        module->SetBackupState(c.State);
        EXPECT_EQ(module->UpdateMediaInfoAction->isEnabled(), c.Refresh);
        EXPECT_EQ(module->EraseMediumAction->isEnabled(), c.Delete);
        EXPECT_EQ(module->WriteDiscAction->isEnabled(), c.Write);
        EXPECT_EQ(module->CloseBackupAction->isEnabled(), c.Cancel);
        EXPECT_EQ(module->IsBackupIdle(), c.Idle);
    }
    // Nothing to erase or write on a medium that refuses.
    module->SetBackupState(TCtxOrganizing::bsIdle);
    Recorder.MediumOk = false;
    Recorder.Erasable = false;
    // The module learns of the changed medium only when its information is read again, so this
    // call must follow the two changes.
    module->UpdateMediaInfoActionExecute();
    EXPECT_FALSE(module->WriteDiscAction->isEnabled());
    EXPECT_FALSE(module->EraseMediumAction->isEnabled());
}

TEST_F(TBackupFixture, DeleteAsksFirstAndErasesOnlyOnYes)
{
    View.Add(MakeFile("a.jpg", 100));
    auto module = MakeBackup();
    module->PrepareBackup();
    AnswerYes = false;
    // "No" must leave the disc alone, since erasing cannot be undone. The question has already
    // been recorded by then.
    module->EraseMediumActionExecute();
    EXPECT_EQ(Recorder.Erases, 0);
    AnswerYes = true;
    module->EraseMediumActionExecute();
    EXPECT_EQ(Recorder.Erases, 1);
    // Erasing also ends through a callback; the state stays at bsErasing until OnEraseFinished is
    // called below and returns it to idle.
    EXPECT_EQ(module->BackupState(), TCtxOrganizing::bsErasing);
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages.back(), QStringLiteral("\"Deletion will erase all data on the CD. Do you really want to continue?\""));
    Recorder.OnEraseFinished("Erased", 0);
    EXPECT_EQ(module->BackupState(), TCtxOrganizing::bsIdle);
    EXPECT_EQ(module->BurnStatus(), QStringLiteral("Erased"));
}

TEST(BackupRegister, ReadsBackWhatItSaved)
{
    QTemporaryDir dir;
    // The tab and the spaces, one of them right before the dot, check that the register's format
    // does not cut or split a file name.
    const QString picture = dir.filePath("with\ttab and space .jpg");
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QString registerFile = dir.filePath("sub/register");
    {
        // The first register is destroyed at the end of this block, so the second can know the
        // picture only from the file. Its folder "sub" does not exist yet, so saving has to create
        // it.
        TBackupRegister reg(registerFile);
        EXPECT_TRUE(reg.NeedsBackup(picture));
        // A file that does not exist cannot be marked, so the reloaded register holds one entry
        // and not two.
        EXPECT_FALSE(reg.MarkSaved(dir.filePath("missing.jpg")));
        EXPECT_TRUE(reg.MarkSaved(picture));
        EXPECT_TRUE(reg.Save());
    }
    TBackupRegister again(registerFile);
    EXPECT_EQ(again.Count(), 1);
    EXPECT_FALSE(again.NeedsBackup(picture));
}

TEST(BackupFolder, NamedAfterTheMoment)
{
    // The time is written with a hyphen because Windows does not allow a colon in a folder name.
    EXPECT_EQ(BackupFolderName(QDateTime(QDate(2024, 5, 17), QTime(14, 30))), QStringLiteral("Backup 2024-05-17 14-30"));
}

} // namespace
} // namespace woc

namespace woc {
namespace {

// Runs the same backup with the disc recorder in place of the fake. MakeBackup is not used because
// it would install the fake, so its setup is repeated here. Both recorders are declared before the
// module and therefore outlive it.
TEST_F(TBackupFixture, ABackupWritesAnIsoImageThroughTheDiscRecorder)
{
    View.Add(MakeFile("a.jpg", 100));
    View.Add(MakeFile("trip/b.jpg", 200));
    TDiscRecorder disc;
    const QString image = Dir.filePath("backup.iso");
    disc.AskIsoPath = [&] { return image; };
    // Reports 2^40 bytes free, so the result does not depend on the space on the test machine.
    disc.FreeBytes = [](const QString&) { return int64_t{1} << 40; };
    TDiscBackupRecorder recorder(&disc);
    View.FolderValue = Dir.filePath("pictures");
    auto module = Make();
    module->Ports().BackupRegisterFile = Dir.filePath("config/backup_register");
    module->BackupClock = [] { return QDateTime(QDate(2024, 5, 17), QTime(14, 30)); };
    module->SetBackupRecorder(&recorder);
    module->PrepareBackup();
    module->BackupMode = 1;
    // The medium is read again after the mode change, and the write action must be enabled before
    // it is executed directly.
    module->UpdateMediaInfoActionExecute();
    ASSERT_TRUE(module->WriteDiscAction->isEnabled());
    module->WriteDiscActionExecute();
    // No callback is played here: the image is finished when the call returns, so the state is
    // already written.
    EXPECT_EQ(module->BackupState(), TCtxOrganizing::bsWritten) << module->BurnStatus().toStdString();
    EXPECT_TRUE(QFileInfo(image).size() > 0);
    EXPECT_EQ(disc.Files().keys(), (QStringList{"Backup 2024-05-17 14-30/a.jpg", "Backup 2024-05-17 14-30/trip/b.jpg"}));
    module->ScanBackupFiles(0);
    // Both files were marked after the successful write, so nothing is left to back up.
    EXPECT_EQ(module->BackupTotals()[0].Count, 0);
}

} // namespace
} // namespace woc
