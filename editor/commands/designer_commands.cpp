/*
 * Runs the editor's undoable changes at three scopes: one element, one page or the whole document.
 * Each scope base takes a snapshot in BeforeExecute, lets the derived DoExecute make the change,
 * leaves its undo level in AfterExecute and assigns the snapshot back in DoUndo. Targets are
 * remembered by index and looked up again on each run, because undo and redo replace model content
 * by copies. Two commands are built for changes the caller has already made; they swap the
 * snapshot so that undo returns to the state before that change. Picture references stay locked
 * while copies are taken or put back.
 */
#include "editor/commands/designer_commands.h"

#include "imaging/files/exif_helpers.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace woc {

namespace {

// The model's copy options the scope bases use: a full copy for snapshots, a copy that lets the
// element's own change handling run for element restores, a plain copy for pages.
constexpr uint32_t kSnapshotCopy = 4;
constexpr uint32_t kElementRestore = 2;
constexpr uint32_t kPageRestore = 0;

// Turns a failed lookup into an exception, so the lookups that call it either return an existing
// object or do not return at all.
[[noreturn]] void RaiseIndex(const char* what, int index)
{
    throw std::out_of_range(std::string(what) + " index out of bounds (" + std::to_string(index) + ")");
}

// Keeps the document's picture references locked while pages or elements are replaced by copies,
// and resolves them again afterwards, also when the replacement raises.
class TReferenceLock {
public:
    explicit TReferenceLock(TMultiPageDef* document) : m_document(document)
    {
        if (m_document)
            AttachDocument(m_document->PictureReferences, m_document);
    }
    ~TReferenceLock()
    {
        if (m_document)
            DetachDocument(m_document->PictureReferences, m_document);
    }
    // A copied lock would detach the document twice for one attach.
    TReferenceLock(const TReferenceLock&) = delete;
    TReferenceLock& operator=(const TReferenceLock&) = delete;

private:
    TMultiPageDef* m_document;
};

// Enters an undo level for a scope base's BeforeExecute. When the rest of BeforeExecute raises,
// AfterExecute never runs (the run ends there), so the level is left here instead.
class TLevelEntry {
public:
    TLevelEntry(TUndoBuffer* buffer, uint8_t level) : m_buffer(buffer)
    {
        if (m_buffer)
            m_buffer->EnterUndoLevel(level);
    }
    ~TLevelEntry()
    {
        if (m_buffer)
            m_buffer->LeaveUndoLevel();
    }
    // A copy would leave the same undo level a second time.
    TLevelEntry(const TLevelEntry&) = delete;
    TLevelEntry& operator=(const TLevelEntry&) = delete;
    // BeforeExecute went through: AfterExecute leaves the level.
    void Keep() { m_buffer = nullptr; }

private:
    TUndoBuffer* m_buffer;
};

// Any kind other than a label or vector panel yields a picture frame, matching the default branch
// of GetElement, so a snapshot has the same class as the element it is assigned from.
std::unique_ptr<TGraphicDef> NewElementOfKind(uint8_t kind, TModelObject* owner)
{
    switch (kind) {
    case TMultiElementInformation::kTextLabel:
        return std::make_unique<TLabelDef>(owner);
    case TMultiElementInformation::kVectorPanel:
        return std::make_unique<TVectorPanelDef>(owner);
    default:
        return std::make_unique<TPictureDef>(owner);
    }
}

// A page copy brings the source's print-area list hooks along; the live page keeps its own, so
// the view that mirrors it (the designer) still hears of later inserts and removals. Snapshots
// and the kept redo copy may hold none or stale ones.
void AssignPageKeepingHooks(TPageDef* page, const TPageDef* source)
{
    // The hooks are copied rather than moved out, so the page still has them while Assign runs.
    // They are put back on both paths: a page whose Assign raised would otherwise be left with the
    // source's hooks, and the caller still gets the exception.
    TPageDefListEvent inserted = page->OnPrintDefInserted;
    TPageDefListEvent deleted = page->OnPrintDefDeleted;
    try {
        page->Assign(source, kPageRestore);
    } catch (...) {
        page->OnPrintDefInserted = std::move(inserted);
        page->OnPrintDefDeleted = std::move(deleted);
        throw;
    }
    page->OnPrintDefInserted = std::move(inserted);
    page->OnPrintDefDeleted = std::move(deleted);
}

// Only an outermost command takes the scope snapshot. One run inside another command gets none
// from BeforeExecute, so its scope's DoUndo finds nothing to restore and the undo rests on the
// parent's copy, which must therefore cover everything its children change.
bool ShouldSnapshot(const TCommand& command)
{
    return command.GetParentCommand() == nullptr;
}

} // namespace

