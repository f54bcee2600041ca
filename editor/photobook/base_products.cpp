/*
 * Runs the choice panel beside the photo book editor: combo boxes for product variants, a
 * calendar's start month, document parameters and the quantity, all acting on the cart item being
 * edited. EditProduct and OpenProductDocument set Item and open it in the editor; BeginEdit then
 * takes a copy for RestoreDocument and fills the panel. A choice that changes pages follows one
 * path: BeginDocumentChange, the change itself, EndDocumentChange, then PageThumbSelect to show
 * the page again. Because the editor may work on its own copy of the document, edits are put into
 * the item before a product or start month change and handed back afterwards. Item may point to an
 * item of the cart or to OwnedItem, and the lists of panels, labels and combo boxes run in
 * parallel by index.
 */
#include "editor/photobook/base_products.h"

#include "app/cart/cart.h"
#include "app/cart/product_cart_item.h"
#include "app/cart/quantity_limits.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/product_options.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "app/order/cart_handling.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/editor_application.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/small_helpers.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/param_declaration.h"
#include "model/elements/photo_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// The product's ancestors from its own node up, each with its mask wild card.
std::vector<std::pair<QByteArray, QByteArray>> MaskWildCards(const TProductItem* product)
{
    // Nodes without a wild card are left out. The order, nearest node first, matters to the
    // callers: they replace the cards one after another in the same string, so a card of the
    // product itself is filled in before one of its group.
    std::vector<std::pair<QByteArray, QByteArray>> cards;
    for (const TProductItem* node = product; node != nullptr; node = node->Parent)
        if (!node->MaskWildCard.isEmpty())
            cards.emplace_back(node->MaskWildCard, node->Id);
    return cards;
}

// The instance ProductPanel returns. The first one constructed takes the place and holds it until
// its destructor runs; later instances leave it alone.
TBaseProducts* g_module = nullptr;

} // namespace

// ---- Rules ----

QList<int> QuantityChoices(int minCount, int maxQuantity)
{
    // A minimum of zero or less counts as 1. With a minimum of 5 and a maximum of 8 the choices
    // are 5, 6, 7, 8; a minimum above the maximum gives an empty list.
    QList<int> choices;
    for (int quantity = minCount > 0 ? minCount : 1; quantity <= maxQuantity; ++quantity)
        choices << quantity;
    return choices;
}

// A quantity that is not among the choices falls back to the first entry. For choices 5 to 8,
// quantity 7 gives index 2 and quantity 3 gives index 0. An empty list gives 0 as well, so the
// result is not proof that an entry exists.
int QuantityChoiceIndex(const QList<int>& choices, int quantity)
{
    const int index = int(choices.indexOf(quantity));
    return index >= 0 ? index : 0;
}

// Sizes the page for the box while keeping its proportion r, height over width. For a box of 800 x
// 600 and a page of 200 x 100, r is 0.5: the covering size is 1200 x 600, and without width limits
// it shrinks to 800 x 400, placed at (0, 100). A page without a positive width and height fills
// the box.
QRect FitDesignerRect(QSize box, double hSize, double vSize, int maxViewWidth, int minViewWidth, bool maxViewFitted)
{
    const int W = box.width();
    const int H = box.height();
    if (hSize <= 0 || vSize <= 0)
        return QRect(0, 0, W, H);
    const double r = vSize / hSize;
    // The starting size covers the box in both directions; the branches below only cut it down
    // from there, apart from the minimum width, which may raise it again.
    int h = std::max(H, RoundToInt(W * r));
    int w = RoundToInt(h / r);
    if (maxViewWidth > 0) {
        // Only with a minimum width is the size first shrunk into the box. Without one the maximum
        // alone cuts the covering size, which may stay larger than the box: a page of r 0.5 with a
        // maximum of 1000 becomes 1000 x 500 in a box 800 wide.
        if (minViewWidth > 0) {
            if (W < w) {
                w = W;
                h = RoundToInt(r * w);
            }
            if (H < h) {
                h = H;
                w = RoundToInt(h / r);
            }
        }
        // The minimum is applied only when the box is wide enough for it, and it may push the
        // height past the box. In a box of 800 x 600 a page with r 3 shrinks to 200 x 600; a
        // minimum of 300 makes it 300 x 900, to be scrolled.
        if (w < minViewWidth && W >= minViewWidth)
            w = minViewWidth;
        w = std::min(w, maxViewWidth);
        // The height follows from the final width, so neither limit distorts the page.
        h = RoundToInt(r * w);
        if (maxViewFitted)
            ScaleSizeToFit(w, h, std::min(W, maxViewWidth), H, w, h);
    } else {
        if (H < h) {
            w = RoundToInt(H / r);
            h = RoundToInt(r * w);
        }
        if (W < w) {
            h = RoundToInt(r * W);
            w = RoundToInt(h / r);
        }
    }
    if (w >= W && h >= H)
        return QRect(0, 0, w, h);
    // Centres the page in each direction where there is room. Where the page is larger than the
    // box the offset is held at 0, since a negative one would put its left or top edge out of
    // reach.
    return QRect(std::max(0, (W - w) / 2), std::max(0, (H - h) / 2), w, h);
}

// The month index counts on past December and the year is derived from it. With a product starting
// in month 9 of 2024, choice 5 gives index 14 and year 2024 + 13 / 12 = 2025; CalendarMonthYear
// turns that into month 2 of 2025. A negative choice means the product's own start. The year
// already includes the carry, so it must not be added a second time.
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

