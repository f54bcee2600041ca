/*
 * Implements an area that carries a background photo, picture frames, labels, decorations, cut
 * rectangles and an optional vector panel. Attributes, cut areas and the panel go through ReadXML
 * and WriteXML; LoadFrom and InternalSaveTo call these first and then handle the child elements.
 * Assign copies an area and is the first step of AssignLayout. InsertPictureDef, InsertLabelDef
 * and their delete counterparts set ownership and tell the callbacks, while code that works on the
 * lists directly tells nobody. Several answers depend on the page, which is looked up through
 * Owner and can be missing. RecordElementOrder has to run before RestoreElementOrder, or there is
 * no order to go back to.
 */
#include "model/pages/print_def.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/ui/file_usage_db.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/formats/picture_budget.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/deco_def.h"
#include "model/elements/picture_mask.h"
#include "model/elements/vector_graphic.h"
#include "model/pages/page_def.h"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <atomic>

namespace woc {

namespace {

// InsertLabelDef copies this value into the label it inserts. A later change of the mode does not
// reach labels that are already in a list.
std::atomic<uint8_t> g_applicationBiDiMode{0};

// The position in this table is the value of LayoutVariant. Entry 0 stands for no variant and is
// not written. The bound 5 in ReadXML and WriteXML is the length of this table, so a new name
// needs all three places changed.
const char* const kLayoutVariantNames[] = {"", "default_symmetric", "withtext_symmetric", "experimental", "relaxed"};

} // namespace

uint8_t GetApplicationBiDiMode()
{
    return g_applicationBiDiMode.load();
}

void SetApplicationBiDiMode(uint8_t mode)
{
    g_applicationBiDiMode.store(mode);
}

TPrintDef::TPrintDef(TModelObject* owner) : TAreaDef(owner) {}

TPrintDef::~TPrintDef() = default;

// ---- XML ----

void TPrintDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    try {
        TAreaDef::ReadXML(node, version);
        const QByteArray variant = GetAttrStrDef(node, "layout_variant", {});
        // A missing or unknown name ends up as 0. Case does not matter: "Relaxed" matches the last
        // entry and gives 4.
        LayoutVariant = 0;
        for (uint8_t i = 1; i < 5; ++i) {
            if (variant.compare(kLayoutVariantNames[i], Qt::CaseInsensitive) == 0)
                LayoutVariant = i;
        }
        WizardExclusive = GetAttrBoolDef(node, "wizard_exclusive", false);
        ExcludeFromWizard = GetAttrBoolDef(node, "exclude_from_wizard", false);
        BackendPictureUnit = GetAttrBoolDef(node, "backend_picture_unit", false);
        IsNettoLayout = GetAttrBoolDef(node, "is_netto_layout", false);
        IsDefaultLayout = GetAttrBoolDef(node, "is_default_layout", false);
        // -1 means that the area has no layout id; WriteXML leaves the attribute out for negative
        // values, so the default comes back on reload.
        LayoutId = GetAttrIntDef(node, "layout_id", -1);
        RightToLeftCover = GetAttrBoolDef(node, "right_to_left_cover", false);
        // Comma texts: an item with a blank or a comma is quoted, so "new york" stays one keyword.
        Keywords = CommaTextToKeywords(GetAttrWideStrDef(node, "keywords", {}));
        ExclusiveProductIds = CommaTextToKeywords(GetAttrWideStrDef(node, "exclusive_product_ids", {}));
        OstrevoCreated = GetAttrBoolDef(node, "ostrevo_created", false);
        BrPAr = float(GetAttrIntDef(node, "br_p_ar", 0));
        OstrevoEnabled = GetAttrBoolDef(node, "ostrevo_enabled", false);
        // The default is true here, unlike the other flags, so a node without the attribute has a
        // background. WriteXML therefore writes it just for false.
        HasBackground = GetAttrBoolDef(node, "has_background", true);
        FinishedInFreePageMode = GetAttrBoolDef(node, "finished_in_free_page_mode", false);
        if (node.HasChildNodes()) {
            // The writer puts the cut areas together, from the first "cut_area" on.
            TXMLNode child = node.FindChild("cut_area");
            // The walk runs on to the last sibling and does not look at node names. Elements
            // without a "type" attribute are passed over, which is how other children after the
            // cut areas are ignored.
            for (; !child.IsNull(); child = child.NextSibling()) {
                if (!child.IsElement() || !child.HasAttribute("type"))
                    continue;
                const QByteArray name = GetAttrStrDef(child, "type", {});
                uint8_t type = 0;
                // An unknown type name ends the whole read with an exception instead of dropping
                // the one cut area.
                if (!ParseCutType(name, type))
                    throw EWOCException::CreateCode(kErrorGeneral, "TPhotoBookDef.ReadXML", "Unknown Cuttype " + name);
                // GetCutRect makes the rectangle if the slot is still empty, so reading needs no
                // separate creation step.
                GetCutRect(type)->FromXML(child);
            }
            const TXMLNode panel = node.FindChild("vector_panel_def");
            if (!panel.IsNull()) {
                VectorPanel = std::make_unique<TVectorPanelDef>(this);
                VectorPanel->ReadXML(panel, version);
            }
        }
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPrintDef.ReadXML");
    }
}

void TPrintDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    try {
        TAreaDef::WriteXML(node, writeVersion);
        // The range check keeps the table access in bounds. A value of 0 or beyond the table
        // writes no attribute and is read back as 0.
        if (LayoutVariant > 0 && LayoutVariant < 5)
            SetAttrStr(node, "layout_variant", kLayoutVariantNames[LayoutVariant]);
        SetAttrBool(node, "wizard_exclusive", WizardExclusive, true);
        SetAttrBool(node, "exclude_from_wizard", ExcludeFromWizard, true);
        SetAttrBool(node, "backend_picture_unit", BackendPictureUnit, true);
        SetAttrBool(node, "is_netto_layout", IsNettoLayout, true);
        // Written when not at its default, so that a reload keeps it.
        SetAttrBool(node, "is_default_layout", IsDefaultLayout, true);
        if (LayoutId >= 0)
            SetAttrInt(node, "layout_id", LayoutId);
        SetAttrBool(node, "right_to_left_cover", RightToLeftCover, true);
        SetAttrWideStr(node, "keywords", KeywordsToCommaText(Keywords), true);
        SetAttrWideStr(node, "exclusive_product_ids", KeywordsToCommaText(ExclusiveProductIds), true);
        // An empty slot is a cut type this area does not have; it leaves no node behind.
        for (const auto& rect : CutRects) {
            if (rect)
                rect->ToXML(node);
        }
        SetAttrBool(node, "ostrevo_created", OstrevoCreated, true);
        SetAttrFloat(node, "br_p_ar", BrPAr, 2, true);
        SetAttrBool(node, "ostrevo_enabled", OstrevoEnabled, true);
        SetAttrBool(node, "finished_in_free_page_mode", FinishedInFreePageMode, true);
        // A layout without a background stays so after save and reload.
        if (!HasBackground)
            SetAttrBool(node, "has_background", false);
        if (VectorPanel)
            VectorPanel->WriteXML(node, false);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPrintDef.WriteXML");
    }
}

void TPrintDef::InternalSaveTo(const TXMLNode& node, const TSaveParams& params)
{
    try {
        WriteXML(node, params.WriteVersion);
        // The children get parameters derived from the area's own ones, not the same set; the
        // flags tested below still come from the original params.
        const TSaveParams children = ChildSaveParams(params);
        // A background whose file is away (a drive not mounted) keeps its node, as a frame's
        // photo does; only an area without any background photo writes none.
        if (Photo->Valid || !Photo->File.isEmpty())
            Photo->InternalSaveTo(TXMLNode(node).AddChild("photo_def"), children);
        // With bit 0x4 set, frames that do not touch the print area are left out of the file.
        // Labels and decorations are not filtered by it.
        const bool printReady = params.TransferFlags & 0x4;
        for (int i = 0; i < PictureDefs.Count(); ++i) {
            // An abort must not pass for a complete file: the document keeps its previous one.
            if (QueryAbort())
                throw EWOCException::CreateCode(kErrorGeneral, "ProductDef.TPrintDef.InternalSaveTo", "save aborted");
            TPictureDef* frame = PictureDefs.GetItem(i);
            // Template copies are left out, here and for the labels below, so that a reload brings
            // back only the area's own elements.
            if (frame->TemplateCopy)
                continue;
            if (printReady && !frame->IntersectsPrintArea())
                continue;
            frame->InternalSaveTo(TXMLNode(node).AddChild("picture_def"), children);
        }
        for (int i = 0; i < LabelDefs.Count(); ++i) {
            TLabelDef* label = LabelDefs.GetItem(i);
            if (!label->TemplateCopy)
                label->InternalSaveTo(TXMLNode(node).AddChild("label_def"), children);
        }
        for (int i = 0; i < Decorations.Count(); ++i)
            Decorations.GetItem(i)->InternalSaveTo(TXMLNode(node).AddChild("deco_def"), children);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPrintDef.InternalSaveTo");
    }
}

// Gives an empty area with the new owner; nothing is copied until Assign is called on it. Copying
// code can thus make an object of the right class while knowing only the base type.
std::unique_ptr<TSizeDef> TPrintDef::Create(TModelObject* owner) const
{
    return std::make_unique<TPrintDef>(owner);
}

bool TPrintDef::CollectMissingFiles(QStringList* files)
{
    // Every element is asked, so that the list gets every missing file.
    bool missing = Photo->CollectMissingFiles(files);
    // The call stands to the left of the "or" on purpose: with missing first, short-circuit
    // evaluation would skip the remaining frames after the first hit.
    for (int i = 0; i < PictureDefs.Count(); ++i)
        missing = PictureDefs.GetItem(i)->CollectMissingFiles(files) || missing;
    return missing;
}

int TPrintDef::CountPictureFiles()
{
    int count = Photo->CountPictureFiles();
    for (int i = 0; i < PictureDefs.Count(); ++i)
        count += PictureDefs.GetItem(i)->CountPictureFiles();
    return count;
}

