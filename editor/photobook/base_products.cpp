#include "editor/photobook/base_products.h"

#include "app/cart/cart.h"
#include "app/cart/product_cart_item.h"
#include "app/cart/quantity_limits.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/product_options.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "app/order/cart_handling.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "editor/designer/product_designer.h"
#include "foundation/text/small_helpers.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/product_documents.h"
#include "model/pages/page_def.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace woc {

namespace {

int RoundEven(double value)
{
    return int(std::nearbyint(value));
}

// The product's ancestors from its own node up, each with its mask wild card.
std::vector<std::pair<QByteArray, QByteArray>> MaskWildCards(const TProductItem* product)
{
    std::vector<std::pair<QByteArray, QByteArray>> cards;
    for (const TProductItem* node = product; node != nullptr; node = node->Parent)
        if (!node->MaskWildCard.isEmpty())
            cards.emplace_back(node->MaskWildCard, node->Id);
    return cards;
}

TBaseProducts* g_module = nullptr;

} // namespace

// ---- Rules ----

QList<int> QuantityChoices(int minCount, int maxQuantity)
{
    QList<int> choices;
    for (int quantity = minCount > 0 ? minCount : 1; quantity <= maxQuantity; ++quantity)
        choices << quantity;
    return choices;
}

int QuantityChoiceIndex(const QList<int>& choices, int quantity)
{
    const int index = int(choices.indexOf(quantity));
    return index >= 0 ? index : 0;
}

QRect FitDesignerRect(QSize box, double hSize, double vSize, int maxViewWidth, int minViewWidth, bool maxViewFitted)
{
    const int W = box.width();
    const int H = box.height();
    if (hSize <= 0 || vSize <= 0)
        return QRect(0, 0, W, H);
    const double r = vSize / hSize;
    int h = std::max(H, RoundEven(W * r));
    int w = RoundEven(h / r);
    if (maxViewWidth > 0) {
        if (minViewWidth > 0) {
            if (W < w) {
                w = W;
                h = RoundEven(r * w);
            }
            if (H < h) {
                h = H;
                w = RoundEven(h / r);
            }
        }
        if (w < minViewWidth && W >= minViewWidth)
            w = minViewWidth;
        w = std::min(w, maxViewWidth);
        h = RoundEven(r * w);
        if (maxViewFitted)
            ScaleSizeToFit(w, h, std::min(W, maxViewWidth), H, w, h);
    } else {
        if (H < h) {
            w = RoundEven(H / r);
            h = RoundEven(r * w);
        }
        if (W < w) {
            h = RoundEven(r * W);
            w = RoundEven(h / r);
        }
    }
    if (w >= W && h >= H)
        return QRect(0, 0, w, h);
    return QRect(std::max(0, (W - w) / 2), std::max(0, (H - h) / 2), w, h);
}

TCalendarStart CalendarStartFromChoice(int choice, int productStartMonth, int productStartYear)
{
    TCalendarStart start;
    start.MonthIndex = choice >= 0 ? choice + productStartMonth : -1;
    if (start.MonthIndex < 1)
        start.MonthIndex = productStartMonth;
    start.Year = productStartYear + (start.MonthIndex - 1) / 12;
    if (start.MonthIndex < 1 || start.Year < 1) {
        start.MonthIndex = productStartMonth;
        start.Year = productStartYear;
    }
    return start;
}

std::pair<int, int> CalendarMonthYear(const TCalendarStart& start)
{
    return {(start.MonthIndex - 1) % 12 + 1, start.Year};
}

QStringList CalendarPageNames(const QStringList& patterns, const TCalendarStart& start,
                              const std::vector<std::pair<QByteArray, QByteArray>>& wildCards)
{
    int month = (start.MonthIndex - 1) % 12 + 1;
    int year = start.Year;
    QStringList names;
    for (int i = 0; i < patterns.size(); ++i) {
        QString name = patterns[i];
        if (!name.isEmpty()) {
            if (month > 12) {
                month = 1;
                ++year;
            }
            name.replace(QStringLiteral("Month"), QString::number(month), Qt::CaseInsensitive);
            const QString yearText = i == 0 && month != 1 ? QString::number(year) + QString::number(year + 1)
                                                          : QString::number(year);
            name.replace(QStringLiteral("Year"), yearText, Qt::CaseInsensitive);
            for (const auto& [card, id] : wildCards)
                name.replace(QString::fromUtf8(card), QString::fromUtf8(id), Qt::CaseInsensitive);
        }
        names << name;
        if (i > 0)
            ++month;
    }
    return names;
}

