/*
 * Makes print items out of photo files and fills the prints page's list with them. CreatePrintItem
 * settles a product first, in several steps where a later one may replace the choice of an earlier
 * one, then gives the item its photo and fitting, and at the end may hand it to the cart. The
 * format helpers compare side ratios and feed either that choice or the report on formats the item
 * may switch to. The row list is rebuilt when the cart's Changed flag is set or the group differs
 * from the remembered one, so both have to be kept in step with the rows.
 */
#include "app/cart/print_items.h"

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/files/image_utils.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QWidget>

#include <cmath>
#include <stdexcept>
#include <typeinfo>

namespace woc {

namespace {

constexpr char kAddPrintsTag[] = "TWA.AIA";
constexpr char kProductDataInvalid[] = "The product data is invalid.<br><br>Please consult the vendor.";

// A format of variable length has a maximum width above zero; a fixed one leaves it at 0, compared
// here with a small tolerance because it is a float.
bool IsFixedLength(const TProductItem* product)
{
    return std::fabs(product->GetMaxWidthMM()) < 0.0001f;
}

double SideRatioOf(const TProductItem* product)
{
    return GetSideRatio(product->GetWidthMM(), product->GetHeightMM());
}

// Counts the ancestors, so a product without a parent is level 0 and its child level 1.
// CreatePrintItem uses the number to find the product at the same depth in another branch.
int32_t LevelOf(const TProductItem* product)
{
    int32_t level = 0;
    for (const TProductItem* node = product->Parent; node; node = node->Parent)
        ++level;
    return level;
}

// The aspect class with the image-ratio mode 0 (a shape near neither standard ratio is class 4),
// by the ratios and tolerances the settings give the image utilities. Computed here rather than
// by switching the process-wide mode, which other threads read.
int AspectClassWithoutFallback(const TSettingsList& settings, float a, float b)
{
    const TStartupSettings values = ReadStartupSettings(settings);
    const double r = GetSideRatio(a, b);
    const double distance34 = std::fabs(values.image_ratio_34 - r);
    const double distance23 = std::fabs(values.image_ratio_23 - r);
    // The 3:4 class needs both its tolerance and the strictly smaller distance, so a tie goes on
    // to the 2:3 test. That test looks at its own tolerance alone. The results are 0 for 3:4 and 1
    // for 2:3, the same numbers TPrintFormatRatioInfo::Kind uses.
    if (distance34 <= values.image_ratio_34_tolerance && distance34 < distance23)
        return 0;
    if (distance23 <= values.image_ratio_23_tolerance)
        return 1;
    return 4;
}

// `candidate`'s full id equals the item product's full id or is a leading part of it
// (character by character, case-sensitive).
bool IsSameFormat(const TProductItem* candidate, const TProductItem* itemProduct)
{
    if (!candidate || !itemProduct)
        return false;
    return itemProduct->GetFullId().startsWith(candidate->GetFullId());
}

TPhotoDef* PhotoOf(TPictureDef* frame)
{
    return frame ? frame->Photo.get() : nullptr;
}

// The quantity a new print starts with. A missing configuration or a blank entry gives 1 and
// surrounding blanks are ignored, but text that is no whole number raises. Zero and negative
// numbers are passed on as they are.
int32_t StandardQuantity(const TRegConfiguration* config)
{
    if (!config)
        return 1;
    const QByteArray text = config->Value("StdQuantity").trimmed();
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const int32_t value = text.toInt(&ok);
    if (!ok)
        throw EWOCException::CreateCode(kErrorGeneral, kAddPrintsTag,
                                        "'" + text + "' is not a valid integer value (StdQuantity)");
    return value;
}

} // namespace

namespace {
// A borrowed pointer: nothing here deletes the factory, so its owner has to set nullptr before
// destroying it.
TPrintItemFactory* g_printItemFactory = nullptr;
} // namespace

TPrintItemFactory* GetPrintItemFactory()
{
    return g_printItemFactory;
}

void SetPrintItemFactory(TPrintItemFactory* factory)
{
    g_printItemFactory = factory;
}

// Created at the first call and shared by all callers until the program ends; a change through the
// reference affects the prints created afterwards.
TGlobalCartPref& GlobalCartPref()
{
    static TGlobalCartPref pref;
    return pref;
}

bool HasExchangeArticle(const TProductItem* product)
{
    return product && product->FindXchgOwner()->Xchg != nullptr;
}

TProductItem* PickCloserFormat(TProductItem* current, TProductItem* candidate, double ratio)
{
    if (!candidate)
        return current;
    if (!current)
        return candidate;
    // The current format is measured at its GetWidthMM, even when its length is variable. With a
    // photo of 0.667 and a current format of 0.75 the distance is 0.083, and a fixed candidate of
    // 0.667 wins with 0. Equal distances keep the current format, so the earlier one in a list
    // stays.
    const double currentDistance = std::fabs(SideRatioOf(current) - ratio);
    if (IsFixedLength(candidate))
        return std::fabs(SideRatioOf(candidate) - ratio) < currentDistance ? candidate : current;
    // The range of side ratios between the two lengths. A height of 100 with widths from 100 to
    // 200 gives f = 1.0 and g = 0.5, hence 0.5 to 1.0; a photo of 0.6 lies inside and replaces a
    // current format of 0.75, which is 0.15 away. Min and max are sorted because the longer width
    // gives the smaller quotient.
    const float height = candidate->GetHeightMM();
    const float f = height / candidate->GetWidthMM();
    const float g = height / candidate->GetMaxWidthMM();
    const double low = std::min(f, g);
    const double high = std::max(f, g);
    if (ratio >= low && ratio <= high && currentDistance > 0.03)
        return candidate;
    return current;
}

// Looks for the one format that all prints of a uniform group share: first the format of a plain
// print already in the cart, then the customer's standard format as found within the group, then
// the group's first leaf. Without a uniform group the result is nullptr.
TProductItem* TPrintItemFactory::GetDefaultPrintProduct() const
{
    TProductItem* group = GetCurrentProduct();
    if (!group || !group->Uniformat)
        return nullptr;
    if (m_app.Cart) {
        // A plain print item: the kinds derived from it carry formats of their own.
        for (TCartItemData* item : m_app.Cart->Items()) {
            if (typeid(*item) == typeid(TPrintCartItemData))
                return item->Product;
        }
    }
    TProductItem* standard = nullptr;
    const QByteArray standardId = m_app.RegConfig ? m_app.RegConfig->Value("StdFormatID") : QByteArray();
    if (m_app.Products && m_app.Products->FindByFullId(standardId, standard))
        return TProductItem::ResolveProduct(group, standard->GetFullId());
    // A standard format the catalogue does not know: the group's first format.
    return group->GetFirstLeafProduct();
}

// Runs PickCloserFormat over the compatible formats, beginning with the item's present product, so
// that one stays when nothing fits better.
void TPrintItemFactory::ChooseBestPrintFormat(TPrintCartItemData& item, const QString& pictureFile)
{
    double ratio = 0;
    try {
        ratio = GetImageUtils().GetImageSideRatio(pictureFile);
    } catch (const std::exception&) {
        ratio = 0; // no image utilities: the picture cannot be read
    }
    TProductItem* best = item.Product;
    // Taken before the loop, so all candidates are resolved against the same id, whichever format
    // is leading at the moment.
    const QByteArray itemId = item.Product ? item.Product->GetFullId() : QByteArray();
    for (TProductItem* candidate : item.GetCompatibleFormats())
        best = PickCloserFormat(best, TProductItem::ResolveProduct(candidate, itemId), ratio);
    if (best != item.Product)
        item.SetProduct(best);
}

// Reports through `info`, which is reset first; the return value is true in every case. When
// several formats have the same shape, the last one in the list sets the ratio.
bool TPrintItemFactory::CheckPrintFormatRatio(const TPrintCartItemData& item, TPrintFormatRatioInfo& info) const
{
    info = TPrintFormatRatioInfo();
    info.ChangeAllowed = m_app.GetBoolSetting("edit_pic_support_change_of_print_format", false);
    for (const TProductItem* p : item.GetCompatibleFormats()) {
        const bool same = IsSameFormat(p, item.Product);
        if (!IsFixedLength(p)) {
            // The names refer to the length, not to the size of the number: for a height of 100
            // and lengths from 100 to 200 the minimum field gets 1.0 and the maximum field 0.5.
            info.RangeMinRatio = GetSideRatio(p->GetWidthMM(), p->GetHeightMM());
            info.RangeMaxRatio = GetSideRatio(p->GetMaxWidthMM(), p->GetHeightMM());
        } else if (std::fabs(p->VirtualRatio) >= 1e-12) {
            // A virtual ratio decides the class in place of the real measures: 0.68 counts as 2:3,
            // 0.74 as 3:4 and 0.70 as neither. The ratio reported is still the one of the real
            // measures.
            if (std::fabs(p->VirtualRatio - 0.666) < 0.02) {
                info.Ratio23 = SideRatioOf(p);
                if (same)
                    info.Kind = 1;
            } else if (std::fabs(p->VirtualRatio - 0.75) < 0.02) {
                info.Ratio34 = SideRatioOf(p);
                if (same)
                    info.Kind = 0;
            }
        } else {
            // Without a virtual ratio the real measures decide. Class 4 matches neither branch and
            // leaves `info` as it is.
            const int kind = AspectClassWithoutFallback(m_app.Settings, p->GetWidthMM(), p->GetHeightMM());
            if (kind == 1) {
                info.Ratio23 = SideRatioOf(p);
                if (same)
                    info.Kind = 1;
            } else if (kind == 0) {
                info.Ratio34 = SideRatioOf(p);
                if (same)
                    info.Kind = 0;
            }
        }
    }
    return true;
}

bool TPrintItemFactory::CreatePrintItem(std::unique_ptr<TPrintCartItemData>& itemPtr, const QString& pictureFile,
                              const QByteArray& suffix, bool addToCart, bool searchBestFormat,
                              const TPrintCartItemData* sourceItem, bool temporaryFile)
{
    // The caller has to pass an existing item; it is filled in place.
    TPrintCartItemData& item = *itemPtr;
    TProductItem* group = GetCurrentProduct();
    TProductItem* design = GetProductOrderInfo().Product;

    // This key is also the prefix for the suffix lookup further down, so it must be set before it.
    item.OrderSequenceKey = group ? group->GetFullId() : QByteArray();
    item.Quantity = StandardQuantity(m_app.RegConfig.get());

    // The starting point: a uniform group dictates the format, else a product already set by the
    // caller counts, else the standard format, and the current group itself when the catalogue
    // does not know that one.
    if (group && group->Uniformat) {
        item.SetProduct(GetDefaultPrintProduct());
    } else if (item.Product) {
        item.SetProduct(item.Product);
    } else {
        TProductItem* standard = nullptr;
        const QByteArray standardId = m_app.RegConfig ? m_app.RegConfig->Value("StdFormatID") : QByteArray();
        item.SetProduct(m_app.Products && m_app.Products->FindByFullId(standardId, standard) ? standard : group);
    }
    if (searchBestFormat || m_app.GetBoolSetting("prints_search_best_format", false))
        ChooseBestPrintFormat(item, pictureFile);
    // A group may have been chosen so far; an item needs a product at the end of the tree.
    if (item.Product)
        item.SetProduct(item.Product->GetFirstLeafProduct());
    // The chosen product must belong to the current group or to the tree of the product being
    // ordered. A standard format from elsewhere is replaced by the group's first leaf. A product
    // without a Root counts as its own root.
    if (item.Product && group) {
        const TProductItem* root = item.Product->Root ? item.Product->Root : item.Product;
        if (root != group && root != design)
            item.SetProduct(group->GetFirstLeafProduct());
    }
    // A group with key "A" and suffix "B" looks for "A.B"; when it exists, the format chosen so
    // far is looked up again inside it.
    TProductItem* suffixGroup = nullptr;
    if (m_app.Products && m_app.Products->FindByFullId(item.OrderSequenceKey + '.' + suffix, suffixGroup))
        item.SetProduct(TProductItem::ResolveProduct(suffixGroup, item.Product ? item.Product->GetFullId() : QByteArray()));
    if (!suffix.isEmpty() && item.Product && item.Product->HasChildList()) {
        TProductItem* child = nullptr;
        if (item.Product->Children->FindByFullId(suffix, child)) {
            item.SetProduct(child);
            item.SetProduct(child->GetFirstLeafProduct());
        }
    }
    // From here on Product is not null, which the code below relies on. The frame and its photo
    // may still be missing and are tested at each use.
    if (!item.Product)
        throw std::runtime_error("No print article found");

    item.SaveInAlbum = GlobalCartPref().SaveInAlbum;
    TPictureDef* frame = item.GetFirstPictureDef();
    TPhotoDef* photo = PhotoOf(frame);

    // A copy of an existing item takes photo file, fitting and optimization from there.
    // `pictureFile` is not used for the photo in this case, only for the check for edited pictures
    // below.
    if (sourceItem) {
        // The reference alone: ProductFullId and DisplayName stay as chosen above.
        item.Product = sourceItem->Product;
        const TPhotoDef* sourcePhoto = PhotoOf(sourceItem->GetFirstPictureDef());
        if (photo && sourcePhoto)
            photo->SetPhotoFile(sourcePhoto->File, sourcePhoto->OriginalFileName, sourcePhoto->IsTempFile, QString(),
                                paOutsideDefault, false);
        item.SetFitting(sourceItem->GetFittingMode());
        if (frame && sourcePhoto)
            frame->SetBackendImageOptimization(sourcePhoto->GetBackendImageOptimization());
    } else {
        // The product needs an exchange article on itself or an ancestor. Debug mode raises at
        // once; otherwise the catalogue's top product with the same id, ignoring case, is searched
        // for a child that has one, and the product at the same depth in that branch is taken.
        if (!HasExchangeArticle(item.Product)) {
            if (IsDebugMode())
                throw EWOCException::CreateCode(kErrorIncompleteProduct, kAddPrintsTag, "Produktdaten sind fehlerhaft");
            const TProductItem* root = item.Product->Root ? item.Product->Root : item.Product;
            const int32_t level = LevelOf(item.Product);
            for (int i = 0; m_app.Products && i < m_app.Products->GetCount(); ++i) {
                TProductItem* top = m_app.Products->GetItem(i);
                if (QString::localeAwareCompare(QString::fromUtf8(top->Id).toLower(),
                                                QString::fromUtf8(root->Id).toLower())
                        != 0
                    || !top->HasChildList())
                    continue;
                for (int c = 0; c < top->Children->GetCount(); ++c) {
                    TProductItem* child = top->Children->GetItem(c);
                    if (HasExchangeArticle(child)) {
                        item.Product = child->GetAtLevel(level);
                        break;
                    }
                }
                break;
            }
            if (!HasExchangeArticle(item.Product)) {
                m_app.ShowMessageDialog(kProductDataInvalid, mlLeft, mkError, {TAppMsgDlgBtn::bCancel}, 300, 360);
                // This asks the event loop to end and comes back, so the method still returns. The
                // item stays with the caller, without the photo and not in the cart.
                QCoreApplication::exit(0);
                return true;
            }
        }
        if (photo)
            photo->SetPhotoFile(pictureFile, pictureFile, temporaryFile, QString(), paOutsideDefault, false);
        if (frame)
            frame->SetBackendImageOptimization(item.Product->DefaultBackendImageOptimization);

        const bool explicitFitting = item.Product->FittingExplicit;
        if (explicitFitting && IsDebugMode() && !m_app.Settings.Value("printsformatadjusting").isEmpty())
            throw EWOCException::CreateCode(kErrorGeneral, "WC.WA.AIA.ADP",
                                            "PrintFitting is defined in Products.dat and AppIni !");
        double ratio = 0;
        TPrintFittingOption mode = pfoCut;
        // The flag is read from the product itself, but ratio and fitting come from its root.
        // Without the flag both come from the program settings.
        if (explicitFitting) {
            const TProductItem* root = item.Product->Root ? item.Product->Root : item.Product;
            ratio = root->DefaultRatio;
            mode = TPrintFittingOption(root->DefaultFitting);
        } else {
            ratio = ParseFloatDotOrComma(QString::fromUtf8(m_app.Settings.Value("print_fitting_force_ratio")), 0);
            switch (ReadPrintOrderSettings(m_app.Settings).printsformatadjusting) {
            case TPrintFitting::DefaultAddBorders:
            case TPrintFitting::AutoAddBorders: mode = pfoAddBorders; break;
            case TPrintFitting::DefaultCutPaper: mode = pfoCutPaper; break;
            default: mode = pfoCut; break;
            }
        }
        // The setting is turned round: 1.5 becomes 0.667. A ratio of 0 stays 0 instead of being
        // divided by.
        item.SetTargetRatio(std::fabs(ratio) < 1e-12 ? 0.0f : float(1.0 / ratio));
        item.SetFitting(mode);
    }

    // A picture this program already edited needs no optimization at the lab.
    if (frame && GetEXIFManipulatorDataOfFile(pictureFile) == "edited")
        frame->SetBackendImageOptimization(false);

    if (addToCart && m_app.Cart) {
        // AddItem works on an owner of the base class, so the item changes hands for the call.
        // Once the cart has kept it, `itemPtr` is empty on return and the caller must not use it
        // unchecked.
        std::unique_ptr<TCartItemData> owned(itemPtr.release());
        m_app.Cart->AddItem(owned, true);
        // An equal entry was there already: the item stays with the caller.
        if (owned)
            itemPtr.reset(static_cast<TPrintCartItemData*>(owned.release()));
    }
    return true;
}

void TPrintItemFactory::InitUpdateCartData(TUpdateCartData& data) const
{
    data = TUpdateCartData();
}

void TPrintItemFactory::CancelAddingPrints()
{
    // Only a mark: code that adds prints has to ask IsAddingPrintsCancelled, and the mark stays
    // until ClearAddingPrintsCancelled is called.
    m_addingPrintsCancelled = true;
    PostAppProgress(1, QByteArray(), {}, -1);
    PostWOCMessage(m_app.CurrentPage, kPageRefreshMessage, 5);
}

// ---- The prints page: index print and its list of print rows ----

void TPrintItemFactory::SetIndexPrintText(const QByteArray& text)
{
    // The index print's text and mark live in the cart, so without a cart a change is dropped and
    // the getters return an empty text and false.
    if (m_app.Cart)
        m_app.Cart->IndexPrintText = text;
}

QByteArray TPrintItemFactory::GetIndexPrintValue() const
{
    return m_app.Cart ? m_app.Cart->IndexPrintText : QByteArray();
}

void TPrintItemFactory::SetIndexPrintOrdered(bool flag)
{
    if (m_app.Cart)
        m_app.Cart->IndexPrint = flag;
}

bool TPrintItemFactory::IsIndexPrintOrdered() const
{
    return m_app.Cart && m_app.Cart->IndexPrint;
}

// True means at least one row was added. False also comes back without a cart or when the group
// has no prints, so it does not prove that the old rows stand.
bool TPrintItemFactory::FillPrintItemsBox(IPrintItemsBox& box, TProductItem* group, bool silent)
{
    if (!m_app.Cart)
        return false;
    if (!m_app.Cart->Changed && m_lastFilledGroup == group) {
        m_app.Cart->SetChanged(false);
        box.EndElementUpdate();
        return false;
    }
    box.BeginElementUpdate();
    box.ClearElements();
    const int count = m_app.Cart->Count();
    // Progress starts at six cart items, counted over the whole cart and not over the group's
    // prints.
    const bool progress = !silent && count > 5;
    const QByteArray caption = WideToUtf8(TranslateText("Place the product in the shopping cart."));
    bool added = false;
    bool cursorSet = false;
    // Shared by the normal and the failing way out. Qt stacks override cursors, so one is taken
    // back only if one was set; the box's update must be closed in both cases.
    auto restore = [&] {
        if (cursorSet)
            QApplication::restoreOverrideCursor();
        if (progress)
            PostAppProgress(1, QByteArray(), {}, -1);
        m_app.Cart->SetChanged(false);
        box.EndElementUpdate();
    };
    try {
        if (progress) {
            QCoreApplication::processEvents();
            // Override cursors need a QApplication; under a plain QCoreApplication that step is
            // left out.
            if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
                QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
                cursorSet = true;
            }
            PostAppProgress(5, caption, {}, 0);
        }
        for (int i = 0; i < count; ++i) {
            if (progress) {
                PostAppProgress(5, caption, {}, float(i + 1) / float(count));
                QCoreApplication::processEvents();
            }
            // processEvents above can run other handlers in the middle of the loop, so the item is
            // fetched by index and tested in each round. The cast lets print items and kinds
            // derived from them through.
            TCartItemData* item = m_app.Cart->GetItem(i);
            if (!item || !item->Product || !dynamic_cast<TPrintCartItemData*>(item))
                continue;
            const TProductItem* root = item->Product->Root ? item->Product->Root : item->Product;
            if (root != group)
                continue;
            box.AddElement(item);
            added = true;
        }
    } catch (...) {
        restore();
        throw;
    }
    // Remembered only after a complete loop, so a failed fill does not enter its group here.
    m_lastFilledGroup = group;
    restore();
    return added;
}

} // namespace woc
