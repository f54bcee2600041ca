/*
 * Builds the option rows of the prints page and turns clicks in them into changes of the current
 * product's cart group, or of the program's album and index print settings. EnterPage loads the
 * rows from the product, cart and settings, then stacks the visible ones; it has to run again when
 * the host's product changes, because the format list and paper types are taken from it. Handlers
 * write to the cart or the print item factory first and then tell the host to redraw, reprice or
 * save. Two flags, m_inHandler and m_loadingIndexPrint, keep values set by code from being taken
 * for the customer's input.
 */
#include "ui/products/prints/prints_option_panels.h"

#include "ui/pages/small_dialogs.h"
#include "ui/products/prints/prints_page_rules.h"
#include "ui/products/prints/prints_panel_rules.h"
#include "ui/shell/shell_styles.h"

#include "app/cart/cart.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/print_items.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/product_options.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "app/core/woc_app.h"
#include "app/main/prints_base.h"
#include "app/order/cart_handling.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "controls/lists/photobook_gauge.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

namespace woc {

namespace {

constexpr int kPanelWidth = 440;
constexpr int kPanelHeight = 30;
constexpr int kBulkPanelHeight = 36;
constexpr int kSeparatorHeight = 2;
constexpr int kPackPanelHeight = 64;
constexpr int kQuantityMaxLength = 3;
constexpr int kIndexCaptionMaxLength = 60;
constexpr int kIndexInfoWidth = 400;
constexpr int kIndexInfoHeight = 342;

// Runs a handler and reports whatever it throws under the given name. Qt does not support
// exceptions passing through its signal and event delivery, so the handlers connected below and
// those started by eventFilter go through here.
template <class F>
void Guarded(const char* where, F&& handler)
{
    try {
        handler();
    } catch (...) {
        ReportHandlerException(where);
    }
}

QByteArray LinkStyle() { return PickStyle("button", "PrintsPanelLink", "Grey"); }

// A link: a flat button with a hand cursor.
TECButton* MakeLink(QWidget* parent, const char* name, const char* caption, const QRect& bounds)
{
    // MakeButton needs a style to start with; the link style replaces it right after.
    TECButton* link = MakeButton(parent, name, "PrintsStepButton", TranslatedCaption(caption), bounds, "Grey");
    link->SetStyle(LinkStyle());
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

// The style family follows from T: a check box takes "check_box", anything else "radio_button". A
// null caption leaves the control without text, which the paper type radios use because their text
// stands in a label of its own.
template <class T>
T* MakeChoice(QWidget* parent, const char* name, const char* caption, const QRect& bounds)
{
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    control->SetStyle(PickStyle(std::is_same_v<T, TECCheckBox> ? "check_box" : "radio_button", "BG01_Text",
                                "Standard"));
    if (caption)
        control->setText(TranslateText(caption));
    SetBounds(control, bounds);
    return control;
}

// Separators are known by their object name alone, the one MakePanel gives them. A child of an
// adopted panel with "Separator" in its name is stretched and hidden in the same way.
bool IsSeparator(const QObject* child)
{
    return child->objectName().contains(QLatin1String("Separator"));
}


// The product or one of its descendants makes cart items of the class.
bool HasCartItemClass(const TProductItem* product, const QByteArray& name)
{
    return product && product->ContainsCartItemClass(name);
}

} // namespace

// The widget starts with no height; StackOptionPanels gives it the height of the visible rows.
// BuildControls must run here, as the other methods use the controls without testing them for
// null.
TPrintsOptionPanels::TPrintsOptionPanels(IPrintsPanelsHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("PrintCartPanel"));
    resize(kPanelWidth, 0);
    BuildControls();
}

TPrintsOptionPanels::~TPrintsOptionPanels() = default;

TCart* TPrintsOptionPanels::Cart() const
{
    TWOCApp* app = App();
    return app ? app->Cart.get() : nullptr;
}

// The tag is what EnterPage and the stacking order know a panel by, and the position in m_panels
// is the index that StackOrder's result refers to. The separator takes the lowest 2 pixels, so in
// a row of height 30 it starts at 28.
TECPanel* TPrintsOptionPanels::MakePanel(const char* name, int tag, int height)
{
    auto* panel = new TECPanel(this);
    panel->setObjectName(QLatin1String(name));
    panel->SetStyle(PickStyle("panel", "PrintsOptionPanel", "Standard"));
    SetControlTag(panel, tag);
    panel->setProperty("BottomAligned", true);
    SetBounds(panel, QRect(0, 0, kPanelWidth, height));
    auto* separator = new TECImage(panel);
    separator->setObjectName(QStringLiteral("%1Separator").arg(QLatin1String(name)));
    separator->SetResourceID(kSeparatorPicture);
    SetBounds(separator, QRect(0, height - kSeparatorHeight, kPanelWidth, kSeparatorHeight));
    m_panels.push_back(panel);
    return panel;
}

// Takes in a panel built elsewhere, so that it is stacked with the rows made here. This widget
// becomes its Qt parent and m_panels keeps a plain pointer to it, so the panel must not be deleted
// while rows are still stacked. Qt makes a visible widget invisible when its parent changes; it
// has to be shown again to count in the stack.
void TPrintsOptionPanels::AdoptPanel(QWidget* panel, int tag)
{
    panel->setParent(this);
    SetControlTag(panel, tag);
    // A value set before adoption wins; only a panel without the property becomes bottom aligned.
    if (!panel->property("BottomAligned").isValid())
        panel->setProperty("BottomAligned", true);
    m_panels.push_back(panel);
}

void TPrintsOptionPanels::BuildControls()
{
    KandrosaPanel = MakePanel("KandrosaPanel", kKandrosaPanelTag, kPanelHeight);
    KandrosaAddPrintsCheckBox = MakeChoice<TECCheckBox>(KandrosaPanel, "KandrosaAddPrintsCheckBox",
                                                        "Save prints to online album", QRect(8, 5, 250, 20));
    KandrosaButton = MakeLink(KandrosaPanel, "KandrosaButton", "Visit online album", QRect(270, 4, 160, 22));

    BIOPanel = MakePanel("BIOPanel", kBIOPanelTag, kPanelHeight);
    MakeLabel(BIOPanel, "BIOLabel", "PrintRowText", TranslatedCaption("Automatic picture correction"),
              QRect(8, 6, 200, 18));
    BIORadioButtonActivate = MakeChoice<TECRadioButton>(BIOPanel, "BIORadioButtonActivate", "Activated",
                                                        QRect(214, 5, 100, 20));
    BIORadioButtonDeactivate = MakeChoice<TECRadioButton>(BIOPanel, "BIORadioButtonDeactivate", "Deactivated",
                                                          QRect(320, 5, 110, 20));

    PaperTypePanel = MakePanel("PaperTypePanel", kPaperTypePanelTag, kPanelHeight);
    PaperTypeLabel = MakeLabel(PaperTypePanel, "PaperTypeLabel", "PrintRowText", TranslatedCaption("Type of paper:"),
                               QRect(8, 6, 100, 18));
    // Must come before any entry of the page, because BuildPaperTypeChoices reads element 0 of the
    // three paper type lists without a check.
    BuildPaperTypeTemplate();

    IndexPrintPanel = MakePanel("IndexPrintPanel", kIndexPrintPanelTag, kPanelHeight);
    MakeLabel(IndexPrintPanel, "IndexCaptionLabel", "PrintRowText", TranslatedCaption("Title for index print:"),
              QRect(8, 6, 130, 18));
    IndexCaptionEdit = new TECEdit(IndexPrintPanel);
    IndexCaptionEdit->setObjectName(QStringLiteral("IndexCaptionEdit"));
    IndexCaptionEdit->setMaxLength(kIndexCaptionMaxLength);
    SetBounds(IndexCaptionEdit, QRect(140, 4, 180, 22));
    IndexCaptionInfoButton = MakeLink(IndexPrintPanel, "IndexCaptionInfoButton", "Info", QRect(326, 6, 40, 18));
    // The Yes/No choice stays hidden: the caption alone orders the index print.
    IndexPrintLabel = MakeLabel(IndexPrintPanel, "IndexPrintLabel", "PrintRowText", TranslatedCaption("Index-Print:"),
                                QRect(8, 30, 80, 18));
    IndexPrintYesRadio = MakeChoice<TECRadioButton>(IndexPrintPanel, "IndexPrintYesRadio", "Yes", QRect(90, 30, 60, 20));
    IndexPrintNoRadio = MakeChoice<TECRadioButton>(IndexPrintPanel, "IndexPrintNoRadio", "No", QRect(150, 30, 60, 20));
    IndexPrintLabel->hide();
    IndexPrintYesRadio->hide();
    IndexPrintNoRadio->hide();

    FormatAndQuantityPanel = MakePanel("FormatAndQuantityPanel", kFormatAndQuantityPanelTag, kBulkPanelHeight);
    MakeLabel(FormatAndQuantityPanel, "AdjustAllLabel", "PrintRowText", TranslatedCaption("Adjust all:"),
              QRect(8, 9, 70, 18));
    MakeLabel(FormatAndQuantityPanel, "ApplyQuantityLabel", "PrintRowText", TranslatedCaption("Quantity:"),
              QRect(80, 9, 56, 18));
    DecreaseButton = MakeButton(FormatAndQuantityPanel, "DecreaseButton", "PrintsStepButton", TranslatedCaption("-"),
                                QRect(138, 6, 22, 22), "Grey", {}, -1);
    ApplyQuantityEdit = new TECEdit(FormatAndQuantityPanel);
    ApplyQuantityEdit->setObjectName(QStringLiteral("ApplyQuantityEdit"));
    ApplyQuantityEdit->setMaxLength(kQuantityMaxLength);
    // The filter sees the keys before the edit does: Up and Down step the number, and unwanted
    // characters are dropped there.
    ApplyQuantityEdit->installEventFilter(this);
    SetBounds(ApplyQuantityEdit, QRect(162, 6, 34, 22));
    IncreaseButton = MakeButton(FormatAndQuantityPanel, "IncreaseButton", "PrintsStepButton", TranslatedCaption("+"),
                                QRect(198, 6, 22, 22), "Grey", {}, 1);
    MakeLabel(FormatAndQuantityPanel, "ApplyFormatLabel", "PrintRowText", TranslatedCaption("Format:"),
              QRect(228, 9, 50, 18));
    ApplyFormatCombo = new TECComboBox(FormatAndQuantityPanel);
    ApplyFormatCombo->setObjectName(QStringLiteral("ApplyFormatCombo"));
    SetBounds(ApplyFormatCombo, QRect(278, 6, 100, 22));
    ApplyButton = MakeButton(FormatAndQuantityPanel, "ApplyButton", "PrintsStepButton", TranslatedCaption("OK"),
                             QRect(384, 6, 48, 22), "Grey");
    DeleteAllItemsOfThisGroupButton =
        MakeButton(FormatAndQuantityPanel, "DeleteAllItemsOfThisGroupButton", "PrintsStepButton",
                   TranslatedCaption("Remove all"), QRect(8, 30, 90, 22), "Grey");
    DeleteAllItemsOfThisGroupButton->setToolTip(TranslateText("Remove all items"));
    DeleteAllItemsOfThisGroupButton->hide();

    NimbrelPanel = MakePanel("NimbrelPanel", kNimbrelPanelTag, kPackPanelHeight);
    ProductNameLabel = MakeLabel(NimbrelPanel, "ProductNameLabel", "PrintRowText", {}, QRect(8, 6, 90, 18));
    ProductNameLabel->SetStyle(PickStyle("label", "PrintRowTextBold", "BG01_Text_Bold"));
    PocketInfoLabel = MakeLabel(NimbrelPanel, "PocketInfoLabel", "PrintRowText", {}, QRect(100, 6, 220, 18));
    PocketStatusLabel = MakeLabel(NimbrelPanel, "PocketStatusLabel", "PrintRowText", {}, QRect(326, 6, 106, 18));
    PocketGauge = new TPhotobookGauge(NimbrelPanel);
    PocketGauge->setObjectName(QStringLiteral("PocketGauge"));
    PocketGauge->SetStyle("Standard");
    // A pack has one price: no price labels above the bar, the counts below it.
    PocketGauge->SetShowPriceLabels(false);
    PocketGauge->SetShowLegendText(false);
    PocketGauge->SetMinValue(0);
    // The bar fills what is left below the text line: 64 - 26 - 2 - 2 gives a height of 34, clear
    // of the separator.
    SetBounds(PocketGauge, QRect(8, 26, kPanelWidth - 16, kPackPanelHeight - 26 - kSeparatorHeight - 2));
    NimbrelPanel->hide();

    ImageDVDPanel = MakePanel("ImageDVDPanel", kImageDVDPanelTag, kPanelHeight);
    OrderImageDVDCheckbox =
        MakeChoice<TECCheckBox>(ImageDVDPanel, "OrderImageDVDCheckbox", "Order Image DVD", QRect(8, 5, 200, 20));
    ImageDVDSettingsButton = MakeLink(ImageDVDPanel, "ImageDVDSettingsButton", "Settings", QRect(214, 6, 80, 18));

    // ---- Handlers ----
    connect(KandrosaAddPrintsCheckBox, &QCheckBox::toggled, this, [this] {
        Guarded("TFrameSetupPrints.KandrosaAddPrintsCheckBoxClick", [this] { KandrosaAddPrintsCheckBoxClick(); });
    });
    KandrosaButton->OnClick = [this](QObject*) {
        Guarded("TFrameSetupPrints.KandrosaButtonClick", [this] { KandrosaButtonClick(); });
    };
    // Switching between the two radios emits toggled twice, once for the one going off and once
    // for the one going on. Only the latter may act, or each switch would write the group twice
    // with opposite values.
    connect(BIORadioButtonActivate, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Guarded("TFrameSetupPrints.BIORadioButtonActivateClick", [this] { BIORadioButtonClick(true); });
    });
    connect(BIORadioButtonDeactivate, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Guarded("TFrameSetupPrints.BIORadioButtonDeactivateClick", [this] { BIORadioButtonClick(false); });
    });
    connect(IndexCaptionEdit, &QLineEdit::textChanged, this, [this] {
        Guarded("TFrameSetupPrints.IndexCaptionEditChange", [this] { IndexCaptionEditChange(); });
    });
    for (TECRadioButton* radio : {IndexPrintYesRadio, IndexPrintNoRadio}) {
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                Guarded("TFrameSetupPrints.IndexPrintRadioClick", [this] { IndexPrintRadioClick(); });
        });
    }
    IndexCaptionInfoButton->OnClick = [this](QObject*) {
        Guarded("TFrameSetupPrints.IndexCaptionInfoButtonClick", [this] { IndexCaptionInfoButtonClick(); });
    };
    connect(ApplyQuantityEdit, &QLineEdit::textChanged, this, [this] {
        Guarded("TFrameSetupPrints.ApplyQuantityEditChange", [this] { ApplyQuantityEditChange(); });
    });
    connect(ApplyFormatCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { Guarded("TFrameSetupPrints.ApplyFormatComboChange", [this] { UpdateApplyControls(); }); });
    IncreaseButton->OnClick = [this](QObject*) {
        Guarded("TFrameSetupPrints.UpDownButtonClick", [this] { UpDownButtonClick(1); });
    };
    DecreaseButton->OnClick = [this](QObject*) {
        Guarded("TFrameSetupPrints.UpDownButtonClick", [this] { UpDownButtonClick(-1); });
    };
    ApplyButton->OnClick = [this](QObject*) {
        Guarded("TFrameSetupPrints.ApplyButtonClick", [this] { ApplyButtonClick(); });
    };
    DeleteAllItemsOfThisGroupButton->OnClick = [this](QObject*) {
        Guarded("TFrameSetupPrints.DeleteAllItemsOfThisGroupButtonClick", [this] { DeleteAllItemsOfThisGroupButtonClick(); });
    };
    connect(OrderImageDVDCheckbox, &QCheckBox::toggled, this, [this] {
        Guarded("TFrameSetupPrints.OrderImageDVDCheckboxClick", [this] { OrderImageDVDCheckboxClick(); });
    });
    ImageDVDSettingsButton->OnClick = [this](QObject*) {
        Guarded("TFrameSetupPrints.ImageDVDSettingsButtonClick", [this] { ImageDVDSettingsButtonClick(); });
    };

    ApplyQuantityEdit->clear();
    // EnterPage replaces this entry through FillFormatCombo. Until then it keeps the combo at
    // index 0, which means that the format is left alone.
    ApplyFormatCombo->addItem(TranslateText("unchanged"));
    UpdateApplyControls();
}

