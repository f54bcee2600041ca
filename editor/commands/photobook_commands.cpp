/*
 * Carries out photo book editing steps as undoable commands, from the shape, zoom and stacking of
 * single frames up to the order of pages and settings for the whole book. A command stores its
 * arguments when it is made and changes the model in DoExecute; the base class it derives from
 * settles whether one element, one page or the whole document is covered for undo. Element and
 * page commands look their target up by index on each run, because undo and redo replace the
 * objects. The cover colour command also changes pages outside its page snapshot, so it saves
 * their old state itself and restores it in its own DoUndo.
 */
#include "editor/commands/photobook_commands.h"

#include "imaging/files/exif_helpers.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QFileInfo>

#include <algorithm>

namespace woc {

namespace {

// Tells the document's listener, if one is set, about a change. The page order and page emptying
// commands call it as their last step, so the listener sees the finished state.
void FireDocumentChange(TMultiPageDef* document)
{
    if (document && document->OnChange)
        document->OnChange(document);
}

// Lets a constructor's initialiser list read the indexes of the first frame before the body runs.
// An empty list gives a static description with indexes of -1, so front() is not called on an
// empty vector and the returned reference stays valid.
const TMultiElementInformation& FirstOf(const std::vector<TMultiElementInformation>& frames)
{
    static const TMultiElementInformation none;
    return frames.empty() ? none : frames.front();
}

} // namespace

// ---- TSetShapeCommand ----

TSetShapeCommand::TSetShapeCommand(TMultiPageDef* document, TGraphicDef* element, uint8_t shape,
                                   TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, CaptionFor(shape), element, undoBuffer, std::move(undoContext)),
      Shape(shape)
{
}

// The values here must match the mapping in DoExecute; one above 3 gets an empty caption and is
// ignored there.
QString TSetShapeCommand::CaptionFor(uint8_t shape)
{
    switch (shape) {
    case 0:
        return QStringLiteral("Square form");
    case 1:
        return QStringLiteral("Rectangular form");
    case 2:
        return QStringLiteral("Elliptical form");
    case 3:
        return QStringLiteral("Round form");
    default:
        return QString();
    }
}

void TSetShapeCommand::DoExecute()
{
    // Without this check the comparisons below would accept an unknown value: 4 would come out as
    // an ellipse with ratio 0.
    if (Shape > 3)
        return;
    auto* frame = dynamic_cast<TPictureDef*>(GetElement());
    if (!frame)
        return;
    // Shapes 2 and 3 are ellipses; 0 and 3 keep a 1:1 ratio (in units of 1/10000).
    frame->SetCalculatedShape(Shape >= 2 ? 1 : 0);
    frame->SetFixedImageRatio(Shape == 0 || Shape == 3 ? 10000 : 0);
}

// ---- TSetBIOCommand ----

TSetBIOCommand::TSetBIOCommand(TMultiPageDef* document, TGraphicDef* element, bool value, TUndoBuffer* undoBuffer,
                               std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, QString(), element, undoBuffer, std::move(undoContext)), Value(value)
{
}

void TSetBIOCommand::DoExecute()
{
    // A label or vector panel fails the cast and is left as it is.
    if (auto* frame = dynamic_cast<TPictureDef*>(GetElement()))
        frame->SetBackendImageOptimization(Value);
}

// ---- TPictureResetCommand ----

TPictureResetCommand::TPictureResetCommand(TMultiPageDef* document, const TMultiElementInformation& frame,
                                           TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, QStringLiteral("Restore picture"), frame, undoBuffer,
                                     std::move(undoContext))
{
}

// With a known original file, loads that file again as both the current and the original one, not
// temporary and without a transfer name. Without one, the current photo stays and only its default
// alignment is applied again.
void TPictureResetCommand::DoExecute()
{
    if (Kind != TMultiElementInformation::kPictureFrame)
        return;
    TPhotoDef* photo = GetElement()->Photo.get();
    // Held as a copy, so the name passed on below does not depend on a field of the photo that is
    // being reloaded.
    const QString original = photo->OriginalFileName;
    if (!original.isEmpty())
        photo->SetPhotoFile(original, original, false, QString(), paOutsideDefault, false);
    else
        photo->ApplyPosAlign(paOutsideDefault);
}

// ---- TRotateImageCommand ----

TRotateImageCommand::TRotateImageCommand(TMultiPageDef* document, TGraphicDef* element, int32_t transformation,
                                         TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, QString(), element, undoBuffer, std::move(undoContext)),
      Transformation(transformation)
{
}

void TRotateImageCommand::DoExecute()
{
    // Into a new file: the user's photo stays as it is, and undo (which puts the old file name
    // back) restores the picture.
    if (auto* frame = dynamic_cast<TPictureDef*>(GetElement()))
        frame->RotateImage(Transformation, true);
}

// ---- TPictureZoomCommand ----

TPictureZoomCommand::TPictureZoomCommand(TMultiPageDef* document, TGraphicDef* element, double factor,
                                         TPosAlign fitMode, uint8_t direction, TUndoBuffer* undoBuffer,
                                         std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, direction == zdIn ? QStringLiteral("Zoom In") : QStringLiteral("Zoom Out"),
                                     element, undoBuffer, std::move(undoContext)),
      Factor(factor),
      FitMode(fitMode),
      Direction(direction)
{
}

// Zooms the photo around the middle of the area where it shows. Factor is the ratio for zooming
// in, and zooming out uses its reciprocal: 1.25 enlarges by 1.25 or shrinks by 1 / 1.25 = 0.8.
void TPictureZoomCommand::DoExecute()
{
    TGraphicDef* element = GetElement();
    QPointF centre(element->HSize / 2, element->VSize / 2);
    auto* frame = dynamic_cast<TPictureDef*>(element);
    if (frame && frame->PictureMask) {
        // The middle of the mask's client area, where the photo shows.
        const TPictureMask& mask = *frame->PictureMask;
        // The offsets may differ from side to side, so the middle of the client area need not be
        // the middle of the frame. With HSize 100, a left offset of 10 and a right one of 30 the
        // area runs from 10 to 70, and its centre is 10 + (100 - 10 - 30) / 2 = 40.
        const double left = mask.GetClientOffsetX(element->HSize);
        const double top = mask.GetClientOffsetY(element->VSize);
        centre = QPointF(left + (element->HSize - left - mask.GetClientOffsetRight(element->HSize)) / 2,
                         top + (element->VSize - top - mask.GetClientOffsetBottom(element->VSize)) / 2);
    }
    // There is no photo to zoom, or the factor would make the reciprocal below infinite or
    // negative.
    if (element->Photo->File.isEmpty() || Factor <= 0)
        return;
    element->Photo->ZoomAt(centre, FitMode, false, Direction == zdIn ? Factor : 1 / Factor);
    // Snapping comes after the zoom because it has to work on the new photo geometry; it applies
    // to picture frames on fit-inside pages only.
    if (frame && element->Photo->OnFitInsidePage())
        frame->SnapPhotoToFrame();
}

// ---- TPictureLevelCommand ----

TPictureLevelCommand::TPictureLevelCommand(TMultiPageDef* document, uint8_t mode,
                                           const std::vector<TMultiElementInformation>& frames,
                                           TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, true, CaptionFor(mode), FirstOf(frames).PrintIndex, FirstOf(frames).PageIndex,
                           undoBuffer, std::move(undoContext)),
      Mode(mode),
      Frames(frames)
{
    // DoExecute relies on this descending order when it takes the frames out. The page and print
    // area were read from the first frame as passed in, so all frames must belong to that one
    // area.
    std::stable_sort(Frames.begin(), Frames.end(),
                     [](const auto& a, const auto& b) { return a.ElementIndex > b.ElementIndex; });
    for (auto& info : Frames)
        info.Element = nullptr; // never used after creation: undo and redo replace the frames
}

QString TPictureLevelCommand::CaptionFor(uint8_t mode)
{
    switch (mode) {
    case lmForeground:
        return QStringLiteral("In the foreground");
    case lmBackground:
        return QStringLiteral("In the background");
    case lmLayerFront:
        return QStringLiteral("A layer in front.");
    case lmLayerBehind:
        return QStringLiteral("A layer behind.");
    default:
        return QString();
    }
}

void TPictureLevelCommand::DoExecute()
{
    if (Frames.empty())
        return;
    TPageChangingCommand::DoExecute();
    // The distance from the old place. The values of 1000 aim beyond either end of the list: a
    // negative result is raised to 0 further down, while a position past the end is left to
    // Insert.
    int offset = 0;
    switch (Mode) {
    case lmForeground:
        offset = 1000;
        break;
    case lmBackground:
        offset = -1000;
        break;
    case lmLayerFront:
        offset = 1;
        break;
    case lmLayerBehind:
        offset = -1;
        break;
    default:
        break;
    }
    TPrintDef* print = PrintAt(PageIndex, PrintIndex);
    // Every index is checked before the first frame leaves the list. A raise halfway through the
    // removal would destroy the frames already held in `taken`.
    for (const TMultiElementInformation& info : Frames)
        if (!print->PictureDefs.GetItem(info.ElementIndex))
            throw std::out_of_range("Element index out of bounds (" + std::to_string(info.ElementIndex) + ")");

    // The frames only change places in their area's list: they are taken out and put back
    // without the list's insert and delete events, so whatever shows them (the designer's
    // areas, one of which owns the menu that ran this command) stays and follows the new order
    // when the area reports its change. Highest index first, so the remaining indexes stay
    // valid; whether each may be reordered is asked before it leaves its area.
    struct TTaken {
        int OldIndex;
        bool Movable;
        // Owns the frame while it is outside the list. It is empty again once the frame has been
        // inserted, which is how the last loop tells the frames still to be put back.
        std::unique_ptr<TPictureDef> Frame;
    };
    std::vector<TTaken> taken;
    for (const TMultiElementInformation& info : Frames) {
        // Frames that are not on a collage page keep their place in the stack.
        const bool movable = print->PictureDefs.GetItem(info.ElementIndex)->IsOnCollagePage();
        taken.push_back({info.ElementIndex, movable, print->PictureDefs.Extract(info.ElementIndex)});
    }
    // `taken` runs from the highest to the lowest index; the front and layer modes collect
    // lowest first.
    if (Mode == lmForeground || Mode == lmLayerFront || Mode == lmLayerBehind)
        std::reverse(taken.begin(), taken.end());
    // The old index of the frame inserted first: the highest one in background mode, otherwise the
    // lowest. Background mode stays in descending order because each insertion lands at 0 and
    // pushes the earlier ones up, so frames from 5 and 2 end as 2, 5 and keep their relative
    // order.
    const int first = taken.front().OldIndex;
    int j = 0;
    for (TTaken& item : taken) {
        if (!item.Movable)
            continue;
        // Positions count in the list without the taken frames, and j grows only for frames really
        // inserted, so the group ends up side by side. Moving B and D of A B C D E one layer to
        // the front leaves A C E; B goes to 1 + 1 + 0 = 2 and D to 3, giving A C B D E. One layer
        // behind, B gets 0 and D gets 1, giving B D A C E.
        print->PictureDefs.Insert(std::move(item.Frame), std::max(0, offset + first + j));
        ++j;
    }
    // A frame that may not be reordered goes back where it was instead of being lost.
    std::sort(taken.begin(), taken.end(), [](const TTaken& a, const TTaken& b) { return a.OldIndex < b.OldIndex; });
    // Lowest old index first, so the lower places are filled before a higher index is used.
    for (TTaken& item : taken) {
        if (item.Frame)
            print->PictureDefs.Insert(std::move(item.Frame), item.OldIndex);
    }
    print->Changed();
}

// ---- TPictureInsertCommand ----

TPictureInsertCommand::TPictureInsertCommand(TMultiPageDef* document, int pageIndex, int printIndex,
                                             const TPhotoFileData& file, bool backendOptimization,
                                             bool switchOffAutoLayout, bool atPoint, double x, double y,
                                             int controlWidth, int controlHeight, TUndoBuffer* undoBuffer,
                                             std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, false, QStringLiteral("Insert picture"), printIndex, pageIndex, undoBuffer,
                           std::move(undoContext)),
      File(file),
      BackendOptimization(backendOptimization),
      AtPoint(atPoint),
      X(x),
      Y(y),
      ControlWidth(controlWidth),
      ControlHeight(controlHeight)
{
    // Kept apart from the base's flag: the switch comes after the frame is in place.
    SwitchOffAutoLayoutAfterInsert = switchOffAutoLayout;
}

// Gives the longer side the length `size` and scales the other by the pixel ratio: 3000 x 2000
// pixels at size 90 become 90 x 60, and 2000 x 3000 become 60 x 90. Unknown pixel sizes count as
// 3:2 landscape, which also keeps zero out of the divisions. A square gets `size` on both sides.
void TPictureInsertCommand::FrameSize(int pixelWidth, int pixelHeight, double size, double& width, double& height)
{
    double w = pixelWidth;
    double h = pixelHeight;
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        w = 3;
        h = 2;
    }
    if (h < w) {
        width = size;
        height = size * h / w;
    } else {
        height = size;
        width = size * w / h;
    }
}

