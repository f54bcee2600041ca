/*
 * Executes the editor commands that change texts, fonts, photo files, background brightness, page
 * structure and page layouts. As a rule a command keeps indexes and its own copies of fonts,
 * photos or templates, and looks up the live object only when it runs, because undo and redo
 * replace the objects. Free functions hold the work on brightness, collage mode and moving content
 * between print areas. Layout transfer is the largest part: it fits a template to the page, moves
 * photos and texts into a copy of it and only then deletes the old areas.
 */
#include "editor/commands/text_and_layout_commands.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/text/utf8_string_list.h"
#include "imaging/files/exif_helpers.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/content_transfer.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/render_engine.h"

#include <QPointF>

#include <algorithm>
#include <atomic>

namespace woc {

namespace {

// Copy options of the model: a template copy (keeps the target's identity, fires no events).
constexpr uint32_t kTemplateCopy = 3;
// Assign option with which TSetFilenameCommand writes its prepared photo into the live frame.
constexpr uint32_t kElementRestore = 2;

// Page usage bits.
constexpr int32_t kUsageLeft = 0x1;
constexpr int32_t kUsageRight = 0x2;
constexpr int32_t kUsageDouble = 0x4;
// 0x64 is the double-page bit 0x4 together with 0x20 and 0x40, so a page can have kUsageDouble set
// and still fail the mask.
constexpr int32_t kDoublePageMask = 0x64;

// In points, 12 until SetDefaultTextFontSize is called. Atomic, so threads may read and set it
// without a lock.
std::atomic<int> g_defaultTextFontSize{12};

void FireDocumentChange(TMultiPageDef* document)
{
    if (document && document->OnChange)
        document->OnChange(document);
}

// The page carries every bit of the double-page usage mask (not merely the double-page bit: a
// plain spread must keep its other half when one side takes a template).
bool CarriesDoublePageMask(const TPageDef* page)
{
    // Tag 0x7 (left, right and double) gives 0x7 & 0x64 = 0x4 and fails, while 0x67 gives 0x64 and
    // passes. Testing merely for a nonzero result would let the plain spread through.
    return (page->Tag & kDoublePageMask) == kDoublePageMask;
}

bool FrameHasPhoto(const TPictureDef* frame)
{
    return frame->Photo && frame->Photo->Valid;
}

// Counts entries, not characters: a label whose only entry is blank still counts as having text.
bool LabelHasText(const TLabelDef* label)
{
    return label->Text && label->Text->Count() > 0;
}

// Takes the file names and the temporary flag over into the slot, lets paDefault decide the fit
// there, and empties the source. The slot must already own a photo object, since only the source
// is checked by FrameHasPhoto.
void MovePhoto(TPictureDef* source, TPictureDef* slot)
{
    // Without this, a frame that is its own slot would lose its photo in ClearPhoto below.
    if (source == slot)
        return;
    const TPhotoDef* photo = source->Photo.get();
    slot->Photo->SetPhotoFile(photo->File, photo->OriginalFileName, photo->IsTempFile, photo->SourceFileName,
                              paDefault, false);
    // Must stay last: `photo` points into the source, and its names are read by the call above.
    source->Photo->ClearPhoto();
}

// Moves the text and takes the look along: font and both alignments replace those of the slot. The
// source keeps its font but loses its text, so both labels need a new layout.
void MoveText(TLabelDef* source, TLabelDef* slot)
{
    // A label that is its own slot would otherwise be cleared right after the assignment.
    if (source == slot)
        return;
    slot->Text->Assign(*source->Text);
    source->Text->Clear();
    slot->Font->CopyFrom(*source->Font);
    slot->Alignment = source->Alignment;
    slot->VAlignment = source->VAlignment;
    slot->Relayout();
    source->Relayout();
}

// Builds one content flag per source, lets PlanContentTransfer pair source indexes with slot
// indexes, and carries out the pairs. `has` and `move` are the photo or the text functions above.
// A source that the plan does not pair keeps its content.
template <class T, class Has, class Move>
void DistributeOver(const std::vector<T*>& sources, const std::vector<T*>& slots, Has has, Move move)
{
    std::vector<bool> content;
    for (T* source : sources)
        content.push_back(has(source));
    for (const auto& [from, to] : PlanContentTransfer(content, static_cast<int>(slots.size()))) {
        // Asked again at the moment of the move, so that a source without content does not
        // overwrite its slot with nothing.
        if (has(sources[size_t(from)]))
            move(sources[size_t(from)], slots[size_t(to)]);
    }
}

void DeleteAllPrintDefs(TPageDef* page)
{
    // Backwards, because each deletion shifts the indexes of the areas behind it.
    for (int i = page->PrintDefs.Count() - 1; i >= 0; --i)
        page->DeletePrintDef(i);
}

} // namespace

int GetDefaultTextFontSize()
{
    return g_defaultTextFontSize.load();
}

void SetDefaultTextFontSize(int points)
{
    g_defaultTextFontSize.store(points);
}

// Writes a brightened copy of the background to a temporary file and puts it on the area, keeping
// the original's name with it. Factors replace each other: 1.2 followed by 1.1 ends at 1.1 times
// the original, not at 1.32. An area without a valid background photo is left alone.
void AdjustBackgroundBrightness(TPrintDef* print, double factor)
{
    if (!print || !print->Photo->Valid || print->Photo->File.isEmpty())
        return;
    TPageDef* page = print->GetPageDef();
    // When the first two areas show the same file, compared without regard to case, the background
    // counts as one picture across the page. All areas then get the new file, so that the halves
    // do not differ in brightness.
    bool shared = false;
    if (page && page->PrintDefs.Count() >= 2) {
        shared = page->PrintDefs.GetItem(0)->Photo->File.compare(page->PrintDefs.GetItem(1)->Photo->File,
                                                                 Qt::CaseInsensitive)
                 == 0;
    }
    // An empty OriginalFileName means that the current file is itself the original. It is passed
    // on to SetPhotoFile below, which is how the next step finds it again.
    const QString original =
        print->Photo->OriginalFileName.isEmpty() ? print->Photo->File : print->Photo->OriginalFileName;
    // With a factor of exactly 1 no file is written and the original itself goes back on the area,
    // marked as not temporary.
    QString file = original;
    bool temporary = false;
    if (factor != 1) {
        // Always from the original: repeated steps must not add up their losses.
        file = MakeTempFileName(QStringLiteral("*.jpg"));
        TRenderEngine::SaveAdjusted(original, file, factor);
        temporary = true;
    }
    auto apply = [&](TPrintDef* area) {
        TPhotoDef* photo = area->Photo.get();
        photo->SetPhotoFile(file, original, temporary, photo->SourceFileName, photo->DeterminePosAlign(), false);
    };
    if (shared) {
        for (int i = 0; i < page->PrintDefs.Count(); ++i)
            apply(page->PrintDefs.GetItem(i));
    } else {
        apply(print);
    }
    if (page)
        page->FitBackgroundPhotos();
}

void SetCollageMode(TPageDef* page, bool keepLabels, bool fitInside, bool on)
{
    if (!page)
        return;
    // The model's switch speaks of the fixed single picture: "off" is the free (collage) page.
    page->SetFixedSinglePicture(on, fitInside, keepLabels);
    page->Collage = on;
}

// Moves the photos and texts of `source` into the frames and labels of the targets; pictures and
// texts are planned separately. The source is emptied of whatever is moved, so callers do this
// before deleting it. Null targets are skipped.
void DistributeElements(const std::vector<TPrintDef*>& targets, TPrintDef* source)
{
    if (!source)
        return;
    std::vector<TPictureDef*> frames, frameSlots;
    std::vector<TLabelDef*> labels, labelSlots;
    for (int i = 0; i < source->PictureDefs.Count(); ++i)
        frames.push_back(source->PictureDefs.GetItem(i));
    for (int i = 0; i < source->LabelDefs.Count(); ++i)
        labels.push_back(source->LabelDefs.GetItem(i));
    // Slots are numbered through all targets in order: with two frames in the first target and one
    // in the second, slots 0 and 1 are in the first and slot 2 is in the second.
    for (TPrintDef* target : targets) {
        for (int i = 0; target && i < target->PictureDefs.Count(); ++i)
            frameSlots.push_back(target->PictureDefs.GetItem(i));
        for (int i = 0; target && i < target->LabelDefs.Count(); ++i)
            labelSlots.push_back(target->LabelDefs.GetItem(i));
    }
    DistributeOver(frames, frameSlots, FrameHasPhoto, MovePhoto);
    DistributeOver(labels, labelSlots, LabelHasText, MoveText);
}

// ---- TPictureFitToPhotoCommand ----

TPictureFitToPhotoCommand::TPictureFitToPhotoCommand(TMultiPageDef* document, TGraphicDef* element,
                                                     TUndoBuffer* undoBuffer,
                                                     std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, QStringLiteral("Adjust size"), element, undoBuffer,
                                     std::move(undoContext))
{
}

void TPictureFitToPhotoCommand::DoExecute()
{
    GetElement()->AdaptToPicture();
}

// ---- TSetTextInfoCommand ----

TSetTextInfoCommand::TSetTextInfoCommand(TMultiPageDef* document, TGraphicDef* label, const QByteArray& text,
                                         uint8_t alignment, const TWOCFont& font, TUndoBuffer* undoBuffer,
                                         std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, QStringLiteral("Edit text"), label, undoBuffer,
                                     std::move(undoContext)),
      Alignment(alignment),
      Text(text)
{
    // The command's own copy, so a later change to the caller's font does not alter what is
    // executed.
    Font.CopyFrom(font);
}

void TSetTextInfoCommand::DoExecute()
{
    // An element that is not a label leaves the command without effect.
    auto* label = dynamic_cast<TLabelDef*>(GetElement());
    if (!label)
        return;
    label->Font->CopyFrom(Font);
    label->SetAlignment(Alignment);
    label->Text->SetUtf8Text(Text);
    // Only after font, alignment and text are all set, because the line breaks depend on them.
    label->UpdateLines();
    if (label->OnChange)
        label->OnChange(label, true);
}

// ---- TFontSizeCommand ----

TFontSizeCommand::TFontSizeCommand(TMultiPageDef* document, TGraphicDef* label, int size, TUndoBuffer* undoBuffer,
                                   std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, QStringLiteral("Change font size"), label, undoBuffer,
                                     std::move(undoContext)),
      Size(size)
{
}

void TFontSizeCommand::DoExecute()
{
    auto* label = dynamic_cast<TLabelDef*>(GetElement());
    if (!label)
        return;
    label->Font->SetSize(Size);
    label->UpdateLines();
    // Reports through the document, whereas TSetTextInfoCommand reports through the label's own
    // OnChange.
    FireDocumentChange(Document);
}

// ---- TSetVectorPanelFontCommand ----

TSetVectorPanelFontCommand::TSetVectorPanelFontCommand(TMultiPageDef* document, TGraphicDef* panel,
                                                       const TWOCFont& font, TUndoBuffer* undoBuffer,
                                                       std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, QStringLiteral("Edit font"), panel, undoBuffer,
                                     std::move(undoContext))
{
    Font.CopyFrom(font);
}

// Works on the vector panel of the print area rather than on the element itself, and takes only
// name and size from the font; its other properties are not applied.
void TSetVectorPanelFontCommand::DoExecute()
{
    TVectorPanelDef* panel = GetPrint()->VectorPanel.get();
    if (!panel)
        return;
    panel->SetFontName(Font.GetName(), true);
    panel->SetFontSize(Font.GetSize(), true);
    if (panel->OnChange)
        panel->OnChange(panel, true);
}

// ---- TTextInsertCommand ----

TTextInsertCommand::TTextInsertCommand(TMultiPageDef* document, TPrintDef* print, uint32_t colour, bool atPoint,
                                       bool countText, double x, double y, double controlWidth,
                                       double controlHeight, TUndoBuffer* undoBuffer,
                                       std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, false, QStringLiteral("Insert text field"), print ? print->GetIndex() : -1,
                           print && print->GetPageDef() ? print->GetPageDef()->GetListIndex() : -1, undoBuffer,
                           std::move(undoContext)),
      Colour(colour),
      AtPoint(atPoint),
      CountText(countText),
      X(x),
      Y(y),
      ControlWidth(controlWidth),
      ControlHeight(controlHeight)
{
}

// A third of the area's width but at least 100, with the height at 40 percent of the width. An
// area 600 wide gives 198 by 79.2; one 200 wide would give 66 and is raised to 100 by 40.
void TTextInsertCommand::FieldSize(double areaWidth, double& width, double& height)
{
    width = std::max(0.33 * areaWidth, 100.0);
    height = 0.4 * width;
}

// Builds the label completely before inserting it, since InsertLabelDef takes over ownership. The
// size comes first because both ways of placing the label need it.
void TTextInsertCommand::DoExecute()
{
    TPageChangingCommand::DoExecute();
    TPrintDef* print = PrintAt(PageIndex, PrintIndex);
    auto label = std::make_unique<TLabelDef>(print);
    label->SetWordWrap(true);
    double width = 0;
    double height = 0;
    FieldSize(print->HSize, width, height);
    label->SetHSize(width);
    label->SetVSize(height);
    if (AtPoint) {
        QPointF topLeft;
        print->FindFreePlacement(topLeft, width, height, X, Y);
        // The placement is a top left corner while labels are positioned by their centre: x 50
        // with a width of 198 gives a centre of 149.
        label->SetHCenter(topLeft.x() + width / 2);
        label->SetVCenter(topLeft.y() + height / 2);
    } else {
        TPrintDef::ComputeCascadePosition(print, label.get(), 5, 0, 5, ControlWidth, ControlHeight, Y, X);
    }
    if (CountText)
        ++print->CascadeCount;
    // The default size is read when the command executes, not when it is created.
    label->Font->SetSize(GetDefaultTextFontSize());
    label->Font->SetColor(0);
    label->SetColorizeColor(Colour);
    print->InsertLabelDef(std::move(label), -1);
    // The base was told not to switch off the automatic layout, so it is done here, on the area
    // that received the field.
    print->SetOstrevoEnabled(false);
}

// ---- TSetFilenameCommand ----

namespace {

// Null when the photo has no owner or is owned by something other than a picture frame; the index
// helpers below turn that into -1.
TPictureDef* FrameOf(const TPhotoDef* photo)
{
    return photo ? dynamic_cast<TPictureDef*>(photo->Owner) : nullptr;
}

int PageIndexOf(const TPictureDef* frame)
{
    TPrintDef* print = frame ? frame->GetPrintDef() : nullptr;
    TPageDef* page = print ? print->GetPageDef() : nullptr;
    return page ? page->GetListIndex() : -1;
}

int PrintIndexOf(const TPictureDef* frame)
{
    TPrintDef* print = frame ? frame->GetPrintDef() : nullptr;
    return print ? print->GetIndex() : -1;
}

} // namespace

TSetFilenameCommand::TSetFilenameCommand(TMultiPageDef* document, TPhotoDef* photo, const QString& fileName,
                                         TPosAlign fitMode, bool temporary, bool switchOffAutoLayout,
                                         TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, switchOffAutoLayout, QStringLiteral("Edit picture"), PrintIndexOf(FrameOf(photo)),
                           PageIndexOf(FrameOf(photo)), undoBuffer, std::move(undoContext))
{
    // The frame may be missing, but the photo itself must not be null, since its names are read
    // below.
    TPictureDef* frame = FrameOf(photo);
    FrameIndex = frame ? frame->GetListIndex() : -1;
    // Prepared in the frame, so the photo is fitted to it; kept without an owner afterwards,
    // because undo and redo replace the frame.
    Prepared = std::make_unique<TPhotoDef>(frame);
    Prepared->Assign(photo, 0);
    Prepared->SetPhotoFile(fileName, photo->OriginalFileName, temporary, photo->SourceFileName, fitMode, false);
    Prepared->Owner = nullptr;
}

TSetFilenameCommand::~TSetFilenameCommand() = default;

void TSetFilenameCommand::DoExecute()
{
    TPageChangingCommand::DoExecute();
    // Looked up by index on each run. FrameIndex is -1 if the photo did not belong to a picture
    // frame when the command was created.
    TPictureDef* frame = PrintAt(PageIndex, PrintIndex)->PictureDefs.GetItem(FrameIndex);
    if (!frame)
        throw std::out_of_range("Element index out of bounds (" + std::to_string(FrameIndex) + ")");
    frame->Photo->Assign(Prepared.get(), kElementRestore);
}

// ---- TAdjustBrightnessCommand ----

TAdjustBrightnessCommand::TAdjustBrightnessCommand(TMultiPageDef* document, TPrintDef* print, float factor,
                                                   TUndoBuffer* undoBuffer,
                                                   std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, false, QString(), print ? print->GetIndex() : -1,
                           print && print->GetPageDef() ? print->GetPageDef()->GetListIndex() : -1, undoBuffer,
                           std::move(undoContext)),
      Factor(factor)
{
}

void TAdjustBrightnessCommand::DoExecute()
{
    TPageChangingCommand::DoExecute();
    AdjustBackgroundBrightness(PrintAt(PageIndex, PrintIndex), Factor);
}

// ---- Book commands ----

TSwapPagesCommand::TSwapPagesCommand(TMultiPageDef* document, int index, TUndoBuffer* undoBuffer,
                                     std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, QString(), undoBuffer, std::move(undoContext)), Index(index)
{
}

void TSwapPagesCommand::DoExecute()
{
    PageAt(Index)->SwapPrintAreas();
}

TJoinPagesCommand::TJoinPagesCommand(TMultiPageDef* document, int index, TUndoBuffer* undoBuffer,
                                     std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, QString(), undoBuffer, std::move(undoContext)), Index(index)
{
}

// Joining leaves the content in the first print area, whose automatic layout is then switched off.
void TJoinPagesCommand::DoExecute()
{
    TPageDef* page = PageAt(Index);
    page->JoinDoublePage();
    if (TPrintDef* print = page->PrintDefs.GetItem(0))
        print->SetOstrevoEnabled(false);
}

TSeparatePagesCommand::TSeparatePagesCommand(TMultiPageDef* document, int index, TUndoBuffer* undoBuffer,
                                             std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, QString(), undoBuffer, std::move(undoContext)), Index(index)
{
}

void TSeparatePagesCommand::DoExecute()
{
    TPageDef* page = PageAt(Index);
    page->SplitDoublePage();
    for (int p = 0; p < page->PrintDefs.Count(); ++p)
        page->PrintDefs.GetItem(p)->SetOstrevoEnabled(false);
}

TResizePhotoBookCommand::TResizePhotoBookCommand(TMultiPageDef* document, int pageCount, int spineTextSize,
                                                 double coverAreaWidth, double coverPageWidth, double spineWidth,
                                                 TUndoBuffer* undoBuffer,
                                                 std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, QString(), undoBuffer, std::move(undoContext)),
      PageCount(pageCount),
      SpineTextSize(spineTextSize),
      CoverAreaWidth(coverAreaWidth),
      CoverPageWidth(coverPageWidth),
      SpineWidth(spineWidth)
{
}

void TResizePhotoBookCommand::DoExecute()
{
    // In any document other than a photo book the command does nothing.
    if (auto* book = dynamic_cast<TPhotoBookDef*>(Document))
        book->SetPageCount(PageCount, SpineTextSize, CoverAreaWidth, CoverPageWidth, SpineWidth);
}

// ---- TSetCollageCommand ----

TSetCollageCommand::TSetCollageCommand(TMultiPageDef* document, int pageIndex, bool keepLabels, bool fitInside,
                                       bool on, TUndoBuffer* undoBuffer,
                                       std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, false, QString(), -1, pageIndex, undoBuffer, std::move(undoContext)),
      KeepLabels(keepLabels),
      FitInside(fitInside),
      On(on)
{
}

void TSetCollageCommand::DoExecute()
{
    SetCollageMode(PageAt(PageIndex), KeepLabels, FitInside, On);
    FireDocumentChange(Document);
}

// ---- TLayoutTransferCommand ----

TLayoutTransferCommand::TLayoutTransferCommand(TMultiPageDef* document, bool switchOffAutoLayout, bool side,
                                               const TPrintDef* layout, TPrintDef* printArea, TPageDef* page,
                                               uint8_t mode, bool* result, TUndoBuffer* undoBuffer,
                                               std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, switchOffAutoLayout, CaptionFor(mode), printArea ? printArea->GetIndex() : -1,
                           page && page->GetDocument() == document ? page->GetListIndex() : -1, undoBuffer,
                           std::move(undoContext)),
      Side(side),
      Result(result),
      Template(std::make_unique<TPrintDef>(nullptr)),
      Mode(mode)
{
    // Used only when the page index is -1, that is, when the page does not belong to this
    // document. The page must then outlive the command.
    Page = page;
    // A copy, so the caller's layout may change or go away afterwards. A null layout leaves the
    // template empty.
    if (layout)
        Template->Assign(layout, 0);
}

TLayoutTransferCommand::~TLayoutTransferCommand() = default;

// An unknown mode gets an empty caption, and DoExecute transfers nothing for it.
QString TLayoutTransferCommand::CaptionFor(uint8_t mode)
{
    switch (mode) {
    case tmAdopt:
        return QStringLiteral("Adopt template");
    case tmAdoptFollowing:
        return QStringLiteral("Adopt template for this and every page thereafter.");
    case tmCoverTemplate:
        return QStringLiteral("Adopt cover page template");
    default:
        return QString();
    }
}

// Each inserted area needs a copy of its own, because InsertPrintDef takes ownership;
// SplitTransfer therefore calls this twice for one template.
std::unique_ptr<TPrintDef> TLayoutTransferCommand::CopyFor(TPageDef* page, const TPrintDef* fitted) const
{
    auto copy = std::make_unique<TPrintDef>(page);
    copy->Assign(fitted, kTemplateCopy);
    return copy;
}

// Recalculates the template for the page. `area` is passed by reference because the document's
// functions may point it to another object, so callers must go on with `area` and not with the
// pointer they started from. Net layouts in a photo book take the book's own adaptation, all
// others the general one.
void TLayoutTransferCommand::Fit(TPrintDef*& area, TPageDef* page, bool side)
{
    auto* book = dynamic_cast<TPhotoBookDef*>(Document);
    if (area->IsNettoLayout && book)
        book->AdaptLayoutToPage(area, page, side);
    else if (Document)
        Document->RecalcLayoutIfNeeded(area, page, side);
    area->FreeCutRects();
}

// Replaces all areas of the page by one spread centred on it. The page must allow both left and
// right: Tag 0x7 passes, while 0x6 lacks the left bit and returns false with the page untouched.
bool TLayoutTransferCommand::DoublePageTransfer(TPageDef* page, const TPrintDef* fitted)
{
    if ((page->Tag & (kUsageLeft | kUsageRight)) != (kUsageLeft | kUsageRight))
        return false;
    auto spread = CopyFor(page, fitted);
    spread->Tag = kUsageDouble;
    spread->SetHCenter(page->HSize / 2);
    spread->SetVCenter(page->VSize / 2);
    std::vector<TPrintDef*> areas;
    for (int i = 0; i < page->PrintDefs.Count(); ++i) {
        CopyPhotoIfEmpty(spread.get(), page->PrintDefs.GetItem(i));
        areas.push_back(page->PrintDefs.GetItem(i));
    }
    // The old areas are the sources here and must still exist, so they are deleted only
    // afterwards.
    TransferPicturesFrom(spread.get(), areas);
    TransferLabelsFrom(spread.get(), areas);
    DeleteAllPrintDefs(page);
    TPrintDef* placed = page->PrintDefs.GetItem(page->InsertPrintDef(std::move(spread), -1));
    if (SwitchOffAutoLayout)
        placed->SetOstrevoEnabled(false);
    return true;
}

// Replaces a spread by a left and a right copy of the template. The page must have an area at
// index 0, which the callers check. Both halves are offered the spread's background, while its
// photos and texts are shared out between them.
bool TLayoutTransferCommand::SplitTransfer(TPageDef* page, const TPrintDef* fitted)
{
    TPrintDef* spread = page->PrintDefs.GetItem(0);
    auto left = CopyFor(page, fitted);
    auto right = CopyFor(page, fitted);
    for (TPrintDef* half : {left.get(), right.get()}) {
        half->SetVCenter(page->VSize / 2);
        CopyPhotoIfEmpty(half, spread);
    }
    left->Tag = kUsageLeft;
    // The halves are centred at a quarter and three quarters of the width: 100 and 300 on a page
    // 400 wide.
    left->SetHCenter(page->HSize / 4);
    right->Tag = kUsageRight;
    right->SetHCenter(3 * page->HSize / 4);
    DistributeElements({left.get(), right.get()}, spread);
    DeleteAllPrintDefs(page);
    TPrintDef* a = page->PrintDefs.GetItem(page->InsertPrintDef(std::move(left), -1));
    TPrintDef* b = page->PrintDefs.GetItem(page->InsertPrintDef(std::move(right), -1));
    if (SwitchOffAutoLayout) {
        a->SetOstrevoEnabled(false);
        b->SetOstrevoEnabled(false);
    }
    return true;
}

// Replaces the area on one side, where `side` true means left, and leaves the other half alone. If
// the page carries the mask, every area is replaced and the copy keeps the template's own Tag.
// Returns false for a page without areas.
bool TLayoutTransferCommand::SideTransfer(TPageDef* page, const TPrintDef* fitted, bool side)
{
    if (page->PrintDefs.Count() == 0)
        return false;
    const bool mask = CarriesDoublePageMask(page);
    auto half = CopyFor(page, fitted);
    const TPrintDef* anchor = nullptr;
    if (side || mask) {
        if (!mask)
            half->Tag = kUsageLeft;
        anchor = page->PrintDefs.GetItem(0);
    } else {
        half->Tag = kUsageRight;
        anchor = page->PrintDefs.GetItem(page->PrintDefs.Count() - 1);
    }
    // The position is copied now because the loop below deletes the anchor area.
    half->SetHCenter(anchor->HCenter);
    half->SetVCenter(anchor->VCenter);
    for (int i = page->PrintDefs.Count() - 1; i >= 0; --i) {
        TPrintDef* area = page->PrintDefs.GetItem(i);
        // For the left side the copy has Tag 0x1, so an area with 0x2 gives 0 and stays on the
        // page.
        if (!mask && !(area->Tag & half->Tag))
            continue;
        CopyPhotoIfEmpty(half.get(), area);
        // Matters when several areas are replaced: once the copy reports content, no pictures are
        // taken from the remaining areas, while texts are still taken from each.
        if (!half->HasContent())
            TransferPicturesFrom(half.get(), {area});
        TransferLabelsFrom(half.get(), {area});
        page->DeletePrintDef(i);
    }
    // Keeps left before right. With the left area remaining the count is 1 and the right half goes
    // to index 1; on an emptied page the index falls back to 0.
    const int index = side ? 0 : std::min(1, page->PrintDefs.Count());
    TPrintDef* placed = page->PrintDefs.GetItem(page->InsertPrintDef(std::move(half), index));
    if (SwitchOffAutoLayout)
        placed->SetOstrevoEnabled(false);
    return true;
}

// Applies the template to one page where template and page share a usage bit. It fits a fresh
// copy, so Template stays as it was given. With template Tag 0x1 and page Tag 0x7, Side true
// transfers to the left; Side false finds 0x1 & 0x2 = 0, changes nothing and returns false.
bool TLayoutTransferCommand::RunAdopt(TPageDef* page)
{
    auto fitted = std::make_unique<TPrintDef>(nullptr);
    fitted->Assign(Template.get(), 0);
    TPrintDef* area = fitted.get();
    Fit(area, page, Side);
    bool result = false;
    if (area->Tag & page->Tag & kUsageDouble)
        result = DoublePageTransfer(page, area);
    // Not an else: after a double-page transfer a page carrying the mask is split again.
    if (CarriesDoublePageMask(page) || ((area->Tag & page->Tag & kUsageLeft) && Side)
        || ((area->Tag & page->Tag & kUsageRight) && !Side)) {
        // Read only now, because a double-page transfer just before has replaced the areas.
        TPrintDef* first = page->PrintDefs.GetItem(0);
        if (first && first->IsDoublePage())
            result = SplitTransfer(page, area);
        else
            result = SideTransfer(page, area, Side);
    }
    return result;
}

// Decides by the template's double bit alone, without comparing it with the page's Tag, and puts a
// one-sided template on every side the page has.
bool TLayoutTransferCommand::RunAdoptFollowing(TPageDef* page)
{
    TPrintDef* area = Template.get();
    Fit(area, page, Side);
    if (area->Tag & kUsageDouble)
        return DoublePageTransfer(page, area);
    TPrintDef* first = page->PrintDefs.GetItem(0);
    if (first && first->IsDoublePage())
        return SplitTransfer(page, area);
    // The sides are noted first because SideTransfer deletes and inserts areas while the second
    // loop runs.
    std::vector<bool> sides;
    for (int i = 0; i < page->PrintDefs.Count(); ++i)
        sides.push_back(page->PrintDefs.GetItem(i)->IsLeftPage());
    bool result = true;
    for (bool side : sides) {
        if (!SideTransfer(page, area, side))
            result = false;
    }
    return result;
}

// Replaces all areas by the cover template, without the usage checks and without the net layout
// adaptation of the other modes. The old areas are collected from last to first, so the last one
// is the first to offer its background.
void TLayoutTransferCommand::RunCoverTemplate(TPageDef* page)
{
    auto cover = CopyFor(page, Template.get());
    if (cover->Photo->File.isEmpty())
        cover->Photo->ClearPhoto();
    TPrintDef* area = cover.get();
    if (Document)
        Document->RecalcLayoutIfNeeded(area, page, Side);
    area->FreeCutRects();
    std::vector<TPrintDef*> areas;
    for (int i = page->PrintDefs.Count() - 1; i >= 0; --i) {
        CopyPhotoIfEmpty(cover.get(), page->PrintDefs.GetItem(i));
        areas.push_back(page->PrintDefs.GetItem(i));
    }
    TransferPicturesFrom(cover.get(), areas);
    TransferLabelsFrom(cover.get(), areas);
    DeleteAllPrintDefs(page);
    TPrintDef* placed = page->PrintDefs.GetItem(page->InsertPrintDef(std::move(cover), -1));
    if (SwitchOffAutoLayout)
        placed->SetOstrevoEnabled(false);
}

// Finds the page by index, or uses the stored one, runs the mode and then does the work that
// depends on the new areas. It handles SwitchOffAutoLayout itself instead of calling the base
// class.
void TLayoutTransferCommand::DoExecute()
{
    TPageDef* page = PageIndex == -1 ? Page : (Document ? Document->Pages.GetItem(PageIndex) : nullptr);
    if (!page)
        throw EWOCException::CreateCode(kErrorGeneral, "TLayoutTransferCommand.DoExecute.DestPageDef");
    // This reaches the area that is on the page now. The transfers put new areas in its place, so
    // they switch the automatic layout off again on those.
    if (SwitchOffAutoLayout) {
        if (TPrintDef* print = page->PrintDefs.GetItem(PrintIndex))
            print->SetOstrevoEnabled(false);
    }
    bool result = false;
    switch (Mode) {
    case tmAdopt:
        result = RunAdopt(page);
        break;
    case tmAdoptFollowing:
        result = RunAdoptFollowing(page);
        break;
    case tmCoverTemplate:
        RunCoverTemplate(page);
        result = true;
        break;
    default:
        break;
    }
    // Both steps need the final areas and therefore follow the transfer; the cover mode skips
    // them.
    if (Mode == tmAdopt || Mode == tmAdoptFollowing) {
        if (auto* calendar = dynamic_cast<TCalendarDocument*>(Document))
            calendar->RebuildCalendarGrids();
        page->FitBackgroundPhotos();
    }
    // Written on every execution, so the caller's variable must live as long as the command can
    // still be executed.
    if (Result)
        *Result = result;
}

} // namespace woc