void TPrintDef::Assign(const TSizeDef* source, uint32_t flags)
{
    // Copying an area onto itself has to stop here, because the code below clears the own lists
    // before it reads the source's.
    if (!source || source == this)
        return;
    const auto* area = dynamic_cast<const TPrintDef*>(source);
    // A source of another class shares only the base part, so the elements of this area stay as
    // they are.
    if (!area) {
        TAreaDef::Assign(source, flags);
        return;
    }
    // The geometry is set ahead of the children, so callbacks fired by the inserts below already
    // see the new size.
    HCenter = area->HCenter;
    VCenter = area->VCenter;
    HSize = area->HSize;
    VSize = area->VSize;
    Tag = area->Tag;
    RightToLeftCover = area->RightToLeftCover;

    ClearLabelDefs();
    for (int i = 0; i < area->LabelDefs.Count(); ++i) {
        auto label = std::make_unique<TLabelDef>(this);
        // The label is filled before it is inserted, because InsertLabelDef then replaces the
        // copied BiDiMode with the application's. In the other order the source's mode would win.
        label->Assign(area->LabelDefs.GetItem(i), flags);
        InsertLabelDef(std::move(label), -1);
    }
    // This has to run before ClearPictureDefs below, which destroys the frames that own the masks.
    // It writes into the source's frames, so the source is changed although it is passed as const.
    // Names match without regard to case: a mask on "Photo1" goes to each source frame called
    // "photo1". Frames without a name are skipped.
    if (flags & afPhotoOnlyWhenEmpty) {
        // Named frames hand their masks to the source's frames of the same name.
        for (int i = 0; i < PictureDefs.Count(); ++i) {
            const TPictureDef* own = PictureDefs.GetItem(i);
            if (own->Name.isEmpty())
                continue;
            for (int j = 0; j < area->PictureDefs.Count(); ++j) {
                TPictureDef* other = area->PictureDefs.GetItem(j);
                if (other->Name.compare(own->Name, Qt::CaseInsensitive) == 0)
                    other->SetPictureMask(own->PictureMask.get());
            }
        }
    }
    ClearPictureDefs(false);
    for (int i = 0; i < area->PictureDefs.Count(); ++i) {
        const TPictureDef* sourceFrame = area->PictureDefs.GetItem(i);
        // Create lets the source frame choose the class of the copy. For a moment made and frame
        // both point to the same object: if the cast fails, made still frees it; if it succeeds,
        // made must let go, or the object would be deleted twice.
        std::unique_ptr<TSizeDef> made = sourceFrame->Create(this);
        std::unique_ptr<TPictureDef> frame(dynamic_cast<TPictureDef*>(made.get()));
        if (!frame)
            continue;
        made.release();
        // The raw pointer is kept because the list takes over ownership in the next step. Unlike
        // the labels, a frame is filled after the insert, when it already has its owner and its
        // place in the list; an insert callback therefore sees it still unfilled.
        TPictureDef* raw = frame.get();
        InsertPictureDef(std::move(frame), -1);
        raw->Assign(sourceFrame, flags);
    }
    // The setter is used instead of the field, so a source that is enabled cannot switch this area
    // on when CanEnableOstrevo refuses; the old value then stays.
    SetOstrevoEnabled(area->OstrevoEnabled);
    LayoutIndex = area->LayoutIndex;
    ListIndex = area->ListIndex;
    LayoutId = area->LayoutId;
    LayoutVariant = area->LayoutVariant;
    WizardExclusive = area->WizardExclusive;
    ExcludeFromWizard = area->ExcludeFromWizard;
    CascadeCount = area->CascadeCount;
    CascadeOffset = area->CascadeOffset;
    HasBackground = area->HasBackground;
    // With afSkipIdentity set, this area keeps these settings and its own callbacks.
    if (!(flags & afSkipIdentity)) {
        FinishedInFreePageMode = area->FinishedInFreePageMode;
        SharedImageOptimization = area->SharedImageOptimization;
        BackendPictureUnit = area->BackendPictureUnit;
        // Bit 0x100 keeps the callbacks of this area while the settings above are still copied.
        // Because the callbacks are taken over this late, the inserts and deletes above were
        // reported to the old ones.
        if (!(flags & 0x100)) {
            OnPictureDefInserted = area->OnPictureDefInserted;
            OnLabelDefInserted = area->OnLabelDefInserted;
            OnPictureDefDeleted = area->OnPictureDefDeleted;
            OnLabelDefDeleted = area->OnLabelDefDeleted;
            OnChange = area->OnChange;
        }
    }
    IsNettoLayout = area->IsNettoLayout;
    // Only the types present in the source are copied. A cut rectangle that exists just here is
    // left alone, as is the vector panel when the source has none.
    for (uint8_t type = 0; type < kCutTypeCount; ++type) {
        if (const TCutRect* rect = area->CutRects[type].get())
            GetCutRect(type)->Assign(*rect);
    }
    if (area->VectorPanel) {
        VectorPanel = std::make_unique<TVectorPanelDef>(this);
        VectorPanel->Assign(area->VectorPanel.get(), 3);
    }
    TAreaDef::Assign(source, flags);
}

