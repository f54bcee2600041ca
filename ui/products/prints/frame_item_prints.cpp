/*
 * Shows one print of the cart as a row with thumbnail, format, quantity, buttons and a context
 * menu. SetItem ties the row to a print, which it points to but never deletes, and RefreshPart
 * brings the controls, the thumbnail and the problem marker in line with it. User input goes the
 * other way through ApplyControlChange, which writes the fields into the print and tells
 * m_noticeWindow when other rows may be affected. m_filling separates the two directions, so that
 * filling the fields is not taken for input.
 */
#include "ui/products/prints/frame_item_prints.h"

#include "ui/shell/page_registry.h"
#include "ui/shell/shell_styles.h"

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/print_items.h"
#include "app/cart/quantity_limits.h"
#include "app/catalogue/product_item.h"
#include "app/core/current_settings.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "app/main/prints_base.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "ui/products/prints/prints_problem.h"

#include "app/catalogue/active_product.h"
#include "app/core/price_texts.h"
#include "foundation/log/debug_config.h"
#include "foundation/ui/file_usage_db.h"
#include "imaging/editor/image_edit_dialog_starter.h"
#include "imaging/files/image_utils.h"
#include "imaging/server/image_server.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace woc {

namespace {

// The bounds in BuildControls are laid out for this size, so change them together.
constexpr int kFrameWidth = 211;
constexpr int kFrameHeight = 123;
constexpr int kQuantityMaxLength = 3;

template <class F>
void Guarded(const char* where, F&& handler)
{
    // Qt does not support exceptions that leave a slot or an event handler, so they are caught
    // here and reported under the handler's name. The remaining steps of that handler are lost,
    // but the window goes on.
    try {
        handler();
    } catch (...) {
        ReportHandlerException(where);
    }
}

int32_t DiscountIndicator(const TWOCApp* app)
{
    // The value is only compared before and after a change; 0 without an application makes the two
    // equal.
    return app ? app->GetDiscountQuantityDiff() : 0;
}

// Two decimals with a point, whatever the locale.
QString Decimal(double value)
{
    return QString::number(value, 'f', 2);
}

// The leaves of the product's main item: the formats a print may switch to.
void CollectFormats(const TProductItem* node, std::vector<const TProductItem*>& out)
{
    // A product without children is its own only format.
    if (!node->Children || node->Children->GetCount() == 0) {
        out.push_back(node);
        return;
    }
    // A hidden child is left out together with all formats below it; the node the search starts
    // from is not tested.
    for (int i = 0; i < node->Children->GetCount(); ++i)
        if (const TProductItem* child = node->Children->GetItem(i); child && !child->Hidden)
            CollectFormats(child, out);
}

constexpr uint32_t kDefaultThumbBackground = 0x1FFFFFFF;

} // namespace

TFrameItemPrints::TFrameItemPrints(TPageServices services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("FrameItemPrints"));
    setProperty("Align", QByteArrayLiteral("alTop"));
    BuildControls();
    resize(kFrameWidth, kFrameHeight);
}

