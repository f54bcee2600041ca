/*
 * Draws one page of the edited product into a painter, either flat or pasted onto a 3D scene.
 * DrawPage chooses anew at each call: the flat way paints into a work bitmap, the other hands page
 * pictures to the 3D engine and keeps the finished render. For 3D, Init3D must have run with
 * Editor already set, since no scene is loaded without an editor. SetPageIndex is the way to
 * another page: it drops the kept render and refreshes the warning before the host is told.
 */
#include "editor/preview/pb_preview.h"

#include "app/core/current_settings.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/text/small_helpers.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/render_engine.h"

#include <QFileInfo>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// Page pictures of the 3D scene are rendered at 4 pixels per millimetre.
constexpr double kPagePictureScale = 4.0;

} // namespace

// The render is never smaller than the area asked for, so cropping its middle fills that area.
// 1000 x 500 is wider than 3:2 and gives a render of 1000 x 667, shown from y 83; 600 x 600 gives
// 900 x 600, shown from x 150. A height of 0 takes the second branch, which avoids the division.
TPreview3DGeometry Compute3DGeometry(int width, int height)
{
    TPreview3DGeometry result;
    int rw = 0;
    int rh = 0;
    if (height > 0 && static_cast<double>(width) / height > 1.5) {
        rw = width;
        rh = RoundToInt(width / 1.5);
    } else {
        rh = height;
        rw = RoundToInt(height * 1.5);
    }
    result.RenderSize = QSize(rw, rh);
    result.SourceRect = QRect((std::max(rw, width) - std::min(rw, width)) / 2,
                              (std::max(rh, height) - std::min(rh, height)) / 2, std::min(rw, width), std::min(rh, height));
    return result;
}

QString PreviewWarningHint(uint8_t flags)
{
    static const struct {
        uint8_t flag;
        const char* text;
    } kLines[] = {
        {1, "Pictures of lesser quality are available."},
        {2, "Text has been cut off."},
        {4, "Background pictures are available in less quality."},
    };
    // Other bits give no hint; without this test a value of 8 would return the heading with no
    // line under it.
    if ((flags & 7) == 0)
        return {};
    QString hint = TranslateText("The following problems are on this page:");
    for (const auto& line : kLines) {
        if (flags & line.flag)
            hint += QStringLiteral("\r\n") + TranslateText(line.text);
    }
    return hint;
}

TPBPreviewBase::TPBPreviewBase(QWidget* host, TPreviewSettingReader settings, TPreviewRenderers renderers)
    : m_host(host), m_settings(settings ? std::move(settings) : TPreviewSettingReader(AppBoolSetting)),
      m_renderers(std::move(renderers))
{
    // Asked once here: a preview made while the presence flag is off has no 3D engine and draws
    // flat for its whole life.
    if (Is3DPresent())
        m_engine3D = std::make_unique<TD3DRenderEngine>();
    m_engine2D = std::make_unique<TRenderEngine>();
    m_engine2D->CacheEnabled = false;
    m_showWarnings = m_settings("showpreviewwarning", false);
}

TPBPreviewBase::~TPBPreviewBase() = default;

void TPBPreviewBase::RenderElement(QPainter& canvas, TSizeDef* element, double scale)
{
    if (m_renderers.Page) {
        m_renderers.Page(canvas, element, scale);
        return;
    }
    m_engine2D->Render(canvas, element, 0, GetSharedRenderInfo(0), scale);
}

void TPBPreviewBase::Init3D()
{
    if (PaintBox) {
        QWidget* box = PaintBox;
        m_engine2D->SetListener([box] { box->update(); });
    }
    // Kept as the pattern that SetPageCaption fills in. Running this again after a caption was set
    // would take the filled text as the pattern.
    if (CaptionButton)
        m_captionTemplate = CaptionButton->Caption();
    if (!Is3DEnabled())
        return;
    m_cached3D.reset();
    try {
        auto document = ReadXMLDocumentFromFile(Editor->GetScene3DConfigFile());
        m_engine3D->SetScene(std::make_unique<T3DScene>(document.get()));
        m_engine3D->AspectRatio = 1.5f;
        m_engine3D->Initialize();
    } catch (const std::exception& error) {
        // Without a complete scene the 3D path would draw nothing; draw flat from here on.
        m_init3DFailed = true;
        LogWide(QStringLiteral("3D preview not available: ") + QString::fromUtf8(error.what()), QStringLiteral("Init3D"));
    }
}

int TPBPreviewBase::PageCount() const
{
    TMultiPageDef* document = Editor ? Editor->PreviewDocument() : nullptr;
    return document ? document->Pages.Count() : 0;
}

