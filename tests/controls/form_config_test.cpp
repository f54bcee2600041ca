// The stored form layouts: the relative encoding, anchors text, the frame boundary, created
// labels, visibility text, and a plain save read back onto a fresh form.
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/form_config.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/xml/xml_dom.h"

#include "skin_fixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace woc::test {
namespace {

TEST(FormAnchors, LettersInAnyOrderAndWrittenTopBottomLeftRight)
{
    // Characters outside the set are skipped, so "x-L?" gives left alone. The written order is
    // always T, B, L, R whatever was read: "LTRB" comes back as "TBLR".
    struct Case {
        const char* text;
        TAnchors anchors;
        const char* written;
    } cases[] = {
        {"RB", akRight | akBottom, "BR"}, {"BR", akRight | akBottom, "BR"}, {"LTRB", 0xF, "TBLR"},
        {"", 0, ""},  {"x-L?", akLeft, "L"},  {"lt", 0, ""}, // lower case is not a letter of the set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseAnchors(QString::fromLatin1(c.text)), c.anchors);
        EXPECT_EQ(AnchorsToText(ParseAnchors(QString::fromLatin1(c.text))), QString::fromLatin1(c.written));
    }
}

class FormConfigTest : public SkinTest {
protected:
    FormConfigTest() { SetFormLayoutList(&Layouts); }
    ~FormConfigTest() override
    {
        // The destructor's body runs before Layouts is destroyed, so the registered pointer is
        // taken back while the list still exists.
        SetFormLayoutList(nullptr);
        // The debug settings outlast a test, so a DebugMode=1 left behind would change how later
        // tests create labels and layouts.
        ResetDebugConfig();
    }
    void ReadForms(const QByteArray& forms)
    {
        // Overwrites the forms of an earlier call. The new text counts only after the reload.
        WriteFile(DataPath("Forms.dat"), "<FormConfig>" + forms + "</FormConfig>");
        Manager.ReloadDesign();
    }
    // A form of that class name, 400 x 300, holding the named children.
    std::unique_ptr<QWidget> MakeForm(const char* className, QSize size = {400, 300})
    {
        // A plain QWidget is enough: the layout is found by the name given to MarkAsForm, not by
        // the C++ class.
        auto form = std::make_unique<QWidget>();
        MarkAsForm(form.get(), QString::fromLatin1(className));
        form->resize(size);
        return form;
    }
    QWidget* Child(QWidget* parent, const char* name, QRect bounds, TAnchors anchors = kDefaultAnchors)
    {
        // The parent owns the label and deletes it. A layout finds it by its object name.
        auto* child = new TECLabel(parent);
        child->setObjectName(QLatin1String(name));
        SetBounds(child, bounds);
        SetAnchors(child, anchors);
        return child;
    }
    TFormLayoutList Layouts;
};

TEST_F(FormConfigTest, RightAnchoredLeftIsStoredFromTheRightEdge)
{
    auto form = MakeForm("TTestForm");
    // The form is 400 wide and the label starts at 300, so 400 - 300 = 100 is stored. The distance
    // runs to the label's left side; its width of 50 plays no part.
    QWidget* label = Child(form.get(), "Label", {300, 10, 50, 20}, akTop | akRight);
    TPropertyList list;
    CaptureControl(list, label);
    EXPECT_EQ(list.Left, 100);
    EXPECT_TRUE(list.Has(pfLeft));
    EXPECT_FALSE(list.LRTB);

    ReadForms(R"(<form name="TTestForm"><control name="Label" left="100" anchors="TR"/></form>)");
    auto wider = MakeForm("TTestForm", {500, 300});
    // Starts at the wrong place with default anchors, so both the position and the anchors have to
    // come from the layout. On the 500 wide form the label goes to 500 - 100 = 400.
    QWidget* other = Child(wider.get(), "Label", {0, 10, 50, 20});
    ApplyStoredFormLayout(wider.get(), 0);
    EXPECT_EQ(other->x(), 400);
}

TEST_F(FormConfigTest, StretchedWidthIsStoredAsTheRestWithLrtb)
{
    auto form = MakeForm("TTestForm");
    QWidget* edit = Child(form.get(), "Edit", {10, 10, 380, 20}, akLeft | akTop | akRight);
    TPropertyList list;
    CaptureControl(list, edit);
    // Anchored on both sides, the control stores what the form has left over and not its own
    // width: 400 - 380 = 20. LRTB tells a reader which of the two meanings the number has.
    EXPECT_EQ(list.Width, 20);
    EXPECT_EQ(list.LRTBValue, 2);
    struct Case {
        const char* lrtb;
        int width;
    } cases[] = {{R"(LRTB="2")", 480}, {"", 20}};
    // With LRTB="2" the 20 is the rest, so the width becomes 500 - 20 = 480. Without it the same
    // 20 is the width itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lrtb);
        ReadForms(QByteArray(R"(<form name="TTestForm"><control name="Edit" width="20" anchors="LTR" )") + c.lrtb + "/></form>");
        auto wider = MakeForm("TTestForm", {500, 300});
        QWidget* other = Child(wider.get(), "Edit", {10, 10, 100, 20});
        ApplyStoredFormLayout(wider.get(), 0);
        EXPECT_EQ(other->width(), c.width);
    }
}

