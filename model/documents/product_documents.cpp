// Product pages and the documents built from catalogue page templates.

#include "model/documents/product_documents.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace woc {

namespace {

// Serves the "dyn_bg" child as well as "mask". A missing child and a missing attribute both give
// an empty value.
QByteArray MaskAttribute(const TXMLNode& node, const QByteArray& child, const QByteArray& name)
{
    const TXMLNode mask = node.FindChild(child);
    return mask.IsNull() ? QByteArray() : GetAttrStrDef(mask, name, {});
}

// "vertical" 1, "horizontal" 2, absent 0; another text keeps the current value.
uint8_t ReadDesignerScroll(const TXMLNode& node, uint8_t current)
{
    const auto text = node.Attribute("designer_scroll");
    if (!text)
        return 0;
    if (text->compare(u"vertical", Qt::CaseInsensitive) == 0)
        return 1;
    if (text->compare(u"horizontal", Qt::CaseInsensitive) == 0)
        return 2;
    return current;
}

} // namespace

TProductPageDef::TProductPageDef(TModelObject* owner) : TPageDef(owner) {}
TProductPageDef::~TProductPageDef() = default;

// Mixes two rules for absent attributes, which matters when a page is read into an object already
// in use: the mask, calendar, page background colour and the two frame flags fall back to a fixed
// value, while the default background colour and the view limits keep what the object held.
void TProductPageDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    try {
        TPageDef::ReadXML(node, version);
        PageMaskFile = MaskAttribute(node, "mask", "file");
        DynamicBackgroundFile = MaskAttribute(node, "dyn_bg", "file");
        const TXMLNode mask = node.FindChild("mask");
        PageMaskX = mask.IsNull() ? 0 : GetAttrIntDef(mask, "x", 0);
        PageMaskY = mask.IsNull() ? 0 : GetAttrIntDef(mask, "y", 0);
        IsCalendarPage = GetAttrIntDef(node, "calendar", 0) == 1;
        if (node.HasAttribute("def_bg_color"))
            DefaultBackgroundColor = GetAttrStrDef(node, "def_bg_color", {});
        DesignerScroll = ReadDesignerScroll(node, DesignerScroll);
        if (node.HasAttribute("max_view_width"))
            MaxViewWidth = GetAttrIntDef(node, "max_view_width", 450);
        if (node.HasAttribute("max_view_fitted"))
            MaxViewFitted = GetAttrIntDef(node, "max_view_fitted", 0) == 1;
        if (node.HasAttribute("min_view_width"))
            MinViewWidth = GetAttrIntDef(node, "min_view_width", 0);
        // Read through 64 bits because a colour with its top bit set, such as 4294967295, does not
        // fit a signed 32-bit integer. A missing attribute means no colour, stored as 0x1FFFFFFF.
        PageBackgroundColor = node.HasAttribute("page_background_color")
                                  ? static_cast<uint32_t>(GetAttrInt64Def(node, "page_background_color", 0x1FFFFFFF))
                                  : 0x1FFFFFFF;
        FrameChildrenInDesigner = GetAttrBoolDef(node, "frame_children_in_designer", false);
        HideFrameInSinglePictureMode = GetAttrBoolDef(node, "hide_frame_in_single_picture_mode", false);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "PD.TPPD.LF");
    }
}

void TProductPageDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    try {
        TPageDef::WriteXML(node, writeVersion);
        SetAttrInt(node, "calendar", IsCalendarPage ? 1 : 0, true);
        SetAttrStr(node, "def_bg_color", DefaultBackgroundColor, true);
        // Black (0) and a zero width are values of their own: left out they would read back as
        // "none" and 450.
        SetAttrStr(node, "page_background_color", QByteArray::number(PageBackgroundColor));
        SetAttrInt(node, "min_view_width", MinViewWidth, true);
        SetAttrInt(node, "max_view_width", MaxViewWidth);
        SetAttrInt(node, "max_view_fitted", MaxViewFitted ? 1 : 0, true);
        // ReadXML takes a missing flag as false, so these two need no attribute when they are
        // false.
        SetAttrBool(node, "frame_children_in_designer", FrameChildrenInDesigner, true);
        SetAttrBool(node, "hide_frame_in_single_picture_mode", HideFrameInSinglePictureMode, true);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "PD.TPPD.WX");
    }
}