// Makes the first paper type choice, which doubles as the pattern for the others:
// BuildPaperTypeChoices copies its styles, fonts and bounds. Its radio is left unconnected here
// and is wired on the first entry with at least one paper type. The label gets the event filter so
// that a click on the text chooses the type too.
void TPrintsOptionPanels::BuildPaperTypeTemplate()
{
    auto* choice = new TECPanel(PaperTypePanel);
    choice->setObjectName(QStringLiteral("OnePaperTypeTemplate"));
    choice->SetStyle(PickStyle("panel", "PrintsOptionPanel", "Standard"));
    SetBounds(choice, QRect(110, 2, 110, 24));
    auto* radio = MakeChoice<TECRadioButton>(choice, "OnePaperTypeRadioButton", nullptr, QRect(2, 2, 18, 20));
    TECLabel* label = MakeLabel(choice, "OnePaperTypeLabel", "PrintRowText", {}, QRect(22, 4, 80, 18));
    label->setCursor(Qt::PointingHandCursor);
    label->setProperty("PaperTypeLabel", true);
    label->installEventFilter(this);
    PaperTypeChoices.push_back(choice);
    PaperTypeLabels.push_back(label);
    PaperTypeRadios.push_back(radio);
    choice->hide();
}

// Zero without a list. Loops up to this count also index the choice, label and radio lists, so
// m_paperTypes may only be replaced together with them, as BuildPaperTypeChoices does.
int TPrintsOptionPanels::PaperTypeCount() const
{
    return m_paperTypes ? m_paperTypes->Count() : 0;
}