// Builds the frame completely while it is still owned here and only then hands it to the print
// area. The photo has to be loaded before the size is computed, since FrameSize needs its pixel
// dimensions, and the size has to be known before a place is searched.
void TPictureInsertCommand::DoExecute()
{
    TPageChangingCommand::DoExecute();
    TPrintDef* print = PrintAt(PageIndex, PrintIndex);
    const double size = print->GetDefaultElementSize();

    auto frame = std::make_unique<TPictureDef>(print);
    frame->SetBackendImageOptimization(BackendOptimization);
    frame->Photo->SetPhotoFile(File.FileName, File.OriginalName, File.IsTemporary != 0, File.TransferName,
                               paOutsideDefault, false);
    double width = 0;
    double height = 0;
    FrameSize(frame->Photo->PixelWidth, frame->Photo->PixelHeight, size, width, height);
    double minWidth = 0;
    double minHeight = 0;
    frame->GetDefaultSizeForRatio(width / height, minWidth, minHeight);
    // Both sides are replaced together even if only one is too small; raising a single side would
    // change the ratio.
    if (minWidth > width || minHeight > height) {
        width = minWidth;
        height = minHeight;
    }
    frame->SetHSize(width);
    frame->SetVSize(height);
    // The alignment made while loading was based on the frame before it had its final size, so it
    // is repeated here.
    frame->Photo->ApplyPosAlign(paOutsideDefault);

    if (AtPoint) {
        // Converts a point in the control to units of the print area: X 200 in a control 800 wide,
        // over an area with HSize 300, gives 200 / 800 * 300 = 75. A control without extent gives
        // 0 and avoids the division.
        const double px = ControlWidth != 0 ? X / ControlWidth * print->HSize : 0;
        const double py = ControlHeight != 0 ? Y / ControlHeight * print->VSize : 0;
        QPointF topLeft;
        print->FindFreePlacement(topLeft, width, height, px, py);
        // The placement is a top left corner, while a frame is positioned by its centre, hence the
        // added half sizes.
        frame->SetHCenter(topLeft.x() + width / 2);
        frame->SetVCenter(topLeft.y() + height / 2);
    } else {
        TPrintDef::ComputeCascadePosition(print, frame.get(), 5, 0, 5, ControlWidth, ControlHeight, Y, X);
    }
    // `frame` is empty after the move, so the steps that follow use the pointer found in the list
    // under the returned index.
    TPictureDef* placed = print->PictureDefs.GetItem(print->InsertPictureDef(std::move(frame), -1));
    placed->MakeBackup();
    if (SwitchOffAutoLayoutAfterInsert)
        print->SetOstrevoEnabled(false);
    // A picture marked as edited in its EXIF data has the optimization switched off on its photo,
    // whatever BackendOptimization asked for above.
    if (!File.FileName.isEmpty() && GetEXIFManipulatorDataOfFile(File.FileName) == kManipulatorEdited)
        placed->Photo->SetBackendImageOptimization(false);
}