// Creates and places the controls first and connects their signals last, so that nothing set up
// here reaches the handlers as if the user had done it. The frame is the panel's parent, so Qt
// frees the panel with the frame.
void TFrameItemPrints::BuildControls()
{
    ItemPrintPanel = new TECPanel(this);
    ItemPrintPanel->setObjectName(QStringLiteral("ItemPrintPanel"));
    ItemPrintPanel->SetStyle(PickStyle("panel", "PrinteditorPrintbox", "PopupFrame"));
    SetBounds(ItemPrintPanel, QRect(0, 0, kFrameWidth, kFrameHeight));

    ThumbPaintBox = new QWidget(ItemPrintPanel);
    ThumbPaintBox->setObjectName(QStringLiteral("ThumbPaintBox"));
    ThumbPaintBox->setCursor(Qt::PointingHandCursor);
    // Stands until BuildThumbnailHint replaces it, which happens only when the extended hint is
    // switched on.
    ThumbPaintBox->setToolTip(TranslateText("You can edit this photo with one click."));
    SetBounds(ThumbPaintBox, QRect(6, 6, 74, 74));

    FormaTECLabel = MakeLabel(ItemPrintPanel, "FormaTECLabel", "PrintRowText", TranslatedCaption("Format:"));
    QuantityLabel = MakeLabel(ItemPrintPanel, "QuantityLabel", "PrintRowText", TranslatedCaption("Quantity:"));
    FormatLabel = MakeLabel(ItemPrintPanel, "FormatLabel", "PrintRowText", {});
    FormatCombo = new TECComboBox(ItemPrintPanel);
    FormatCombo->setObjectName(QStringLiteral("FormatCombo"));
    FormatCombo->setProperty("Tag", kFormatComboTag);
    QuantityEdit = new TECEdit(ItemPrintPanel);
    QuantityEdit->setObjectName(QStringLiteral("QuantityEdit"));
    QuantityEdit->setProperty("Tag", kQuantityFieldTag);
    QuantityEdit->setMaxLength(kQuantityMaxLength); // typed and pasted text alike
    QuantityEdit->installEventFilter(this);

    IncreaseButton = MakeButton(ItemPrintPanel, "IncreaseButton", "PrintsStepButton", TranslatedCaption("+"), {},
                                "Grey", {}, 1);
    DecreaseButton = MakeButton(ItemPrintPanel, "DecreaseButton", "PrintsStepButton", TranslatedCaption("-"), {},
                                "Grey", {}, -1);
    AddFormatButton = MakeButton(ItemPrintPanel, "AddFormatButton", "PrintsStepButton", TranslatedCaption("Add format"),
                                 {}, "Grey");
    AddFormatButton->setToolTip(TranslateText("Additional format"));
    DeleteButton = MakeButton(ItemPrintPanel, "DeleteButton", "PrintsStepButton", TranslatedCaption("Delete"), {},
                              "Grey");
    PrintHasProblemButton =
        MakeButton(ItemPrintPanel, "PrintHasProblemButton", "PrintProblem", {}, {}, "Grey");
    // Stays hidden until UpdateProblemState has a print to judge.
    PrintHasProblemButton->hide();

    SetBounds(FormaTECLabel, QRect(86, 6, 60, 20));
    SetBounds(FormatCombo, QRect(86, 26, 118, 22));
    // Same place as FormatCombo: SetLayoutMode shows at most one of the two.
    SetBounds(FormatLabel, QRect(86, 26, 118, 22));
    SetBounds(QuantityLabel, QRect(86, 52, 60, 20));
    SetBounds(DecreaseButton, QRect(86, 72, 24, 22));
    SetBounds(QuantityEdit, QRect(112, 72, 40, 22));
    SetBounds(IncreaseButton, QRect(154, 72, 24, 22));
    SetBounds(PrintHasProblemButton, QRect(182, 72, 22, 22));
    SetBounds(AddFormatButton, QRect(6, 96, 96, 22));
    SetBounds(DeleteButton, QRect(108, 96, 96, 22));

    IncreaseButton->OnClick = [this](QObject*) { Guarded("TFrameItemPrints.UpDownButtonClick", [this] { UpDownButtonClick(1); }); };
    DecreaseButton->OnClick = [this](QObject*) { Guarded("TFrameItemPrints.UpDownButtonClick", [this] { UpDownButtonClick(-1); }); };
    AddFormatButton->OnClick = [this](QObject*) { Guarded("TFrameItemPrints.AddFormatButtonClick", [this] { AddFormatButtonClick(); }); };
    DeleteButton->OnClick = [this](QObject*) { Guarded("TFrameItemPrints.DeleteButtonClick", [this] { DeleteButtonClick(); }); };
    PrintHasProblemButton->OnClick = [this](QObject*) {
        Guarded("TFrameItemPrints.PrintHasProblemButtonClick", [this] { PrintHasProblemButtonClick(); });
    };
    // textChanged also fires for setText(), which is how UpDownButtonClick and QuantityEditExit
    // reach the print. It fires as well while RefreshPart fills the box; there m_filling makes
    // ApplyControlChange return.
    connect(QuantityEdit, &QLineEdit::textChanged, this, [this] {
        Guarded("TFrameItemPrints.UpdateData", [this] {
            // An empty text waits for the next key or for leaving the edit.
            if (!QuantityEdit->text().isEmpty())
                ApplyControlChange(QuantityEdit);
            UpdateQuantityButtons();
        });
    });
    // editingFinished comes on Return and when the box loses the focus.
    connect(QuantityEdit, &QLineEdit::editingFinished, this,
            [this] { Guarded("TFrameItemPrints.QuantityEditExit", [this] { QuantityEditExit(); }); });
    // Also fires when code fills the list or sets the index, so m_filling matters here as well.
    connect(FormatCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { Guarded("TFrameItemPrints.UpdateData", [this] { ApplyControlChange(FormatCombo); }); });
    // The thumbnail is a plain QWidget without code of its own; eventFilter paints it and handles
    // its clicks.
    ThumbPaintBox->installEventFilter(this);
    BuildPopup();
}

