// The photo book wizard's logic on a minimal offscreen form: where Next and Back lead, the
// buttons per page, the checks on the photos page, the one final build and the wizard's start.
#include "editor/wizard/wizard_base.h"
#include "editor/wizard/wizard_host.h"
#include "app/core/action_table.h"

#include "app/catalogue/photobook_generation.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "foundation/files/registry.h"
#include "tests/common/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

namespace woc::test {
namespace {

using P = TWizardPage;

// The navigation rules are a plain value that can be asked without a form, an App or a host. A row
// fixes one configuration and one page and states where Next leads, where Back leads and whether
// Back may be used.
TEST(WizardNavigation, Table)
{
    struct Case {
        const char* name;
        TWizardNavigation nav;
        P page;
        P next;
        P back;
        bool backEnabled;
    };
    // The flags are positional, so their order matters. Between these five values the second flag
    // is false where there is no format page, the third is true where that page is skipped, and
    // the fourth is true where there is an intro. The first flag is true throughout, so the table
    // does not cover its other value.
    const TWizardNavigation offered{true, true, false, false};
    const TWizardNavigation offeredIntro{true, true, false, true};
    const TWizardNavigation skipped{true, true, true, false};
    const TWizardNavigation skippedIntro{true, true, true, true};
    const TWizardNavigation noFormatPage{true, false, false, false};
    // A Back target and an enabled Back are separate answers. On the photos page of the plain
    // offered run, Back names FormatSelect and yet is disabled; with the page skipped and an intro
    // present, Back leads from Inside to Intro and is enabled. None means that there is no page in
    // that direction, as for Next on the cover page.
    const Case cases[] = {
        {"offered: format page", offered, P::FormatSelect, P::Inside, P::None, false},
        {"offered: photos", offered, P::Inside, P::Cover, P::FormatSelect, false},
        {"offered: cover", offered, P::Cover, P::None, P::Inside, true},
        {"offered with intro: intro", offeredIntro, P::Intro, P::FormatSelect, P::None, false},
        {"offered with intro: format page", offeredIntro, P::FormatSelect, P::Inside, P::Intro, true},
        {"skipped: photos", skipped, P::Inside, P::Cover, P::None, false},
        {"skipped with intro: intro", skippedIntro, P::Intro, P::Inside, P::None, false},
        {"skipped with intro: photos", skippedIntro, P::Inside, P::Cover, P::Intro, true},
        {"skipped with intro: cover", skippedIntro, P::Cover, P::None, P::Inside, true},
        {"no format page: photos", noFormatPage, P::Inside, P::Cover, P::None, false},
        {"no format page: cover", noFormatPage, P::Cover, P::None, P::Inside, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument says whether the cover page is to be visited. It is true for the
        // whole table; the case without a cover is checked after the loop.
        EXPECT_EQ(c.nav.NextTarget(c.page, true), c.next);
        EXPECT_EQ(c.nav.BackTarget(c.page), c.back);
        EXPECT_EQ(c.nav.BackEnabled(c.page), c.backEnabled);
    }
    EXPECT_EQ(offered.NextTarget(P::Inside, false), P::Finish); // no cover page: the build
    // Asked with None, the call gives the first page of a run: Intro when the fourth flag is set,
    // otherwise the page after it. With the format page skipped that is Inside.
    EXPECT_EQ(skippedIntro.PageAfterIntro(P::None), P::Intro);
    EXPECT_EQ(skipped.PageAfterIntro(P::None), P::Inside);
}

// The least dialog the wizard works on.
struct MinimalWizardForm {
    // Owns the widgets through Qt's parent chain, while C holds plain pointers to them. A form
    // must therefore outlive the wizard working on it, which is why the tests declare the form
    // first.
    QWidget Window;
    TWizardControls C;
    MinimalWizardForm(bool withFormatPage = true)
    {
        auto* panel = new QStackedWidget(&Window);
        C.ContentPanel = panel;
        // A page is created without a parent; addWidget hands it to the stack, which then owns it.
        // The pages enter the stack in the order of the calls below.
        auto page = [panel] {
            auto* w = new QWidget;
            panel->addWidget(w);
            return w;
        };
        C.IntroPage = page();
        // A null page pointer stands for a form that has no format page; the stack then holds four
        // pages instead of five.
        C.FormatSelectPage = withFormatPage ? page() : nullptr;
        C.InsidePage = page();
        C.CoverPage = page();
        C.FinishPage = page();
        auto button = [this](const char* text) { return new QPushButton(QString::fromLatin1(text), &Window); };
        C.NextButton = button("Next");
        C.BackButton = button("Back");
        C.CancelButton = button("Cancel");
        C.ReadyButton = button("Close window");
        C.CreateButton = button("Create");
        C.HeaderButton = button("");
        C.TurnWizardOffCheckbox = new QCheckBox(&Window);
        C.TurnWizardOffLabel = new QLabel(&Window);
        // The tab widget is a child of the photos page, so InsidePage has to exist by now. The
        // three tabs start without a parent and are taken over by addTab.
        C.InsideTabs = new QTabWidget(C.InsidePage);
        C.PhotosTab = new QWidget;
        C.CompositionTab = new QWidget;
        C.PageLayoutTab = new QWidget;
        C.InsideTabs->addTab(C.PhotosTab, "Photos");
        C.InsideTabs->addTab(C.CompositionTab, "Composition");
        C.InsideTabs->addTab(C.PageLayoutTab, "Page Layout");
        // isVisible is true only when all ancestors are shown as well. Without this call the
        // visibility checks would see false for every button, whatever the wizard had set.
        Window.show();
    }
};

// Stands in for the book: the two flags are the answers the wizard gets, and Builds counts the
// builds. The defaults let a run pass the photos page and reach the cover, so a test changes just
// the answer it is about.
struct FakeHost : IWizardHost {
    bool CoverFrames = true;
    bool Filled = true;
    int Builds = 0;
    std::function<void()> DuringBuild;
    bool CoverHasFramesOrText() const override { return CoverFrames; }
    void BuildBook() override
    {
        // Counted before the hook runs, so a build started from inside DuringBuild would show up
        // as a further count.
        ++Builds;
        if (DuringBuild)
            DuringBuild();
    }
    bool BookFilled() const override { return Filled; }
};

class WizardBaseTest : public ::testing::Test {
protected:
    // Dialogs are answered from the given list instead of being shown, and what was asked is
    // collected in Asked, where the tests read the texts and buttons.
    void SetUp() override { InstallScriptedDialogs(App, Asked, {0}); }
    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    FakeHost Host;
};

TEST_F(WizardBaseTest, ButtonsPerPage)
{
    MinimalWizardForm form;
    TWizardBase wizard(App, Host, form.C, false);
    // The flags follow the order of the visibility checks in the loop, with off standing for the
    // checkbox that turns the wizard off. They describe visibility; whether Back can be clicked is
    // checked separately.
    struct Case { P page; bool next, create, cancel, ready, back, off; };
    const Case cases[] = {
        {P::Intro, true, false, true, false, true, true},
        {P::FormatSelect, true, false, true, false, true, false},
        {P::Inside, true, false, true, false, true, false},
        {P::Cover, false, true, true, false, true, false},
        {P::Finish, false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.page));
        wizard.ShowPage(c.page);
        EXPECT_EQ(form.C.NextButton->isVisible(), c.next);
        EXPECT_EQ(form.C.CreateButton->isVisible(), c.create);
        EXPECT_EQ(form.C.CancelButton->isVisible(), c.cancel);
        EXPECT_EQ(form.C.ReadyButton->isVisible(), c.ready);
        EXPECT_EQ(form.C.BackButton->isVisible(), c.back);
        EXPECT_EQ(form.C.TurnWizardOffCheckbox->isVisible(), c.off);
        // Compared with the navigation's own answer rather than a fixed value: a visible Back
        // button may be disabled, and the form has to agree with the rules tested in the table
        // above.
        EXPECT_EQ(form.C.BackButton->isEnabled(), wizard.Navigation().BackEnabled(c.page));
        EXPECT_EQ(form.C.ContentPanel->currentWidget()->isVisible(), true);
    }
    // The loop ends on the finish page, so the cover is shown again before its header text is
    // read.
    wizard.ShowPage(P::Cover);
    EXPECT_EQ(form.C.HeaderButton->text(), "Specify cover title and title page");
}

TEST_F(WizardBaseTest, NextWithoutPhotosStaysEvenWithWarningsOff)
{
    // The setting silences optimization messages. The question about missing pictures must appear
    // regardless, because it keeps the wizard from going on with an empty selection.
    App.Settings.SetValue("pb_wizard_disable_optimization_message", "true");
    MinimalWizardForm form;
    TWizardBase wizard(App, Host, form.C, false);
    wizard.Start();
    // Fatal, because the checks of Next tested here belong to the photos page. Start goes straight
    // to it, although the form also has an intro and a format page.
    ASSERT_EQ(wizard.CurrentPage(), P::Inside);
    wizard.Next();
    EXPECT_EQ(wizard.CurrentPage(), P::Inside);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.startsWith("You have not yet selected any pictures for your photobook."));
    EXPECT_EQ(Host.Builds, 0);
}

TEST_F(WizardBaseTest, NotFilledQuestionOpensTheTabAndStays)
{
    MinimalWizardForm form;
    TWizardBase wizard(App, Host, form.C, false);
    wizard.Start();
    // One picture gets past the check for an empty selection, so that the next check, whether the
    // book is filled, is the one that stops the wizard.
    wizard.Selection << "a.jpg";
    Host.Filled = false;
    // Leaves only the dialogs asked by Next to be counted, whatever Start may have asked.
    Asked.clear();
    InstallScriptedDialogs(App, Asked, {1002}); // the Composition tab's button
    wizard.Next();
    EXPECT_EQ(wizard.CurrentPage(), P::Inside);
    EXPECT_EQ(form.C.InsideTabs->currentWidget(), form.C.CompositionTab);
    ASSERT_EQ(Asked.size(), 1u);
    // Fatal, since the next line indexes into the list and would read past its end if there were
    // fewer buttons.
    ASSERT_EQ(Asked[0].Params.CustomButtons.size(), 3u);
    EXPECT_EQ(Asked[0].Params.CustomButtons[1].Caption, "Composition");
}

TEST_F(WizardBaseTest, CoverWithoutFramesBuildsAtOnce)
{
    MinimalWizardForm form;
    TWizardBase wizard(App, Host, form.C, false);
    wizard.Start();
    wizard.Selection << "a.jpg";
    // With nothing on the cover to fill in, the cover page is left out: Next on the photos page
    // runs the build itself and ends on the finish page.
    Host.CoverFrames = false;
    wizard.Next();
    EXPECT_EQ(Host.Builds, 1);
    EXPECT_EQ(wizard.CurrentPage(), P::Finish);

    // The counterpart with the default answers. A host of its own starts the build count at 0, so
    // the build of the first wizard does not mix in.
    FakeHost withCover;
    TWizardBase second(App, withCover, form.C, false);
    second.Start();
    second.Selection << "a.jpg";
    second.Next();
    EXPECT_EQ(second.CurrentPage(), P::Cover);
    EXPECT_EQ(withCover.Builds, 0);
}

TEST_F(WizardBaseTest, CreateTwiceBuildsOnce)
{
    MinimalWizardForm form;
    TWizardBase wizard(App, Host, form.C, false);
    // A second click while the build runs (the build serves events).
    Host.DuringBuild = [&wizard] { wizard.Create(); };
    wizard.ShowPage(P::Cover);
    // The host's hook calls Create again from within this call. The inner call has to return
    // without building; otherwise BuildBook and the hook would call each other without end.
    // Afterwards the count is 1 and Building is false again.
    wizard.Create();
    EXPECT_EQ(Host.Builds, 1);
    EXPECT_EQ(wizard.CurrentPage(), P::Finish);
    EXPECT_FALSE(wizard.Building());
}

// The editor as far as the start uses it.
// The input the editor hands out, recording the build.
struct FakeInput : IBookWizardInput {
    // The counter belongs to the editor and is reached through a pointer, because the input is
    // handed over as a unique_ptr and may be gone by the time the test looks at the count.
    explicit FakeInput(int* builds) : Builds(builds) {}
    void SetLayoutMode(int32_t) override {}
    void SetPageLayout(int32_t) override {}
    void SetCoverText(const QByteArray&) override {}
    void SetCoverBackground(const QString&) override {}
    void SetPageBackground(const QString&) override {}
    void SetCoverPicture(const QString&) override {}
    void SetCoverPage(int) override {}
    void SetPictureSize(int32_t) override {}
    void SetPictures(const QStringList&) override {}
    void CreateBook() override { ++*Builds; }
    int* Builds;
};

// Locks and Unlocks are counted apart instead of as one depth, so a test can tell a lock held
// throughout from one released and taken again: both leave a difference of 1.
struct FakeEditor : IPhotoBookEditor {
    int Locks = 0;
    int Unlocks = 0;
    int Finished = 0;
    int Inputs = 0;
    int Builds = 0;
    bool AutoSwitch = true;
    QByteArray Product;
    bool Locked() const { return Locks > Unlocks; }
    void InitActiveProduct(const QByteArray& id) override { Product = id; }
    void EnsureDataModule() override {}
    bool AutoWizardSwitch() const override { return AutoSwitch; }
    void SetAutoWizardSwitch(bool on) override { AutoSwitch = on; }
    bool HasPictureMaskList() const override { return false; }
    QStringList PictureMaskNames() const override { return {}; }
    QString CurrentMaskName() const override { return {}; }
    void SetCurrentMask(const QString&) override {}
    bool IsCoverEditable() const override { return true; }
    QList<QByteArray> CoverPageColorIds() const override { return {}; }
    QList<int32_t> PageLayoutNumbers() const override { return {}; }
    // Counts the lock and reports success, as the count is above 0 after the increment.
    bool BeginDocumentChange() override { return ++Locks > 0; }
    void EndDocumentChange() override { ++Unlocks; }
    std::unique_ptr<IBookWizardInput> NewWizardInput() override
    {
        ++Inputs;
        return std::make_unique<FakeInput>(&Builds);
    }
    void FinishGeneratedBook() override { ++Finished; }
};

// The editor's side of the window: the lock over the whole run, a chosen format opened on the
// photo book page outside the lock and without the page's own wizard start, the build into the
// editor's input of the book there is now.
TEST_F(WizardBaseTest, EditorHostLocksAppliesAFormatAndBuilds)
{
    FakeEditor editor;
    std::vector<std::pair<int32_t, bool>> actions; // action, auto start switch at that time
    // The callback refers to locals of this test, while App belongs to the fixture and lives
    // longer. That is why it is cleared at the end.
    App.ActionCallback = [&](int32_t action, const QStringList&) {
        actions.emplace_back(action, editor.AutoSwitch);
        EXPECT_FALSE(editor.Locked());
        return true;
    };
    {
        // The inner scope ends the host's life before the final checks, since its destructor is
        // what gives back the last lock.
        TEditorWizardHost host(App, editor);
        EXPECT_EQ(host.Editor(), &editor);
        EXPECT_TRUE(editor.Locked());
        ASSERT_NE(host.BookInput(), nullptr);
        EXPECT_FALSE(host.CoverHasFramesOrText()); // no real book

        host.ApplyFormat("Photobooks/A4");
        EXPECT_EQ(editor.Product, QByteArray("Photobooks/A4"));
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].first, kActPhotobookEditorFrame);
        // The switch was off while the action ran and is on again afterwards, so the page's own
        // start is held back for this one action only.
        EXPECT_FALSE(actions[0].second);
        EXPECT_TRUE(editor.AutoSwitch);
        EXPECT_TRUE(editor.Locked());
        // One lock from the constructor and one taken again after the action. Locked is true with
        // 2 locks against 1 unlock, and the destructor brings the unlocks to 2.
        EXPECT_EQ(editor.Locks, 2);
        // The new book's input replaced the old one's.
        EXPECT_EQ(editor.Inputs, 2);

