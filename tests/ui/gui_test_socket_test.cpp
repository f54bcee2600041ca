// The GUI tests' socket: its request parser on good and hostile lines, the answers about real
// widgets, and the socket itself (same user, bounded lines).

#include "ui/shell/gui_test_socket.h"

#include "common/test_util.h"
#include "browser/folders/folder_image_view.h"
#include "controls/base/ec_label.h"
#include "controls/lists/virtual_scroll_box.h"
#include "imaging/server/image_server.h"

#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QLocalSocket>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>
#include <QPixmap>
#include <QIcon>
#include <QWidget>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Every row states the whole expected result, not just the command. A refused line must come back
// with empty name and path and number 0, so nothing of a bad request can be used by mistake.
TEST(GuiTestSocketTest, ParserTakesOnlyWellFormedBoundedRequests)
{
    struct Case {
        QByteArray line;
        TGuiTestCommand command;
        const char* name;
        const char* path;
        int32_t number;
    };
    // One character over the limit, so the "find" line built from it is well-formed JSON and fails
    // on the length of its name alone.
    const QByteArray longName = QByteArray(kMaxGuiTestNameLength + 1, 'a');
    // The padding alone already fills the line limit, and the JSON around it takes the line past
    // it. The command is a known one, so only the length can make the parser refuse it.
    const QByteArray longLine = R"({"cmd":"ping","pad":")" + QByteArray(kMaxGuiTestLineLength, 'x') + R"("})";
    // The screenshot rows fix the rule for paths: absolute, with a real file name before a png
    // ending in either case. "/tmp/a.PNG" passes, while "/tmp/.png", a relative path and another
    // ending fail. An action number must be a whole, non-negative JSON number that fits 32 bits,
    // so 1.5, -1, "12" in quotes and 1e12 all fail.
    const Case cases[] = {
        {R"({"cmd":"ping"})", TGuiTestCommand::Ping, "", "", 0},
        {R"({"cmd":"windows"})", TGuiTestCommand::Windows, "", "", 0},
        {R"({"cmd":"paints"})", TGuiTestCommand::Paints, "", "", 0},
        {R"({"cmd":"texts"})", TGuiTestCommand::Texts, "", "", 0},
        {R"({"cmd":"find","name":"StartButton"})", TGuiTestCommand::Find, "StartButton", "", 0},
        {R"({"cmd":"screenshot","path":"/tmp/shots/main.png"})", TGuiTestCommand::Screenshot, "", "/tmp/shots/main.png", 0},
        {R"({"cmd":"screenshot","path":"/tmp/a.PNG","name":"MainForm"})", TGuiTestCommand::Screenshot, "MainForm",
         "/tmp/a.PNG", 0},
        {R"({"cmd":"action","number":12})", TGuiTestCommand::Action, "", "", 12},
        // Malformed, unknown or hostile.
        {"", TGuiTestCommand::Invalid, "", "", 0},
        {"[1,2]", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":"find"})", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":"find","name":7})", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":"find","name":")" + longName + R"("})", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":"quit"})", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":["ping"]})", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":"screenshot","path":"shots/main.png"})", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":"screenshot","path":"/home/u/.bashrc"})", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":"screenshot","path":"/tmp/.png"})", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":"screenshot"})", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":"action","number":1.5})", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":"action","number":-1})", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":"action","number":"12"})", TGuiTestCommand::Invalid, "", "", 0},
        {R"({"cmd":"action","number":1e12})", TGuiTestCommand::Invalid, "", "", 0},
        {longLine, TGuiTestCommand::Invalid, "", "", 0},
    };
    for (const Case& c : cases) {
        // The trace is cut to 80 bytes because the overlong line would otherwise flood the failure
        // message.
        SCOPED_TRACE(c.line.left(80).toStdString());
        const TGuiTestRequest request = ParseGuiTestRequest(c.line);
        EXPECT_EQ(request.Command, c.command);
        EXPECT_EQ(request.Name, QString::fromLatin1(c.name));
        // For the refused screenshot rows this expects an empty path although the line held one:
        // "shots/main.png" must not survive in the request.
        EXPECT_EQ(request.Path, QString::fromLatin1(c.path));
        EXPECT_EQ(request.Number, c.number);
        // Checks both directions: an invalid request carries an error text, and a valid one
        // carries none.
        EXPECT_EQ(request.Error.isEmpty(), c.command != TGuiTestCommand::Invalid);
    }
}