// Folds a month index of 1 or more into 1 to 12: 12 stays 12, 13 becomes 1 and 24 becomes 12. The
// year is passed through, as CalendarStartFromChoice has already moved it on.
std::pair<int, int> CalendarMonthYear(const TCalendarStart& start)
{
    return {(start.MonthIndex - 1) % 12 + 1, start.Year};
}

// Returns one name per pattern, in the same order, with empty patterns left empty so that callers
// can index both lists alike. Starting in month 11 of 2024, the patterns "c_Year", "p_Month_Year",
// "p_Month_Year", "p_Month_Year" become "c_20242025", "p_11_2024", "p_12_2024", "p_1_2025".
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
            // The words are replaced wherever they occur and in any letter case, so in a full path
            // they count in the folder names too.
            name.replace(QStringLiteral("Month"), QString::number(month), Qt::CaseInsensitive);
            // The first page stands for the whole calendar: unless it starts in January it spans
            // two years, and both are written without a separator.
            const QString yearText = i == 0 && month != 1 ? QString::number(year) + QString::number(year + 1)
                                                          : QString::number(year);
            name.replace(QStringLiteral("Year"), yearText, Qt::CaseInsensitive);
            for (const auto& [card, id] : wildCards)
                name.replace(QString::fromUtf8(card), QString::fromUtf8(id), Qt::CaseInsensitive);
        }
        names << name;
        // The first page does not use up a month, so the first page and the one after it both
        // carry the start month.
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

// Only the first instance becomes the module and the product panel's document editor. A further
// one works with its own application object and registers nowhere.
TBaseProducts::TBaseProducts(std::unique_ptr<IEditorApplication> application) : m_application(std::move(application))
{
    if (g_module == nullptr) {
        g_module = this;
        SetProductPanelDocumentEditor(this);
    }
}

// The panel is let go first, while the members are still whole. The global entries are cleared
// only if they name this instance, so destroying a second one does not unhook the module; after
// the module itself is gone, ProductPanel would create a new one.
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
    if (firstCombo != nullptr) {
        // Attaching the same combo box again would otherwise leave two handlers on it, and one
        // choice would be carried out twice.
        firstCombo->disconnect(this);
        // The activated signal comes only from the user's choice, not from setCurrentIndex, so
        // filling the combo box in code does not start a product change.
        m_firstComboConnection =
            connect(firstCombo, &QComboBox::activated, this, [this, firstCombo](int) { ParamComboChanged(firstCombo); });
    }
    if (quantityCombo != nullptr) {
        // Two digits at most; typed text is filtered, pasted digits pass.
        quantityCombo->setEditable(true);
        if (QLineEdit* edit = quantityCombo->lineEdit()) {
            edit->setMaxLength(2);
            // A line edit does not own its validator; making the edit its parent frees the two
            // together.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), edit));
        }
        // Unlike activated, this signal also fires when code changes the text. Every place here
        // that refills or resets the quantity combo box therefore blocks its signals.
        m_quantityConnection = connect(quantityCombo, &QComboBox::currentTextChanged, this, [this] { QuantityChanged(); });
    }
}

// Undoes AttachPanel: handlers first, then the panels added here, then the pointers to the form's
// controls. Item and OwnedItem are left as they are, so the edited item outlives the panel.
void TBaseProducts::DetachPanel()
{
    disconnect(m_quantityConnection);
    disconnect(m_firstComboConnection);
    // The first combo box may have changed its handler (start month, a parameter).
    if (FirstCombo)
        FirstCombo->disconnect(this);
    m_paramCombos.clear();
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
    QuantityCallback = nullptr;
    Editor = nullptr;
}

// Brings the number of panels to count and returns the index of the last one, or -1 when there is
// none. The first panel belongs to the form and is only shown or hidden; the others are created
// and deleted here. If the first panel is 120 wide at x 10, a count of 3 puts panels at 10, 130
// and 250 and returns 2. Without a first panel nothing can be added, so callers have to check the
// index they use.
int TBaseProducts::SetParameterPanelCount(int count)
{
    count = std::max(count, 0);
    while (int(ParamPanels.size()) > count) {
        const size_t last = ParamPanels.size() - 1;
        if (last == 0) {
            if (ParamPanels[0])
                ParamPanels[0]->hide();
        } else if (ParamPanels[last]) {
            // Its label and combo box go with it, later: the combo box may be the one whose
            // choice is being handled.
            ParamPanels[last]->hide();
            ParamPanels[last]->deleteLater();
        }
        // The three lists shrink and grow together; an index valid in one must be valid in the
        // others, though a label or combo box entry may be null.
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
        // Each new panel is placed from the one before it, so moving or resizing an earlier panel
        // later does not carry the following ones along.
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
            // isHidden tells whether the label itself was hidden. isVisible would also be false
            // while the form is not shown yet, and the copy would then stay hidden.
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
            // Tags count on from the previous combo box. FillParameterCombos overwrites them with
            // the parameter's number when the panel serves a parameter.
            SetControlTag(combo, (previousCombo ? GetControlTag(previousCombo) : GetControlTag(FirstCombo)) + 1);
            // A new combo box starts with the parameter handler, which passes the choice on to
            // ProductComboChanged when no parameter entry belongs to it. Variant combo boxes need
            // no other connection.
            connect(combo, &QComboBox::activated, this, [this, combo](int) { ParamComboChanged(combo); });
        }
        panel->show();
        ParamPanels.emplace_back(panel);
        ParamLabels.emplace_back(label);
        ParamCombos.emplace_back(combo);
    }
    return int(ParamPanels.size()) - 1;
}