TEST_F(FormConfigTest, VisibleOnlyForTrueInAnyCase)
{
    struct Case {
        const char* value;
        bool visible;
    } cases[] = {{"TRUE", true}, {"true", true}, {"1", false}, {"yes", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ReadForms(QByteArray(R"(<form name="TTestForm"><control name="Label" visible=")") + c.value + R"("/></form>)");
        auto form = MakeForm("TTestForm");
        QWidget* label = Child(form.get(), "Label", {0, 0, 10, 10});
        // Starts in the opposite state, so a layout that did nothing would fail. This also shows
        // that an empty value hides the control and does not leave it as it was.
        label->setVisible(!c.visible);
        ApplyStoredFormLayout(form.get(), 0);
        // The form is never shown, so isVisible() would be false for every child; isHidden() tells
        // the child's own setting.
        EXPECT_EQ(!label->isHidden(), c.visible);
    }
}

TEST_F(FormConfigTest, FrameControlsNeverMatchTheFormsLayout)
{
    ReadForms(R"(<form name="TOuter"><control name="Button1" left="77"/></form>)");
    auto form = MakeForm("TOuter");
    QWidget* own = Child(form.get(), "Button1", {5, 5, 20, 20});
    auto* frame = new QWidget(form.get());
    // Both children are called Button1. The mark makes the frame a boundary for the search, so the
    // form's entry moves only the form's own button to 77.
    MarkAsFrame(frame, QStringLiteral("TInner"));
    SetBounds(frame, {0, 50, 200, 100});
    QWidget* inner = Child(frame, "Button1", {5, 5, 20, 20});
    ApplyStoredFormLayout(form.get(), 0);
    EXPECT_EQ(own->x(), 77);
    EXPECT_EQ(inner->x(), 5);
}

TEST_F(FormConfigTest, CreatedLabelShowsItsTranslatedKey)
{
    // Knows one key and answers with an empty text for others. Its text holds a backslash and an
    // "n" as two characters, which the label has to show as a real line break.
    Manager.OnTranslate = [](const QByteArray& key) {
        return key == "HELLO_KEY" ? QStringLiteral("Hello\\nworld") : QString();
    };
    // The second entry has the class name in lower case and is still created. The third names a
    // parent that does not exist and must create nothing.
    const QByteArray forms = R"(<form name="TTestForm">
          <control name="Greeting" CreateControlClass="TECLabel" ParentName="Panel" Text="HELLO_KEY" left="12"/>
          <control name="Unknown" CreateControlClass="teclabel" ParentName="Panel" Text="NO_SUCH_KEY"/>
          <control name="Orphan" CreateControlClass="TECLabel" ParentName="Missing" Text="HELLO_KEY"/>
        </form>)";
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        const QString cfg = DataPath("Debug.cfg");
        WriteFile(cfg, debug ? "DebugMode=1\n" : "\n");
        LoadDebugConfig(cfg);
        ReadForms(forms);
        auto form = MakeForm("TTestForm");
        auto* panel = new QWidget(form.get());
        panel->setObjectName(QStringLiteral("Panel"));
        ApplyStoredFormLayout(form.get(), 0);
        // Searching below the panel also proves that ParentName was followed.
        auto* greeting = panel->findChild<TECLabel*>(QStringLiteral("Greeting"));
        ASSERT_NE(greeting, nullptr);
        EXPECT_EQ(greeting->WideCaption(), QStringLiteral("Hello\nworld"));
        EXPECT_EQ(greeting->x(), 12);
        // Parent and owner differ here: the label sits in the panel but belongs to the form.
        EXPECT_EQ(GetOwner(greeting), form.get());
        auto* unknown = panel->findChild<TECLabel*>(QStringLiteral("Unknown"));
        ASSERT_NE(unknown, nullptr);
        // A key without translation is shown as it is in debug mode, and otherwise leaves the
        // caption empty.
        EXPECT_EQ(unknown->WideCaption(), debug ? QStringLiteral("NO_SUCH_KEY") : QString());
        EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("Orphan")), nullptr);
        // Applying again makes no second label.
        ApplyStoredFormLayout(form.get(), 0);
        EXPECT_EQ(panel->findChildren<TECLabel*>(QStringLiteral("Greeting")).size(), 1);
    }
}

