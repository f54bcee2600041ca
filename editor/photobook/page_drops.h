#pragma once
// What the photo book editor does with drops onto the designer's pages and onto the page
// thumbnails once the drop target is known: photos as new frames, a stock background (asking
// for collage mode on a page of fixed layout), the half of a page a layout goes to, photos onto
// another page, a page moved inside the strip, and the picture browser's deselection after a
// drop. The controller finds the target and hands in what the picture filling does; every drop
// that changes the document is one undo step.
//
// Main thread.

#include "editor/photobook/element_operations.h"

#include <QPointF>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QObject;

namespace woc {

class TMultiPageDef;
class TPageDef;
class TPatentRestrictions;
class TPhotoFileList;
class TPictureDef;
class TPrintDef;

// The captions of the drop groups, singular for one photo.
QString InsertPicturesCaption(int count);
QString MovePicturesCaption(int count);

// Photos dropped on a print area at `at` (print area millimetres) of a designer `control` pixels
// large. Unless the drop is one entry without a file (a request for an empty frame), `fillFrames`
// is asked first to put them into existing frames; it answers true when that settled the drop (it
// placed photos, or the customer cancelled its question). Otherwise one "Insert picture" /
// "Insert more pictures" step puts a new frame per photo, in list order, at the drop point. The
// designer (when there is one) hears that its selection changed. False only without a document,
// a page or a buffer.
bool InsertDroppedPhotos(const TOperationTarget& target, TPrintDef& print, const TPhotoFileList& photos,
                         bool defaultBio, QPointF at, QSize control, const std::function<bool()>& fillFrames);

// The confirmation a background dropped on a page of fixed layout needs.
inline constexpr char kCollageForBackgroundQuestion[] =
    "In order to add a background you need to enable collage mode. Do you want to do this now?";
inline constexpr char kCollageForBackgroundKey[] = "SwitchToCollageModeForBkgndDeactivationMsg";

// A stock background dropped on a print area: on a page of fixed layout the user is asked to
// switch collage mode on (No: nothing changes). One "Adopt background" step holds the collage
// switch when asked for and the background. False when nothing changed.
bool DropBackground(const TOperationTarget& target, TPrintDef& print, const QString& fileName);

// The print area of a page a layout dropped at `x` (page area pixels, `width` wide) goes to: the
// first one in the left half or on a page of one print area, else the second. -1 without areas.
int LayoutDropPrintIndex(double x, double width, int printCount);

// Whether the page thumbnail of `page` takes dragged photos: not while the restrictions turn
// thumbnail drops off, not on a page of fixed layout (one in a fixed layout mode, a single photo
// filling its frame, takes them), and photos out of the designer's frames not
// on the page they come from.
bool PageThumbAcceptsPhotos(const TPageDef* page, bool fromDesigner, bool currentPage, bool dropsDisabled);

// Photos dropped on the thumbnail of page `pageIndex`, as one step of the whole book: "Move
// picture(s)" when they come out of the designer's frames `sourceFrames`, else "Insert
// picture(s)". `fill` puts them into the page's first print area (mode 0 moved, 1 inserted).
// The frames they came from lose them inside the same step: emptied on a page of fixed layout,
// removed elsewhere, so undo and redo move them back and forth without losing or doubling any.
// The step is closed also when filling raises. False when the page has no print area.
bool DropPhotosOnPageThumb(const TOperationTarget& target, TMultiPageDef& document, int pageIndex, int photoCount,
                           const std::vector<TPictureDef*>& sourceFrames,
                           const std::function<void(TPrintDef& firstPrint, int mode)>& fill);

// A page dragged inside the strip and dropped at the insertion mark: one page-order step, none
// when the mark is unset or the page would stay where it is. True when the page moved.
bool DropPageOnThumbs(const TOperationTarget& target, TMultiPageDef& document, int pageIndex, int mark,
                      bool rightToLeft);

// After photos were dropped: when the restrictions ask for it, the picture browser `browser`
// is told to deselect its pictures. True when that was posted.
bool NotifyPhotosDropped(const TPatentRestrictions* restrictions, QObject* browser);

} // namespace woc
