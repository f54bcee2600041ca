// The page preview frame on the demo design: which step buttons show and when they are usable,
// the header naming the page, Back's closing mark and message, the zoom controller made anew by
// each lay-out and asked again on resize, and the paint box drawing the current page.
#include "ui/products/photobook/frame_pb_preview.h"

#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/page_def.h"
#include "ui_fixture.h"

#include <QCoreApplication>
#include <QPainter>

#include <cstdlib>

namespace woc::test {
namespace {

// Stands in for the editor with a document of equal pages, 200 by 100, and plain answers to all
// else. The titles tell the pages apart: index 1 reads "Pages 2-3".
class TPagesEditor : public IPreviewEditor {
public:
    explicit TPagesEditor(int pages)
    {
        document = std::make_unique<TMultiPageDef>();
        for (int i = 0; i < pages; ++i) {
            auto page = std::make_unique<TPageDef>(document.get());
            page->SetHSize(200);
            page->SetVSize(100);
            document->Pages.Insert(std::move(page), -1);
        }
    }
    TMultiPageDef* PreviewDocument() const override { return document.get(); }
    QString GetPageTitle(int index) const override { return QStringLiteral("Pages %1-%2").arg(2 * index).arg(2 * index + 1); }
    QSize SetDesignerExtraSpace(TPageDef*, bool) override { return QSize(0, 0); }
    bool IsPhotoBook() const override { return false; }
    bool IsDesignedProduct() const override { return false; }
    void PaintPageDecorations(QPainter&, int, double, TPageDef*, int, int, int) override {}
    void PaintBindingPicture(QPainter&, int, int, double, TPageDef*, int, int) override {}
    void PaintProductMask(QPainter&, int, TPageDef*, int, int, int) override {}
    QString GetScene3DConfigFile() const override { return {}; }
    std::unique_ptr<TMultiPageDef> document;
};

// Zoom controllers the frame made, with what they were asked.
struct TZoomLog {
    QStringList calls;
};
// Writes its number and what it was asked to the shared log, as in "1 list" or "1 fit". Its end is
// logged too, so the order of freeing and making can be checked. The log is held by reference and
// must outlive the controller.
class TRecordingZoom : public IPreviewZoom {
public:
    TRecordingZoom(TZoomLog& log, int id) : m_log(log), m_id(id) {}
    ~TRecordingZoom() override { m_log.calls << QStringLiteral("%1 freed").arg(m_id); }
    void UpdateZoomList(bool forceFit) override { m_log.calls << QStringLiteral("%1 %2").arg(m_id).arg(forceFit ? "fit" : "list"); }

private:
    TZoomLog& m_log;
    int m_id;
};

class MessageCatcher : public QObject {
public:
    std::vector<int> messages;
    bool event(QEvent* e) override
    {
        if (TWOCMessage* m = AsWOCMessage(e)) {
            messages.push_back(m->Msg());
            return true;
        }
        return QObject::event(e);
    }
};

class FramePBPreviewTest : public UiTest {
protected:
    // The preview is given the editor's address, so a test makes the editor before the frame and
    // lets it live longer. The settings callback answers each question with the default it is
    // offered. The page renderer notes the target's size and the scale of each drawing in the
    // fixture, where a test can read what was painted last.
    std::unique_ptr<TFramePBPreview> MakeFrame(TPagesEditor& editor)
    {
        TPreviewRenderers renderers;
        renderers.Page = [this](QPainter& canvas, TSizeDef*, double scale) {
            rendered.push_back(QSize(canvas.device()->width(), canvas.device()->height()));
            scales.push_back(scale);
            if (pageColor.isValid())
                canvas.fillRect(QRect(0, 0, canvas.device()->width(), canvas.device()->height()), pageColor);
        };
        auto frame = std::make_unique<TFramePBPreview>(nullptr, [](const QByteArray&, bool def) { return def; },
                                                       std::move(renderers));
        frame->Preview().Editor = &editor;
        return frame;
    }
    std::vector<QSize> rendered;
    std::vector<double> scales;
    // The colour the page is painted in; none leaves it unpainted.
    QColor pageColor;
};

TEST_F(FramePBPreviewTest, StepButtonsShowForSeveralPagesAndStopAtTheEnds)
{
    TPagesEditor single(1);
    auto one = MakeFrame(single);
    one->LayOut();
    one->Preview().SetPageIndex(0);
    // isHidden reads the button's own flag, so it works although the frame is not shown.
    EXPECT_TRUE(one->PreviousButton->isHidden());
    EXPECT_TRUE(one->NextButton->isHidden());
    EXPECT_EQ(Utf8ToWide(one->Label1->Caption()), QString()) << "a single page has no name";

    TPagesEditor three(3);
    auto frame = MakeFrame(three);
    frame->LayOut();
    EXPECT_FALSE(frame->PreviousButton->isHidden());
    EXPECT_FALSE(frame->NextButton->isHidden());
    const struct {
        int index;
        bool previous, next;
        const char* header;
    } cases[] = {{0, false, true, "Pages 0-1"}, {1, true, true, "Pages 2-3"}, {2, true, false, "Pages 4-5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        frame->Preview().SetPageIndex(c.index);
        EXPECT_EQ(frame->PreviousButton->isEnabled(), c.previous);
        EXPECT_EQ(frame->NextButton->isEnabled(), c.next);
        EXPECT_EQ(Utf8ToWide(frame->Label1->Caption()), QString::fromLatin1(c.header));
    }
    // The page's name reads in the middle of the frame, not from the middle on.
    const QWidget* header = frame->Label1;
    EXPECT_LE(std::abs(header->geometry().center().x() - header->parentWidget()->width() / 2), 1);
    EXPECT_TRUE(frame->Label1->Alignment() & Qt::AlignHCenter);
    // The preview wraps although the button is disabled.
    frame->NextButtonClick();
    // The loop ended on index 2, the last of three, so the step on goes to 0, and the step back
    // from 0 returns to 2. The handlers are called directly because a disabled button takes no
    // click.
    EXPECT_EQ(frame->Preview().PageIndex(), 0);
    EXPECT_FALSE(frame->PreviousButton->isEnabled());
    frame->PreviousButtonClick();
    EXPECT_EQ(frame->Preview().PageIndex(), 2);
}

TEST_F(FramePBPreviewTest, BackMarksTheFrameClosingAndPostsToThePhotoBookPage)
{
    TPagesEditor editor(2);
    auto frame = MakeFrame(editor);
    MessageCatcher page;
    frame->MessageTarget = &page;
    EXPECT_FALSE(frame->Closing);
    frame->BackButton->Click();
    EXPECT_TRUE(frame->Closing);
    EXPECT_TRUE(page.messages.empty()) << "posted, not sent";
    // Delivers what waits for this receiver alone. The closing mark is set within the click, while
    // the page hears of it only once its posted events are handled.
    QCoreApplication::sendPostedEvents(&page);
    EXPECT_EQ(page.messages, std::vector<int>{1166});
}

TEST_F(FramePBPreviewTest, EachLayOutMakesTheZoomAnewAndAResizeAsksIt)
{
    TPagesEditor editor(2);
    TZoomLog log; // outlives the frame, which frees the last controller
    auto frame = MakeFrame(editor);
    frame->Preview().PageWidth = 755.9f;
    frame->Preview().PageHeight = 377.9f;
    int made = 0;
    QWidget* zoomed = nullptr;
    QSizeF pageSize;
    frame->ZoomFactory = [&](QWidget* control, float w, float h, QComboBox* combo) -> std::unique_ptr<IPreviewZoom> {
        zoomed = control;
        pageSize = QSizeF(w, h);
        EXPECT_EQ(combo, static_cast<QComboBox*>(frame->ZoomCB));
        return std::make_unique<TRecordingZoom>(log, ++made);
    };
    // Shown first, because Qt holds back the resize event of a hidden widget until it is shown,
    // and the resize below has to reach the controller at once.
    frame->show();
    frame->LayOut();
    EXPECT_EQ(zoomed, frame->ZoomPanel);
    EXPECT_EQ(pageSize, QSizeF(755.9f, 377.9f));
    frame->resize(900, 700);
    frame->LayOut();
    // A lay-out makes a controller and asks it for its list and then for the fit; the resize
    // between the two asks controller 1 for the list again. Controller 1 is freed before 2 is
    // asked anything. The end of 2 is not in the list, since it comes with the frame's own.
    EXPECT_EQ(log.calls, (QStringList{"1 list", "1 fit", "1 list", "1 freed", "2 list", "2 fit"}));
    // The spacer and Back are centred.
    const QWidget* spacerParent = frame->SpacerPanel->parentWidget();
    EXPECT_LE(std::abs(frame->SpacerPanel->geometry().center().x() - spacerParent->width() / 2), 1);
    // Back's geometry is measured within the spacer panel, so half of that panel's width is its
    // middle.
    EXPECT_LE(std::abs(frame->BackButton->geometry().center().x() - frame->SpacerPanel->width() / 2), 1);
}

TEST_F(FramePBPreviewTest, TheDefaultZoomFillsTheComboAndZoomsThePanel)
{
    TPagesEditor editor(2);
    auto frame = MakeFrame(editor);
    frame->resize(800, 560);
    frame->show();
    const QSize area = frame->ScrollBox->size();
    ASSERT_FALSE(area.isEmpty());
    // A page twice the area's width fits at 50 %.
    frame->Preview().PageWidth = float(area.width() * 2);
    frame->Preview().PageHeight = float(area.height());
    frame->LayOut();
    ASSERT_GE(frame->ZoomCB->count(), 2);
    EXPECT_EQ(frame->ZoomCB->itemText(0), QStringLiteral("50%"));
    EXPECT_EQ(frame->ZoomCB->itemText(frame->ZoomCB->count() - 1), QStringLiteral("Whole page size"));
    // At 50 % the page takes the area's full width but half its height; the panel still fills the
    // whole area.
    EXPECT_EQ(frame->ZoomPanel->size(), area);
    const int full = frame->ZoomCB->findText(QStringLiteral("100%"));
    // findText gives -1 for a missing entry, and 0 is the fitting one, so 100% has to come after
    // it.
    ASSERT_GT(full, 0);
    // In Qt setCurrentIndex alone does not emit activated, which is why the signal is emitted by
    // hand afterwards.
    frame->ZoomCB->setCurrentIndex(full);
    frame->ZoomCB->activated(full); // as a user's choice emits it
    EXPECT_EQ(frame->ZoomPanel->size(), QSize(area.width() * 2, area.height()));
}

TEST_F(FramePBPreviewTest, ThePaintBoxDrawsTheCurrentPageFittedToItsSize)
{
    TPagesEditor editor(2);
    auto frame = MakeFrame(editor);
    frame->resize(800, 560);
    frame->show();
    frame->LayOut();
    frame->Preview().SetPageIndex(1);
    const QSize box = frame->PaintBox->size();
    ASSERT_FALSE(box.isEmpty());
    // grab paints at once, which runs the renderer and fills both lists. Showing the frame may
    // have painted before, so the checks below read the last entry.
    frame->PaintBox->grab();
    ASSERT_FALSE(rendered.empty());
    // The page fitted into the box: by its width or its height, whichever is smaller.
    const TPageDef* page = editor.document->Pages.GetItem(1);
    // A box of 400 by 300, say, gives 400 / 200 = 2 and 300 / 100 = 3, so the page would be drawn
    // at 2.
    const double fit = std::min(box.width() / page->GetHSize(), box.height() / page->GetVSize());
    EXPECT_NEAR(scales.back(), fit, 0.005) << box.width() << "x" << box.height() << " drawn into " << rendered.back().width() << "x" << rendered.back().height();

    // A white page stands out from the box around it.
    pageColor = Qt::white;
    frame->Preview().SetPageIndex(0);
    // The scroll box is grabbed, not the paint box, so the image takes in the surroundings: its
    // middle must be white page, and the spot near its corner must not.
    const QImage shown = frame->ScrollBox->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::white));
    EXPECT_NE(shown.pixelColor(2, 2), QColor(Qt::white));
}

} // namespace
} // namespace woc::test
