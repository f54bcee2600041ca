/*
 * Writes the changed controls of a settings page to the registry configuration and the order
 * workflow's user. SaveSettingsFrame gathers the objects below the page, picks those with a raised
 * tag and hands each to SaveSettingsControl, whose type number decides how the value is read from
 * the widget and where it goes. After the loop the registry is closed and the configuration read
 * again, whether or not a value was refused.
 */
#include "app/order/settings_storage.h"

#include "app/cart/cart.h"
#include "app/catalogue/product_item.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/order_interface.h"
#include "app/order/order_workflow.h"
#include "foundation/errors/woc_error.h"
#include "foundation/ui/unicode_combo_box.h"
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
    // An object without the property yields an invalid QVariant, whose toInt is 0, so layouts and
    // other untagged children are not taken as changed.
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
    // An unknown widget counts as empty text: types 2 and 4 then store an empty value, while types
    // 1 and 3 raise.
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

// Expects the bare type, not the raised tag: 106 passed here would reach the default case and
// store nothing.
void TSettingsStorage::SaveSettingsControl(QObject& control, int type)
{
    if (!m_app.RegConfig)
        return;
    TRegConfiguration& config = *m_app.RegConfig;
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
            if (m_app.OrderWorkflow)
                m_app.OrderWorkflow->User.Password = text;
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
        if (m_app.OrderWorkflow)
            m_app.OrderWorkflow->User.Login = WideToUtf8(TextOf(control));
        break;
    case 11: {
        const int index = SelectedIndexOf(control);
        // The position in the combo box is used as the position in AutoSaveIntervals, so both must
        // keep the same order; the interval's text is stored, not the index. No selection gives -1
        // and raises.
        if (index < 0 || index >= m_app.AutoSaveIntervals.size())
            throw EWOCException::CreateCode(kErrorGeneral, kSaveSettingsTag,
                                            "List index out of bounds (" + QByteArray::number(index) + ")");
        config.WriteElement(name, WideToUtf8(m_app.AutoSaveIntervals.at(index)));
        break;
    }
    case 12: {
        const int index = SelectedIndexOf(control);
        // Unlike type 11, no selection or an index above 2 is passed over silently and the stored
        // mode stays.
        if (index >= 0 && index <= 2)
            config.WriteElementInt("CustomUpdateAtStartupMode", index);
        break;
    }
    default: // 5, 10: shown only
        break;
    }
}

void TSettingsStorage::SaveSettingsFrame(QWidget& page)
{
    if (!m_app.RegConfig)
        return;
    m_app.RegConfig->OpenRegistry(QByteArray(), true);
    try {
        std::vector<QObject*> controls;
        CollectControls(page, controls);
        for (QObject* control : controls) {
            const int tag = TagOf(*control);
            // A tag of 106 passes and is stored as type 6; a tag of 6 is unchanged, and 100 itself
            // is skipped because it would leave type 0.
            if (tag <= kSettingsTagChanged)
                continue;
            // Lowered before storing, so a refused control counts as unchanged until its tag is
            // raised again; the controls after it keep their raised tags for the next save.
            control->setProperty(kTagProperty, tag - kSettingsTagChanged);
            SaveSettingsControl(*control, tag - kSettingsTagChanged);
        }
    } catch (...) {
        // Nothing written before the failure is undone here. The same close, sync and re-read as
        // on success run before the exception goes on, and the workflow steps at the end are
        // skipped.
        m_app.RegConfig->CloseRegistry();
        m_app.RegConfig->SyncWithSystemProxyNow();
        m_app.RegConfig->ReadRegistry();
        throw;
    }
    m_app.RegConfig->CloseRegistry();
    m_app.RegConfig->SyncWithSystemProxyNow();
    m_app.RegConfig->ReadRegistry();
    if (m_app.OrderWorkflow) {
        m_app.OrderWorkflow->ApplyProxySettings();
        // Type 9 changes only the login in the workflow's User; this call hands that User to the
        // configuration.
        m_app.RegConfig->SaveUserData(m_app.OrderWorkflow->User);
    }
}

} // namespace woc
