#include "ui/shell/info_box.h"

#include "controls/base/ec_button.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/text/utf8_text.h"
#include "ui_fixture.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLayout>

#include <algorithm>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <map>

#include <cmath>

namespace woc::test {
namespace {

using B = TAppMsgDlgBtn;

TEST(InfoBoxButtons, KindsGiveNamesCaptionsAndResultsCustomButtonsFirst)
{
    const auto defs = InfoBoxButtonDefs(
        {B::bYes, B::bNo, B::bOK, B::bCancel, B::bAbort, B::bRetry, B::bIgnore, B::bAll, B::bNoToAll, B::bYesToAll,
         B::bHelp, B::bSave, B::bNotSave, B::bClose, B::bNext, B::bUpdate, B::bSkip},
        {{"Keep both", 300}, {"Replace", 301}});
    const struct {
        const char* name;
        const char* caption;
        int result;
    } expected[] = {
        {"CustomButton_0", "Keep both", 300}, {"CustomButton_1", "Replace", 301}, {"YesButton", "Yes", 6},
        {"NoButton", "No", 7},           {"OKButton", "OK", 1},           {"CancelButton", "Cancel", 2},
        {"AbortButton", "Cancel", 3},    {"RetryButton", "Retry", 4},     {"IgnoreButton", "Ignore", 5},
        {"AllButton", "All", 8},         {"YesToAllButton", "Yes to all", 10}, {"SaveButton", "Save", 100},
        {"DoNotSaveButton", "Do not save", 101}, {"CloseButton", "Close", 1}, {"NextButton", "Next", 102},
        {"UpdateButton", "Refresh", 6},  {"SkipButton", "Skip", 7},
    };
    ASSERT_EQ(defs.size(), std::size(expected));
    for (size_t i = 0; i < defs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(defs[i].Name.toStdString(), expected[i].name);
        EXPECT_EQ(defs[i].Caption.toStdString(), expected[i].caption);
        EXPECT_EQ(defs[i].Result, expected[i].result);
    }
}

// One order for every message, the desktop's own: whatever order a caller lists the buttons in,
// they stand as a button box of the desktop's standard buttons places them.
TEST(InfoBoxButtons, TheButtonsStandInTheDesktopsOrderWhateverTheCallersOrder)
{
    // The left-to-right order of a button box with these standard buttons.
    const auto desktop = [](const std::vector<QDialogButtonBox::StandardButton>& buttons) {
        QDialogButtonBox box(Qt::Horizontal);
        for (QDialogButtonBox::StandardButton b : buttons)
            box.addButton(b);
        std::vector<QDialogButtonBox::StandardButton> order;
        for (int i = 0; i < box.layout()->count(); ++i)
            if (auto* button = qobject_cast<QAbstractButton*>(box.layout()->itemAt(i)->widget()))
                order.push_back(box.standardButton(button));
        return order;
    };
    const struct {
        const char* name;
        std::vector<B> kinds;
        std::vector<QDialogButtonBox::StandardButton> standard;
    } cases[] = {
        {"OK and Cancel", {B::bOK, B::bCancel}, {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}},
        {"Yes and No", {B::bYes, B::bNo}, {QDialogButtonBox::Yes, QDialogButtonBox::No}},
        {"Save, Do not save and Cancel", {B::bSave, B::bNotSave, B::bCancel},
         {QDialogButtonBox::Save, QDialogButtonBox::Discard, QDialogButtonBox::Cancel}},
        {"Retry and Cancel", {B::bRetry, B::bAbort}, {QDialogButtonBox::Retry, QDialogButtonBox::Abort}},
    };
    const std::map<QDialogButtonBox::StandardButton, B> kindOf = {
        {QDialogButtonBox::Ok, B::bOK},       {QDialogButtonBox::Cancel, B::bCancel},
        {QDialogButtonBox::Yes, B::bYes},     {QDialogButtonBox::No, B::bNo},
        {QDialogButtonBox::Save, B::bSave},   {QDialogButtonBox::Discard, B::bNotSave},
        {QDialogButtonBox::Retry, B::bRetry}, {QDialogButtonBox::Abort, B::bAbort}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<B> expected;
        for (QDialogButtonBox::StandardButton b : desktop(c.standard))
            expected.push_back(kindOf.at(b));
        ASSERT_EQ(expected.size(), c.kinds.size());
        EXPECT_TRUE(InfoBoxPlatformOrder(c.kinds) == expected);
        std::vector<B> reversed(c.kinds.rbegin(), c.kinds.rend());
        EXPECT_TRUE(InfoBoxPlatformOrder(reversed) == expected);
    }
}

TEST(InfoBoxButtons, FourPlacementsGiveTheLeftEdges)
{
    const struct {
        const char* mode;
        int clientWidth;
        std::vector<int> widths;
        std::vector<int> lefts;
    } cases[] = {
        // Right: from the last button leftwards, each its width plus the space further in.
        {"right", 396, {80, 90}, {396 - 10 - 90 - 10 - 80, 396 - 10 - 90}},
        {"", 300, {80}, {210}},
        {"bottom", 300, {80}, {210}}, // an unknown mode is "right"
        {"LEFT", 396, {80, 90, 70}, {10, 100, 200}},
        // Centre: (396 - 170 - 10) / 2 = 108; (397 - 170 - 10) / 2 = 108.5 goes to the even 108,
        // (399 - 170 - 10) / 2 = 109.5 to 110.
        {"Center", 396, {80, 90}, {108, 198}},
        {"center", 397, {80, 90}, {108, 198}},
        {"center", 399, {80, 90}, {110, 200}},
        // Right middle: width minus half the button (halves to even) minus an offset growing by
        // the space only: 75 / 2 = 37.5 -> 38, 81 / 2 = 40.5 -> 40.
        {"rightmiddle", 400, {75, 81}, {400 - 38 - 20, 400 - 40 - 10}},
        {"RightMiddle", 400, {80}, {350}},
        {"right", 400, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.clientWidth));
        EXPECT_EQ(PlaceInfoBoxButtons(c.clientWidth, c.widths, QString::fromLatin1(c.mode), 10, 10), c.lefts);
    }
}

TEST(InfoBoxText, LayoutsWrapTheTextAndOnlyAPrefixNamesAFile)
{
    EXPECT_EQ(InfoBoxHtml("Hi", mlLeft), "<html><body>Hi</body></html>");
    EXPECT_EQ(InfoBoxHtml("Hi", mlCenter), "<html><body><div style=\"text-align: center\">Hi</div></body></html>");
    EXPECT_EQ(InfoBoxHtml("Hi", mlRight), "<html><body><div style=\"text-align: right\">Hi</div></body></html>");
    EXPECT_EQ(InfoBoxHtml("<p>Hi</p>", mlHtml), "<p>Hi</p>");

    EXPECT_EQ(InfoBoxFileName("file:///tmp/a.html"), "/tmp/a.html");
    // A message that only mentions the scheme keeps its text.
    EXPECT_TRUE(InfoBoxFileName("Cannot read file:///tmp/a.html").isEmpty());
    EXPECT_TRUE(InfoBoxFileName("plain").isEmpty());

    EXPECT_EQ(InfoBoxMarkerValue("<!-- InfoWndWidth=500 InfoWndHeight=200 -->", "InfoWndWidth="), 500);
    EXPECT_EQ(InfoBoxMarkerValue("<!-- InfoWndWidth=500 InfoWndHeight=200 -->", "InfoWndHeight="), 200);
    EXPECT_EQ(InfoBoxMarkerValue("InfoWndWidth=wide", "InfoWndWidth="), 0);
    EXPECT_EQ(InfoBoxMarkerValue("nothing", "InfoWndHeight="), 0);
}

TEST(InfoBoxPictures, RemotePicturesOnlyFromTheLabsHttpsHost)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://lab.example/pic.png", true},   {"https://LAB.example/pic.png", true},
        {"http://lab.example/pic.png", false},   {"https://other.example/pic.png", false},
        {"https://lab.example.evil/p.png", false}, {"file:///etc/passwd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsAllowedRemotePicture(QUrl(QString::fromLatin1(c.url)), "lab.example"), c.allowed);
    }
    EXPECT_FALSE(IsAllowedRemotePicture(QUrl("https://lab.example/p.png"), QString()));
}

