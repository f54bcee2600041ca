// The photo book editor's actions bound to the controller: the snapshot the enabling rules read,
// filled from the controller's state once per idle pass, the rules' effects carried out, and the
// handlers of the actions the controller carries out itself. Handlers of later units stay empty
// hooks until those units bind them.

#include "editor/photobook/photobook_editor.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/current_settings.h"
#include "app/core/picture_views.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "editor/commands/multi_element_information.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/book_size.h"
#include "editor/photobook/ostrevo_actions.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/editor_menus.h"
#include "editor/photobook/editor_snapshot.h"
#include "editor/photobook/template_views.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/ui/font_coverage.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/pages/cut_rect.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QAction>
#include <QComboBox>
#include <QSignalBlocker>
#include <QWidget>

namespace woc {

namespace {

// Maps a designer area's kind byte onto the three kinds the enabling rules know. Picture frames
// and text labels have their own; any other value, including one added later, counts as a panel,
// so a new kind that needs rules of its own must get a case here.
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

// The page and automatic-layout action sets live as long as the editor: their handlers name them.
QComboBox* SizeCombo(const TPhotoBookBase& base)
{
    // Gives null when the page has no such control or when it is not a combo box, so callers test
    // the result before using it.
    return qobject_cast<QComboBox*>(base.PageControls().PageCountSelectCB);
}

// The page actions resize the book through the product's sizes and the page's size combo box.
TBookSizeLinks SizeLinks(TPhotoBookBase& base)
{
    // The lambdas hold the controller by reference, so the links must not outlive it.
    // TActionSetHolder, which takes them, is a child object of that same controller.
    TBookSizeLinks links;
    links.Sizes = [&base] { return base.GetSizeList(); };
    links.Geometry = [&base](const TPhotobookSize& size, TBookSizeGeometry& geometry) {
        return base.GetSizeGeometry(&size, geometry.CoverPageWidth, geometry.SpineTextSize, geometry.SpineWidth,
                                    geometry.CoverAreaWidth);
    };
    links.SelectSizeForPageCount = [&base] { base.SelectSizeForPageCount(); };
    return links;
}

// Keeps both action sets in one child object of the controller, which ties their lifetime to Qt's
// parent ownership. The class carries no Q_OBJECT macro, so a typed findChild could not tell it
// from other children; ActionSets therefore finds it by its object name.
class TActionSetHolder : public QObject {
public:
    explicit TActionSetHolder(TPhotoBookBase& base) : QObject(&base), Pages(base, SizeLinks(base)), Ostrevo(base)
    {
        // This name is what the next ActionSets call searches for. Without it each call would
        // create another holder, with action sets that share no state with the earlier ones.
        setObjectName(QLatin1String(kName));
        // An index of -1 stands both for "nothing selected" and for "no combo box".
        Pages.SizeIndex = [&base] {
            const QComboBox* combo = SizeCombo(base);
            return combo != nullptr ? combo->currentIndex() : -1;
        };
        Pages.SelectSizeIndex = [&base](int index) {
            // An index outside the entries is ignored, so passing -1 keeps the current selection
            // instead of clearing it.
            if (QComboBox* combo = SizeCombo(base); combo != nullptr && index >= 0 && index < combo->count()) {
                // With signals blocked, setting the index from code does not run the handlers that
                // a choice by the user would run.
                const QSignalBlocker quiet(combo);
                combo->setCurrentIndex(index);
            }
        };
    }
    static constexpr char kName[] = "EditorActionSets";
    TBookPageActions Pages;
    TOstrevoActions Ostrevo;
};

// Returns the controller's one holder and creates it on first use. The new object is not leaked,
// since its constructor hands it to the controller as parent. The static_cast rests on the object
// name alone, so no other direct child may be named "EditorActionSets".
TActionSetHolder& ActionSets(TPhotoBookBase& base)
{
    auto* sets = static_cast<TActionSetHolder*>(
        base.findChild<QObject*>(QLatin1String(TActionSetHolder::kName), Qt::FindDirectChildrenOnly));
    return sets != nullptr ? *sets : *new TActionSetHolder(base);
}

} // namespace

// Rebuilds the size list from the product's sizes and then selects the one that suits the book. It
// has to run again whenever the product's sizes change, because other code uses the combo's index
// as an index into the size list.
void TPhotoBookBase::FillSizeCombo()
{
    QComboBox* combo = SizeCombo(*this);
    if (combo == nullptr)
        return;
    // Clearing and refilling would otherwise signal index changes for half-built contents.
    const QSignalBlocker quiet(combo);
    combo->clear();
    // Products other than photo books leave with an empty combo; its enabled state is not touched
    // on this path.
    if (!IsPhotoBook()) {
        combo->setCurrentIndex(-1);
        return;
    }
    const TPhotobookSizeList* sizes = GetSizeList();
    const int count = sizes != nullptr ? sizes->Count() : 0;
    // Entries are added in list order, so entry i is size i. MakeSnapshot relies on this when it
    // looks up the selected size's maximum page count; sorting or filtering here would break that.
    for (int i = 0; i < count; ++i)
        combo->addItem(sizes->GetItem(i)->Name);
    // A single size leaves nothing to choose, so the combo is enabled from two sizes on.
    combo->setEnabled(count > 1);
    SelectSizeForPageCount();
}

// Forwards to the page action set. The target is a reference to a pointer, so the callee can point
// the caller at another layout; use the variable as it stands after the call.
int TPhotoBookBase::AddPagesForContent(TPrintDef*& target, bool noResize, bool keepTarget)
{
    return ActionSets(*this).Pages.AddPagesForContent(target, noResize, keepTarget);
}

// Selects the product variant that fits the document's present page count. It changes the display
// and not the book, which makes it fit to be called after pages were added or removed.
void TPhotoBookBase::SelectSizeForPageCount()
{
    if (QComboBox* combo = SizeCombo(*this); combo != nullptr && FDocument) {
        TProductItem* product = ActiveProductInfo().Product;
        const TProductItem* variant =
            product != nullptr ? FindBookProductForPageCount(*product, FDocument->GetPageCount()) : nullptr;
        // When FillSizeCombo calls this, signals are already blocked. QSignalBlocker restores the
        // state it found, so the inner one does not unblock them early.
        const QSignalBlocker quiet(combo);
        // The variant is looked up by its exact, case-sensitive display name. No variant, or no
        // entry of that text, gives -1 and leaves the combo without a selection.
        combo->setCurrentIndex(variant != nullptr ? combo->findText(variant->DisplayName, Qt::MatchExactly) : -1);
    }
    // The price is refreshed even without a combo box or document, as it may depend on more than
    // the selection shown.
    if (m_page != nullptr)
        m_page->UpdatePriceDisplay();
}

void TPhotoBookBase::ApplySelectedSize()
{
    ActionSets(*this).Pages.ApplySelectedSize();
}

namespace {

// The default font of a slot, as the registry configuration keeps it, against the texts selected
// in the designer.
class TDesignerTextsFontCheck : public ISelectedTextsFontCheck {
public:
    // Both pointers are borrowed. UpdateActions builds the check on its stack for a single update
    // pass.
    TDesignerTextsFontCheck(const TProductDesigner* designer, IEditorApplication* app) : m_designer(designer), m_app(app)
    {
    }
    // Answers false without an application or designer, since nothing can be checked then. With
    // both present, an empty selection or one without texts answers true, because no text
    // contradicts the font.
    bool DefaultFontCoversSelectedTexts(bool clientRendering) const override
    {
        IEditorApplication* app = m_app;
        if (app == nullptr || m_designer == nullptr)
            return false;
        TWOCFont font;
        uint8_t alignment = 0;
        // The default font is kept in two slots: 1 for client rendering, 0 otherwise. The
        // alignment is loaded along with it but plays no part in coverage.
        app->LoadDefaultFont(font, alignment, clientRendering ? 1 : 0, TWOCFont());
        const QString face = QString::fromUtf8(font.GetName());
        // Areas that are no labels, and labels without text, are passed over. The first label with
        // an uncovered character settles the answer, so the missing characters themselves are not
        // reported.
        for (const IDesignerArea* area : m_designer->Selection()) {
            const auto* element = dynamic_cast<const TGraphicArea*>(area);
            const auto* label = element != nullptr ? dynamic_cast<const TLabelDef*>(element->GetDef()) : nullptr;
            QString missing;
            if (label != nullptr && label->Text && !CheckFontCoversText(face, label->Text->GetWideText(), missing))
                return false;
        }
        return true;
    }

private:
    const TProductDesigner* m_designer;
    IEditorApplication* m_app;
};

} // namespace

// Collects the facts the enabling rules need, without changing the editor. Where a source is
// absent, such as the document, designer or template views, its fields keep the defaults of
// TEditorSnapshot, so those defaults must suit an editor without that part. The font check is not
// set here; UpdateActions adds it, as it points to a local object.
TEditorSnapshot TPhotoBookBase::MakeSnapshot() const
{
    TEditorSnapshot s;
    const TActiveProductInfo& active = ActiveProductInfo();
    const IEditorApplication* app = Application();

    s.CurrentPageIndex = FCurrentPageIndex;
    s.DesignerAttached = FDesignerAttached;
    s.ThumbCount = m_controls.PageThumbView ? m_controls.PageThumbView->count() : 0;
    s.IsPhotoBook = IsPhotoBook();
    s.CoverEditable = IsCoverEditable();
    if (FDocument) {
        s.ReadingRightToLeft = FDocument->ReadDirection == 1;
        s.DocumentPageCount = FDocument->GetPageCount();
        // In entries, as the page list counts: GetMaxPageCount is the density's photos per page.
        if (const TPhotoBookDef* book = GetPhotoBookDef())
            s.BookMaxPageCount = book->PageCountToEntryCount(book->MaxPageCount);
        s.Pages = PageListFactsOf(*FDocument);
    }

    if (const TProductDesigner* designer = m_controls.ProductDesigner) {
        s.DesignerBound = true;
        s.DesignerVisible = designer->isVisible();
        const TPageDef* shown = designer->GetCurrentPageDef();
        s.DesignerShowsPage = shown != nullptr;
        if (shown)
            s.Shown = PageFactsOf(*shown);
        // HasPrintArea needs both the area on screen and its definition; an area without one
        // counts as no print area.
        if (const TPrintArea* area = designer->GetCurrentPrintArea())
            if (const TPrintDef* def = area->GetPrintDef()) {
                s.HasPrintArea = true;
                s.PrintArea = PrintAreaFactsOf(*def);
            }
        if (const TGraphicArea* element = designer->GetCurrentElement()) {
            s.HasElement = true;
            s.Element.Kind = AreaKind(element->GetKind());
            // The casts give null for an element without a definition, so such an element reports
            // its kind and nothing more.
            if (const auto* picture = dynamic_cast<const TPictureDef*>(element->GetDef())) {
                // A frame may hold a photo object that has no content yet; only a photo with
                // content counts as a photo. BioOn is read from the photo object either way.
                s.Element.HasPhoto = picture->Photo && picture->Photo->HasContent();
                s.Element.HasDecoMask = picture->PictureMask != nullptr;
                s.Element.BioOn = picture->Photo && picture->Photo->GetBackendImageOptimization();
            } else if (const auto* label = dynamic_cast<const TLabelDef*>(element->GetDef())) {
                s.Element.FixedFont = label->FixedFont;
                s.Element.LabelEditable = true;
                s.Element.TextLineCount = label->Text ? label->Text->Count() : 0;
            }
        }
        // Areas that are no graphic elements are left out, so this list can be shorter than the
        // designer's selection.
        for (const IDesignerArea* area : designer->Selection())
            if (const auto* element = dynamic_cast<const TGraphicArea*>(area))
                s.Selection.push_back(AreaKind(element->GetKind()));
        // The tool column's move and zoom buttons go only where the selection can go.
        s.PictureCanMoveUp = designer->CanMoveSelectedPhotoUp();
        s.PictureCanMoveDown = designer->CanMoveSelectedPhotoDown();
        s.PictureCanMoveLeft = designer->CanMoveSelectedPhotoLeft();
        s.PictureCanMoveRight = designer->CanMoveSelectedPhotoRight();
        s.PictureCanZoomIn = designer->CanZoomSelectedPhotoIn();
        s.PictureCanZoomOut = designer->CanZoomSelectedPhotoOut();
        s.ElementCanMoveUp = designer->AllSelectedCanMoveUp();
        s.ElementCanMoveDown = designer->AllSelectedCanMoveDown();
        s.ElementCanMoveLeft = designer->AllSelectedCanMoveLeft();
        s.ElementCanMoveRight = designer->AllSelectedCanMoveRight();
        s.ElementCanGrow = designer->AllSelectedCanGrow();
        s.ElementCanShrink = designer->AllSelectedCanShrink();
    }

    // What the views offer and what is selected in them.
    if (const auto* source = dynamic_cast<const IImageViewEx*>(FPictureSource)) {
        s.SourcePictureCount = source->GetImageCount();
        s.SourceSelectedCount = source->GetSelectedCount();
    }
    if (const IEditorTemplateViews* views = m_templateViews) {
        s.BackgroundSelected = !views->SelectedBackgroundFiles().isEmpty();
        const std::vector<TPrintDef*> layouts = views->SelectedLayouts();
        s.LayoutSelectedCount = int(layouts.size());
        // The layout's details are filled only for exactly one selected layout; with two or more,
        // the count alone is reported.
        if (layouts.size() == 1 && layouts.front() != nullptr) {
            const TPrintDef& layout = *layouts.front();
            s.SelectedLayoutIsDouble = layout.IsDoublePage();
            // Builds the rectangle from two corners, not from a corner and a size: a cut with left
            // 10 and right 30 becomes 20 wide. A layout without that cut gives a null rectangle.
            const auto cuts = [&layout](uint8_t type) {
                const TCutRect* cut = layout.FindCutRect(type);
                return cut != nullptr ? QRectF(QPointF(cut->CutLeft, cut->CutTop), QPointF(cut->CutRight, cut->CutBottom))
                                      : QRectF();
            };
            s.SelectedLayoutInnerLeft = cuts(ctInnerLeft);
            s.SelectedLayoutInnerRight = cuts(ctInnerRight);
        }
        s.CoverLayoutSelectedCount = int(views->SelectedCoverLayouts().size());
    }
    s.LayoutFilterLastChecked = FLayoutFilterMenu && FLayoutFilterMenu->LastChecked();
    s.DecoListNotEmpty = FMasks && FMasks->Count() > 0;

    // Product, settings and the page clipboard.
    s.OwnPicturesAsBackgrounds = FOwnPicturesAsBackgrounds;
    s.BioUiActivated = AppBoolSetting("backend_img_opt_ui_activated", false);
    s.FreeLayoutSupport = active.Product != nullptr && active.Product->FreeLayoutMode;
    // The product's number is translated here: 1 gives Indiv, 2 gives All, and any other value
    // gives Off.
    if (active.Product != nullptr)
        s.BioSupport = active.Product->BackendImageOptimization == 1   ? TBioSupport::Indiv
                       : active.Product->BackendImageOptimization == 2 ? TBioSupport::All
                                                                       : TBioSupport::Off;
    s.FontCompatibilityCheck = app && app->IsFontCompatibilityCheckOn();
    s.PartialTransfer = active.Product != nullptr && active.Product->UsesPartialDefTransfer();
    if (app != nullptr && app->RegConfig()) {
        s.DefaultPBFont = app->RegConfig()->ReadDefaultFontXml(false);
        s.DefaultPBFontClientRendering = app->RegConfig()->ReadDefaultFontXml(true);
    }
    s.HasOstrevoDropDown = m_controls.OstrevoDropDownButton != nullptr;
    if (const QComboBox* sizes = SizeCombo(*this)) {
        // The combo's index doubles as the index into the size list, as FillSizeCombo adds entries
        // in that order. The range test covers -1 and a list that is shorter than the combo or not
        // there.
        s.SizeComboIndex = sizes->currentIndex();
        s.SizeComboCount = sizes->count();
        const TPhotobookSizeList* list = m_sizeList.get();
        if (list != nullptr && s.SizeComboIndex >= 0 && s.SizeComboIndex < list->Count())
            s.SelectedSizeMaxPageCount = list->GetItem(s.SizeComboIndex)->MaxPageCount;
    }
    s.CopiedDouble = FPageCopied;
    // The snapshot borrows the application's clipboard, so it is meant for immediate use and not
    // for keeping.
    s.Clipboard = app != nullptr ? app->Clipboard() : nullptr;
    return s;
}

// One idle pass: take the snapshot, let the rules run on it, carry out their effects, then set the
// states that depend on other things. BindActions installs it as the idle update, so it runs often
// and should stay cheap.
void TPhotoBookBase::UpdateActions()
{
    TEditorActions& actions = Actions();
    TEditorSnapshot snapshot = MakeSnapshot();
    // The snapshot stores only a pointer to this check, so the check must stay alive until
    // RunUpdate has returned.
    const TDesignerTextsFontCheck fontCheck(m_controls.ProductDesigner, Application());
    snapshot.TextFontCheck = &fontCheck;
    const TActionUpdateEffects effects = actions.RunUpdate(snapshot);
    // This effect changes the layout in the document itself, not just an action's state.
    if (effects.SwitchOffAreaOstrevo && m_controls.ProductDesigner)
        if (TPrintArea* area = m_controls.ProductDesigner->GetCurrentPrintArea())
            if (TPrintDef* def = area->GetPrintDef())
                def->OstrevoEnabled = false;
    // Reads the action after RunUpdate, so the button follows the state the rules have just given
    // it.
    if (effects.SyncOstrevoDropDown && m_controls.OstrevoDropDownButton != nullptr)
        m_controls.OstrevoDropDownButton->setEnabled(actions.Action(TEditorAction::ActionToggleOstrevoMode)->isEnabled());
    if (m_page != nullptr)
        m_page->ApplyActionEffects(effects);

    // The states that follow the undo buffer and the mode, not the snapshot.
    TActionStates states = actions.States();
    // The states are a local copy taken after RunUpdate, so the changes below build on the rules'
    // results. They reach the actions only through ApplyStates at the end; a new state update
    // belongs before that call.
    if (FUndoBuffer)
        woc::UpdateUndoRedoActions(FUndoBuffer->GetPosition(), FUndoBuffer->GetCount(), QStringLiteral("Undo %s"),
                              FUndoBuffer->GetUndoCaption(), QStringLiteral("Redo %s"), FUndoBuffer->GetRedoCaption(),
                              states);
    UpdateDebugActions(IsDebugMode(), states);
    // Both start as false and are handed to TextSizeSteps to fill, then passed on with whether a
    // print area is current.
    bool bigger = false;
    bool smaller = false;
    TextSizeSteps(bigger, smaller);
    UpdateTextSizeActions(m_controls.ProductDesigner && m_controls.ProductDesigner->GetCurrentPrintArea(), bigger, smaller, states);
    // Either of the two settings is enough to offer home printing. Without a document the action
    // keeps the state it had.
    if (FDocument)
        UpdateHomePrintAction(AppBoolSetting("directprinting_enabled", false) || AppBoolSetting("homeprinting_enabled", false),
                              states);
    actions.ApplyStates(states);
}

// Connects the actions to their handlers. It runs at every view set-up and must therefore bear
// repetition: the action sets are reused, and the handlers are set again under the same names.
void TPhotoBookBase::BindActions()
{
    TEditorActions& actions = Actions();
    BindElementActions(actions);
    BindPictureSourceActions(actions);
    // Made once: every view set-up binds the handlers again.
    TActionSetHolder& sets = ActionSets(*this);
    sets.Pages.Install(actions);
    sets.Ostrevo.Install(actions);
    BindTransferActions(actions);
    BindClipboardActions(actions);
    BindPageActions(actions);
    // Wraps a handler so that a std::exception ends in the log and does not travel into Qt's event
    // handling, which does not support exceptions passing through. If saving throws "disk full",
    // the log reads "Saving failed: disk full". Other exception types still pass. The label is
    // kept as a bare pointer, so pass a string literal.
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