// ---- TMoveEmptyDoublePageCommand ----

TMoveEmptyDoublePageCommand::TMoveEmptyDoublePageCommand(TMultiPageDef* document, int index, bool clearNewPage,
                                                         TUndoBuffer* undoBuffer,
                                                         std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, QStringLiteral("Insert page."), undoBuffer, std::move(undoContext)),
      Index(index),
      ClearNewPage(clearNewPage)
{
}

// The place behind the given page, or the page's own index if it is the last. With 10 pages, 3
// gives 4 and 9 stays 9; a negative index counts as 0 and gives 1, which DoExecute turns down.
int TMoveEmptyDoublePageCommand::TargetIndex(int index, int pageCount)
{
    index = std::max(index, 0);
    return index < pageCount - 1 ? index + 1 : index;
}

void TMoveEmptyDoublePageCommand::DoExecute()
{
    const int count = Document->Pages.Count();
    const int target = TargetIndex(Index, count);
    // The cover and the first page never take the spare page.
    if (target <= 1 || target >= count)
        return;
    Document->MoveLastInnerPageTo(target);
    TPageDef* page = Document->Pages.GetItem(target);
    // A moved page that does not count as empty keeps its content even when ClearNewPage is set.
    if (ClearNewPage && page && page->IsEmpty(true)) {
        for (int p = 0; p < page->PrintDefs.Count(); ++p) {
            TPrintDef* print = page->PrintDefs.GetItem(p);
            print->ClearPictureDefs(false);
            print->ClearLabelDefs();
        }
    }
}