class InfoBoxTest : public UiTest {
protected:
    // Shows the request; `act` gets the box while it is shown and ends it.
    int Show(const TInfoBoxRequest& request, std::function<void(TFormInfoBox&)> act)
    {
        shown = 0;
        OnNextModal([this, act](QWidget* modal) {
            ++shown;
            auto* box = qobject_cast<TFormInfoBox*>(modal);
            ASSERT_NE(box, nullptr);
            act(*box);
        });
        return ShowInfoBox(App, request, nullptr);
    }
    static TECButton* ButtonNamed(TFormInfoBox& box, const char* name)
    {
        for (TECButton* b : box.Buttons)
            if (b->objectName() == QLatin1String(name))
                return b;
        return nullptr;
    }
    int shown = 0;
};

TEST_F(InfoBoxTest, AWarningShowsItsHeaderInsideTheBoxAndItsOkButton)
{
    TInfoBoxRequest request;
    request.Text = "The picture could not be read.";
    request.Kind = mkWarning;
    request.Buttons = {B::bOK};
    int headerRight = 0, browserRight = 0;
    const int answer = Show(request, [&](TFormInfoBox& box) {
        QApplication::processEvents();
        // The header stays inside the box whatever its caption.
        headerRight = box.HeaderButton->geometry().right();
        browserRight = box.Browser->geometry().right();
        EXPECT_EQ(box.HeaderButton->Caption(), "Warning");
        Snapshot(box, "info_box_warning");
        ButtonNamed(box, "OKButton")->Click();
    });
    EXPECT_EQ(answer, 1);
    EXPECT_GT(headerRight, 0);
    EXPECT_LE(headerRight, browserRight);
}