// Tested at each DrawPage, so switching the setting off or removing the scene file makes the next
// paint flat.
bool TPBPreviewBase::Is3DEnabled() const
{
    if (!m_engine3D || m_init3DFailed || !Editor || !m_settings("enable_3d_preview", false))
        return false;
    const QString fileName = Editor->GetScene3DConfigFile();
    return !fileName.isEmpty() && QFileInfo(fileName).isFile();
}

void TPBPreviewBase::DrawPage(QPainter* canvas, int width, int height)
{
    if (!Editor || !Editor->PreviewDocument() || m_pageIndex < 0 || m_pageIndex >= PageCount())
        return;
    TPageDef* page = Editor->PreviewDocument()->Pages.GetItem(m_pageIndex);
    if (Is3DEnabled())
        DrawPage3D(canvas, page, width, height);
    else
        DrawPage2D(canvas, page, width, height);
}

// Fits the page, at its own proportions, into the area left after the extra space on both sides. A
// 200 x 100 page in 500 x 400 with 10 extra pixels has 480 x 380 to use: the width limits it, so
// the page is 480 x 240 and the bitmap 500 x 260, drawn 70 pixels down at 2.4 pixels per
// millimetre.
void TPBPreviewBase::DrawPage2D(QPainter* canvas, TPageDef* page, int width, int height)
{
    if (!page || !Editor)
        return;
    TMultiPageDef* document = page->GetDocument();
    const bool isCalendar = dynamic_cast<TCalendarDocument*>(document) != nullptr;
    const bool cover = document && document->Pages.GetItem(0) == page && !isCalendar;
    const QSize extra = Editor->SetDesignerExtraSpace(page, cover);
    const int extraW = extra.width();
    const int extraH = extra.height();

    const double hs = page->GetHSize();
    const double vs = page->GetVSize();
    if (hs <= 0 || vs <= 0)
        return;
    const int aw = width - 2 * extraW;
    const int ah = height - 2 * extraH;
    int fw = 0;
    int fh = 0;
    int pw = 0;
    int ph = 0;
    if (vs * aw > hs * ah) {
        fh = ah;
        fw = RoundToInt(hs * ah / vs);
        pw = fw + 2 * extraW;
        ph = height;
    } else {
        fw = aw;
        fh = RoundToInt(vs * aw / hs);
        pw = width;
        ph = fh + 2 * extraH;
    }
    if (pw <= 0 || ph <= 0)
        return;
    const int ox = (width - pw) / 2;
    const int oy = (height - ph) / 2;
    if (m_workBitmap.size() != QSize(pw, ph))
        m_flatValid = false;
    const double scale = fw / hs;

    m_workBitmap = QImage(pw, ph, QImage::Format_ARGB32);
    m_workBitmap.fill(Qt::white);
    {
        QPainter painter(&m_workBitmap);
        // The shift holds for the page only: the calls below get the extra space as x and y and
        // would be moved twice without the restore.
        painter.save();
        painter.translate(extraW, extraH);
        RenderElement(painter, page, scale);
        painter.restore();

        // A book's binding runs down the middle over the page height. A calendar's runs across the
        // page width, at the top or, with two print areas, halfway down: at y 130 for a page 240
        // high with 10 extra pixels.
        if (Editor->IsPhotoBook()) {
            Editor->PaintPageDecorations(painter, extraW, scale, page, fh, fw, extraH);
            Editor->PaintBindingPicture(painter, extraW + fw / 2, 1, scale, page, fh, extraH);
        } else if (isCalendar) {
            Editor->PaintPageDecorations(painter, extraW, scale, page, fh, fw, extraH);
            const int y = page->PrintDefs.Count() == 2 ? extraH + fh / 2 : extraH;
            Editor->PaintBindingPicture(painter, extraW, 1, scale, page, fw, y);
        }
        if (!Editor->IsPhotoBook() && Editor->IsDesignedProduct())
            Editor->PaintProductMask(painter, extraW, page, fh, fw, extraH);
    }
    m_flatValid = true;
    if (canvas)
        canvas->drawImage(ox, oy, m_workBitmap);
}