void TFrameItemPrints::BuildPopup()
{
    PrintItemPopup = new QMenu(this);
    PrintItemPopup->setObjectName(QStringLiteral("PrintItemPopup"));
    // Makes one action: `name` is both its object name and the place reported for an exception.
    // The connection keeps the bare pointer, so pass a string literal or something that lives as
    // long as the menu.
    const auto action = [this](QWidget* menu, const char* name, const char* caption, bool checkable,
                               std::function<void()> run) {
        auto* a = new QAction(TranslateText(caption), this);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, [name, run] { Guarded(name, run); });
        menu->addAction(a);
        return a;
    };
    // Qt flips the mark of a checkable action on each trigger; ActionList1Update sets it again
    // from the print before the menu next opens.
    ActionFillIn43 = action(PrintItemPopup, "ActionFillIn43", "Digital format (4:3)", true,
                            [this] { ApplyFitting(faDigital); });
    ActionCutPaper = action(PrintItemPopup, "ActionCutPaper", "Variable format", true,
                            [this] { ApplyFitting(faVariable); });
    ActionActivateFitIn = action(PrintItemPopup, "ActionActivateFitIn", "Adjust picture", true,
                                 [this] { ApplyFitting(faAdjust); });
    ActionActivateFillIn = action(PrintItemPopup, "ActionActivateFillIn", "Classical format", true,
                                  [this] { ApplyFitting(faClassical); });
    FormatSelectionForAllMenuItem = PrintItemPopup->addMenu(TranslateText("For all prints"));
    FormatSelectionForAllMenuItem->setObjectName(QStringLiteral("FormatSelectionForAllMenuItem"));
    ActionFillIn43ForAll = action(FormatSelectionForAllMenuItem, "ActionFillIn43ForAll", "Digital format (4:3)", false,
                                  [this] { ApplyFittingForAll(faDigital); });
    ActionCutPaperForAll = action(FormatSelectionForAllMenuItem, "ActionCutPaperForAll", "Variable format", false,
                                  [this] { ApplyFittingForAll(faVariable); });
    ActionActivateFitInForAll = action(FormatSelectionForAllMenuItem, "ActionActivateFitInForAll", "Adjust picture",
                                       false, [this] { ApplyFittingForAll(faAdjust); });
    ActionActivateFillInForAll = action(FormatSelectionForAllMenuItem, "ActionActivateFillInForAll",
                                        "Classical format", false, [this] { ApplyFittingForAll(faClassical); });
    CorrectionSeparator = PrintItemPopup->addSeparator();
    ActionToggleBIO = action(PrintItemPopup, "ActionToggleBIO", "Picture optimization in the laboratory", true,
                             [this] { SetCorrection(-1); });
    BIOForAllMenuItem = PrintItemPopup->addMenu(TranslateText("For all prints"));
    BIOForAllMenuItem->setObjectName(QStringLiteral("BIOForAllMenuItem"));
    ActionActivateBIOForAll = action(BIOForAllMenuItem, "ActionActivateBIOForAll", "Activate", false,
                                     [this] { SetCorrectionForAll(true); });
    ActionDeactivateBIOForAll = action(BIOForAllMenuItem, "ActionDeactivateBIOForAll", "Deactivate", false,
                                       [this] { SetCorrectionForAll(false); });
    ActionExtEdit = action(PrintItemPopup, "ActionExtEdit", "Edit further", false, [this] {
        if (TWOCApp* app = App(); app && m_item)
            app->EditCartItem(m_item, false);
    });
    ActionExtEdit->setVisible(false);
}

// Only the pointer is kept, so the print must outlive the row or be replaced first. With null the
// controls keep what they show, and the handlers that need a print return at once.
void TFrameItemPrints::SetItem(TPrintCartItemData* item)
{
    m_item = item;
    RefreshPart(0);
}

// Mode 0 shows the combo box for changing the format, mode 2 the format's name as a fixed label.
// Mode 1 shows neither and takes away the button for a further format.
void TFrameItemPrints::SetLayoutMode(uint8_t mode)
{
    m_layoutMode = mode;
    FormaTECLabel->setVisible(mode != 1);
    FormatCombo->setVisible(mode == 0);
    AddFormatButton->setVisible(mode != 1);
    FormatLabel->setVisible(mode == 2);
    // Delete takes the freed place on the left, moving from x = 108 to 6. On a second call both
    // stand at 6, so nothing moves.
    if (mode == 1 && AddFormatButton->x() < DeleteButton->x())
        DeleteButton->move(AddFormatButton->x(), DeleteButton->y());
}