// ---- TDoublePageDeleteCommand ----

TDoublePageDeleteCommand::TDoublePageDeleteCommand(TMultiPageDef* document, int index, TUndoBuffer* undoBuffer,
                                                   std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, QStringLiteral("Delete page"), undoBuffer, std::move(undoContext)),
      Index(index)
{
}

// Acts on index 2 up to the last but one, so with 10 pages on 2 to 8. Any other index changes
// nothing and raises nothing.
void TDoublePageDeleteCommand::DoExecute()
{
    const int index = std::max(Index, 0);
    if (index > 1 && index < Document->Pages.Count() - 1)
        Document->EmptyPageAndMoveToEnd(index);
}

// ---- TChangePageOrderCommand ----

TChangePageOrderCommand::TChangePageOrderCommand(TMultiPageDef* document, int from, int to, bool rightToLeft,
                                                 TUndoBuffer* undoBuffer,
                                                 std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, QStringLiteral("Modify page order"), undoBuffer, std::move(undoContext)),
      From(from),
      To(to),
      RightToLeft(rightToLeft)
{
}

// Gives the index to insert at once page `from` has been taken out, which moves the pages behind
// it down by one. Left to right, the page lands before the target: 2 to 5 gives 4, and 5 to 2
// gives 2. Right to left, it lands behind the target: 2 to 5 gives 5, and 5 to 2 gives 3.
int TChangePageOrderCommand::InsertIndex(int from, int to, bool rightToLeft)
{
    if (rightToLeft)
        return to > from ? to : to + 1;
    return to < from ? to : to - 1;
}

