/*
 * Manages a page as an ordered list of print areas with a background photo and decorations:
 * loading, saving, copying, splitting, joining and refilling them, and helping while elements are
 * dragged. List order and the areas' Tag bits work together: 1 is left, 2 right and 4 the double
 * page, and a left area is expected at index 0. Changes made through InsertPrintDef and
 * DeletePrintDef reach either the page's handlers or the document, while several other operations
 * work on the list directly. Layout changes work on a copy of the page, from which the photos are
 * then poured into the new frames. Most geometry is in page units, with element positions relative
 * to their print area.
 */
#include "model/pages/page_def.h"

#include "foundation/errors/woc_error.h"
#include "foundation/text/name_registry.h"
#include "foundation/ui/file_usage_db.h"
#include "foundation/xml/xml_doc.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/deco_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_graphic.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace woc {

namespace {

// What is registered for an editor name: the name of its data class and the function that creates
// an empty data object, which TPageDef::ReadXML then fills.
struct TPageEditorClass {
    QByteArray DataClass;
    TPageDef::TPageEditorDataFactory Factory;
};

TNameRegistry<TPageEditorClass>& PageEditorRegister()
{
    // A local static is built at the first call, so registrations that run during the start-up of
    // other source files already find it.
    static TNameRegistry<TPageEditorClass> classes;
    return classes;
}

// Cover (w, h) with the photo's aspect ratio.
void CoverWith(TPhotoDef* photo, double w, double h, bool squareRule)
{
    const double pw = photo->PixelWidth;
    const double ph = photo->PixelHeight;
    // A square picture gets 5 mm more on the fitted side.
    const double extra = squareRule && photo->PixelWidth == photo->PixelHeight ? 5.0 : 0.0;
    // Compares the two aspect ratios by cross-multiplying, which needs no division by a possibly
    // zero pixel count. A photo of 3000 x 2000 on 200 x 200 gives 400000 against 600000, so the
    // height becomes 200 and the width 300. For a square photo of 1000 x 1000 on 200 x 100 the
    // width is the fitted side, and with the square rule both sides become 205.
    if (ph * w >= pw * h) {
        const double width = w + extra;
        photo->SetHSize(width);
        photo->SetVSize(ph * width / std::max(pw, 1.0));
    } else {
        const double height = h + extra;
        photo->SetVSize(height);
        photo->SetHSize(pw * height / std::max(ph, 1.0));
    }
}

bool LiesUnderProgramFolder(const QString& file)
{
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath());
    // Both paths are cleaned first, so that separators and ".." parts do not hide a match, and
    // case is ignored.
    return !folder.isEmpty() && QDir::cleanPath(file).contains(folder, Qt::CaseInsensitive);
}

} // namespace

void TPageDef::RegisterPageEditorClass(const QByteArray& editorClass, const QByteArray& dataClass,
                                       TPageEditorDataFactory factory)
{
    // ReadXML looks the editor up by this name, so a class has to be registered before pages with
    // editor data for it are loaded.
    PageEditorRegister().Set(editorClass, {dataClass, std::move(factory)});
}

void TPageDef::UnregisterPageEditorClass(const QByteArray& editorClass)
{
    PageEditorRegister().Remove(editorClass);
}

TPageDef::TPageDef(TModelObject* owner) : TAreaDef(owner) {}

TPageDef::~TPageDef() = default;

// ---- XML ----

void TPageDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    try {
        TAreaDef::ReadXML(node, version);
        Collage = GetAttrBoolDef(node, "collage", false);
        DispName = GetAttrWideStrDef(node, "disp_name", {});
        PageEditor = GetAttrStrDef(node, "page_editor", {});
        ThumbCaption = GetAttrWideStrDef(node, "thumb_caption", {});
        Icon = GetAttrWideStrDef(node, "icon", {});
        // The attribute states the opposite of the member, so a page without it is movable.
        Movable = !GetAttrBoolDef(node, "no_page_move", false);
        FixedLayout = GetAttrBoolDef(node, "fixed_layout", false);
        MirrorCoverColor = GetAttrBoolDef(node, "mirror_cover_color", false);
        // The attribute is tested first because the setter writes FixedLayoutMode even for false;
        // a node without it must leave the mode alone. When LoadFrom fills a new page there are no
        // print areas yet, so the setter adds no frame.
        if (node.HasAttribute("single_picture_fit_in"))
            SetSinglePictureFitIn(GetAttrBoolDef(node, "single_picture_fit_in", false));
        // Read after the fit-in attribute, so the explicit mode wins when a node has both.
        if (node.HasAttribute("fixed_layout_mode"))
            FixedLayoutMode = uint8_t(GetAttrIntDef(node, "fixed_layout_mode", 0));
        const TXMLNode editorData = node.FindChild("editor_data");
        // An editor name alone is accepted without being registered. Only a page that also brings
        // editor data needs a known editor, and loading fails if there is none.
        if (!editorData.IsNull() && !PageEditor.isEmpty()) {
            const std::optional<TPageEditorClass> found = PageEditorRegister().Find(PageEditor);
            if (!found)
                throw EWOCException::CreateCode(kErrorNone, {}, "Can't find editor class for " + PageEditor);
            const TPageEditorClass& editor = *found;
            if (editor.DataClass.isEmpty() || !editor.Factory)
                throw EWOCException::CreateCode(kErrorNone, {}, "Can't find Data class for editor" + PageEditor);
            EditorClass = PageEditor;
            EditorDataClass = editor.DataClass;
            EditorData = editor.Factory();
            if (!EditorData)
                throw EWOCException::CreateCode(kErrorNone, {}, "Can't find Data class for editor" + PageEditor);
            EditorData->ReadXML(editorData, version);
        }
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPageDef.ReadXML");
    }
}

void TPageDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    try {
        TAreaDef::WriteXML(node, writeVersion);
        // The data object receives the page's own node here, whereas ReadXML hands it the
        // "editor_data" child.
        if (EditorData)
            EditorData->WriteXML(node);
        SetAttrBool(node, "collage", Collage, true);
        // Written only for pages that cannot be moved, matching the default used when reading.
        if (!Movable)
            SetAttrBool(node, "no_page_move", true);
        SetAttrBool(node, "fixed_layout", FixedLayout, true);
        SetAttrBool(node, "mirror_cover_color", MirrorCoverColor, true);
        // This value is derived from the print areas at the time of saving; ReadXML above does not
        // take it back.
        SetAttrBool(node, "finished_in_free_page_mode", IsFinishedInFreePageMode(), true);
        SetAttrInt(node, "fixed_layout_mode", FixedLayoutMode, true);
        SetAttrWideStr(node, "disp_name", DispName, true);
        SetAttrStr(node, "page_editor", PageEditor, true);
        SetAttrWideStr(node, "thumb_caption", ThumbCaption, true);
        SetAttrWideStr(node, "icon", Icon, true);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPageDef.WriteXML");
    }
}