// ---- TProductDesignerCommand ----

TProductDesignerCommand::TProductDesignerCommand(TMultiPageDef* document, TUndoBuffer* undoBuffer,
                                                 std::unique_ptr<TEditingContext> undoContext)
    : TCommand(undoBuffer, std::move(undoContext)), Document(document)
{
}

// Raises for a missing document as well as for a missing page, so callers may use the result
// without a null check.
TPageDef* TProductDesignerCommand::PageAt(int pageIndex) const
{
    TPageDef* page = Document ? Document->Pages.GetItem(pageIndex) : nullptr;
    if (!page)
        RaiseIndex("Page", pageIndex);
    return page;
}

// A bad page index is reported first, by PageAt; the print-area message means that the page itself
// was found.
TPrintDef* TProductDesignerCommand::PrintAt(int pageIndex, int printIndex) const
{
    TPrintDef* print = PageAt(pageIndex)->PrintDefs.GetItem(printIndex);
    if (!print)
        RaiseIndex("Print area", printIndex);
    return print;
}

// ---- TGraphicElementChangingCommand ----

TGraphicElementChangingCommand::TGraphicElementChangingCommand(TMultiPageDef* document, const QString& caption,
                                                               TGraphicDef* element, TUndoBuffer* undoBuffer,
                                                               std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, caption, TMultiElementInformation(element), undoBuffer,
                                     std::move(undoContext))
{
}

TGraphicElementChangingCommand::TGraphicElementChangingCommand(TMultiPageDef* document, const QString& caption,
                                                               const TMultiElementInformation& info,
                                                               TUndoBuffer* undoBuffer,
                                                               std::unique_ptr<TEditingContext> undoContext)
    : TProductDesignerCommand(document, undoBuffer, std::move(undoContext))
{
    // Only the kind and the three indexes are kept, not the element's address. GetElement resolves
    // them on every run, so the command still finds its target after another undo or redo has
    // replaced the objects by copies. This relies on commands being undone and redone in order, so
    // that the indexes mean the same element again.
    Caption = caption;
    PageIndex = info.PageIndex;
    PrintIndex = info.PrintIndex;
    ElementIndex = info.ElementIndex;
    Kind = info.Kind;
}

TGraphicElementChangingCommand::~TGraphicElementChangingCommand() = default;

// Picks the list by Kind, because labels and picture frames are numbered separately: index 2 may
// exist in both. A print area has a single vector panel, so ElementIndex plays no part for it
// except in the error text. A missing element raises.
TGraphicDef* TGraphicElementChangingCommand::GetElement() const
{
    TPrintDef* print = GetPrint();
    TGraphicDef* element = nullptr;
    switch (Kind) {
    case TMultiElementInformation::kTextLabel:
        element = print->LabelDefs.GetItem(ElementIndex);
        break;
    case TMultiElementInformation::kVectorPanel:
        element = print->VectorPanel.get();
        break;
    default:
        element = print->PictureDefs.GetItem(ElementIndex);
        break;
    }
    if (!element)
        RaiseIndex("Element", ElementIndex);
    return element;
}

// The lenient counterpart of GetElement for picture frames: another kind, no document or a stale
// index gives null instead of an exception, and the caller decides what that means.
TPictureDef* TGraphicElementChangingCommand::FindPicture() const
{
    if (Kind != TMultiElementInformation::kPictureFrame || !Document)
        return nullptr;
    TPageDef* page = Document->Pages.GetItem(PageIndex);
    TPrintDef* print = page ? page->PrintDefs.GetItem(PrintIndex) : nullptr;
    return print ? print->PictureDefs.GetItem(ElementIndex) : nullptr;
}

void TGraphicElementChangingCommand::BeforeExecute()
{
    // Locals are destroyed in reverse order, so when something below raises, the undo level is
    // left first and the references are released last. The scope bases differ in the level they
    // enter: 3 for an element, 2 for a page, 1 for the document.
    TReferenceLock lock(Document);
    TLevelEntry level(GetUndoBuffer(), 3);
    TCommand::BeforeExecute();
    if (ShouldSnapshot(*this)) {
        // A redo takes a fresh snapshot over the one kept from before.
        TGraphicDef* element = GetElement();
        // The copy is completed in a local and only then moved into Snapshot, so a copy that
        // raises leaves the earlier snapshot as it was.
        auto snapshot = NewElementOfKind(Kind, Document);
        snapshot->Assign(element, kSnapshotCopy);
        KeepCopyOutOfReferences(*snapshot);
        Snapshot = std::move(snapshot);
    }
    // From here on AfterExecute has to leave the level. Without this call the destructor would
    // leave it too early, before DoExecute has run.
    level.Keep();
}

