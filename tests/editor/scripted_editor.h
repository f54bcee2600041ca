#pragma once
// The photo book editor as the tests bind it: a step the test names (the layout library's version,
// loading the document, reading the definition files, setting up the views, a page message, a
// thumbnail's mark, the save question, the products module's cart item, the transfer actions'
// visibility) runs in place of the editor's own; the steps it leaves empty are the editor's.

#include "editor/photobook/photobook_editor.h"

#include "app/cart/cart_item_data.h"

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
    void RefreshTransferActionVisibility() override
    {
        if (OnTransferVisibility)
            OnTransferVisibility(*this);
        else
            TPhotoBookBase::RefreshTransferActionVisibility();
    }

    // The layout library's version (unset: the library's own answer).
    std::optional<double> Version;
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