void TPageDef::InternalSaveTo(const TXMLNode& node, const TSaveParams& params)
{
    try {
        // The page's attributes come first, then the children. Print areas are written in list
        // order, and LoadFrom appends them in the order it meets them, so the index of an area
        // survives saving and loading.
        WriteXML(node, params.WriteVersion);
        const TSaveParams children = ChildSaveParams(params);
        Photo->InternalSaveTo(TXMLNode(node).AddChild("photo_def"), children);
        for (int i = 0; i < PrintDefs.Count(); ++i)
            PrintDefs.GetItem(i)->InternalSaveTo(TXMLNode(node).AddChild("print_def"), children);
        for (int i = 0; i < Decorations.Count(); ++i)
            Decorations.GetItem(i)->InternalSaveTo(TXMLNode(node).AddChild("deco_def"), children);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPageDef.InternalSaveTo");
    }
}

std::unique_ptr<TSizeDef> TPageDef::Create(TModelObject* owner) const
{
    // Gives an empty page of the same class; nothing is copied until Assign is called.
    return std::make_unique<TPageDef>(owner);
}

void TPageDef::LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check)
{
    try {
        ReadXML(node, version);
        const TXMLNode photo = node.FindChild("photo_def");
        if (!photo.IsNull())
            Photo->LoadFrom(photo, folder, version, check);
        // Old print areas go before the new ones are read, otherwise those from the node would be
        // added behind them.
        ClearPrintDefs(false);
        for (TXMLNode child = node.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
            if (!child.IsElement())
                continue;
            const QByteArray name = child.NodeName();
            if (name == "print_def") {
                auto area = std::make_unique<TPrintDef>(this);
                area->LoadFrom(child, folder, version, check);
                // The area is inserted only after it has been loaded, so the label synchronisation
                // and the handlers in InsertPrintDef see its finished content. It has this page as
                // owner from the start, because loading may need to look upwards.
                InsertPrintDef(std::move(area), -1);
            } else if (name == "deco_def") {
                auto deco = std::make_unique<TDecoDef>(this);
                deco->LoadFrom(child, folder, version, check);
                Decorations.Add(std::move(deco));
            }
        }
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPageDef.LoadFrom");
    }
}

// ---- Element-tree operations ----

bool TPageDef::CollectMissingFiles(QStringList* files)
{
    bool missing = Photo->CollectMissingFiles(files);
    // The call stands on the left of the || on purpose: with the operands exchanged, the first
    // area with a missing file would keep the later ones from adding theirs to the list.
    for (int i = 0; i < PrintDefs.Count(); ++i)
        missing = PrintDefs.GetItem(i)->CollectMissingFiles(files) || missing;
    return missing;
}

int TPageDef::CountPictureFiles()
{
    int count = Photo->CountPictureFiles();
    for (int i = 0; i < PrintDefs.Count(); ++i)
        count += PrintDefs.GetItem(i)->CountPictureFiles();
    return count;
}

void TPageDef::Assign(const TSizeDef* source, uint32_t flags)
{
    // Assigning a page to itself has to stop here, since the next step would delete the very areas
    // that are to be copied.
    if (!source || source == this)
        return;
    if (const auto* page = dynamic_cast<const TPageDef*>(source)) {
        // Print areas are rebuilt, not matched with the existing ones, so pointers to this page's
        // old areas and frames are invalid afterwards.
        ClearPrintDefs(false);
        for (int i = 0; i < page->PrintDefs.Count(); ++i) {
            auto area = std::make_unique<TPrintDef>(this);
            TPrintDef* raw = area.get();
            InsertPrintDef(std::move(area), -1);
            // The list owns the area by now, and the plain pointer taken before the move still
            // refers to it.
            raw->Assign(page->PrintDefs.GetItem(i), flags);
        }
        Collage = page->Collage;
        FixedLayoutMode = page->FixedLayoutMode;
        FixedLayout = page->FixedLayout;
        Icon = page->Icon;
        // With afSkipIdentity only the layout of the source is taken over, and this page keeps its
        // cover flag, captions, editor and handlers.
        if (!(flags & afSkipIdentity)) {
            IsCover = page->IsCover;
            Movable = page->Movable;
            MirrorCoverColor = page->MirrorCoverColor;
            // A page's editor and its data are the page's: a copy kept for undo gives them back.
            // The data is shared, as the editor showing the page holds it.
            DispName = page->DispName;
            ThumbCaption = page->ThumbCaption;
            PageEditor = page->PageEditor;
            EditorClass = page->EditorClass;
            EditorDataClass = page->EditorDataClass;
            EditorData = page->EditorData;
            // The handlers are taken over after the areas were rebuilt, so the deletions and
            // insertions above were reported to the handlers this page had before.
            OnPrintDefInserted = page->OnPrintDefInserted;
            OnPrintDefDeleted = page->OnPrintDefDeleted;
        }
    }
    // Runs for a source that is not a page as well, in which case only the members of the base
    // class are taken over.
    TAreaDef::Assign(source, flags);
}

bool TPageDef::HasContent() const
{
    // A valid background photo of the page itself is enough; otherwise one print area with content
    // decides.
    if (Photo->Valid)
        return true;
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        if (PrintDefs.GetItem(i)->HasContent())
            return true;
    }
    return false;
}

TSizeDef* TPageDef::FindElementWithWarning(uint8_t kind)
{
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        if (TSizeDef* found = PrintDefs.GetItem(i)->FindElementWithWarning(kind))
            return found;
    }
    return nullptr;
}

int TPageDef::GetListIndex() const
{
    return GetPageIndex();
}

void TPageDef::ClearPhoto(bool freeElements)
{
    TAreaDef::ClearPhoto(freeElements);
    for (int i = PrintDefs.Count() - 1; i >= 0; --i)
        PrintDefs.GetItem(i)->ClearPhoto(freeElements);
}

void TPageDef::DetachOnChange()
{
    TAreaDef::DetachOnChange();
    for (int i = 0; i < PrintDefs.Count(); ++i)
        PrintDefs.GetItem(i)->DetachOnChange();
    // The page's own handlers go too, so later insertions and deletions no longer call whoever had
    // registered.
    ClearPageEvents();
}

std::unique_ptr<TPageDef> TPageDef::CreateCopy(TModelObject* owner) const
{
    auto copy = std::make_unique<TPageDef>(owner);
    // With a null owner the copy belongs to no document, so filling it sends no change message and
    // synchronises no labels.
    copy->Assign(this, afKeepPhotoPlacement);
    return copy;
}

