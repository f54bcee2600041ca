/*
 * Builds a one-photo print document and fits the photo to the paper. AutoSelectFitting corrects
 * the mode and target ratio for the product and calls SetFitting, which may first switch to a
 * better format and then has ApplyFittingLayout write the sizes of page, print area, frame and
 * photo. The preview, the ratio test and the quality rating read those sizes, so they are current
 * only after a layout. In extended editing mode GetFirstPictureDef answers null, and the methods
 * that depend on it leave the document alone or return a neutral value.
 */
#include "app/cart/print_cart_item.h"

#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/current_settings.h"
#include "app/core/woc_app.h"
#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/files/image_utils.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace woc {

namespace {

constexpr char kSaveToTag[] = "WOCProdCls_2_0.TPrintCartItemData.SaveTo";
constexpr char kLoadFromTag[] = "WOCProdCls_2_0.TPrintCartItemData.LoadFrom";

const TSettingsList* AppSettings()
{
    // Null without an application object; callers then fall back to their built-in defaults.
    const TWOCApp* app = GetWOCApp();
    return app ? &app->Settings : nullptr;
}

// A Boolean attribute of a cart node: "-1"/"1"/"0" or "true"/"false" in any case; the default
// when it is missing or unreadable.
bool ReadCartBool(const TXMLNode& node, const QByteArray& name, bool def)
{
    try {
        return GetAttrBoolDef(node, name, def);
    } catch (const std::exception&) {
        return def;
    }
}

} // namespace

QByteArray GetPrintFittingOptionName(int mode)
{
    switch (mode) {
    case pfoAddBorders:
        return "pfoAddBorders";
    case pfoCut:
        return "pfoCut";
    case pfoCutPaper:
        return "pfoCutPaper";
    default:
        return "pfoBackend";
    }
}

// ---- TFileWrapperCounter ----

TFileWrapperCounter::TFileWrapperCounter(const QString& fileName) : Wrapper(std::make_unique<TFileWrapper>(fileName))
{
}

// Defined here because the header only declares TFileWrapper, and unique_ptr needs the full type
// to delete it.
TFileWrapperCounter::~TFileWrapperCounter() = default;

TFileWrapperCounter* TFileWrapperCounter::Create(const QString& fileName)
{
    // The count starts at 0, so the counter is freed only after someone has taken it with
    // SetFileCounter and given it back.
    return new TFileWrapperCounter(fileName);
}

QString TFileWrapperCounter::GetFileName() const
{
    if (!Wrapper)
        throw EWOCException::CreateCode(kErrorGeneral, "WOCProdCls_2_0.TFWC_GFN");
    // The working file wins; the original name serves as long as there is no working file.
    return Wrapper->WorkFileName.isEmpty() ? Wrapper->FileName : Wrapper->WorkFileName;
}

// The pointer must not be used after this call unless the caller holds another count. The old
// count is compared, so a release at 0 frees the counter too.
void TFileWrapperCounter::Release()
{
    // The counter owns itself: the last user frees it.
    if (Count-- <= 1)
        delete this;
}

// ---- TPrintCartItemData ----

TPrintCartItemData::TPrintCartItemData()
{
    Document = std::make_unique<TMultiPageDef>();
    // The page class the document reader makes, so that a reloaded item writes the same node.
    auto page = std::make_unique<TProductPageDef>(Document.get());
    // Raw pointers are taken before each move empties its unique_ptr, because the next level down
    // needs its parent.
    TPageDef* pagePtr = page.get();
    Document->InsertPage(std::move(page), -1);
    auto area = std::make_unique<TPrintDef>(pagePtr);
    area->BackendPictureUnit = true;
    TPrintDef* areaPtr = area.get();
    pagePtr->InsertPrintDef(std::move(area), -1);
    areaPtr->InsertPictureDef(std::make_unique<TPictureDef>(areaPtr), -1);
}

TPrintCartItemData::~TPrintCartItemData()
{
    // Gives back this item's count; without it the shared working copy would never be freed.
    SetFileCounter(nullptr);
    Document.reset();
}

std::unique_ptr<TPrintCartItemData> TPrintCartItemData::CreateCopy(const TPrintCartItemData& source)
{
    auto item = std::make_unique<TPrintCartItemData>();
    if (source.Document)
        item->Document->Assign(source.Document.get(), 0);
    item->OrderSequenceKey = source.OrderSequenceKey;
    item->Quantity = source.Quantity;
    item->UnitPrice = source.UnitPrice;
    item->Product = source.Product;
    item->SaveInAlbum = source.SaveInAlbum;
    // Taken through the getter, so a source in extended editing mode yields a copy with
    // pfoCutPaper. The sizes come with the copied document and no layout is run.
    item->FittingMode = source.GetFittingMode();
    item->TargetRatio = source.TargetRatio;
    return item;
}