// Gives an empty page of this class; the contents have to come from a later Assign.
std::unique_ptr<TSizeDef> TProductPageDef::Create(TModelObject* owner) const
{
    return std::make_unique<TProductPageDef>(owner);
}

void TProductPageDef::Assign(const TSizeDef* source, uint32_t flags)
{
    // Flag 16 skips everything the base would copy and limits the call to the product fields
    // below. A source of another page class passes through the base alone.
    if (!(flags & 16))
        TPageDef::Assign(source, flags);
    // The dynamic background belongs to the catalogue's template, not to a copy.
    if (const auto* page = dynamic_cast<const TProductPageDef*>(source); page && page != this) {
        PageMaskFile = page->PageMaskFile;
        PageMaskX = page->PageMaskX;
        PageMaskY = page->PageMaskY;
        IsCalendarPage = page->IsCalendarPage;
        DefaultBackgroundColor = page->DefaultBackgroundColor;
        DesignerScroll = page->DesignerScroll;
        MaxViewWidth = page->MaxViewWidth;
        MaxViewFitted = page->MaxViewFitted;
        MinViewWidth = page->MinViewWidth;
        PageBackgroundColor = page->PageBackgroundColor;
        FrameChildrenInDesigner = page->FrameChildrenInDesigner;
        HideFrameInSinglePictureMode = page->HideFrameInSinglePictureMode;
    }
}

// The copy starts with its own DynamicBackgroundFile, as Assign does not carry that one over. The
// caller owns the result.
std::unique_ptr<TPageDef> TProductPageDef::CreateCopy(TModelObject* owner) const
{
    auto copy = std::make_unique<TProductPageDef>(owner);
    copy->Assign(this, afKeepPhotoPlacement);
    return copy;
}

// Differs from CreateCopy in its return type, which gives access to the product fields without a
// cast. The document becomes the owner object handed to the page, but the page is not inserted
// into it here.
std::unique_ptr<TProductPageDef> TProductPageDef::CopyForDocument(TMultiPageDef* document) const
{
    auto copy = std::make_unique<TProductPageDef>(document);
    copy->Assign(this, afKeepPhotoPlacement);
    return copy;
}

TProductMultiPageDef::TProductMultiPageDef() = default;
TProductMultiPageDef::~TProductMultiPageDef() = default;

void TProductMultiPageDef::Assign(const TMultiPageDef* source, uint32_t flags)
{
    TMultiPageDef::Assign(source, flags);
    // A source that is not a product document leaves the three mask fields as they are.
    if (const auto* product = dynamic_cast<const TProductMultiPageDef*>(source)) {
        MaskFile = product->MaskFile;
        MaskX = product->MaskX;
        MaskY = product->MaskY;
    }
}

// Adds pageCount pages, each read from the same template node. Pages are inserted before they are
// loaded, so a failure part way leaves the earlier pages and the failing one in the document. A
// pageCount of 0 adds no page and still sets PrintReady.
void TProductMultiPageDef::LoadFromProductConf(const TXMLNode& templateNode, const QString& pictureBasePath,
                                               const QByteArray& maskFile, int pageCount, const TFileCheck& check,
                                               const QString& sourceText)
{
    try {
        if (!PageSources)
            PageSources = std::make_unique<QStringList>();
        const QString folder = ResolvePictureFolder(pictureBasePath);
        for (int i = 0; i < pageCount; ++i) {
            // One entry per page added; entries from an earlier call are kept and the new ones
            // follow them.
            PageSources->append(sourceText);
            auto owned = std::make_unique<TProductPageDef>(this);
            // The plain pointer stays usable after the ownership has moved into the document.
            TProductPageDef* page = owned.get();
            InsertPage(std::move(owned), -1);
            // Set anew for each page because LoadFrom takes it by reference and may change it.
            int64_t version = 10000;
            page->LoadFrom(templateNode, folder, version, check);
            // Three pages get the tags 101, 102 and 103. Numbering restarts with each call.
            page->Tag = 101 + i;
            // The template's background keeps its file and is known by the mask's name.
            if (page->Photo) {
                page->Photo->OriginalFileName = QString::fromUtf8(maskFile);
                if (!page->Photo->File.isEmpty())
                    page->Photo->RefitPhoto();
            }
            DesignerScroll = ReadDesignerScroll(templateNode, DesignerScroll);
            const TXMLNode mask = templateNode.FindChild("mask");
            if (!mask.IsNull()) {
                // The document takes the mask's file name with its offset at 0, 0, whereas
                // TProductPageDef::ReadXML reads x and y from the same element for the page. A
                // template without a mask leaves the document's values alone.
                MaskFile = GetAttrStrDef(mask, "file", {});
                MaskX = 0;
                MaskY = 0;
            }
        }
        PrintReady = GetAttrBoolDef(templateNode, "print_ready", false);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "WPD.TPMPD.LF");
    }
}