TMultiPageDef* TPageDef::GetDocument() const
{
    // Null for a page without an owner, such as the copy made in ApplyLayout. Many methods below
    // use this to tell a page in a document from a loose one.
    return Owner ? Owner->AsMultiPageDef() : nullptr;
}

// ---- Queries ----

bool TPageDef::IsFirstPage() const
{
    return GetDocument() && GetPageIndex() == 0;
}

bool TPageDef::HasOneDoublePageArea() const
{
    return PrintDefs.Count() == 1 && PrintDefs.GetItem(0)->IsDoublePage();
}

bool TPageDef::HasTwoAreasOnSpread() const
{
    return PrintDefs.Count() == 2 && IsLeftRightTag();
}

bool TPageDef::CanEditLayout(bool force) const
{
    // A fixed layout mode locks only a page with at most one print area; with two or more areas
    // the layout stays editable.
    return force || !HasFixedLayoutMode() || PrintDefs.Count() > 1;
}

bool TPageDef::IsEmpty(bool ignoreBackground) const
{
    // Only the print areas are asked, so a page without areas counts as empty even if the page
    // itself has a background photo.
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        if (!PrintDefs.GetItem(i)->IsEmpty(ignoreBackground))
            return false;
    }
    return true;
}

bool TPageDef::IsFinishedInFreePageMode() const
{
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        if (PrintDefs.GetItem(i)->FinishedInFreePageMode)
            return true;
    }
    return false;
}

bool TPageDef::HasVectorPanel() const
{
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        if (PrintDefs.GetItem(i)->VectorPanel)
            return true;
    }
    return false;
}

uint8_t TPageDef::GetWarningFlags()
{
    uint8_t flags = 0;
    for (uint8_t kind = 0; kind < 3; ++kind) {
        // Each kind has its own bit: warnings of kind 0 and kind 2 give 1 + 4 = 5.
        if (FindElementWithWarning(kind))
            flags |= uint8_t(1 << kind);
    }
    return flags;
}

TPhotoDef* TPageDef::FindPhotoByFileName(const QString& name) const
{
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        if (TPhotoDef* photo = PrintDefs.GetItem(i)->FindPhotoByFileName(name))
            return photo;
    }
    return nullptr;
}

TPrintDef* TPageDef::FindPrintDefAt(double x, double y, TGraphicDef* element) const
{
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        TPrintDef* area = PrintDefs.GetItem(i);
        const double left = area->HCenter - area->HSize / 2;
        const double top = area->VCenter - area->VSize / 2;
        // The left and top edges belong to the area, the right and bottom edges do not, so a point
        // on a shared edge has exactly one owner. With two areas of 200 side by side, x = 200 lies
        // in the second.
        if (x >= left && x < left + area->HSize && y >= top && y < top + area->VSize) {
            if (element) {
                // As a side effect the element is told in which direction the hit area lies from
                // its own: 1 for right or below, 0 for left or above. Equal centres leave the
                // value unchanged, so a move to the side does not disturb the vertical mark.
                if (const TPrintDef* own = element->GetPrintDef()) {
                    if (area->HCenter > own->HCenter)
                        element->DragSideH = 1;
                    else if (area->HCenter < own->HCenter)
                        element->DragSideH = 0;
                    if (area->VCenter > own->VCenter)
                        element->DragSideV = 1;
                    else if (area->VCenter < own->VCenter)
                        element->DragSideV = 0;
                }
            }
            return area;
        }
    }
    return nullptr;
}

bool TPageDef::PageHasSide(int position) const
{
    const uint8_t direction = DocumentReadDirection();
    if (direction > 1)
        throw EWOCException::CreateCode(kErrorGeneral, "TPD.PDS", "uhc");
    int bit = position;
    // With read direction 1 the first two positions change places, while position 2, the double
    // page, stays. Position 0 then tests bit 1, which is Tag value 2, the right side.
    if (direction == 1 && position < 2)
        bit = 1 - position;
    return bit >= 0 && bit <= 2 && (Tag & (1 << bit));
}

TPrintDef* TPageDef::GetPrintDefAt(int position, bool noChecks) const
{
    if (!GetDocument())
        return nullptr;
    // The position follows the reading order and is turned into a physical side, which is what the
    // Tag bits describe.
    return FindPrintDefBySide(PositionToSide(position), noChecks);
}

TPrintDef* TPageDef::GetPreferredPrintDef(bool preferRight) const
{
    TPrintDef* area = nullptr;
    // Tries position 1 first when it is preferred or when position 0 is vacant, then position 0,
    // then the double page. Passing true skips the checks of the list order, but an area whose Tag
    // contradicts its place still raises an error.
    if (preferRight || !HasPrintDefAt(0))
        area = GetPrintDefAt(1, true);
    if (!area)
        area = GetPrintDefAt(0, true);
    if (!area)
        area = GetPrintDefAt(2, true);
    return area;
}

TPrintDef* TPageDef::FindPrintDefBySide(int side, bool noChecks) const
{
    if (side < 0 || side > 2)
        return nullptr;
    // Sides 0, 1 and 2 correspond to the Tag values 1, 2 and 4.
    const int32_t bit = 1 << side;
    const double w = HSize;
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        TPrintDef* area = PrintDefs.GetItem(i);
        if (!(area->Tag & bit))
            continue;
        // The Tag is verified against the geometry, and a contradiction raises an error whether or
        // not noChecks is set. The flag turns off only the checks of the index in the list.
        const double centre = area->HCenter;
        switch (side) {
        case 0:
            if (!(centre < w / 2))
                throw EWOCException::CreateCode(kErrorGeneral, "TPD.FPD-L", "tag violation");
            if (!noChecks && i != 0)
                throw EWOCException::CreateCode(kErrorGeneral, "TPD.FPD-L-0", "position violation");
            break;
        case 1:
            if (!(centre > w / 2))
                throw EWOCException::CreateCode(kErrorGeneral, "TPD.FPD-R", "tag violation");
            // A right area may stand at index 0 only if it is the sole area of the page.
            if (!noChecks && i == 0 && PrintDefs.Count() > 1)
                throw EWOCException::CreateCode(kErrorGeneral, "TPD.FPD-R-0", "position violation");
            break;
        default:
            // The centre of a double page may be off by up to 15 percent of the page width: on a
            // page of 400 it has to lie between 140 and 260.
            if (std::fabs(centre - w / 2) > 0.15 * w)
                throw EWOCException::CreateCode(kErrorGeneral, "TPD.FPD-L", "tag violation");
            if (!noChecks && i != 0)
                throw EWOCException::CreateCode(kErrorGeneral, "TPD.FPD-L-1", "position violation");
            break;
        }
        return area;
    }
    return nullptr;
}

// ---- Editing ----