void TPrintDef::LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check)
{
    try {
        ReadXML(node, version);
        const TXMLNode photo = node.FindChild("photo_def");
        if (!photo.IsNull())
            Photo->LoadFrom(photo, folder, version, check);
        // Swaps part of the background's file name. With the old pattern "blue" and the new one
        // "red", "blue_sky.jpg" becomes "red_sky.jpg". An empty old pattern is ruled out because
        // QString::replace would match it at each position, and an unchanged name does not load
        // the photo again.
        if (node.HasAttribute("oldpattern") && node.HasAttribute("newpattern")) {
            const QString oldText = node.GetAttribute("oldpattern");
            const QString newText = node.GetAttribute("newpattern");
            const TPageDef* page = GetPageDef();
            const bool fitInside = page && page->IsFitInsideLayoutMode();
            QString name = Photo->File;
            if (!name.isEmpty() && !oldText.isEmpty()) {
                name.replace(oldText, newText);
                if (name != Photo->File) {
                    Photo->SetPhotoFile(name, name, false, QString(), fitInside ? paInsideFit : paOutsideDefault,
                                        false);
                    if (fitInside)
                        Photo->SourceFileName = name;
                }
            }
        }
        // The attributes and the background are in place by now, so the elements are read into an
        // area that already has its size.
        ClearPictureDefs(false);
        for (TXMLNode child = node.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
            if (!child.IsElement())
                continue;
            const QByteArray name = child.NodeName();
            if (name == "picture_def") {
                auto frame = std::make_unique<TPictureDef>(this);
                frame->LoadFrom(child, folder, version, check);
                // Elements go straight into the lists while loading, so no insert callback fires.
                // For labels this also means that the application's BiDiMode is not written over
                // what the label has loaded.
                PictureDefs.Insert(std::move(frame));
            } else if (name == "deco_def") {
                auto deco = std::make_unique<TDecoDef>(this);
                deco->LoadFrom(child, folder, version, check);
                Decorations.Add(std::move(deco));
            }
        }
        // Labels are gathered in a second pass over the same children. How frames and labels
        // alternate in the file is of no importance, since each kind has its own list.
        ClearLabelDefs();
        for (TXMLNode child = node.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
            if (child.IsElement() && child.NodeName() == "label_def") {
                auto label = std::make_unique<TLabelDef>(this);
                label->LoadFrom(child, folder, version, check);
                LabelDefs.Insert(std::move(label));
            }
        }
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPrintDef.LoadFrom");
    }
}

bool TPrintDef::HasContent() const
{
    // The labels copied from the document elements (page numbers) are on every page: they are
    // not what the customer put there, or no page of a numbered book would ever be empty.
    for (int i = 0; i < LabelDefs.Count(); ++i) {
        if (!LabelDefs.GetItem(i)->TemplateCopy && LabelDefs.GetItem(i)->HasContent())
            return true;
    }
    // The background is not looked at, so an area with nothing but a background photo has no
    // content. IsEmpty can take it into account.
    for (int i = 0; i < PictureDefs.Count(); ++i) {
        if (PictureDefs.GetItem(i)->HasContent())
            return true;
    }
    return false;
}

// Kind 2 concerns the background alone, and its answer is final even when nothing is found. For
// other kinds the labels are searched before the frames and the first hit wins.
TSizeDef* TPrintDef::FindElementWithWarning(uint8_t kind)
{
    if (kind == 2)
        return Photo->FindElementWithWarning(kind);
    for (int i = 0; i < LabelDefs.Count(); ++i) {
        if (TSizeDef* found = LabelDefs.GetItem(i)->FindElementWithWarning(kind))
            return found;
    }
    for (int i = 0; i < PictureDefs.Count(); ++i) {
        if (TSizeDef* found = PictureDefs.GetItem(i)->FindElementWithWarning(kind))
            return found;
    }
    return nullptr;
}

// An area is its own reference. The cast is needed because the method is const but hands out a
// pointer through which the area can be changed.
TSizeDef* TPrintDef::GetReferenceArea() const
{
    return const_cast<TPrintDef*>(this);
}

// Gives the position within the page, or -1 for an area without a page. This is computed on the
// spot and is independent of the ListIndex field.
int TPrintDef::GetListIndex() const
{
    const TPageDef* page = GetPageDef();
    return page ? page->PrintDefs.IndexOf(this) : -1;
}

// With freeElements the frames and labels are removed altogether; without it they stay and are
// only asked to clear their own photos. The loops run backwards so that a deletion does not shift
// the indexes still to come. The deletions fire no callbacks.
void TPrintDef::ClearPhoto(bool freeElements)
{
    TAreaDef::ClearPhoto(freeElements);
    for (int i = PictureDefs.Count() - 1; i >= 0; --i) {
        if (freeElements)
            PictureDefs.Delete(i);
        else
            PictureDefs.GetItem(i)->ClearPhoto(false);
    }
    for (int i = LabelDefs.Count() - 1; i >= 0; --i) {
        if (freeElements)
            LabelDefs.Delete(i);
        else
            LabelDefs.GetItem(i)->ClearPhoto(false);
    }
}

// Assign can copy the callbacks, so a copy may report to the same listeners as its source. This
// cuts the area, its frames, its labels and the panel off from them.
void TPrintDef::DetachOnChange()
{
    TAreaDef::DetachOnChange();
    OnPictureDefInserted = nullptr;
    OnLabelDefInserted = nullptr;
    OnPictureDefDeleted = nullptr;
    OnLabelDefDeleted = nullptr;
    for (int i = 0; i < PictureDefs.Count(); ++i)
        PictureDefs.GetItem(i)->DetachOnChange();
    for (int i = 0; i < LabelDefs.Count(); ++i)
        LabelDefs.GetItem(i)->DetachOnChange();
    if (VectorPanel)
        VectorPanel->DetachOnChange();
}

// BackendPictureUnit is the precondition. It is overruled only on a page in fixed layout mode when
// the area has no label: one label there is enough to give true again, and so is having no page.
bool TPrintDef::IsTransferredWhole() const
{
    if (!BackendPictureUnit)
        return false;
    const TPageDef* page = GetPageDef();
    return !(page && page->HasFixedLayoutMode() && LabelDefs.Count() == 0);
}

// ---- Queries ----

