/*
 * Answers the editor's requests from the application object behind m_app, which it refers to but
 * does not own. Nearly every method is one forwarded call or one member read, and nothing is
 * cached, so a change in the application shows at the next request. CartChanged does its work on
 * the application's members itself, InstallEditor turns the call round to the editor, and
 * Clipboard does without m_app.
 */
#include "editor/photobook/editor_application.h"

#include "app/core/woc_app.h"
#include "editor/commands/clipboard_port.h"
#include "editor/photobook/photobook_editor.h"

namespace woc {

// Hands out a reference to the application's own list, not a copy, so it must not be kept beyond
// the application's life.
const TSettingsList& TEditorApplication::Settings() const
{
    return m_app.Settings;
}

// The default is passed on rather than applied here, so the rule for when it counts stays in the
// application.
bool TEditorApplication::GetBoolSetting(const QByteArray& name, bool def) const
{
    return m_app.GetBoolSetting(name, def);
}

int32_t TEditorApplication::GetIntSetting(const QByteArray& name, int32_t def) const
{
    return m_app.GetIntSetting(name, def);
}

QByteArray TEditorApplication::GetSettingDef(const QByteArray& name, const QByteArray& def) const
{
    return m_app.GetSettingDef(name, def);
}

QByteArray TEditorApplication::GetImageFormatSet() const
{
    return m_app.GetImageFormatSet();
}

TRegConfiguration* TEditorApplication::RegConfig() const
{
    // get() lends the object while the application keeps ownership: the caller must not delete it
    // and has to expect null.
    return m_app.RegConfig.get();
}

const TPatentRestrictions* TEditorApplication::PatentRestrictions() const
{
    return m_app.PatentRestrictions.get();
}

TECResourceManager* TEditorApplication::Resources() const
{
    return m_app.Resources;
}

TBackgroundList* TEditorApplication::Backgrounds() const
{
    return m_app.Backgrounds.get();
}

bool TEditorApplication::IsSilent() const
{
    return m_app.IsSilent;
}

bool TEditorApplication::WizardCanChangeFormat() const
{
    return m_app.WizardCanChangeFormat;
}

bool TEditorApplication::IsFontCompatibilityCheckOn() const
{
    return m_app.IsFontCompatibilityCheckOn();
}

// font and alignment are passed on by reference, so the result lands in the caller's own
// variables.
void TEditorApplication::LoadDefaultFont(TWOCFont& font, uint8_t& alignment, int slot, const TWOCFont& fallback)
{
    m_app.LoadDefaultFont(font, alignment, slot, fallback);
}

void TEditorApplication::LoadVPStyles(bool onlyWhenEmpty)
{
    m_app.LoadVPStyles(onlyWhenEmpty);
}

int TEditorApplication::ShowMessageDialog(const QByteArray& text, uint8_t layout, uint8_t kind,
                                          std::vector<TAppMsgDlgBtn> buttons, int32_t width, int32_t height,
                                          const QByteArray& checkBoxCaption, const QByteArray& dontShowKey)
{
    // The button list was taken by value and is moved on, which spares a second copy; buttons must
    // not be used after this.
    return m_app.ShowMessageDialog(text, layout, kind, std::move(buttons), width, height, checkBoxCaption, dontShowKey);
}

int TEditorApplication::ShowMessageDialogW(const QString& text, uint8_t layout, uint8_t kind,
                                           std::vector<TAppMsgDlgBtn> buttons, int32_t width, int32_t height,
                                           const QByteArray& checkBoxCaption, const QByteArray& dontShowKey)
{
    return m_app.ShowMessageDialogW(text, layout, kind, std::move(buttons), width, height, checkBoxCaption,
                                    dontShowKey);
}

// This form has no size, check box or "don't show" key, so a message needing one of them goes
// through the other two.
int TEditorApplication::ShowTitledMessageDialogW(const QByteArray& title, const QString& text, uint8_t layout,
                                                 uint8_t kind, std::vector<TAppMsgDlgBtn> buttons)
{
    return m_app.ShowTitledMessageDialogW(title, text, layout, kind, std::move(buttons));
}

QWidget* TEditorApplication::MainForm() const
{
    return m_app.MainForm;
}

QByteArray TEditorApplication::AppTitle() const
{
    return m_app.AppTitle;
}

TCart* TEditorApplication::Cart() const
{
    return m_app.Cart.get();
}

TProductItemList* TEditorApplication::Products() const
{
    return m_app.Products.get();
}

void TEditorApplication::GetPriceList(const TProductItem* product, TPriceListEntries& list) const
{
    m_app.GetPriceList(product, list);
}

void TEditorApplication::CartChanged(bool notify)
{
    // Set before the callback runs, so a view that is told finds the cart already marked.
    m_app.CartModified = true;
    // The callback is optional, and calling an empty std::function would throw. CartChanged(false)
    // stops at the flag.
    if (notify && m_app.CartChangedCallback)
        m_app.CartChangedCallback();
}

void TEditorApplication::EditCartItem(TCartItemData* item, bool newDocument)
{
    m_app.EditCartItem(item, newDocument);
}

bool TEditorApplication::ExecuteAction(int32_t action, const QString& arguments)
{
    return m_app.ExecuteAction(action, arguments);
}

void TEditorApplication::ShowPicturePreview(QObject* view, bool force)
{
    m_app.ShowPicturePreview(view, force);
}

void TEditorApplication::UpdatePicturePreview(QObject* view, bool force)
{
    m_app.UpdatePicturePreview(view, force);
}

void TEditorApplication::HidePicturePreview()
{
    m_app.HidePicturePreview();
}

bool TEditorApplication::IsDirectPrintingEnabled() const
{
    return m_app.IsDirectPrintingEnabled();
}

// IsDirectPrintingEnabled is not consulted here; a caller that depends on it asks first.
void TEditorApplication::ShowDirectPrintDialog(const QString& documentFile, int32_t currentPage, double printScale)
{
    m_app.ShowDirectPrintDialog(documentFile, currentPage, printScale);
}

void TEditorApplication::InstallEditor(TPhotoBookBase& editor)
{
    // The one place where the application object itself is handed on: the editor does the
    // installing.
    editor.InstallInApplication(m_app);
}

IClipboard* TEditorApplication::Clipboard() const
{
    // One for the process: the system clipboard holds no state of ours.
    static TSystemClipboard system;
    // The static is built at the first call and shared by every TEditorApplication, so the pointer
    // stays valid after this object is gone. The caller must not delete it.
    return &system;
}

} // namespace woc