// The full id names the product's group in the cart. It is empty without a product, so handlers
// that change the group test the product first.
QByteArray TPrintsOptionPanels::ProductKey() const
{
    const TProductItem* product = m_host.PanelsProduct();
    return product ? product->GetFullId() : QByteArray();
}

// ---- Entry and stacking ----

void TPrintsOptionPanels::EnterPage(bool includeOrderPanel, bool includeFormatAndQuantityPanel, uint8_t layoutMode)
{
    // Visibility is settled first, then the contents, and the stacking comes last because it reads
    // both the hidden state and the BottomAligned property set here. Layout mode 1 shows the pack
    // panel in place of the bulk quantity and format row.
    TProductItem* product = m_host.PanelsProduct();
    const TWOCApp* app = App();
    for (QWidget* panel : m_panels) {
        if (GetControlTag(panel) == kOrderPanelTag)
            panel->setProperty("BottomAligned", includeOrderPanel);
        if (GetControlTag(panel) == kNimbrelPanelTag)
            panel->setVisible(layoutMode == 1);
    }
    KandrosaPanel->setVisible(product && product->ShowKandrosaControls);
    const bool bioUi = app && app->GetBoolSetting("backend_img_opt_ui_activated", false);
    BIOPanel->setVisible(bioUi && product && product->BackendImageOptimization == 2);
    PaperTypePanel->setVisible(product && product->SupportsPaperTypeSelection);
    IndexPrintPanel->setVisible(product && product->IndexPrint);
    FormatAndQuantityPanel->setVisible(layoutMode != 1);
    FormatAndQuantityPanel->setProperty("BottomAligned", includeFormatAndQuantityPanel);
    ImageDVDPanel->setVisible(HasCartItemClass(product, kImageDVDCartItemClass));

    // The album flag is the program's; the correction follows the product on every entry, hidden
    // panel or not, as the customer's per-print choices are reset to it.
    KandrosaAddPrintsCheckBox->setChecked(GlobalCartPref().SaveInAlbum);
    if (product) {
        const bool bio = product->DefaultBackendImageOptimization;
        // The two radios exclude each other, and Qt refuses to uncheck the checked one of such a
        // pair. When the product's default is off and Activated was checked, this first call does
        // nothing and the second one makes the switch. If the state already fits, neither emits a
        // signal and the cart is not written.
        BIORadioButtonActivate->setChecked(bio);
        BIORadioButtonDeactivate->setChecked(!bio);
    }
    FillFormatCombo();
    ApplyQuantityEdit->clear();
    UpdateApplyControls();
    BuildPaperTypeChoices();
    // isVisibleTo asks whether the panel would show once this widget does. Plain isVisible would
    // be false while the page itself is still hidden, and the choices would be left stale.
    if (PaperTypePanel->isVisibleTo(this))
        UpdatePaperTypeChoices(nullptr);
    LoadIndexPrintSettings();
    if (ImageDVDPanel->isVisibleTo(this))
        UpdateImageDVDControls();
    StackOptionPanels();
}