void TChangePageOrderCommand::DoExecute()
{
    // Both indexes are checked before Extract, so a bad target cannot leave the page outside the
    // document.
    if (!Document->IsValidPageIndex(From) || !Document->IsValidPageIndex(To))
        throw std::out_of_range("Page index out of bounds (" + std::to_string(From) + ", " + std::to_string(To) + ")");
    auto page = Document->Pages.Extract(From);
    Document->Pages.Insert(std::move(page), InsertIndex(From, To, RightToLeft));
    FireDocumentChange(Document);
}

// ---- TRemoveAllInnerEmptyDoublePagesCommand ----

TRemoveAllInnerEmptyDoublePagesCommand::TRemoveAllInnerEmptyDoublePagesCommand(
    TMultiPageDef* document, TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, QStringLiteral("Delete all empty doublepages"), undoBuffer,
                           std::move(undoContext))
{
}

void TRemoveAllInnerEmptyDoublePagesCommand::DoExecute()
{
    // Any other kind of document is left unchanged.
    if (auto* book = dynamic_cast<TPhotoBookDef*>(Document))
        book->RemoveInnerEmptyPages(true);
}

// ---- TDeleteEmptyPagesCommand ----

TDeleteEmptyPagesCommand::TDeleteEmptyPagesCommand(TMultiPageDef* document, int minIndex, TUndoBuffer* undoBuffer,
                                                   std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, QStringLiteral("Delete all empty doublepages"), undoBuffer,
                           std::move(undoContext)),
      MinIndex(minIndex)
{
}

