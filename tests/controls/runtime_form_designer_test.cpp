// The run-time form designer on a test form registered in the layout cache: switching on, the
// keys that move, resize and anchor, the selection rules, created controls, guidelines that let
// clicks through, and the add-control dialog's checks. Messages go to the scripted dialogs.
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/form_config.h"
#include "controls/designer/ecc_dialog.h"
#include "controls/designer/runtime_form_designer.h"
#include "controls/geometry/control_geometry.h"
#include "controls/base/ec_text_controls.h"
#include "app/core/reg_configuration.h"
#include "foundation/files/registry.h"
#include "foundation/log/debug_config.h"
#include "foundation/xml/xml_dom.h"

#include "skin_fixture.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

#include <functional>
#include <optional>

namespace woc::test {
namespace {

// Drives the designer as a user would, with keys and clicks sent to a small real form, and reads
// the result from the controls, the cached layouts and the saved Forms.dat. F6 toggles the
// designer: the first press starts editing, changes gather in the layout cache, and the second
// press writes them, so a loop must end each row with F6 before it builds the next form. Questions
// take two ways: names, styles and the create dialog go through the scripted prompts, message
// boxes through the dialogs that record their texts in Asked. The last tests use the
// create-control dialog alone, without a designer.
QStringList Messages(const std::vector<TAskedDialog>& asked)
{
    QStringList texts;
    for (const TAskedDialog& dialog : asked)
        texts << dialog.Text;
    return texts;
}

// Answers the designer's questions as the test scripts them; an unscripted question is cancelled.
class TScriptedPrompts final : public IDesignerPrompts {
public:
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        // An empty std::function throws when called, so it is tested first; false is what a
        // cancelled query returns.
        return Input && Input(caption, prompt, value);
    }
    bool RunCreateDialog(TCreateECCDialog& dialog) override { return Create && Create(dialog); }
    std::optional<QByteArray> ChooseStyle(const QList<QByteArray>& names, const QByteArray& current, QWidget*) override
    {
        // No value stands for a cancelled choice, which differs from choosing an empty style name.
        return Style ? Style(names, current) : std::nullopt;
    }

    // Tests set these after the designer was made; that works because it was given this very
    // object as an interface and not a copy.
    std::function<bool(const QString& caption, const QString& prompt, QString& value)> Input;
    std::function<bool(TCreateECCDialog& dialog)> Create;
    std::function<std::optional<QByteArray>(const QList<QByteArray>& names, const QByteArray& current)> Style;
};

// Keeps one designer, one layout cache and one set of prompts for the whole test, while BuildForm
// may replace the form many times.
class DesignerTest : public SkinTest {
protected:
    DesignerTest()
    {
        // The layout cache is reached through a global pointer, so it has to point to this test's
        // list before a form is read or built.
        SetFormLayoutList(&Layouts);
        // Debug mode lets a form register itself when it applies its layout. The tests read the
        // saved Forms.dat back as plain text, which is why encryption is turned off.
        WriteFile(DataPath("Debug.cfg"), "DebugMode=1\nDisableEncrypting=1\n");
        LoadDebugConfig(DataPath("Debug.cfg"));
        // A filter on the application sees events before the widgets do, so keys and clicks reach
        // the designer whichever control they are sent to.
        qApp->installEventFilter(&Designer);
    }
    ~DesignerTest() override
    {
        // The order matters: first the designer stops hearing events, then the form is destroyed,
        // and only then is the global list cleared, since the members themselves die after this
        // body.
        qApp->removeEventFilter(&Designer);
        Form.reset();
        SetFormLayoutList(nullptr);
        ResetDebugConfig();
    }
    // Replaces the whole Forms.dat and reads it again; whatever an earlier F6 saved is gone
    // afterwards.
    void ReadForms(const QByteArray& forms)
    {
        WriteFile(DataPath("Forms.dat"), "<FormConfig>" + forms + "</FormConfig>");
        Manager.ReloadDesign();
    }
    // "TTestForm", 400 x 300: Label1 (10, 20, 80 x 20), Button1 (10, 60, 80 x 25) anchored left
    // and right, Panel1 (200, 10, 180 x 120) and, when `withFrame`, the frame "TTestFrame" at
    // (10, 150) holding FrameLabel. Shown and active; `readForms` registers both classes first;
    // a form that applies its layout is registered in debug mode anyway.
    void BuildForm(bool readForms = true, bool withFrame = false, bool applyLayout = true)
    {
        if (readForms)
            ReadForms(R"(<form name="TTestForm"/><form name="TTestFrame"/>)");
        // The new form exists before the assignment deletes the old one together with its
        // controls. The pointers to those controls are set again below.
        Form = std::make_unique<QWidget>();
        // The class name is the key of the layout; the object name set next is separate and
        // appears in the language keys, as in Forms.TestForm.Label1.Caption.
        MarkAsForm(Form.get(), QStringLiteral("TTestForm"));
        Form->setObjectName(QStringLiteral("TestForm"));
        Form->resize(400, 300);
        Label1 = new TECLabel(Form.get());
        Label1->setObjectName(QStringLiteral("Label1"));
        SetBounds(Label1, {10, 20, 80, 20});
        Button1 = new TECButton(Form.get());
        Button1->setObjectName(QStringLiteral("Button1"));
        SetBounds(Button1, {10, 60, 80, 25});
        // The only control with anchors of its own here; the anchor and information tests rely on
        // this start.
        SetAnchors(Button1, akLeft | akTop | akRight);
        Panel1 = new TECPanel(Form.get());
        Panel1->setObjectName(QStringLiteral("Panel1"));
        SetBounds(Panel1, {200, 10, 180, 120});
        if (withFrame) {
            Frame = new QWidget(Form.get());
            MarkAsFrame(Frame, QStringLiteral("TTestFrame"));
            Frame->setObjectName(QStringLiteral("Frame1"));
            SetBounds(Frame, {10, 150, 180, 100});
            FrameLabel = new TECLabel(Frame);
            FrameLabel->setObjectName(QStringLiteral("FrameLabel"));
            SetBounds(FrameLabel, {5, 5, 60, 20});
            // The frame has a class and a layout of its own, applied before that of the form
            // around it.
            if (applyLayout)
                ApplyStoredFormLayout(Frame, 0);
        }
        // Comes after the controls are made and named, because stored entries find their control
        // by its name.
        if (applyLayout)
            ApplyStoredFormLayout(Form.get(), 1);
        Form->show();
        Form->activateWindow();
        // Waits until the window system has really activated the form. A failed ASSERT leaves only
        // this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    // Sends press and release to the form itself; which control is meant is decided by the
    // designer's selection.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Form.get(), Qt::Key(key), modifiers);
    }
    void Click(QWidget* control, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A point close to the corner hits the control itself: children placed inside Panel1 start
        // at 5 or 10 pixels.
        QTest::mouseClick(control, Qt::LeftButton, modifiers, QPoint(2, 2));
    }
    QStringList Messages() const { return test::Messages(Asked); }
    // Looks into the cache, not the file: it shows edits before they are saved, and gives nullptr
    // when the form or the control has no entry.
    TPropertyList* StoredList(const char* form, const char* control)
    {
        TFormConfig* config = Layouts.Find(QLatin1String(form));
        return config ? config->FindControl(QLatin1String(control)) : nullptr;
    }
    QByteArray SavedForms()
    {
        // Read as raw bytes, so tests can look for exact attributes; a file that cannot be opened
        // gives an empty array.
        QFile file(QDir(Manager.GetFormsRoot()).filePath(QStringLiteral("Forms.dat")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TFormLayoutList Layouts;
    TScriptedPrompts Prompts;
    // Declared after Layouts and Prompts, so it is built after them and destroyed before them.
    TRuntimeFormDesigner Designer{&App, Prompts};
    std::unique_ptr<QWidget> Form;
    TECLabel* Label1 = nullptr;
    TECButton* Button1 = nullptr;
    TECPanel* Panel1 = nullptr;
    QWidget* Frame = nullptr;
    TECLabel* FrameLabel = nullptr;
};

TEST_F(DesignerTest, F6OnAnUnregisteredFormShowsTheMessageAndStaysOff)
{
    // The layout is not applied either, since in debug mode that alone would register the form.
    BuildForm(false, false, false);
    Key(Qt::Key_F6);
    EXPECT_FALSE(Designer.Active());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("This window can not be edited: Unregistered form.")});
    // Keys of a form that is not designed reach it as before.
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Label1->pos(), QPoint(10, 20));
}

TEST_F(DesignerTest, CtrlRightMovesOnePixelAndF6WritesItToAPlainFormsFile)
{
    BuildForm();
    Key(Qt::Key_F6);
    ASSERT_TRUE(Designer.Active());
    // Switching on selects the form's first control without a click.
    EXPECT_EQ(Designer.CurrentControl(), Label1);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Label1->pos(), QPoint(11, 20));
    Key(Qt::Key_F6);
    EXPECT_FALSE(Designer.Active());
    // Saving a change needs no question and raises no message.
    EXPECT_TRUE(Asked.empty()) << Messages().join(u'|').toStdString();