// Counterpart of the Keep call in BeforeExecute: the level entered there stays open across
// DoExecute and ends here.
void TGraphicElementChangingCommand::AfterExecute()
{
    if (TUndoBuffer* buffer = GetUndoBuffer(); buffer && buffer->Recording)
        buffer->LeaveUndoLevel();
}

// The snapshot is assigned into the live element, which keeps its place in the print area's list.
// Unlike the page and document scopes, it is not dropped afterwards; the next outermost run
// overwrites it.
void TGraphicElementChangingCommand::DoUndo()
{
    if (!Snapshot)
        return;
    TReferenceLock lock(Document);
    GetElement()->Assign(Snapshot.get(), kElementRestore);
}

// ---- TLinkedPictureCopyCommand ----

TLinkedPictureCopyCommand::TLinkedPictureCopyCommand(TMultiPageDef* document, int toLink, TUndoBuffer* undoBuffer)
    : TProductDesignerCommand(document, undoBuffer, nullptr), ToLink(toLink)
{
}

TLinkedPictureCopyCommand::~TLinkedPictureCopyCommand() = default;

// Finds the target frame again from the recorded indexes. A missing page or print area is reported
// with the element index too, since the three lookups share one check at the end.
TPictureDef* TLinkedPictureCopyCommand::Frame() const
{
    TPageDef* page = Document ? Document->Pages.GetItem(Target.PageIndex) : nullptr;
    TPrintDef* print = page ? page->PrintDefs.GetItem(Target.PrintIndex) : nullptr;
    TPictureDef* frame = print ? print->PictureDefs.GetItem(Target.ElementIndex) : nullptr;
    if (!frame)
        RaiseIndex("Element", Target.ElementIndex);
    return frame;
}

void TLinkedPictureCopyCommand::Restore(const TGraphicDef& copy)
{
    TReferenceLock lock(Document);
    Frame()->Assign(&copy, kElementRestore);
}

void TLinkedPictureCopyCommand::DoExecute()
{
    // A redo puts the recorded result back rather than copying again, because the source frame or
    // the links may differ by now. If the first run had nothing to copy, After is empty and the
    // redo changes nothing either.
    if (GetIsRedo()) {
        if (After)
            Restore(*After);
        return;
    }
    // ToLink names the receiving side: 1 copies from the second linked picture to the first, any
    // other value from the first to the second.
    const TPictureReference* to = ToLink == 1 ? Document->LinkedPicture1.get() : Document->LinkedPicture2.get();
    const TPictureReference* from = ToLink == 1 ? Document->LinkedPicture2.get() : Document->LinkedPicture1.get();
    TPictureDef* target = to ? to->GetPicture() : nullptr;
    const TPictureDef* source = from ? from->GetPicture() : nullptr;
    // Leaving before Before is filled makes the later undo a no-op as well.
    if (!target || !source || !target->Photo || !source->Photo)
        return;
    // The indexes are recorded before anything changes, as undo and redo reach the frame only
    // through them.
    Target.Describe(target);
    const auto copyOf = [this](const TPictureDef& frame) {
        auto copy = NewElementOfKind(TMultiElementInformation::kPictureFrame, Document);
        copy->Assign(&frame, kSnapshotCopy);
        KeepCopyOutOfReferences(*copy);
        return copy;
    };
    // Before and After hold the whole frame although only the photo is assigned in between. The
    // order matters: copying after the assignment would make undo restore the new photo.
    Before = copyOf(*target);
    target->Photo->Assign(source->Photo.get(), 0);
    After = copyOf(*target);
}

void TLinkedPictureCopyCommand::DoUndo()
{
    if (Before)
        Restore(*Before);
}

// ---- TPageChangingCommand ----

TPageChangingCommand::TPageChangingCommand(TMultiPageDef* document, bool switchOffAutoLayout, const QString& caption,
                                           int printIndex, int pageIndex, TUndoBuffer* undoBuffer,
                                           std::unique_ptr<TEditingContext> undoContext)
    : TProductDesignerCommand(document, undoBuffer, std::move(undoContext)),
      PageIndex(pageIndex),
      PrintIndex(printIndex),
      SwitchOffAutoLayout(switchOffAutoLayout)
{
    Caption = caption;
}