// Places the visible rows from the bottom upwards in the order StackOrder gives and returns their
// total height. For rows of 30, 36 and 30 the total is 96: the first in the order gets y 66, the
// second 30 and the third 0. It must be called again whenever a panel is shown, hidden or changes
// its height.
int TPrintsOptionPanels::StackOptionPanels()
{
    std::vector<TStackPanel> shape;
    shape.reserve(m_panels.size());
    for (QWidget* panel : m_panels) {
        TStackPanel entry;
        entry.Tag = GetControlTag(panel);
        // isHidden tells only whether this panel itself was hidden, so the stack comes out right
        // before the page is on screen.
        entry.Visible = !panel->isHidden();
        entry.BottomAligned = panel->property("BottomAligned").toBool();
        shape.push_back(entry);
    }
    const std::vector<int> order = StackOrder(shape);
    int total = 0;
    for (size_t i = 0; i < order.size(); ++i)
        total += m_panels[size_t(order[i])]->height();
    int bottom = total;
    for (size_t i = 0; i < order.size(); ++i) {
        QWidget* panel = m_panels[size_t(order[i])];
        bottom -= panel->height();
        SetBounds(panel, QRect(0, bottom, width(), panel->height()));
        for (QObject* child : panel->children()) {
            // The lowest row needs no line beneath it, so its separator is hidden. The others get
            // theirs back, since a different row may have been lowest the time before.
            if (child->isWidgetType() && IsSeparator(child))
                static_cast<QWidget*>(child)->setVisible(i != 0);
        }
    }
    // Panels outside the stack are not the panels' to show.
    for (size_t i = 0; i < m_panels.size(); ++i) {
        if (std::find(order.begin(), order.end(), int(i)) == order.end() && !m_panels[i]->isHidden() &&
            !m_panels[i]->property("BottomAligned").toBool())
            m_panels[i]->move(0, total);
    }
    // The fixed height may raise a resize event. resizeEvent only adjusts widths and never stacks,
    // so the two cannot call each other endlessly.
    setFixedHeight(total);
    return total;
}