// `kind` says what is out of date: -2 the thumbnail and the problem marker, 0 everything, 4 the
// marker alone; other numbers do nothing. The numbers also arrive from outside with
// kPrintRowRefreshMessage, two at a time.
void TFrameItemPrints::RefreshPart(int kind)
{
    if (!m_item)
        return;
    switch (kind) {
    case -2:
        m_item->PreviewBitmap = QImage(); // drawn again at the next paint
        ItemPrintPanel->update();
        ThumbPaintBox->update();
        UpdateProblemState();
        break;
    case 0: {
        RefreshPart(-2);
        BuildThumbnailHint();
        // Filling the fields fires their change signals. With the flag set ApplyControlChange
        // ignores them; otherwise a half-filled row would be written back into the print. The flag
        // must be cleared again afterwards, or the user's input would be ignored too.
        m_filling = true;
        TPrintItemControls row;
        row.QuantityField = QuantityEdit;
        row.FormatCombo = FormatCombo;
        PopulateFields(row, m_item);
        FormatLabel->SetWideCaption(m_item->GetProduct() ? m_item->GetProduct()->DisplayName : QString());
        m_filling = false;
        UpdateProblemState();
        // Must follow the filling, because it reads the quantity from the text of the box.
        UpdateQuantityButtons();
        // Posted rather than sent, so the window handles it once this refresh is complete.
        if (m_noticeWindow)
            PostWOCMessage(m_noticeWindow, kPrintChangedMessage, reinterpret_cast<intptr_t>(m_item->GetProduct()));
        break;
    }
    case 4:
        UpdateProblemState();
        break;
    default:
        break;
    }
}

void TFrameItemPrints::UpdateProblemState()
{
    if (!m_item)
        return;
    // This only collects facts from the print and the settings; ShowProblemButton alone decides
    // whether the marker shows, with which hint and which icon. A new reason for the marker
    // therefore needs a field here and a rule there.
    TProblemMarkerInput in;
    in.QualityLevel = m_item->GetQualityLevel(5);
    in.IgnoreResolutionProblem = AppBoolSetting("pwiz_ignore_resolution_problem", false);
    in.IgnoreRatioProblem = AppBoolSetting("pwiz_ignore_ratio_problem", false);
    in.LowQuality = m_item->HasLowQuality();
    in.RatioMismatch = m_item->HasRatioMismatch();
    in.QualityAccepted = m_item->WizardFlags[kQualityAcceptedFlag];
    in.RatioAccepted = m_item->WizardFlags[kRatioAcceptedFlag];
    const TProblemMarker marker = ShowProblemButton(in);
    PrintHasProblemButton->setVisible(marker.Shown);
    PrintHasProblemButton->setToolTip(marker.Hint);
    PrintHasProblemButton->setProperty("PictureId", marker.Picture);
    if (marker.Shown)
        PrintHasProblemButton->SetIndivImageID(marker.Picture); // the skin's icon of that name
}

void TFrameItemPrints::UpdateQuantityButtons()
{
    const QString text = QuantityEdit->text();
    // The lower bound of stepping: at 1 the minus button is off.
    DecreaseButton->setEnabled(text != QLatin1String("1"));
    bool number = false;
    int32_t quantity = text.toInt(&number);
    // An empty box is judged as if it read 1, the value QuantityEditExit gives it later.
    if (!number)
        quantity = 1;
    const int32_t wanted = quantity;
    TProductItem* product = m_item ? m_item->GetProduct() : nullptr;
    // Stays true without a product; then only the maximum and the group's limit decide.
    bool passes = true;
    if (product) {
        // The check gets a copy, so `wanted` remains the typed number for the comparison with
        // m_maxQuantity, whatever happens to the argument.
        int32_t checked = wanted;
        passes = CheckOrderQuantity(checked, product, false, 0, true, nullptr);
    }
    // One more piece would take the group past the lab's limit of pieces: no more "+".
    IncreaseButton->setEnabled(passes && wanted < m_maxQuantity && GroupTakesMorePieces());
}

void TFrameItemPrints::UpDownButtonClick(int tag)
{
    // An empty box counts as 1, so + turns it into 2. Each setText() fires textChanged, and that
    // connection passes the new number to ApplyControlChange; the print is not touched directly
    // here.
    if (QuantityEdit->text().isEmpty())
        QuantityEdit->setText(QStringLiteral("1"));
    QuantityEdit->setText(QString::number(QuantityEdit->text().toInt() + tag));
    UpdateQuantityButtons();
}

void TFrameItemPrints::QuantityEditExit()
{
    // The change signal of setText() carries the 1 into the print too, so box and print agree
    // after the user leaves.
    if (QuantityEdit->text().isEmpty())
        QuantityEdit->setText(QStringLiteral("1"));
}