TPageDef* TPrintDef::GetPageDef() const
{
    // The owner is asked on each call and nothing is cached, so the answer follows a change of
    // owner. Callers have to cope with null.
    return Owner ? Owner->AsPageDef() : nullptr;
}

TMultiPageDef* TPrintDef::GetDocument() const
{
    const TPageDef* page = GetPageDef();
    return page ? page->GetDocument() : nullptr;
}

bool TPrintDef::IsCollagePage() const
{
    const TPageDef* page = GetPageDef();
    return page && page->Collage;
}

bool TPrintDef::CanChangeBackground() const
{
    const TPageDef* page = GetPageDef();
    // An area without a page may be changed freely. The test uses the page's FixedLayout field,
    // not HasFixedLayoutMode, which HasFixedLayoutPage asks.
    return !page || !page->FixedLayout;
}

bool TPrintDef::HasFixedLayoutPage() const
{
    const TPageDef* page = GetPageDef();
    return page && page->HasFixedLayoutMode();
}

// The field alone does not decide: a page with FixedLayout hides the setting without clearing it,
// so it counts again once the page is no longer fixed.
bool TPrintDef::IsOstrevoEnabled() const
{
    const TPageDef* page = GetPageDef();
    return OstrevoEnabled && !(page && page->FixedLayout);
}

// A frame counts as filled once its photo names a file, whether or not that file can be found.
// Frames without a photo leave the area empty, and so do template labels such as page numbers.
bool TPrintDef::IsEmpty(bool ignoreBackground) const
{
    if (!ignoreBackground && !Photo->File.isEmpty())
        return false;
    for (int i = 0; i < PictureDefs.Count(); ++i) {
        if (!PictureDefs.GetItem(i)->Photo->File.isEmpty())
            return false;
    }
    for (int i = 0; i < LabelDefs.Count(); ++i) {
        if (!LabelDefs.GetItem(i)->TemplateCopy && LabelDefs.GetItem(i)->HasContent())
            return false;
    }
    return true;
}

int TPrintDef::CountFilledPictureDefs() const
{
    int count = 0;
    for (int i = 0; i < PictureDefs.Count(); ++i)
        count += PictureDefs.GetItem(i)->Photo->File.isEmpty() ? 0 : 1;
    return count;
}

// Filled and empty frames add up to the whole list: with five frames of which two name a file, the
// result is 3.
int TPrintDef::CountEmptyPictureDefs() const
{
    return PictureDefs.Count() - CountFilledPictureDefs();
}

bool TPrintDef::HasCutRects() const
{
    return std::any_of(CutRects.begin(), CutRects.end(), [](const auto& rect) { return rect != nullptr; });
}

TLabelDef* TPrintDef::GetFirstAutoTextLabel() const
{
    for (int i = 0; i < LabelDefs.Count(); ++i) {
        if (LabelDefs.GetItem(i)->AutoText != 0)
            return LabelDefs.GetItem(i);
    }
    return nullptr;
}

// The background is compared before the frames, so it wins when both use the file. Case is
// ignored. An empty name matches the first photo that has no file.
TPhotoDef* TPrintDef::FindPhotoByFileName(const QString& name) const
{
    if (Photo->File.compare(name, Qt::CaseInsensitive) == 0)
        return Photo.get();
    for (int i = 0; i < PictureDefs.Count(); ++i) {
        TPhotoDef* photo = PictureDefs.GetItem(i)->Photo.get();
        if (photo->File.compare(name, Qt::CaseInsensitive) == 0)
            return photo;
    }
    return nullptr;
}

double TPrintDef::GetDefaultElementSize() const
{
    // A third of the longer side, but at least 80. An area of 300 by 200 gives 99; one of 200 by
    // 150 would give 66 and is raised to 80.
    return std::max(0.33 * std::max(HSize, VSize), 80.0);
}

double TPrintDef::GetDefaultLabelWidth() const
{
    // A width of 400 gives 132, while 200 would give 66 and is raised to 100. The default height
    // follows from this value, so it cannot fall below 40.
    return std::max(0.33 * HSize, 100.0);
}

double TPrintDef::GetDefaultLabelHeight() const
{
    return 0.4 * GetDefaultLabelWidth();
}

double TPrintDef::GetPrintScale() const
{
    const auto properties = GetPhotoProductProperties();
    if (!properties)
        return 1;
    double outputWidth = 0;
    double outputHeight = 0;
    properties->GetOutputSize(this, HSize, VSize, outputWidth, outputHeight);
    // The output size may come in the other orientation, so its sides are swapped to match the
    // area before dividing. For an area of 200 by 100 and an output of 50 by 100, the swap makes
    // the output width 100 and the scale 2; without it the result would be 4.
    if ((outputWidth > outputHeight) != (HSize > VSize))
        std::swap(outputWidth, outputHeight);
    // An output width of zero would mean a division by zero, so the scale falls back to 1, as it
    // does without product properties.
    return outputWidth > 0 ? HSize / outputWidth : 1;
}

// ---- Element editing ----

int TPrintDef::InsertPictureDef(std::unique_ptr<TPictureDef> frame, int index)
{
    // Passing null asks for a new frame in the middle, half as large as the area: for 200 by 100
    // its centre is at 100, 50 and its size is 100 by 50.
    if (!frame) {
        frame = std::make_unique<TPictureDef>(this);
        frame->SetHCenter(HSize / 2);
        frame->SetVCenter(VSize / 2);
        frame->SetHSize(HSize / 2);
        frame->SetVSize(VSize / 2);
    }
    // The frame may have been made for another area, so the owner is set here and callers need not
    // care.
    frame->Owner = this;
    // Callers pass -1 as the index, so the position reported by the list is what the callback and
    // the caller get.
    const int at = PictureDefs.Insert(std::move(frame), index);
    if (OnPictureDefInserted)
        OnPictureDefInserted(this, at);
    return at;
}

