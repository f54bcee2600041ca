/*
 * Draws the wizard's cover and inner-page pictures from a copy of the editor's book, so that trial
 * layouts, photos and titles stay out of the editor's document. Cover and InnerPage both get the
 * copy from Book, which makes it on first use together with the source and preview that read it.
 * Each call then resets the pages it works on from the editor's book, changes them and renders
 * one. The free functions do the single steps: choosing a cover layout, fitting the title, finding
 * the first inner page and drawing.
 */
#include "editor/wizard/wizard_previews.h"

#include "app/core/woc_app.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/ostrevo_fill.h"
#include "editor/photobook/pb_definitions.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/preview/pb_preview.h"
#include "editor/wizard/wizard_pages.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/ui/font_coverage.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <exception>

namespace woc {

namespace {

// The preview reads the copy, not the editor's document; titles and the product's kind are the
// editor's. The decorations and the mask come with the preview's renderer of them.
class TPreviewBookSource : public IPreviewEditor {
public:
    // Both pointers are borrowed: the editor and the copied book must outlive this source.
    TPreviewBookSource(TPhotoBookBase& editor, TMultiPageDef* book) : m_editor(editor), m_book(book) {}
    TMultiPageDef* PreviewDocument() const override { return m_book; }
    QString GetPageTitle(int index) const override { return m_editor.PageThumbCaption(index); }
    QSize SetDesignerExtraSpace(TPageDef*, bool) override { return {}; }
    bool IsPhotoBook() const override { return true; }
    bool IsDesignedProduct() const override { return false; }
    void PaintPageDecorations(QPainter&, int, double, TPageDef*, int, int, int) override {}
    void PaintBindingPicture(QPainter&, int, int, double, TPageDef*, int, int) override {}
    void PaintProductMask(QPainter&, int, TPageDef*, int, int, int) override {}
    QString GetScene3DConfigFile() const override { return {}; }

private:
    TPhotoBookBase& m_editor;
    TMultiPageDef* m_book;
};

// The left edge of an element of a print area, in page millimetres.
double PageLeft(const TPrintDef& area, const TSizeDef& element)
{
    // The element's value counts from the area's left edge, not the page's: an area with centre
    // 300 and width 200 starts at 200, so an element value of 50 gives 250.
    return area.GetHCenter() - area.GetHSize() / 2 + element.GetHCenter();
}

// The first frame (or text field) of the page that lies on its front half, else the first one.
template <typename T, typename List>
T* FirstOnFront(TPageDef& page, List TPrintDef::* list, bool rightToLeft)
{
    // The front is the right half of the page, or the left half for a book read right to left. On
    // a page 600 wide, an element at exactly 300 is on the front only when reading left to right.
    const double middle = page.GetHSize() / 2;
    T* first = nullptr;
    for (int a = 0; a < page.PrintDefs.Count(); ++a) {
        TPrintDef* area = page.PrintDefs.GetItem(a);
        const List& items = area->*list;
        for (int i = 0; i < items.Count(); ++i) {
            T* item = items.GetItem(i);
            // Remembered as the fallback for a page with nothing on its front half. The result is
            // null only when no area has an element of this kind.
            if (!first)
                first = item;
            const double x = PageLeft(*area, *item);
            if (rightToLeft ? x < middle : x >= middle)
                return item;
        }
    }
    return first;
}

// True when a frame holds one of the given photos, and also for a page without frames. A page
// whose frames hold only placeholders or nothing gives false, which makes InnerPage look further.
bool ShowsAPhoto(const TPageDef& page, const QStringList& photos)
{
    int frames = 0;
    for (int a = 0; a < page.PrintDefs.Count(); ++a) {
        const TPrintDef* area = page.PrintDefs.GetItem(a);
        for (int i = 0; i < area->PictureDefs.Count(); ++i) {
            ++frames;
            const TPictureDef* frame = area->PictureDefs.GetItem(i);
            if (frame->Photo && !frame->Photo->File.isEmpty() && photos.contains(frame->Photo->File))
                return true;
        }
    }
    return frames == 0;
}

} // namespace

void PutPhoto(TPictureDef* frame, const QString& photo)
{
    // Callers may pass the null that FirstOnFront gives for a page without frames. An empty name
    // leaves the frame's present photo alone; it does not clear it.
    if (!frame || !frame->Photo || photo.isEmpty())
        return;
    // The whole frame covered, as the build places a photo on a page of a fixed layout.
    frame->Photo->SetPhotoFile(photo, QString(), false, QString(), paOutsideDefault, false);
}

void PutCoverPhotoAndTitle(TPageDef& page, const QString& photo, const QString& title, bool rightToLeft)
{
    PutPhoto(FirstOnFront<TPictureDef>(page, &TPrintDef::PictureDefs, rightToLeft), photo);
    // An empty title keeps whatever text the field already has.
    if (title.isEmpty())
        return;
    if (TLabelDef* label = FirstOnFront<TLabelDef>(page, &TPrintDef::LabelDefs, rightToLeft)) {
        if (!label->Text)
            label->Text = std::make_unique<TUTF8StringList>();
        label->Text->SetWideText(title);
        label->Relayout();
    }
}

int NearestCoverLayout(const std::vector<std::unique_ptr<TPageDef>>& layouts, double photoRatio)
{
    // One entry per layout, with 0 for an unusable one, so that the index found in ratios is also
    // the index in layouts. Only the first frame of the first print area counts.
    std::vector<double> ratios;
    ratios.reserve(layouts.size());
    for (const auto& page : layouts) {
        const TPrintDef* area = page && page->PrintDefs.Count() > 0 ? page->PrintDefs.GetItem(0) : nullptr;
        const TPictureDef* frame = area && area->PictureDefs.Count() > 0 ? area->PictureDefs.GetItem(0) : nullptr;
        // A layout without a framed picture is never the nearest.
        ratios.push_back(frame && frame->GetClientVSize() > 0 && frame->GetClientHSize() > 0
                             ? frame->GetClientHSize() / frame->GetClientVSize()
                             : 0);
    }
    return NearestCoverLayout(photoRatio, ratios);
}

double PhotoPixelRatio(const QString& photo)
{
    QImageReader reader(photo);
    QSize pixels = reader.size();
    // The rotate-90 bit is set in each of Qt's quarter-turn orientations, 270 degrees and the
    // mirrored ones included. A 4000 by 3000 file with such an orientation is shown upright, so
    // its ratio is 0.75 and not 1.33.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        pixels.transpose();
    // An unreadable file has an invalid size with height -1 and gives 0, which makes the layout
    // search take the first layout.
    return pixels.height() > 0 ? double(pixels.width()) / pixels.height() : 0;
}

bool TakeCoverLayoutForPhoto(TPageDef& cover, const std::vector<std::unique_ptr<TPageDef>>& layouts,
                             const QString& photo)
{
    if (cover.PrintDefs.Count() == 0)
        return false;
    const int index = NearestCoverLayout(layouts, PhotoPixelRatio(photo));
    if (index < 0 || layouts[size_t(index)]->PrintDefs.Count() == 0)
        return false;
    // Only the cover's first print area takes over a layout, and only from the first area of the
    // chosen one. When the function returns false, the cover has not been touched.
    cover.PrintDefs.GetItem(0)->AssignLayout(layouts[size_t(index)]->PrintDefs.GetItem(0));
    return true;
}

void SetPicturesPerPage(TOstrevoFillRequest& request, const TPhotoBookDef& book, int photoSize)
{
    int minimum = 1;
    int maximum = 4;
    book.EstimatePicturesPerPage(photoSize, minimum, maximum);
    // Keeps 1 <= MinPictures <= MaxPictures whatever the estimate says: 0 and 0 become 1 and 1,
    // while 5 and 3 become 5 and 5.
    request.MinPictures = std::max(1, minimum);
    request.MaxPictures = std::max(request.MinPictures, maximum);
}

bool FitFrontTitle(TPageDef& page, const TFontAttrList& fonts, bool checkFonts, bool rightToLeft)
{
    // The same search as in PutCoverPhotoAndTitle, so this fits the field that has just received
    // the title. A page without a text field counts as fitting.
    TLabelDef* label = FirstOnFront<TLabelDef>(page, &TPrintDef::LabelDefs, rightToLeft);
    return label == nullptr || FitCoverTitle(*label, fonts, checkFonts);
}

// Works in two steps: first a font that has the title's characters, then the largest size at which
// the text fits. The order matters, because the sizes tried are those of the font finally chosen.
// The label itself is changed, and the result tells whether its text fits in the end.
bool FitCoverTitle(TLabelDef& label, const TFontAttrList& fonts, bool checkFonts)
{
    if (!label.Font || !label.Text)
        return true;
    QString title = label.Text->GetWideText();
    QString missing;
    if (checkFonts && !CheckFontCoversText(QString::fromUtf8(label.Font->GetName()), title, missing)) {
        const TFontAttr* covering = nullptr;
        // Takes the first font in list order that covers the whole title.
        for (int i = 0; i < fonts.Count() && !covering; ++i) {
            QString lacking;
            if (CheckFontCoversText(QString::fromUtf8(fonts.GetItem(i)->Name), title, lacking))
                covering = fonts.GetItem(i);
        }
        if (covering) {
            label.Font->SetName(covering->Name);
        } else {
            // No font covers the title, so every occurrence of the characters reported missing is
            // taken out. This changes the label's text, not the title the caller holds.
            for (const QChar c : std::as_const(missing))
                title.remove(c);
            label.Text->SetWideText(title);
        }
    }
    // Needed before the size search too: if the font is not in the list, no size is tried and the
    // result rests on this layout alone.
    label.Relayout();
    const TFontAttr* font = fonts.FindByName(label.Font->GetName());
    if (font) {
        // A copy is sorted, so the font's own list keeps its order. Sizes run from large to small
        // within 10 to 100: with 8, 12, 24 and 120, it tries 24, then 12, and stops at 8. If none
        // fits, the label keeps the smallest size tried and the function returns false.
        QList<int> sizes = font->Sizes;
        std::sort(sizes.begin(), sizes.end(), std::greater<int>());
        for (const int size : std::as_const(sizes)) {
            if (size > 100)
                continue;
            if (size < 10)
                break;
            label.Font->SetSize(size);
            label.Relayout();
            if (!label.TextOverflow)
                break;
        }
    }
    return !label.TextOverflow;
}

bool CoverLinksTitlePage(const TMultiPageDef& book)
{
    const TPageDef* cover = book.Pages.GetItem(0);
    // Three pages are the least for a linked cover, so page index 2, where FirstFilledPage then
    // starts, exists.
    if (!cover || cover->PrintDefs.Count() == 0 || book.Pages.Count() < 3)
        return false;
    const TPrintDef* area = cover->PrintDefs.GetItem(0);
    return area->PictureDefs.Count() > 0 && area->PictureDefs.GetItem(0)->PictureReference != nullptr;
}

bool CoverTakesPhotoLayout(const TMultiPageDef& book)
{
    const TPageDef* cover = book.Pages.GetItem(0);
    if (cover == nullptr || CoverLinksTitlePage(book))
        return false;
    // Beyond the linked cover, a reference from the book to any frame in one of the cover's print
    // areas also rules out a new layout. References without a picture are passed over.
    for (const TPictureReference* reference : book.PictureReferences)
        for (int a = 0; reference && reference->Picture && a < cover->PrintDefs.Count(); ++a)
            if (reference->Picture->Owner == cover->PrintDefs.GetItem(a))
                return false;
    return true;
}

int FirstFilledPage(const TMultiPageDef& book)
{
    // A linked cover also skips page 1. From there, pages without print areas are passed over; a
    // page with areas counts even if it has no photos. The result equals the page count when there
    // is no such page, so callers must check it before using it as an index.
    int first = CoverLinksTitlePage(book) ? 2 : 1;
    while (first < book.Pages.Count() && book.Pages.GetItem(first)->PrintDefs.Count() == 0)
        ++first;
    return first;
}

QImage RenderCoverFront(TPBPreviewBase& preview, TPageDef* page, const QSize& size, const QColor& background,
                        bool rightToLeft)
{
    if (!page || size.isEmpty())
        return {};
    // The cover page is drawn as a whole spread at double width and the front half is cut out. For
    // a 300 by 200 picture the spread is 600 by 200, and the front starts at x = 300, or at 0 for
    // a book read right to left.
    QImage spread(size.width() * 2, size.height(), QImage::Format_RGB32);
    spread.fill(background);
    {
        // The inner scope ends the painter before the image is copied.
        QPainter painter(&spread);
        preview.DrawPage2D(&painter, page, spread.width(), spread.height());
    }
    return spread.copy(rightToLeft ? 0 : size.width(), 0, size.width(), size.height());
}

QImage RenderPageFitted(TPBPreviewBase& preview, TPageDef* page, const QSize& size, const QColor& background)
{
    if (!page || size.isEmpty())
        return {};
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(background);
    QPainter painter(&picture);
    preview.DrawPage2D(&painter, page, size.width(), size.height());
    return picture;
}

// Copies nothing yet; Book does that when the first picture is asked for. The application may be
// null, in which case the font check is off.
TWizardPreviewBook::TWizardPreviewBook(TPhotoBookBase& editor, const TWOCApp* app) : m_editor(editor), m_app(app) {}

TWizardPreviewBook::~TWizardPreviewBook()
{
    // The preview reads the book: it goes first.
    m_preview.reset();
    // The source holds a plain pointer to the copy, so it goes before the copy.
    m_source.reset();
    m_book.reset();
}

TPhotoBookDef* TWizardPreviewBook::Book()
{
    if (m_book)
        return m_book.get();
    const TPhotoBookDef* book = m_editor.GetPhotoBookDef();
    // Nothing is stored on this path or on the one for a copy without pages, so the next call
    // tries again.
    if (!book || book->Pages.Count() == 0)
        return nullptr;
    auto copy = std::make_unique<TPhotoBookDef>();
    copy->Assign(book, 3);
    // The automatic fill takes its layout database from the copy, so the path has to be there as
    // well.
    copy->LayoutDatabasePath = book->LayoutDatabasePath;
    if (copy->Pages.Count() == 0)
        return nullptr; // a copy without pages shows nothing
    m_book = std::move(copy);
    m_source = std::make_unique<TPreviewBookSource>(m_editor, m_book.get());
    // No paint box: the photos are drawn as they are read, for a picture made at once.
    m_preview = std::make_unique<TPBPreviewBase>(nullptr, [](const QByteArray&, bool def) { return def; });
    // A plain pointer: the preview must not be used after m_source is gone.
    m_preview->Editor = m_source.get();
    return m_book.get();
}

// The questions about links go to the editor's book and not to the copy, whose cover may take a
// new layout on the way. The caller gets an empty image only when there is no book or page to
// draw, or the size is empty.
QImage TWizardPreviewBook::Cover(const QSize& size, const QString& photo, const QString& title, const QColor& background,
                                 const QString& coverBackground)
{
    TPhotoBookDef* book = Book();
    const TPhotoBookDef* original = m_editor.GetPhotoBookDef();
    if (!book || !original || original->Pages.Count() == 0)
        return {};
    // The editor's cover as it is now, then the user's photo and title.
    TPageDef* cover = book->Pages.GetItem(0);
    // Starting afresh each time keeps the photo, title, layout or background of an earlier call
    // from staying on the cover.
    cover->Assign(original->Pages.GetItem(0), 3);
    const bool rightToLeft = book->ReadDirection == 1;
    // Cleared before the work starts, so it stays false for a linked cover and when an exception
    // cuts the title step short.
    m_titleTooLong = false;
    // A photo or title that cannot be put in leaves the cover as it is: it is still drawn.
    try {
        // The product's cover layout whose frame suits the photo's shape. A cover linked to the
        // title page keeps its own: its frame is the title page's too.
        if (CoverTakesPhotoLayout(*original))
            TakeCoverLayoutForPhoto(*cover, m_editor.FCoverLayouts, photo);
        // A cover linked to a title page shows the photo, and the title in a field of its own
        // (the title page shows it too).
        if (CoverLinksTitlePage(*original)) {
            PutCoverPhotoAndTitle(*cover, photo, CoverTitleOrProposed(title), rightToLeft);
            // The title is fitted here too, but the result is dropped: a linked cover never
            // reports a title as too long.
            FitFrontTitle(*cover, m_editor.GetFontAttrList(), m_app != nullptr && m_app->IsFontCompatibilityCheckOn(),
                          rightToLeft);
        } else {
            PutCoverPhotoAndTitle(*cover, photo, CoverTitleOrProposed(title), rightToLeft);
            const bool fits = FitFrontTitle(*cover, m_editor.GetFontAttrList(),
                                            m_app != nullptr && m_app->IsFontCompatibilityCheckOn(), rightToLeft);
            // An overflowing title is reported only for a cover that cannot be edited.
            m_titleTooLong = !fits && !m_editor.IsCoverEditable();
            // The cover background as the build puts it (a linked title page takes it instead).
            if (!coverBackground.isEmpty() && QFileInfo(coverBackground).isFile())
                for (int a = 0; a < cover->PrintDefs.Count(); ++a)
                    cover->PrintDefs.GetItem(a)->SetBackgroundPhoto(coverBackground);
        }
    } catch (const std::exception& error) {
        LogMessage(QByteArray("Wizard cover picture: ") + error.what());
    }
    return RenderCoverFront(*m_preview, cover, size, background, rightToLeft);
}

QImage TWizardPreviewBook::InnerPage(const QSize& size, const TInnerPreviewInput& input, const QColor& background)
{
    // Stays -1 on each early return, so an index from an earlier call is not taken for the current
    // one.
    m_lastInner = -1;
    TPhotoBookDef* book = Book();
    const TPhotoBookDef* original = m_editor.GetPhotoBookDef();
    if (!book || !original)
        return {};
    const int first = FirstFilledPage(*book);
    if (first >= book->Pages.Count())
        return {};
    if (input.Automatic) {
        FillAutomatically(*book, *original, first, input);
    } else {
        FillFrameByFrame(*book, *original, first, input);
    }
    // Falls back to the first inner page when no page shows one of the photos, for instance with
    // an empty photo list and frames on each page.
    int shown = first;
    for (int p = first; p < book->Pages.Count(); ++p)
        if (ShowsAPhoto(*book->Pages.GetItem(p), input.Photos)) {
            shown = p;
            break;
        }
    m_lastInner = shown;
    return RenderPageFitted(*m_preview, book->Pages.GetItem(shown), size, background);
}

void TWizardPreviewBook::FillAutomatically(TPhotoBookDef& book, const TPhotoBookDef& original, int first,
                                           const TInnerPreviewInput& input)
{
    // Each fill starts from the editor's pages with their print areas emptied, as the build's.
    for (int p = first; p < book.Pages.Count() && p < original.Pages.Count(); ++p) {
        TPageDef* page = book.Pages.GetItem(p);
        page->Assign(original.Pages.GetItem(p), 3);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            page->PrintDefs.GetItem(a)->ClearPictureDefs(false);
            page->PrintDefs.GetItem(a)->ClearLabelDefs();
        }
    }
    const std::vector<TPrintDef*> areas = DocumentPrintAreas(&book);
    // The list covers the whole document, the cover included, so the areas of pages before first
    // have to be skipped. The fill then runs from this area to the last one.
    const auto firstArea = std::find_if(areas.begin(), areas.end(), [&](const TPrintDef* area) {
        return book.Pages.IndexOf(area->GetPageDef()) >= first;
    });
    if (firstArea == areas.end())
        return;
    TOstrevoFillRequest request;
    request.Names = input.Photos;
    request.Cluster = false; // the wizard's order is the book's
    // FirstPage and LastPage hold print areas, not pages.
    request.FirstPage = *firstArea;
    request.LastPage = areas.back();
    // Has to come before the placeholder count, which is derived from MaxPictures: a maximum of 4
    // gives 12 placeholders.
    SetPicturesPerPage(request, book, input.PhotoSize);
    // Pages past the photos are laid out with the empty-layout picture, so the book looks laid out.
    request.PlaceholderCount = 3 * request.MaxPictures;
    request.PlaceholderName = ExpandPathMacros(QStringLiteral("{Data}\\Images\\PhotoBook\\EmptyLayout.jpg"));
    request.MetaData = input.MetaData;
    // The fill gets an undo buffer of its own that ends with this function, so its steps do not
    // land in the editor's. The target points to this local buffer and must not be kept.
    TUndoBuffer scratch(4);
    TOstrevoFillBook target;
    target.Document = &book;
    target.Database = book.LayoutDatabasePath;
    target.DefaultDeco = m_editor.DefaultDeco();
    target.UndoBuffer = &scratch;
    target.Context = [this] { return m_editor.CreateEditingContext(); };
    try {
        FillOstrevoPages(target, request);
    } catch (const std::exception& error) {
        // The picture shows the pages as far as they were laid out.
        LogMessage(QByteArray("Wizard preview: automatic layout: ") + error.what());
    }
}