int TPageDef::InsertPrintDef(std::unique_ptr<TPrintDef> area, int index)
{
    if (!area)
        return -1;
    // The owner has to be set before the labels are synchronised and the handler runs, as both may
    // go from the area up to its page.
    area->Owner = this;
    TPrintDef* raw = area.get();
    const int at = PrintDefs.Insert(std::move(area), index);
    if (GetDocument()) {
        raw->SyncTemplateLabels();
        // The document is notified directly only if there is no handler; with one, passing the
        // change on is left to the handler. The handler is also called for a page without a
        // document.
        if (!OnPrintDefInserted)
            NotifyDocumentChanged();
    }
    if (OnPrintDefInserted)
        OnPrintDefInserted(this, at);
    return at;
}

void TPageDef::DeletePrintDef(int index)
{
    if (index < 0 || index >= PrintDefs.Count())
        return;
    // The document's references (its linked pictures) must not go on naming the area's frames.
    if (TMultiPageDef* document = GetDocument()) {
        // This has to happen before the area is deleted, while its frames still exist and can be
        // looked up in the references.
        const TPrintDef* area = PrintDefs.GetItem(index);
        for (int f = 0; f < area->PictureDefs.Count(); ++f)
            ForgetFrameInReferences(document->PictureReferences, area->PictureDefs.GetItem(f));
    }
    PrintDefs.Delete(index);
    if (GetDocument() && !OnPrintDefDeleted)
        NotifyDocumentChanged();
    // The index is the place the area had; by now it is gone, and a following area may have moved
    // there.
    if (OnPrintDefDeleted)
        OnPrintDefDeleted(this, index);
}

void TPageDef::ClearPrintDefs(bool keepFirst)
{
    // Going backwards keeps the remaining indexes valid while areas disappear. With keepFirst the
    // loop ends before index 0.
    for (int i = PrintDefs.Count() - 1; i >= (keepFirst ? 1 : 0); --i)
        DeletePrintDef(i);
}

void TPageDef::SyncAllTemplateLabels()
{
    for (int i = 0; i < PrintDefs.Count(); ++i)
        PrintDefs.GetItem(i)->SyncTemplateLabels();
}

void TPageDef::RemoveTransferSkipped()
{
    // Backwards again because of the deletions. The list's own Delete is used, so no handler is
    // called and the document is not notified. Areas that stay remove their own skipped elements.
    for (int i = PrintDefs.Count() - 1; i >= 0; --i) {
        TPrintDef* area = PrintDefs.GetItem(i);
        if (area->SkipOnTransfer)
            PrintDefs.Delete(i);
        else
            area->RemoveTransferSkipped();
    }
}

void TPageDef::SetSharedImageOptimization(bool flag)
{
    for (int i = 0; i < PrintDefs.Count(); ++i)
        PrintDefs.GetItem(i)->SetSharedImageOptimization(flag);
    // The background photo of the page belongs to no print area, so it is not reached by the loop
    // and has to be set separately.
    Photo->SetBackendImageOptimization(flag);
}

void TPageDef::SetMaskForAllFrames(const TPictureMask* mask)
{
    for (int i = 0; i < PrintDefs.Count(); ++i)
        PrintDefs.GetItem(i)->SetMaskForAllFrames(mask);
}

void TPageDef::MirrorDecorations()
{
    for (int i = 0; i < Decorations.Count(); ++i) {
        TDecoDef* deco = Decorations.GetItem(i);
        // Only the centre is reflected; the picture itself is not turned over. On a page of 400 a
        // centre at 100 moves to 300, and a second call moves it back.
        deco->SetHCenter(HSize - deco->HCenter);
    }
}

void TPageDef::ResetElementMarks(uint8_t flags)
{
    // The flags choose which marks are dropped: 1 the source, 2 the twin, 4 the drag sides. The
    // backup is discarded whatever the flags are. Source and twin are plain pointers to other
    // elements, so they have to be cleared once those elements may have been deleted.
    auto reset = [flags](TGraphicDef* element) {
        if (flags & 1)
            element->DragSource = nullptr;
        if (flags & 2)
            element->DragTwin = nullptr;
        if (flags & 4) {
            element->DragSideH = 0;
            element->DragSideV = 0;
        }
        element->ClearBackup();
    };
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        TPrintDef* area = PrintDefs.GetItem(i);
        for (int j = 0; j < area->PictureDefs.Count(); ++j)
            reset(area->PictureDefs.GetItem(j));
        for (int j = 0; j < area->LabelDefs.Count(); ++j)
            reset(area->LabelDefs.GetItem(j));
        if (area->VectorPanel)
            reset(area->VectorPanel.get());
    }
}

void TPageDef::SetSinglePictureFitIn(bool flag)
{
    // FixedLayoutMode holds 0 for free, 1 for filling and 2 for fitting inside. Passing false
    // gives 0 even if the filling mode was active, and the same holds the other way round for
    // SetFillLayoutMode.
    FixedLayoutMode = flag ? 2 : 0;
    if (flag)
        EnsureOneFrame();
}

void TPageDef::SetFillLayoutMode(bool flag)
{
    FixedLayoutMode = flag ? 1 : 0;
    if (flag)
        EnsureOneFrame();
}

void TPageDef::EnsureOneFrame()
{
    // A frame is added only to a page with exactly one print area that has no frame yet, so
    // existing layouts are not touched. The new frame covers the whole area.
    if (PrintDefs.Count() != 1)
        return;
    TPrintDef* area = PrintDefs.GetItem(0);
    if (area->PictureDefs.Count() != 0)
        return;
    const int index = area->InsertPictureDef(nullptr, -1);
    area->PictureDefs.GetItem(index)->FillPrintArea();
}