int TPrintDef::InsertLabelDef(std::unique_ptr<TLabelDef> label, int index)
{
    if (!label)
        label = std::make_unique<TLabelDef>(this);
    label->Owner = this;
    // Overwrites whatever mode the label brought along. Code that wants another mode has to set it
    // after the insert.
    label->BiDiMode = GetApplicationBiDiMode();
    const int at = LabelDefs.Insert(std::move(label), index);
    if (OnLabelDefInserted)
        OnLabelDefInserted(this, at);
    return at;
}

void TPrintDef::DeletePictureDef(int index)
{
    // An index out of range is ignored without a callback.
    if (index < 0 || index >= PictureDefs.Count())
        return;
    // A linked picture must not go on naming the frame (the cover links to a page's photo).
    if (TMultiPageDef* document = GetDocument())
        ForgetFrameInReferences(document->PictureReferences, PictureDefs.GetItem(index));
    PictureDefs.Delete(index);
    // The callback comes after the removal: the index names the place where the frame was, and
    // GetItem(index) already gives the next one, if there is one.
    if (OnPictureDefDeleted)
        OnPictureDefDeleted(this, index);
}

void TPrintDef::DeleteLabelDef(int index)
{
    if (index < 0 || index >= LabelDefs.Count())
        return;
    LabelDefs.Delete(index);
    if (OnLabelDefDeleted)
        OnLabelDefDeleted(this, index);
}

// Goes through DeletePictureDef, so references are cleaned up and each removal is reported.
// Working from the back keeps the remaining indexes valid. With keepFirst the loop stops at 1 and
// frame 0 survives.
void TPrintDef::ClearPictureDefs(bool keepFirst)
{
    for (int i = PictureDefs.Count() - 1; i >= (keepFirst ? 1 : 0); --i)
        DeletePictureDef(i);
}

void TPrintDef::ClearLabelDefs()
{
    for (int i = LabelDefs.Count() - 1; i >= 0; --i)
        DeleteLabelDef(i);
}

// Deletes from the lists directly, so the delete callbacks stay silent. Both loops run backwards
// because a deletion moves the later elements down by one.
void TPrintDef::RemoveTransferSkipped()
{
    for (int i = LabelDefs.Count() - 1; i >= 0; --i) {
        if (LabelDefs.GetItem(i)->SkipOnTransfer)
            LabelDefs.Delete(i);
    }
    for (int i = PictureDefs.Count() - 1; i >= 0; --i) {
        if (PictureDefs.GetItem(i)->SkipOnTransfer)
            PictureDefs.Delete(i);
    }
}

void TPrintDef::MoveElements(float dx, float dy)
{
    for (int i = 0; i < LabelDefs.Count(); ++i) {
        TLabelDef* label = LabelDefs.GetItem(i);
        label->SetHCenter(label->HCenter + dx);
        label->SetVCenter(label->VCenter + dy);
    }
    for (int i = 0; i < PictureDefs.Count(); ++i) {
        TPictureDef* frame = PictureDefs.GetItem(i);
        frame->SetHCenter(frame->HCenter + dx);
        frame->SetVCenter(frame->VCenter + dy);
    }
}

// The offset is up to the caller and is not derived from the new size. Widening from 200 to 210
// with an offset of 5 moves an element centred at 100 to 105, again the middle.
void TPrintDef::SetSizeShiftElements(double width, double height, const QPointF& offset)
{
    SetHSize(width);
    SetVSize(height);
    MoveElements(float(offset.x()), float(offset.y()));
}

// The copies are added behind the existing elements and are moved before the insert, so callbacks
// see the final position. The source must be another area, since the loops read its count while
// the lists here grow.
void TPrintDef::AppendElementsFrom(const TPrintDef* source, double dx, double dy)
{
    if (!source)
        return;
    for (int i = 0; i < source->PictureDefs.Count(); ++i) {
        auto frame = std::make_unique<TPictureDef>(this);
        frame->Assign(source->PictureDefs.GetItem(i), 3);
        frame->SetHCenter(frame->HCenter + dx);
        frame->SetVCenter(frame->VCenter + dy);
        InsertPictureDef(std::move(frame), -1);
    }
    for (int i = 0; i < source->LabelDefs.Count(); ++i) {
        auto label = std::make_unique<TLabelDef>(this);
        label->Assign(source->LabelDefs.GetItem(i), 3);
        label->SetHCenter(label->HCenter + dx);
        label->SetVCenter(label->VCenter + dy);
        InsertLabelDef(std::move(label), -1);
    }
    for (int i = 0; i < source->Decorations.Count(); ++i) {
        auto deco = std::make_unique<TDecoDef>(this);
        deco->Assign(source->Decorations.GetItem(i), 3);
        deco->SetHCenter(deco->HCenter + dx);
        deco->SetVCenter(deco->VCenter + dy);
        InsertDecoration(std::move(deco), -1);
    }
}