std::unique_ptr<TPageChangingCommand> TPageChangingCommand::CreateFor(TMultiPageDef* document,
                                                                      bool switchOffAutoLayout,
                                                                      const QString& caption, TPrintDef* print,
                                                                      TPageDef* page, TUndoBuffer* undoBuffer,
                                                                      std::unique_ptr<TEditingContext> undoContext)
{
    // The command works with indexes, and -1 stands for no print area or no page. The page itself
    // is stored afterwards, so that BeforeExecute can tell a page outside the document (index -1
    // with Page set) and skip the snapshot for it.
    auto command = std::make_unique<TPageChangingCommand>(document, switchOffAutoLayout, caption,
                                                          print ? print->GetIndex() : -1,
                                                          page ? page->GetListIndex() : -1, undoBuffer,
                                                          std::move(undoContext));
    command->Page = page;
    return command;
}

TPageChangingCommand::~TPageChangingCommand() = default;

void TPageChangingCommand::BeforeExecute()
{
    TReferenceLock lock(Document);
    TLevelEntry level(GetUndoBuffer(), 2);
    TCommand::BeforeExecute();
    // A page outside the document (a template being prepared) has nothing to put back.
    if (ShouldSnapshot(*this) && !(PageIndex == -1 && Page)) {
        TPageDef* page = PageAt(PageIndex);
        auto snapshot = std::make_unique<TPageDef>(Document);
        snapshot->Assign(page, kSnapshotCopy);
        KeepCopyOutOfReferences(*snapshot);
        Snapshot = std::move(snapshot);
        // Remembers which picture references point into this page, since the run may change their
        // indexes and the page snapshot does not hold them. With PageIndex 5, a reference to
        // picture 3 of print area 0 is kept as {reference, 0, 3}, and DoUndo writes 5, 0 and 3
        // back. References with a negative picture index are bound to no picture and are passed
        // over.
        m_keptLinks.clear();
        for (TPictureReference* reference : Document->PictureReferences)
            if (reference != nullptr && reference->PageIndex == PageIndex && reference->PictureIndex >= 0)
                m_keptLinks.push_back({reference, reference->PrintDefIndex, reference->PictureIndex});
    }
    level.Keep();
}

void TPageChangingCommand::AfterExecute()
{
    if (TUndoBuffer* buffer = GetUndoBuffer(); buffer && buffer->Recording)
        buffer->LeaveUndoLevel();
}

// Derived commands call this first when they want the auto-layout switch. With SwitchOffAutoLayout
// set, PrintIndex must name an existing print area, or PrintAt raises; otherwise the index is not
// used and may be -1.
void TPageChangingCommand::DoExecute()
{
    if (SwitchOffAutoLayout)
        PrintAt(PageIndex, PrintIndex)->SetOstrevoEnabled(false);
}

void TPageChangingCommand::DoUndo()
{
    if (!Snapshot)
        return;
    // The lock spans the whole restore: the indexes are written first, then the page content is
    // put back, and the references are resolved only when the lock ends. By then both the indexes
    // and the pictures they name are the old ones again.
    TReferenceLock lock(Document);
    // Only references the document still holds are bound again (one may have been replaced).
    for (const TKeptLink& kept : m_keptLinks) {
        // The kept pointer is compared by address before it is used, because a reference replaced
        // since the run may no longer exist.
        const auto& known = Document->PictureReferences;
        if (std::find(known.begin(), known.end(), kept.Reference) == known.end())
            continue;
        kept.Reference->PageIndex = PageIndex;
        kept.Reference->PrintDefIndex = kept.PrintDefIndex;
        kept.Reference->PictureIndex = kept.PictureIndex;
    }
    m_keptLinks.clear();
    // The live page object stays and takes over the snapshot's content, so its listeners remain
    // connected. The snapshot is then dropped: a second undo without a run in between does
    // nothing, and a redo takes a new one.
    AssignPageKeepingHooks(PageAt(PageIndex), Snapshot.get());
    Snapshot.reset();
}

// ---- TBookChangingCommand ----

TBookChangingCommand::TBookChangingCommand(TMultiPageDef* document, const QString& caption, TUndoBuffer* undoBuffer,
                                           std::unique_ptr<TEditingContext> undoContext)
    : TProductDesignerCommand(document, undoBuffer, std::move(undoContext))
{
    Caption = caption;
}

TBookChangingCommand::~TBookChangingCommand() = default;

void TBookChangingCommand::BeforeExecute()
{
    TReferenceLock lock(Document);
    TLevelEntry level(GetUndoBuffer(), 1);
    TCommand::BeforeExecute();
    if (ShouldSnapshot(*this) && Document)
        Snapshot = CopyOf(*Document);
    level.Keep();
}

// A photo book is copied into a TPhotoBookDef, every other document into a plain TMultiPageDef.
// When called from BeforeExecute, the lock here comes on top of the one already held, so a
// document can be attached twice at the same time.
std::unique_ptr<TMultiPageDef> TBookChangingCommand::CopyOf(TMultiPageDef& document)
{
    TReferenceLock lock(&document);
    std::unique_ptr<TMultiPageDef> copy;
    if (dynamic_cast<TPhotoBookDef*>(&document))
        copy = std::make_unique<TPhotoBookDef>();
    else
        copy = std::make_unique<TMultiPageDef>();
    copy->Assign(&document, kSnapshotCopy);
    return copy;
}