// The one way from the fields into the print. The order matters: the state of the cart is noted
// first, PrintItemControlChanged then changes the print, and only afterwards are the marker, hint,
// thumbnail and buttons brought up to date from the new values.
void TFrameItemPrints::ApplyControlChange(QWidget* control)
{
    if (m_filling || !m_item)
        return;
    TWOCApp* app = App();
    TCart* cart = app ? app->Cart.get() : nullptr;
    const bool sameBefore = cart ? cart->AllItemsOfOneProduct() : false;
    const int32_t discountBefore = DiscountIndicator(app);
    TPrintItemControls row;
    row.QuantityField = QuantityEdit;
    row.FormatCombo = FormatCombo;
    PrintItemControlChanged(control, m_item, row);
    // Another discount or a change to one format for all: every row shows new prices.
    const bool sameChanged = cart && cart->AllItemsOfOneProduct() != sameBefore;
    // If the discount indicator goes from 0 to 3, say, or the cart stops holding one product only,
    // the window is asked to refresh the rows. Without either effect the change stays with this
    // row.
    if ((sameChanged || DiscountIndicator(app) != discountBefore) && m_noticeWindow)
        PostWOCMessage(m_noticeWindow, kRefreshPrintRowsMessage, 0, 0);
    UpdateProblemState();
    BuildThumbnailHint();
    RefreshPart(-2);
    if (TFileUsageDB* usage = GetFileUsageDB())
        usage->InvalidateUsage();
    // Another format has its own order count rules (a format sold in pairs, a maximum).
    UpdateQuantityButtons();
    // The product is read again after the change, so the message names the format chosen now, not
    // the former one.
    if (m_noticeWindow)
        PostWOCMessage(m_noticeWindow, kPaperTypeCheckMessage, reinterpret_cast<intptr_t>(m_item->GetProduct()));
}

void TFrameItemPrints::AddFormatButtonClick()
{
    // A print in extended editing takes no additional format.
    if (!m_item || m_item->ExtendedEditingMode)
        return;
    // The parent hears first and gets this frame's Tag; the notice window then gets the picture
    // file and the print itself.
    if (parentWidget())
        SendWOCMessage(parentWidget(), kItemFrameAddFormatMessage, property("Tag").toInt());
    QString file = m_item->GetPictureFileName();
    // Sent, not posted: `file` is a local string, so the receiver must be done with the pointer
    // before this function returns.
    if (m_noticeWindow)
        SendWOCMessage(m_noticeWindow, kAddFormatMessage, reinterpret_cast<intptr_t>(&file),
                       reinterpret_cast<intptr_t>(m_item));
}

void TFrameItemPrints::DeleteButtonClick()
{
    // Posted, so the button's click handler has returned before the window acts on it. The first
    // pointer is the button's parent widget, not this frame.
    if (m_item && m_noticeWindow)
        PostWOCMessage(m_noticeWindow, kRemovePrintMessage, reinterpret_cast<intptr_t>(DeleteButton->parentWidget()),
                       reinterpret_cast<intptr_t>(m_item));
}

void TFrameItemPrints::PrintHasProblemButtonClick()
{
    // For a product without wizard support a click on the marker does nothing; its hint is still
    // shown.
    if (!m_item || !m_item->GetProduct() || !m_item->GetProduct()->SupportsPrintsWizard)
        return;
    // The dispatcher finds this frame by its number and the wizard takes its print.
    if (TWOCApp* app = App())
        app->ShowPrintsWizard(RegisterLiveObject(this));
}

void TFrameItemPrints::ApplyFitting(TFittingAction action)
{
    if (!m_item)
        return;
    // One menu choice stands for a ratio and a fitting mode. Both are set before the refresh, so
    // the new preview is not drawn from half of the choice.
    const TFittingTarget target = FittingActionTarget(action);
    m_item->SetTargetRatio(target.TargetRatio);
    m_item->SetFitting(TPrintFittingOption(target.FittingMode));
    // A full refresh: it empties the preview, fills the fields again and posts
    // kPrintChangedMessage.
    RefreshPart(0);
}

void TFrameItemPrints::ApplyFittingForAll(TFittingAction action)
{
    TWOCApp* app = App();
    // Goes by the current product, not by this row's print, and so works without m_item.
    const TProductItem* product = GetCurrentProduct();
    if (!app || !app->Cart || !product)
        return;
    const TFittingTarget target = FittingActionTarget(action);
    app->Cart->SetFittingForAll(target.FittingMode, product->GetFullId(), target.TargetRatio);
    // The cart may have changed many prints, so refreshing is left to the window; this row does
    // not refresh itself here.
    if (m_noticeWindow)
        PostWOCMessage(m_noticeWindow, kRefreshPrintRowsMessage, 0, 1);
}