void TWizardPreviewBook::FillFrameByFrame(TPhotoBookDef& copy, const TPhotoBookDef& original, int first,
                                          const TInnerPreviewInput& input)
{
    TPhotoBookDef* book = &copy; // the layout transfer takes the document by address
    // Runs on across areas and pages, so the photos flow through the book in order: with five
    // photos and two frames per area, the first three areas take 2, 2 and 1, and the sixth frame
    // is cleared.
    int next = 0;
    for (int p = first; p < book->Pages.Count() && p < original.Pages.Count(); ++p) {
        TPageDef* page = book->Pages.GetItem(p);
        // Each fill starts from the editor's page, so an earlier layout or photo does not stay.
        page->Assign(original.Pages.GetItem(p), 3);
        // The count is read again on each round, because a layout transfer may change the page's
        // print areas.
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            if (input.Layout) {
                TUndoBuffer scratch(4);
                try {
                    ExecuteCommand(std::make_unique<TLayoutTransferCommand>(
                        book, true, area->IsLeftPage(), input.Layout, area, page, TLayoutTransferCommand::tmAdopt,
                        nullptr, &scratch, m_editor.CreateEditingContext()));
                } catch (const std::exception& error) {
                    // After a failed transfer the loop goes on, and the frames the area has now
                    // still receive photos.
                    LogMessage(QByteArray("Wizard preview: layout not taken: ") + error.what());
                }
                // The old area pointer may no longer be valid after the transfer, so the area is
                // fetched again by its index, once that index is known to exist.
                if (a >= page->PrintDefs.Count())
                    break;
                area = page->PrintDefs.GetItem(a);
            }
            for (int f = 0; f < area->PictureDefs.Count(); ++f) {
                TPictureDef* frame = area->PictureDefs.GetItem(f);
                // Once the photos run out, the remaining frames are emptied, so the editor's own
                // photos do not show among the wizard's.
                if (next < input.Photos.size())
                    PutPhoto(frame, input.Photos[next++]);
                else if (frame->Photo)
                    frame->Photo->ClearPhoto();
            }
        }
    }
}

} // namespace woc