// Keeps rows and separators as wide as the widget. Hidden rows are included, so they have the
// right width when a later entry shows them.
void TPrintsOptionPanels::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (QWidget* panel : m_panels) {
        panel->resize(width(), panel->height());
        for (QObject* child : panel->children()) {
            if (child->isWidgetType() && IsSeparator(child)) {
                auto* separator = static_cast<QWidget*>(child);
                separator->resize(width(), separator->height());
            }
        }
    }
}

// ---- Pack ----

void TPrintsOptionPanels::ShowPackState(int packSize, int selected)
{
    const TPackTexts texts = PackTexts(packSize, selected);
    ProductNameLabel->SetWideCaption(texts.ProductName);
    PocketInfoLabel->SetWideCaption(texts.Info);
    // The gauge and m_lastPackSize stay as they were, so a return to the same pack size finds the
    // maximum still set.
    if (packSize == 0) {
        PocketStatusLabel->SetWideCaption(QString());
        return;
    }
    // The two end marks are added on each call, so the old ones must go first or they would pile
    // up. They are placed after the maximum is set because the second mark reads it.
    PocketGauge->ClearPriceMarks();
    if (packSize != m_lastPackSize)
        PocketGauge->SetMaxValue(packSize);
    PocketGauge->AddPriceMark(PocketGauge->GetMinValue(), 0);
    PocketGauge->AddPriceMark(PocketGauge->GetMaxValue(), 0);
    PocketGauge->SetPosition2(selected);
    const int maximum = PocketGauge->GetMaxValue();
    // With a maximum of 10, a selection of 7 reads "7/10 selected" and one of 12 reads "10 + 2
    // selected".
    PocketStatusLabel->SetWideCaption(selected > maximum
                                          ? FormatWide(TranslateText("%d + %d selected"), {maximum, selected - maximum})
                                          : FormatWide(TranslateText("%d/%d selected"), {selected, maximum}));
    m_lastPackSize = packSize;
}

// ---- Bulk quantity and format ----

void TPrintsOptionPanels::FillFormatCombo()
{
    // With signals blocked, the rebuild does not run UpdateApplyControls for each change of index.
    // The caller has to do it once afterwards, as EnterPage does.
    const QSignalBlocker block(ApplyFormatCombo);
    ApplyFormatCombo->clear();
    ApplyFormatCombo->addItem(TranslateText("unchanged"));
    if (TProductItem* product = m_host.PanelsProduct(); product && product->Children) {
        for (int i = 0; i < product->Children->GetCount(); ++i) {
            TProductItem* child = product->Children->GetItem(i);
            // Hidden formats are left out, as are children that make cart items of a class of
            // their own.
            if (!child || child->Hidden || !child->CartItemClass.isEmpty())
                continue;
            // A child that is itself a group stands for its first leaf product.
            TProductItem* target = child;
            if (child->Children && child->Children->GetCount() > 0 && child->GetFirstLeafProduct())
                target = child->GetFirstLeafProduct();
            // The item data is the bare address of a catalogue product and owns nothing. The list
            // must be filled again when the product changes, before ApplyButtonClick turns an
            // address back into a pointer.
            ApplyFormatCombo->addItem(child->DisplayName, QVariant::fromValue(reinterpret_cast<quintptr>(target)));
        }
    }
    ApplyFormatCombo->setCurrentIndex(0);
}

void TPrintsOptionPanels::UpdateApplyControls()
{
    const TBulkControls state =
        BulkApplyControls(ApplyQuantityEdit->text(), ApplyFormatCombo->currentIndex(), m_host.PanelsMaxQuantity());
    DecreaseButton->setEnabled(state.Decrease);
    IncreaseButton->setEnabled(state.Increase);
    ApplyButton->setEnabled(state.Apply);
}

void TPrintsOptionPanels::UpDownButtonClick(int tag)
{
    // A changed text already runs ApplyQuantityEditChange, which tidies it and updates the
    // buttons. The call below covers a step that leaves the text as it was and so emits nothing.
    ApplyQuantityEdit->setText(BulkQuantityStep(ApplyQuantityEdit->text(), tag));
    UpdateApplyControls();
}

// Replaces the typed text by its normal form, if that differs. Setting it emits textChanged again
// from inside this handler; the flag drops that inner call, and the buttons are updated once, from
// the final text.
void TPrintsOptionPanels::ApplyQuantityEditChange()
{
    if (m_inHandler)
        return;
    const QScopedValueRollback guard(m_inHandler, true);
    const QString text = ApplyQuantityEdit->text();
    const QString normal = BulkQuantityAfterChange(text);
    if (normal != text)
        ApplyQuantityEdit->setText(normal);
    UpdateApplyControls();
}

