#pragma once
// The photo book wizard's page pictures: its cover and an inner page of a private copy of the
// editor's book, with the user's photos and title put in, drawn flat through the page preview
// (TPBPreviewBase::DrawPage2D) as the page preview frame draws them. The editor's document is
// never touched: the copy is taken on first use and filled anew for every picture.
//
// Main thread.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace woc {

class IPreviewEditor;
class TFontAttrList;
class TLabelDef;
class TMetaDataSource;
class TMultiPageDef;
struct TOstrevoFillRequest;
class TPageDef;
class TPBPreviewBase;
class TPictureDef;
class TPhotoBookBase;
class TPhotoBookDef;
class TWOCApp;
class TPrintDef;

// A spread drawn into a picture twice as wide as `size` and as high, filled with `background`,
// fitted and centred, of which the front half is returned: the right half, the left one in
// right-to-left reading. Empty for an empty size or no page.
QImage RenderCoverFront(TPBPreviewBase& preview, TPageDef* page, const QSize& size, const QColor& background,
                        bool rightToLeft);
// The page fitted and centred in a picture of `size` filled with `background`.
QImage RenderPageFitted(TPBPreviewBase& preview, TPageDef* page, const QSize& size, const QColor& background);

// Puts the photo into the page's first picture frame on its front half (the first frame when
// none lies there) and a title that is not empty into its first text field there. The wizard's
// cover picture and its real build fill a cover alike.
void PutPhoto(TPictureDef* frame, const QString& photo);
void PutCoverPhotoAndTitle(TPageDef& page, const QString& photo, const QString& title, bool rightToLeft);
// The cover's first picture frame is linked to the title page (page 1): the cover photo and
// the title then go there too, and the photos start on page 2.
bool CoverLinksTitlePage(const TMultiPageDef& book);
// The cover may take the cover layout that suits the photo: not when it links the title page,
// nor when another page links one of its frames (a new layout would leave that link naming a
// frame that is gone). The wizard's cover picture and its build decide alike.
bool CoverTakesPhotoLayout(const TMultiPageDef& book);
// The page the photos start on: the first page with print areas from page 1, or from page 2
// when the cover links to a title page.
int FirstFilledPage(const TMultiPageDef& book);

// Of the cover layouts (each a cover page holding one), the one whose first picture frame's
// width-to-height ratio is nearest the photo's (by |photo / frame - 1|; ties keep the earlier):
// the first without a ratio (0 or less), -1 without layouts.
int NearestCoverLayout(const std::vector<std::unique_ptr<TPageDef>>& layouts, double photoRatio);
// The photo's width to height in pixels as it is shown (an Exif quarter turn swaps them); 0 for
// a file that cannot be read.
double PhotoPixelRatio(const QString& photo);
// The cover's first print area takes the cover layout nearest the photo's shape; false (the
// cover unchanged) without cover layouts or print areas.
bool TakeCoverLayoutForPhoto(TPageDef& cover, const std::vector<std::unique_ptr<TPageDef>>& layouts,
                             const QString& photo);
// A title in its field: with `checkFonts`, a font that cannot show it gives way to the first of
// `fonts` that can (none: the characters it lacks are taken out); then the sizes listed for the
// font are tried from the largest below 101 down, stopping below 10, until the title fits.
// False when it still overflows.
bool FitCoverTitle(TLabelDef& label, const TFontAttrList& fonts, bool checkFonts);
// The photos a page takes in automatic layout at the photo size (at least one, and the most at
// least the fewest), as the build and the inner-pages picture ask the layout engine for them.
void SetPicturesPerPage(TOstrevoFillRequest& request, const TPhotoBookDef& book, int photoSize);
// FitCoverTitle for the first text field on the page's front half; true without one.
bool FitFrontTitle(TPageDef& page, const TFontAttrList& fonts, bool checkFonts, bool rightToLeft);

// What the inner-pages picture shows: the photos in the book's order, and the layout every
// inner print area takes (none: the pages keep theirs, as automatic layout starts from them).
struct TInnerPreviewInput {
    QStringList Photos;
    const TPrintDef* Layout = nullptr;
    // Automatic layout: the print areas are emptied and laid out afresh with the photos, pages
    // past them with the empty-layout picture; the photo size gives the photos a page takes.
    bool Automatic = false;
    int PhotoSize = 1;
    TMetaDataSource* MetaData = nullptr; // the photos' dates (none: the process-wide database)
};

class TWizardPreviewBook {
public:
    // `app` (may be null) says whether titles keep to fonts that cover them.
    TWizardPreviewBook(TPhotoBookBase& editor, const TWOCApp* app);
    ~TWizardPreviewBook();
    TWizardPreviewBook(const TWizardPreviewBook&) = delete;
    TWizardPreviewBook& operator=(const TWizardPreviewBook&) = delete;

    // The cover with the photo in its first picture frame on the front and the title (the
    // proposed one when empty) in its first text field there, and the cover background (a
    // picture file; none keeps the cover's) as the build gives it; the front half of the spread.
    QImage Cover(const QSize& size, const QString& photo, const QString& title, const QColor& background,
                 const QString& coverBackground = {});
    // The first inner page that shows one of the photos (or has no frames), else the first
    // inner page.
    QImage InnerPage(const QSize& size, const TInnerPreviewInput& input, const QColor& background);

    // The copy the pictures are drawn from (made on first use); none when the editor has no book.
    TPhotoBookDef* Book();
    // The last Cover's title did not fit its field (a cover with its own colour only).
    bool TitleTooLong() const { return m_titleTooLong; }
    // The page the last InnerPage drew; -1 none.
    int LastInnerPageIndex() const { return m_lastInner; }

private:
    // From the first page to fill on, of the copy.
    void FillAutomatically(TPhotoBookDef& book, const TPhotoBookDef& original, int first,
                           const TInnerPreviewInput& input);
    void FillFrameByFrame(TPhotoBookDef& book, const TPhotoBookDef& original, int first,
                          const TInnerPreviewInput& input);

    TPhotoBookBase& m_editor;
    const TWOCApp* m_app;
    std::unique_ptr<TPhotoBookDef> m_book;
    std::unique_ptr<IPreviewEditor> m_source;
    std::unique_ptr<TPBPreviewBase> m_preview;
    int m_lastInner = -1;
    bool m_titleTooLong = false;
};

} // namespace woc