TPrintDef* TPrintCartItemData::GetPrintArea() const
{
    TPageDef* page = Document ? Document->Pages.GetItem(0) : nullptr;
    return page ? page->PrintDefs.GetItem(0) : nullptr;
}

TPictureDef* TPrintCartItemData::GetFirstPictureDef() const
{
    if (ExtendedEditingMode)
        return nullptr;
    TPrintDef* area = GetPrintArea();
    return area ? area->PictureDefs.GetItem(0) : nullptr;
}

TAreaDef* TPrintCartItemData::GetPictureDef()
{
    if (ExtendedEditingMode)
        return GetPrintArea();
    return GetFirstPictureDef();
}

int32_t TPrintCartItemData::GetPageCount()
{
    TAreaDef* frame = GetPictureDef();
    // A frame without a photo, or with one that is not valid, counts as no page.
    return frame && frame->Photo && frame->Photo->Valid ? 1 : 0;
}

bool TPrintCartItemData::RenderPreview()
{
    TPageDef* page = Document ? Document->Pages.GetItem(0) : nullptr;
    if (!page || page->GetHSize() <= 0 || page->GetVSize() <= 0)
        return false;
    const double w = page->GetHSize();
    const double h = page->GetVSize();
    // The smaller factor keeps the picture within 500 by 80 pixels. A page of 150 by 100 is scaled
    // by 0.8 to 120 by 80; one of 1000 by 100 is limited by its width and becomes 500 by 50.
    const double scale = std::min(500.0 / w, 80.0 / h);
    return DrawPreview(QRect(0, 0, int(std::nearbyint(w * scale)), int(std::nearbyint(h * scale))), 0x1FFFFFFF,
                       true, true);
}

bool TPrintCartItemData::IsAreaTransferredWhole(const TAreaDef&)
{
    return false;
}

void TPrintCartItemData::Validate()
{
    TCartItemData::Validate();
}

TPrintFittingOption TPrintCartItemData::GetFittingMode() const
{
    return ExtendedEditingMode ? pfoCutPaper : FittingMode;
}

QString TPrintCartItemData::GetPictureFileName() const
{
    TPictureDef* frame = GetFirstPictureDef();
    return frame && frame->Photo ? frame->Photo->File : QString();
}

void TPrintCartItemData::SetFileCounter(TFileWrapperCounter* counter)
{
    // Counted before the old one is released: handing an item its own counter must not free it.
    if (counter)
        counter->AddRef();
    if (FileCounter)
        FileCounter->Release();
    FileCounter = counter;
}

// ---- Fitting ----

void TPrintCartItemData::SetFitting(TPrintFittingOption mode)
{
    // The format is chosen before the layout, because the layout takes its sizes from Product. The
    // search compares against TargetRatio, so callers have to set that first.
    const TSettingsList* settings = AppSettings();
    // Any text in this setting turns the search on, even "0"; only an empty value leaves the
    // decision to the product.
    const bool adjusting = settings && !settings->Value("printsformatadjusting").isEmpty();
    if (Product && (adjusting || Product->SupportsCompatibleFormatSearch)) {
        TProductItem* better = FindFormatForRatio(GetCompatibleFormats());
        if (better && AllowFormatSwitch)
            SetProduct(better);
    }
    FittingMode = mode;
    // With pfoBackend the lab does the fitting, so the sizes in the document stay as they are.
    if (mode != pfoBackend)
        ApplyFittingLayout();
}

// The switch is turned back on when SetFitting throws as well, since otherwise later calls could
// no longer change the format. It is on afterwards even if it was off before.
void TPrintCartItemData::SetFittingKeepProduct(TPrintFittingOption mode)
{
    AllowFormatSwitch = false;
    try {
        SetFitting(mode);
    } catch (...) {
        AllowFormatSwitch = true;
        throw;
    }
    AllowFormatSwitch = true;
}