void TPageDef::SetFixedSinglePicture(bool off, bool fitInside, bool keepLabels)
{
    TPrintDef* first = PrintDefs.GetItem(0);
    if (off) {
        // Releasing the page tidies up its first frame: one without a photo file is removed, since
        // it served only as a placeholder for the fixed layout.
        if (first && first->PictureDefs.Count() > 0) {
            TPictureDef* frame = first->PictureDefs.GetItem(0);
            if (frame->Photo->File.isEmpty()) {
                first->DeletePictureDef(0);
            } else {
                const TPosAlign mode = frame->Photo->DeterminePosAlign();
                // A photo that was fitted inside may leave blank strips in its frame. The frame is
                // reduced to the photo on those sides and the photo centred again: with a frame of
                // 200 x 150 and a photo of 100 x 150, the frame becomes 100 wide and the photo's
                // centre lies at 50.
                if (mode == paInsideFit || mode == paInsideDefault || mode == paSinglePictureFitIn) {
                    TPhotoDef* photo = frame->Photo.get();
                    if (photo->HSize < frame->HSize) {
                        frame->SetHSize(photo->HSize);
                        photo->SetHCenter(frame->HSize / 2);
                    }
                    if (photo->VSize < frame->VSize) {
                        frame->SetVSize(photo->VSize);
                        photo->SetVCenter(frame->VSize / 2);
                    }
                }
            }
        }
        FixedLayoutMode = 0;
        FixedLayout = false;
        if (first) {
            first->FixedPos = false;
            if (TPictureDef* frame = first->PictureDefs.GetItem(0))
                frame->FixedPos = false;
        }
    } else {
        // The page is reduced to its first print area before the mode is set, because
        // EnsureOneFrame does nothing on a page with several areas.
        ClearPrintDefs(true);
        first = PrintDefs.GetItem(0);
        if (first) {
            first->ClearPictureDefs(true);
            if (!keepLabels)
                first->ClearLabelDefs();
            // A frame that is already there is straightened, stretched over the area and its photo
            // aligned anew. If there is none, the mode setters below create it.
            if (TPictureDef* frame = first->PictureDefs.GetItem(0)) {
                frame->SetAngle(0);
                frame->FillPrintArea();
                frame->Photo->ApplyPosAlign(fitInside ? paInsideDefault : paOutsideDefault);
            }
        }
        if (fitInside)
            SetSinglePictureFitIn(true);
        else
            SetFillLayoutMode(true);
        if (first) {
            first->SetBackgroundPhoto(QString());
            first->FixedPos = true;
            // The frame is fetched again because it may have been created by the mode setter only
            // a moment ago.
            if (TPictureDef* frame = first->PictureDefs.GetItem(0))
                frame->FixedPos = true;
        }
        FixedLayout = true;
    }
    // Frame and photo sizes may have changed in either direction, so zoom information computed
    // earlier is dropped for the photos in all frames.
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        TPrintDef* area = PrintDefs.GetItem(i);
        for (int j = 0; j < area->PictureDefs.Count(); ++j)
            area->PictureDefs.GetItem(j)->Photo->InvalidateZoomInfo();
    }
}

void TPageDef::SplitDoublePage()
{
    // Only a page whose single area is a double page can be split, so calling this on other pages
    // does nothing.
    if (!HasOneDoublePageArea())
        return;
    const double w = HSize;
    const double h = VSize;
    TPrintDef* first = PrintDefs.GetItem(0);
    auto second = std::make_unique<TPrintDef>(this);
    TPrintDef* right = second.get();
    InsertPrintDef(std::move(second), -1);
    // The new area starts as a full copy, so for the moment both halves hold the complete set of
    // elements. Each half then loses those whose centre lies outside it.
    right->Assign(first, 3);
    // The file is remembered before the areas are resized and is then set on both halves, which
    // FitBackgroundPhotosAs recognises as one shared picture.
    const QString background = first->Photo->File;
    first->SetHSize(w / 2);
    first->SetVSize(h);
    first->SetHCenter(w / 4);
    first->Tag = 1;
    right->SetHSize(w / 2);
    right->SetVSize(h);
    right->SetHCenter(3 * w / 4);
    right->SetVCenter(h / 2);
    right->Tag = 2;
    first->SetBackgroundPhoto(background);
    right->SetBackgroundPhoto(background);
    // Converts positions to the right half's own coordinates: on a page of 400 a frame centred at
    // 300 is then centred at 100.
    right->MoveElements(float(-w / 2), 0);
    for (int i = right->PictureDefs.Count() - 1; i >= 0; --i) {
        // An element centred exactly on the fold lands at 0 here and is removed, while the left
        // half keeps it because its test is strictly greater. So just one copy remains. Elements
        // crossing the fold are not cut but stay whole on the side of their centre.
        if (right->PictureDefs.GetItem(i)->HCenter <= 0)
            right->PictureDefs.Delete(i);
    }
    for (int i = right->LabelDefs.Count() - 1; i >= 0; --i) {
        if (right->LabelDefs.GetItem(i)->HCenter <= 0)
            right->LabelDefs.Delete(i);
    }
    for (int i = first->PictureDefs.Count() - 1; i >= 0; --i) {
        if (first->PictureDefs.GetItem(i)->HCenter > first->HSize)
            first->PictureDefs.Delete(i);
    }
    for (int i = first->LabelDefs.Count() - 1; i >= 0; --i) {
        if (first->LabelDefs.GetItem(i)->HCenter > first->HSize)
            first->LabelDefs.Delete(i);
    }
    // The halves were produced by copying and deleting, so drag links and backups from before the
    // split no longer fit the elements.
    ResetElementMarks(3);
}

void TPageDef::SplitIfDoublePage()
{
    if (HasOneDoublePageArea())
        SplitDoublePage();
}

void TPageDef::JoinDoublePage()
{
    if (PrintDefs.Count() < 2)
        return;
    const double w = HSize;
    TPrintDef* first = PrintDefs.GetItem(0);
    TPrintDef* second = PrintDefs.GetItem(1);
    // Frames are moved, not copied, and get their new owner and a centre shifted by half the page
    // width, so 100 in the right half becomes 300 on a page of 400. This has to precede
    // DeletePrintDef, which would destroy the frames still in the area and remove them from the
    // document's references.
    while (second->PictureDefs.Count() > 0) {
        std::unique_ptr<TPictureDef> frame = second->PictureDefs.Extract(0);
        frame->Owner = first;
        frame->SetHCenter(frame->HCenter + w / 2);
        first->PictureDefs.Insert(std::move(frame));
    }
    while (second->LabelDefs.Count() > 0) {
        std::unique_ptr<TLabelDef> label = second->LabelDefs.Extract(0);
        label->Owner = first;
        label->SetHCenter(label->HCenter + w / 2);
        first->LabelDefs.Insert(std::move(label));
    }
    // The first area's background has priority; the second one's is used only if the first has
    // none. It has to be read before the second area is deleted.
    QString background = first->Photo->File;
    if (background.isEmpty() && !second->Photo->File.isEmpty())
        background = second->Photo->File;
    DeletePrintDef(1);
    first->SetHSize(w);
    first->SetHCenter(w / 2);
    // From here on the area counts as a double page, so HasOneDoublePageArea holds again and the
    // page can be split once more.
    first->Tag = 4;
    first->SetBackgroundPhoto(background);
    ResetElementMarks(3);
}