void TPhotobookSizeList::Add(std::unique_ptr<TPhotobookSize> size)
{
    // Inserts before the first entry with a larger minimum, which keeps the list ascending by
    // MinPageCount: adding 24 to 16 and 40 puts it between them. Equal minimums stay in the order
    // added. The size must not be null.
    auto at = std::find_if(m_items.begin(), m_items.end(),
                           [&size](const auto& item) { return item->MinPageCount > size->MinPageCount; });
    m_items.insert(at, std::move(size));
}

TPhotobookSize* TPhotobookSizeList::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_items[index].get() : nullptr;
}

// Both ends of a range belong to it. Where ranges overlap, the entry with the lower minimum wins
// because it comes first; a count between two ranges finds nothing.
TPhotobookSize* TPhotobookSizeList::FindForPageCount(int n) const
{
    for (const auto& item : m_items) {
        if (item->MinPageCount <= n && n <= item->MaxPageCount)
            return item.get();
    }
    return nullptr;
}

// Unlike FindForPageCount, accepts a count below an entry's minimum. With ranges 16 to 40 and 42
// to 80, 41 gives the second entry and 10 the first; 81 gives null.
TPhotobookSize* TPhotobookSizeList::FindSmallestForPages(int n) const
{
    TPhotobookSize* best = nullptr;
    for (const auto& item : m_items) {
        if (item->MaxPageCount >= n && (!best || item->MinPageCount < best->MinPageCount))
            best = item.get();
    }
    return best;
}

// The document receives a plain pointer, without ownership through this list; the destructor takes
// it out again. Document must therefore outlive the reference or be set to null first.
TPictureReference::TPictureReference(TMultiPageDef* document) : Document(document)
{
    if (Document)
        Document->PictureReferences.push_back(this);
}

TPictureReference::~TPictureReference()
{
    if (Document)
        Document->RemovePictureReference(this);
}

// While locked, the reference is described by its three indexes and Unlock overwrites Picture, so
// a frame set now would be lost.
void TPictureReference::SetPicture(TPictureDef* picture)
{
    if (IsLocked())
        throw std::runtime_error("Illegal SetPicture call");
    Picture = picture;
}

TPictureDef* TPictureReference::GetPicture() const
{
    if (IsLocked())
        throw std::runtime_error("Illegal GetPicture call.");
    return Picture;
}

// Turns the frame pointer into a position: frame 2 of area 0 on page 5 becomes 5, 0, 2. Locks
// nest, and only the outermost one records the position. A reference without a frame can be locked
// too and keeps -1 in all three indexes.
void TPictureReference::Lock(TMultiPageDef* document)
{
    if (LockCount++ > 0)
        return;
    PageIndex = PrintDefIndex = PictureIndex = -1;
    if (!Picture)
        return;
    TPrintDef* area = Picture->Owner ? dynamic_cast<TPrintDef*>(Picture->Owner) : nullptr;
    PictureIndex = area ? area->PictureDefs.IndexOf(Picture) : -1;
    TPageDef* page = area ? area->GetOwnerPage() : nullptr;
    PrintDefIndex = page ? page->PrintDefs.IndexOf(area) : -1;
    PageIndex = page && document ? document->Pages.IndexOf(page) : -1;
    // PageIndex is not tested: a page outside the document's list may be locked, and Unlock then
    // leaves its frame unchanged.
    if (PrintDefIndex < 0 || PictureIndex < 0) {
        // A refused lock is no lock: left counted, the reference would refuse every later use.
        --LockCount;
        throw std::runtime_error("Error during reference locking.");
    }
}

