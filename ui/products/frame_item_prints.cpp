/*
 * Shows one print of the cart as a small row with a thumbnail area, format, quantity and a marker
 * for print problems, and writes the user's changes back to it. SetItem fills the controls through
 * RefreshPart, with m_filling set so that the filling is not taken for user input. A change in the
 * edit or the combo goes through ApplyControlChange to the print, and the surrounding window
 * learns of it by messages to m_noticeWindow, which may be null. SetItem keeps only the pointer,
 * so the print must stay alive as long as the row uses it.
 */
#include "ui/products/frame_item_prints.h"

#include "ui/shell/page_registry.h"
#include "ui/shell/shell_styles.h"

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/quantity_limits.h"
#include "app/catalogue/product_item.h"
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
#include "ui/products/prints_problem.h"

#include <QKeyEvent>

namespace woc {

namespace {

constexpr int kFrameWidth = 211;
constexpr int kFrameHeight = 123;
constexpr int kQuantityMaxLength = 3;

// Runs a handler and reports what it throws, so that its exceptions do not travel up into Qt's
// event handling from a click or signal. The report is made inside the catch block, where the
// exception is still the current one.
template <class F>
void Guarded(const char* where, F&& handler)
{
    try {
        handler();
    } catch (...) {
        ReportHandlerException(where);
    }
}

TECLabel* MakeLabel(QWidget* parent, const char* name, const QByteArray& style, const char* caption = nullptr)
{
    auto* label = new TECLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->SetStyle(style);
    if (caption)
        label->SetWideCaption(TranslateText(caption));
    return label;
}

TECButton* MakeButton(QWidget* parent, const char* name, const QByteArray& style, const char* caption, int tag = 0)
{
    auto* button = new TECButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetStyle(style);
    button->SetCaption(WideToUtf8(TranslateText(caption)));
    button->setProperty("Tag", tag);
    return button;
}

bool BoolSetting(const QByteArray& key, bool def)
{
    const TWOCApp* app = GetWOCApp();
    return app ? app->GetBoolSetting(key, def) : def;
}

} // namespace

TFrameItemPrints::TFrameItemPrints(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameItemPrints"));
    setProperty("Align", QByteArrayLiteral("alTop"));
    BuildControls();
    resize(kFrameWidth, kFrameHeight);
}

void TFrameItemPrints::BuildControls()
{
    ItemPrintPanel = new TECPanel(this);
    ItemPrintPanel->setObjectName(QStringLiteral("ItemPrintPanel"));
    ItemPrintPanel->SetStyle(PickStyle("panel", "PrinteditorPrintbox", "PopupFrame"));
    SetBounds(ItemPrintPanel, QRect(0, 0, kFrameWidth, kFrameHeight));

    ThumbPaintBox = new QWidget(ItemPrintPanel);
    ThumbPaintBox->setObjectName(QStringLiteral("ThumbPaintBox"));
    ThumbPaintBox->setCursor(Qt::PointingHandCursor);
    ThumbPaintBox->setToolTip(TranslateText("You can edit this photo with one click."));
    SetBounds(ThumbPaintBox, QRect(6, 6, 74, 74));

    const QByteArray text = PickStyle("label", "PrintRowText", "Standard");
    FormaTECLabel = MakeLabel(ItemPrintPanel, "FormaTECLabel", text, "Format:");
    QuantityLabel = MakeLabel(ItemPrintPanel, "QuantityLabel", text, "Quantity:");
    FormatLabel = MakeLabel(ItemPrintPanel, "FormatLabel", text);
    FormatCombo = new TECComboBox(ItemPrintPanel);
    FormatCombo->setObjectName(QStringLiteral("FormatCombo"));
    FormatCombo->setProperty("Tag", kFormatComboTag);
    QuantityEdit = new TECEdit(ItemPrintPanel);
    QuantityEdit->setObjectName(QStringLiteral("QuantityEdit"));
    QuantityEdit->setProperty("Tag", kQuantityFieldTag);
    QuantityEdit->setMaxLength(kQuantityMaxLength); // typed and pasted text alike
    QuantityEdit->installEventFilter(this);

    const QByteArray small = PickStyle("button", "Bottom_Blank", "Grey");
    IncreaseButton = MakeButton(ItemPrintPanel, "IncreaseButton", small, "+", 1);
    DecreaseButton = MakeButton(ItemPrintPanel, "DecreaseButton", small, "-", -1);
    AddFormatButton = MakeButton(ItemPrintPanel, "AddFormatButton", small, "Add format");
    AddFormatButton->setToolTip(TranslateText("Additional format"));
    DeleteButton = MakeButton(ItemPrintPanel, "DeleteButton", small, "Delete");
    PrintHasProblemButton = MakeButton(ItemPrintPanel, "PrintHasProblemButton", small, "!");
    PrintHasProblemButton->hide();

    SetBounds(FormaTECLabel, QRect(86, 6, 60, 20));
    SetBounds(FormatCombo, QRect(86, 26, 118, 22));
    // Same place as FormatCombo: SetLayoutMode shows the combo in mode 0 and the label in mode 2.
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
    connect(QuantityEdit, &QLineEdit::textChanged, this, [this] {
        Guarded("TFrameItemPrints.UpdateData", [this] {
            // An empty text waits for the next key or for leaving the edit.
            if (!QuantityEdit->text().isEmpty())
                ApplyControlChange(QuantityEdit);
            UpdateQuantityButtons();
        });
    });
    connect(QuantityEdit, &QLineEdit::editingFinished, this,
            [this] { Guarded("TFrameItemPrints.QuantityEditExit", [this] { QuantityEditExit(); }); });
    connect(FormatCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { Guarded("TFrameItemPrints.UpdateData", [this] { ApplyControlChange(FormatCombo); }); });
}

void TFrameItemPrints::SetItem(TPrintCartItemData* item)
{
    m_item = item;
    RefreshPart(0);
}

// Mode 0 lets the format be chosen, mode 2 shows it as fixed text and mode 1 shows no format at
// all.
void TFrameItemPrints::SetLayoutMode(uint8_t mode)
{
    m_layoutMode = mode;
    FormaTECLabel->setVisible(mode != 1);
    FormatCombo->setVisible(mode == 0);
    AddFormatButton->setVisible(mode != 1);
    FormatLabel->setVisible(mode == 2);
    // Mode 1 hides Add format, so Delete moves from x 108 into the free place at x 6. A repeated
    // call finds both at 6 and moves nothing.
    if (mode == 1 && AddFormatButton->x() < DeleteButton->x())
        DeleteButton->move(AddFormatButton->x(), DeleteButton->y());
}

// Kind 0 refills the controls, -2 repaints the panel and renews the problem marker, and 4 renews
// the marker alone; another number does nothing.
void TFrameItemPrints::RefreshPart(int kind)
{
    if (!m_item)
        return;
    switch (kind) {
    case -2:
        ItemPrintPanel->update();
        UpdateProblemState();
        break;
    case 0: {
        RefreshPart(-2);
        // Filling the edit and the combo fires their change signals; with the flag set,
        // ApplyControlChange returns before it writes half-filled values back to the print.
        m_filling = true;
        TPrintItemControls row;
        row.QuantityField = QuantityEdit;
        row.FormatCombo = FormatCombo;
        PopulateFields(row, m_item);
        FormatLabel->SetWideCaption(m_item->GetProduct() ? m_item->GetProduct()->DisplayName : QString());
        m_filling = false;
        UpdateProblemState();
        // Needed even after the fill: an unchanged number sends no textChanged, yet the new
        // print's product may have other quantity limits.
        UpdateQuantityButtons();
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

// Gathers the print's quality and ratio findings, the settings that ignore them and the flags that
// accept them, and leaves the decision to ShowProblemButton. Visibility, hint and picture number
// are taken from its one answer, so they match each other.
void TFrameItemPrints::UpdateProblemState()
{
    if (!m_item)
        return;
    TProblemMarkerInput in;
    in.QualityLevel = m_item->GetQualityLevel(5);
    in.IgnoreResolutionProblem = BoolSetting("pwiz_ignore_resolution_problem", false);
    in.IgnoreRatioProblem = BoolSetting("pwiz_ignore_ratio_problem", false);
    in.LowQuality = m_item->HasLowQuality();
    in.RatioMismatch = m_item->HasRatioMismatch();
    in.QualityAccepted = m_item->WizardFlags[kQualityAcceptedFlag];
    in.RatioAccepted = m_item->WizardFlags[kRatioAcceptedFlag];
    const TProblemMarker marker = ShowProblemButton(in);
    PrintHasProblemButton->setVisible(marker.Shown);
    PrintHasProblemButton->setToolTip(marker.Hint);
    PrintHasProblemButton->setProperty("PictureId", marker.Picture);
}

void TFrameItemPrints::UpdateQuantityButtons()
{
    const QString text = QuantityEdit->text();
    DecreaseButton->setEnabled(text != QLatin1String("1"));
    bool number = false;
    int32_t quantity = text.toInt(&number);
    if (!number)
        quantity = 1;
    const int32_t wanted = quantity;
    TProductItem* product = m_item ? m_item->GetProduct() : nullptr;
    bool passes = true;
    if (product) {
        // The check gets a copy, so whatever it does to the number, the comparison with
        // m_maxQuantity uses what stands in the edit.
        int32_t checked = wanted;
        passes = CheckOrderQuantity(checked, product, false, 0, true, nullptr);
    }
    // With a maximum of 10, the button can work at 9 and is off at 10.
    IncreaseButton->setEnabled(passes && wanted < m_maxQuantity);
}

// The step only rewrites the text; textChanged then carries the new number to the print through
// ApplyControlChange. From 4 a tag of 1 gives 5, and an empty edit first becomes 1, so plus gives
// 2.
void TFrameItemPrints::UpDownButtonClick(int tag)
{
    if (QuantityEdit->text().isEmpty())
        QuantityEdit->setText(QStringLiteral("1"));
    QuantityEdit->setText(QString::number(QuantityEdit->text().toInt() + tag));
    UpdateQuantityButtons();
}

// The other half of allowing an empty text while typing: textChanged skips it, and leaving the
// edit turns it into 1, which then reaches the print.
void TFrameItemPrints::QuantityEditExit()
{
    if (QuantityEdit->text().isEmpty())
        QuantityEdit->setText(QStringLiteral("1"));
}

void TFrameItemPrints::ApplyControlChange(QWidget* control)
{
    if (m_filling || !m_item)
        return;
    TWOCApp* app = GetWOCApp();
    TCart* cart = app ? app->Cart.get() : nullptr;
    // Read before the print changes, because the rows are refreshed only when the answer flips: if
    // one of two prints of the same product gets another format, it goes from true to false.
    const bool sameBefore = cart ? cart->AllItemsOfOneProduct() : false;
    TPrintItemControls row;
    row.QuantityField = QuantityEdit;
    row.FormatCombo = FormatCombo;
    PrintItemControlChanged(control, m_item, row);
    if (cart && cart->AllItemsOfOneProduct() != sameBefore && m_noticeWindow)
        PostWOCMessage(m_noticeWindow, kRefreshPrintRowsMessage, 0, 0);
    UpdateProblemState();
    RefreshPart(-2);
    if (m_noticeWindow)
        PostWOCMessage(m_noticeWindow, kPaperTypeCheckMessage, reinterpret_cast<intptr_t>(m_item->GetProduct()));
}

void TFrameItemPrints::AddFormatButtonClick()
{
    if (!m_item || m_item->ExtendedEditingMode)
        return;
    // The parent's handler runs before the code below reads m_item again, so it must leave this
    // row and its print alive.
    if (parentWidget())
        SendWOCMessage(parentWidget(), kItemFrameAddFormatMessage, property("Tag").toInt());
    // The message below carries the address of this local string, so it must be sent, not posted:
    // once the method returns, the address is no longer valid.
    QString file = m_item->GetPictureFileName();
    if (m_noticeWindow)
        SendWOCMessage(m_noticeWindow, kAddFormatMessage, reinterpret_cast<intptr_t>(&file),
                       reinterpret_cast<intptr_t>(m_item));
}

void TFrameItemPrints::DeleteButtonClick()
{
    // Posted, so the row and the button are not removed while the button's own click handler is
    // still running. The first value is the panel that holds the button, not this frame.
    if (m_item && m_noticeWindow)
        PostWOCMessage(m_noticeWindow, kRemovePrintMessage, reinterpret_cast<intptr_t>(DeleteButton->parentWidget()),
                       reinterpret_cast<intptr_t>(m_item));
}

void TFrameItemPrints::PrintHasProblemButtonClick()
{
    if (!m_item || !m_item->GetProduct() || !m_item->GetProduct()->SupportsPrintsWizard)
        return;
    // The dispatcher finds this frame by its number and the wizard takes its print.
    if (TWOCApp* app = GetWOCApp())
        app->ShowPrintsWizard(RegisterLiveObject(this));
}

// Turns the action into a target ratio and a fitting mode and stores both before the refresh,
// which then judges the problem marker by the new values.
void TFrameItemPrints::ApplyFitting(TFittingAction action)
{
    if (!m_item)
        return;
    const TFittingTarget target = FittingActionTarget(action);
    m_item->SetTargetRatio(target.TargetRatio);
    m_item->SetFitting(TPrintFittingOption(target.FittingMode));
    RefreshPart(0);
}

bool TFrameItemPrints::event(QEvent* event)
{
    if (auto* message = AsWOCMessage(event, kPreloadQueryMessage)) {
        message->Result = 1; // still wanted while the frame lives
        return true;
    }
    if (AsWOCMessage(event, kPreloadReadyMessage)) {
        ItemPrintPanel->update();
        update();
        return true;
    }
    return QWidget::event(event);
}

// Keeps other characters out of the quantity: returning true drops the key. Keys without text,
// such as the arrows, pass, and a letter is dropped. Backspace needs its own exception because it
// carries a control character as text.
bool TFrameItemPrints::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QuantityEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste))
            return false; // the edit's maximum length still applies
        const QString text = key->text();
        if (!text.isEmpty() && key->key() != Qt::Key_Backspace && !text.at(0).isDigit())
            return true; // dropped
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace woc