void TPageDef::SwapPrintAreas()
{
    // A single area as wide as the page is divided first, so that there are two halves to
    // exchange. If there are still fewer than two areas, nothing happens.
    if (PrintDefs.Count() == 1 && std::fabs(PrintDefs.GetItem(0)->HSize - HSize) < 1e-6)
        SplitDoublePage();
    if (PrintDefs.Count() < 2)
        return;
    const double w = HSize;
    try {
        TPrintDef* first = PrintDefs.GetItem(0);
        TPrintDef* second = PrintDefs.GetItem(1);
        // An area without an owner serves as the third place of the exchange, since the first
        // Assign overwrites the content of the first area.
        TPrintDef saved(nullptr);
        saved.Assign(first, 3);
        const int32_t firstTag = first->Tag;
        const int32_t secondTag = second->Tag;
        first->Assign(second, 3);
        second->Assign(&saved, 3);
        for (int i = 0; i < second->PictureDefs.Count(); ++i)
            second->PictureDefs.GetItem(i)->Owner = second;
        // The contents change places, but the places keep their identity: index 0 stays the left
        // area and index 1 the right. Tags and horizontal centres are therefore put back after the
        // copying, as FindPrintDefBySide raises an error when they disagree.
        first->Tag = firstTag;
        second->Tag = secondTag;
        first->SetHCenter(w / 4);
        second->SetHCenter(3 * w / 4);
        NotifyDocumentChanged();
    } catch (...) {
        // The areas may be only partly exchanged at this point, so the backgrounds are fitted here
        // too before the error goes on to the caller.
        FitBackgroundPhotos();
        throw;
    }
    FitBackgroundPhotos();
}

void TPageDef::PlacePrintDef(int index, int position)
{
    // An index past the end is an error, whereas a negative one, or a page without a document, is
    // ignored.
    if (index >= PrintDefs.Count())
        throw EWOCException::CreateCode(kErrorGeneral, "TPD.RPPD", "nopd");
    if (index < 0 || !GetDocument())
        return;
    TPrintDef* area = PrintDefs.GetItem(index);
    switch (PositionToSide(position)) {
    case 0:
        area->MakeLeftHalf();
        break;
    case 1:
        area->MakeRightHalf();
        break;
    default:
        area->MakeFullPage();
        break;
    }
}

int TPageDef::AddMissingHalfAreas()
{
    // A double page already covers both halves, so there is nothing to add.
    if (HasPrintDefAt(2))
        return 0;
    int added = 0;
    for (int position = 0; position < 2; ++position) {
        if (!HasPrintDefAt(position) && PageHasSide(position)) {
            // Uses the list directly, so neither the page's handlers nor the document learn of the
            // new area; the caller gets the number of added areas instead.
            const int index = PrintDefs.Insert(std::make_unique<TPrintDef>(this));
            PlacePrintDef(index, position);
            ++added;
        }
    }
    // Positions follow the reading order, so with read direction 1 the right area is added first.
    // Taking out the first area and appending it puts the left one at index 0, as
    // FindPrintDefBySide demands.
    if (PrintDefs.Count() == 2 && PrintDefs.GetItem(0)->HCenter > PrintDefs.GetItem(1)->HCenter)
        PrintDefs.Insert(PrintDefs.Extract(0));
    return added;
}

bool TPageDef::AddMissingDoubleArea()
{
    // Applies only to a page without print areas whose own Tag allows a double page; existing
    // halves are not replaced.
    if (PrintDefs.Count() != 0 || HasPrintDefAt(2) || !PageHasSide(2))
        return false;
    const int index = PrintDefs.Insert(std::make_unique<TPrintDef>(this));
    PrintDefs.GetItem(index)->MakeFullPage();
    return true;
}

void TPageDef::AssignLayout(const TPageDef* source)
{
    // Takes over the source's areas with their elements and then empties the photos of frames and
    // labels, so only the arrangement remains.
    Assign(source, 3);
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        TPrintDef* area = PrintDefs.GetItem(i);
        for (int j = 0; j < area->PictureDefs.Count(); ++j)
            area->PictureDefs.GetItem(j)->ClearPhoto(false);
        for (int j = 0; j < area->LabelDefs.Count(); ++j)
            area->LabelDefs.GetItem(j)->ClearPhoto(false);
    }
}

void TPageDef::ApplyLayout(const TPageDef* source)
{
    // The copy has to be made first, because AssignLayout deletes this page's areas and their
    // photos. It has to outlive the transfer, which reads from it through plain pointers.
    const std::unique_ptr<TPageDef> copy = CreateCopy(nullptr);
    AssignLayout(source);
    TransferPhotos(copy.get(), this);
}

void TPageDef::TransferPhotos(const TPageDef* from, TPageDef* to)
{
    if (!from || !to)
        return;
    // Photos take one of two ways. Areas with a positive Tag become candidates for a matching area
    // of the target; the photos of the other areas go into the pool, which later fills whatever
    // frames are still empty. The pool points into the source page, so that page must stay alive
    // and unchanged meanwhile.
    std::vector<const TPhotoDef*> pool;
    std::vector<const TPrintDef*> candidates;
    auto pour = [&pool](const TPrintDef* area) {
        for (int i = 0; i < area->PictureDefs.Count(); ++i) {
            const TPhotoDef* photo = area->PictureDefs.GetItem(i)->Photo.get();
            if (photo->Valid)
                pool.push_back(photo);
        }
    };
    for (int i = 0; i < from->PrintDefs.Count(); ++i) {
        const TPrintDef* area = from->PrintDefs.GetItem(i);
        if (area->Tag <= 0)
            pour(area);
        else
            candidates.push_back(area);
    }
    auto putFile = [](TPictureDef* frame, const TPhotoDef* photo) {
        // Takes over only the file and places it anew so that it fills the frame. The placement
        // chosen in the old frame is not kept, as the new frame may have another shape.
        frame->Photo->SetPhotoFile(photo->File, photo->OriginalFileName, photo->IsTempFile, QString(),
                                   paOutsideDefault, false);
    };
    for (int i = 0; i < to->PrintDefs.Count(); ++i) {
        TPrintDef* area = to->PrintDefs.GetItem(i);
        if (area->Tag <= 0)
            continue;
        // Tags match if they agree in their last two digits, so 101 and 1 belong together. Whether
        // they are fully equal decides below how much is taken over.
        const auto found = std::find_if(candidates.begin(), candidates.end(), [area](const TPrintDef* candidate) {
            return candidate->Tag % 100 == area->Tag % 100;
        });
        if (found == candidates.end())
            continue;
        const TPrintDef* candidate = *found;
        // A candidate serves one target area only. Its pointer is copied out beforehand, because
        // erasing makes the iterator invalid, and what remains in the list goes to the pool
        // afterwards.
        candidates.erase(found);
        const int frames = std::min(area->PictureDefs.Count(), candidate->PictureDefs.Count());
        if (candidate->Tag == area->Tag) {
            // Equal tags mean the same kind of area, so photos are copied with their settings,
            // frame by frame up to the shorter list, together with the first label. With tags that
            // agree only in the last digits just the files are carried over.
            for (int k = 0; k < frames; ++k) {
                const TPhotoDef* photo = candidate->PictureDefs.GetItem(k)->Photo.get();
                if (photo->Valid)
                    area->PictureDefs.GetItem(k)->Photo->Assign(photo, 3);
            }
            if (area->LabelDefs.Count() > 0 && candidate->LabelDefs.Count() > 0)
                area->LabelDefs.GetItem(0)->Assign(candidate->LabelDefs.GetItem(0), 3);
        } else {
            for (int k = 0; k < frames; ++k) {
                const TPhotoDef* photo = candidate->PictureDefs.GetItem(k)->Photo.get();
                if (photo->Valid)
                    putFile(area->PictureDefs.GetItem(k), photo);
            }
        }
    }
    for (const TPrintDef* candidate : candidates)
        pour(candidate);
    // Hands out the pooled photos in order to frames without a valid photo. The loops stop as soon
    // as the pool is used up, and photos for which no frame is left are not placed.
    size_t next = 0;
    for (int i = 0; i < to->PrintDefs.Count() && next < pool.size(); ++i) {
        TPrintDef* area = to->PrintDefs.GetItem(i);
        for (int j = 0; j < area->PictureDefs.Count() && next < pool.size(); ++j) {
            TPictureDef* frame = area->PictureDefs.GetItem(j);
            if (!frame->Photo->Valid)
                putFile(frame, pool[next++]);
        }
    }
}