    // Parsing the bytes directly also proves that the file was written unencrypted.
    const auto document = TXMLDocument::Parse(SavedForms());
    ASSERT_TRUE(document);
    bool found = false;
    for (TXMLNode form = document->DocumentElement().FirstChild(); !form.IsNull(); form = form.NextSibling()) {
        // The file may hold TTestFrame as well; only the edited form matters here.
        if (form.GetAttribute("name") != QLatin1String("TTestForm"))
            continue;
        for (TXMLNode control = form.FirstChild(); !control.IsNull(); control = control.NextSibling()) {
            EXPECT_EQ(control.GetAttribute("name"), QStringLiteral("Label1")) << "only the moved control is written";
            EXPECT_EQ(control.GetAttribute("left"), QStringLiteral("11"));
            // Only changed properties are written: left went from 10 to 11, top is still the
            // designed 20.
            EXPECT_FALSE(control.HasAttribute("top"));
            // Without this flag the test would pass with an empty file, as the loops would check
            // nothing.
            found = true;
        }
    }
    EXPECT_TRUE(found) << SavedForms().toStdString();

    // A form made afterwards gets the stored place.
    Manager.ReloadDesign();
    // Called with false, because ReadForms would overwrite the file just saved. After the reload
    // the 11 can only come from that file.
    BuildForm(false);
    EXPECT_EQ(Label1->pos(), QPoint(11, 20));
}

TEST_F(DesignerTest, EditsAfterAnF5ReloadAreStillSaved)
{
    BuildForm();
    Key(Qt::Key_F6);
    Key(Qt::Key_F5);
    EXPECT_TRUE(Designer.Active());
    // The edit comes after the reload, so it has to land in the layout that F6 saves and not in
    // one the reload has replaced.
    Key(Qt::Key_Right, Qt::ControlModifier);
    Key(Qt::Key_F6);
    // Compared as text, so this also fixes that left follows the name directly, with nothing else
    // in between.
    EXPECT_TRUE(SavedForms().contains(R"(<control name="Label1" left="11")")) << SavedForms().toStdString();
}

