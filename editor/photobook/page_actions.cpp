// The photo book editor's actions on the current page (emptying a half, swapping, joining and
// separating the halves), the layout mode toggles (collage, automatic layout, free layout), the
// text size of the selected texts, the fields inserted where a popup menu was opened, and the
// picture views' select-all and refresh actions. Each change of the document is one undo step.
#include "editor/photobook/photobook_editor.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/current_settings.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "editor/commands/auto_layout_command.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/photobook_commands.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/element_operations.h"
#include "editor/photobook/layout_alternatives.h"
#include "editor/photobook/ostrevo_actions.h"
#include "editor/photobook/page_drops.h"
#include "editor/photobook/picture_actions.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "imaging/fonts/woc_font.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QAction>

namespace woc {

namespace {

inline constexpr char kAutoLayoutOnNotice[] = "With Auto-Layout activated, your pictures will be automatically arranged.";
inline constexpr char kAutoLayoutOnNoticeKey[] = "OstrevoActivatedMsg";

// The free-layout switch over a run of pages. Over the whole book a page turns into a collage
// page unless it is one or has a fixed layout; on one page only, its collage switch flips.
class TFreeLayoutCommand : public TBookChangingCommand {
public:
    TFreeLayoutCommand(TMultiPageDef* document, int first, int last, bool respectFixedLayout, TUndoBuffer* undoBuffer,
                       std::unique_ptr<TEditingContext> undoContext)
        : TBookChangingCommand(document, QStringLiteral("Free layout"), undoBuffer, std::move(undoContext)),
          First(first),
          Last(last),
          RespectFixedLayout(respectFixedLayout)
    {
    }

protected:
    void DoExecute() override
    {
        for (int i = std::max(First, 0); i <= Last && i < Document->Pages.Count(); ++i) {
            TPageDef* page = Document->Pages.GetItem(i);
            page->Collage = !page->Collage && !(RespectFixedLayout && page->FixedLayout);
        }
        if (Document->OnChange)
            Document->OnChange(Document);
    }

private:
    int First;
    int Last;
    bool RespectFixedLayout;
};

} // namespace

void TPhotoBookBase::SetCollage(bool on)
{
    if (!FDocument || !FUndoBuffer || !IsDesignedProduct() || !FDocument->IsValidPageIndex(FCurrentPageIndex))
        return;
    const TProductItem* product = ActiveProductInfo().Product;
    ExecuteCommand(std::make_unique<TSetCollageCommand>(FDocument.get(), FCurrentPageIndex,
                                                        product && product->AlwaysAllowLabelDefs,
                                                        product && product->IsFitInLayout(), on, FUndoBuffer.get(),
                                                        CreateEditingContext()));
    if (m_controls.ProductDesigner != nullptr) {
        m_controls.ProductDesigner->ClearSelection();
        m_controls.ProductDesigner->SelectFirstElement();
    }
}

void TPhotoBookBase::SyncLayoutModes(int count, bool withCommands, bool controlDown)
{
    // While a document change has the designer detached, its events change no page.
    if (!FDesignerAttached)
        return;
    TProductDesigner* designer = m_controls.ProductDesigner;
    TPrintArea* area = designer != nullptr ? designer->GetCurrentPrintArea() : nullptr;
    TPrintDef* print = area != nullptr ? area->GetPrintDef() : nullptr;
    TPageDef* page = print != nullptr ? print->GetPageDef() : nullptr;
    if (print == nullptr || page == nullptr || !FDocument)
        return;
    const int pageIndex = page->GetListIndex();
    const bool commands = withCommands && FUndoBuffer && FDocument->IsValidPageIndex(pageIndex);
    const TProductItem* product = ActiveProductInfo().Product;
    const bool fitIn = product != nullptr && product->IsFitInLayout();

    // Collage (free layout) on or off; nothing when the page's mode already says so.
    const auto collage = [&](bool on) {
        if (on == !page->HasFixedLayoutMode())
            return;
        if (commands) {
            ExecuteCommand(std::make_unique<TSetCollageCommand>(FDocument.get(), pageIndex,
                                                                product && product->AlwaysAllowLabelDefs, fitIn, on,
                                                                FUndoBuffer.get(), CreateEditingContext()));
            if (!on)
                page->FixedLayout = false;
        } else {
            page->SetFixedLayoutMode(on ? 0 : (fitIn ? 2 : 1));
        }
    };
    // Fixing the layout may take the page's other print areas away: the area is looked up again.
    const int printIndex = print->GetIndex();
    const auto ostrevo = [&](bool on) {
        TPrintDef* now = page->PrintDefs.GetItem(printIndex);
        if (now == nullptr || now->OstrevoEnabled == on)
            return;
        if (commands)
            ExecuteCommand(std::make_unique<TOstrevoSwitchCommand>(FDocument.get(), pageIndex, printIndex, on,
                                                                   FUndoBuffer.get(), CreateEditingContext()));
        else
            now->SetOstrevoEnabled(on);
    };

    const int filled = print->CountFilledPictureDefs();
    const std::optional<bool> modes = LayoutModesAfterDrop(filled, count, print->OstrevoEnabled, controlDown);
    if (!modes)
        return;
    if (*modes) {
        collage(true);
        ostrevo(true);
    } else if (filled == 1 && count > 0) {
        collage(false);
        ostrevo(false);
    } else {
        // A single photo (or none) fills the product: neither placed freely nor laid out.
        ostrevo(false);
        collage(false);
        designer->QuillmarLayouts.Clear();
        ReapplyLayoutFilter();
    }
}

void TPhotoBookBase::ResetLayoutModes()
{
    if (IsDesignedProduct() && IsQuillmarSupported())
        SyncLayoutModes(0, true, true);
}

void TPhotoBookBase::PhotosDroppedOnProduct(TPrintDef* print, const TPhotoFileList* photos)
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    if (designer == nullptr || print == nullptr)
        return;
    const bool controlDown = TProductDesigner::IsCtrlDown(m_controls.ProductDesigner);
    if (designer->IsOstrevoPreviewActive() && designer->PrintDefCurrentlyHoldingOstrevoPreview
        && designer->PrintDefCurrentlyHoldingOstrevoPreview->CountFilledPictureDefs() == 1 && !controlDown) {
        // One photo and no control key: the photos go beside it, not into a new layout.
        designer->EndOstrevoPreview();
        designer->PrintDefIndexCurrentlyHoldingOstrevoPreview = -1;
        designer->QuillmarLayouts.Clear();
        ReapplyLayoutFilter();
        return;
    }
    SyncLayoutModes(photos != nullptr ? photos->Count() : 0, false, controlDown);
    if (!IsQuillmarSupported())
        return;
    designer->QuillmarLayouts.Clear();
    BuildQuillmarLayouts(*print, nullptr, photos);
    ReapplyLayoutFilter();
}