void TFrameItemPrints::SetCorrection(int mode)
{
    TPictureDef* picture = m_item ? m_item->GetFirstPictureDef() : nullptr;
    if (!picture)
        return;
    // Below 0 toggles, 0 switches off, above 0 switches on. The menu passes -1, so the result
    // depends on the picture and not on the check mark.
    picture->SetBackendImageOptimization(mode < 0 ? !picture->GetBackendImageOptimization() : mode > 0);
}

void TFrameItemPrints::SetCorrectionForAll(bool on)
{
    TWOCApp* app = App();
    const TProductItem* product = GetCurrentProduct();
    if (app && app->Cart && product)
        app->Cart->SetImageOptimizationForAll(true, on, product->GetFullId());
}

// Gathers what the menu depends on, lets FittingMenuState decide and copies the answer to the
// actions. contextMenuEvent calls it right before the menu opens, so changes to the print need not
// update the menu themselves.
void TFrameItemPrints::ActionList1Update()
{
    TProductItem* product = m_item ? m_item->GetProduct() : nullptr;
    // Without a product the actions stay as they were last set.
    if (!product)
        return;
    // Formats are collected from the top of the product tree, so those beside the print's own
    // format are included. A product without Root is its own top.
    const TProductItem* main = product->Root ? product->Root : product;
    TFittingMenuInput in;
    in.FittingExplicit = product->FittingExplicit;
    in.ClassicMenuItem = product->ClassicFormatMenuItem;
    in.DigitalMenuItem = product->DigitalFormatMenuItem;
    in.FitInSupport = product->FitInSupport;
    in.FillInSupport = product->FillInSupport;
    in.CutEnabled = AppBoolSetting("printfitting_cut_enabled", true);
    in.Cut43Enabled = AppBoolSetting("printfitting_cut43_enabled", false);
    in.AddBordersEnabled = AppBoolSetting("printfitting_addborders_enabled", false);
    // The width counts as fixed when the maximum width is 0; the small tolerance avoids comparing
    // floating-point numbers for equality.
    in.FixedWidth = std::fabs(product->GetMaxWidthMM()) < 1e-6;
    in.ProductAspectRatio = product->GetAspectRatio();
    in.TargetRatio = m_item->TargetRatio;
    in.FittingMode = m_item->GetFittingMode();
    std::vector<const TProductItem*> formats;
    CollectFormats(main, formats);
    for (const TProductItem* format : formats) {
        TAlternativeFormat alternative;
        alternative.VariableLength = format->HasWidthRange();
        alternative.AspectRatio = format->GetAspectRatio();
        alternative.Height = format->GetHeightMM();
        alternative.Width = format->GetWidthMM();
        alternative.MaxWidth = format->GetMaxWidthMM();
        // One format with a width range is enough: once true, the flag stays true for the rest of
        // the loop.
        in.MainHasVariableFormat = in.MainHasVariableFormat || alternative.VariableLength;
        in.Alternatives.push_back(alternative);
    }
    in.CorrectionVisible =
        AppBoolSetting("backend_img_opt_ui_activated", false) && main->BackendImageOptimization == 1;
    const TFittingMenuState state = FittingMenuState(in);

    ActionActivateFillIn->setVisible(state.Classical);
    ActionActivateFillInForAll->setVisible(state.Classical);
    ActionFillIn43->setVisible(state.Digital);
    ActionFillIn43ForAll->setVisible(state.Digital);
    ActionActivateFitIn->setVisible(state.Adjust);
    ActionActivateFitInForAll->setVisible(state.Adjust);
    ActionCutPaper->setVisible(state.Variable);
    ActionCutPaperForAll->setVisible(state.Variable);
    ActionActivateFillIn->setChecked(state.ClassicalChecked);
    ActionFillIn43->setChecked(state.DigitalChecked);
    ActionActivateFitIn->setChecked(state.AdjustChecked);
    ActionCutPaper->setChecked(state.VariableChecked);
    FormatSelectionForAllMenuItem->menuAction()->setVisible(state.ForAllSubmenu);
    CorrectionSeparator->setVisible(state.CorrectionSeparator);

    const TPictureDef* picture = m_item->GetFirstPictureDef();
    // The optimization is a property of the picture, so its entries need one, on top of the
    // setting and the main product's flag.
    const bool correction = in.CorrectionVisible && picture;
    ActionToggleBIO->setVisible(correction);
    BIOForAllMenuItem->menuAction()->setVisible(correction);
    ActionToggleBIO->setChecked(picture && picture->GetBackendImageOptimization());
}