TEST_F(InfoBoxTest, ReversedButtonsStandOnceReversedInTheRightPlacement)
{
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        App.ReverseDialogButtons = reverse;
        TInfoBoxRequest request;
        request.Text = "Save the changes?";
        request.Kind = mkConfirmation;
        request.Buttons = {B::bYes, B::bNo};
        int yesLeft = 0, noLeft = 0, right = 0, client = 0;
        const int answer = Show(request, [&](TFormInfoBox& box) {
            TECButton* yes = ButtonNamed(box, "YesButton");
            TECButton* no = ButtonNamed(box, "NoButton");
            yesLeft = yes->x();
            noLeft = no->x();
            client = box.BottomPanel->width();
            // The answers have looks of their own (Yes the green one), so widths of their own.
            right = std::max(yes->geometry().right(), no->geometry().right()) + 1;
            EXPECT_EQ(box.HeaderButton->Caption(), "Confirm");
            EXPECT_FALSE(box.CheckBox->isVisible()); // no key
            QApplication::processEvents();
            Snapshot(box, reverse ? "info_box_reversed" : "info_box");
            ButtonNamed(box, "NoButton")->Click();
        });
        EXPECT_EQ(answer, 7);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(reverse, noLeft < yesLeft);
        EXPECT_EQ(right, client - 10);
    }
}