TEST_F(DesignerTest, ArrowKeysWithModifiersMoveOrResizeTheSelection)
{
    // Label1 starts at 10, 20 with 80 x 20. Ctrl moves by 1, Ctrl+Shift by 10 and Shift alone
    // resizes by 1: Ctrl+Shift+Left goes from x = 10 to 0, Shift+Right from width 80 to 81.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QRect bounds;
    } cases[] = {
        {Qt::Key_Right, Qt::ControlModifier, {11, 20, 80, 20}},
        {Qt::Key_Up, Qt::ControlModifier, {10, 19, 80, 20}},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, {0, 20, 80, 20}},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, {10, 30, 80, 20}},
        {Qt::Key_Right, Qt::ShiftModifier, {10, 20, 81, 20}},
        {Qt::Key_Left, Qt::ShiftModifier, {10, 20, 79, 20}},
        {Qt::Key_Up, Qt::ShiftModifier, {10, 20, 80, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << int(c.modifiers));
        // Rebuilt for each row, with an empty layout, so that every key starts from the same
        // bounds.
        BuildForm();
        Key(Qt::Key_F6);
        ASSERT_EQ(Designer.CurrentControl(), Label1);
        Key(c.key, c.modifiers);
        EXPECT_EQ(Label1->geometry(), c.bounds);
        TPropertyList* list = StoredList("TTestForm", "Label1");
        ASSERT_NE(list, nullptr);
        // Looked at before F6, while the change is still waiting to be saved.
        EXPECT_TRUE(list->HasChanges());
        Key(Qt::Key_F6);
    }
}

TEST_F(DesignerTest, AnchorKeysSetTheButtonsSideAndToggleOtherControls)
{
    // A button has one side only: L on left and right leaves left, R on left replaces it, and L on
    // left again changes nothing. Other controls toggle the single anchor: L takes left away from
    // a label and the next L brings it back.
    struct Case {
        const char* control;
        TAnchors before;
        int key;
        TAnchors after;
    } cases[] = {
        {"Button1", akLeft | akTop | akRight, Qt::Key_L, akLeft | akTop},
        {"Button1", akLeft | akTop, Qt::Key_L, akLeft | akTop},
        {"Button1", akLeft | akTop, Qt::Key_R, akRight | akTop},
        {"Button1", akLeft | akTop, Qt::Key_B, akLeft | akBottom},
        {"Label1", akLeft | akTop, Qt::Key_L, akTop},
        {"Label1", akTop, Qt::Key_L, akLeft | akTop},
        {"Label1", akLeft | akTop, Qt::Key_R, akLeft | akTop | akRight},
        {"Label1", akLeft | akTop, Qt::Key_B, akLeft | akTop | akBottom},
        {"Label1", akLeft | akTop, Qt::Key_T, akLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.control << " " << int(c.before) << " " << c.key);
        BuildForm();
        QWidget* control = Form->findChild<QWidget*>(QLatin1String(c.control));
        // Set before the designer starts, so that this is the state against which a change is
        // measured.
        SetAnchors(control, c.before);
        Key(Qt::Key_F6);
        Click(control);
        ASSERT_EQ(Designer.CurrentControl(), control);
        Key(c.key);
        EXPECT_EQ(GetAnchors(control), c.after);
        TPropertyList* list = StoredList("TTestForm", c.control);
        ASSERT_NE(list, nullptr);
        // The list carries the resulting anchors in any case; whether they count as changed is a
        // separate flag, checked next.
        EXPECT_EQ(list->Anchors, c.after);
        // The second row ends where it began, so its anchors must not be marked for saving.
        EXPECT_EQ(list->Has(pfAnchors), c.before != c.after);
        Key(Qt::Key_F6);
    }
}

TEST_F(DesignerTest, ColourCyclesBackAfterFourPressesAndFontSizeStaysWithinItsLimits)
{
    BuildForm();
    Key(Qt::Key_F6);
    // Taken before the first press; the fourth colour of the cycle has to be this one again.
    const uint32_t start = Designer.HighlightColor();
    std::vector<uint32_t> seen;
    for (int i = 0; i < 4; ++i) {
        Key(Qt::Key_C);
        seen.push_back(Designer.HighlightColor());
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x00FFFF, 0x0000FF}));
    EXPECT_EQ(Designer.HighlightColor(), start);
    // The limits 8 and 36 are 28 steps apart, so 40 presses reach the end from any size between
    // them and then push against it.
    for (int i = 0; i < 40; ++i)
        Key(Qt::Key_Z);
    EXPECT_EQ(Designer.InfoFontSize(), 36);
    for (int i = 0; i < 40; ++i)
        Key(Qt::Key_U);
    EXPECT_EQ(Designer.InfoFontSize(), 8);
    // One more step shows that a size at its limit is not stuck there.
    Key(Qt::Key_Z);
    EXPECT_EQ(Designer.InfoFontSize(), 9);
}

TEST_F(DesignerTest, ShiftClickKeepsTheSelectionInOneFrameAndStyleNeedsOneClass)
{
    BuildForm(true, true);
    Key(Qt::Key_F6);
    Click(Label1);
    Click(FrameLabel, Qt::ShiftModifier);
    // FrameLabel belongs to another frame than Label1, so the Shift-click adds nothing and leaves
    // the selection as it was.
    EXPECT_EQ(Designer.Selection(), QList<QWidget*>{Label1});
    Click(Button1, Qt::ShiftModifier);
    // The selection keeps the order of the clicks, and the control added last becomes the current
    // one.
    EXPECT_EQ(Designer.Selection(), (QList<QWidget*>{Label1, Button1}));
    EXPECT_EQ(Designer.CurrentControl(), Button1);

    // A label and a button have no styles in common, so the question for a style never comes.
    Key(Qt::Key_S);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral(
                              "This function can only be used for multiple controls if all controls are of the same type.")});
    // Single-control functions refuse a multiple selection.
    Key(Qt::Key_W);
    EXPECT_EQ(Messages().last(), QStringLiteral("This function can not be used with multiple controls. Select one control only."));
    // Shift-click on a selected control takes it out again.
    Click(Button1, Qt::ShiftModifier);
    EXPECT_EQ(Designer.Selection(), QList<QWidget*>{Label1});

    // A plain click in the frame makes the frame current.
    Click(FrameLabel);
    // Unlike the Shift-click above, a plain click may leave the frame; it starts a new selection
    // there.
    EXPECT_EQ(Designer.CurrentFrame(), Frame);
    EXPECT_EQ(Designer.Selection(), QList<QWidget*>{FrameLabel});
    Key(Qt::Key_F6);
}