TEST_F(FormConfigTest, ALayoutOfAFormTheProgramDoesNotHaveIsNamedInTheLog)
{
    QTemporaryDir logDir;
    ASSERT_TRUE(logDir.isValid());
    test::TTempFolderOverride temp(logDir.path());
    test::LoadDebugConfigText(logDir.path(), "EnableReportLog=1\n");
    // Has to come before ReadForms, since the names are compared while the layouts are read: the
    // log is checked before any layout is applied. "totherform" counts as known, so letter case
    // does not matter.
    Layouts.SetKnownForms({QStringLiteral("TTestForm"), QStringLiteral("TOtherForm")});
    ReadForms(R"(<form name="TTestForm"/><form name="totherform"/>)"
              R"(<form name="TRetiredPage"><control name="Label" left="7"/></form>)");
    const QByteArray log = test::ReadFile(GetReportLogFileName());
    EXPECT_TRUE(log.contains("Forms.dat holds a layout of a form the program does not have: TRetiredPage"))
        << log.toStdString();
    EXPECT_FALSE(log.contains(": TTestForm"));
    EXPECT_FALSE(log.contains(": totherform"));
    // Named only: the layout still applies to a form of that name.
    auto form = MakeForm("TRetiredPage");
    QWidget* label = Child(form.get(), "Label", {0, 0, 50, 20});
    ApplyStoredFormLayout(form.get(), 0);
    EXPECT_EQ(label->x(), 7);
    // The fixture's destructor would reset this too late, after the temporary folder with the log
    // is gone.
    ResetDebugConfig();
}

TEST_F(FormConfigTest, PlainSaveReadBackGivesTheSameGeometry)
{
    ReadForms(R"(<form name="TTestForm" left="40" top="30" width="420" height="310">
                   <control name="Right" left="60" anchors="RB" top="40"/>
                   <control name="Stretch" width="30" anchors="TLR" LRTB="2"/>
                   <control name="Hidden" visible="false"/>
                   <control name="Made" CreateControlClass="TECLabel" ParentName="Host" Text="T"/>
                 </form>)");
    // Builds the same starting form twice. "Made" is left out because the layout has to create it,
    // and "Same" has no entry in the layout.
    auto build = [&] {
        auto form = MakeForm("TTestForm");
        auto* host = new QWidget(form.get());
        host->setObjectName(QStringLiteral("Host"));
        Child(form.get(), "Right", {10, 10, 40, 20});
        Child(form.get(), "Stretch", {10, 40, 100, 20});
        Child(form.get(), "Hidden", {10, 70, 100, 20});
        Child(form.get(), "Same", {10, 100, 100, 20});
        return form;
    };
    // Lists every widget with its place, and marks hidden ones with "-" and others with "+", so a
    // lost visibility shows as well. Sorting by name makes two forms comparable whatever order
    // their children were created in.
    auto geometry = [](QWidget* form) {
        QList<QPair<QString, QRect>> all{{QStringLiteral("form"), form->geometry()}};
        for (QWidget* child : form->findChildren<QWidget*>())
            all.append({child->objectName() + (child->isHidden() ? "-" : "+"), child->geometry()});
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return all;
    };
    auto first = build();
    ApplyStoredFormLayout(first.get(), 1);
    // The form takes its own place and size from the layout too, growing from 400 x 300 to 420 x
    // 310.
    EXPECT_EQ(first->geometry(), QRect(40, 30, 420, 310));
    const auto expected = geometry(first.get());

    const QString file = SaveFormsFile(true);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    // The layout was read with "RB", so "BR" shows that the anchors were written anew and not
    // copied from the old text.
    EXPECT_TRUE(text.contains(R"(anchors="BR")")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"(CreateControlClass="TECLabel")")) << text.toStdString();
    // A control the layout says nothing about is not added to the file by saving.
    EXPECT_FALSE(text.contains(R"(name="Same")")) << text.toStdString();

    Manager.ReloadDesign();
    auto second = build();
    ApplyStoredFormLayout(second.get(), 1);
    EXPECT_EQ(geometry(second.get()), expected);
}

TEST_F(FormConfigTest, DebugModeMakesAnEmptyLayoutThatSavesItsNameOnly)
{
    const QString cfg = DataPath("Debug.cfg");
    WriteFile(cfg, "DebugMode=1\n");
    LoadDebugConfig(cfg);
    ReadForms("");
    auto form = MakeForm("TNewDialog");
    Child(form.get(), "Label", {1, 2, 3, 4});
    ApplyStoredFormLayout(form.get(), 1);
    // Applying a layout to an unknown form has added an entry, found here by its name in another
    // letter case.
    ASSERT_NE(Layouts.Find(QStringLiteral("tnewdialog")), nullptr);
    QFile saved(SaveFormsFile(true));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const auto document = TXMLDocument::Parse(saved.readAll());
    const TXMLNode entry = document->DocumentElement().FirstChild();
    EXPECT_EQ(entry.GetAttribute("name"), QStringLiteral("TNewDialog"));
    // Neither the form's size nor its label is saved, so the entry has the name as its only
    // attribute and no child nodes.
    EXPECT_EQ(entry.AttributeCount(), 1);
    EXPECT_FALSE(entry.HasChildNodes());
}

} // namespace
} // namespace woc::test