void TPhotoBookBase::UpdateSmartPreview(TPrintDef* print, const TPhotoFileList* photos)
{
    // Ctrl during a photo drag over a designed product: the modes and the proposals follow the
    // key at once, as they will at the drop.
    if (photos != nullptr && photos->Count() > 0 && IsDesignedProduct() && IsQuillmarSupported())
        PhotosDroppedOnProduct(print, photos);
}

bool TPhotoBookBase::HasQuillmarLayouts() const
{
    return !m_filteredLayouts.empty() || IsQuillmarSupported();
}

void TPhotoBookBase::TextSizeSteps(bool& bigger, bool& smaller) const
{
    bigger = smaller = false;
    if (m_controls.ProductDesigner == nullptr)
        return;
    for (IDesignerArea* selected : m_controls.ProductDesigner->Selection()) {
        auto* area = dynamic_cast<TGraphicArea*>(selected);
        auto* label = area ? dynamic_cast<TLabelDef*>(area->GetDef()) : nullptr;
        if (label == nullptr || label->FixedFont || !label->Font || !label->Text
            || label->Text->GetWideText().trimmed().isEmpty())
            continue;
        const TFontAttr* font = GetFontAttrList().FindByName(label->Font->GetName());
        const QList<int>* sizes = font ? &font->Sizes : nullptr;
        const int size = label->Font->GetSize();
        bigger = bigger || NextFontSize(sizes, size, 1) != size;
        smaller = smaller || NextFontSize(sizes, size, -1) != size;
    }
}