// Takes over the other area with its frames and labels, then clears the photos of these elements
// while keeping the elements themselves. With a null source Assign does nothing, but the photos of
// this area's own elements are still cleared.
void TPrintDef::AssignLayout(const TPrintDef* source)
{
    Assign(source, 3);
    for (int i = 0; i < PictureDefs.Count(); ++i)
        PictureDefs.GetItem(i)->ClearPhoto(false);
    for (int i = 0; i < LabelDefs.Count(); ++i)
        LabelDefs.GetItem(i)->ClearPhoto(false);
}

void TPrintDef::ResetTransparency()
{
    for (int i = 0; i < PictureDefs.Count(); ++i)
        PictureDefs.GetItem(i)->SetTransparency(0);
}

void TPrintDef::SetMaskForAllFrames(const TPictureMask* mask)
{
    for (int i = 0; i < PictureDefs.Count(); ++i)
        PictureDefs.GetItem(i)->SetPictureMask(mask);
}

void TPrintDef::SetSharedImageOptimization(bool flag)
{
    for (int i = 0; i < PictureDefs.Count(); ++i)
        PictureDefs.GetItem(i)->Photo->SetBackendImageOptimization(flag);
    Photo->SetBackendImageOptimization(flag);
}

void TPrintDef::UpdateAutoTexts(const QDate& date)
{
    for (int i = 0; i < LabelDefs.Count(); ++i)
        LabelDefs.GetItem(i)->UpdateAutoText(date);
}

void TPrintDef::SetBackgroundPhoto(const QString& file)
{
    // A fixed layout keeps its background; the call then has no effect and reports nothing.
    if (!CanChangeBackground())
        return;
    if (file.isEmpty())
        Photo->ClearPhoto();
    else
        Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
    // The fit runs for the page as a whole and after clearing too, because a change in one area
    // can affect the others.
    if (TPageDef* page = GetPageDef())
        page->FitBackgroundPhotos();
}

QString TPrintDef::SetBackgroundScale(const QString& file, double factor)
{
    Q_UNUSED(file);
    TPageDef* page = GetPageDef();
    bool shared = false;
    // When the first two areas of a page name the same background file, the picture is treated as
    // common to the page, and the scaled file is given to each of its areas further down.
    if (page && page->PrintDefs.Count() >= 2) {
        shared = page->PrintDefs.GetItem(0)->Photo->File.compare(page->PrintDefs.GetItem(1)->Photo->File,
                                                                 Qt::CaseInsensitive)
                 == 0;
    }
    QString result;
    // Without a valid background there is nothing to scale, and the empty result tells the caller
    // so.
    if (!Photo->Valid)
        return result;
    bool temporary = false;
    // A factor of exactly 1 goes back to the original file and writes no temporary one.
    if (factor != 1) {
        result = MakeTempFileName(QStringLiteral("*.jpg"));
        // Scaling starts from OriginalFileName, not from the file in use, and the apply step
        // passes that name on. Factors therefore do not pile up: 0.5 followed by 0.8 gives 0.8 of
        // the original, not 0.4.
        QImageReader reader(Photo->OriginalFileName);
        // The orientation stored in the picture has to be applied to the pixels now, because the
        // new JPEG is written from the pixels alone.
        reader.setAutoTransform(true);
        QImage image = ReadPictureWithinBudget(reader);
        if (image.isNull())
            throw EWOCException::CreateCode(kErrorLoadImage, "ProductDef.TPrintDef.SetBackgroundScale", {},
                                            Photo->OriginalFileName);
        // At least one pixel is kept per side, since scaling to an empty size gives a null image.
        // A strip of 1000 by 3 at 0.1 would round to 100 by 0 and becomes 100 by 1.
        const QSize size(std::max(1, int(std::lround(image.width() * factor))),
                         std::max(1, int(std::lround(image.height() * factor))));
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImageWriter writer(result, "jpg");
        writer.setQuality(90);
        if (!writer.write(image))
            throw EWOCException::CreateCode(kErrorSaveImage, "ProductDef.TPrintDef.SetBackgroundScale", {}, result);
        temporary = true;
    } else {
        result = Photo->OriginalFileName;
    }
    // Photos are changed only from here on, so a failed read or write above leaves them as they
    // were. Each photo keeps its own original name, source name and alignment.
    auto apply = [&](TPrintDef* area) {
        TPhotoDef* photo = area->Photo.get();
        photo->SetPhotoFile(result, photo->OriginalFileName, temporary, photo->SourceFileName,
                            photo->DeterminePosAlign(), false);
    };
    // shared can be true only with a page, so page needs no further check here.
    if (shared) {
        for (int i = 0; i < page->PrintDefs.Count(); ++i)
            apply(page->PrintDefs.GetItem(i));
    } else {
        apply(this);
    }
    if (page)
        page->FitBackgroundPhotos();
    return result;
}

void TPrintDef::SetOstrevoEnabled(bool value)
{
    // Switching off is possible at any time, switching on only if CanEnableOstrevo agrees. A
    // refused or unchanged value does not mark the document as changed.
    if (value == OstrevoEnabled || (value && !CanEnableOstrevo()))
        return;
    OstrevoEnabled = value;
    NotifyDocumentChanged();
}

// -1 means not set yet. The first index given stays, and later calls are ignored.
void TPrintDef::SetListIndexOnce(int32_t index)
{
    if (ListIndex == -1)
        ListIndex = index;
}