void TFrameItemPrints::BuildThumbnailHint()
{
    if (!m_item || !AppBoolSetting("printcart_show_extended_hint", false))
        return;
    // Used for the single price and handed to PriceStepLines as well, so all prices in the hint
    // look alike.
    const auto price = [](float value) { return FormatPrice(true, false, value).trimmed(); };
    QStringList lines{TranslateText("With one click you can edit this picture."),
                      TranslateText("One print costs") + QLatin1Char(' ') + price(m_item->UnitPrice)};
    const QStringList steps = PriceStepLines(m_item->UnitPrice, m_item->PriceSteps, price);
    // Three outcomes: price steps that apply are listed; if they do not apply but a cheaper one is
    // available, one line says so; otherwise the hint gives the single price only.
    if (!m_item->PriceSteps.empty() && m_item->PriceStepsApply && !steps.isEmpty()) {
        lines << TranslateText("Progressive price rate:");
        lines << steps;
    } else if (!m_item->PriceStepsApply && m_item->CheaperStepAvailable) {
        lines << TranslateText("Please be aware that you can receive a better price when you order from the same format. ");
    }
    // Product, picture and photo are tested one by one, so the debug lines stop at whatever the
    // print lacks.
    if (IsDebugMode()) {
        const TProductItem* product = m_item->GetProduct();
        const TPictureDef* picture = m_item->GetFirstPictureDef();
        lines << QStringLiteral("Debug:");
        lines << QStringLiteral("ID: %1").arg(product ? QString::fromUtf8(product->GetFullId()) : QString());
        if (product) {
            lines << QStringLiteral("WidthMM: ") + Decimal(product->GetWidthMM())
                  << QStringLiteral("MaxWidthMM: ") + Decimal(product->GetMaxWidthMM())
                  << QStringLiteral("HeightMM: ") + Decimal(product->GetHeightMM());
        }
        if (picture) {
            lines << QStringLiteral("Picture HSize: ") + Decimal(picture->GetHSize())
                  << QStringLiteral("Picture VSize: ") + Decimal(picture->GetVSize());
            if (const TPhotoDef* photo = picture->Photo.get()) {
                lines << QStringLiteral("Photo HSize: ") + Decimal(photo->GetHSize())
                      << QStringLiteral("Photo VSize: ") + Decimal(photo->GetVSize())
                      << QStringLiteral("Photo HCenter: ") + Decimal(photo->GetHCenter())
                      << QStringLiteral("Photo VCenter: ") + Decimal(photo->GetVCenter());
            }
        }
    }
    ThumbPaintBox->setToolTip(JoinHintLines(lines));
}

// Call it only during the thumbnail's paint event, as eventFilter does, because Qt allows no
// QPainter on a widget at other times. The preview is drawn once into PreviewBitmap and reused
// until RefreshPart or kPreloadReadyMessage empties it.
void TFrameItemPrints::PaintThumbnail()
{
    if (!m_item)
        return;
    const QRect box = ThumbPaintBox->rect();
    if (m_item->PreviewBitmap.isNull()) {
        const TWOCApp* app = App();
        // The setting is read as a signed number while the colour is unsigned; the casts keep the
        // bits.
        const auto background = uint32_t(app ? app->GetIntSetting("print_item_thumb_background_color",
                                                                   int32_t(kDefaultThumbBackground))
                                             : kDefaultThumbBackground);
        m_item->DrawPreview(box, background, true, false);
    }
    // If DrawPreview left the bitmap empty, the thumbnail stays blank and the next paint tries
    // again.
    if (m_item->PreviewBitmap.isNull())
        return;
    QPainter painter(ThumbPaintBox);
    const QImage& preview = m_item->PreviewBitmap;
    // Centred in the box: a preview 60 pixels wide in the box of 74 starts at 7.
    painter.drawImage(QPoint((box.width() - preview.width()) / 2, (box.height() - preview.height()) / 2), preview);
}

void TFrameItemPrints::EditClick()
{
    if (!m_item)
        return;
    // A print in extended editing is opened by the application as a cart item; other prints go to
    // the picture dialog below.
    if (m_item->ExtendedEditingMode) {
        if (TWOCApp* app = App())
            app->EditCartItem(m_item, false);
        return;
    }
    EditPicture();
}

