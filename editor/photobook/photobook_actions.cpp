// The photo book editor's actions bound to the controller: the snapshot the enabling rules read,
// filled from the controller's state once per idle pass, the rules' effects carried out, and the
// handlers of the actions the controller carries out itself. Handlers of later units stay empty
// hooks until those units bind them.

#include "editor/photobook/photobook_editor.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/woc_app.h"
#include "editor/commands/multi_element_information.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/book_size.h"
#include "editor/photobook/ostrevo_actions.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/editor_snapshot.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_string_list.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QAction>
#include <QWidget>

namespace woc {

namespace {

bool BoolSetting(const QByteArray& key, bool def)
{
    const TWOCApp* app = GetWOCApp();
    return app ? ReadBoolSetting(app->Settings, key, def) : def;
}

TEditorAreaKind AreaKind(uint8_t kind)
{
    switch (kind) {
    case TMultiElementInformation::kPictureFrame:
        return TEditorAreaKind::Picture;
    case TMultiElementInformation::kTextLabel:
        return TEditorAreaKind::Text;
    default:
        return TEditorAreaKind::Panel;
    }
}

const TSystemEditorClipboard& SystemClipboard()
{
    static const TSystemEditorClipboard clipboard;
    return clipboard;
}

// The page and automatic-layout action sets live as long as the editor: their handlers name them.
class TActionSetHolder : public QObject {
public:
    explicit TActionSetHolder(TPhotoBookBase& base) : QObject(&base), Pages(base, TBookSizeLinks()), Ostrevo(base)
    {
        setObjectName(QLatin1String(kName));
    }
    static constexpr char kName[] = "EditorActionSets";
    TBookPageActions Pages;
    TOstrevoActions Ostrevo;
};

} // namespace

TEditorSnapshot TPhotoBookBase::MakeSnapshot() const
{
    TEditorSnapshot s;
    const TActiveProductInfo& active = ActiveProductInfo();
    const TWOCApp* app = GetWOCApp();

    s.CurrentPageIndex = FCurrentPageIndex;
    s.DesignerAttached = FDesignerAttached;
    s.ThumbCount = PageThumbView ? PageThumbView->count() : 0;
    s.IsPhotoBook = IsPhotoBook();
    s.CoverEditable = IsCoverEditable();
    if (FDocument) {
        s.ReadingRightToLeft = FDocument->ReadDirection == 1;
        s.DocumentPageCount = FDocument->GetPageCount();
        s.BookMaxPageCount = FDocument->GetMaxPageCount();
        s.Pages = PageListFactsOf(*FDocument);
    }

    if (const TProductDesigner* designer = ProductDesigner) {
        s.DesignerBound = true;
        s.DesignerVisible = designer->isVisible();
        const TPageDef* shown = designer->GetCurrentPageDef();
        s.DesignerShowsPage = shown != nullptr;
        if (shown)
            s.Shown = PageFactsOf(*shown);
        if (const TPrintArea* area = designer->GetCurrentPrintArea())
            if (const TPrintDef* def = area->GetPrintDef()) {
                s.HasPrintArea = true;
                s.PrintArea = PrintAreaFactsOf(*def);
            }
        if (const TGraphicArea* element = designer->GetCurrentElement()) {
            s.HasElement = true;
            s.Element.Kind = AreaKind(element->GetKind());
            if (const auto* picture = dynamic_cast<const TPictureDef*>(element->GetDef())) {
                s.Element.HasPhoto = picture->Photo && picture->Photo->HasContent();
                s.Element.HasDecoMask = picture->PictureMask != nullptr;
                s.Element.BioOn = picture->Photo && picture->Photo->GetBackendImageOptimization();
            } else if (const auto* label = dynamic_cast<const TLabelDef*>(element->GetDef())) {
                s.Element.FixedFont = label->FixedFont;
                s.Element.LabelEditable = true;
                s.Element.TextLineCount = label->Text ? label->Text->Count() : 0;
            }
        }
        for (const IDesignerArea* area : designer->Selection())
            if (const auto* element = dynamic_cast<const TGraphicArea*>(area))
                s.Selection.push_back(AreaKind(element->GetKind()));
    }

    // Product, settings and the page clipboard.
    s.OwnPicturesAsBackgrounds = FOwnPicturesAsBackgrounds;
    s.BioUiActivated = BoolSetting("backend_img_opt_ui_activated", false);
    s.FontCompatibilityCheck = app && app->FontCompatibilityCheck;
    s.HasOstrevoDropDown = OstrevoDropDownButton != nullptr;
    s.CopiedDouble = FPageCopied;
    s.Clipboard = &SystemClipboard();
    (void)active;
    return s;
}

void TPhotoBookBase::UpdateActions()
{
    TEditorActions& actions = Actions();
    const TActionUpdateEffects effects = actions.RunUpdate(MakeSnapshot());
    if (effects.SwitchOffAreaOstrevo && ProductDesigner)
        if (TPrintArea* area = ProductDesigner->GetCurrentPrintArea())
            if (TPrintDef* def = area->GetPrintDef())
                def->OstrevoEnabled = false;
    if (effects.SyncOstrevoDropDown && OstrevoDropDownButton != nullptr)
        OstrevoDropDownButton->setEnabled(actions.Action(TEditorAction::ActionToggleOstrevoMode)->isEnabled());
    if (m_page != nullptr)
        m_page->ApplyActionEffects(effects);

    // The states that follow the undo buffer and the mode, not the snapshot.
    TActionStates states = actions.States();
    if (FUndoBuffer)
        woc::UpdateUndoRedoActions(FUndoBuffer->GetPosition(), FUndoBuffer->GetCount(), QStringLiteral("Undo %s"),
                              FUndoBuffer->GetUndoCaption(), QStringLiteral("Redo %s"), FUndoBuffer->GetRedoCaption(),
                              states);
    UpdateDebugActions(IsDebugMode(), states);
    bool bigger = false;
    bool smaller = false;
    TextSizeSteps(bigger, smaller);
    UpdateTextSizeActions(ProductDesigner && ProductDesigner->GetCurrentPrintArea(), bigger, smaller, states);
    if (FDocument)
        UpdateHomePrintAction(BoolSetting("directprinting_enabled", false) || BoolSetting("homeprinting_enabled", false),
                              states);
    actions.ApplyStates(states);
}

void TPhotoBookBase::BindActions()
{
    TEditorActions& actions = Actions();
    BindElementActions(actions);
    BindPictureSourceActions(actions);
    // Made once: every view set-up binds the handlers again.
    auto* sets = static_cast<TActionSetHolder*>(
        findChild<QObject*>(QLatin1String(TActionSetHolder::kName), Qt::FindDirectChildrenOnly));
    if (sets == nullptr)
        sets = new TActionSetHolder(*this);
    sets->Pages.Install(actions);
    sets->Ostrevo.Install(actions);
    BindTransferActions(actions);
    BindClipboardActions(actions);
    BindPageActions(actions);
    const auto guarded = [this](const char* what, std::function<void()> run) {
        return [what, run = std::move(run)] {
            try {
                run();
            } catch (const std::exception& e) {
                LogMessage(QByteArray(what) + " failed: " + e.what());
            }
        };
    };
    actions.SetHandler("ActionSaveExecute", guarded("Saving", [this] { SavePhotoBook(false, false); }));
    actions.SetHandler("ActionSaveAsExecute", guarded("Saving as", [this] { SavePhotoBookAs(false, {}); }));
    actions.SetHandler("ActionSaveAsReducedExecute", guarded("Saving reduced", [this] { SavePhotoBookAs(true, {}); }));
    actions.SetHandler("ActionGraphicEditExecute", guarded("Editing", [this] {
                           if (m_page != nullptr)
                               m_page->EditCurrentElement();
                       }));
    actions.SetHandler("ActionUndoExecute", guarded("Undo", [this] { ActionUndoExecute(); }));
    actions.SetHandler("ActionRedoExecute", guarded("Redo", [this] { ActionRedoExecute(); }));
    actions.SetHandler("ActionHomePrintExecute", guarded("Printing", [this] { ActionHomePrintExecute(); }));
    actions.SetHandler("ActionINTERNALQSRenderToBitmapExecute",
                       guarded("Rendering the page", [this] { ActionINTERNALQSRenderToBitmapExecute(); }));
    actions.SetIdleUpdate([this] { UpdateActions(); });
}

} // namespace woc