// ---- The module ----

TBaseProducts& ProductPanel()
{
    if (g_module == nullptr)
        new TBaseProducts(); // becomes the module; lives for the process
    return *g_module;
}

TBaseProducts::TBaseProducts()
{
    if (g_module == nullptr) {
        g_module = this;
        SetProductPanelDocumentEditor(this);
    }
}

TBaseProducts::~TBaseProducts()
{
    DetachPanel();
    if (g_module == this) {
        g_module = nullptr;
        if (GetProductPanelDocumentEditor() == this)
            SetProductPanelDocumentEditor(nullptr);
    }
}

void TBaseProducts::AttachPanel(TECPanel* firstPanel, TECLabel* firstLabel, TECComboBox* firstCombo,
                                TProductDesigner* designer, QComboBox* quantityCombo, TPhotoBookBase* editor)
{
    FirstPanel = firstPanel;
    FirstLabel = firstLabel;
    FirstCombo = firstCombo;
    Designer = designer;
    QuantityCombo = quantityCombo;
    Editor = editor;
    if (designer != nullptr)
        if (const TWOCApp* app = GetWOCApp())
            designer->setProperty("ImageFormats", QString::fromLatin1(app->GetImageFormatSet()));
    if (firstCombo != nullptr)
        m_firstComboConnection =
            connect(firstCombo, &QComboBox::activated, this, [this, firstCombo](int) { ProductComboChanged(firstCombo); });
    if (quantityCombo != nullptr) {
        // Two digits at most; typed text is filtered, pasted digits pass.
        quantityCombo->setEditable(true);
        if (QLineEdit* edit = quantityCombo->lineEdit()) {
            edit->setMaxLength(2);
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), edit));
        }
        m_quantityConnection = connect(quantityCombo, &QComboBox::currentTextChanged, this, [this] { QuantityChanged(); });
    }
}

void TBaseProducts::DetachPanel()
{
    disconnect(m_quantityConnection);
    disconnect(m_firstComboConnection);
    if (FirstPanel)
        FreeExtraPanels();
    ParamPanels.clear();
    ParamLabels.clear();
    ParamCombos.clear();
    FirstPanel = nullptr;
    FirstLabel = nullptr;
    FirstCombo = nullptr;
    Designer = nullptr;
    QuantityCombo = nullptr;
    Editor = nullptr;
}