// Like the command above, does nothing unless the document is a photo book. MinIndex is passed on
// without a range check.
void TDeleteEmptyPagesCommand::DoExecute()
{
    if (auto* book = dynamic_cast<TPhotoBookDef*>(Document))
        book->DeleteTrailingEmptyPages(MinIndex);
}

// ---- TBackgroundTransferCommand ----

TBackgroundTransferCommand::TBackgroundTransferCommand(TMultiPageDef* document, int pageIndex, int printIndex,
                                                       const QString& fileName, TUndoBuffer* undoBuffer,
                                                       std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, false, QStringLiteral("Adopt background"), printIndex, pageIndex, undoBuffer,
                           std::move(undoContext)),
      FileName(fileName)
{
}

void TBackgroundTransferCommand::DoExecute()
{
    TPageChangingCommand::DoExecute();
    // Only the last part of the path is compared, ignoring case, so a file named 0.JPG in any
    // folder is replaced by an empty name.
    const QString file = QFileInfo(FileName).fileName().compare(QLatin1String("0.jpg"), Qt::CaseInsensitive) == 0
                             ? QString()
                             : FileName;
    // These lookups are tested for null and do not raise as PageAt and PrintAt do: if the page or
    // area does not exist, no background is set.
    TPageDef* page = Document->Pages.GetItem(PageIndex);
    if (TPrintDef* print = page ? page->PrintDefs.GetItem(PrintIndex) : nullptr)
        print->SetBackgroundPhoto(file);
}

// ---- TEmptyPageContentCommand ----

TEmptyPageContentCommand::TEmptyPageContentCommand(TMultiPageDef* document, int pageIndex, uint8_t side,
                                                   TUndoBuffer* undoBuffer,
                                                   std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, false, QString(), -1, pageIndex, undoBuffer, std::move(undoContext)), Side(side)
{
}

void TEmptyPageContentCommand::DoExecute()
{
    TPageDef* page = PageAt(PageIndex);
    const double halfPage = page->HSize / 2;
    // A centre exactly on the middle counts for both sides: with a half width of 20, an area
    // centred at 20 is handled for esLeft as well as esRight. That is how an area spanning both
    // halves is reached from either side.
    auto onSide = [this](double centre, double half) {
        return Side == esWholePage || (Side == esLeft && centre <= half) || (Side == esRight && centre >= half);
    };
    for (int p = 0; p < page->PrintDefs.Count(); ++p) {
        TPrintDef* print = page->PrintDefs.GetItem(p);
        if (!onSide(print->HCenter, halfPage))
            continue;
        print->Photo->ClearPhoto();
        // Inside a single-side area every element lies on the chosen side.
        const bool wholeArea = Side == esWholePage || !print->IsDoublePage();
        // Elements are positioned within their area, so the dividing line here is the middle of
        // the area and not of the page.
        const double halfArea = print->HSize / 2;
        // Runs backwards because each deletion shifts the elements behind it, and those have been
        // visited by then. The labels are handled the same way.
        for (int i = print->PictureDefs.Count() - 1; i >= 0; --i) {
            if (wholeArea || onSide(print->PictureDefs.GetItem(i)->HCenter, halfArea))
                print->DeletePictureDef(i);
        }
        for (int i = print->LabelDefs.Count() - 1; i >= 0; --i) {
            if (wholeArea || onSide(print->LabelDefs.GetItem(i)->HCenter, halfArea))
                print->DeleteLabelDef(i);
        }
    }
    // Comes after the loop, when all photos to be cleared are gone, and before the listener is
    // told.
    page->FitBackgroundPhotos();
    FireDocumentChange(Document);
}

// ---- TCoverColorTransferCommand ----

namespace {
// Copies the colour-carrying content of a photo, keeping the target's name and usage.
constexpr uint32_t kColourCopy = 3;
} // namespace

// Takes its own copy of the colour, so a later run does not depend on the caller's photo still
// existing. The page snapshot covers page 0 only.
TCoverColorTransferCommand::TCoverColorTransferCommand(TMultiPageDef* document, const TPhotoDef* colour,
                                                       bool switchOffAutoLayout, TUndoBuffer* undoBuffer,
                                                       std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, switchOffAutoLayout, QStringLiteral("Adopt cover color"), -1, 0, undoBuffer,
                           std::move(undoContext)),
      Colour(std::make_unique<TPhotoDef>(document))
{
    Colour->Assign(colour, kColourCopy);
}