// Keeps the first panel, visible or not, as the only entry. Deletion is deferred, as in
// SetParameterPanelCount, because a combo box among them may still be in its own signal.
void TBaseProducts::FreeExtraPanels()
{
    for (size_t i = 1; i < ParamPanels.size(); ++i)
        if (ParamPanels[i]) {
            ParamPanels[i]->hide();
            ParamPanels[i]->deleteLater();
        }
    if (!ParamPanels.empty()) {
        ParamPanels.resize(1);
        ParamLabels.resize(1);
        ParamCombos.resize(1);
    }
}

// ---- Variants and calendar start ----

void TBaseProducts::FillProductCombos(TProductItem* product, int level)
{
    // Fills one variant combo box per level and calls itself for the next. For a product of level
    // 3, levels 1 and 2 fill panels 0 and 1, and at level 3 only the start month can follow.
    // Callers start with level 1, which also resets the state of the previous filling.
    if (product == nullptr)
        return;
    if (level == 1) {
        // Remembered so that SelectedPageChanged can tell that a page has the product already
        // shown. Clearing the parameter entries means the parameter combo boxes are gone until
        // RefillParameterCombos runs.
        m_comboProduct = product;
        m_startMonthCombo = nullptr;
        m_paramCombos.clear();
        // A product of the first level has no variant panels; the parameters' come after them.
        if (product->Level <= 1)
            SetParameterPanelCount(0);
    }
    if (level < product->Level) {
        // The last level is the product itself, so there is one panel fewer than levels. This also
        // cuts off start month and parameter panels left over behind the variants.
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
                // Each entry carries the address of its product node, which UpdateCartItemProduct
                // and ProductComboChanged cast back. The entries own nothing, so the catalogue has
                // to outlive them.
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
        // The start month takes the panel right after the variants; parameters come behind it.
        const int last = SetParameterPanelCount(PanelCount() + 1);
        if (last >= 0) {
            if (TECLabel* label = ParamLabels[size_t(last)])
                label->SetWideCaption(TranslateText("Start month") + TranslateText(":"));
            if (TECComboBox* combo = ParamCombos[size_t(last)]) {
                const QSignalBlocker blocker(combo);
                combo->AssignWideItems(*options->FindOption("startmonth"));
                StartMonthTag = GetControlTag(combo);
                // The combo box arrives with the parameter handler connected. Without this, a
                // month choice would also be treated as a product choice.
                combo->disconnect(this);
                connect(combo, &QComboBox::activated, this, [this, combo](int) { StartMonthChanged(combo); });
                m_startMonthCombo = combo;
                combo->setCurrentIndex(StartMonthIndex - 1);
            }
        }
    }
}

void TBaseProducts::StartMonthChanged(QComboBox* combo)
{
    // The pages change under the designer: the change is bracketed like a product change.
    if (Editor == nullptr || Item == nullptr || !Editor->BeginDocumentChange())
        return;
    // Must come before the start is applied, since that works on the item's document. When the
    // editor has its own copy, handing the item's document back would otherwise overwrite the
    // user's latest edits.
    PutEditedDocumentIntoItem();
    ApplyCalendarStart(combo, true);
}

// Renames the page photos for the start month and the product's wild cards, then refills the combo
// boxes. With refresh it also ends the document change that StartMonthChanged began;
// ProductComboChanged passes false because it ends its own.
void TBaseProducts::ApplyCalendarStart(QComboBox* combo, bool refresh)
{
    if (Editor == nullptr || Item == nullptr)
        return;
    TProductItem* product = Item->GetProduct();
    TMultiPageDef* document = Item->Document.get();
    if (product != nullptr && document != nullptr) {
        const auto wildCards = MaskWildCards(product);
        if (product->IsCalendar()) {
            // The start is written into the catalogue's product, as the calendar pages read it there.
            if (combo != nullptr && combo == m_startMonthCombo.data()) {
                const TCalendarStart start = CalendarStartFromChoice(combo->currentIndex(), product->GetCalStartMonth(),
                                                                     product->GetCalStartYear());
                StartMonthIndex = start.MonthIndex;
                StartYear = start.Year;
                const auto [month, year] = CalendarMonthYear(start);
                product->CalMonth = month;
                product->CalYear = year;
            }
            // If either half is missing both are taken from the product, so that month and year
            // belong together.
            if (StartMonthIndex < 1 || StartYear < 1) {
                StartMonthIndex = product->CalMonth;
                StartYear = product->CalYear;
            }
            // The cover takes the template's cover again, whose picture names the years shown.
            if (const TPageDef* cover = product->GetFirstConfPage(); cover != nullptr && document->Pages.Count() > 0)
                document->Pages.GetItem(0)->Assign(cover, 0);
            // Collected only after the cover was assigned, so the cover's pattern is the
            // template's. A page without a photo adds an empty string, which keeps the list in
            // step with the pages.
            QStringList patterns;
            for (int i = 0; i < document->Pages.Count(); ++i) {
                const TPageDef* page = document->Pages.GetItem(i);
                patterns << (page->Photo ? ExpandPathMacros(page->Photo->OriginalFileName) : QString());
            }
            const QStringList names = CalendarPageNames(patterns, {StartMonthIndex, StartYear}, wildCards);
            for (int i = 0; i < document->Pages.Count(); ++i) {
                // An empty name covers pages without a photo, so page->Photo can be used below
                // without another test.
                if (names[i].isEmpty())
                    continue;
                TPageDef* page = document->Pages.GetItem(i);
                TPrintDef* first = page->PrintDefs.Count() > 0 ? page->PrintDefs.GetItem(0) : nullptr;
                // A first print area with Usage 100 shows the picture in its own photo, so that
                // one gets the file, while the pattern is still read from the page's photo.
                TPhotoDef* photo = first != nullptr && first->Usage == 100 ? first->Photo.get() : page->Photo.get();
                // The pattern stays the photo's original name: the next start is named from it.
                if (photo != nullptr)
                    photo->SetPhotoFile(names[i], page->Photo->OriginalFileName, false, QString(),
                                        photo->DeterminePosAlign(), false);
            }
        } else {
            // Products that are no calendars have only wild cards to fill in. The original name is
            // passed back unchanged, so the next variant starts from the pattern again and not
            // from a name already filled in.
            for (int i = 0; i < document->Pages.Count(); ++i) {
                TPageDef* page = document->Pages.GetItem(i);
                if (!page->Photo)
                    continue;
                QString name = ExpandPathMacros(page->Photo->OriginalFileName);
                if (name.isEmpty())
                    continue;
                for (const auto& [card, id] : wildCards)
                    name.replace(QString::fromUtf8(card), QString::fromUtf8(id), Qt::CaseInsensitive);
                page->Photo->SetPhotoFile(name, page->Photo->OriginalFileName, false, QString(),
                                          page->Photo->DeterminePosAlign(), false);
            }
        }
    }
    UpdateCartItemProduct(combo, 1);
    // The editor needs the changed document before the bracket closes, and the page is selected
    // last so that it is drawn from the new content. The page index can be negative when no page
    // is selected, hence the lower limit of 0.
    if (refresh) {
        GiveItemDocumentToEditor();
        Editor->EndDocumentChange();
        Editor->PageThumbSelect(std::max(0, Editor->GetCurrentPageIndex()), Editor->PageZoom(), true);
    }
}