        host.BuildBook();
        EXPECT_EQ(editor.Builds, 1);
        // No format: nothing happens.
        host.ApplyFormat({});
        EXPECT_EQ(actions.size(), 1u);
    }
    EXPECT_FALSE(editor.Locked());
    EXPECT_EQ(editor.Locks, editor.Unlocks);
    App.ActionCallback = nullptr;
}

// Replaces the window: a run is counted through a pointer, as the dialog itself is handed over to
// the caller, and it ends at once with 1 and both output flags false.
struct FakeDialog : IWizardDialog {
    int* Runs;
    explicit FakeDialog(int* runs) : Runs(runs) {}
    int Run(IWizardHost&, bool, bool& skipped, bool& changed) override
    {
        ++*Runs;
        skipped = false;
        changed = false;
        return 1;
    }
};

class StartWizardTest : public WizardBaseTest {
protected:
    void SetUp() override
    {
        WizardBaseTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // Points the registry at a file in the test's own temporary directory, so real settings
        // are neither read nor changed and no value carries over between tests. It is in place
        // before the configuration is created.
        SetRegistryFileNameForTests(m_dir.filePath(QStringLiteral("registry.ini")));
        App.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                            "Software\\DemoLab\\Account\\", QByteArray());
        // The factory is reached through a function returning a reference and outlives the
        // fixture. The lambda holds this, so TearDown has to clear it.
        WizardDialogFactory() = [this] { return std::make_unique<FakeDialog>(&Runs); };
    }
    void TearDown() override
    {
        WizardDialogFactory() = nullptr;
        // The configuration goes while the registry still points at the test file; the file name
        // is reset after it.
        App.RegConfig.reset();
        SetRegistryFileNameForTests({});
    }
    QTemporaryDir m_dir;
    FakeEditor Editor;
    int Runs = 0;
};