// A lab's fault text is laid out like any lab page: thirty tables nested in 1.5 kB, their end
// tags hidden in attribute values, would keep the layout busy for good; the box says the text
// cannot be shown, and answers.
TEST_F(InfoBoxTest, AHostileFaultTextShowsTheNoticeAndTheBoxAnswers)
{
    TInfoBoxRequest request;
    request.Text = QStringLiteral("<table title=\"</table>\"><tr><td>").repeated(30) + QStringLiteral("Login failed")
                   + QStringLiteral("</td></tr></table>").repeated(30);
    request.Layout = mlHtml;
    request.Kind = mkError;
    request.Buttons = {B::bOK};
    QString shownText;
    const int answer = Show(request, [&](TFormInfoBox& box) {
        QApplication::processEvents();
        shownText = box.Browser->toPlainText();
        ButtonNamed(box, "OKButton")->Click();
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(shownText, QStringLiteral("This page cannot be shown: it is nested too deeply."));
}

TEST_F(InfoBoxTest, AStoredAnswerReturnsUnshownAndCancelStoresNothing)
{
    TInfoBoxRequest request;
    request.Text = "Import all pictures?";
    request.Buttons = {B::bYes, B::bNo, B::bCancel};
    request.DontShowKey = "ImportAll";
    request.CheckBoxCaption = "   ";

    // Ticked and cancelled: nothing kept, so the next message shows again.
    EXPECT_EQ(Show(request,
                   [](TFormInfoBox& box) {
                       EXPECT_TRUE(box.CheckBox->isVisible());
                       EXPECT_EQ(box.CheckBox->Caption(), "Do not show this message anymore.");
                       box.CheckBox->setChecked(true);
                       QApplication::processEvents();
                       Snapshot(box, "info_box_check");
                       ButtonNamed(box, "CancelButton")->Click();
                   }),
              2);
    EXPECT_FALSE(App.RegConfig->HasMessageAnswer("ImportAll"));
    // Closed with the system menu: Cancel, nothing kept.
    EXPECT_EQ(Show(request,
                   [](TFormInfoBox& box) {
                       box.CheckBox->setChecked(true);
                       box.reject();
                   }),
              2);
    EXPECT_FALSE(App.RegConfig->HasMessageAnswer("ImportAll"));
    // Not ticked: nothing kept.
    EXPECT_EQ(Show(request, [](TFormInfoBox& box) { ButtonNamed(box, "YesButton")->Click(); }), 6);
    EXPECT_FALSE(App.RegConfig->HasMessageAnswer("ImportAll"));
    // Ticked Yes is kept and answers from then on without a box.
    EXPECT_EQ(Show(request,
                   [](TFormInfoBox& box) {
                       box.CheckBox->setChecked(true);
                       ButtonNamed(box, "YesButton")->Click();
                   }),
              6);
    ASSERT_TRUE(App.RegConfig->HasMessageAnswer("ImportAll"));
    EXPECT_EQ(Show(request, [](TFormInfoBox& box) { box.reject(); }), 6);
    EXPECT_EQ(shown, 0);
    QApplication::processEvents(); // the pending poll finds no box
}

TEST_F(InfoBoxTest, TheApplicationsDialogsAndTheCustomButtonDialogGoThroughTheBox)
{
    QWidget main;
    InstallInfoBox(App, &main);
    std::vector<QString> names;
    // The desktop orders the buttons; the test presses the one it names, else the first.
    QString press;
    auto record = [&](TFormInfoBox& box) {
        names.clear();
        TECButton* pressed = box.Buttons.front();
        for (TECButton* b : box.Buttons) {
            names.push_back(b->objectName());
            if (b->objectName() == press)
                pressed = b;
        }
        pressed->Click();
    };
    press = QStringLiteral("YesToAllButton");
    OnNextModal([&](QWidget* modal) { record(*qobject_cast<TFormInfoBox*>(modal)); });
    EXPECT_EQ(App.ShowMessageDialog("Folder import", mlLeft, mkConfirmation, {B::bYesToAll, B::bYes, B::bNo}, 0, 0),
              10);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{"NoButton", "YesButton", "YesToAllButton"}));
    press = QStringLiteral("CustomButton_0");

    OnNextModal([&](QWidget* modal) { record(*qobject_cast<TFormInfoBox*>(modal)); });
    TCustomButtonDlgArgs args;
    args.DlgType = mkWarning;
    args.Buttons = {B::bCancel};
    EXPECT_EQ(ShowCustomButtonDlg(nullptr, "Which one?", args, {{"Keep", 300}}), 300);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{"CancelButton", "CustomButton_0"}));
    SetCustomButtonDlgHandler({}, nullptr);
}

TEST_F(InfoBoxTest, AFileTextTakesTheMarkedSizeAndAMissingFileShowsAnEmptyBox)
{
    const QString page = TempPath("note.html");
    WriteFile(page, "<html><body><!-- InfoWndWidth=520 InfoWndHeight=300 --><p>Lab note</p></body></html>");
    TInfoBoxRequest request;
    request.Text = "file://" + page;
    request.Buttons = {B::bOK};
    QSize size;
    QString text;
    Show(request, [&](TFormInfoBox& box) {
        size = box.size();
        text = box.Browser->toPlainText();
        box.Buttons.front()->Click();
    });
    EXPECT_EQ(size, QSize(520, 300));
    EXPECT_TRUE(text.contains("Lab note"));

    request.Text = "file://" + TempPath("missing.html");
    Show(request, [&](TFormInfoBox& box) {
        text = box.Browser->toPlainText();
        box.Buttons.front()->Click();
    });
    EXPECT_TRUE(text.trimmed().isEmpty());
    EXPECT_EQ(shown, 1);
}