int TBaseProducts::SetParameterPanelCount(int count)
{
    count = std::max(count, 0);
    while (int(ParamPanels.size()) > count) {
        const size_t last = ParamPanels.size() - 1;
        if (last == 0) {
            if (ParamPanels[0])
                ParamPanels[0]->hide();
        } else if (ParamPanels[last]) {
            delete ParamPanels[last].data(); // its label and combo box go with it
        }
        ParamPanels.pop_back();
        ParamLabels.pop_back();
        ParamCombos.pop_back();
    }
    while (int(ParamPanels.size()) < count && FirstPanel) {
        const int index = int(ParamPanels.size());
        if (index == 0) {
            ParamPanels.emplace_back(FirstPanel);
            ParamLabels.emplace_back(FirstLabel);
            ParamCombos.emplace_back(FirstCombo);
            FirstPanel->show();
            continue;
        }
        const TECPanel* previous = ParamPanels.back();
        auto* panel = new TECPanel(FirstPanel->parentWidget());
        panel->setObjectName(QStringLiteral("CustomizerPanel") + QString::number(index));
        panel->SetStyle("Spacer");
        panel->setProperty("AvailableInDesignMode", false);
        const QRect at = previous->geometry();
        SetBounds(panel, QRect(at.left() + at.width(), at.top(), at.width(), at.height()));
        QWidget::setTabOrder(const_cast<TECPanel*>(previous), panel);
        TECLabel* label = nullptr;
        if (FirstLabel) {
            label = new TECLabel(panel);
            label->setObjectName(QStringLiteral("CustomizerLabel") + QString::number(index));
            label->SetStyle(FirstLabel->Style());
            label->setAttribute(Qt::WA_TranslucentBackground, FirstLabel->testAttribute(Qt::WA_TranslucentBackground));
            SetBounds(label, FirstLabel->geometry());
            label->setVisible(!FirstLabel->isHidden());
        }
        TECComboBox* combo = nullptr;
        if (FirstCombo) {
            combo = new TECComboBox(panel);
            combo->setObjectName(QStringLiteral("CustomizerCombo") + QString::number(index));
            combo->SetStyle(FirstCombo->Style());
            combo->setFont(FirstCombo->font());
            SetBounds(combo, FirstCombo->geometry());
            const TECComboBox* previousCombo = ParamCombos.back();
            SetControlTag(combo, (previousCombo ? GetControlTag(previousCombo) : GetControlTag(FirstCombo)) + 1);
            connect(combo, &QComboBox::activated, this, [this, combo](int) { ProductComboChanged(combo); });
        }
        panel->show();
        ParamPanels.emplace_back(panel);
        ParamLabels.emplace_back(label);
        ParamCombos.emplace_back(combo);
    }
    return int(ParamPanels.size()) - 1;
}

void TBaseProducts::FreeExtraPanels()
{
    for (size_t i = 1; i < ParamPanels.size(); ++i)
        if (ParamPanels[i])
            delete ParamPanels[i].data();
    if (!ParamPanels.empty()) {
        ParamPanels.resize(1);
        ParamLabels.resize(1);
        ParamCombos.resize(1);
    }
}

// ---- Variants and calendar start ----

void TBaseProducts::FillProductCombos(TProductItem* product, int level)
{
    if (product == nullptr)
        return;
    if (level < product->Level) {
        SetParameterPanelCount(product->Level - 1);
        TProductItem* ancestor = product->GetAtLevel(level);
        const int panel = level - 1;
        if (panel >= 0 && panel < int(ParamPanels.size())) {
            if (TECLabel* label = ParamLabels[size_t(panel)])
                label->SetWideCaption(ancestor->SubgroupName + TranslateText(":"));
            if (TECComboBox* combo = ParamCombos[size_t(panel)]; combo && ancestor->Children) {
                TProductNameList names;
                const int index = ancestor->Children->FillAndIndexOfItem(names, product, level != 1);
                QStringList texts;
                QList<intptr_t> objects;
                for (int i = 0; i < names.Count(); ++i) {
                    texts << Utf8ToWide(names.Strings[i]);
                    objects << intptr_t(names.Objects[size_t(i)]);
                }
                const QSignalBlocker blocker(combo);
                combo->AssignWideItems(texts, objects);
                combo->setCurrentIndex(index);
            }
        }
        FillProductCombos(Item && Item->GetProduct() ? Item->GetProduct() : product, level + 1);
        return;
    }
    const TExtProductOptions* options = product->GetExtOptions();
    if (product->IsCalendar() && options != nullptr && options->HasOption("startmonth")) {
        if (StartMonthIndex <= 0)
            StartMonthIndex = product->CalMonth;
        const int last = SetParameterPanelCount(PanelCount() + 1);
        if (last >= 0) {
            if (TECLabel* label = ParamLabels[size_t(last)])
                label->SetWideCaption(TranslateText("Start month") + TranslateText(":"));
            if (TECComboBox* combo = ParamCombos[size_t(last)]) {
                const QSignalBlocker blocker(combo);
                combo->AssignWideItems(*options->FindOption("startmonth"));
                StartMonthTag = GetControlTag(combo);
                combo->disconnect(this);
                connect(combo, &QComboBox::activated, this, [this, combo](int) { StartMonthChanged(combo); });
                combo->setCurrentIndex(StartMonthIndex - 1);
            }
        }
    }
}

