// The DVD preview on the photo book page: the save question, the real renderer painting the
// show into the television's panel, no renderer left behind after a second start or Back, and
// the frame's resize and Back before any renderer was found.

#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "model/documents/dvd_show_document.h"
#include "ui/products/dvd/dvd_preview_frame.h"
#include "ui/products/photobook/frame_photobook.h"
#include "ui_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdlib>

#include <signal.h>

namespace woc::test {
namespace {

// Sends nothing but counts what it was asked to send.
class TCountingChannel : public IRendererChannel {
public:
    int64_t Send(int, int64_t, int64_t) override { return ++Sent; }
    int Sent = 0;
};

bool ServeUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

bool ProcessGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0;
}

class DVDPreviewTest : public UiTest {
protected:
    void SetUp() override
    {
        // The renderer folder with a quick style; the play order is written there.
        Render = TempPath(QStringLiteral("Render"));
        QDir().mkpath(Render + QStringLiteral("/files"));
        QFile style(Render + QStringLiteral("/files/sildravostyle.xml"));
        ASSERT_TRUE(style.open(QIODevice::WriteOnly));
        style.write("<style name=\"Quick\" imagetime=\"0.3\" blendtime=\"0.2\"/>");
        style.close();
        QImage green(80, 60, QImage::Format_RGB32);
        green.fill(QColor(30, 200, 40));
        const QString picture = TempPath(QStringLiteral("green.png"));
        ASSERT_TRUE(green.save(picture));
        // A saved show: the menu page and one picture on the show's page.
        Show.SavedFileName = TempPath(QStringLiteral("Summer.pbf"));
        QFile saved(Show.SavedFileName);
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        saved.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<product_def product_id=\"DVDShow\">"
                    "<page_def><label_def><text><paragraph value=\"Summer\"/></text></label_def></page_def>"
                    "<page_def><photo_def><file filename=\"" +
                    picture.toUtf8() + "\" width=\"80\" height=\"60\"/></photo_def></page_def></product_def>\n");
    }

    std::unique_ptr<TFramePhotoBook> MakePage()
    {
        auto page = std::make_unique<TFramePhotoBook>(App, nullptr, std::make_unique<TShowProgram>());
        page->resize(900, 640);
        page->RendererShow = &ShowSource;
        page->RendererProgram = QStringLiteral(WOC_SILDRAVORENDER);
        page->RendererFolder = Render;
        return page;
    }

    // The panel shows the show's green picture (after the menu).
    static bool ShowsGreen(const TDVDPreviewFrame& frame)
    {
        const QImage& p = frame.Picture();
        if (p.isNull() || frame.PreviewPanel->isHidden())
            return false;
        const QRgb c = p.pixel(p.width() / 2, p.height() / 2);
        return qGreen(c) > 150 && qRed(c) < 90;
    }

    QString Render;
    TDVDShowDocument Show;
    bool Unsaved = false;
    int ShowAsked = 0;
    int Saves = 0;

    // The show as the test keeps it, counting what the renderer's start asks.
    class TTestShow : public IRendererShowSource {
    public:
        explicit TTestShow(DVDPreviewTest& test) : m_test(test) {}
        bool HasUnsavedChanges() const override { return m_test.Unsaved; }
        TDVDShowDocument* Show() const override
        {
            ++m_test.ShowAsked;
            return &m_test.Show;
        }
        void SaveShow() override { ++m_test.Saves; }

    private:
        DVDPreviewTest& m_test;
    };
    TTestShow ShowSource{*this};

    // The program's previews for a product that is a show.
    struct TShowProgram : TPhotoBookPageProgram {
        bool IsDVDShow() override { return true; }
    };
};

TEST_F(DVDPreviewTest, NoToTheSaveQuestionStartsNothing)
{
    InstallScriptedDialogs(App, Asked, {kMrNo});
    Unsaved = true;
    auto page = MakePage();
    page->StartSlideShowRenderer();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, QStringLiteral("The DVD show must be saved before the preview can be displayed. Save it now?"));
    EXPECT_EQ(ShowAsked, 0);
    EXPECT_EQ(Saves, 0);
    EXPECT_EQ(page->RendererProcess(), nullptr);
    EXPECT_FALSE(QFile::exists(Render + QStringLiteral("/files/sildravopreview.xml")));
}

TEST_F(DVDPreviewTest, TheRealRendererPaintsTheShowAndNoneOutlivesItsPreview)
{
    InstallScriptedDialogs(App, Asked, {kMrYes});
    Unsaved = true;
    auto page = MakePage();
    page->ShowPreview();
    EXPECT_EQ(Saves, 1) << "Yes saves the show first";
    TDVDPreviewFrame* frame = page->DVDPreviewFrame();
    ASSERT_FALSE(frame->isHidden());
    EXPECT_EQ(frame->geometry(), page->rect()) << "the preview covers the page";
    ASSERT_NE(page->RendererProcess(), nullptr);
    EXPECT_EQ(page->RendererProcess()->workingDirectory(), Render);
    EXPECT_TRUE(QFile::exists(Render + QStringLiteral("/files/sildravopreview.xml")));
    ASSERT_TRUE(ServeUntil([&] { return ShowsGreen(*frame); }, 30000));
    Snapshot(*frame, QStringLiteral("dvd_preview"));
    // The panel sits on the television's screen.
    EXPECT_EQ(frame->PreviewPanel->geometry().topLeft(),
              frame->DVDPreviewImage->geometry().topLeft() +
                  QPoint(TDVDPreviewFrame::kScreenLeft, TDVDPreviewFrame::kScreenTop));
    EXPECT_EQ(frame->PreviewPanel->size(), QSize(TDVDPreviewFrame::kPanelWidth, TDVDPreviewFrame::kPanelHeight));
    const qint64 first = page->RendererProcess()->processId();

    // A second start ends the first renderer.
    Unsaved = false;
    page->StartSlideShowRenderer();
    ASSERT_NE(page->RendererProcess(), nullptr);
    const qint64 second = page->RendererProcess()->processId();
    EXPECT_NE(second, first);
    EXPECT_TRUE(ProcessGone(first));
    ASSERT_TRUE(ServeUntil([&] { return ShowsGreen(*frame); }, 30000));

    // Back ends the second.
    frame->BackButtonClick();
    EXPECT_TRUE(frame->isHidden());
    EXPECT_EQ(page->RendererProcess(), nullptr);
    EXPECT_TRUE(ProcessGone(second));
    EXPECT_EQ(Asked.size(), 1u) << "only the changed show asked";
}