void TPrintDef::FileUsageChanged(const TFileUsageEntry& entry)
{
    // The original name is registered, not the file in use, so a temporary file made by
    // SetBackgroundScale does not show up as a used picture.
    if (!Photo->OriginalFileName.isEmpty())
        GetFileUsageDB()->AddUsage(Photo->OriginalFileName, entry);
    for (int i = 0; i < PictureDefs.Count(); ++i)
        PictureDefs.GetItem(i)->RegisterFileUsage(entry);
}

// Stores the present positions for a later RestoreElementOrder. Frames and labels are numbered
// separately, each from 0.
void TPrintDef::RecordElementOrder()
{
    for (int i = 0; i < PictureDefs.Count(); ++i)
        PictureDefs.GetItem(i)->SavedListIndex = i;
    for (int i = 0; i < LabelDefs.Count(); ++i)
        LabelDefs.GetItem(i)->SavedListIndex = i;
}

namespace {

// The order of a list by recorded index: 0, 1, 2 ... as long as they are found, then the elements
// not taken, in list order.
template <class List>
std::vector<int> RecordedOrder(const List& list)
{
    // With the recorded indexes 2, 0, -1, 1 the search finds positions 1, 3 and 0, stops at index
    // 3, and then adds position 2, giving 1, 3, 0, 2.
    std::vector<int> order;
    std::vector<bool> taken(size_t(list.Count()), false);
    for (int wanted = 0;; ++wanted) {
        int found = -1;
        for (int i = 0; i < list.Count() && found < 0; ++i) {
            if (!taken[size_t(i)] && list.GetItem(i)->SavedListIndex == wanted)
                found = i;
        }
        // The first gap ends the search: with 0 and 2 recorded, the element with 2 is added by the
        // loop below, in list order. Of two elements with the same index the first is taken and
        // the other goes to the end. Each round takes one element, so the loop must end.
        if (found < 0)
            break;
        taken[size_t(found)] = true;
        order.push_back(found);
    }
    for (int i = 0; i < list.Count(); ++i) {
        if (!taken[size_t(i)])
            order.push_back(i);
    }
    return order;
}

} // namespace

// The elements are replaced by copies, so pointers to the old frames and labels are invalid
// afterwards. No insert or delete callback fires.
void TPrintDef::RestoreElementOrder()
{
    {
        TPictureDefList rebuilt;
        for (int index : RecordedOrder(PictureDefs)) {
            auto frame = std::make_unique<TPictureDef>(this);
            frame->Assign(PictureDefs.GetItem(index), 3);
            // The recorded position is used up. Another restore without a new RecordElementOrder
            // finds no index 0 and leaves the order as it is.
            frame->SavedListIndex = -1;
            rebuilt.Insert(std::move(frame));
        }
        // The old frames may go only now, since the copies were filled from them. Taking the front
        // element out of the rebuilt list again and again keeps its order.
        PictureDefs.Clear();
        while (rebuilt.Count() > 0)
            PictureDefs.Insert(rebuilt.Extract(0));
    }
    {
        TLabelDefList rebuilt;
        for (int index : RecordedOrder(LabelDefs)) {
            auto label = std::make_unique<TLabelDef>(this);
            label->Assign(LabelDefs.GetItem(index), 3);
            label->SavedListIndex = -1;
            rebuilt.Insert(std::move(label));
        }
        LabelDefs.Clear();
        while (rebuilt.Count() > 0)
            LabelDefs.Insert(rebuilt.Extract(0));
    }
}

// Asking for a valid type creates the rectangle when it is missing, after which HasCutRects gives
// true and WriteXML writes it. Use FindCutRect just to look. The area owns the result, and it is
// null only for a type out of range.
TCutRect* TPrintDef::GetCutRect(uint8_t type)
{
    if (type >= kCutTypeCount)
        return nullptr;
    if (!CutRects[type])
        CutRects[type] = std::make_unique<TCutRect>(type);
    return CutRects[type].get();
}

TCutRect* TPrintDef::FindCutRect(uint8_t type) const
{
    return type < kCutTypeCount ? CutRects[type].get() : nullptr;
}

// Replaces and frees the former rectangle, so pointers to it become invalid. Null empties the
// slot. With a type out of range the rectangle passed in is destroyed.
void TPrintDef::SetCutRect(uint8_t type, std::unique_ptr<TCutRect> rect)
{
    if (type < kCutTypeCount)
        CutRects[type] = std::move(rect);
}

// The rectangles in the array stay with the caller; the area gets clones. A null entry leaves the
// slot here untouched. isLeft matters only for a single inner page: a cover takes front, back and
// spine, and a double page takes both inner sides whatever isLeft says.
void TPrintDef::AssignCutRects(const std::array<TCutRect*, kCutTypeCount>& rects, bool isCover, bool isLeft)
{
    auto take = [&](uint8_t type) {
        if (rects[type])
            CutRects[type] = rects[type]->Clone();
    };
    if (isCover) {
        take(ctCoverFront);
        take(ctCoverBack);
        take(ctCoverSpine);
    } else if (IsDoublePage()) {
        take(ctInnerLeft);
        take(ctInnerRight);
    } else if (isLeft) {
        take(ctInnerLeft);
    } else {
        take(ctInnerRight);
    }
}

// Frees the rectangles and invalidates pointers obtained from GetCutRect or FindCutRect. The slots
// remain and can be filled again.
void TPrintDef::FreeCutRects()
{
    for (auto& rect : CutRects)
        rect.reset();
}

} // namespace woc