bool TPrintsOptionPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->property("PaperTypeLabel").toBool()) {
        auto* label = static_cast<QWidget*>(watched);
        if (label->isEnabled())
            Guarded("TFrameSetupPrints.PaperTypeClick", [&] { PaperTypeClick(GetControlTag(label), true); });
        // The click is not swallowed, so the label still handles the release itself.
        return false;
    }
    if (watched == ApplyQuantityEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Guarded("TFrameSetupPrints.ApplyQuantityEditKeyDown",
                    [&] { UpDownButtonClick(key->key() == Qt::Key_Up ? 1 : -1); });
            return true;
        }
        if (key->matches(QKeySequence::Paste))
            return false; // the edit's maximum length still applies
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            // A typed character replaces the selection, so only the text outside it counts. With
            // "123" in the edit and "23" selected, one character remains and there is room for
            // another.
            const int outside = int(ApplyQuantityEdit->text().size() - ApplyQuantityEdit->selectedText().size());
            if (!AcceptBulkQuantityKey(text.at(0), outside))
                return true; // dropped
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPrintsOptionPanels::ApplyButtonClick()
{
    // InitUpdateCartData prepares the record before any field is filled; only then are the chosen
    // values put over it. Called later, it could undo them.
    TPrintItemFactory* factory = GetPrintItemFactory();
    TUpdateCartData update;
    if (factory)
        factory->InitUpdateCartData(update);
    bool number = false;
    // An empty edit, a zero or text that is no number leaves Quantity as prepared, so a format can
    // be applied without touching the quantities.
    const int quantity = ApplyQuantityEdit->text().toInt(&number);
    if (number && quantity > 0)
        update.Quantity = quantity;
    if (ApplyFormatCombo->currentIndex() > 0)
        update.Product = reinterpret_cast<TProductItem*>(ApplyFormatCombo->currentData().value<quintptr>());
    // Written to every print, also while the album panel is hidden.
    update.SaveInAlbum = KandrosaAddPrintsCheckBox->isChecked() ? 1 : 0;
    UpdatePrintCartItems(update);
    // The inputs are reset only after the update was carried out, as the product is read from the
    // combo's current entry. Going back to "unchanged" and an empty number keeps a second click
    // from repeating the change.
    ApplyFormatCombo->setCurrentIndex(0);
    ApplyQuantityEdit->clear();
    UpdateApplyControls();
    m_host.PanelsRefreshFrames(true);
    m_host.PanelsCartChanged();
}

void TPrintsOptionPanels::DeleteAllItemsOfThisGroupButtonClick()
{
    TCart* cart = Cart();
    if (!cart || !m_host.PanelsProduct())
        return;
    cart->RemoveGroupItems(ProductKey());
    // The refill is posted, not done here, so the box is rebuilt after this click handler has
    // returned. The price is brought up to date at once.
    if (QObject* page = m_host.PanelsNoticeWindow())
        PostWOCMessage(page, kRefillPrintsMessage, 1, 0);
    m_host.PanelsUpdatePrice();
}

// ---- Paper types ----

void TPrintsOptionPanels::BuildPaperTypeChoices()
{
    // Brings the choices in line with the product's paper types: surplus ones are deleted, missing
    // ones are copied from the template, and all of them are then captioned and laid out in a row.
    // With five choices and three types, two go; with no types, only the hidden template remains.
    if (!m_paperTypesEnabled)
        return;
    TProductItem* product = m_host.PanelsProduct();
    m_paperTypes = product ? product->GetPaperTypes() : nullptr;
    const int count = PaperTypeCount();
    if (count == 0)
        PaperTypeChoices[0]->hide();
    // Choices beyond the new count go; the template stays, hidden.
    while (int(PaperTypeChoices.size()) > std::max(count, 1)) {
        // The label and radio are children of the choice and are deleted with it, so their list
        // entries must be dropped in the same step.
        delete PaperTypeChoices.back();
        PaperTypeChoices.pop_back();
        PaperTypeLabels.pop_back();
        PaperTypeRadios.pop_back();
    }
    TECPanel* templ = PaperTypeChoices[0];
    TECLabel* templLabel = PaperTypeLabels[0];
    TECRadioButton* templRadio = PaperTypeRadios[0];
    for (int i = int(PaperTypeChoices.size()); i < count; ++i) {
        auto* choice = new TECPanel(templ->parentWidget());
        choice->setObjectName(QStringLiteral("PaperTypePanel%1").arg(i));
        choice->SetStyle(templ->Style());
        choice->hide();
        SetBounds(choice, templ->geometry());
        auto* label = new TECLabel(choice);
        label->setObjectName(QStringLiteral("OnePaperTypeLabel%1").arg(i));
        label->SetStyle(templLabel->Style());
        label->setCursor(templLabel->cursor());
        SetBounds(label, templLabel->geometry());
        label->setVisible(!templLabel->isHidden());
        auto* radio = new TECRadioButton(choice);
        radio->setObjectName(QStringLiteral("OnePaperTypeRadioButton%1").arg(i));
        radio->SetStyle(templRadio->Style());
        radio->setFont(templRadio->font());
        SetBounds(radio, templRadio->geometry());
        label->SetAvailableInDesignMode(false);
        label->setProperty("PaperTypeLabel", true);
        label->installEventFilter(this);
        radio->AvailableInDesignMode = false;
        choice->setProperty("AvailableInDesignMode", false);
        PaperTypeChoices.push_back(choice);
        PaperTypeLabels.push_back(label);
        PaperTypeRadios.push_back(radio);
    }
    if (count == 0)
        return;
    // The space right of the label, from the template's present sizes: 110 - 22 - 80 gives 8 as
    // built. A label that becomes 60 wide makes its choice 22 + 60 + 8 = 90. The first choice is
    // sized by the same sum, so the next entry finds the same padding.
    const int padding = templ->width() - templLabel->x() - templLabel->width();
    for (int i = 0; i < count; ++i) {
        TECPanel* choice = PaperTypeChoices[size_t(i)];
        TECLabel* label = PaperTypeLabels[size_t(i)];
        TECRadioButton* radio = PaperTypeRadios[size_t(i)];
        const TPaperType* type = m_paperTypes->GetItem(i);
        label->SetWideCaption(!type->DisplayName.isEmpty() ? type->DisplayName : QString::fromUtf8(type->Id));
        label->adjustSize();
        const int widthNeeded = label->x() + label->width() + padding;
        if (i == 0) {
            SetBounds(choice, QRect(choice->x(), choice->y(), widthNeeded, choice->height()));
            choice->setProperty("TabOrder", 1);
        } else {
            const TECPanel* previous = PaperTypeChoices[size_t(i - 1)];
            SetBounds(choice, QRect(previous->x() + previous->width(), previous->y(), widthNeeded, previous->height()));
            choice->setProperty("TabOrder", previous->property("TabOrder").toInt() + 1);
            QWidget::setTabOrder(PaperTypeRadios[size_t(i - 1)], radio);
        }
        SetControlTag(label, i);
        SetControlTag(radio, i);
        // One connection each, made once per control.
        if (!radio->property("PaperTypeWired").toBool()) {
            radio->setProperty("PaperTypeWired", true);
            // The tag is read when the radio is switched on, not stored in the connection, so a
            // control that outlives a product change reports its current index.
            connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
                if (on)
                    Guarded("TFrameSetupPrints.PaperTypeClick",
                            [this, radio] { PaperTypeClick(GetControlTag(radio), false); });
            });
            label->setProperty("PaperTypeLabel", true);
            label->installEventFilter(this);
        }
        choice->show();
    }
}

