// Times drag steps of a frame in the designer on a double page of 36 frames that all hold a
// photo: each step is one mouse move with the button held followed by an immediate repaint of
// the whole page (every element, frame and print area painted again). The element areas paint
// their photos through a render engine of their own, as the designer's picture areas do.
// Prints one line per measure.

#include "editor/designer/edit_frames.h"
#include "editor/designer/product_designer.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/image_server.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/render_engine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

using namespace woc;

namespace {

// A frame's area that paints its photo, as the picture areas do.
class TPhotoArea : public TGraphicArea {
public:
    TPhotoArea(TPrintArea* print, TGraphicDef* def, uint8_t kind)
        : TGraphicArea(print, def, kind), Engine(std::make_unique<TRenderEngine>(print))
    {
    }
    void Paint(QPainter& painter) override
    {
        Engine->PaintElement(painter, GetDef(), 0x808080, false, QString(), 0xFFFFFF,
                             GetDesigner() ? GetDesigner()->GetScale() : 1);
    }

private:
    std::unique_ptr<TRenderEngine> Engine;
};

void Place(TSizeDef& def, double hcenter, double vcenter, double hsize, double vsize)
{
    def.HCenter = hcenter;
    def.VCenter = vcenter;
    def.HSize = hsize;
    def.VSize = vsize;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        GetImageUtils();
    } catch (const std::exception&) {
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
    }
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
    {
        QImage picture(3000, 2000, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 3000, 2000);
        gradient.setColorAt(0, QColor(30, 90, 160));
        gradient.setColorAt(1, QColor(240, 200, 120));
        painter.fillRect(picture.rect(), gradient);
        painter.end();
        picture.save(photo, "JPEG", 90);
    }

    // A double page of 600 x 300 mm: two print areas of 300 x 300 with 6 x 3 frames each.
    TMultiPageDef document;
    auto newPage = std::make_unique<TPageDef>(&document);
    Place(*newPage, 300, 150, 600, 300);
    TPageDef* page = document.Pages.GetItem(document.InsertPage(std::move(newPage), -1));
    int frames = 0;
    for (int a = 0; a < 2; ++a) {
        auto area = std::make_unique<TPrintDef>(page);
        Place(*area, 150 + 300 * a, 150, 300, 300);
        TPrintDef* print = page->PrintDefs.GetItem(page->InsertPrintDef(std::move(area), -1));
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 3; ++column) {
                TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
                frame->SetRect(50 + 100 * column, 25 + 50 * row, 80, 40);
                frame->Photo->SetPhotoFile(photo, photo, false, QString(), paOutsideDefault, false);
                ++frames;
            }
        }
    }

    TUndoBuffer buffer(100);
    TProductDesigner designer;
    designer.UndoBuffer = &buffer;
    designer.AreaFactory = [](TPrintArea* print, TGraphicDef* def, uint8_t kind) {
        return std::make_unique<TPhotoArea>(print, def, kind);
    };
    designer.resize(1400, 720);
    designer.show();
    designer.SetPageDef(page);
    TPrintArea* print = designer.GetPageArea()->PrintAreas().front().get();
    TGraphicArea* dragged = print->PictureAreas().front().get();

    // Photos arrive through the image server in the background: paint until they are in.
    for (int i = 0; i < 50; ++i) {
        designer.GetPageArea()->repaint();
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }

    const QPoint from = dragged->GetBounds().center();
    SendMouse(print, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    std::vector<double> steps;
    QElapsedTimer timer;
    for (int i = 1; i <= 120; ++i) {
        // Out past the dead zone, then round a loop within the print area.
        const QPoint at = from + QPoint(40 + (i % 40) * 4, 30 + (i % 20) * 3);
        timer.start();
        SendMouse(print, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        designer.GetPageArea()->repaint();
        steps.push_back(timer.nsecsElapsed() / 1e6);
    }
    SendMouse(print, QEvent::MouseButtonRelease, from + QPoint(60, 60), Qt::LeftButton, Qt::NoButton);
    // With a file name: a picture of the page after the drag, to see what the steps painted.
    if (argc > 1)
        designer.grab().save(QString::fromLocal8Bit(argv[1]));
    // The first steps start the move (dead zone, copies of the backups); the rest are steady.
    const std::vector<double> steady(steps.begin() + 5, steps.end());
    std::printf("designer_drag_frames %d\n", frames);
    std::printf("designer_drag_step_with_repaint steps=%zu median_ms=%.2f max_ms=%.2f\n", steady.size(),
                Median(steady), *std::max_element(steady.begin(), steady.end()));
    std::printf("designer_drag_commands %d\n", buffer.GetCount());
    designer.SetPageDef(nullptr);
    FreeServers();
    FreeMetaDataSource();
    return 0;
}