void TBaseProducts::UpdateCartItemProduct(QComboBox* combo, int level)
{
    if (Item == nullptr)
        return;
    // The node is the entry picked in a variant combo box, or the item's product when there is no
    // such entry. It is read before FillProductCombos, which replaces the entries it comes from.
    auto* ec = qobject_cast<TECComboBox*>(combo);
    TProductItem* node = nullptr;
    // Only a variant combo box's entries carry products (the start month's carry nothing).
    if (ec != nullptr && combo != m_startMonthCombo.data() && combo->currentIndex() >= 0)
        node = reinterpret_cast<TProductItem*>(ec->Items().GetObject(combo->currentIndex()));
    if (node == nullptr)
        node = Item->GetProduct();
    if (node == nullptr)
        return;
    // UpdatePageProductIds uses the editor without testing it, so this condition is its
    // precondition.
    if (Editor != nullptr)
        UpdatePageProductIds(*node);
    FillProductCombos(node, level);
    // The quantity choices follow the product the item really has, not the node picked, which may
    // be a group.
    FillQuantityCombo(Item->GetProduct(), Item->Quantity);
}

void TBaseProducts::UpdatePageProductIds(TProductItem& node)
{
    // A document of several template pages keeps each page's product: a choice valid for the
    // whole document changes them all, any other the page shown.
    TMultiPageDef* document = EditedDocument();
    // One page, or no list of page products, means that the item's product alone counts.
    if (document == nullptr || document->Pages.Count() == 1 || !document->PageSources)
        return;
    QStringList& ids = *document->PageSources;
    if (node.OverallValid) {
        // Each page's id is resolved separately against the chosen node, so pages may end up with
        // different products. An id that finds no product stays as it was.
        for (QString& id : ids)
            if (TProductItem* product = TProductItem::ResolveProduct(&node, id.toUtf8()))
                id = QString::fromUtf8(product->GetFullId());
        return;
    }
    const int page = std::max(0, Editor->GetCurrentPageIndex());
    // PageSources is meant to have an entry for the page shown. A missing one raises an error in
    // debug mode and is passed over otherwise.
    if (page < ids.size())
        ids[page] = QString::fromUtf8(node.GetFullId());
    else if (IsDebugMode())
        throw EWOCException::CreateCode(1, "BP.UC");
}

void TBaseProducts::SelectedPageChanged()
{
    if (Editor == nullptr || Item == nullptr)
        return;
    const int index = Editor->GetCurrentPageIndex();
    // BeginEdit sets SelectedPage to 0, so the first page counts as shown already and needs no
    // refill until another page has been selected.
    if (index == SelectedPage || index < 0)
        return;
    SelectedPage = index;
    // The variant choices show the product of the page shown, when pages have their own.
    const TMultiPageDef* document = EditedDocument();
    if (document != nullptr && document->PageSources && index < document->PageSources->size()) {
        TProductItem* product = nullptr;
        const TWOCApp* app = GetWOCApp();
        if (app != nullptr && app->Products != nullptr
            && app->Products->FindByFullId(document->PageSources->at(index).toUtf8(), product) && product != nullptr
            && product != m_comboProduct) {
            // Filling the variants drops the parameter panels, so they are filled again straight
            // after, in this order, to land behind the variants.
            FillProductCombos(product, 1);
            RefillParameterCombos();
            return;
        }
    }
    // With the same product on the new page the panels can stay; only the parameters that belong
    // to a page get new values.
    UpdateParamComboBoxes();
}