// The demo show names its pictures in the data folder ("{Data}/..."): the renderer is told the
// folder and plays them, the first after the menu.
TEST_F(DVDPreviewTest, TheDemoShowPlaysItsPicturesFromTheDataFolder)
{
    Show.SavedFileName = DemoDataPath(QStringLiteral("Documents/DemoSlideShow.ppd"));
    const QImage first(DemoDataPath(QStringLiteral("Samples/Pictures/Beach_01.jpg")));
    ASSERT_FALSE(first.isNull());
    const QRgb expected = first.pixel(first.width() / 2, first.height() / 2);
    auto page = MakePage();
    page->ShowPreview();
    TDVDPreviewFrame* frame = page->DVDPreviewFrame();
    const auto showsFirst = [&] {
        const QImage& p = frame->Picture();
        if (p.isNull())
            return false;
        const QRgb c = p.pixel(p.width() / 2, p.height() / 2);
        return std::abs(qRed(c) - qRed(expected)) < 24 && std::abs(qGreen(c) - qGreen(expected)) < 24
               && std::abs(qBlue(c) - qBlue(expected)) < 24;
    };
    EXPECT_TRUE(ServeUntil(showsFirst, 30000));
    ASSERT_NE(page->RendererProcess(), nullptr);
    EXPECT_TRUE(page->RendererProcess()->arguments().contains(QStringLiteral("--data")));
    frame->BackButtonClick();
}

TEST_F(DVDPreviewTest, BackWhileWaitingForTheRendererEndsTheWaitQuietly)
{
    auto page = MakePage();
    // A renderer that never connects: the program is not there.
    page->RendererProgram = TempPath(QStringLiteral("no-such-renderer"));
    QTimer::singleShot(50, page.get(), [&page] { page->DVDPreviewFrame()->BackButtonClick(); });
    EXPECT_NO_THROW(page->StartSlideShowRenderer());
    EXPECT_TRUE(page->DVDPreviewFrame()->isHidden());
    EXPECT_EQ(page->RendererProcess(), nullptr);
    EXPECT_FALSE(page->RendererHandOff().Found());
}

TEST_F(DVDPreviewTest, ResizeAndBackBeforeTheRendererWasFoundSendNothing)
{
    auto page = MakePage();
    TDVDPreviewFrame* frame = page->DVDPreviewFrame();
    TCountingChannel channel;
    page->RendererHandOff().FindChannel = [&channel]() -> IRendererChannel* { return &channel; };
    frame->setGeometry(page->rect());
    frame->show();
    frame->resize(700, 500);
    frame->Reposition();
    frame->BackButtonClick();
    EXPECT_EQ(channel.Sent, 0);
    EXPECT_TRUE(frame->isHidden());
    EXPECT_EQ(page->RendererProcess(), nullptr);
}

TEST_F(DVDPreviewTest, EveryResizePlacesTheRendererAgainWithTheContentCentred)
{
    TDVDPreviewFrame frame;
    int placed = 0;
    frame.PlaceRendererWindow = [&placed] { ++placed; };
    frame.LayOut();
    frame.resize(1000, 700);
    frame.show();
    QCoreApplication::processEvents();
    const int afterShow = placed;
    EXPECT_GE(afterShow, 1);
    frame.resize(1200, 800);
    QCoreApplication::processEvents();
    EXPECT_GT(placed, afterShow);
    // The content block sits in the middle of the content area.
    const QRect area = frame.ContentArea->rect();
    const QRect content = frame.ContentPanel->geometry();
    EXPECT_NEAR(content.center().x(), area.center().x(), 1);
    EXPECT_TRUE(frame.BackButton->isVisible());
}

// The stored form layout may move the content; message 1162, which follows it, centres the
// content again, puts the panel back on the television's screen and places the renderer.
TEST_F(DVDPreviewTest, TheLayoutMessageCentresTheContentAndPlacesTheRenderer)
{
    TDVDPreviewFrame frame;
    frame.resize(1000, 700);
    frame.show();
    QCoreApplication::processEvents();
    int placed = 0;
    frame.PlaceRendererWindow = [&placed] { ++placed; };
    frame.ContentPanel->move(0, 0);
    frame.PreviewPanel->move(0, 0);
    SendWOCMessage(&frame, kPageCreatedMessage);
    EXPECT_EQ(placed, 1);
    EXPECT_NEAR(frame.ContentPanel->geometry().center().x(), frame.ContentArea->rect().center().x(), 1);
    EXPECT_NEAR(frame.ContentPanel->geometry().center().y(), frame.ContentArea->rect().center().y(), 1);
    EXPECT_EQ(frame.PreviewPanel->geometry().topLeft(),
              frame.DVDPreviewImage->geometry().topLeft() +
                  QPoint(TDVDPreviewFrame::kScreenLeft, TDVDPreviewFrame::kScreenTop));
}

} // namespace
} // namespace woc::test