void TPictureReference::Unlock(TMultiPageDef* document)
{
    if (!IsLocked())
        return;
    // Lowered before the frame is looked up, so a failed lookup still releases this lock.
    --LockCount;
    // A reference to no frame stays empty: there is nothing to resolve.
    if (PageIndex < 0 && PrintDefIndex < 0 && PictureIndex < 0) {
        if (LockCount == 0)
            Picture = nullptr;
        return;
    }
    // A frame on a page outside the document's list (an undo snapshot's copy of a page) did not
    // move with the pages: it stays where it is.
    if (PageIndex < 0)
        return;
    const TPageDef* page = document ? document->Pages.GetItem(PageIndex) : nullptr;
    const TPrintDef* area = page ? page->PrintDefs.GetItem(PrintDefIndex) : nullptr;
    TPictureDef* frame = area ? area->PictureDefs.GetItem(PictureIndex) : nullptr;
    if (!frame) {
        // The frame it named may have gone with its page: the reference must not keep naming it.
        if (LockCount == 0)
            Picture = nullptr;
        throw std::runtime_error("Error: cannot unlock reference.");
    }
    // Inner unlocks check that the position resolves, but Picture changes only when the last lock
    // is gone. The frame comes from the document passed in, so after Assign the reference names
    // the frame at the same position in its own document.
    if (LockCount == 0)
        Picture = frame;
}

// Copies the position, not the frame pointer or the lock count. Both sides must be locked, since
// the indexes are recorded by Lock; the destination finds its own frame when it is unlocked.
void TPictureReference::Assign(const TPictureReference& source)
{
    if (!source.IsLocked())
        throw std::runtime_error("Error when trying to assign PictureReference! Source is not locked!");
    if (!IsLocked())
        throw std::runtime_error("Error when trying to assign PictureReference! Destination is not locked!");
    PageIndex = source.PageIndex;
    PrintDefIndex = source.PrintDefIndex;
    PictureIndex = source.PictureIndex;
}

// Call before pages are moved or replaced, and pair it with DetachDocument, which looks up the
// frames at the recorded positions.
void AttachDocument(const TPictureReferenceList& references, TMultiPageDef* document)
{
    // Counts the locks that succeeded. The reference that failed is not among them, having already
    // taken back its own count in Lock.
    size_t locked = 0;
    try {
        for (; locked < references.size(); ++locked)
            references[locked]->Lock(document);
    } catch (...) {
        // All or none: the caller does not detach after a failed attach, so the references
        // locked so far are released again (their lock changed nothing else).
        for (size_t i = 0; i < locked; ++i)
            --references[i]->LockCount;
        throw;
    }
}

void DetachDocument(const TPictureReferenceList& references, TMultiPageDef* document)
{
    // Every reference is unlocked even when one cannot be resolved; the first failure is raised
    // afterwards.
    std::exception_ptr failure;
    for (TPictureReference* reference : references) {
        try {
            reference->Unlock(document);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The frame is compared by address and not accessed. Locked references are passed over because
// their Picture is settled again by Unlock.
void ForgetFrameInReferences(const TPictureReferenceList& references, const TPictureDef* frame)
{
    if (frame == nullptr)
        return;
    for (TPictureReference* reference : references)
        if (reference != nullptr && !reference->IsLocked() && reference->Picture == frame)
            reference->Picture = nullptr;
}

// Keeps the document's attach and detach passes away from a copied frame's reference. Graphics
// that are not picture frames, and references without a document, need nothing.
void KeepCopyOutOfReferences(TGraphicDef& copy)
{
    auto* frame = dynamic_cast<TPictureDef*>(&copy);
    TPictureReference* reference = frame != nullptr ? frame->PictureReference.get() : nullptr;
    if (reference == nullptr || reference->Document == nullptr)
        return;
    reference->Document->RemovePictureReference(reference);
    // With no document set, the reference's destructor does not try to remove it a second time.
    reference->Document = nullptr;
}

// Applies the rule to each picture frame in every print area of the copied page.
void KeepCopyOutOfReferences(TPageDef& copy)
{
    for (int a = 0; a < copy.PrintDefs.Count(); ++a) {
        TPrintDef* area = copy.PrintDefs.GetItem(a);
        for (int f = 0; f < area->PictureDefs.Count(); ++f)
            KeepCopyOutOfReferences(*area->PictureDefs.GetItem(f));
    }
}

} // namespace woc