// ---- Document parameters ----

TMultiPageDef* TBaseProducts::EditedDocument() const
{
    // The editor's document comes first because it may be a copy that is newer than the item's.
    if (Editor != nullptr && Editor->FDocument)
        return Editor->FDocument.get();
    return Item != nullptr ? Item->Document.get() : nullptr;
}

TPageDef* TBaseProducts::ShownPage() const
{
    TMultiPageDef* document = EditedDocument();
    if (document == nullptr)
        return nullptr;
    // No selected page counts as the first one. The result is null for a document without pages,
    // so callers have to test it.
    const int index = Editor != nullptr ? std::max(0, Editor->GetCurrentPageIndex()) : 0;
    return document->IsValidPageIndex(index) ? document->Pages.GetItem(index) : nullptr;
}

void TBaseProducts::FillParameterCombos(TMultiPageDef* document)
{
    // Adds one panel per parameter meant for the user, behind the panels present. The parameter
    // panels of an earlier filling must be gone by then, or the new ones would be added after
    // them: BeginEdit sets the count to 0 and SelectedPageChanged runs FillProductCombos first.
    // With 2 panels present and 3 such parameters, panels 2, 3 and 4 are used.
    m_paramCombos.clear();
    if (document == nullptr || !document->ParamDeclarations || !FirstPanel)
        return;
    std::vector<TParamDeclaration*> visible;
    for (int i = 0; i < document->ParamDeclarations->Count(); ++i)
        if (TParamDeclaration* declaration = document->ParamDeclarations->GetItem(i); declaration->IsUIParam)
            visible.push_back(declaration);
    if (visible.empty())
        return;
    TPageDef* page = ShownPage();
    // The variant combo boxes keep the first panels.
    const int first = PanelCount();
    SetParameterPanelCount(first + int(visible.size()));
    for (size_t i = 0; i < visible.size(); ++i) {
        const size_t panel = size_t(first) + i;
        if (panel >= ParamCombos.size() || !ParamCombos[panel])
            break;
        TParamDeclaration* declaration = visible[i];
        TECComboBox* combo = ParamCombos[panel];
        TECLabel* label = ParamLabels[panel];
        const QByteArray& caption = declaration->DisplayName.isEmpty() ? declaration->Name : declaration->DisplayName;
        if (label != nullptr)
            label->SetWideCaption(ExpandTextTags(Utf8ToWide(caption), ttLang) + TranslateText(":"));
        // The number and the combo box's tag must agree, as ParamComboChanged passes the tag to
        // SetParamValue. Counting starts at 1 because a tag of 0 or less is taken there as no
        // parameter, and only the parameters shown are numbered.
        declaration->Id = int(i) + 1;
        SetControlTag(combo, int(i) + 1);
        // Removes the handler the combo box already has, be it the start month's or an earlier
        // one, so that one choice is handled once.
        combo->disconnect(this);
        connect(combo, &QComboBox::activated, this, [this, combo](int) { ParamComboChanged(combo); });
        const QString name = Utf8ToWide(declaration->Name);
        std::unique_ptr<TParamChoiceList> values;
        QString current;
        if (declaration->Target == ptCurrentPage) {
            if (page != nullptr) {
                values = page->GetParamChoices(name);
                current = page->GetParamValue(name);
            }
        } else {
            values = document->GetParamChoices(name);
            document->GetParamValue(name, current);
        }
        TParamCombo entry;
        entry.Combo = combo;
        entry.Label = label;
        entry.Name = declaration->Name;
        entry.Target = declaration->Target;
        // The entry must be in the list before FillParamCombo runs: that method looks it up to
        // store the choices. Otherwise they would be destroyed at its end, and a later choice
        // would be taken for a product change.
        m_paramCombos.push_back(std::move(entry));
        FillParamCombo(combo, std::move(values), current);
    }
    UpdateParamComboBoxes();
}

void TBaseProducts::RefillParameterCombos()
{
    FillParameterCombos(EditedDocument());
}

// Refreshes the parameters that belong to a page. One the page shown does not declare is emptied
// and disabled, but its panel stays, so the panels do not move when the user turns pages.
// Parameters of the whole document are left alone.
void TBaseProducts::UpdateParamComboBoxes()
{
    TPageDef* page = ShownPage();
    for (TParamCombo& entry : m_paramCombos) {
        if (entry.Target != ptCurrentPage || !entry.Combo)
            continue;
        const QString name = Utf8ToWide(entry.Name);
        std::unique_ptr<TParamChoiceList> values = page != nullptr ? page->GetParamChoices(name) : nullptr;
        const bool declared = values != nullptr;
        if (declared)
            FillParamCombo(entry.Combo, std::move(values), page->GetParamValue(name));
        else
            FillParamCombo(entry.Combo, nullptr, QString());
        entry.Combo->setEnabled(declared);
        if (entry.Label)
            entry.Label->setEnabled(declared);
    }
}

