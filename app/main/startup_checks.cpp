/*
 * Inspects the catalogue and the data files at the start and reports problems through the
 * application's message dialogs. The catalogue check gathers names in one recursive walk, joins
 * them into one HTML text and only warns, while the inventory and effect checks return false after
 * their error dialog. The text hooks set here send design texts to the application for expansion.
 */
#include "app/main/startup_checks.h"

#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "foundation/log/debug_config.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/log/log.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/effects/effect_library.h"
#include "model/elements/photo_product_properties.h"
#include "model/pages/page_def.h"

#include <QBuffer>
#include <QStringList>

#include <cmath>
#include <exception>

namespace woc {

namespace {

// Sizes in millimetres count as equal within this distance (float articles, double areas).
constexpr double kSizeTolerance = 0.01;

// Null when there is no configured page or the page has no print area, so Walk tests it before
// reading sizes.
const TPrintDef* FirstPrintArea(const TProductItem& product)
{
    const TPageDef* page = product.GetFirstConfPage();
    return page != nullptr && page->PrintDefs.Count() > 0 ? page->PrintDefs.GetItem(0) : nullptr;
}

// With the tolerance of 0.01, 210.0 and 210.005 are equal, 210.0 and 210.02 are not.
bool SameSize(double a, double b)
{
    return std::fabs(a - b) <= kSizeTolerance;
}

// Several products can share a parent or root, whose name would otherwise be repeated. The order
// of first finding is kept.
void AddOnce(QStringList& list, const QString& text)
{
    if (!list.contains(text))
        list.append(text);
}

// Goes depth first. An entry with a child list is only descended into, so the checks below judge
// the leaves of the tree.
void Walk(const TProductItemList& list, QStringList& tooBig, QStringList& wrongSizes)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        const TProductItem& product = *list.GetItem(i);
        if (product.HasChildList()) {
            Walk(*product.Children, tooBig, wrongSizes);
            continue;
        }
        const TPrintDef* area = FirstPrintArea(product);
        if (product.UsesPartialDefTransfer() && area != nullptr) {
            const auto properties = MakePhotoProductProperties(product, 2);
            // Preset to the area's own size, which then stands wherever GetOutputSize leaves the
            // values alone.
            double width = area->HSize;
            double height = area->VSize;
            properties->GetOutputSize(area, area->HSize, area->VSize, width, height);
            const double dots = product.GetDotsPerMM();
            // At 12 dots per mm, 600 x 500 mm gives 7200 + 6000 = 13200 and is too big; 500 x 400
            // mm gives 10800 and passes.
            if (width * dots + height * dots > kMaxRenderableDots && product.Parent != nullptr)
                AddOnce(tooBig, product.Parent->DisplayName);
        }
        if (product.TransferCompleteDefFile) {
            // A mode other than 1 is reported even without a print area; with mode 1 the sizes are
            // compared only when there is an area.
            bool wrong = product.DimensionCalculationMode != 1;
            if (!wrong && area != nullptr) {
                const double w = product.GetWidthMM();
                const double h = product.GetHeightMM();
                // Both sides must match in the same orientation: a 300 x 200 product fits a 200 x
                // 300 area turned, but a 300 x 300 product fits it neither way.
                const bool upright = SameSize(w, area->HSize) && SameSize(h, area->VSize);
                const bool turned = SameSize(w, area->VSize) && SameSize(h, area->HSize);
                wrong = !upright && !turned;
            }
            if (wrong)
                AddOnce(wrongSizes, QString::fromUtf8(product.Root != nullptr ? product.Root->Id : product.Id));
        }
    }
}

} // namespace

QString ProductConfigurationWarning(const TProductItemList& catalogue)
{
    QStringList tooBig;
    QStringList wrongSizes;
    Walk(catalogue, tooBig, wrongSizes);
    if (tooBig.isEmpty() && wrongSizes.isEmpty())
        return {};
    QString text = QStringLiteral("Product configuration error:<br/>");
    if (!tooBig.isEmpty())
        text += QStringLiteral("The print areas of the following products are too big to be rendered by the client:<br/>%1")
                    .arg(tooBig.join(QStringLiteral(", ")));
    if (!tooBig.isEmpty() && !wrongSizes.isEmpty())
        text += QStringLiteral("<br><br>");
    if (!wrongSizes.isEmpty()) {
        // One name a line: each followed by its own break.
        QString names;
        for (const QString& name : wrongSizes)
            names += name + QStringLiteral("<br>");
        text += QStringLiteral("The following \"transfer complete def file\" products use an erroneous dimension "
                               "calculation mode or have invalid sizes:<br>%1")
                    .arg(names);
    }
    return text;
}

void CheckProductConfiguration(TWOCApp& app, const TProductItemList& catalogue)
{
    const QString warning = ProductConfigurationWarning(catalogue);
    if (warning.isEmpty())
        return;
    // The setting defaults to false, so without it the warning appears outside debug mode too.
    if (ReadBoolSetting(app.Settings, "show_product_configuration_error_message_only_in_debug_mode", false)
        && !IsDebugMode())
        return;
    app.ShowMessageDialogW(warning, mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
}

bool IsDecoInventoryCurrent(const TXMLDocument& inventory)
{
    const TXMLNode root = inventory.DocumentElement();
    // An empty document or one with another root element passes as current; only a real inventory
    // is judged by its version.
    if (!root || root.NodeName() != "mask_inventory")
        return true;
    // A missing version reads as 0 and therefore counts as too old.
    return GetAttrFloatDef(root, "version", 0) >= 1.1;
}

bool CheckDecoInventory(TWOCApp& app)
{
    const QString name = QStringLiteral("DecoInventory\\DecoInventory.dat");
    TECResourceManager& resources = GetResourceManager();
    // The inventory is optional: no file means nothing to check, and the start goes on.
    if (!resources.ResourceExistsInRoot(name, rrData))
        return true;
    const std::unique_ptr<QBuffer> stream = resources.GetRootStream(name, rrData);
    const std::unique_ptr<TXMLDocument> inventory = ReadXMLDocument(stream.get());
    if (IsDecoInventoryCurrent(*inventory))
        return true;
    app.ShowMessageDialog(kDecoInventoryTooOldText, mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
    return false;
}

void InstallDesignTextHooks(TWOCApp& app)
{
    // Both hooks keep a reference to app, so they must not be called once it is gone.
    GetResourceManager().OnTranslate = [&app](const QByteArray& text) { return app.ExpandDesignText(text); };
    GetEffectLibrary().OnTranslate = [&app](const QByteArray& key, QString& text) { text = app.ExpandDesignText(key); };
}

bool LoadImageEffects(TWOCApp& app, const QString& dataFolder)
{
    QString folder = dataFolder;
    // An empty folder gets no slash, which keeps the name relative instead of pointing at the file
    // system root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    try {
        GetEffectLibrary().LoadFromXML(folder + QStringLiteral("effects.dat"));
        return true;
    } catch (const std::exception& e) {
        LogMessage(QByteArray("The image effect file could not be read: ") + e.what());
    }
    app.ShowMessageDialog(kEffectFileInvalidText, mlLeft, mkError, {TAppMsgDlgBtn::bClose}, 300, 360);
    return false;
}

} // namespace woc