void TBaseProducts::StartMonthChanged(QComboBox* combo)
{
    TProductItem* product = Item ? Item->GetProduct() : nullptr;
    if (product == nullptr || combo == nullptr || !product->IsCalendar())
        return;
    // The start is written into the catalogue's product, as the calendar pages read it there.
    const TCalendarStart start =
        CalendarStartFromChoice(combo->currentIndex(), product->GetCalStartMonth(), product->GetCalStartYear());
    StartMonthIndex = start.MonthIndex;
    StartYear = start.Year;
    const auto [month, year] = CalendarMonthYear(start);
    product->CalMonth = month;
    product->CalYear = year;
}

QStringList TBaseProducts::CalendarPictureNames(const QStringList& patterns) const
{
    const TProductItem* product = Item ? Item->GetProduct() : nullptr;
    if (product == nullptr)
        return patterns;
    TCalendarStart start{StartMonthIndex, StartYear};
    if (start.MonthIndex < 1 || start.Year < 1)
        start = {product->CalMonth, product->CalYear};
    return CalendarPageNames(patterns, start, MaskWildCards(product));
}

// ---- Quantity ----

void TBaseProducts::FillQuantityCombo(TProductItem* product, int quantity)
{
    m_quantityProduct = product;
    m_quantities = QuantityChoices(product ? product->GetMinCount() : 1, MaxQuantity);
    if (!QuantityCombo)
        return;
    const QSignalBlocker blocker(QuantityCombo.data());
    QuantityCombo->clear();
    for (int value : m_quantities)
        QuantityCombo->addItem(QString::number(value));
    SetQuantityComboIndex(quantity);
}

void TBaseProducts::SetQuantityComboIndex(int quantity)
{
    if (!QuantityCombo)
        return;
    const QSignalBlocker blocker(QuantityCombo.data());
    QuantityCombo->setCurrentIndex(QuantityChoiceIndex(m_quantities, quantity));
}

void TBaseProducts::QuantityChanged()
{
    if (!QuantityCombo)
        return;
    const QString text = QuantityCombo->currentText();
    bool ok = false;
    int quantity = text.trimmed().toInt(&ok);
    if (!ok)
        quantity = 0;
    CheckOrderQuantity(quantity, m_quantityProduct, false, quantity, false, nullptr);
    quantity = std::min(quantity, MaxQuantity);
    if (Item != nullptr)
        Item->Quantity = quantity;
    if (text != QString::number(quantity)) {
        const QSignalBlocker blocker(QuantityCombo.data());
        QuantityCombo->setCurrentIndex(-1);
        QuantityCombo->setCurrentIndex(0);
    }
    if (TWOCApp* app = GetWOCApp())
        TCartHandling(*app).NotifyCartChanged(QuantityCallback);
}

// ---- Designer ----

void TBaseProducts::FitDesigner(TProductItem* product, bool resetScroll)
{
    if (product == nullptr || !Designer)
        return;
    const TProductItem* leaf = product->GetFirstLeafProduct();
    const TPageDef* page = leaf ? leaf->GetFirstConfPage() : nullptr;
    QWidget* box = Designer->parentWidget();
    if (page == nullptr || box == nullptr)
        return;
    for (QWidget* up = box; up != nullptr; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            if (resetScroll) {
                scroll->horizontalScrollBar()->setValue(0);
                scroll->verticalScrollBar()->setValue(0);
            }
            break;
        }
    const auto* productPage = dynamic_cast<const TProductPageDef*>(page);
    const QRect bounds = FitDesignerRect(box->size(), page->HSize, page->VSize, productPage ? productPage->MaxViewWidth : 0,
                                         productPage ? productPage->MinViewWidth : 0,
                                         productPage && productPage->MaxViewFitted);
    SetAlign(Designer, alNone);
    SetBounds(Designer, bounds);
}

// ---- Editing ----