// Takes over the choices, fills the combo box with their captions and selects the current value.
// Null choices empty the combo box and also drop the choices stored before.
void TBaseProducts::FillParamCombo(QComboBox* combo, std::unique_ptr<TParamChoiceList> values, const QString& current)
{
    auto* ec = qobject_cast<TECComboBox*>(combo);
    if (ec == nullptr)
        return;
    auto found = std::find_if(m_paramCombos.begin(), m_paramCombos.end(),
                              [combo](const TParamCombo& entry) { return entry.Combo.data() == combo; });
    QStringList texts;
    QList<intptr_t> objects;
    int selected = -1;
    if (values) {
        for (int i = 0; i < values->Count(); ++i) {
            // Choice captions name language texts by a bare key ("{rect_per_day}").
            texts << ExpandTextTags(values->GetCaption(i), ttLang);
            objects << intptr_t(i);
            const QByteArray& value = values->GetItem(i).Value;
            // The first match wins. A choice without a value is known by its caption as stored,
            // before language texts are put in, just as ParamComboChanged writes it. If nothing
            // matches, no entry is selected.
            if (selected < 0 && (value.isEmpty() ? values->GetCaption(i) == current : Utf8ToWide(value) == current))
                selected = i;
        }
    }
    const QSignalBlocker blocker(combo);
    ec->AssignWideItems(texts, objects);
    combo->setCurrentIndex(selected);
    // The entries' choices live as long as the entries.
    if (found != m_paramCombos.end())
        found->Choices = std::move(values);
}

// Common handler of variant and parameter combo boxes. Only one with a parameter entry, a positive
// tag, stored choices and a valid index sets a parameter; any other goes to ProductComboChanged.
void TBaseProducts::ParamComboChanged(QComboBox* combo)
{
    auto found = std::find_if(m_paramCombos.begin(), m_paramCombos.end(),
                              [combo](const TParamCombo& entry) { return entry.Combo.data() == combo; });
    const int tag = combo != nullptr ? GetControlTag(combo) : 0;
    const int index = combo != nullptr ? combo->currentIndex() : -1;
    if (found == m_paramCombos.end() || tag <= 0 || !found->Choices || index < 0 || index >= found->Choices->Count()) {
        ProductComboChanged(combo);
        return;
    }
    const TParamComboItemObject& choice = found->Choices->GetItem(index);
    const QString value = choice.Value.isEmpty() ? found->Choices->GetCaption(index) : Utf8ToWide(choice.Value);
    TMultiPageDef* document = EditedDocument();
    if (document == nullptr)
        return;
    // The calendar builds its grids again: the designer lets go of the page meanwhile.
    const bool bracket = Editor != nullptr && Editor->BeginDocumentChange();
    if (Editor != nullptr && !bracket)
        return;
    // The choice itself says whether the value goes to the page shown or to the whole document.
    if (choice.Target == ptCurrentPage) {
        if (TPageDef* page = ShownPage())
            page->SetParamValue(tag, value);
    } else {
        document->SetParamValue(tag, value);
    }
    if (Editor != nullptr) {
        Editor->SetModified(true);
        Editor->EndDocumentChange();
        Editor->PageThumbSelect(std::max(0, Editor->GetCurrentPageIndex()), Editor->PageZoom(), true);
    }
}

// ---- Quantity ----

void TBaseProducts::FillQuantityCombo(TProductItem* product, int quantity)
{
    // Kept for QuantityChanged, which checks typed quantities against this product. The choices
    // are worked out even without a combo box.
    m_quantityProduct = product;
    m_quantities = QuantityChoices(product ? product->GetMinCount() : 1, MaxQuantity);
    if (!QuantityCombo)
        return;
    // Clearing the combo box and adding the first entry both change its text. Unblocked, that
    // would run QuantityChanged and overwrite the item's quantity while the list is being built.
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

// Runs for each change of the text, typed or picked. Text that is no number, such as an empty
// field, goes into the check as 0. The upper limit comes after the check: with a maximum of 50, a
// checked quantity of 80 is stored as 50.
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
    // The cart is told only after the item has its new quantity, so listeners read the current
    // value.
    if (TWOCApp* app = GetWOCApp())
        TCartHandling(*app).NotifyCartChanged(QuantityCallback);
}

// ---- Actions of the panel ----

void TBaseProducts::GoToCartExecute()
{
    if (TWOCApp* app = GetWOCApp())
        app->ExecuteAction(kActOrderMain, QString());
}

void TBaseProducts::AddProductExecute()
{
    // The products' own page when their group has one, else the start page. A product opened
    // from a file or the cart was chosen on no page: its group is the edited item's.
    const TProductItem* group = GetProductOrderInfo().Product;
    if (group == nullptr && Item != nullptr && Item->GetProduct() != nullptr)
        group = RootOf(Item->GetProduct());
    if (TWOCApp* app = GetWOCApp())
        app->ExecuteAction(kActBrowse, group != nullptr ? group->FileName : QString());
}

// ---- Designer ----