// The order counts, since an object's printarea_index picks its picture by position. A collage
// area gives one picture, another area one per frame, so a collage followed by an area of two
// frames fills positions 0, 1 and 2.
void TPBPreviewBase::RenderPagePictures(TPageDef* page)
{
    T3DScene* scene = m_engine3D ? m_engine3D->Scene() : nullptr;
    if (!scene)
        return;
    auto renderPicture = [&](TSizeDef* element) {
        // Whole millimetres only: 210.9 gives 840 pixels while the drawing scale stays 4, so the
        // last fraction is cut off. The minimum of one pixel below is needed because a QImage of
        // size 0 cannot be painted on.
        const int w = static_cast<int>(std::floor(element->GetHSize())) * 4;
        const int h = static_cast<int>(std::floor(element->GetVSize())) * 4;
        QImage picture(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32);
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            RenderElement(painter, element, kPagePictureScale);
        }
        return picture;
    };
    auto addPicture = [&](TSizeDef* element) { scene->AddPagePicture(renderPicture(element)); };
    // A book's spread that is one area (a cover: back, spine, front) lies across both pages of
    // the book's scene: its left half is the left page's picture and its right half the right
    // page's. Another product's page spanning its one area (a canvas) is no spread: its frames
    // are its pictures, as the designer shows them.
    if (Editor->IsPhotoBook() && page->HasOneDoublePageArea()) {
        const QImage whole = renderPicture(page->PrintDefs.GetItem(0));
        // A spread 420 mm wide gives 1680 pixels, cut at 840. The minimum of 1 makes a picture one
        // pixel wide give that column twice instead of an empty copy.
        const int half = std::max(whole.width() / 2, 1);
        scene->AddPagePicture(whole.copy(0, 0, half, whole.height()));
        scene->AddPagePicture(whole.copy(whole.width() - half, 0, half, whole.height()));
        return;
    }
    for (int i = 0; i < page->PrintDefs.Count(); ++i) {
        TPrintDef* area = page->PrintDefs.GetItem(i);
        if (area->IsCollagePage()) {
            addPicture(area);
            continue;
        }
        for (int j = 0; j < area->PictureDefs.Count(); ++j)
            addPicture(area->PictureDefs.GetItem(j));
    }
}

// The render is reused until the size changes or SetPageIndex or Init3D drops it; edits to the
// same page show only after that. Needs the 3D engine, which DrawPage makes sure of through
// Is3DEnabled.
void TPBPreviewBase::DrawPage3D(QPainter* canvas, TPageDef* page, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    if (!m_cached3D || m_cached3D->size() != QSize(width, height)) {
        // Old pictures go first, or the new ones would be numbered behind them and the objects
        // would keep showing the previous page.
        if (T3DScene* scene = m_engine3D->Scene())
            scene->ClearPagePictures();
        RenderPagePictures(page);
        m_engine3D->UpdatePageTextures();
        auto cached = std::make_unique<QImage>(width, height, QImage::Format_ARGB32);
        const TPreview3DGeometry geometry = Compute3DGeometry(width, height);
        QImage render(geometry.RenderSize, QImage::Format_ARGB32);
        render.fill(Qt::black);
        if (m_renderers.Scene)
            m_renderers.Scene(render);
        else
            m_engine3D->RenderToPicture(render);
        *cached = render.copy(geometry.SourceRect);
        // Stored only when complete: an exception above leaves the cache as it was, and the next
        // paint tries again.
        m_cached3D = std::move(cached);
    }
    if (canvas)
        canvas->drawImage(0, 0, *m_cached3D);
}

// There is no shortcut for an unchanged index, so setting it again forces a fresh picture. The new
// state is in place before OnPageChanged runs, so the handler can read it.
void TPBPreviewBase::SetPageIndex(int index)
{
    m_cached3D.reset();
    m_pageIndex = index;
    m_flatValid = false;
    UpdateWarning();
    if (OnPageChanged)
        OnPageChanged(this);
}

void TPBPreviewBase::NextPage()
{
    const int count = PageCount();
    // Wraps from the last page to the first; the test for 0 pages also guards the modulo.
    if (count > 0)
        SetPageIndex((m_pageIndex + 1) % count);
}

void TPBPreviewBase::PreviousPage()
{
    const int count = PageCount();
    // The count is added first because -1 % count stays negative in C++: page 0 of 5 gives 4.
    if (count > 0)
        SetPageIndex((m_pageIndex + count - 1) % count);
}

QString TPBPreviewBase::GetPageName(int index) const
{
    if (PageCount() < 2)
        return {};
    return Editor->GetPageTitle(index);
}

void TPBPreviewBase::SetPageCaption(const QString& name)
{
    if (CaptionButton)
        CaptionButton->SetCaption(FormatUtf8(m_captionTemplate, {name}));
}

void TPBPreviewBase::UpdateWarning()
{
    // Cleared before the returns below, so WarningHint never gives an earlier page's text; without
    // a warning image it stays empty whatever the flags.
    m_warningHint.clear();
    if (!WarningImage)
        return;
    TPageDef* page = nullptr;
    if (Editor && Editor->PreviewDocument())
        page = Editor->PreviewDocument()->Pages.GetItem(m_pageIndex);
    const uint8_t flags = page ? page->GetWarningFlags() : 0;
    const QString hint = m_showWarnings ? PreviewWarningHint(flags) : QString();
    if (hint.isEmpty()) {
        WarningImage->setVisible(false);
        return;
    }
    m_warningHint = hint;
    WarningImage->SetResourceID("Images/warning_big.png");
    WarningImage->setToolTip(hint);
    WarningImage->setVisible(true);
}

} // namespace woc