// Defined here, where TPhotoDef is a complete type, as the owning pointers need that to delete
// their photos.
TCoverColorTransferCommand::~TCoverColorTransferCommand() = default;

// Shared by the cover and the pages that mirror it, so both get the same colour and the same
// layout switch.
void TCoverColorTransferCommand::Apply(TPageDef* page)
{
    page->Photo->Assign(Colour.get(), kColourCopy);
    if (SwitchOffAutoLayout) {
        for (int p = 0; p < page->PrintDefs.Count(); ++p)
            page->PrintDefs.GetItem(p)->SetOstrevoEnabled(false);
    }
}

void TCoverColorTransferCommand::DoExecute()
{
    Apply(PageAt(0));
    // The mirroring pages lie outside the page snapshot: keep what undo needs to put back.
    Mirrors.clear();
    const int count = Document->Pages.Count();
    // The candidates are the page after the cover and the last page. With two pages both are index
    // 1, and the search in Mirrors stops a second pass from saving the new colour as the old one.
    // With a single page, count - 1 is 0, the cover itself, which is skipped.
    for (int index : {1, count - 1}) {
        TPageDef* page = Document->Pages.GetItem(index);
        if (index <= 0 || !page || !page->MirrorCoverColor
            || std::any_of(Mirrors.begin(), Mirrors.end(), [index](const auto& m) { return m.PageIndex == index; }))
            continue;
        // Colour and layout flags must be saved before Apply overwrites them.
        TMirrorState state{index, std::make_unique<TPhotoDef>(Document), {}};
        state.Photo->Assign(page->Photo.get(), kColourCopy);
        for (int p = 0; p < page->PrintDefs.Count(); ++p)
            state.AutoLayout.push_back(page->PrintDefs.GetItem(p)->OstrevoEnabled);
        Mirrors.push_back(std::move(state));
        Apply(page);
    }
}

// The base class puts the cover page back; the mirroring pages follow from the state saved in
// DoExecute.
void TCoverColorTransferCommand::DoUndo()
{
    TPageChangingCommand::DoUndo();
    for (const TMirrorState& state : Mirrors) {
        TPageDef* page = Document->Pages.GetItem(state.PageIndex);
        if (!page)
            continue;
        page->Photo->Assign(state.Photo.get(), kColourCopy);
        // Writes the flag directly and not through SetOstrevoEnabled, so just the stored value
        // returns. The double bound keeps the loop inside both lists should their lengths differ.
        for (int p = 0; p < page->PrintDefs.Count() && p < static_cast<int>(state.AutoLayout.size()); ++p)
            page->PrintDefs.GetItem(p)->OstrevoEnabled = state.AutoLayout[p];
    }
    // The next run collects the old state afresh.
    Mirrors.clear();
}

// ---- TSetBioForAllCommand ----

TSetBioForAllCommand::TSetBioForAllCommand(TMultiPageDef* document, bool value, TUndoBuffer* undoBuffer,
                                           std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, QString(), undoBuffer, std::move(undoContext)), Value(value)
{
}

void TSetBioForAllCommand::DoExecute()
{
    Document->SetBackendImageOptimizationForAll(Value);
}

// ---- TOstrevoBookSwitchCommand ----

TOstrevoBookSwitchCommand::TOstrevoBookSwitchCommand(TMultiPageDef* document, bool value, TUndoBuffer* undoBuffer,
                                                     std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, QString(), undoBuffer, std::move(undoContext)), Value(value)
{
}

// Starts at index 1, so page 0 keeps its setting, and pages with a fixed layout keep theirs too.
void TOstrevoBookSwitchCommand::DoExecute()
{
    for (int index = 1; index < Document->Pages.Count(); ++index) {
        TPageDef* page = Document->Pages.GetItem(index);
        if (page->FixedLayout)
            continue;
        for (int p = 0; p < page->PrintDefs.Count(); ++p)
            page->PrintDefs.GetItem(p)->SetOstrevoEnabled(Value);
    }
}

} // namespace woc
