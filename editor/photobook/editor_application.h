#pragma once
// What the photo book editor asks of the application around it, by concern:
//  - the lab's settings, registry values, feature restrictions, design resources and stock
//    backgrounds it reads;
//  - the message dialogs it shows (always through the application's one dialog service);
//  - the cart, the catalogue and the prices it works with;
//  - the program's actions, picture preview and home printing it hands work to;
//  - the clipboard elements and pages are copied through.
//
// Contract: every method is pure, so a program that leaves one out does not compile and the
// editor has no fallback of its own. The editor is handed its application when it is made
// (TPhotoBookBase's constructor, EnsurePhotoBookBase) and owns it; an editor handed none reaches
// nothing and behaves as without an application (no message shown, answer 0, defaults read).
// The readers that answer a pointer may answer none (the application has no such object).
// TEditorApplication is the program's implementation over its application object, which must
// outlive it; tests hand the editor the same one over their test application, or a fake.
// Main thread, like the editor.

#include "app/core/app_settings.h"
#include "app/core/price_texts.h"
#include "foundation/errors/woc_error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class QObject;
class QWidget;

namespace woc {

class IClipboard;
class TBackgroundList;
class TCart;
class TCartItemData;
class TECResourceManager;
class TPatentRestrictions;
class TPhotoBookBase;
class TProductItem;
class TProductItemList;
class TRegConfiguration;
class TWOCApp;
class TWOCFont;

class IEditorApplication {
public:
    virtual ~IEditorApplication() = default;

    // ---- Settings, registry, restrictions, resources ----
    virtual const TSettingsList& Settings() const = 0;
    // "0"/"1" or "False"/"True"; a text that is no integer; an empty value: each the default.
    virtual bool GetBoolSetting(const QByteArray& name, bool def) const = 0;
    virtual int32_t GetIntSetting(const QByteArray& name, int32_t def) const = 0;
    virtual QByteArray GetSettingDef(const QByteArray& name, const QByteArray& def) const = 0;
    virtual QByteArray GetImageFormatSet() const = 0;
    virtual TRegConfiguration* RegConfig() const = 0;
    virtual const TPatentRestrictions* PatentRestrictions() const = 0;
    virtual TECResourceManager* Resources() const = 0;
    virtual TBackgroundList* Backgrounds() const = 0;
    // Silent mode: nothing is asked, every question counts as answered Yes.
    virtual bool IsSilent() const = 0;
    virtual bool WizardCanChangeFormat() const = 0;
    virtual bool IsFontCompatibilityCheckOn() const = 0;
    // Slot 0 and 1: the two default photo book fonts; the fallback on any failure.
    virtual void LoadDefaultFont(TWOCFont& font, uint8_t& alignment, int slot, const TWOCFont& fallback) = 0;
    // The vector panels' styles (only when none are read yet).
    virtual void LoadVPStyles(bool onlyWhenEmpty) = 0;

    // ---- Messages: the dialog service's answer (0 while it has none) ----
    virtual int ShowMessageDialog(const QByteArray& text, uint8_t layout, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons,
                                  int32_t width, int32_t height, const QByteArray& checkBoxCaption = {},
                                  const QByteArray& dontShowKey = {}) = 0;
    virtual int ShowMessageDialogW(const QString& text, uint8_t layout, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons,
                                   int32_t width, int32_t height, const QByteArray& checkBoxCaption = {},
                                   const QByteArray& dontShowKey = {}) = 0;
    virtual int ShowTitledMessageDialogW(const QByteArray& title, const QString& text, uint8_t layout, uint8_t kind,
                                         std::vector<TAppMsgDlgBtn> buttons) = 0;
    // The main window messages and questions stand over, and the program's title.
    virtual QWidget* MainForm() const = 0;
    virtual QByteArray AppTitle() const = 0;