void TPageDef::TransferAreasResized(TPageDef* from, TPageDef* to, TElementScaleMode scaleMode)
{
    if (!from || !to)
        return;
    // Areas are paired by index, so additional areas on either page stay as they are.
    const int count = std::min(from->PrintDefs.Count(), to->PrintDefs.Count());
    for (int j = 0; j < count; ++j) {
        TPrintDef* oldArea = from->PrintDefs.GetItem(j);
        TPrintDef* newArea = to->PrintDefs.GetItem(j);
        // The old area is itself resized to the new dimensions, so the source page is altered by
        // the transfer. Its centre is adjusted too, so that the copy made afterwards already lies
        // where the new area is.
        oldArea->ResizeWithElements(true, scaleMode, newArea->HSize, newArea->VSize, false, -2);
        oldArea->SetHCenter(newArea->HCenter);
        oldArea->SetVCenter(newArea->VCenter);
        newArea->Assign(oldArea, 0x42);
    }
    // Backgrounds are fitted last, because they depend on the final area sizes.
    to->FitBackgroundPhotos();
}

void TPageDef::FitBackgroundPhotos()
{
    FitBackgroundPhotosAs(InPhotoBook());
}

void TPageDef::FitBackgroundPhotosAs(bool photoBook)
{
    const int count = PrintDefs.Count();
    bool shared = false;
    if (count == 2) {
        const TPrintDef* a = PrintDefs.GetItem(0);
        const TPrintDef* b = PrintDefs.GetItem(1);
        // Two single pages with the same background, by file or by original file name, are treated
        // as showing one picture that runs across both. This decides about the width to cover and
        // about the centring below.
        shared = !a->IsDoublePage() && !b->IsDoublePage()
                 && ((!a->Photo->File.isEmpty() && a->Photo->File == b->Photo->File)
                     || (!a->Photo->OriginalFileName.isEmpty()
                         && a->Photo->OriginalFileName == b->Photo->OriginalFileName));
    }
    const TPrintDef* firstArea = PrintDefs.GetItem(0);
    for (int i = 0; i < count; ++i) {
        TPrintDef* area = PrintDefs.GetItem(i);
        TPhotoDef* photo = area->Photo.get();
        if (!photo->Valid)
            continue;
        if (photoBook) {
            photo->SetVCenter(area->VSize / 2);
            // In a photo book the background normally covers the page width. A picture that is not
            // shared and does not come from the program folder covers only the width of one area.
            double w = std::max(HSize, firstArea->HSize);
            if (!shared && !LiesUnderProgramFolder(photo->File))
                w = firstArea->HSize;
            const double h = std::max(VSize, firstArea->VSize);
            // Two areas may together be wider than the page: areas of 205 on a page of 400 need
            // 410, so that the picture reaches both outer edges.
            if (count == 2 && firstArea->HSize * 2 > HSize)
                w = firstArea->HSize * 2;
            CoverWith(photo, w, h, true);
        } else {
            if (!area->HasBackground)
                continue;
            photo->SetVCenter(area->VSize / 2);
            const double pw = photo->PixelWidth;
            const double ph = photo->PixelHeight;
            // Outside photo books the photo covers its own area only. An area of 100 x 200 with a
            // photo of 3000 x 2000 gives 600000 against 200000, so the height is fitted to 200 and
            // the width becomes 300.
            if (area->VSize * pw > area->HSize * ph) {
                photo->SetVSize(area->VSize);
                photo->SetHSize(pw * area->VSize / std::max(ph, 1.0));
            } else {
                photo->SetHSize(area->HSize);
                photo->SetVSize(ph * area->HSize / std::max(pw, 1.0));
            }
        }
    }
    if (!shared) {
        // Separate backgrounds are simply centred in their areas, and the rest of the method
        // concerns shared ones only.
        for (int i = 0; i < count; ++i) {
            TPrintDef* area = PrintDefs.GetItem(i);
            if (area->Photo->Valid)
                area->Photo->SetHCenter(area->HSize / 2);
        }
        return;
    }
    const TPrintDef* a = PrintDefs.GetItem(0);
    const TPrintDef* b = PrintDefs.GetItem(1);
    // Equal horizontal but different vertical centres mean that the areas lie one above the other,
    // so the picture is divided at a horizontal line.
    const bool stacked = a->HCenter == b->HCenter && a->VCenter != b->VCenter;
    for (int i = 0; i < count; ++i) {
        TPrintDef* area = PrintDefs.GetItem(i);
        TPhotoDef* photo = area->Photo.get();
        if (!photo->Valid)
            continue;
        if (stacked) {
            CoverWith(photo, HSize, VSize, false);
            photo->SetHCenter(HSize / 2);
            // The centre is given in the area's own coordinates. For the upper area it lies on the
            // lower edge and for the lower area on the upper edge, which is the same point of the
            // page, so the two parts join.
            photo->SetVCenter(area->VCenter < VSize / 2 ? area->VSize : 0);
        } else if (area->IsLeftPage()) {
            // The picture's centre is put on the fold: at the right edge of the left area and at 0
            // in the right one. A photo narrower than the page would not reach the outer edge from
            // there, so in the left area it keeps its centre.
            if (photo->HSize >= HSize)
                photo->SetHCenter(area->HSize);
        } else if (area->IsRightPage()) {
            photo->SetHCenter(0);
        }
    }
}