std::vector<TProductItem*> TPrintCartItemData::GetCompatibleFormats() const
{
    std::vector<TProductItem*> list;
    if (!Product)
        return list;
    TProductItem* root = RootOf(Product);
    if (!root->HasChildren())
        return list;
    const QByteArray fullId = Product->GetFullId();
    const TSettingsList* settings = AppSettings();
    const int32_t sensitivity = settings ? ReadIntSetting(*settings, "format_compare_sensitivity_mm", 5) : 5;
    for (int i = 0; i < root->Children->GetCount(); ++i) {
        // Looks up the same format path under each child of the root. The item's own product can
        // turn up here too; FindFormatForRatio leaves it out.
        TProductItem* p = TProductItem::ResolveProduct(root->Children->GetItem(i), fullId);
        if (!p)
            continue;
        // Without a virtual group the formats are matched by height, and the difference must stay
        // below the limit: at 5 mm, 102 goes with 100 but 105 does not. Otherwise membership of
        // the same virtual group decides and sizes play no part.
        if (Product->VirtualGroupId < 0) {
            if (std::fabs(p->GetHeightMM() - Product->GetHeightMM()) < sensitivity)
                list.push_back(p);
        } else if (p->VirtualGroupId == Product->VirtualGroupId) {
            list.push_back(p);
        }
    }
    return list;
}

TProductItem* TPrintCartItemData::FindFormatForRatio(const std::vector<TProductItem*>& list) const
{
    // TargetRatio is long side by short side while the catalogue ratio is the inverse: 1.5 looks
    // for about 0.667, which a format of 0.66 meets and one of 0.75 does not. A target of 0 means
    // no fixed ratio and accepts formats with a maximum width.
    const double wanted = TargetRatio != 0 ? 1.0 / TargetRatio : 0.0;
    const QByteArray own = Product ? Product->GetFullId() : QByteArray();
    TProductItem* answer = nullptr;
    for (TProductItem* p : list) {
        if (!p || p->GetFullId().compare(own, Qt::CaseInsensitive) == 0)
            continue;
        // The loop runs on after a hit, so the last match in the list wins.
        if (std::fabs(p->GetAspectRatio() - wanted) < 0.01 || (wanted == 0 && p->GetMaxWidthMM() != 0))
            answer = p;
    }
    return answer;
}

bool TPrintCartItemData::GroupHasVariableLengthFormats() const
{
    if (!Product)
        return false;
    const TProductItem* root = RootOf(Product);
    if (!root->HasChildList())
        return false;
    for (int i = 0; i < root->Children->GetCount(); ++i) {
        // Looks at the direct children only; a non-zero maximum width marks paper of variable
        // length.
        if (root->Children->GetItem(i)->GetMaxWidthMM() != 0)
            return true;
    }
    return false;
}

void TPrintCartItemData::AutoSelectFitting()
{
    if (!Product || FittingMode == pfoBackend)
        return;
    bool bordersAllowed;
    bool cutAllowed;
    // A product with its own fitting rules overrides the application settings. Without either,
    // cutting is allowed and borders are not.
    if (Product->FittingExplicit) {
        bordersAllowed = Product->FitInSupport;
        cutAllowed = Product->FillInSupport;
    } else {
        bordersAllowed = AppBoolSetting("printfitting_addborders_enabled", false);
        cutAllowed = AppBoolSetting("printfitting_cut_enabled", true);
    }
    const bool widthRange = Product->GetMaxWidthMM() != 0;
    // Paper of variable length is cut to the photo instead of adding borders or cutting the photo.
    // A ratio of 0.75 gives the target 1.333; a ratio of 0 gives the target 0, which lets the
    // photo's own shape set the length.
    if (widthRange && (FittingMode == pfoAddBorders || FittingMode == pfoCut)) {
        double r;
        if (Product->FittingExplicit) {
            r = Product->DefaultRatio;
        } else {
            const TSettingsList* settings = AppSettings();
            r = settings ? ReadFloatSetting(*settings, "print_fitting_force_ratio", 0) : 0;
        }
        TargetRatio = r != 0 ? float(1.0 / r) : 0.0f;
        SetFitting(pfoCutPaper);
        return;
    }
    // Paper of fixed length cannot be cut to the photo, so the mode falls back to cutting the
    // photo, or else to borders. If neither is allowed, only the target ratio changes and the mode
    // stays.
    if (!widthRange && FittingMode == pfoCutPaper) {
        const double aspect = Product->GetAspectRatio();
        TargetRatio = aspect != 0 ? float(1.0 / aspect) : 1.5f;
        if (cutAllowed)
            SetFitting(pfoCut);
        else if (bordersAllowed)
            SetFitting(pfoAddBorders);
        return;
    }
    const double aspect = Product->GetAspectRatio();
    // Only fixed formats get this far with pfoAddBorders. Those with a ratio of about 0.73 to 0.77
    // are cut instead of bordered.
    if (std::fabs(aspect - 0.75) <= 0.02 && FittingMode == pfoAddBorders) {
        TargetRatio = float(1.0 / aspect);
        SetFitting(pfoCut);
    }
}