void TBaseProducts::NewProductItem(TProductItem* product, const QString& fileName, bool fixedLayout,
                                   std::unique_ptr<TMultiPageDef> document)
{
    FreeExtraPanels();
    OwnedItem = CreateProductCartItem(product);
    Item = OwnedItem.get();
    if (Item == nullptr)
        return;
    // The item's file first: the active product takes it as the document's file, so saving an
    // opened file writes it in place instead of asking for a name.
    if (!fileName.isEmpty())
        Item->DocumentFileName = fileName;
    ActiveProductInfo().InitWithCartItem(Item);
    if (document) {
        Item->Document = std::move(document);
        ApplyProductPageSettings(*Item, *product);
    }
    if (fixedLayout && Item->Document)
        ApplyFixedLayoutToDocument(*Item->Document, product->IsFitInLayout(), product->IsCalendar());
    Item->ExtendedEditingMode = true;
}

void TBaseProducts::BeginEdit()
{
    const TWOCApp* app = GetWOCApp();
    MaxQuantity = app ? app->GetIntSetting("max_products_count", 99) : 99;
    Started = true;
    SelectedPage = 0;
    SetParameterPanelCount(0);
    m_documentRestored = false;
    SavedDocument.reset();
    if (Item != nullptr && Item->Document) {
        if (dynamic_cast<TProductMultiPageDef*>(Item->Document.get()) != nullptr)
            SavedDocument = std::make_unique<TProductMultiPageDef>();
        else
            SavedDocument = std::make_unique<TMultiPageDef>();
        SavedDocument->Assign(Item->Document.get(), 3);
    }
    if (Item != nullptr)
        FillQuantityCombo(Item->GetProduct(), Item->Quantity);
}

void TBaseProducts::RestoreDocument()
{
    if (!SavedDocument || Item == nullptr || !Item->Document)
        return;
    Item->Document->Assign(SavedDocument.get(), 3);
    m_documentRestored = true;
}

std::unique_ptr<TCartItemData> TBaseProducts::TakeCartItem(const TCartItemData* edited)
{
    // Only the item the module owns can change hands. The cart would leave an item equal to one
    // it holds (the same document file) with the taker, who then frees what Item still names:
    // such an item stays here.
    if (!OwnedItem || OwnedItem.get() != edited)
        return nullptr;
    const TWOCApp* app = GetWOCApp();
    if (app != nullptr && app->Cart && app->Cart->IndexOfEqualItem(OwnedItem.get()) >= 0)
        return nullptr;
    if (!OwnedItem->CheckAddToCartThreshold(true))
        return nullptr;
    return std::move(OwnedItem);
}

void TBaseProducts::OpenProductDocument(TProductItem* product, const QString& fileName,
                                        std::unique_ptr<TMultiPageDef> document)
{
    NewProductItem(product, fileName, false, std::move(document));
    if (Item == nullptr)
        return;
    // A saved file is no new document: saving it writes it in place (a new one asked for a name
    // at every save, and a DVD show could not be previewed without that save).
    const int mode = fileName.isEmpty() ? 1 : 0;
    if (OpenItemInEditor)
        OpenItemInEditor(Item, mode);
    else if (TWOCApp* app = GetWOCApp())
        app->EditCartItem(Item, mode != 0);
    FitDesigner(product, true);
}

void TBaseProducts::ProductComboChanged(QComboBox* combo)
{
    if (combo == nullptr || combo->currentIndex() < 0 || Item == nullptr)
        return;
    auto* ec = qobject_cast<TECComboBox*>(combo);
    auto* node = ec ? reinterpret_cast<TProductItem*>(ec->Items().GetObject(combo->currentIndex())) : nullptr;
    if (node == nullptr)
        return;
    TProductItem* product = TProductItem::ResolveProduct(node, Item->ProductFullId);
    if (product == nullptr)
        return;
    Item->ApplyProduct(product, false, false);
    ActiveProductInfo().InitWithCartItem(Item);
    FillProductCombos(node, 1);
    FillQuantityCombo(Item->GetProduct(), Item->Quantity);
    if (TWOCApp* app = GetWOCApp())
        TCartHandling(*app).NotifyCartChanged();
    FitDesigner(product, true);
}

} // namespace woc