// A one-word message takes the least height a box is fitted to (the design's width); a height
// the caller gives below that stays.
TEST_F(InfoBoxTest, SmallSizesKeepTheDesignAndLargerOnesApply)
{
    const struct {
        int width, height;
        QSize size;
    } cases[] = {{100, 50, QSize(396, 150)}, {450, 101, QSize(450, 101)}};
    for (const auto& c : cases) {
        TInfoBoxRequest request;
        request.Text = "Size";
        request.Buttons = {B::bOK};
        request.Width = c.width;
        request.Height = c.height;
        QSize size;
        Show(request, [&](TFormInfoBox& box) {
            size = box.size();
            box.Buttons.front()->Click();
        });
        EXPECT_EQ(size, c.size);
    }
}

// A help page an info button shows (the index print's "Info") is a page of its own, laid out for
// the size its caller gives: the box keeps that size; a message is fitted to its text.
TEST_F(InfoBoxTest, AWholePageKeepsTheSizeItsCallerGives)
{
    const struct {
        const char* text;
        QSize size;
        bool fitted;
    } cases[] = {
        {"<html><head><title>Index print</title></head><body><p>One line.</p></body></html>", QSize(400, 342), false},
        {"\xEF\xBB\xBF  <!DOCTYPE html><html><body><p>One line.</p></body></html>", QSize(400, 342), false},
        {"One line.", QSize(400, 342), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TInfoBoxRequest request;
        request.Text = Utf8ToWide(c.text);
        request.Buttons = {B::bClose};
        request.Width = c.size.width();
        request.Height = c.size.height();
        QSize size;
        Show(request, [&](TFormInfoBox& box) {
            size = box.size();
            box.Buttons.front()->Click();
        });
        EXPECT_EQ(size.width(), c.size.width());
        if (c.fitted)
            EXPECT_LT(size.height(), c.size.height());
        else
            EXPECT_EQ(size.height(), c.size.height());
    }
}

TEST_F(InfoBoxTest, AShortMessageFitsItsBoxAndALongOneStandsAtItsTop)
{
    QString longText;
    for (int i = 0; i < 30; ++i)
        longText += QStringLiteral("Your pictures were added to the cart. ");
    const struct {
        QString text;
        bool centred;
    } cases[] = {{QStringLiteral("Your pictures were added to the cart. You can go on choosing pictures or continue "
                                 "with your order."),
                  true},
                 {longText, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        TInfoBoxRequest request;
        request.Text = WideToUtf8(c.text);
        request.Kind = mkInformation;
        request.Buttons = {B::bOK};
        Show(request, [&](TFormInfoBox& box) {
            QApplication::processEvents();
            QTextDocument* document = box.Browser->document();
            const qreal margin = document->documentMargin();
            const qreal above = document->rootFrame()->frameFormat().topMargin();
            const qreal content = document->size().height() - above - margin;
            const qreal below = box.Browser->viewport()->height() - above - content;
            if (c.centred) {
                // The box is as high as its text needs (no band of empty room below two lines)
                // and the room left lies evenly above and below.
                EXPECT_EQ(box.width(), TFormInfoBox::kDesignWidth);
                EXPECT_LT(box.height(), TFormInfoBox::kDesignHeight);
                EXPECT_LE(std::abs(above - below), 2.0) << above << " " << below;
                EXPECT_LE(below, 40) << below;
            } else {
                EXPECT_EQ(above, margin);
            }
            ButtonNamed(box, "OKButton")->Click();
        });
    }
}

// However many lines a fitted box holds, its last one keeps some room above the button band (a
// message just too long for the least height sat on the band).
TEST_F(InfoBoxTest, AFittedMessageKeepsRoomAboveTheButtons)
{
    int fitted = 0;
    for (int sentences = 1; sentences <= 12; ++sentences) {
        QString text;
        for (int i = 0; i < sentences; ++i)
            text += QStringLiteral("Changes made to the cart were not saved. ");
        SCOPED_TRACE(sentences);
        TInfoBoxRequest request;
        request.Text = WideToUtf8(text);
        request.Buttons = {B::bOK};
        Show(request, [&](TFormInfoBox& box) {
            QApplication::processEvents();
            if (box.height() < TFormInfoBox::kDesignHeight) {
                ++fitted;
                QTextDocument* document = box.Browser->document();
                const qreal margin = document->documentMargin();
                const qreal above = document->rootFrame()->frameFormat().topMargin();
                const qreal content = document->size().height() - above - margin;
                const qreal below = box.Browser->viewport()->height() - above - content;
                EXPECT_GE(below, 8) << box.height();
            }
            ButtonNamed(box, "OKButton")->Click();
        });
    }
    EXPECT_GE(fitted, 3);
}

// Makes the data folder's file at `relative` one of the test's own holding `bytes`: each linked
// folder on the way becomes a real folder of links to the demo entries.
void OwnDataFile(const QString& dataFolder, const QString& relative, const QByteArray& bytes)
{
    const QStringList parts = relative.split(u'/');
    QString demo = DemoDataPath();
    QString folder = dataFolder;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        demo += u'/' + parts[i];
        folder += u'/' + parts[i];
        if (!QFileInfo(folder).isSymLink())
            continue;
        QFile::remove(folder);
        QDir().mkpath(folder);
        for (const QString& entry : QDir(demo).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QFile::link(demo + u'/' + entry, folder + u'/' + entry);
    }
    const QString path = folder + u'/' + parts.last();
    QFile::remove(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An empty skin picture that the warning box is itself drawn from: the warning about it opens one
// box, which draws without the picture; the box's own request for it does not warn again (which
// nested boxes until the stack ran out), and neither does any later one.
TEST_F(InfoBoxTest, AnEmptySkinPictureTheWarningBoxNeedsIsToldOnceByOneBox)
{
    OwnDataFile(TempPath(QStringLiteral("Data")), QStringLiteral("Skins/Panels/Frame.png"), {});
    QStringList told;
    int depth = 0, deepest = 0;
    bool drawn = false;
    // As the program's handler does: the warning in the application's message box.
    SetResourceWarningHandler([&](const QString& text) {
        told << text;
        deepest = std::max(deepest, ++depth);
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<TFormInfoBox*>(modal);
            ASSERT_NE(box, nullptr);
            drawn = !box->grab().isNull();
            ButtonNamed(*box, "OKButton")->Click();
        });
        TInfoBoxRequest request;
        request.Text = text;
        request.Kind = mkWarning;
        request.Buttons = {B::bOK};
        ShowInfoBox(App, request, nullptr);
        --depth;
    });

    // The first window of a start that is drawn on the frame picture asks for it.
    EXPECT_EQ(Manager.GetPictureResource(QStringLiteral("Skins\\Panels\\Frame.png")), nullptr);
    EXPECT_EQ(told, QStringList{QStringLiteral("Resource Skins\\Panels\\Frame.png is empty.")});
    EXPECT_EQ(deepest, 1);
    EXPECT_TRUE(drawn);

    // Every later window on it draws without it, silently.
    EXPECT_EQ(Manager.GetPictureResource(QStringLiteral("Skins\\Panels\\Frame.png")), nullptr);
    EXPECT_EQ(told.size(), 1);
}

TEST_F(InfoBoxTest, EveryButtonStandsInsideABoxAskedNarrowerThanItsButtons)
{
    // The closing question with an unsaved cart asks with three buttons at 266 pixels.
    struct TCase {
        const char* Name;
        std::vector<B> Buttons;
        int Width;
        QByteArray DontShowKey;
    } cases[] = {
        {"save, do not save, cancel", {B::bSave, B::bNotSave, B::bCancel}, 266, {}},
        {"the same with a check box", {B::bSave, B::bNotSave, B::bCancel}, 266, "UnsavedCartQuestion"},
        {"one button in a wide box", {B::bOK}, 500, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInfoBoxRequest request;
        request.Text = "Save the cart before closing?";
        request.Kind = mkConfirmation;
        request.Buttons = c.Buttons;
        request.Width = c.Width;
        request.DontShowKey = c.DontShowKey;
        Show(request, [&](TFormInfoBox& box) {
            QApplication::processEvents();
            ASSERT_EQ(box.Buttons.size(), c.Buttons.size());
            int previousRight = -1;
            for (const TECButton* button : box.Buttons) {
                SCOPED_TRACE(button->objectName().toStdString());
                EXPECT_TRUE(button->isVisible());
                EXPECT_GE(button->x(), 10);
                EXPECT_LE(button->geometry().right(), box.BottomPanel->width() - 1);
                EXPECT_GT(button->x(), previousRight); // side by side, none on another
                previousRight = button->geometry().right();
            }
            if (c.Buttons.size() == 1) {
                EXPECT_EQ(box.width(), c.Width); // a box wide enough keeps its width
            }
            box.done(kMrCancel);
        });
    }
}

} // namespace
} // namespace woc::test