TEST_F(StartWizardTest, SwitchedOffStopsOnlyTheImplicitStart)
{
    App.RegConfig->SetValue(QByteArray("ShowPhotobookWizard"), QByteArray("false"));
    // Being switched off counts as success, not as a failure: the answer is true although no
    // dialog ran.
    EXPECT_TRUE(StartWizard(App, Editor, 1, false));
    EXPECT_EQ(Runs, 0);
    EXPECT_TRUE(StartWizard(App, Editor, 1, true));
    EXPECT_EQ(Runs, 1);
    // Both calls together give one lock, one unlock and one finish, all from the explicit start.
    // The implicit one returned before touching the editor's document.
    EXPECT_EQ(Editor.Locks, 1);
    EXPECT_EQ(Editor.Unlocks, 1);
    EXPECT_EQ(Editor.Finished, 1);
}

TEST_F(StartWizardTest, OtherPriceModelIsAnInternalError)
{
    // The parameter is checked even for an explicit start, and before the document is locked, so
    // there is nothing to undo when it is refused.
    EXPECT_FALSE(StartWizard(App, Editor, 0, true));
    EXPECT_EQ(Runs, 0);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, "Photo Album Assistant: internal error, invalid parameter");
    EXPECT_EQ(Editor.Locks, 0);
}

TEST_F(StartWizardTest, NoDialogRegisteredAnswersFalse)
{
    // Takes away the factory set in SetUp. The start then reports failure through its result
    // alone, without asking the user anything.
    WizardDialogFactory() = nullptr;
    EXPECT_FALSE(StartWizard(App, Editor, 1, true));
    EXPECT_TRUE(Asked.empty());
}

} // namespace
} // namespace woc::test