void TBaseProducts::FitDesigner(TProductItem* product, bool resetScroll)
{
    if (product == nullptr || !Designer)
        return;
    // The product may be a group, which has no pages of its own to measure; the first page of its
    // first leaf stands for it.
    const TProductItem* leaf = product->GetFirstLeafProduct();
    const TPageDef* page = leaf ? leaf->GetFirstConfPage() : nullptr;
    QWidget* box = Designer->parentWidget();
    if (page == nullptr || box == nullptr)
        return;
    // Looks for the nearest scroll area around the designer and stops there, so any scroll area
    // further out keeps its position.
    for (QWidget* up = box; up != nullptr; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            if (resetScroll) {
                scroll->horizontalScrollBar()->setValue(0);
                scroll->verticalScrollBar()->setValue(0);
            }
            break;
        }
    // Only product pages carry view limits. For others zeros are passed, which makes
    // FitDesignerRect fit the page by the box alone.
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
    // Creates an item, makes it the edited one and sets up its document. The product must not be
    // null. Item is null afterwards if no item could be created, which callers test or leave to
    // OpenInEditor.
    FreeExtraPanels();
    // The editor may still name the document of the old item, so that item is set aside instead of
    // being freed. ReleaseReplacedItems frees it once the editor has moved on.
    if (OwnedItem)
        m_replacedItems.push_back(std::move(OwnedItem));
    OwnedItem = CreateProductCartItem(product);
    Item = OwnedItem.get();
    if (Item == nullptr)
        return;
    // The item's file first: the active product takes it as the document's file, so saving an
    // opened file writes it in place instead of asking for a name.
    if (!fileName.isEmpty())
        Item->DocumentFileName = fileName;
    ActiveProductInfo().InitWithCartItem(Item);
    // A document passed in, such as one read from a file, replaces whatever the new item has and
    // then takes the product's page settings. Ownership goes to the item.
    if (document) {
        Item->Document = std::move(document);
        ApplyProductPageSettings(*Item, *product);
    }
    if (fixedLayout && Item->Document)
        ApplyFixedLayoutToDocument(*Item->Document, product->IsFitInLayout(), product->IsCalendar());
    Item->ExtendedEditingMode = true;
    // A product shown in a colour of its own has the texts of its first page in that colour.
    const auto viewColor = uint32_t(product->GetViewColor());
    // A view colour of 0x1000000 leaves the texts as they are.
    if (viewColor != 0x1000000u && Item->Document && Item->Document->Pages.Count() > 0) {
        TPageDef* first = Item->Document->Pages.GetItem(0);
        for (int a = 0; a < first->PrintDefs.Count(); ++a) {
            TPrintDef* area = first->PrintDefs.GetItem(a);
            for (int l = 0; l < area->LabelDefs.Count(); ++l)
                area->LabelDefs.GetItem(l)->SetColorizeColor(viewColor);
        }
    }
}

// Starts a new editing session for Item. MaxQuantity has to be set before the quantity combo box
// is filled, because it ends the list of choices; the panels are cut to none before the parameters
// are added.
void TBaseProducts::BeginEdit()
{
    const TWOCApp* app = GetWOCApp();
    MaxQuantity = app ? app->GetIntSetting("max_products_count", 99) : 99;
    Started = true;
    SelectedPage = 0;
    SetParameterPanelCount(0);
    m_documentRestored = false;
    SavedDocument.reset();
    // RestoreDocument compares the item's product with this one to notice a variant chosen since.
    m_savedItem = Item;
    m_savedProduct = Item != nullptr ? Item->GetProduct() : nullptr;
    if (Item != nullptr && Item->Document) {
        // The copy gets the same kind of document as the original, so that what only a product
        // document holds has a place in it.
        if (dynamic_cast<TProductMultiPageDef*>(Item->Document.get()) != nullptr)
            SavedDocument = std::make_unique<TProductMultiPageDef>();
        else
            SavedDocument = std::make_unique<TMultiPageDef>();
        SavedDocument->Assign(Item->Document.get(), 3);
    }
    if (Item != nullptr)
        FillQuantityCombo(Item->GetProduct(), Item->Quantity);
    RefillParameterCombos();
}

// Puts the pages copied by BeginEdit back into the item. The saved document is copied, not moved,
// and the item keeps its document object, so pointers to that object stay valid.
void TBaseProducts::RestoreDocument()
{
    if (!CanRestoreDocument() || !Item->Document)
        return;
    // A variant chosen meanwhile changed the item's product too: the saved pages are the old
    // product's.
    if (m_savedProduct != nullptr && Item->GetProduct() != m_savedProduct)
        Item->SetProduct(m_savedProduct);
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
    // Each refusal, including this one, returns null and leaves the item with the module.
    if (!OwnedItem->CheckAddToCartThreshold(true))
        return nullptr;
    // Item still points to the object after this. The new owner has to keep it alive for as long
    // as it is being edited here.
    return std::move(OwnedItem);
}

// A mode other than 0 marks a new document; the callers pass 0 for an item from the cart or a
// saved file. An application object given to the constructor takes the place of the program's own.
void TBaseProducts::OpenInEditor(TProductItem* product, int mode)
{
    if (Item == nullptr)
        return;
    if (m_application)
        m_application->EditCartItem(Item, mode != 0);
    else if (TWOCApp* app = GetWOCApp())
        TEditorApplication(*app).EditCartItem(Item, mode != 0);
    FitDesigner(product, true);
    // Has to come last: only after EditCartItem can the editor have let go of the earlier item's
    // document.
    ReleaseReplacedItems();
}

// Keeps just those items whose document the editor still names. Without an editor, or for an item
// without a document, nothing can refer to it and it is freed.
void TBaseProducts::ReleaseReplacedItems()
{
    const TPhotoBookBase* editor = Editor != nullptr ? Editor : CurrentPhotoBookBase();
    std::erase_if(m_replacedItems, [editor](const std::unique_ptr<TProductCartItemData>& item) {
        return editor == nullptr || !item->Document || editor->FDocument.get() != item->Document.get();
    });
}

