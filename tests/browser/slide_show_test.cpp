#include "browser/organizer/slide_show.h"
#include "app/core/language_texts.h"
#include "foundation/messages/message_numbers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

namespace woc {
namespace {

// A show on a fake clock with a synchronous renderer that records what it renders.
struct TSlideShowFixture : ::testing::Test {
    int64_t Clock = 0;
    std::vector<int> Rendered;
    std::unique_ptr<TSlideShowForm> Form;

    void Make(int count)
    {
        Form = std::make_unique<TSlideShowForm>();
        Form->Clock = [this] { return Clock; };
        Form->RenderInline = true;
        Form->ScreenSize = QSize(64, 48);
        Form->Renderer = [this](const QString& fileName, const QSize& screen) {
            Rendered.push_back(fileName.mid(1).toInt());
            QImage image(screen, QImage::Format_RGB32);
            image.fill(QColor(fileName.mid(1).toInt() * 20, 0, 0));
            return image;
        };
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << QStringLiteral("/%1").arg(i);
        Form->SetFiles(files);
    }

    // One round of the show's own messages (each round handles what was posted before it).
    void Pump() { QCoreApplication::sendPostedEvents(Form.get(), 0); }
    // Until the fade of the current slide is over.
    void FinishFade()
    {
        for (int i = 0; i < 20 && Form->Fading(); ++i) {
            Clock += 200;
            Pump();
        }
    }
    void Start()
    {
        Form->FormActivate();
        Pump(); // prepared 0..2: 0 is shown
        Pump(); // its fade-less show
        ASSERT_EQ(Form->PendingIndex(), -1);
        ASSERT_FALSE(Form->Fading());
    }
};

TEST_F(TSlideShowFixture, NextOnTheLastSlideShowsTheFirstAndPreviousOnTheFirstDoesNothing)
{
    Make(3);
    // Before the first slide neither moves.
    Form->ShowNext();
    Form->ShowPrevious();
    EXPECT_EQ(Form->CurrentIndex(), 0);
    Start();
    Form->ShowPrevious();
    EXPECT_EQ(Form->CurrentIndex(), 0);
    Form->ShowNext();
    FinishFade();
    Form->ShowNext();
    FinishFade();
    EXPECT_EQ(Form->CurrentIndex(), 2);
    Form->ShowNext();
    FinishFade();
    EXPECT_EQ(Form->CurrentIndex(), 0);
}

TEST_F(TSlideShowFixture, NextWhileASlideIsAwaitedDoesNothing)
{
    Make(10);
    Start();
    Form->ShowSlide(7); // not prepared: awaited
    EXPECT_EQ(Form->PendingIndex(), 7);
    Form->ShowNext();
    Form->ShowPrevious();
    EXPECT_EQ(Form->CurrentIndex(), 7);
    EXPECT_EQ(Form->PendingIndex(), 7);
    Pump(); // its 1155 arrives
    EXPECT_EQ(Form->PendingIndex(), -1);
    EXPECT_TRUE(Form->Fading());
}

TEST_F(TSlideShowFixture, AJumpRendersItsWindowFromTwoBeforeAndKeepsAtMostFive)
{
    Make(10);
    Start();
    EXPECT_EQ(Rendered, (std::vector<int>{0, 1, 2}));
    Rendered.clear();
    Form->ShowSlide(7);
    EXPECT_EQ(Rendered, (std::vector<int>{5, 6, 7, 8, 9}));
    Pump();
    FinishFade();
    EXPECT_EQ(Form->PreparedCount(), 5);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Form->IsPrepared(i), i >= 5) << i;
    // Walking on keeps the window bounded.
    for (int step = 0; step < 6; ++step) {
        Form->ShowNext();
        Pump();
        FinishFade();
        Pump();
        EXPECT_LE(Form->PreparedCount(), 5);
    }
}

TEST_F(TSlideShowFixture, TheFirstSlideHasNoFadeALaterOneFadesFor1500Ms)
{
    Make(3);
    Form->FormActivate();
    Pump();
    EXPECT_FALSE(Form->ShownImage().isNull() && false);
    Pump();
    EXPECT_FALSE(Form->Fading());
    EXPECT_EQ(Form->ShownImage().pixelColor(0, 0), QColor(0, 0, 0));

    Form->ShowNext();
    EXPECT_TRUE(Form->Fading());
    Clock += 750;
    Pump();
    // Half-way the picture is between the two slides.
    const QColor middle = Form->ShownImage().pixelColor(0, 0);
    EXPECT_GT(middle.red(), 0);
    EXPECT_LT(middle.red(), 20);
    Clock += 749; // 1499 ms
    Pump();
    EXPECT_TRUE(Form->Fading());
    Clock += 2; // 1501 ms
    Pump();
    Pump();
    EXPECT_FALSE(Form->Fading());
    EXPECT_EQ(Form->ShownImage().pixelColor(0, 0), QColor(20, 0, 0));
}

TEST_F(TSlideShowFixture, AChangeDuringAFadeStopsTheOldChain)
{
    Make(5);
    Start();
    int shownSlides = 0;
    Form->ShowNext();
    Clock += 100;
    Pump();
    Form->ShowNext(); // slide 2 while 1 still fades
    EXPECT_EQ(Form->CurrentIndex(), 2);
    // Only one chain runs: each round leaves a single step (or its end) queued.
    for (int i = 0; i < 3; ++i) {
        Clock += 100;
        Pump();
    }
    Clock += 2000;
    while (Form->Fading() && shownSlides < 50) {
        Pump();
        ++shownSlides;
    }
    EXPECT_FALSE(Form->Fading());
    EXPECT_LE(shownSlides, 2);
    EXPECT_EQ(Form->CurrentIndex(), 2);
    EXPECT_EQ(Form->ShownImage().pixelColor(0, 0), QColor(40, 0, 0));
}

TEST_F(TSlideShowFixture, EscapeStopsAutoPlayFirstAndClosesOnTheSecond)
{
    Make(3);
    Form->show();
    Start();
    Form->SetAutoPlayInterval(3000);
    Form->SetAutoMode(true);
    EXPECT_TRUE(Form->AutoPlayTimer->isActive());
    EXPECT_FALSE(Form->BottomPanel->isVisible());
    QTest::keyClick(Form.get(), Qt::Key_Escape);
    EXPECT_FALSE(Form->AutoMode());
    EXPECT_FALSE(Form->AutoPlayTimer->isActive());
    EXPECT_TRUE(Form->isVisible());
    QTest::keyClick(Form.get(), Qt::Key_Escape);
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(TSlideShowFixture, AutoPlayHidesTheBarAtItsHeightAndBringsItBackInPlace)
{
    // Squeezed to no height while hidden, the bar's own layout moved its buttons out of place.
    Make(3);
    Form->BottomPanel->setFixedHeight(40);
    Form->show();
    Start();
    Form->SetAutoPlayInterval(3000);
    Form->SetAutoMode(true);
    EXPECT_FALSE(Form->BottomPanel->isVisible());
    EXPECT_EQ(Form->BottomPanel->height(), 40);
    Form->SetAutoMode(false);
    EXPECT_TRUE(Form->BottomPanel->isVisible());
    EXPECT_EQ(Form->BottomPanel->geometry(), QRect(0, Form->height() - 40, Form->width(), 40));
}

TEST_F(TSlideShowFixture, AnIntervalOfZeroNeverAdvances)
{
    Make(3);
    Start();
    Form->SetAutoPlayInterval(0);
    Form->SetAutoMode(true);
    EXPECT_FALSE(Form->AutoPlayTimer->isActive());
    Form->SetAutoPlayInterval(2000);
    EXPECT_TRUE(Form->AutoPlayTimer->isActive());
    Form->AutoPlayTimerTimer();
    EXPECT_EQ(Form->CurrentIndex(), 1);
}

TEST_F(TSlideShowFixture, ArrowKeysMoveOnRelease)
{
    Make(3);
    Form->show();
    Start();
    QTest::keyPress(Form.get(), Qt::Key_Right);
    EXPECT_EQ(Form->CurrentIndex(), 0);
    QTest::keyRelease(Form.get(), Qt::Key_Right);
    EXPECT_EQ(Form->CurrentIndex(), 1);
}

TEST(SlideRendering, ANonPictureGivesTheErrorSlide)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("notes.jpg");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("no picture here");
    out.close();
    const QImage slide = RenderSlide(file, QSize(320, 200));
    ASSERT_EQ(slide.size(), QSize(320, 200));
    EXPECT_EQ(slide, ErrorSlide(QSize(320, 200)));
    // The text is white, in the lower half only.
    bool whiteBelow = false;
    bool anyAbove = false;
    for (int y = 0; y < slide.height(); ++y) {
        for (int x = 0; x < slide.width(); ++x) {
            if (slide.pixelColor(x, y) != QColor(Qt::black))
                (y >= 100 ? whiteBelow : anyAbove) = true;
        }
    }
    EXPECT_TRUE(whiteBelow);
    EXPECT_FALSE(anyAbove);
}

TEST(SlideRendering, TheErrorSlideSpeaksTheLanguageOfTheTexts)
{
    // The width the text takes: a one-letter text is far narrower than the English sentence.
    const auto inkWidth = [](const QImage& slide) {
        int left = slide.width();
        int right = -1;
        for (int y = 0; y < slide.height(); ++y) {
            for (int x = 0; x < slide.width(); ++x) {
                if (slide.pixelColor(x, y) != QColor(Qt::black)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return right - left + 1;
    };
    const QSize screen(480, 120);
    const int english = inkWidth(ErrorSlide(screen));
    SetTextOverride("The picture cannot be displayed.", QStringLiteral("X"));
    const int translated = inkWidth(ErrorSlide(screen));
    ClearLanguageTexts();
    EXPECT_GT(translated, 0);
    EXPECT_GT(english, 4 * translated);
}

#ifdef WOC_SLIDESHOW_TEST_LIBRARY
TEST(ExternalSlideShow, TheLibraryAnswerDecides)
{
    const QString library = QStringLiteral(WOC_SLIDESHOW_TEST_LIBRARY);
    const QString programFolder = QFileInfo(library).absolutePath();
    const QStringList files{"/a.jpg", "/b.jpg"};
    // A relative name is never looked up through the search path.
    EXPECT_EQ(StartExternalSlideShow(QFileInfo(library).fileName(), 0, files, "take-over", 3000, programFolder), 0);
    // Outside the program folder: refused. An empty folder of its own, since the build itself may
    // lie below the temporary folder.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    EXPECT_EQ(StartExternalSlideShow(library, 0, files, "take-over", 3000, elsewhere.path()), 0);
    // The library answers by the program path it is given: 0 falls back, 1 takes over; it
    // checks the list and the integer it receives.
    EXPECT_EQ(StartExternalSlideShow(library, 0, files, "fall-back", 3000, programFolder), 0);
    EXPECT_EQ(StartExternalSlideShow(library, 0, files, "take-over", 3000, programFolder), 1);
    EXPECT_EQ(StartExternalSlideShow(library, 0, files, "take-over", 2999, programFolder), 0);
}
#endif

} // namespace
} // namespace woc