TEST_F(DesignerTest, GuidelinesLieOnAnOverlayThatClicksPassThrough)
{
    BuildForm();
    Key(Qt::Key_F6);
    Key(Qt::Key_G);
    ASSERT_EQ(Designer.GuidelineControl(), Label1);
    QWidget* overlay = Designer.GuidelineOverlay();
    ASSERT_NE(overlay, nullptr);
    // This attribute is what keeps the form usable: the overlay covers all of it and would
    // otherwise take every click.
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(overlay->geometry(), Form->rect());
    // The widget under the point is the control, not the overlay.
    const QPoint inside = Button1->geometry().center();
    // childAt skips widgets that are transparent for the mouse, so the overlay must not be found
    // here.
    EXPECT_EQ(Form->childAt(inside), Button1);
    // Sent to the form with a position and not to the button, so the designer has to find the
    // control under the point itself.
    QTest::mouseClick(Form.get(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(Designer.CurrentControl(), Button1);
    Key(Qt::Key_G);
    EXPECT_NE(Designer.GuidelineControl(), nullptr) << "G on another control moves the guidelines to it";
    // The guidelines now belong to the current control, so this press switches them off and the
    // overlay goes with them.
    Key(Qt::Key_G);
    EXPECT_EQ(Designer.GuidelineControl(), nullptr);
    EXPECT_EQ(Designer.GuidelineOverlay(), nullptr);
    Key(Qt::Key_F6);
}

TEST_F(DesignerTest, NCreatesALabelThatIsSavedAndShiftDRemovesIt)
{
    BuildForm();
    Key(Qt::Key_F6);
    // N needs a windowed, named parent.
    Key(Qt::Key_N);
    // value(0) gives an empty text when there was no message, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(Messages().value(0), QStringLiteral("The selected control cannot contain other controls."));
    Click(Panel1);
    // Fills in the dialog in place of a user and closes it through its own check, so the designer
    // gets only input the dialog accepts.
    Prompts.Create = [](TCreateECCDialog& dialog) {
        dialog.EditName->SetWideText(QStringLiteral("Hint1"));
        dialog.EditText->SetWideText(QStringLiteral("{HINT_TEXT}"));
        return dialog.FormCloseQuery(true);
    };
    Key(Qt::Key_N);
    auto* made = Panel1->findChild<TECLabel*>(QStringLiteral("Hint1"));
    ASSERT_NE(made, nullptr);
    // The dialog asks for no size; a new label starts with this one.
    EXPECT_EQ(made->size(), QSize(100, 20));
    EXPECT_EQ(Designer.CurrentControl(), made);
    // The mark tells created controls from designed ones; only the former can be removed later.
    EXPECT_TRUE(Designer.InfoLines().contains(QStringLiteral("This control was added by RFD")));
    EXPECT_TRUE(Designer.InfoLines().contains(QStringLiteral("Language-ID: Texts.dat -> {HINT_TEXT}")));
    Key(Qt::Key_F6);
    const QByteArray saved = SavedForms();
    // Class, parent and text are what is needed to make the control again when the form is next
    // built.
    EXPECT_TRUE(saved.contains(R"(CreateControlClass="TECLabel")")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(R"(ParentName="Panel1")")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(R"(Text="{HINT_TEXT}")")) << saved.toStdString();

    // A designed control cannot be removed; the created one can, after Yes.
    Key(Qt::Key_F6);
    // Drops the earlier message, so the next comparison sees only the refusal.
    Asked.clear();
    Click(Label1);
    Key(Qt::Key_D, Qt::ShiftModifier);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("This control was not created by RFD and can not be removed.")});
    EXPECT_NE(Form->findChild<QWidget*>(QStringLiteral("Label1")), nullptr);
    Click(made);
    Asked.clear();
    // From here on the question is answered with Yes.
    InstallScriptedDialogs(App, Asked, {kMrYes});
    Key(Qt::Key_D, Qt::ShiftModifier);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Do you want to remove the selected control?")});
    // A widget removed with deleteLater lives until the event loop handles it. This handles all
    // waiting deletions now; until then findChild could still return the control.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Panel1->findChild<QWidget*>(QStringLiteral("Hint1")), nullptr);
    // The cached entry has to go too, or the next save would write the control again.
    EXPECT_EQ(StoredList("TTestForm", "Hint1"), nullptr);
    Key(Qt::Key_F6);
    EXPECT_FALSE(SavedForms().contains("Hint1"));
}

