#pragma once
// The photo book editor as the tests bind it: a step the test names (the layout library's version,
// loading the document, reading the definition files, setting up the views, a page message, a
// thumbnail's mark, the save question, the products module's cart item, the transfer actions'
// visibility, the installed fonts) runs in place of the editor's own; the steps it leaves empty
// are the editor's. The controller's own state is open to the tests that set it up.

#include "editor/photobook/photobook_editor.h"

#include "app/cart/cart_item_data.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace woc::test {

class TScriptedEditor : public TPhotoBookBase {
public:
    using TPhotoBookBase::TPhotoBookBase;
    double LayoutLibraryVersion() const override { return Version ? *Version : TPhotoBookBase::LayoutLibraryVersion(); }
    void LoadDocument() override
    {
        if (OnLoadDocument)
            OnLoadDocument(*this);
        else
            TPhotoBookBase::LoadDocument();
    }
    int LoadPhotoBookSettings() override
    {
        return OnLoadSettings ? OnLoadSettings() : TPhotoBookBase::LoadPhotoBookSettings();
    }
    void SetupView() override
    {
        if (OnSetupView)
            OnSetupView();
        else
            TPhotoBookBase::SetupView();
    }
    bool HandlePageMessage(TWOCMessage& message) override
    {
        return OnPageMessage ? OnPageMessage(message) : TPhotoBookBase::HandlePageMessage(message);
    }
    void UpdatePageThumbState(int index) override
    {
        if (OnPageThumbState)
            OnPageThumbState(index);
        else
            TPhotoBookBase::UpdatePageThumbState(index);
    }

    int AskSaveChanges(int mode) override
    {
        return OnAskSaveChanges ? OnAskSaveChanges(mode) : TPhotoBookBase::AskSaveChanges(mode);
    }
    std::unique_ptr<TCartItemData> TakeProductCartItem() override
    {
        return OnTakeCartItem ? OnTakeCartItem() : TPhotoBookBase::TakeProductCartItem();
    }
    bool FontFamilyInstalled(const QString& family) const override
    {
        return InstalledFonts ? InstalledFonts->contains(family, Qt::CaseInsensitive)
                              : TPhotoBookBase::FontFamilyInstalled(family);
    }
    void RefreshTransferActionVisibility() override
    {
        if (OnTransferVisibility)
            OnTransferVisibility(*this);
        else
            TPhotoBookBase::RefreshTransferActionVisibility();
    }

    // The controller's own state, set up and read directly by the tests.
    using TPhotoBookBase::FAskToSave;
    using TPhotoBookBase::FChangeLocked;
    using TPhotoBookBase::FCoverOverlayImage;
    using TPhotoBookBase::FDesignerAttached;
    using TPhotoBookBase::FFirstShow;
    using TPhotoBookBase::FFreeCover;
    using TPhotoBookBase::FInitialized;
    using TPhotoBookBase::FPageOverlayImage;
    using TPhotoBookBase::FPageOverlayLeftImage;
    using TPhotoBookBase::FPageThumbWarning;
    using TPhotoBookBase::FPaintedPage;
    using TPhotoBookBase::FPBFonts;
    using TPhotoBookBase::FPriceModel;
    using TPhotoBookBase::FSizeListStale;
    using TPhotoBookBase::FThumbWidth;
    using TPhotoBookBase::FWarningImageIndex;

    // The layout library's version (unset: the library's own answer).
    std::optional<double> Version;
    // The font families installed (unset: the system's).
    std::optional<QStringList> InstalledFonts;
    std::function<void(TPhotoBookBase& editor)> OnLoadDocument;
    std::function<int()> OnLoadSettings;
    std::function<void()> OnSetupView;
    std::function<bool(TWOCMessage& message)> OnPageMessage;
    std::function<void(int index)> OnPageThumbState;
    std::function<int(int mode)> OnAskSaveChanges;
    std::function<std::unique_ptr<TCartItemData>()> OnTakeCartItem;
    std::function<void(TPhotoBookBase& editor)> OnTransferVisibility;
};

} // namespace woc::test