    // ---- Cart, catalogue, prices ----
    virtual TCart* Cart() const = 0;
    virtual TProductItemList* Products() const = 0;
    virtual void GetPriceList(const TProductItem* product, TPriceListEntries& list) const = 0;
    // The cart changed behind the cart page's back: it is marked modified and, when `notify`,
    // its views are told.
    virtual void CartChanged(bool notify) = 0;
    virtual void EditCartItem(TCartItemData* item, bool newDocument) = 0;

    // ---- Work handed to the program ----
    // A numbered action of the program; false when refused or unknown.
    virtual bool ExecuteAction(int32_t action, const QString& arguments) = 0;
    // The large picture preview of a view.
    virtual void ShowPicturePreview(QObject* view, bool force) = 0;
    virtual void UpdatePicturePreview(QObject* view, bool force) = 0;
    virtual void HidePicturePreview() = 0;
    virtual bool IsDirectPrintingEnabled() const = 0;
    virtual void ShowDirectPrintDialog(const QString& documentFile, int32_t currentPage, double printScale) = 0;
    // The editor becomes the application's photo book editor (the process' current one).
    virtual void InstallEditor(TPhotoBookBase& editor) = 0;

    // ---- Clipboard ----
    // The clipboard the editor's copy, cut and paste and its paste rules use; it lives as long as
    // the application.
    virtual IClipboard* Clipboard() const = 0;
};

// The program's: each answer is the application object's own.
class TEditorApplication : public IEditorApplication {
public:
    explicit TEditorApplication(TWOCApp& app) : m_app(app) {}

    const TSettingsList& Settings() const override;
    bool GetBoolSetting(const QByteArray& name, bool def) const override;
    int32_t GetIntSetting(const QByteArray& name, int32_t def) const override;
    QByteArray GetSettingDef(const QByteArray& name, const QByteArray& def) const override;
    QByteArray GetImageFormatSet() const override;
    TRegConfiguration* RegConfig() const override;
    const TPatentRestrictions* PatentRestrictions() const override;
    TECResourceManager* Resources() const override;
    TBackgroundList* Backgrounds() const override;
    bool IsSilent() const override;
    bool WizardCanChangeFormat() const override;
    bool IsFontCompatibilityCheckOn() const override;
    void LoadDefaultFont(TWOCFont& font, uint8_t& alignment, int slot, const TWOCFont& fallback) override;
    void LoadVPStyles(bool onlyWhenEmpty) override;

    int ShowMessageDialog(const QByteArray& text, uint8_t layout, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons,
                          int32_t width, int32_t height, const QByteArray& checkBoxCaption = {},
                          const QByteArray& dontShowKey = {}) override;
    int ShowMessageDialogW(const QString& text, uint8_t layout, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons,
                           int32_t width, int32_t height, const QByteArray& checkBoxCaption = {},
                           const QByteArray& dontShowKey = {}) override;
    int ShowTitledMessageDialogW(const QByteArray& title, const QString& text, uint8_t layout, uint8_t kind,
                                 std::vector<TAppMsgDlgBtn> buttons) override;
    QWidget* MainForm() const override;
    QByteArray AppTitle() const override;

    TCart* Cart() const override;
    TProductItemList* Products() const override;
    void GetPriceList(const TProductItem* product, TPriceListEntries& list) const override;
    void CartChanged(bool notify) override;
    void EditCartItem(TCartItemData* item, bool newDocument) override;

    bool ExecuteAction(int32_t action, const QString& arguments) override;
    void ShowPicturePreview(QObject* view, bool force) override;
    void UpdatePicturePreview(QObject* view, bool force) override;
    void HidePicturePreview() override;
    bool IsDirectPrintingEnabled() const override;
    void ShowDirectPrintDialog(const QString& documentFile, int32_t currentPage, double printScale) override;
    // TPhotoBookBase::InstallInApplication.
    void InstallEditor(TPhotoBookBase& editor) override;
    // The system clipboard.
    IClipboard* Clipboard() const override;

private:
    TWOCApp& m_app;
};

} // namespace woc
