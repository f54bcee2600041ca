#include "controls/base/ec_res_link.h"

#include "app/core/woc_app.h"
#include "controls/base/ec_control.h"
#include "controls/base/form_config.h"
#include "controls/geometry/control_geometry.h"
#include "controls/styles/skin_styles.h"
#include "controls/styles/style_registry.h"
#include "foundation/errors/woc_error.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <exception>

namespace woc {

namespace {

constexpr int kDialogOk = 1;

int ShowLinkDialog(const QString& text, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons)
{
    TWOCApp* app = GetWOCApp();
    return app ? app->ShowMessageDialogW(text, mlLeft, kind, std::move(buttons), 0, 0) : 0;
}

// "<class> <message>" of the exception being handled.
QString CurrentExceptionText()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return ExceptionClassName(e) + QLatin1Char(' ') + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

// The windows the layouts are kept for: forms, frames and scrolling areas.
bool CanHoldLayout(const QWidget* owner)
{
    return owner && (IsFormOrFrame(owner) || qobject_cast<const QAbstractScrollArea*>(owner));
}

} // namespace

// ---- TECResLink --------------------------------------------------------------------------------

TECResLink::TECResLink(QWidget* owner) : QObject(owner), m_owner(owner)
{
    SetOwner(this, owner);
    if (!owner)
        return;
    // Qt hands a widget's font to every child without a font of its own, also to those made
    // later: the equivalent of telling each control that takes its parent's font.
    if (const auto* style = dynamic_cast<const TStyleSheetFontStyle*>(FindStyleData("font", "Standard", true)))
        owner->setFont(style->ToQFont());
}

void TECResLink::SetTriggerApplyFormConfig(bool value)
{
    m_triggerApplyFormConfig = value;
    TECResourceManager& resources = ControlResources();
    if (!resources.DesignMode())
        return;
    resources.ReloadDesign();
    QWidget* owner = m_owner;
    if (!CanHoldLayout(owner)) {
        ShowLinkDialog(QStringLiteral("Owner has wrong type."), mkInformation, {TAppMsgDlgBtn::bOK});
        return;
    }
    if (ShowLinkDialog(QStringLiteral("Attention! The native design of the form will be overwritten! Only for design experts!"),
                       mkWarning, {TAppMsgDlgBtn::bOK, TAppMsgDlgBtn::bCancel}) != kDialogOk)
        return;
    try {
        TFormLayoutList* layouts = InstalledFormLayouts();
        if (TFormConfig* layout = layouts ? layouts->Find(GetFormClassName(owner)) : nullptr)
            layout->ApplyToControl(owner, 0, true);
    } catch (...) {
        ShowLinkDialog(QStringLiteral("Error while integrating the data: ") + CurrentExceptionText(), mkError,
                       {TAppMsgDlgBtn::bOK});
        return;
    }
    try {
        SaveFormsFile(false);
    } catch (...) {
        ShowLinkDialog(QStringLiteral("Error while saving the file: ") + CurrentExceptionText(), mkError,
                       {TAppMsgDlgBtn::bOK});
    }
}

// ---- TECLongString -----------------------------------------------------------------------------

TECLongString::TECLongString(QObject* owner) : QObject(owner)
{
    SetOwner(this, owner);
}

} // namespace woc