// Sample names are matched exactly, case included: "DiscWritten" is a sample and "discwritten" is
// not. A new sample needs its own row here, as do names that must stay unknown.
TEST(GuiTestSocketTest, OnlyTheKnownSamplesAreShown)
{
    struct Case {
        QByteArray line;
        TGuiTestSample sample;
    } cases[] = {
        {R"({"cmd":"sample","name":"InfoBox"})", TGuiTestSample::InfoBox},
        {R"({"cmd":"sample","name":"Progress"})", TGuiTestSample::Progress},
        {R"({"cmd":"sample","name":"ProgressEnd"})", TGuiTestSample::ProgressEnd},
        {R"({"cmd":"sample","name":"EditPicture"})", TGuiTestSample::EditPicture},
        {R"({"cmd":"sample","name":"Payment"})", TGuiTestSample::Payment},
        {R"({"cmd":"sample","name":"RenameKeyword"})", TGuiTestSample::RenameKeyword},
        {R"({"cmd":"sample","name":"ImageRotation"})", TGuiTestSample::ImageRotation},
        {R"({"cmd":"sample","name":"Upload"})", TGuiTestSample::Upload},
        {R"({"cmd":"sample","name":"UploadEnd"})", TGuiTestSample::UploadEnd},
        {R"({"cmd":"sample","name":"PhotoBookText"})", TGuiTestSample::PhotoBookText},
        {R"({"cmd":"sample","name":"PhotoBookFont"})", TGuiTestSample::PhotoBookFont},
        {R"({"cmd":"sample","name":"SlideShow"})", TGuiTestSample::SlideShow},
        {R"({"cmd":"sample","name":"DiscProgress"})", TGuiTestSample::DiscProgress},
        {R"({"cmd":"sample","name":"DiscFailed"})", TGuiTestSample::DiscFailed},
        {R"({"cmd":"sample","name":"DiscWritten"})", TGuiTestSample::DiscWritten},
        {R"({"cmd":"sample","name":"discwritten"})", TGuiTestSample::None},
        {R"({"cmd":"sample","name":"OnlineUpdate"})", TGuiTestSample::OnlineUpdate},
        {R"({"cmd":"sample","name":"DirectPrint"})", TGuiTestSample::DirectPrint},
        // The wizard's folder view shows its folder's photos itself: no sample fills it.
        {R"({"cmd":"sample","name":"WizardPhotos"})", TGuiTestSample::None},
        {R"({"cmd":"sample","name":"WizardLayout"})", TGuiTestSample::WizardLayout},
        {R"({"cmd":"sample","name":"PhotobookWizard"})", TGuiTestSample::PhotobookWizard},
        {R"({"cmd":"sample","name":"upload"})", TGuiTestSample::None},
        {R"({"cmd":"sample","name":"infobox"})", TGuiTestSample::None},
        {R"({"cmd":"sample","name":"TPricesFrame"})", TGuiTestSample::None},
        {R"({"cmd":"sample","name":""})", TGuiTestSample::None},
        {R"({"cmd":"sample"})", TGuiTestSample::None},
        {R"({"cmd":"sample","name":["InfoBox"]})", TGuiTestSample::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const TGuiTestRequest request = ParseGuiTestRequest(c.line);
        EXPECT_EQ(request.Sample, c.sample);
        // An unknown, empty, missing or non-string name turns the whole request invalid. A Sample
        // command without a sample must not come out of the parser, so later code need not handle
        // that pair.
        EXPECT_EQ(request.Command, c.sample == TGuiTestSample::None ? TGuiTestCommand::Invalid : TGuiTestCommand::Sample);
    }
}

// Asks the server directly, without a socket, and checks the framing on the way. The client splits
// answers at newlines, so a second one inside an answer would break it in two. EXPECT is used
// since ASSERT cannot stand in a function that returns a value. If the answer is no JSON object,
// the result is empty and the callers' lookups give their defaults.
QJsonObject AnswerOf(TGuiTestServer& server, const QByteArray& line)
{
    const QByteArray answer = server.Answer(line);
    EXPECT_TRUE(answer.endsWith('\n'));
    EXPECT_EQ(answer.count('\n'), 1);
    return QJsonDocument::fromJson(answer).object();
}

// All steps share one window and one server, and their order matters: the paint times are asked
// before and after the window is shown, and the later lookups rely on it being visible.
TEST(GuiTestSocketTest, AnswersDescribeTheNamedControlsAndWindows)
{
    QWidget window;
    window.setObjectName(QStringLiteral("TestMainWindow"));
    window.setWindowTitle(QStringLiteral("Photo order"));
    window.setGeometry(40, 30, 300, 200);
    auto* button = new QPushButton(QStringLiteral("Prints"), &window);
    button->setObjectName(QStringLiteral("PrintsButton"));
    button->setGeometry(10, 20, 80, 24);
    // A hidden namesake in another window is found only after the visible one.
    QWidget other;
    // Neither this window nor its page is ever shown, so the label inside stays invisible although
    // it was not hidden itself.
    auto* page = new QWidget(&other);
    page->setObjectName(QStringLiteral("HiddenPage"));
    auto* hiddenTwin = new QLabel(QStringLiteral("hidden"), page);
    hiddenTwin->setObjectName(QStringLiteral("PrintsButton"));
    auto* onlyHidden = new QLabel(QStringLiteral("not shown"), &other);
    onlyHidden->setObjectName(QStringLiteral("HiddenLabel"));
    // The server notes each window's first paint from its making on.
    TGuiTestServer server;
    // Asked before show(), so the window must have no entry yet.
    const QJsonObject before = AnswerOf(server, R"({"cmd":"paints"})");
    EXPECT_FALSE(before.value(QStringLiteral("paints")).toObject().contains(QStringLiteral("TestMainWindow")));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // repaint() paints at once, so the first paint is surely noted before the next request. Being
    // exposed alone would not promise that.
    window.repaint();
    const QJsonObject paints = AnswerOf(server, R"({"cmd":"paints"})");
    // The default of -1 makes a missing entry fail the check below instead of passing as a time of
    // zero.
    const double painted = paints.value(QStringLiteral("paints")).toObject().value(QStringLiteral("TestMainWindow")).toDouble(-1);
    EXPECT_GT(painted, 0);
    // Both times come from one answer and must share a clock: a paint cannot lie after the "now"
    // told with it.
    EXPECT_LE(painted, paints.value(QStringLiteral("now")).toDouble());
    button->repaint(); // a child's paint is its window's, and only the first one counts
    EXPECT_EQ(AnswerOf(server, R"({"cmd":"paints"})").value(QStringLiteral("paints")).toObject().value(QStringLiteral("TestMainWindow")).toDouble(), painted);

    // Two controls bear this name. The text "Prints" proves that the visible button won over the
    // hidden label.
    QJsonObject found = AnswerOf(server, R"({"cmd":"find","name":"PrintsButton"})");
    EXPECT_TRUE(found.value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(found.value(QStringLiteral("found")).toBool());
    EXPECT_EQ(found.value(QStringLiteral("text")).toString(), QStringLiteral("Prints"));
    EXPECT_TRUE(found.value(QStringLiteral("visible")).toBool());
    // Positions are told in screen coordinates, not relative to the window, so the expected point
    // is mapped from the button's own corner.
    const QPoint origin = button->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(found.value(QStringLiteral("x")).toInt(), origin.x());
    EXPECT_EQ(found.value(QStringLiteral("y")).toInt(), origin.y());
    EXPECT_EQ(found.value(QStringLiteral("width")).toInt(), 80);
    EXPECT_EQ(found.value(QStringLiteral("height")).toInt(), 24);

    // A list tells its items where it shows them.
    auto* list = new QListWidget(&window);
    list->setObjectName(QStringLiteral("FormatList"));
    list->setGeometry(100, 20, 180, 120);
    list->addItems({QStringLiteral("Square"), QStringLiteral("Landscape")});
    list->item(1)->setSelected(true);
    // A child added to a window that is already shown stays hidden until it is shown itself.
    list->show();
    found = AnswerOf(server, R"({"cmd":"find","name":"FormatList"})");
    EXPECT_EQ(found.value(QStringLiteral("count")).toInt(), 2);
    const QJsonArray items = found.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 2);
    const QJsonObject second = items.at(1).toObject();
    EXPECT_EQ(second.value(QStringLiteral("text")).toString(), QStringLiteral("Landscape"));
    EXPECT_TRUE(second.value(QStringLiteral("selected")).toBool());
    EXPECT_FALSE(items.at(0).toObject().value(QStringLiteral("selected")).toBool());
    // visualItemRect() counts from the viewport, which lies inside the list's frame. Mapping
    // through the list instead of its viewport would shift the expected point by the frame.
    const QRect shown = list->visualItemRect(list->item(1));
    const QPoint itemOrigin = list->viewport()->mapToGlobal(shown.topLeft());
    EXPECT_EQ(second.value(QStringLiteral("x")).toInt(), itemOrigin.x());
    EXPECT_EQ(second.value(QStringLiteral("y")).toInt(), itemOrigin.y());
    EXPECT_EQ(second.value(QStringLiteral("width")).toInt(), shown.width());
    EXPECT_EQ(second.value(QStringLiteral("height")).toInt(), shown.height());

    // A zone marked on a control (the prints wizard's crop zone) is told on the screen; an empty
    // mark is none.
    button->setProperty("MarkedZone", QRect(5, 3, 40, 12));
    // The mark is set in the button's own coordinates and told on the screen: its corner (5, 3)
    // comes back as the button's origin plus 5 and plus 3, with the size 40 by 12 unchanged.
    const QJsonObject zone =
        AnswerOf(server, R"({"cmd":"find","name":"PrintsButton"})").value(QStringLiteral("zone")).toObject();
    EXPECT_EQ(zone.value(QStringLiteral("x")).toInt(), origin.x() + 5);
    EXPECT_EQ(zone.value(QStringLiteral("y")).toInt(), origin.y() + 3);
    EXPECT_EQ(zone.value(QStringLiteral("width")).toInt(), 40);
    EXPECT_EQ(zone.value(QStringLiteral("height")).toInt(), 12);
    button->setProperty("MarkedZone", QRect());
    // After an empty mark the key must be gone altogether. A zone of zeros would look like a real
    // one to the client.
    EXPECT_FALSE(AnswerOf(server, R"({"cmd":"find","name":"PrintsButton"})").contains(QStringLiteral("zone")));

    // No visible control shares this name, so the hidden label is found after all and reported as
    // not visible.
    found = AnswerOf(server, R"({"cmd":"find","name":"HiddenLabel"})");
    EXPECT_TRUE(found.value(QStringLiteral("found")).toBool());
    EXPECT_FALSE(found.value(QStringLiteral("visible")).toBool());
    EXPECT_EQ(found.value(QStringLiteral("text")).toString(), QStringLiteral("not shown"));

    // A scoped name: the namesake below the named control, hidden or not; nothing below another.
    struct Scoped {
        const char* name;
        bool found;
        const char* text;
    };
    // With a scope, the preference for visible controls no longer decides:
    // "HiddenPage/PrintsButton" gives the hidden label. "HiddenLabel" exists, but in the other
    // window, so it is not found below this one. An empty part at the start, the end or the middle
    // finds nothing and does not fall back to a wider search.
    for (const Scoped& c : {Scoped{"HiddenPage/PrintsButton", true, "hidden"}, Scoped{"TestMainWindow/PrintsButton", true, "Prints"},
                            Scoped{"TestMainWindow/HiddenLabel", false, ""}, Scoped{"TestMainWindow/", false, ""},
                            Scoped{"/PrintsButton", false, ""}, Scoped{"TestMainWindow//PrintsButton", false, ""}}) {
        SCOPED_TRACE(c.name);
        found = AnswerOf(server, QByteArray(R"({"cmd":"find","name":")") + c.name + R"("})");
        EXPECT_EQ(found.value(QStringLiteral("found")).toBool(), c.found);
        // A miss has no text worth checking, so the empty strings in the table are only fillers.
        if (c.found) {
            EXPECT_EQ(found.value(QStringLiteral("text")).toString(), QString::fromLatin1(c.text));
        }
    }

    // A name that matches nothing is still a good request: "ok" is true and "found" is false. A
    // client can thus wait for a control by asking again, and tell this from a malformed request.
    found = AnswerOf(server, R"({"cmd":"find","name":"NoSuchControl"})");
    EXPECT_TRUE(found.value(QStringLiteral("ok")).toBool());
    EXPECT_FALSE(found.value(QStringLiteral("found")).toBool());

    const QJsonObject windows = AnswerOf(server, R"({"cmd":"windows"})");
    // Other top-level windows may be in the list, so only the entry with this name is checked. The
    // flag catches the case where it never comes up and the checks in the loop would not run.
    bool listed = false;
    for (const QJsonValue& entry : windows.value(QStringLiteral("windows")).toArray()) {
        const QJsonObject w = entry.toObject();
        if (w.value(QStringLiteral("name")).toString() == u"TestMainWindow") {
            listed = true;
            EXPECT_EQ(w.value(QStringLiteral("title")).toString(), QStringLiteral("Photo order"));
            EXPECT_TRUE(w.value(QStringLiteral("visible")).toBool());
        }
    }
    EXPECT_TRUE(listed);

    // A line that cannot be parsed still gets a well-framed answer, with "ok" false and a reason.
    const QJsonObject bad = AnswerOf(server, "not json");
    EXPECT_FALSE(bad.value(QStringLiteral("ok")).toBool());
    EXPECT_FALSE(bad.value(QStringLiteral("error")).toString().isEmpty());
}

// "texts" lists what the shown windows show, and which labels and buttons cut their own text.
TEST(GuiTestSocketTest, TheShownTextsSayWhichOfThemTheirControlsCut)
{
    QWidget window;
    window.setObjectName(QStringLiteral("TextsWindow"));
    window.setWindowTitle(QStringLiteral("Texts"));
    window.resize(400, 300);
    const QString longText = QStringLiteral("A caption far too long for its control");
    // Each case keeps its widget beside the expected verdict, so the loops below can compare the
    // server's answer and the direct check on the same control. The window is the parent of all of
    // them and deletes them.
    struct TCase {
        const char* name;
        QWidget* widget;
        bool clipped;
    };
    const auto label = [&window](const QString& text, QRect bounds, bool wrap = false) {
        auto* l = new TECLabel(&window);
        l->WordWrap = wrap;
        l->SetWideCaption(text);
        l->setGeometry(bounds);
        return l;
    };
    const auto plain = [&window](const QString& text, QRect bounds) {
        auto* l = new QLabel(text, &window);
        l->setGeometry(bounds);
        return l;
    };
    const auto push = [&window](const QString& text, QRect bounds) {
        auto* b = new QPushButton(text, &window);
        b->setGeometry(bounds);
        return b;
    };
    // The sizes lie far to one side of the limit, so the font in use hardly matters. The long
    // caption has 38 characters: 40 pixels cannot hold it on one line, while the wrapping label of
    // 120 by 120 has room for several. A wrapping label is cut by its height, here at 14 pixels,
    // not by its width.
    const TCase cases[] = {
        {"a label wide enough", label(QStringLiteral("Prints"), QRect(0, 0, 300, 20)), false},
        {"a label narrower than its text", label(longText, QRect(0, 20, 40, 20)), true},
        {"a wrapping label high enough", label(longText, QRect(0, 40, 120, 120), true), false},
        {"a wrapping label too low for its lines", label(longText, QRect(0, 160, 60, 14), true), true},
        {"a plain label wide enough", plain(QStringLiteral("OK"), QRect(200, 0, 100, 24)), false},
        {"a plain label cut", plain(longText, QRect(200, 30, 30, 24)), true},
        {"a button wide enough", push(QStringLiteral("OK"), QRect(200, 60, 120, 28)), false},
        {"a button cut", push(longText, QRect(200, 100, 40, 28)), true},
    };
    int index = 0;
    // The names become Text0 to Text7 in table order. They must be unique, because the answers are
    // looked up by name below.
    for (const TCase& c : cases)
        c.widget->setObjectName(QStringLiteral("Text%1").arg(index++));
    // A fixed list shows each of its entries; what is typed into an editable one is the customer's.
    auto* fixed = new QComboBox(&window);
    fixed->setObjectName(QStringLiteral("FixedCombo"));
    fixed->addItems({QStringLiteral("One box per day"), QStringLiteral("{rect_per_day_two_weeks}")});
    fixed->setGeometry(0, 180, 150, 24);
    auto* editable = new QComboBox(&window);
    editable->setObjectName(QStringLiteral("EditableCombo"));
    editable->setEditable(true);
    editable->addItem(QStringLiteral("typed {text}"));
    editable->setGeometry(0, 210, 150, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    TGuiTestServer server;
    const QJsonObject answer = AnswerOf(server, R"({"cmd":"texts"})");
    ASSERT_TRUE(answer.value(QStringLiteral("ok")).toBool());
    // Holds one entry per name, the last one told. That is enough for the controls of the table,
    // but not for a combo box that gives several texts under one name.
    QMap<QString, QJsonObject> byName;
    for (const QJsonValue& entry : answer.value(QStringLiteral("texts")).toArray()) {
        const QJsonObject text = entry.toObject();
        // The answer covers the shown windows of the whole program, so entries of other windows
        // are left out.
        if (text.value(QStringLiteral("window")).toString() == u"TextsWindow")
            byName.insert(text.value(QStringLiteral("name")).toString(), text);
    }
    // A window's title is listed as a text of its own, under the window's object name.
    EXPECT_EQ(byName.value(QStringLiteral("TextsWindow")).value(QStringLiteral("text")).toString(), QStringLiteral("Texts"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject text = byName.value(c.widget->objectName());
        // A control missing from the answer gives an empty object here. Without this check it
        // would read as not clipped and pass for each case that expects false.
        EXPECT_FALSE(text.value(QStringLiteral("text")).toString().isEmpty());
        EXPECT_EQ(text.value(QStringLiteral("clipped")).toBool(), c.clipped);
        // The function behind the verdict is also asked directly and must agree with what the
        // answer says.
        EXPECT_EQ(GuiTestTextClipped(c.widget), c.clipped);
    }
    // Collected as a list, since both entries of the fixed combo box come under the same name and
    // a map would keep only one.
    QStringList listed;
    for (const QJsonValue& entry : answer.value(QStringLiteral("texts")).toArray()) {
        const QString name = entry.toObject().value(QStringLiteral("name")).toString();
        if (name == u"FixedCombo" || name == u"EditableCombo")
            listed << name + u':' + entry.toObject().value(QStringLiteral("text")).toString();
    }
    // The second entry is listed although the box shows the first, so an unfilled placeholder deep
    // in a list still comes to light. The editable box must add nothing, not even the item put in
    // by the program.
    EXPECT_EQ(listed, QStringList({QStringLiteral("FixedCombo:One box per day"),
                                   QStringLiteral("FixedCombo:{rect_per_day_two_weeks}")}));
    // A hidden control shows nothing.
    cases[1].widget->hide();
    const QJsonArray after = AnswerOf(server, R"({"cmd":"texts"})").value(QStringLiteral("texts")).toArray();
    for (const QJsonValue& entry : after)
        EXPECT_NE(entry.toObject().value(QStringLiteral("name")).toString(), cases[1].widget->objectName());
}

// The same tree is read in two layouts: first with names shortened to an ellipsis by a narrow
// column, then with full-width names cut by the edge of a scrolled view.
TEST(GuiTestSocketTest, TheShownTextsReadTheRowsOfListsAndTheContentsOfTextBoxes)
{
    QWidget window;
    window.setObjectName(QStringLiteral("RowsWindow"));
    window.resize(400, 300);
    // A folder tree's look: an icon before each name, one column as wide as the tree.
    auto* tree = new QTreeWidget(&window);
    tree->setObjectName(QStringLiteral("Folders"));
    tree->setHeaderHidden(true);
    tree->setGeometry(0, 0, 160, 200);
    // The icon takes up room before each name, so it counts towards whether the name still fits in
    // the column.
    QPixmap icon(16, 16);
    icon.fill(Qt::darkYellow);
    // The rows are nested: Desktop holds Pictures, which holds the long name and a row without any
    // text. The deeper a row, the more its indent takes from the 160 pixels of the tree.
    auto* top = new QTreeWidgetItem(tree, QStringList{QStringLiteral("Desktop")});
    auto* whole = new QTreeWidgetItem(top, QStringList{QStringLiteral("Pictures")});
    auto* deep = new QTreeWidgetItem(whole, QStringList{QStringLiteral("A folder with a name far too long to fit")});
    auto* unnamed = new QTreeWidgetItem(whole, QStringList{QString()});
    for (QTreeWidgetItem* item : {top, whole, deep, unnamed})
        item->setIcon(0, QIcon(icon));
    // Rows below a closed branch are not shown, so the branches are opened once all the rows
    // exist.
    tree->expandAll();
    auto* box = new QLineEdit(QStringLiteral("My holidays"), &window);
    box->setObjectName(QStringLiteral("TitleBox"));
    box->setGeometry(200, 0, 150, 24);
    auto* password = new QLineEdit(QStringLiteral("Sommer2026"), &window);
    password->setObjectName(QStringLiteral("PasswordBox"));
    // A masked box is the counterpart to the title box: its contents must not appear in the
    // answer.
    password->setEchoMode(QLineEdit::Password);
    password->setGeometry(200, 30, 150, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    TGuiTestServer server;
    // Turns each entry of this window into one string such as "Folders:Desktop", with " (cut)" or
    // " (no name)" added where the answer marks it. The order of the answer is kept, so a whole
    // list can be compared at once.
    const auto rows = [&server] {
        QStringList found;
        for (const QJsonValue& entry : AnswerOf(server, R"({"cmd":"texts"})").value(QStringLiteral("texts")).toArray()) {
            const QJsonObject text = entry.toObject();
            if (text.value(QStringLiteral("window")).toString() != u"RowsWindow")
                continue;
            QString line = text.value(QStringLiteral("name")).toString() + u':' + text.value(QStringLiteral("text")).toString();
            if (text.value(QStringLiteral("clipped")).toBool())
                line += QStringLiteral(" (cut)");
            if (text.value(QStringLiteral("unnamed")).toBool())
                line += QStringLiteral(" (no name)");
            found << line;
        }
        return found;
    };
    // Cut to an ellipsis by the narrow column; a row with only its icon has no name.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Folders:Desktop"), QStringLiteral("Folders:Pictures"),
                                   QStringLiteral("Folders:A folder with a name far too long to fit (cut)"),
                                   QStringLiteral("Folders: (no name)"), QStringLiteral("TitleBox:My holidays")}));

    // Whole names in a column as wide as they are, the view scrolled sideways: the names whose
    // start lies left of the view are cut there, and so is the long one running off the right.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->setTextElideMode(Qt::ElideNone);
    // Lets the new column width and the scroll bar's range settle, so that the maximum read next
    // is the current one.
    QCoreApplication::processEvents();
    // Scrolling must be able to push the start of the short names out of the view. With a smaller
    // range the checks below would say nothing, so the test stops here.
    ASSERT_GT(tree->horizontalScrollBar()->maximum(), 60);
    tree->horizontalScrollBar()->setValue(tree->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QStringList scrolled = rows();
    // Desktop would fit in the view by its width. It counts as cut only because its start has been
    // scrolled out on the left.
    EXPECT_TRUE(scrolled.contains(QStringLiteral("Folders:Desktop (cut)"))) << scrolled.join(u'|').toStdString();
    EXPECT_TRUE(scrolled.contains(QStringLiteral("Folders:Pictures (cut)"))) << scrolled.join(u'|').toStdString();
    tree->horizontalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    // Back at the left edge the short name is whole again, while the long one still runs past the
    // right edge. The verdict thus follows the scroll position and is not kept from an earlier
    // request.
    const QStringList atLeft = rows();
    EXPECT_TRUE(atLeft.contains(QStringLiteral("Folders:Pictures"))) << atLeft.join(u'|').toStdString();
    EXPECT_TRUE(atLeft.contains(QStringLiteral("Folders:A folder with a name far too long to fit (cut)")))
        << atLeft.join(u'|').toStdString();
}

TEST(GuiTestSocketTest, EachPressOfTheWindowSystemCountsOnceWithTheControlsUnderIt)
{
    QWidget window;
    window.setObjectName(QStringLiteral("PressWindow"));
    window.resize(200, 100);
    auto* panel = new QWidget(&window);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setGeometry(0, 0, 200, 100);
    // A label ignores presses, so Qt offers each one to its parents as well.
    auto* label = new QLabel(QStringLiteral("Prints"), panel);
    label->setObjectName(QStringLiteral("PrintsLabel"));
    label->setGeometry(20, 10, 80, 30);
    // The server is made before the window is shown, and the count must still be 0 once the window
    // is up: showing it is no press.
    TGuiTestServer server;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(AnswerOf(server, R"({"cmd":"presses"})").value(QStringLiteral("count")).toInt(), 0);

    // Through the window system, as a user's click arrives.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
    QJsonObject presses = AnswerOf(server, R"({"cmd":"presses"})");
    // Qt hands the ignored press from the label on to its parents, but it was one click and must
    // count as one.
    EXPECT_EQ(presses.value(QStringLiteral("count")).toInt(), 1);
    const QJsonObject last = presses.value(QStringLiteral("last")).toObject();
    // The names run from the innermost control outwards to the window, so the first one tells what
    // was hit.
    EXPECT_EQ(last.value(QStringLiteral("names")).toArray(),
              QJsonArray({QStringLiteral("PrintsLabel"), QStringLiteral("Panel"), QStringLiteral("PressWindow")}));
    // As with "find", the position is told on the screen, so a client can compare the two
    // directly.
    const QPoint global = window.mapToGlobal(QPoint(30, 20));
    EXPECT_EQ(last.value(QStringLiteral("x")).toInt(), global.x());
    EXPECT_EQ(last.value(QStringLiteral("y")).toInt(), global.y());

    // Events a program sends itself are no user's click.
    QTest::mouseClick(label, Qt::LeftButton);
    // The count stays at 1 from the real click before.
    EXPECT_EQ(AnswerOf(server, R"({"cmd":"presses"})").value(QStringLiteral("count")).toInt(), 1);
}

// The picture goes to a file that the request names. The answer carries only success or an error,
// so the test reads the file back.
TEST(GuiTestSocketTest, AWindowPictureIsWrittenWhereAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget window;
    window.setObjectName(QStringLiteral("Shot"));
    window.resize(120, 90);
    window.show();
    TGuiTestServer server;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    const QByteArray request = R"({"cmd":"screenshot","name":"Shot","path":")" + path.toUtf8() + R"("})";
    const QJsonObject answer = AnswerOf(server, request);
    ASSERT_TRUE(answer.value(QStringLiteral("ok")).toBool()) << answer.value(QStringLiteral("error")).toString().toStdString();
    // Loading the file proves that it is a readable picture, and its size that it shows the asked
    // window of 120 by 90.
    const QImage picture(path);
    EXPECT_EQ(picture.size(), QSize(120, 90));
    // A window that does not exist writes nothing.
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    // An unknown window name is an error here, unlike in "find": without a window there is no
    // picture to write.
    EXPECT_FALSE(AnswerOf(server, R"({"cmd":"screenshot","name":"Nothing","path":")" + missing.toUtf8() + R"("})")
                     .value(QStringLiteral("ok"))
                     .toBool());
    EXPECT_FALSE(QFile::exists(missing));
}

// "idle" names what is still at work for the windows: a folder read, the orientation scan after
// it, rows made, picture loads; once everything ended, the program is idle (screenshots wait for that).
TEST(GuiTestSocketTest, IdleWaitsForFolderReadsRowsAndPictureLoads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    // Two small photos give the folder read something to find. The test stops if they cannot be
    // written, as the later steps need them.
    for (const char* name : {"a.jpg", "b.jpg"})
        ASSERT_TRUE(photo.save(dir.filePath(QLatin1String(name))));
    {
        // This block ends the life of the widgets and the server before the image servers are
        // freed below it.
        QWidget window;
        window.resize(400, 300);
        auto* view = new TImageViewEx(&window);
        view->setObjectName(QStringLiteral("Thumbs"));
        view->SetFormatSet(QStringLiteral(".jpg"));
        view->resize(200, 300);
        auto* box = new TVirtualScrollBox(&window);
        box->setObjectName(QStringLiteral("Rows"));
        box->setGeometry(200, 0, 200, 300);
        // The box calls this when it needs the control for an element. A control is made only if
        // there is none yet, and its parent is the box's content, which then owns it.
        box->OnCreateBoxElement = [box](TVirtualBoxElement&, QWidget*& control) {
            if (control == nullptr)
                control = new QFrame(box->Content());
        };
        window.show();
        TGuiTestServer server;

        view->SetFolder(dir.path());
        box->AddElement(nullptr);
        // Asked right after both jobs were started, with no event processing by the test in
        // between, so their work is still open.
        const QJsonObject working = AnswerOf(server, R"({"cmd":"idle"})");
        EXPECT_TRUE(working.value(QStringLiteral("ok")).toBool());
        EXPECT_FALSE(working.value(QStringLiteral("idle")).toBool());
        const QJsonArray busy = working.value(QStringLiteral("busy")).toArray();
        // Each busy entry names the kind of work and the object name of the control that does it,
        // so a wait that runs out shows what held it up.
        EXPECT_TRUE(busy.contains(QStringLiteral("folder:Thumbs")));
        EXPECT_TRUE(busy.contains(QStringLiteral("rows:Rows")));

        const auto idle = [&] { return AnswerOf(server, R"({"cmd":"idle"})").value(QStringLiteral("idle")).toBool(); };
        // Waits for the end through the same request a client would use, then compares the answer
        // with the controls' own state.
        EXPECT_TRUE(test::WaitUntil(idle, 20000));
        EXPECT_FALSE(view->ScanRunning());
        EXPECT_FALSE(box->IsGenerating());

        // The scan of the pictures' orientation tags, whose end shows the rotation bar above the
        // view (the pictures move down), keeps it busy until its result is taken over.
        view->StartOrientationScan();
        const QJsonObject scanning = AnswerOf(server, R"({"cmd":"idle"})");
        EXPECT_FALSE(scanning.value(QStringLiteral("idle")).toBool());
        EXPECT_TRUE(scanning.value(QStringLiteral("busy")).toArray().contains(QStringLiteral("orientation:Thumbs")));
        EXPECT_TRUE(test::WaitUntil(idle, 20000));
        EXPECT_FALSE(view->OrientationScanRunning());

        // A picture load keeps it busy until the load is done.
        GetImageServer()->Preload(dir.filePath(QStringLiteral("a.jpg")), TImageServer::kSmallEdge, 0, 0, nullptr);
        // Such a small picture may be loaded before any request could see it pending, so only the
        // return to idle is checked, not a busy answer.
        EXPECT_TRUE(test::WaitUntil(idle, 20000));
        EXPECT_EQ(GetImageServer()->PendingLoads(), 0);
    }
    // The image server's preload threads must not outlive the test's objects.
    FreeServers();
}

// Reads one answer line of the socket, serving the server's event loop meanwhile.
QByteArray ReadAnswer(QLocalSocket& client)
{
    // A lost connection ends the wait too. Otherwise a server that hangs up without a full line
    // would cost the whole time limit.
    test::WaitUntil([&] { return client.canReadLine() || client.state() != QLocalSocket::ConnectedState; }, 10000);
    // Without a complete line, whatever has arrived is returned, possibly nothing. The callers
    // then parse an empty object and fail on its defaults.
    return client.canReadLine() ? client.readLine() : client.readAll();
}

TEST(GuiTestSocketTest, TheSocketAnswersLineByLineAndDropsAnOverlongRequest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Made after the folder, so it is destroyed first and the folder with the socket's file is
    // removed last.
    TGuiTestServer server;
    const QString name = dir.filePath(QStringLiteral("gui.sock"));
    ASSERT_TRUE(server.Listen(name));
    // Only the owner may open it.
    EXPECT_EQ(QFileInfo(name).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFileDevice::Permissions());

    QLocalSocket client;
    client.connectToServer(name);
    // On Unix the system itself takes the connection for a listening socket, so this can succeed
    // although client and server share a thread and no event loop has run yet.
    ASSERT_TRUE(client.waitForConnected(5000));
    // Two requests arrive in one write. The server must split them at the newline and answer each
    // on its own line, in order. The refused second one must not end the connection, which is
    // still used below.
    client.write("{\"cmd\":\"ping\"}\n{\"cmd\":\"nope\"}\n");
    client.flush();
    // The defaults here and in the next check are the opposite of what is expected, so an answer
    // that is missing or has no "ok" fails both.
    EXPECT_EQ(QJsonDocument::fromJson(ReadAnswer(client)).object().value(QStringLiteral("ok")).toBool(false), true);
    EXPECT_EQ(QJsonDocument::fromJson(ReadAnswer(client)).object().value(QStringLiteral("ok")).toBool(true), false);

    // A line that never ends within the limit ends the connection.
    client.write(QByteArray(kMaxGuiTestLineLength + 100, 'x'));
    client.flush();
    // The reason must reach the client before the connection closes, so it is read first and the
    // disconnection is awaited after it.
    const QJsonObject refused = QJsonDocument::fromJson(ReadAnswer(client)).object();
    EXPECT_EQ(refused.value(QStringLiteral("error")).toString(), QStringLiteral("request too long"));
    EXPECT_TRUE(test::WaitUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }, 10000));
}

} // namespace
} // namespace woc