void TBookChangingCommand::AfterExecute()
{
    if (TUndoBuffer* buffer = GetUndoBuffer(); buffer && buffer->Recording)
        buffer->LeaveUndoLevel();
}

// Restores the whole document and then drops the copy. A redo passes through BeforeExecute again,
// which takes a new one.
void TBookChangingCommand::DoUndo()
{
    if (!Snapshot)
        return;
    Document->Assign(Snapshot.get(), kElementRestore);
    Snapshot.reset();
}

// ---- TBookReplacedCommand ----

TBookReplacedCommand::TBookReplacedCommand(TMultiPageDef* document, const QString& caption,
                                           std::unique_ptr<TMultiPageDef> before, TUndoBuffer* undoBuffer,
                                           std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, caption, undoBuffer, std::move(undoContext)), Before(std::move(before))
{
}

TBookReplacedCommand::~TBookReplacedCommand() = default;

// Records a change already made when the command is created. The first run alters nothing and
// keeps the current document as After; a later run, after an undo, assigns After. In both cases
// BeforeExecute has just copied the document as it stood, which on the first run is the changed
// one, so that snapshot is exchanged for a copy of Before. A copy is needed because DoUndo drops
// the snapshot, while Before must serve the next redo too. A nested run has no snapshot to
// exchange.
void TBookReplacedCommand::DoExecute()
{
    if (!Before)
        return;
    if (!After) {
        // The first run: the document holds the change already.
        After = CopyOf(*Document);
    } else {
        TReferenceLock lock(Document);
        Document->Assign(After.get(), kElementRestore);
    }
    // Undo gives back the document before the change, not the one the run began with.
    if (Snapshot)
        Snapshot = CopyOf(*Before);
}

// ---- TPictureMoveCommand ----

TPictureMoveCommand::TPictureMoveCommand(TMultiPageDef* document, TGraphicDef* element, TPosAlign fitMode, double dx,
                                         double dy, TUndoBuffer* undoBuffer,
                                         std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, QStringLiteral("Move cut picture"), element, undoBuffer,
                                     std::move(undoContext)),
      FitMode(fitMode),
      DX(dx),
      DY(dy)
{
}

// DX and DY are offsets, not a target position. Running twice would move the photo twice, so a
// redo is right only after undo has put the old position back.
void TPictureMoveCommand::DoExecute()
{
    GetElement()->Photo->MoveBy(FitMode, DX, DY);
}

// ---- TGraphicAreaBoundsChangeCommand ----

TGraphicAreaBoundsChangeCommand::TGraphicAreaBoundsChangeCommand(TMultiPageDef* document, TGraphicDef* element,
                                                                 bool switchOffAutoLayout, TUndoBuffer* undoBuffer,
                                                                 std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, QString(), element, undoBuffer, std::move(undoContext)),
      SwitchOffAutoLayout(switchOffAutoLayout)
{
    // The element already shows the wanted geometry when the command is built. It is read here as
    // the target, and only then does RestoreSavedBounds put the element back, so that the snapshot
    // in BeforeExecute holds the old geometry. With the order reversed, the command would store
    // the old bounds as its target. The arrays hold horizontal centre, vertical centre, horizontal
    // size and vertical size.
    Bounds = {element->HCenter, element->VCenter, element->HSize, element->VSize};
    Angle = element->Angle;
    PhotoBounds = {element->Photo->HCenter, element->Photo->VCenter, element->Photo->HSize, element->Photo->VSize};
    element->RestoreSavedBounds();
}

void TGraphicAreaBoundsChangeCommand::BeforeExecute()
{
    TGraphicElementChangingCommand::BeforeExecute();
    // The auto-layout flag belongs to the print area, which the element snapshot does not cover,
    // so it is kept separately. It has to be read before DoExecute may switch it off.
    OldAutoLayout = GetPrint()->OstrevoEnabled;
}