void TBaseProducts::EditProduct(int mode, TProductItem* product)
{
    if (product == nullptr)
        return;
    TWOCApp* app = GetWOCApp();
    TCart* cart = app != nullptr ? app->Cart.get() : nullptr;
    // The cart's edit button remembered the item to show: it is edited where it lies.
    auto* remembered = cart != nullptr ? dynamic_cast<TProductCartItemData*>(cart->GetItemToShow()) : nullptr;
    // The remembered item is passed over only when a product below the first level is being added;
    // then a new item is made even though the cart named one.
    if (remembered != nullptr && (product->Parent == nullptr || mode != kActAddProduct)) {
        Item = remembered;
        ActiveProductInfo().InitWithCartItem(Item);
        OpenInEditor(product, 0);
    } else {
        NewProductItem(product, QString(), product->FixedLayoutMode != flmNone, nullptr);
        OpenInEditor(product, 1);
    }
    UpdateCartItemProduct(nullptr, 1);
    // Cleared on both ways, so that the next call does not open the same cart item again.
    if (cart != nullptr)
        cart->ClearItemToShow();
}

void TBaseProducts::OpenProductDocument(TProductItem* product, const QString& fileName,
                                        std::unique_ptr<TMultiPageDef> document)
{
    // The fixed layout is not applied here, so the pages keep the arrangement they come with.
    NewProductItem(product, fileName, false, std::move(document));
    if (Item == nullptr)
        return;
    // A saved file is no new document: saving it writes it in place (a new one asked for a name
    // at every save, and a DVD show could not be previewed without that save).
    OpenInEditor(product, fileName.isEmpty() ? 1 : 0);
}

void TBaseProducts::ProductComboChanged(QComboBox* combo)
{
    if (combo == nullptr || combo->currentIndex() < 0 || Item == nullptr)
        return;
    auto* ec = qobject_cast<TECComboBox*>(combo);
    auto* node = ec ? reinterpret_cast<TProductItem*>(ec->Items().GetObject(combo->currentIndex())) : nullptr;
    if (node == nullptr)
        return;
    // The entry picked may be a group of products; together with the item's present id it is
    // resolved to the product to apply. If none is found, the item and its document stay
    // untouched.
    TProductItem* product = TProductItem::ResolveProduct(node, Item->ProductFullId);
    if (product == nullptr)
        return;
    // The designer lets go of the page the product replaces; the undo steps name elements of
    // the old pages and go with them.
    const bool bracket = Editor != nullptr && Editor->BeginDocumentChange();
    if (Editor != nullptr && !bracket) {
        // The editor is amid a change of its own: the choice goes back to the item's product.
        UpdateCartItemProduct(nullptr, 1);
        return;
    }
    if (Editor != nullptr && Editor->FUndoBuffer)
        Editor->FUndoBuffer->Clear();
    // The edits have to be in the item before ApplyProduct, which works on the item and may
    // replace its document.
    PutEditedDocumentIntoItem();
    Item->ApplyProduct(product, false, false);
    // At once: the product may have replaced the item's document, which the editor names.
    GiveItemDocumentToEditor();
    ActiveProductInfo().InitWithCartItem(Item);
    RefilterBackgrounds();
    // ApplyCalendarStart refills the combo boxes itself at its end. It does nothing without an
    // editor, so in that case they are refilled directly.
    if (Editor != nullptr)
        ApplyCalendarStart(combo, false);
    else
        UpdateCartItemProduct(combo, 1);
    // The page shows the new product's title and price, and keeps its document: at once, before
    // the cart's change notice makes it look at the active product again.
    if (PageControl) {
        SendWOCMessage(PageControl.data(), kPrintRowRefreshMessage, 1);
        SendWOCMessage(PageControl.data(), kPrintRowRefreshMessage, 100);
    }
    if (TWOCApp* app = GetWOCApp())
        TCartHandling(*app).NotifyCartChanged();
    FitDesigner(product, true);
    if (bracket) {
        Editor->EndDocumentChange();
        // The designer shows the new page (its size may differ), and the zoom list follows it.
        Editor->PageThumbSelect(std::max(0, Editor->GetCurrentPageIndex()), Editor->PageZoom(), true);
    }
}

// Does nothing when editor and item share one document. Item is not tested here, so callers must
// have made sure of it.
void TBaseProducts::PutEditedDocumentIntoItem()
{
    if (Editor == nullptr || !Editor->FDocument || !Item->Document || Editor->FDocument.get() == Item->Document.get())
        return;
    Item->Document->Assign(Editor->FDocument.get(), 0);
}

// The reverse of PutEditedDocumentIntoItem. It does nothing when both already name the same
// document.
void TBaseProducts::GiveItemDocumentToEditor()
{
    if (Editor == nullptr || !Item || !Item->Document || Editor->FDocument.get() == Item->Document.get())
        return;
    if (Editor->DocumentOwnedByCartItem()) {
        // The product replaced the item's document (a template of several pages): the old one
        // is gone already, the editor edits the new one.
        (void)Editor->FDocument.release();
        // Calling reset without the release before it would delete the old document a second time.
        // Afterwards the editor's pointer names a document that the item owns and frees.
        Editor->FDocument.reset(Item->Document.get());
    } else if (Editor->FDocument) {
        // The editor edits its own copy (read from the file): it takes the changed content.
        Editor->FDocument->Assign(Item->Document.get(), 0);
    }
}

// Runs the handler of the checked filter entry again, so the backgrounds are chosen anew for the
// changed product. If several entries are checked the last one counts; if none is, the handler
// gets null.
void TBaseProducts::RefilterBackgrounds()
{
    if (Editor == nullptr)
        return;
    QMenu* menu = Editor->BackgroundFilterMenu();
    if (menu == nullptr)
        return;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions())
        if (action->isChecked())
            chosen = action;
    Editor->BkGndFilterMenuItemClick(chosen);
}

} // namespace woc