void TFrameItemPrints::EditPicture()
{
    TPictureDef* picture = m_item ? m_item->GetFirstPictureDef() : nullptr;
    TPrintItemFactory* factory = GetPrintItemFactory();
    if (!picture || !picture->Photo || !factory)
        return;
    TPrintFormatRatioInfo info;
    // Fills `info` for the print's present format; the crop ratios and limits offered in the
    // dialog all come from it.
    factory->CheckPrintFormatRatio(*m_item, info);
    TImageEditDialogStarter starter;
    starter.DialogClass = FindEditDialogClass("TEditPictureDialog_3");
    // The dialog gets the print's own photo by raw pointer, so the print must stay alive until
    // RunEditDialog returns.
    starter.PhotoDef = picture->Photo.get();
    starter.SetCropRatio(info.Ratio23);
    starter.SetSecondCropRatio(info.Ratio34);
    starter.FreeRatioMin = info.RangeMinRatio;
    starter.FreeRatioMax = info.RangeMaxRatio;
    // The picture's own shape picks the ratio to begin with: classes 0 and 2 take the second ratio
    // (Ratio34), 1 and 3 the first (Ratio23), anything else the free ratio with the limits set
    // above.
    switch (GetAspectFormatClass(float(picture->GetHSize()), float(picture->GetVSize()))) {
    case 0:
    case 2:
        starter.CropFormat = cfSecondCropRatio;
        break;
    case 1:
    case 3:
        starter.CropFormat = cfCropRatio;
        break;
    default:
        starter.CropFormat = cfFreeRatio;
        break;
    }
    starter.ShowCropFormatPanel = info.ChangeAllowed;
    // Noted before the dialog runs, so the cache entry dropped below is the one under the name the
    // print had before the edit.
    const QString file = m_item->GetPictureFileName();
    if (!RunEditDialog(starter))
        return; // nothing saved: the print stays as it was
    // Without this, a later preview could be drawn from the image cached before the edit.
    if (TImageServer* server = GetImageServer())
        server->RemoveCachedImage(file);
    if (m_noticeWindow)
        PostWOCMessage(m_noticeWindow, kPictureEditedMessage, reinterpret_cast<intptr_t>(m_item));
    // Thumbnail and marker are enough, since the dialog was given the photo and not the format or
    // quantity.
    RefreshPart(-2);
}

void TFrameItemPrints::contextMenuEvent(QContextMenuEvent* event)
{
    // Guarded on its own, so the menu opens even when the update fails. popup() returns at once,
    // and the chosen action runs later from the event loop.
    Guarded("TFrameItemPrints.ActionList1Update", [this] { ActionList1Update(); });
    PrintItemPopup->popup(event->globalPos());
    event->accept();
}

bool TFrameItemPrints::event(QEvent* event)
{
    if (auto* message = AsWOCMessage(event, kPrintRowRefreshMessage)) {
        // One message names two parts to refresh, WParam first; a number RefreshPart does not know
        // is ignored, so the second may be a filler. If the first refresh throws, the second is
        // skipped.
        const auto first = int(message->WParam), second = int(message->LParam);
        Guarded("TFrameItemPrints.RefreshPart", [&] {
            RefreshPart(first);
            RefreshPart(second);
        });
        return true;
    }
    if (auto* message = AsWOCMessage(event, kPreloadQueryMessage)) {
        message->Result = 1; // still wanted while the frame lives
        return true;
    }
    if (AsWOCMessage(event, kPreloadReadyMessage)) {
        if (m_item)
            m_item->PreviewBitmap = QImage(); // drawn again with the picture that came
        ThumbPaintBox->update();
        ItemPrintPanel->update();
        update();
        return true;
    }
    return QWidget::event(event);
}

bool TFrameItemPrints::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ThumbPaintBox) {
        if (event->type() == QEvent::Paint) {
            Guarded("TFrameItemPrints.ItemPrintPanelPaintBackGnd", [this] { PaintThumbnail(); });
            // The event ends here, so the widget's own painting does not run over the thumbnail.
            return true;
        }
        // Reacts to the release of the left button only; the right one is left to
        // contextMenuEvent.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Guarded("TFrameItemPrints.EditClick", [this] { EditClick(); });
            return true;
        }
        return false;
    }
    if (watched == QuantityEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste))
            return false; // the edit's maximum length still applies
        // Typed characters other than digits are dropped; Tab and Return still leave the box
        // (an emptied box then reads 1), and the keys that type nothing do what they do.
        const QString text = key->text();
        // Backspace, Tab and Return carry control characters, for which isPrint() is false, and
        // arrow keys carry no text, so they all pass. A letter, a blank or a minus sign is
        // stopped.
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit())
            return true; // dropped
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace woc