void TGraphicAreaBoundsChangeCommand::DoExecute()
{
    TGraphicDef* element = GetElement();
    switch (Kind) {
    case TMultiElementInformation::kTextLabel:
        Caption = QStringLiteral("Adjust text area");
        break;
    case TMultiElementInformation::kVectorPanel:
        Caption = QStringLiteral("Adjust vector area");
        break;
    default:
        Caption = QStringLiteral("Adjust image area");
        break;
    }
    // The frame is set before its photo, so whatever the frame's setters do to the photo, the
    // stored photo geometry stands in the end.
    element->SetHCenter(Bounds[0]);
    element->SetVCenter(Bounds[1]);
    element->SetHSize(Bounds[2]);
    element->SetVSize(Bounds[3]);
    element->SetAngle(Angle);
    element->Photo->SetHCenter(PhotoBounds[0]);
    element->Photo->SetVCenter(PhotoBounds[1]);
    element->Photo->SetHSize(PhotoBounds[2]);
    element->Photo->SetVSize(PhotoBounds[3]);
    if (SwitchOffAutoLayout)
        GetPrint()->SetOstrevoEnabled(false);
    // Called last, so a listener reads the final geometry and auto-layout flag.
    if (element->OnChange)
        element->OnChange(element, true);
}

// The flag is written back after the element, so the element's change handling runs while
// auto-layout still has the value the run left.
void TGraphicAreaBoundsChangeCommand::DoUndo()
{
    TGraphicElementChangingCommand::DoUndo();
    GetPrint()->SetOstrevoEnabled(OldAutoLayout);
}

// ---- TMouseZoomCommand ----

TMouseZoomCommand::TMouseZoomCommand(TMultiPageDef* document, TGraphicDef* element, TUndoBuffer* undoBuffer,
                                     std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, QStringLiteral("Mouse zoom"), element, undoBuffer,
                                     std::move(undoContext))
{
    // Starts from the photo's present geometry, so a run without SetGeometry leaves the photo
    // where it is.
    PhotoBounds = {element->Photo->HCenter, element->Photo->VCenter, element->Photo->HSize, element->Photo->VSize};
}

// Changes only the target; the photo follows at the next DoExecute. The values are absolute, so
// repeated calls replace each other and do not add up.
void TMouseZoomCommand::SetGeometry(double hcenter, double vcenter, double hsize, double vsize)
{
    PhotoBounds = {hcenter, vcenter, hsize, vsize};
}

void TMouseZoomCommand::DoExecute()
{
    TPhotoDef* photo = GetElement()->Photo.get();
    photo->SetHCenter(PhotoBounds[0]);
    photo->SetVCenter(PhotoBounds[1]);
    photo->SetHSize(PhotoBounds[2]);
    photo->SetVSize(PhotoBounds[3]);
}

// ---- TPictureSetPhotoCommand ----

TPictureSetPhotoCommand::TPictureSetPhotoCommand(TMultiPageDef* document, TGraphicDef* element,
                                                 const TPhotoFileData& file, bool switchOffAutoLayout,
                                                 const std::array<double, 4>& relative, TUndoBuffer* undoBuffer,
                                                 std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, QStringLiteral("Insert picture"), element, undoBuffer,
                                     std::move(undoContext)),
      File(file),
      SwitchOffAutoLayout(switchOffAutoLayout),
      Relative(relative)
{
}

// The page's fixed layout wins over a relative placement. Mode 2 gives paInsideDefault even with a
// placement, while mode 0 gives paOutsideDefault with one and paDefault without.
TPosAlign TPictureSetPhotoCommand::ChooseFitMode(uint8_t fixedLayoutMode, bool hasRelativePlacement)
{
    if (fixedLayoutMode == 2)
        return paInsideDefault;
    if (fixedLayoutMode == 1 || hasRelativePlacement)
        return paOutsideDefault;
    return paDefault;
}

// The horizontal size ratio alone decides: a placement of practically zero width counts as none.
// 0.00005 is no placement, 0.5 is one, whatever the other three values are.
bool TPictureSetPhotoCommand::HasRelativePlacement() const
{
    return std::fabs(Relative[0]) >= 0.0001;
}

void TPictureSetPhotoCommand::DoExecute()
{
    // A label, a vector panel or a frame that no longer exists is left alone here instead of
    // raising.
    TPictureDef* frame = FindPicture();
    if (!frame)
        return;
    const TPageDef* page = PageAt(PageIndex);
    // Fit-inside is asked first, so it wins should a page report both modes.
    const uint8_t layoutMode = page->IsFitInsideLayoutMode() ? 2 : page->IsFillLayoutMode() ? 1 : 0;
    const TPosAlign mode = ChooseFitMode(layoutMode, HasRelativePlacement());
    TPhotoDef* photo = frame->Photo.get();
    // The file goes in first with its fit mode; the relative placement below then overrides the
    // position that mode gave.
    photo->SetPhotoFile(File.FileName, File.OriginalName, File.IsTemporary != 0, File.TransferName, mode, false);
    // A picture already retouched elsewhere must not be optimised again by the lab.
    if (GetEXIFManipulatorDataOfFile(File.FileName) == "edited")
        photo->SetBackendImageOptimization(false);
    if (SwitchOffAutoLayout)
        GetPrint()->SetOstrevoEnabled(false);
    if (HasRelativePlacement()) {
        // Relative lists the two size ratios before the two centre ratios, the reverse of the
        // bounds arrays in the other commands. All four must be set before ApplyRelativePosition,
        // which takes its input from them.
        photo->RelativePosition->HSizeRatio = Relative[0];
        photo->RelativePosition->VSizeRatio = Relative[1];
        photo->RelativePosition->HCenterRatio = Relative[2];
        photo->RelativePosition->VCenterRatio = Relative[3];
        photo->ApplyRelativePosition();
    }
    // Comes after the placement, so the backup is made from the final state of the frame.
    frame->MakeBackup();
}

