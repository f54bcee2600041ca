/*
 * Builds one row of the order table from labels and buttons at fixed positions. The constructor
 * makes each child through RowLabel or RowButton, which set its name, style, tag and bounds, and
 * then anchors the children so that the row can be widened. ChildByTag later finds a child by that
 * tag. Texts and click handlers are not set here, apart from the button captions.
 */
#include "ui/pages/order_row_widget.h"

#include "app/core/language_texts.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "ui/shell/shell_styles.h"

namespace woc {

namespace {

// The columns of a row, shared with the page's column titles.
constexpr int kRowWidth = 720;

// The row is the label's parent and so owns it; the label stays empty until someone writes the
// row's values.
TECLabel* RowLabel(QWidget* row, const char* name, int tag, const QRect& bounds, const QByteArray& style)
{
    auto* label = new TECLabel(row);
    label->setObjectName(QLatin1String(name));
    label->SetStyle(style);
    SetControlTag(label, tag);
    SetBounds(label, bounds);
    return label;
}

TECButton* RowButton(QWidget* row, const char* name, int tag, const QRect& bounds, const QByteArray& caption,
                     const QByteArray& icon)
{
    auto* button = new TECButton(row);
    button->setObjectName(QLatin1String(name));
    button->SetStyle(PickStyle("button", "OrderRowButton", "Grey"));
    if (!icon.isEmpty())
        button->SetIndivImageID(icon);
    // The style shows the caption as the button's hint.
    button->SetCaption(WideToUtf8(TranslateText(caption)));
    SetControlTag(button, tag);
    SetBounds(button, bounds);
    return button;
}

} // namespace

OrderRowWidget::OrderRowWidget(QWidget* parent) : TECPanel(parent)
{
    setObjectName(QStringLiteral("GroupPanel"));
    SetStyle(PickStyle("panel", "OrderRow", "Content"));
    SetBounds(this, QRect(0, 0, kRowWidth, kRowHeight));
    TFormBuildGuard building(this);
    const QByteArray text = PickStyle("label", "OrderRowText", "Standard");
    // With a row height of 40 this gives 12, and the buttons' top below gives 4: labels cover 12
    // to 32 and buttons 4 to 36.
    const int middle = (kRowHeight - 20) / 2 + 2; // the text's middle on the buttons' middle
    NameLabel = RowLabel(this, "ProductNameLabel", kRowNameTag, QRect(12, middle, 268, 20), text);
    DeliveryTimeLabel = RowLabel(this, "DeliveryTimeLabel", kRowDeliveryTag, QRect(284, middle, 128, 20), text);
    const int button = 32, top = (kRowHeight - button) / 2;
    DecreaseButton = RowButton(this, "DecreaseButton", kRowDecreaseTag, QRect(412, top, button, button), "-", "OrderMinus");
    // The quantity sits between its two buttons with 2 pixels on either side: minus ends at 444,
    // the number covers 446 to 486 and plus starts at 488.
    QuantityLabel = RowLabel(this, "QuantityLabel", kRowQuantityTag, QRect(446, middle, 40, 20),
                             PickStyle("label", "OrderRowNumber", "BG01_Text_Center"));
    IncreaseButton = RowButton(this, "IncreaseButton", kRowIncreaseTag, QRect(488, top, button, button), "+", "OrderPlus");
    PriceLabel = RowLabel(this, "PriceLabel", kRowPriceTag, QRect(524, middle, 100, 20),
                          PickStyle("label", "OrderRowPrice", "Standard"));
    SetupButton = RowButton(this, "SetupButton", kRowSetupTag, QRect(636, top, button, button), "Edit", "OrderEdit");
    DeleteButton = RowButton(this, "DeleteButton", kRowDeleteTag, QRect(672, top, button, button), "Delete", "OrderDelete");
    // Anchors follow after all bounds are set. The name is held at both edges and the other
    // children at the right one, so extra row width goes to the name and the columns to its right
    // keep their distances.
    for (QWidget* child : {static_cast<QWidget*>(PriceLabel), static_cast<QWidget*>(SetupButton),
                           static_cast<QWidget*>(DeleteButton)})
        SetAnchors(child, akTop | akRight);
    SetAnchors(NameLabel, akLeft | akTop | akRight);
    for (QWidget* child : {static_cast<QWidget*>(DeliveryTimeLabel), static_cast<QWidget*>(DecreaseButton),
                           static_cast<QWidget*>(QuantityLabel), static_cast<QWidget*>(IncreaseButton)})
        SetAnchors(child, akTop | akRight);
}

QWidget* OrderRowWidget::ChildByTag(int tag) const
{
    // Looks at direct children only, so a widget nested inside a label or button cannot be taken
    // for a column; the first match wins.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (GetControlTag(child) == tag)
            return child;
    return nullptr;
}

} // namespace woc
