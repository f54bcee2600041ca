// The settings page's storage: every control that stores a value carries a type number 1 to 12
// in its dynamic property "Tag"; a change adds 100 once. Saving writes the changed controls by
// their type under the control's object name, puts the tags back below 100 (so a second save
// writes only what changed since), and always re-reads the configuration. Also the order page's
// cart summary rows.
//
// Main thread.

#include "app/cart/cart.h"
#include "app/catalogue/product_item.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/cart_summary.h"
#include "app/order/order_interface.h"
#include "app/order/order_workflow.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/unicode_combo_box.h"
#include "foundation/text/utf8_text.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace woc {

namespace {

constexpr char kTagProperty[] = "Tag"; // the one tag property of the form geometry
constexpr char kSaveSettingsTag[] = "WOC_Class_2_0.TWOCApp.SaveSettingsControl";

int TagOf(const QObject& control)
{
    return control.property(kTagProperty).toInt();
}

QString TextOf(const QObject& control)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(&control))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(&control))
        return combo->currentText();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&control))
        return spin->text();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(&control))
        return text->toPlainText();
    if (const auto* text = qobject_cast<const QTextEdit*>(&control))
        return text->toPlainText();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text();
    return {};
}

bool CheckedOf(const QObject& control)
{
    const auto* button = qobject_cast<const QAbstractButton*>(&control);
    return button && button->isChecked();
}

int SelectedIndexOf(const QObject& control)
{
    const auto* combo = qobject_cast<const QComboBox*>(&control);
    return combo ? combo->currentIndex() : -1;
}

// The controls below the page in creation order (a parent before its children).
void CollectControls(QObject& parent, std::vector<QObject*>& controls)
{
    for (QObject* child : parent.children()) {
        controls.push_back(child);
        CollectControls(*child, controls);
    }
}

} // namespace

void TWOCApp::SaveSettingsControl(QObject& control, int type)
{
    if (!RegConfig)
        return;
    TRegConfiguration& config = *RegConfig;
    const QByteArray name = control.objectName().toUtf8();
    switch (type) {
    case 1:
    case 3: {
        const QString text = TextOf(control).trimmed();
        bool ok = false;
        const int32_t value = text.toInt(&ok);
        if (!ok)
            throw EWOCException::CreateCode(kErrorGeneral, kSaveSettingsTag,
                                            "'" + WideToUtf8(text) + "' is not a valid integer value (" + name + ")");
        config.WriteElementInt(name, value);
        break;
    }
    case 2:
    case 4:
        config.WriteElement(name, WideToUtf8(TextOf(control)));
        break;
    case 6:
        config.WriteElementBool(name, CheckedOf(control));
        break;
    case 7: {
        config.WriteElement("StdFormat", WideToUtf8(TextOf(control)));
        auto* combo = qobject_cast<QComboBox*>(&control);
        const int index = combo ? combo->currentIndex() : -1;
        // The entries carry their catalogue nodes (TUnicodeComboBoxStrings objects).
        const auto* product =
            index >= 0 ? reinterpret_cast<const TProductItem*>(TUnicodeComboBoxStrings(combo).GetObject(index)) : nullptr;
        if (product)
            config.WriteElement("StdFormatID", product->GetFullId());
        break;
    }
    case 8: {
        const QByteArray text = WideToUtf8(TextOf(control));
        if (name == "AutoLoginPassword") {
            // Kept for this session only.
            if (OrderWorkflow)
                OrderWorkflow->User.Password = text;
        } else if (name.compare("Password", Qt::CaseInsensitive) == 0) {
            config.SavePassword(text);
        } else if (name.compare("ProxyPassword", Qt::CaseInsensitive) == 0) {
            config.SaveProxyPassword(text);
        } else {
            config.WriteElement(name, text, true);
        }
        break;
    }
    case 9:
        if (OrderWorkflow)
            OrderWorkflow->User.Login = WideToUtf8(TextOf(control));
        break;
    case 11: {
        const int index = SelectedIndexOf(control);
        if (index < 0 || index >= AutoSaveIntervals.size())
            throw EWOCException::CreateCode(kErrorGeneral, kSaveSettingsTag,
                                            "List index out of bounds (" + QByteArray::number(index) + ")");
        config.WriteElement(name, WideToUtf8(AutoSaveIntervals.at(index)));
        break;
    }
    case 12: {
        const int index = SelectedIndexOf(control);
        if (index >= 0 && index <= 2)
            config.WriteElementInt("CustomUpdateAtStartupMode", index);
        break;
    }
    default: // 5, 10: shown only
        break;
    }
}

void TWOCApp::SaveSettingsFrame(QWidget& page)
{
    if (!RegConfig)
        return;
    RegConfig->OpenRegistry(QByteArray(), true);
    try {
        std::vector<QObject*> controls;
        CollectControls(page, controls);
        for (QObject* control : controls) {
            const int tag = TagOf(*control);
            if (tag <= 100)
                continue;
            control->setProperty(kTagProperty, tag - 100);
            SaveSettingsControl(*control, tag - 100);
        }
    } catch (...) {
        RegConfig->CloseRegistry();
        RegConfig->SyncWithSystemProxyNow();
        RegConfig->ReadRegistry();
        throw;
    }
    RegConfig->CloseRegistry();
    RegConfig->SyncWithSystemProxyNow();
    RegConfig->ReadRegistry();
    if (OrderWorkflow) {
        OrderWorkflow->ApplyProxySettings();
        RegConfig->SaveUserData(OrderWorkflow->User);
    }
}

void TWOCApp::BuildCartSummary(TCartSummaryArray& rows)
{
    rows.clear();
    if (Cart && Products && OrderInterface)
        BuildSummary(*Cart, *Products, *OrderInterface, rows, cslByKind);
}

} // namespace woc