// Stores the paper type at this index as the variant of the product's cart group and makes its
// radio the only checked one. The flag drops the calls that arise when radios are switched in
// here. An index outside the current list is ignored.
void TPrintsOptionPanels::PaperTypeClick(int index, bool fromLabel)
{
    if (m_inHandler || index < 0 || index >= PaperTypeCount())
        return;
    const QScopedValueRollback guard(m_inHandler, true);
    if (TCart* cart = Cart(); cart && m_host.PanelsProduct())
        cart->SetGroupVariant(ProductKey(), m_paperTypes->GetItem(index)->Id);
    for (int i = 0; i < PaperTypeCount(); ++i) {
        TECRadioButton* radio = PaperTypeRadios[size_t(i)];
        if (i == index) {
            // A click on the radio has already checked it, while a click on the label has not.
            // Checking it here emits toggled, which comes back to this method and is dropped by
            // the flag.
            if (fromLabel)
                radio->setChecked(true);
        } else {
            // Unchecked one by one: the radios share no group that would do it.
            radio->setAutoExclusive(false);
            // Each radio is the only one in its panel, and Qt will not uncheck a checked radio
            // while it is auto-exclusive. The property is therefore switched off around this call
            // and restored after it.
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
    }
}

// Enables the paper types that the group's prints support, then selects the stored one. EnterPage
// passes no product, which means no message and no guess at a type when none is stored. With a
// product, newly unsupported types are reported and a missing choice is derived from the product's
// first leaf.
void TPrintsOptionPanels::UpdatePaperTypeChoices(TProductItem* product)
{
    TCart* cart = Cart();
    const QByteArray key = ProductKey();
    QStringList unsupported;
    for (int i = 0; i < PaperTypeCount(); ++i) {
        const TPaperType* type = m_paperTypes->GetItem(i);
        const bool supported = cart && cart->GroupItemsMatchVariant(key, type->Id, true);
        TECRadioButton* radio = PaperTypeRadios[size_t(i)];
        // The enabled state still holds the previous verdict here, so only types that were
        // available until now are collected. A type already disabled is not reported again.
        if (!supported && radio->isEnabled())
            unsupported.append(QString::fromUtf8(type->Id));
        radio->setEnabled(supported);
        PaperTypeLabels[size_t(i)]->setEnabled(supported);
    }
    if (!unsupported.isEmpty() && product) {
        const TProductItem* top = product->GetTopGroup();
        const QString text = TranslateText("This format %s does not support the paper type %s.");
        // The first replacement goes by position and fills only the first placeholder; the second
        // fills what is left. Format A with types X and Y gives "This format A does not support
        // the paper type X, Y."
        const QString message =
            QString(text).replace(text.indexOf(QLatin1String("%s")), 2, top ? top->DisplayName : QString())
                .replace(QLatin1String("%s"), unsupported.join(TranslateText(", ")));
        if (TWOCApp* app = App())
            app->ShowMessageDialogW(message, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
    }
    {
        // All radios are cleared so that checking the chosen one below is a real change and emits
        // toggled. The flag must be released at the end of this block, or PaperTypeClick would
        // ignore that signal and the type would not be stored.
        const QScopedValueRollback guard(m_inHandler, true);
        for (TECRadioButton* radio : PaperTypeRadios) {
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
    }
    const QByteArray stored = cart ? cart->GetGroupVariant(key) : QByteArray();
    int chosen = -1;
    for (int i = 0; i < PaperTypeCount() && chosen < 0; ++i) {
        const QByteArray id = m_paperTypes->GetItem(i)->Id;
        // A stored variant is compared by id without regard to case, and if no type matches,
        // nothing gets checked. Only without a stored one does the first type whose id occurs in
        // the leaf's full id count.
        if (!stored.isEmpty()) {
            if (id.compare(stored, Qt::CaseInsensitive) == 0)
                chosen = i;
        } else if (product) {
            const TProductItem* leaf = product->GetFirstLeafProduct();
            if (leaf && !id.isEmpty() && leaf->GetFullId().contains(id))
                chosen = i;
        }
    }
    if (chosen >= 0)
        PaperTypeRadios[size_t(chosen)]->setChecked(true); // stores the type for the key and applies it
}

// ---- Picture correction and album ----

void TPrintsOptionPanels::BIORadioButtonClick(bool activate)
{
    // The setting goes to the product's whole group in one call. Without a cart or a product the
    // radio changes and nothing is stored.
    TCart* cart = Cart();
    if (cart && m_host.PanelsProduct())
        cart->SetImageOptimizationForAll(true, activate, ProductKey());
}

void TPrintsOptionPanels::KandrosaAddPrintsCheckBoxClick()
{
    // The program's preference is written first, as the update below copies its value into the
    // prints. EnterPage restores the box from the same preference, so the choice carries over to
    // the next product.
    GlobalCartPref().SaveInAlbum = KandrosaAddPrintsCheckBox->isChecked();
    TUpdateCartData update;
    if (TPrintItemFactory* factory = GetPrintItemFactory())
        factory->InitUpdateCartData(update);
    update.SaveInAlbum = GlobalCartPref().SaveInAlbum ? 1 : 0;
    UpdatePrintCartItems(update);
    m_host.PanelsRefreshFrames(true);
    // Posted, so the page deals with the change after this handler and the redraw are done.
    if (QObject* page = m_host.PanelsNoticeWindow())
        PostWOCMessage(page, kPrintChangedMessage, 0, 0);
}

void TPrintsOptionPanels::KandrosaButtonClick()
{
    if (TWOCApp* app = App())
        app->ExecuteAction(kActOpenKandrosa, QString());
}

// ---- Index print ----

void TPrintsOptionPanels::LoadIndexPrintSettings()
{
    // Without a factory the title and the radios stay as they are.
    TPrintItemFactory* factory = GetPrintItemFactory();
    if (!factory)
        return;
    // Filled without the change chain: loading a caption must not order the index print.
    {
        const QScopedValueRollback guard(m_loadingIndexPrint, true);
        IndexCaptionEdit->setText(Utf8ToWide(factory->GetIndexPrintValue()));
        if (factory->IsIndexPrintOrdered())
            IndexPrintYesRadio->setChecked(true);
        else
            IndexPrintNoRadio->setChecked(true);
    }
}

void TPrintsOptionPanels::IndexCaptionEditChange()
{
    if (m_loadingIndexPrint)
        return;
    // If No was checked, this runs IndexPrintRadioClick at once, which orders the index print and
    // stores the title. If Yes was checked already, no signal comes, so the title has to be stored
    // below in any case.
    IndexPrintYesRadio->setChecked(true);
    TProductItem* product = m_host.PanelsProduct();
    TPrintItemFactory* factory = GetPrintItemFactory();
    if (product && product->IndexPrint && factory) {
        factory->SetIndexPrintText(WideToUtf8(IndexCaptionEdit->text()));
        m_host.PanelsCartChanged();
    }
}

void TPrintsOptionPanels::IndexPrintRadioClick()
{
    if (m_loadingIndexPrint)
        return;
    TProductItem* product = m_host.PanelsProduct();
    TPrintItemFactory* factory = GetPrintItemFactory();
    if (product && product->IndexPrint && factory) {
        // The title is sent along with the order state, so the factory holds the pair as the
        // controls show it.
        factory->SetIndexPrintOrdered(IndexPrintYesRadio->isChecked());
        factory->SetIndexPrintText(WideToUtf8(IndexCaptionEdit->text()));
        m_host.PanelsCartChanged();
    }
}

void TPrintsOptionPanels::IndexCaptionInfoButtonClick()
{
    TWOCApp* app = App();
    if (!app)
        return;
    const QString name = QString::fromLatin1(kIndexPrintHelpFile);
    // The help text comes from the resource manager when the application has one, otherwise from
    // the application's own loader. Either way its bytes are read as UTF-8.
    const QString text = Utf8ToWide(app->Resources ? app->Resources->GetResourceBytes(name) : app->LoadResourceText(name));
    app->ShowMessageDialogW(text, mlLeft, mkInformation, {TAppMsgDlgBtn::bClose}, kIndexInfoWidth, kIndexInfoHeight);
}

// ---- Image DVD ----

TFixedManagedCartItemData* TPrintsOptionPanels::ImageDVDItem() const
{
    // Finds the product's image DVD item among the cart's fixed items. The result belongs to the
    // cart and may be null, also when there is no cart or product, so callers test it.
    TCart* cart = Cart();
    TProductItem* product = m_host.PanelsProduct();
    return cart && product ? FindFixedItemForGroup(cart->FixedItems, kImageDVDCartItemClass, product) : nullptr;
}

void TPrintsOptionPanels::UpdateImageDVDControls()
{
    TCart* cart = Cart();
    const bool selected =
        cart && IsFixedItemSelected(cart->FixedItems, kImageDVDCartItemClass, m_host.PanelsProduct());
    {
        // The flag keeps OrderImageDVDCheckboxClick from taking this for a click, which would
        // write the item again and recalculate the cart on entering the page.
        const QScopedValueRollback guard(m_inHandler, true);
        OrderImageDVDCheckbox->setChecked(selected);
    }
    ImageDVDSettingsButton->setEnabled(selected);
}

void TPrintsOptionPanels::OrderImageDVDCheckboxClick()
{
    if (m_inHandler)
        return;
    TFixedManagedCartItemData* item = ImageDVDItem();
    // Without an image DVD item of the product there is nothing to order: the box goes back.
    if (!item) {
        const QScopedValueRollback guard(m_inHandler, true);
        OrderImageDVDCheckbox->setChecked(false);
        ImageDVDSettingsButton->setEnabled(false);
        return;
    }
    item->SetSelected(OrderImageDVDCheckbox->isChecked());
    ImageDVDSettingsButton->setEnabled(OrderImageDVDCheckbox->isChecked());
    // The price depends on the selection, so the recalculation must come after SetSelected.
    if (TWOCApp* app = App())
        TCartHandling(*app).RecalculateCart(false);
}

void TPrintsOptionPanels::ImageDVDSettingsButtonClick()
{
    // The cast gives null both when there is no item and when the item is of another class, and
    // the click then does nothing. The dialog gets its item before it is shown, and it lives only
    // until this method returns.
    auto* item = dynamic_cast<TImageDVDCartItemData*>(ImageDVDItem());
    if (!item)
        return;
    TImageDVDDialog dialog(TPageServices(App()), window());
    dialog.SetCartItem(item);
    ShowModalDialog(&dialog, true);
}

} // namespace woc