void TPrintCartItemData::ApplyFittingLayout()
{
    if (ExtendedEditingMode || !Product)
        return;
    TPictureDef* frame = GetFirstPictureDef();
    TPrintDef* area = GetPrintArea();
    if (!frame || !area || !frame->Photo)
        return;
    TPhotoDef& photo = *frame->Photo;
    // Both pixel sizes are divisors further down, directly or through q, so a photo without them
    // gets no layout.
    if (photo.PixelWidth <= 0 || photo.PixelHeight <= 0)
        return;
    const double q = double(photo.PixelHeight) / photo.PixelWidth;
    // A square photo counts as landscape.
    const bool portrait = photo.PixelHeight > photo.PixelWidth;
    const double maxWidth = Product->GetMaxWidthMM();

    // 1. The frame takes the format, lying landscape.
    double fw = Product->GetWidthMM();
    double fh = Product->GetHeightMM();
    if (fh > fw)
        std::swap(fw, fh);
    // 2. The longest side.
    double pw = photo.HSize;
    double ph = photo.VSize;
    double longest;
    // A target ratio limits the length only on variable paper: with a short side of 100 and a
    // maximum of 300, the target 1.5 gives 150, while 4 would give 400 and is held at 300. In the
    // other branch a fixed 150 by 100 format, whose maximum is 0, keeps 150.
    if (TargetRatio != 0 && maxWidth != 0) {
        longest = std::min(fh * TargetRatio, maxWidth);
        fw = longest;
        if (pw < longest) {
            pw = longest;
            ph = longest / q;
        }
    } else {
        longest = std::max(fw, maxWidth);
    }
    // 3. The photo's natural size.
    if (!portrait) {
        ph = fh;
        pw = fh / q;
    } else {
        std::swap(fw, fh);
        pw = fw;
        ph = fw * q;
    }
    // 4. By fitting mode.
    switch (FittingMode) {
    case pfoCut:
    case pfoCutPaper:
        // Enlarges the photo until it covers the frame. The 133.3 by 100 photo grows to 150 by
        // 112.5, and the 12.5 that stick out in height are cut off.
        if (fw > pw) {
            pw = fw;
            ph = pw * q;
        } else if (fh > ph) {
            ph = fh;
            pw = ph / q;
        }
        break;
    case pfoAddBorders:
        // Shrinks a photo that is too long so that all of it shows. A 2:1 photo on 150 by 100
        // starts as 200 by 100 and ends as 150 by 75, which leaves 25 of border in height. The 4:3
        // photo already fits and has its border at the sides.
        if (pw > longest) {
            pw = longest;
            ph = longest * q;
        } else if (portrait && ph > longest) {
            ph = longest;
            pw = longest / q;
        }
        break;
    default:
        break;
    }
    // 5. The frame follows a longer photo up to the longest side.
    if (pw > fw && fw < longest)
        fw = std::min(pw, longest);
    if (portrait && ph > fh)
        fh = std::min(ph, longest);
    // 6. The short side stays within the format.
    const double formatHeight = Product->GetHeightMM();
    if (!portrait)
        fh = std::min(fh, formatHeight);
    else
        fw = std::min(fw, formatHeight);
    // 7. Everything centred on the frame's centre.
    frame->SetHSize(fw);
    frame->SetVSize(fh);
    frame->SetHCenter(fw / 2);
    frame->SetVCenter(fh / 2);
    photo.SetHSize(pw);
    photo.SetVSize(ph);
    photo.SetHCenter(fw / 2);
    photo.SetVCenter(fh / 2);
    // Page and print area must follow the frame, since the preview takes its proportions from the
    // page.
    TPageDef* page = Document->Pages.GetItem(0);
    page->SetHSize(fw);
    page->SetVSize(fh);
    area->SetHSize(fw);
    area->SetVSize(fh);
    area->SetHCenter(fw / 2);
    area->SetVCenter(fh / 2);
}

bool TPrintCartItemData::HasRatioMismatch() const
{
    TPictureDef* frame = GetFirstPictureDef();
    if (!frame || !frame->Photo)
        return false;
    const double fw = frame->HSize, fh = frame->VSize;
    const double pw = frame->Photo->HSize, ph = frame->Photo->VSize;
    if (fh <= 0 || ph <= 0 || fw <= 0 || pw <= 0)
        return false;
    // Short side over long side makes the test independent of orientation. A frame of 150 by 100
    // gives 0.667 and a photo of 150 by 112.5 gives 0.75; the difference of 0.083 is a mismatch.
    const double frameRatio = std::min(fw, fh) / std::max(fw, fh);
    const double photoRatio = std::min(pw, ph) / std::max(pw, ph);
    return std::fabs(frameRatio - photoRatio) > 0.03;
}