// ---- TGraphicEmptyCommand ----

namespace {
// Every kind but a label gets the image wording, a vector panel included.
QString EmptyCaption(uint8_t kind)
{
    return kind == TMultiElementInformation::kTextLabel ? QStringLiteral("Delete the content of a text field.")
                                                        : QStringLiteral("Delete the content of an image field.");
}
} // namespace

TGraphicEmptyCommand::TGraphicEmptyCommand(TMultiPageDef* document, TGraphicDef* element, TUndoBuffer* undoBuffer,
                                           std::unique_ptr<TEditingContext> undoContext)
    : TGraphicEmptyCommand(document, TMultiElementInformation(element), undoBuffer, std::move(undoContext))
{
}

TGraphicEmptyCommand::TGraphicEmptyCommand(TMultiPageDef* document, const TMultiElementInformation& info,
                                           TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document, EmptyCaption(info.Kind), info, undoBuffer, std::move(undoContext))
{
    // Keeps its own copy, so the caller's description need not outlive the constructor.
    ElementInfo = TMultiElementInformation::CreateCopy(info);
}

// Empties the content but keeps the element in its list, so the indexes of its neighbours do not
// shift. A vector panel is left as it is.
void TGraphicEmptyCommand::DoExecute()
{
    if (Kind == TMultiElementInformation::kVectorPanel)
        return;
    GetElement()->ClearPhoto();
}

// ---- TSetDecoCommand ----