void TPageDef::FileUsageChanged(const TFileUsageEntry& entry)
{
    if (!Photo->OriginalFileName.isEmpty())
        GetFileUsageDB()->AddUsage(Photo->OriginalFileName, entry);
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        TPrintDef* area = PrintDefs.GetItem(i);
        // A fresh copy for each area, so that the id set for one does not carry over to the next.
        // The id is replaced by the area's position number only when the entry names no product.
        TFileUsageEntry areaEntry = entry;
        if (entry.Product.isEmpty())
            areaEntry.Id = PositionNumberOf(area);
        area->FileUsageChanged(areaEntry);
    }
}

void TPageDef::ClearPageEvents()
{
    OnPrintDefInserted = nullptr;
    OnPrintDefDeleted = nullptr;
}

// ---- Snapping ----

namespace {

// The tolerance of angle snapping, a fraction of a full turn.
constexpr double kSnapTolerance = 0.02;

} // namespace

void TPageDef::PrepareSnapping(TPrintDef* area, const std::vector<const TSizeDef*>& excluded, bool onlyArea)
{
    // The old list is emptied even if the method returns right after, so snapping does not go on
    // with elements from an earlier drag.
    if (AutoAlign)
        AutoAlign->Clear();
    if (onlyArea && !area)
        return;
    if (!AutoAlign)
        AutoAlign = std::make_unique<TAutoAlignElementList>();
    if (onlyArea) {
        AutoAlign->AddPrintDefSnapElements(area, excluded);
    } else {
        for (int i = 0; i < PrintDefs.Count(); ++i)
            AutoAlign->AddPrintDefSnapElements(PrintDefs.GetItem(i), excluded);
    }
}

void TPageDef::ClearSnapping()
{
    if (AutoAlign)
        AutoAlign->Clear();
}

double TPageDef::SnapValue(double value) const
{
    // Without a prepared list the value comes back unchanged.
    return AutoAlign ? AutoAlign->SnapAngle(kSnapTolerance, value) : value;
}

void TPageDef::ComputeSnapLines(const TSizeDef* element, double value)
{
    // Clearing comes before the checks, so calling this without an element or without a snap list
    // also removes the lines shown so far.
    ClearSnapLines();
    if (!element || !AutoAlign)
        return;
    if (!SnapLines)
        SnapLines = std::make_unique<TSnapLines>();
    AutoAlign->AddSnapLines(*SnapLines, element, value);
}

void TPageDef::ClearSnapLines()
{
    if (SnapLines) {
        SnapLines->Vertical.clear();
        SnapLines->Horizontal.clear();
    }
}

void TPageDef::SnapBorderDrag(TGraphicDef* element, double& dx, double& dy, TControlMouseState zone,
                              double maxDistance)
{
    // Leaves dx and dy as they are when there is nothing to snap; otherwise they are corrected in
    // place. PrepareSnapping must have been called before.
    if (!element || !element->IntersectsPrintArea() || !AutoAlign)
        return;
    double ox = 0, oy = 0;
    if (zone >= cmsLBorder && zone <= cmsBBorder) {
        if (!AutoAlign->GetSnapOffset(element, zone, dx, dy, ox, oy))
            return;
        // For a border each direction is judged by itself, so one may snap while the other is too
        // far away. The range test above relies on the order of the border values in
        // TControlMouseState.
        if (std::fabs(ox) <= maxDistance)
            dx += ox;
        if (std::fabs(oy) <= maxDistance)
            dy += oy;
        return;
    }
    if (zone < cmsTLCorner || zone > cmsBMid)
        return;
    // A corner or middle drag is measured along the element's own axes: it is turned onto the
    // page for the snap list, and the offset turned back.
    const TGraphicDef* saved = element->Backup ? element->Backup.get() : element;
    // The angle comes from the backup if there is one, so it stays the same during the drag. At 90
    // degrees c is 0 and s is 1: a drag of (10, 0) is looked up as (0, -10), and an offset of (0,
    // -2) turns back into (2, 0), which makes the drag 12.
    const double c = std::cos(saved->Angle), s = std::sin(saved->Angle);
    const double px = c * dx + s * dy, py = -s * dx + c * dy;
    if (!AutoAlign->GetSnapOffset(element, zone, px, py, ox, oy))
        return;
    const double ex = c * ox - s * oy, ey = s * ox + c * oy;
    // After turning back, both parts belong to one offset, so it is applied as a whole or not at
    // all.
    if (std::fabs(ex) <= maxDistance && std::fabs(ey) <= maxDistance) {
        dx += ex;
        dy += ey;
    }
}

bool TPageDef::CreateOverflowTwin(TGraphicDef* element, const QRectF& rect)
{
    if (!element || PrintDefs.Count() <= 1)
        return false;
    TPrintDef* own = element->GetPrintDef();
    // On a double page there is no neighbouring area into which the element could reach.
    if (own && own->IsDoublePage())
        return false;
    // The top-left corner of the rectangle decides which area is hit. The call also sets the
    // element's drag sides, which are passed on to the twin below.
    TPrintDef* found = FindPrintDefAt(rect.left(), rect.top(), element);
    // An element has at most one twin at a time; further calls during the same drag return false
    // until the mark is reset.
    if (!found || found == own || element->DragTwin)
        return false;
    const TSizeDef* saved = element->Backup ? static_cast<const TSizeDef*>(element->Backup.get()) : element;
    std::unique_ptr<TGraphicDef> twin;
    if (dynamic_cast<TPictureDef*>(element))
        twin = std::make_unique<TPictureDef>(found);
    else if (dynamic_cast<TLabelDef*>(element))
        twin = std::make_unique<TLabelDef>(found);
    else
        return false;
    // The twin is copied from the backup if there is one, so it starts from the saved state and
    // not from the half-dragged one. Place and size are then taken from the rectangle.
    twin->Assign(saved, 0);
    twin->DragSideH = element->DragSideH;
    twin->DragSideV = element->DragSideV;
    twin->SetRect(rect.center().x(), rect.center().y(), rect.width(), rect.height());
    // The two elements are linked in both directions by plain pointers. Ownership goes to the area
    // that was hit, and ResetElementMarks removes the links.
    twin->DragSource = element;
    element->DragTwin = twin.get();
    if (auto* frame = dynamic_cast<TPictureDef*>(twin.get())) {
        // Ownership is released and wrapped again because the insert methods take the exact class,
        // to which a pointer to the base class does not convert. The cast in the other branch
        // holds since only frames and labels are created above.
        twin.release();
        found->InsertPictureDef(std::unique_ptr<TPictureDef>(frame), -1);
    } else {
        found->InsertLabelDef(std::unique_ptr<TLabelDef>(static_cast<TLabelDef*>(twin.release())), -1);
    }
    return true;
}

} // namespace woc