int32_t TPrintCartItemData::GetQualityLevel(int32_t levels) const
{
    const TWOCApp* app = GetWOCApp();
    TPictureDef* frame = GetFirstPictureDef();
    if (!app || !frame || !frame->Photo || !Product)
        return 0;
    // The frame size is rounded up to whole units. Higher levels mean poorer quality, and the 0
    // returned above without a photo or product therefore reads as not low in HasLowQuality.
    return app->GetQualityLevel(int32_t(std::ceil(frame->HSize)), int32_t(std::ceil(frame->VSize)), levels,
                                frame->Photo->PixelHeight, frame->Photo->PixelWidth,
                                float(Product->QualityCorrectionFactor), Product->GetDotsPerMM());
}

// ---- Cart file ----

void TPrintCartItemData::SaveTo(const TXMLNode& node, const QString& pictureFolder, uint8_t saveFlags,
                                uint8_t furtherFlag, int64_t& sizeTotal)
{
    Q_UNUSED(furtherFlag); // the writer's flag byte; the node writer takes no such value
    try {
        TXMLNode item(node);
        WriteDocumentNode(item, pictureFolder, saveFlags, sizeTotal);
        // The effective mode is written, so an item in extended editing mode is stored as
        // pfoCutPaper whatever FittingMode holds.
        SetAttrStr(item, "printfitting", GetPrintFittingOptionName(GetFittingMode()));
        if (Product)
            SetAttrWideStr(item, "display_name_after_product_deletion", Product->FindXchgOwner()->DisplayName);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, kSaveToTag);
    }
}

bool TPrintCartItemData::LoadFrom(const TXMLNode& node, const QString& pictureFolder, uint32_t loadFlags,
                                  int64_t fileVersion)
{
    Q_UNUSED(loadFlags);
    try {
        bool result = true;
        const int32_t version = ReadCartFileVersion(node);
        int64_t documentVersion = fileVersion;
        TFileCheck check; // the shared record: collects nothing
        // Other versions hold a whole document, either in a file of its own or as a child node.
        // Version 10000 holds just the photo, which is read into the frame the constructor made.
        if (version != 10000) {
            if (node.HasAttribute("filename")) {
                DocumentFileName = node.GetAttribute("filename");
                OriginalFileName = node.GetAttribute("original_filename");
                result = Document->LoadFromFile(DocumentFileName, pictureFolder, documentVersion, -1, -1, check);
            } else {
                const TXMLNode child = node.FindChild("multi_page_def");
                result = !child.IsNull()
                         && Document->LoadFrom(child, pictureFolder, documentVersion, -1, -1, check);
            }
        } else {
            TXMLNode first;
            // Text and comment nodes are passed over; the first element is taken as the photo. If
            // there is none, the photo stays as it was and the result is still true.
            for (int i = 0; i < node.ChildCount() && first.IsNull(); ++i) {
                if (node.Child(i).IsElement())
                    first = node.Child(i);
            }
            TPictureDef* frame = GetFirstPictureDef();
            if (!first.IsNull() && frame && frame->Photo)
                frame->Photo->LoadFrom(first, pictureFolder, documentVersion, check);
        }
        // Read after the photo, because GetFirstPictureDef answers null once this flag is set. For
        // the same reason the optimisation flag below is not applied to an item in extended
        // editing mode.
        if (node.HasAttribute("extended_editing_mode"))
            ExtendedEditingMode = GetAttrBoolDef(node, "extended_editing_mode", false);
        if (node.HasAttribute("backend_image_optimization")) {
            const bool optimise = GetAttrBoolDef(node, "backend_image_optimization", false);
            if (TPictureDef* frame = GetFirstPictureDef())
                frame->SetBackendImageOptimization(optimise);
        }
        DisplayName = node.GetAttribute("display_name_after_product_deletion");
        if (DisplayName.trimmed().isEmpty())
            DisplayName = node.GetAttribute("display_name");
        // ReadCartBool turns an unreadable value into false, so a bad album flag does not make the
        // whole item fail to load.
        SaveInAlbum = ReadCartBool(node, "saveinalbum", false);
        return result;
    } catch (const std::exception& e) {
        // What was read before the failure stays in the item, so a caller that catches this should
        // not go on using it as loaded.
        throw EWOCException::CreateFromException(e, kLoadFromTag);
    }
}

} // namespace woc