TSetDecoCommand::TSetDecoCommand(TMultiPageDef* document, TGraphicDef* element, const TPictureMask* mask,
                                 TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : TGraphicElementChangingCommand(document,
                                     mask ? QStringLiteral("Assign effect.") : QStringLiteral("Delete effect"),
                                     element, undoBuffer, std::move(undoContext)),
      Mask(mask ? mask->Clone(true) : nullptr)
{
}

TSetDecoCommand::~TSetDecoCommand() = default;

// Without a mask the null pointer takes the frame's effect away. The mask was cloned in the
// constructor and stays with the command, so a redo does not depend on the caller's object.
// Elements that are not picture frames stay unchanged.
void TSetDecoCommand::DoExecute()
{
    if (auto* frame = dynamic_cast<TPictureDef*>(GetElement()))
        frame->SetPictureMask(Mask.get());
}

// ---- TGraphicRemoveCommand ----

namespace {
// The first element decides which page the snapshot covers. All elements of one removal must
// therefore lie on the same page, or undo would bring back only those of the first one's page.
int FirstPageIndex(const TMultiElementInformationList& list)
{
    return list.Count() > 0 ? list.GetItem(0)->PageIndex : -1;
}
int FirstPrintIndex(const TMultiElementInformationList& list)
{
    return list.Count() > 0 ? list.GetItem(0)->PrintIndex : -1;
}
} // namespace

TGraphicRemoveCommand::TGraphicRemoveCommand(TMultiPageDef* document, const TMultiElementInformationList& elements,
                                             TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, false, QString(), FirstPrintIndex(elements), FirstPageIndex(elements),
                           undoBuffer, std::move(undoContext))
{
    for (int i = 0; i < elements.Count(); ++i)
        Elements.Add(TMultiElementInformation::CreateCopy(*elements.GetItem(i)));
    // Removing from the highest index down keeps the remaining indexes valid. To delete 1 and 3 of
    // four labels, 3 goes first and 1 is still in place; the other way round, the old 3 would have
    // moved to 2.
    Elements.SortByElementIndex(false);
}

TGraphicRemoveCommand::TGraphicRemoveCommand(TMultiPageDef* document, const TMultiElementInformation& element,
                                             TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, false, QString(), element.PrintIndex, element.PageIndex, undoBuffer,
                           std::move(undoContext))
{
    Elements.Add(TMultiElementInformation::CreateCopy(element));
}

TGraphicRemoveCommand::TGraphicRemoveCommand(TMultiPageDef* document, TGraphicDef* element, TUndoBuffer* undoBuffer,
                                             std::unique_ptr<TEditingContext> undoContext)
    : TGraphicRemoveCommand(document, TMultiElementInformation(element), undoBuffer, std::move(undoContext))
{
}

void TGraphicRemoveCommand::DoExecute()
{
    TPageChangingCommand::DoExecute();
    // Sorted descending, so within each kind's list the later indexes go first.
    for (int i = 0; i < Elements.Count(); ++i) {
        // Labels and frames may be mixed in one list, as each deletion shifts only its own kind.
        // Other kinds are passed over, and the caption ends up naming the kind deleted last. A
        // redo can use the same indexes because undo has restored the page they were taken from.
        const TMultiElementInformation* info = Elements.GetItem(i);
        TPrintDef* print = PrintAt(info->PageIndex, info->PrintIndex);
        if (info->Kind == TMultiElementInformation::kTextLabel) {
            Caption = QStringLiteral("Delete text field");
            print->DeleteLabelDef(info->ElementIndex);
        } else if (info->Kind == TMultiElementInformation::kPictureFrame) {
            Caption = QStringLiteral("Delete image area");
            print->DeletePictureDef(info->ElementIndex);
        }
    }
}

// ---- TReplacePageDefCommand ----

TReplacePageDefCommand::TReplacePageDefCommand(TMultiPageDef* document, const QString& caption, int pageIndex,
                                               const TPageDef& previousPage, int autoLayoutOffPrint1,
                                               int autoLayoutOffPrint2, TUndoBuffer* undoBuffer,
                                               std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, false, caption, -1, pageIndex, undoBuffer, std::move(undoContext)),
      AutoLayoutOffPrint1(autoLayoutOffPrint1),
      AutoLayoutOffPrint2(autoLayoutOffPrint2)
{
    // The caller has changed the live page already and hands in its earlier state, which is copied
    // here because undo needs it long after the call.
    PreviousPage = std::make_unique<TPageDef>(document);
    PreviousPage->Assign(&previousPage, 0);
    KeepCopyOutOfReferences(*PreviousPage);
}

TReplacePageDefCommand::~TReplacePageDefCommand() = default;

void TReplacePageDefCommand::DoExecute()
{
    TPageDef* page = PageAt(PageIndex);
    // On the first run the live page is kept as it stands for later redos; a nested run has no
    // snapshot and copies the page directly. A later run assigns that copy to the page.
    if (!RedoPage) {
        // The snapshot of the first run is the page as changed by the caller.
        RedoPage = std::make_unique<TPageDef>(Document);
        RedoPage->Assign(Snapshot ? Snapshot.get() : page, 0);
        KeepCopyOutOfReferences(*RedoPage);
        // The kept copy must not hold on to the listeners of the live page, which may be gone by
        // the time of a redo.
        RedoPage->OnPrintDefInserted = nullptr;
        RedoPage->OnPrintDefDeleted = nullptr;
    } else {
        TReferenceLock lock(Document);
        AssignPageKeepingHooks(page, RedoPage.get());
    }
    // Undo is to return to PreviousPage, not to the changed page that BeforeExecute copied. A new
    // copy is made on each run, because DoUndo drops the snapshot and PreviousPage has to last for
    // further redos.
    auto previous = std::make_unique<TPageDef>(Document);
    previous->Assign(PreviousPage.get(), 0);
    KeepCopyOutOfReferences(*previous);
    Snapshot = std::move(previous);
    // RedoPage was copied before this switch, so the flags have to be cleared on a redo as well.
    // An index of -1 means no print area to switch.
    for (int index : {AutoLayoutOffPrint1, AutoLayoutOffPrint2}) {
        if (index != -1)
            PrintAt(PageIndex, index)->SetOstrevoEnabled(false);
    }
}

// ---- TOstrevoSwitchCommand ----

TOstrevoSwitchCommand::TOstrevoSwitchCommand(TMultiPageDef* document, int pageIndex, int printIndex, bool value,
                                             TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : TPageChangingCommand(document, false, QStringLiteral("Auto-Layout on/off"), printIndex, pageIndex, undoBuffer,
                           std::move(undoContext)),
      Value(value),
      Differs(PrintAt(pageIndex, printIndex)->OstrevoEnabled != value)
{
}

// Differs was worked out once, in the constructor. If the print area already had the wanted value
// then, neither the first run nor a redo calls the setter.
void TOstrevoSwitchCommand::DoExecute()
{
    if (Differs)
        PrintAt(PageIndex, PrintIndex)->SetOstrevoEnabled(Value);
}

} // namespace woc