TEST_F(DesignerTest, AClickSelectsTheNamedControlUnderItDisabledOnesIncluded)
{
    struct Case {
        const char* clicked; // a child of Panel1 without name when empty
        bool disable;
        const char* selected;
    } cases[] = {{"Button1", true, "Button1"}, {"Label1", false, "Label1"}, {"", false, "Panel1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        BuildForm();
        // Has no object name and so cannot be stored; the click must go up to the nearest named
        // parent, Panel1.
        auto* unnamed = new QWidget(Panel1);
        SetBounds(unnamed, {10, 10, 40, 40});
        unnamed->show();
        // The empty name in the table stands for the unnamed child, which cannot be looked up.
        QWidget* clicked = *c.clicked ? Form->findChild<QWidget*>(QLatin1String(c.clicked)) : unnamed;
        // A disabled widget drops mouse events in its own handling, but a filter on the
        // application still sees them before that.
        clicked->setEnabled(!c.disable);
        Key(Qt::Key_F6);
        Click(clicked);
        ASSERT_NE(Designer.CurrentControl(), nullptr);
        EXPECT_EQ(Designer.CurrentControl()->objectName(), QLatin1String(c.selected));
        Key(Qt::Key_F6);
    }
}

TEST_F(DesignerTest, TheInformationNamesTheTextKeyAndThePageOfTheControl)
{
    BuildForm();
    auto* help = new QTextBrowser(Form.get());
    help->setObjectName(QStringLiteral("Help"));
    SetBounds(help, {10, 200, 100, 50});
    WriteFile(DataPath("Help.htm"), "<p>x</p>");
    // The page is in the test's data folder, so the information shows its path as {Data}\Help.htm.
    help->setSource(QUrl::fromLocalFile(DataPath("Help.htm")));
    help->show();
    // A language key is made of Forms, the form's object name, the control's name and the
    // property: Forms.TestForm.Label1.Caption. The anchors "TLR" are the top, left and right that
    // BuildForm gave Button1.
    struct Case {
        QWidget* control;
        const char* line;
    } cases[] = {{Label1, "Language-ID: Forms.TestForm.Label1.Caption"},
                 {Button1, "Language-ID: Forms.TestForm.Button1.Caption"},
                 {Button1, "Anchors:  TLR"},
                 {Label1, "Coordinates: 10, 20, 80, 20"},
                 {help, "HTML-Page: {Data}\\Help.htm"}};
    Key(Qt::Key_F6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Click(c.control);
        EXPECT_TRUE(Designer.InfoLines().contains(QLatin1String(c.line))) << Designer.InfoLines().join(u'|').toStdString();
        EXPECT_FALSE(Designer.InfoLines().contains(QStringLiteral("*** CURRENT CONTROL IS INVISIBLE ***")));
    }
    // V hides the control, and the information warns about it.
    Click(Label1);
    Key(Qt::Key_V);
    // isHidden asks about the control itself, while isVisible would also be false under a hidden
    // parent.
    EXPECT_TRUE(Label1->isHidden());
    // The hidden control stays selected, so it can still be edited, and the warning explains why
    // it cannot be seen.
    EXPECT_TRUE(Designer.InfoLines().contains(QStringLiteral("*** CURRENT CONTROL IS INVISIBLE ***")));
    Key(Qt::Key_F6);
    EXPECT_TRUE(SavedForms().contains(R"(visible="false")")) << SavedForms().toStdString();
}

TEST_F(DesignerTest, ItsSettingsAreKeptInTheRegistryConfiguration)
{
    // Sends the registry access to a file in the test's folder, so no real settings are touched.
    SetRegistryFileNameForTests(DataPath("registry.ini"));
    // Both configurations are made with the same keys, so the second one finds what the first one
    // stored.
    auto makeConfig = [] {
        return std::make_unique<TRegConfiguration>("Software\\DesignerTest\\", "Software\\DesignerTest\\Account\\",
                                                   QByteArray());
    };
    App.RegConfig = makeConfig();
    BuildForm();
    Key(Qt::Key_F6);
    Key(Qt::Key_C);
    Key(Qt::Key_Z);
    Key(Qt::Key_A);
    Key(Qt::Key_F6);
    // Destroyed before the second is made, so the values read below come from the storage and not
    // from a shared object.
    App.RegConfig.reset();

    auto config = makeConfig();
    // Not installed as an event filter; it exists only to load the settings.
    TRuntimeFormDesigner next(&App, Prompts);
    // The default before loading, so the next check proves that LoadSettings brought the colour.
    EXPECT_EQ(next.HighlightColor(), 0x0000FFu);
    next.LoadSettings(*config);
    // One press of C gives the first colour of the cycle.
    EXPECT_EQ(next.HighlightColor(), 0xFF0000u);
    EXPECT_EQ(next.InfoFontSize(), 13);
    EXPECT_TRUE(next.AutoPlaceInfoWindow());
    // Given up while the file name still holds, before the registry goes back to its usual place.
    config.reset();
    SetRegistryFileNameForTests({});
}

TEST_F(DesignerTest, SingleControlFunctionsRefuseControlsTheyDoNotApplyTo)
{
    struct Case {
        const char* control;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* message;
    } cases[] = {
        {"Label1", Qt::Key_I, Qt::NoModifier, "The selected control is not a TECButton."},
        {"Button1", Qt::Key_W, Qt::NoModifier, "WordWrap is not available for current control."},
        {"Label1", Qt::Key_T, Qt::ShiftModifier,
         "This function is only available for controls created with the Runtime Form Designer by the 'N' function."},
        {"Label1", Qt::Key_N, Qt::NoModifier, "The selected control cannot contain other controls."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        BuildForm();
        Key(Qt::Key_F6);
        // Every row selects exactly one control, so what is refused is its class or origin and not
        // a multiple selection.
        Click(Form->findChild<QWidget*>(QLatin1String(c.control)));
        // Cleared after the click, so that only the message of the key is compared.
        Asked.clear();
        Key(c.key, c.modifiers);
        EXPECT_EQ(Messages(), QStringList{QLatin1String(c.message)});
        EXPECT_TRUE(Designer.Active()) << "the designer goes on after its message";
        Key(Qt::Key_F6);
    }
}

TEST_F(DesignerTest, SGivesEverySelectedControlOfOneClassTheChosenStyle)
{
    // Two label styles and one button style: the choice offered for labels must hold the first two
    // and not "B".
    ReadSheet(R"(<label style="Plain"/><label style="Headline"/><button style="B"/>)");
    BuildForm(true, true);
    auto* second = new TECLabel(Form.get());
    second->setObjectName(QStringLiteral("Label2"));
    SetBounds(second, {10, 100, 80, 20});
    // A child added to a form that is already shown stays hidden until it is shown itself.
    second->show();
    Key(Qt::Key_F6);
    Click(Label1);
    Click(second, Qt::ShiftModifier);
    QList<QByteArray> offered;
    // Records what was offered and answers in place of the user.
    Prompts.Style = [&offered](const QList<QByteArray>& names, const QByteArray&) {
        offered = names;
        return std::optional<QByteArray>("Headline");
    };
    Key(Qt::Key_S);
    EXPECT_TRUE(offered.contains("Headline"));
    EXPECT_FALSE(offered.contains("B"));
    EXPECT_EQ(Label1->Style(), QByteArray("Headline"));
    EXPECT_EQ(second->Style(), QByteArray("Headline"));
    // Not selected, so it keeps its empty style.
    EXPECT_EQ(Button1->Style(), QByteArray());
    EXPECT_TRUE(Asked.empty()) << Messages().join(u'|').toStdString();
    Key(Qt::Key_F6);
    // Once for each of the two labels; a further hit would mean that an unselected control was
    // written too.
    EXPECT_EQ(SavedForms().count(R"(style="Headline")"), 2) << SavedForms().toStdString();
}

TEST_F(DesignerTest, IndividualImageAndWordWrapAreStored)
{
    BuildForm();
    Key(Qt::Key_F6);
    Click(Button1);
    // The answer goes back through the reference; returning true means that it was confirmed.
    Prompts.Input = [](const QString& caption, const QString& prompt, QString& value) {
        EXPECT_EQ(caption, QStringLiteral("RFD"));
        EXPECT_EQ(prompt, QStringLiteral("Please enter the new image ID:"));
        value = QStringLiteral("Images\\Star.png");
        return true;
    };
    Key(Qt::Key_I);
    EXPECT_EQ(Button1->IndivImageID(), QByteArray("Images\\Star.png"));
    Click(Label1);
    // Works on the label, whereas the key before needs a button; that is why the selection changes
    // in between.
    Key(Qt::Key_W);
    EXPECT_TRUE(Label1->WordWrap);
    Key(Qt::Key_F6);
    const QByteArray saved = SavedForms();
    // The path is saved with its single backslash, not escaped: the doubled one above exists only
    // in the C++ literal.
    EXPECT_TRUE(saved.contains(R"(IndivImageID="Images\Star.png")")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(R"(wordwrap="true")")) << saved.toStdString();
}

TEST_F(DesignerTest, TheFormIsResizedOnlyAfterTheConfirmedResizeFeature)
{
    BuildForm();
    Key(Qt::Key_F6);
    // Refused: the answer is not Yes; the arrows still move the control by 10.
    Key(Qt::Key_F);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Do you really want to change the size of the FORM/FRAME?")});
    EXPECT_FALSE(Designer.ResizeFeature());
    Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    // 10 plus the step of 10: with the feature off, Ctrl+Shift+Right is still a move of the
    // control.
    EXPECT_EQ(Label1->x(), 20);

    // Two answers, as two dialogs follow: Yes to the question, then the button that closes the
    // notice.
    InstallScriptedDialogs(App, Asked, {kMrYes, 1});
    Asked.clear();
    Key(Qt::Key_F);
    EXPECT_TRUE(Designer.ResizeFeature());
    EXPECT_EQ(Messages().value(1), QStringLiteral("You can now change the size of the form/frame with Ctrl+Shift+Arrow Keys"));
    Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    // The same keys now change the form, by 1 and not by 10: 400 x 300 becomes 401 x 301.
    EXPECT_EQ(Form->size(), QSize(401, 301));
    // Still the 20 from the first move: the arrows no longer touch the control.
    EXPECT_EQ(Label1->x(), 20);
    Key(Qt::Key_F6);
    const QByteArray saved = SavedForms();
    EXPECT_TRUE(saved.contains(R"(width="401")")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(R"(height="301")")) << saved.toStdString();
}

TEST_F(DesignerTest, KeysWalkTheControlsAndFrames)
{
    BuildForm(true, true);
    // Lies in a panel and not in a frame, so the walk through the form includes it; FrameLabel,
    // inside Frame1, is reached only after Tab.
    auto* inner = new TECLabel(Panel1);
    inner->setObjectName(QStringLiteral("Inner"));
    SetBounds(inner, {5, 5, 50, 20});
    inner->show();
    auto* hidden = new TECLabel(Form.get());
    hidden->setObjectName(QStringLiteral("Hidden"));
    SetBounds(hidden, {5, 270, 50, 20});
    // Hidden by its own flag, which is what PageUp and PageDown look for.
    hidden->hide();
    Key(Qt::Key_F6);
    // The form itself counts as the first frame, so Tab can lead back to it.
    ASSERT_EQ(Designer.Frames(), (QList<QWidget*>{Form.get(), Frame}));
    // Each step starts where the one before ended, so the rows cannot be reordered. The controls
    // of the form follow in the order Label1, Button1, Panel1, Inner, Frame1, Hidden: Left from
    // Label1 wraps to Hidden, and Left again gives Frame1.
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* frame;
        const char* control;
    } steps[] = {
        {Qt::Key_Right, Qt::NoModifier, "TestForm", "Button1"},
        {Qt::Key_Down, Qt::NoModifier, "TestForm", "Panel1"},
        {Qt::Key_Right, Qt::NoModifier, "TestForm", "Inner"},
        {Qt::Key_Escape, Qt::NoModifier, "TestForm", "Panel1"},
        {Qt::Key_Escape, Qt::NoModifier, "TestForm", "Panel1"}, // the form itself is no parent to select
        {Qt::Key_Left, Qt::NoModifier, "TestForm", "Button1"},
        {Qt::Key_PageDown, Qt::NoModifier, "TestForm", "Hidden"},
        {Qt::Key_PageUp, Qt::NoModifier, "TestForm", "Hidden"}, // the only hidden one
        {Qt::Key_Tab, Qt::NoModifier, "Frame1", "FrameLabel"},
        {Qt::Key_Right, Qt::NoModifier, "Frame1", "FrameLabel"}, // alone in its frame
        {Qt::Key_Tab, Qt::ShiftModifier, "TestForm", "Label1"},
        {Qt::Key_Left, Qt::NoModifier, "TestForm", "Hidden"}, // wraps; hidden ones count
        {Qt::Key_Left, Qt::NoModifier, "TestForm", "Frame1"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.key << " -> " << s.control);
        Key(s.key, s.modifiers);
        // Stops the test here, because the lines below use the pointer.
        ASSERT_NE(Designer.CurrentControl(), nullptr);
        EXPECT_EQ(Designer.CurrentFrame()->objectName(), QLatin1String(s.frame));
        EXPECT_EQ(Designer.CurrentControl()->objectName(), QLatin1String(s.control));
        // Walking always replaces the selection; it never adds to it.
        EXPECT_EQ(Designer.Selection().size(), 1);
    }
    EXPECT_TRUE(Asked.empty());
    Key(Qt::Key_F6);
}

TEST_F(DesignerTest, TheHierarchyListsEveryControlAndSelectsTheChosenOne)
{
    BuildForm(true, true);
    // Hidden before the tree is built, to get the visibility note into its entry.
    Label1->hide();
    Key(Qt::Key_F6);
    Key(Qt::Key_H);
    QTreeWidget* tree = nullptr;
    // The hierarchy is a window of its own, so it is found by its title among the top-level
    // windows.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == QLatin1String("Control Hierarchy"))
            tree = qobject_cast<QTreeWidget*>(window);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("TestForm"));
    QStringList texts;
    QTreeWidgetItem* buttonItem = nullptr;
    // Only the direct entries under the form are read: the frame is listed here with its number of
    // components, not its label.
    for (int i = 0; i < root->childCount(); ++i) {
        texts << root->child(i)->text(0);
        // Compares the start only, since class and owner follow the name in the text.
        if (root->child(i)->text(0).startsWith(QLatin1String("Button1")))
            buttonItem = root->child(i);
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Label1 (TECLabel), Owner: TestForm (TTestForm)  [**Visible = False**]")))
        << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Frame1 (FRAME with 1 Components)"))) << texts.join(u'|').toStdString();
    ASSERT_NE(buttonItem, nullptr);
    // Sends the signal that activating an entry would send, without needing the item's place on
    // the screen.
    Q_EMIT tree->itemActivated(buttonItem, 0);
    EXPECT_EQ(Designer.CurrentControl(), Button1);
    Key(Qt::Key_F6);
    // Switching the designer off closes the hierarchy as well.
    EXPECT_FALSE(tree->isVisible());
}

TEST(CreateControlDialog, NameKeysAreLettersDigitsUnderscoreBackspaceAndPaste)
{
    // Keys are tested as characters, so Backspace and Paste arrive as the control codes 8 and 22.
    // They must pass or the field could not be edited; of the letters only the unaccented ones do.
    const struct {
        char16_t key;
        bool passes;
    } cases[] = {{u'a', true}, {u'Z', true}, {u'0', true}, {u'9', true}, {u'_', true}, {8, true}, {22, true},
                 {u' ', false}, {u'-', false}, {u'.', false}, {u'\u00e4', false}, {3, false}, {u'{', false}};
    for (const auto& c : cases) {
        // Shown as a number, since some of the keys have no printable form.
        SCOPED_TRACE(int(c.key));
        EXPECT_EQ(IsControlNameKey(c.key), c.passes);
    }
}

// Needs the scripted dialogs of the base fixture but neither a designer nor a shown form.
class CreateControlDialogTest : public SkinTest {};

TEST_F(CreateControlDialogTest, CloseQueryChecksInOrderAndEmptiesTheOtherField)
{
    QWidget frame;
    MarkAsFrame(&frame, QStringLiteral("TTestFrame"));
    auto* panel = new TECPanel(&frame);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* button = new TECButton(&frame);
    button->setObjectName(QStringLiteral("Button1"));
    // The first row breaks several rules at once, yet only the message about the parent appears,
    // so that check comes first. "button1" is refused because of Button1: names are compared
    // without regard to case. The last row is empty throughout but closes, since a cancelled
    // dialog is not checked.
    struct Case {
        const char* parent;
        TCreateECCDialog::TControlType type;
        const char* name;
        const char* resId;
        const char* text;
        bool accepted;
        const char* message; // nullptr: closes
    } cases[] = {
        {"Button1", TCreateECCDialog::ctImage, "", "", "", true, "Images can not be created inside a TECButton."},
        {"Panel1", TCreateECCDialog::ctLabel, "", "", "x", true, "Please enter control name."},
        {"Panel1", TCreateECCDialog::ctLabel, "button1", "", "x", true,
         "There already is a control with that name. Please change control name."},
        {"Panel1", TCreateECCDialog::ctLabel, "New1", "pic.png", "", true, "Please enter label text."},
        {"Panel1", TCreateECCDialog::ctImage, "New1", "", "text", true, "Please enter resource id."},
        {"Button1", TCreateECCDialog::ctLabel, "New1", "pic.png", "Hello", true, nullptr},
        {"Panel1", TCreateECCDialog::ctImage, "New1", "pic.png", "Hello", true, nullptr},
        {"Panel1", TCreateECCDialog::ctLabel, "", "", "", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parent << " " << c.type << " '" << c.name << "'");
        Asked.clear();
        TCreateECCDialog dialog(DataPath("Resources"), frame.findChild<QWidget*>(QLatin1String(c.parent)), &frame);
        // The dialog shows the name of the control that will hold the new one.
        EXPECT_EQ(dialog.Label2->WideCaption(), QLatin1String(c.parent));
        dialog.SetControlType(c.type);
        dialog.EditName->SetWideText(QLatin1String(c.name));
        dialog.EditResId->SetWideText(QLatin1String(c.resId));
        dialog.EditText->SetWideText(QLatin1String(c.text));
        EXPECT_EQ(dialog.FormCloseQuery(c.accepted), c.message == nullptr);
        if (c.message) {
            // Exactly one message: the check stops at the first thing that is wrong.
            ASSERT_EQ(Asked.size(), 1u);
            EXPECT_EQ(Asked[0].Text, QLatin1String(c.message));
        } else {
            EXPECT_TRUE(Asked.empty());
        }
        // Looked at only after an accepted close, because a refused one must leave the input for
        // correction.
        if (!c.message && c.accepted) {
            const bool image = c.type == TCreateECCDialog::ctImage;
            // A label keeps "Hello" and loses "pic.png", an image the other way round, so the
            // caller never gets both.
            EXPECT_EQ(dialog.EditText->WideText().isEmpty(), image);
            EXPECT_EQ(dialog.EditResId->WideText().isEmpty(), !image);
        }
    }
}

TEST_F(CreateControlDialogTest, TheChosenTypeDecidesWhichFieldsAreOpen)
{
    QDir().mkpath(DataPath("Pictures"));
    for (bool folderExists : {false, true}) {
        SCOPED_TRACE(folderExists);
        QWidget frame;
        TCreateECCDialog dialog(folderExists ? DataPath("Pictures") : DataPath("NoSuchFolder"), &frame, &frame);
        // No type has been set yet: the dialog starts as one for a label, with only the text open.
        EXPECT_TRUE(dialog.EditText->isEnabled());
        EXPECT_FALSE(dialog.EditResId->isEnabled());
        EXPECT_FALSE(dialog.Button3->isEnabled());
        dialog.SetControlType(TCreateECCDialog::ctImage);
        EXPECT_FALSE(dialog.EditText->isEnabled());
        EXPECT_TRUE(dialog.EditResId->isEnabled());
        // Browsing needs a folder to start in; without it the resource id can still be typed.
        EXPECT_EQ(dialog.Button3->isEnabled(), folderExists);
    }
}

TEST_F(CreateControlDialogTest, TypedNamesKeepOnlyTheCharactersOfANameOnly)
{
    QWidget frame;
    TCreateECCDialog dialog(DataPath("Pictures"), &frame, &frame);
    QTest::keyClicks(dialog.EditName, QStringLiteral("Logo 2-b.x_y"));
    // Space, hyphen and dot are swallowed one by one as they are typed; the characters around them
    // stay.
    EXPECT_EQ(dialog.EditName->WideText(), QStringLiteral("Logo2bx_y"));
    QTest::keyClick(dialog.EditName, Qt::Key_Backspace);
    // Backspace passes the same key filter, so typing errors can be corrected.
    EXPECT_EQ(dialog.EditName->WideText(), QStringLiteral("Logo2bx_"));
}

TEST_F(CreateControlDialogTest, BrowseTakesOnlyPicturesInsideThePictureFolder)
{
    QDir().mkpath(DataPath("Pictures/Sub"));
    QDir().mkpath(DataPath("Elsewhere"));
    // The content is no real picture; only the place of the file counts here.
    WriteFile(DataPath("Pictures/Sub/Logo.png"), "x");
    WriteFile(DataPath("Elsewhere/Logo.png"), "x");
    // Stands next to the folder, but its path begins with the same letters, so comparing the
    // starts of the paths without a separator would wrongly accept it.
    WriteFile(DataPath("PicturesX.png"), "x");
    // The last row begins inside the picture folder and leaves it through "..", so the path has to
    // be resolved before it is compared.
    struct Case {
        const char* chosen;
        const char* resId;
        bool refused;
    } cases[] = {{"Pictures/Sub/Logo.png", "Sub\\Logo.png", false},
                 {"Elsewhere/Logo.png", "", true},
                 {"PicturesX.png", "", true},
                 {"Pictures/../Elsewhere/Logo.png", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Asked.clear();
        QWidget frame;
        TCreateECCDialog dialog(DataPath("Pictures"), &frame, &frame);
        dialog.SetControlType(TCreateECCDialog::ctImage);
        const QString chosen = DataPath(c.chosen);
        // Takes the place of the file dialog and ignores the folder it is offered.
        dialog.OpenPicture = [&chosen](const QString&) { return chosen; };
        dialog.Button3Click();
        // An accepted file is stored relative to the picture folder and with backslashes; a
        // refused one leaves the field empty.
        EXPECT_EQ(dialog.EditResId->WideText(), QLatin1String(c.resId));
        EXPECT_EQ(Messages(Asked), c.refused ? QStringList{QStringLiteral("Invalid Resource")} : QStringList{});
    }
}

} // namespace
} // namespace woc::test