void TPhotoBookBase::BindPageActions(TEditorActions& actions)
{
    const auto target = [this] {
        TOperationTarget t;
        t.Designer = m_controls.ProductDesigner;
        t.Buffer = FUndoBuffer.get();
        t.Application = Application();
        t.MakeContext = [this]() -> std::unique_ptr<TEditingContext> { return CreateEditingContext(); };
        return t;
    };
    const auto currentPrint = [this]() -> TPrintDef* {
        if (m_controls.ProductDesigner == nullptr || !FDocument || !FUndoBuffer)
            return nullptr;
        TPrintArea* area = m_controls.ProductDesigner->GetCurrentPrintArea();
        return area ? area->GetPrintDef() : nullptr;
    };

    // ---- The current page ----
    // A command that may restructure the page runs inside the change bracket: the designer lets
    // go of the page first.
    using TMakePageCommand = std::function<std::unique_ptr<TCommand>(TMultiPageDef*, int, TUndoBuffer*)>;
    const auto onPage = [this](TMakePageCommand make) {
        return [this, make = std::move(make)] {
            if (!FDocument || !FUndoBuffer || !FDocument->IsValidPageIndex(FCurrentPageIndex))
                return;
            const bool open = BeginDocumentChange();
            try {
                ExecuteCommand(make(FDocument.get(), FCurrentPageIndex, FUndoBuffer.get()));
            } catch (...) {
                if (open)
                    FinishDocumentChange();
                throw;
            }
            if (open)
                FinishDocumentChange();
        };
    };
    for (const auto& [handler, side] :
         {std::pair{"ActionEmptyLeftPageContentExecute", TEmptyPageContentCommand::esLeft},
          std::pair{"ActionEmptyRightPageContentExecute", TEmptyPageContentCommand::esRight}})
        actions.SetHandler(handler, onPage([this, side = side](TMultiPageDef* document, int page, TUndoBuffer* buffer) {
                               return std::make_unique<TEmptyPageContentCommand>(document, page, side, buffer,
                                                                                 CreateEditingContext());
                           }));
    actions.SetHandler("ActionSwapPagesExecute", onPage([this](TMultiPageDef* document, int page, TUndoBuffer* buffer) {
                           return std::make_unique<TSwapPagesCommand>(document, page, buffer, CreateEditingContext());
                       }));
    actions.SetHandler("ActionJoinPagesExecute", onPage([this](TMultiPageDef* document, int page, TUndoBuffer* buffer) {
                           return std::make_unique<TJoinPagesCommand>(document, page, buffer, CreateEditingContext());
                       }));
    actions.SetHandler("ActionSeparatePagesExecute",
                       onPage([this](TMultiPageDef* document, int page, TUndoBuffer* buffer) {
                           return std::make_unique<TSeparatePagesCommand>(document, page, buffer, CreateEditingContext());
                       }));

    // ---- Layout modes ----
    // Automatic layout of the designer's print area on or off; switched on, the area is laid out
    // with its own photos in the same step (a layout that cannot be found is told at once).
    const auto toggleAutoLayout = [this, target, currentPrint](bool notice) {
        TPrintDef* print = currentPrint();
        if (print == nullptr)
            return;
        const bool on = ToggleAutoLayout(*print, target(), [this, print] {
            auto* command = static_cast<TOstrevoLayoutCommand*>(ExecuteCommand(std::make_unique<TOstrevoLayoutCommand>(
                FDocument.get(), -1, TLayoutPreferences(), true, false, TLayoutParamBlocks{}, QuillmarLayoutDatabase(),
                FDefaultDeco.get(), print, nullptr, FUndoBuffer.get(), CreateEditingContext())));
            if (command == nullptr)
                return;
            const bool noFit = command->GetOutcome().TooMany;
            command->ReleaseResults();
            TOstrevoActions(*this).NoteOstrevoResult(false, noFit, false);
        });
        IEditorApplication* app = Application();
        if (on && notice && app != nullptr)
            app->ShowMessageDialog(kAutoLayoutOnNotice, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 250, 300,
                                   WideToUtf8(TranslateText("Do not show this message anymore.")),
                                   kAutoLayoutOnNoticeKey);
    };
    actions.SetHandler("ActionToggleOstrevoModeExecute", [toggleAutoLayout] { toggleAutoLayout(true); });
    actions.SetHandler("ActionToggleQuillmarProductsModeExecute", [toggleAutoLayout] { toggleAutoLayout(false); });
    // Collage on for a page of fixed layout, off for a collage page.
    actions.SetHandler("ActionToggleCollageModeExecute", [this] {
        if (FDocument && FDocument->IsValidPageIndex(FCurrentPageIndex))
            SetCollage(FDocument->Pages.GetItem(FCurrentPageIndex)->HasFixedLayoutMode());
    });
    // Free layout and fixed template share the handler. With free placement every page from the
    // first editable one switches, else the current page alone.
    actions.SetHandler("ActionLayoutFreeExecute", [this] {
        if (!FDocument || !FUndoBuffer)
            return;
        const bool everyPage = AppBoolSetting("pb_freeplacement", true);
        int first = FCurrentPageIndex;
        int last = FCurrentPageIndex;
        if (everyPage) {
            first = IsPhotoBook() && !IsCoverEditable() ? 1 : 0;
            last = FDocument->Pages.Count() - 1;
        } else if (!FDocument->IsValidPageIndex(FCurrentPageIndex)) {
            return;
        }
        ExecuteCommand(std::make_unique<TFreeLayoutCommand>(FDocument.get(), first, last, everyPage,
                                                            FUndoBuffer.get(), CreateEditingContext()));
        if (m_controls.ProductDesigner != nullptr)
            m_controls.ProductDesigner->SelectionChanged();
    });

    // ---- Texts and fields ----
    for (const auto& [handler, direction] :
         {std::pair{"ActionTextSizeBiggerExecute", 1}, std::pair{"ActionTextSizeSmallerExecute", -1}})
        actions.SetHandler(handler, [this, target, direction = direction] {
            ChangeSelectedTextSizes(target(), direction, [this](const QByteArray& name) -> const QList<int>* {
                const TFontAttr* font = GetFontAttrList().FindByName(name);
                return font ? &font->Sizes : nullptr;
            });
            if (m_controls.ProductDesigner != nullptr)
                m_controls.ProductDesigner->setFocus();
        });
    // A text field (kind 0) or an empty photo field (kind 1) where the popup menu was opened.
    const auto insertAtPopup = [this, target](TEditorAction action, int kind) {
        QPoint point;
        TPrintArea* area = PopupPoints().PrintArea(Actions().Action(action), &point);
        TPrintDef* print = area ? area->GetPrintDef() : nullptr;
        TMultiPageDef* document = print ? print->GetDocument() : nullptr;
        if (document == nullptr || !FUndoBuffer)
            return;
        if (kind == 0) {
            ExecuteCommand(std::make_unique<TTextInsertCommand>(document, print, TTextInsertCommand::kNoColour, false,
                                                                false, point.x(), point.y(), area->width(),
                                                                area->height(), FUndoBuffer.get(),
                                                                CreateEditingContext()));
            return;
        }
        TPhotoFileList emptyFrame;
        emptyFrame.Add(QString(), QString(), QString(), 0, 0, 0, 0, 0);
        InsertDroppedPhotos(target(), *print, emptyFrame, ElementActionSettings().DefaultBio, point, area->size(), {});
    };
    actions.SetHandler("ActionTextInsertFromPopupExecute",
                       [insertAtPopup] { insertAtPopup(TEditorAction::ActionTextInsertFromPopup, 0); });
    actions.SetHandler("ActionPictureAreaInsertFromPopupExecute",
                       [insertAtPopup] { insertAtPopup(TEditorAction::ActionPictureAreaInsertFromPopup, 1); });

    // ---- The picture views of the page ----
    for (const auto& [handler, step] :
         {std::pair{"ActionSelectAllThumbsExecute", &IPhotoBookPage::SelectAllPictures},
          std::pair{"ActionRefreshThumbsExecute", &IPhotoBookPage::RefreshPictures},
          std::pair{"ActionRefreshFileSystemViewsExecute", &IPhotoBookPage::RefreshFolderTree}})
        actions.SetHandler(handler, [this, step = step] {
            if (m_page != nullptr)
                (m_page->*step)();
        });
}

} // namespace woc
