// The photo book editor's views: their set-up for the edited document, the events the controller
// takes from them, the small designer handlers, and the detaching before the controller goes.
//
// Every view may be none (the application object and the main window make the controller
// without any); what a view needs of a later unit runs through a hook that may be empty.

#include "editor/photobook/photobook_editor.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/current_settings.h"
#include "controls/base/ec_button.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "controls/dragdrop/drag_objects.h"
#include "editor/commands/photobook_commands.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/element_drag.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/book_size.h"
#include "editor/photobook/editor_action_rules.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/element_operations.h"
#include "editor/photobook/ostrevo_actions.h"
#include "editor/photobook/page_thumbs.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/ui/file_usage_db.h"
#include "imaging/server/image_server.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QWidget>

namespace woc {

namespace {

// A colour setting (0x00BBGGRR) as Qt draws it.
QColor BgrColor(uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void SetVisible(QWidget* widget, bool visible)
{
    if (widget != nullptr)
        widget->setVisible(visible);
}

// Runs a view handler; nothing may cross Qt's event dispatch.
template <class F>
void Guarded(const char* what, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        LogMessage(QByteArray("The photo book editor could not handle ") + what + ": " + e.what());
    }
}

constexpr char kEmptyPictureFile[] = "{Data}\\Images\\PhotoBook\\EmptyPhoto.jpg";
constexpr char kEmptyTextFile[] = "{Data}\\Images\\PhotoBook\\EmptyText.bmp";

} // namespace

// ---- Pure choices ----

TFooterPage ChooseFooterPage(bool printProduct, bool designedDVDShow, bool designedProduct, const TFooterPages& available)
{
    const auto pick = [](bool exists, TFooterPage page) { return exists ? page : TFooterPage::None; };
    if (printProduct)
        return pick(available.Prints, TFooterPage::Prints);
    if (designedDVDShow)
        return pick(available.DVD, TFooterPage::DVD);
    if (designedProduct)
        return pick(available.Products, TFooterPage::Products);
    return pick(available.PhotoBook, TFooterPage::PhotoBook);
}

QString EmptyCoverLabelText(bool photoBook, int labelIndexInFirstPrintArea)
{
    if (photoBook && labelIndexInFirstPrintArea < 2)
        return QStringLiteral("Your title");
    return QStringLiteral("Your text");
}

bool JoinPagesOffered(const QByteArray& webProtocol)
{
    return webProtocol.trimmed().compare("xtci", Qt::CaseInsensitive) != 0;
}

// ---- Actions ----

TEditorActions& TPhotoBookBase::Actions()
{
    if (m_actions == nullptr)
        m_actions = new TEditorActions(this);
    return *m_actions;
}

// ---- Set-up ----

void TPhotoBookBase::SetupView()
{
    TActiveProductInfo& active = ActiveProductInfo();
    IEditorApplication* app = Application();
    TEditorActions& actions = Actions();
    // Visibility goes through the states the idle update starts from, so the next pass keeps it.
    TActionStates states = actions.States();
    const bool photoBook = IsPhotoBook();

    // The document kind and the lab decide what is offered.
    if (photoBook) {
        if (m_controls.ProductDesigner)
            m_controls.ProductDesigner->IsDrawPrintAreaMarkerEnabled = true;
        const bool offered = JoinPagesOffered(AppSettingDef("web_protocol", QByteArray()));
        states[TEditorAction::ActionJoinPages].Visible = offered;
        states[TEditorAction::ActionSeparatePages].Visible = offered;
    }

    // The designer.
    if (TProductDesigner* designer = m_controls.ProductDesigner) {
        designer->BackColor = BgrColor(uint32_t(AppIntSetting("productdesigner_backcolor", 16777215)));
        designer->LabelArea_WarningPng = FWarningPng;
        designer->UndoBuffer = FUndoBuffer.get();
        // Pictures dragged in from other programs: the picture types the program reads.
        if (app != nullptr)
            designer->SetAcceptedFileExtensions(QString::fromLatin1(app->GetImageFormatSet()));
        if (!DesignerLink())
            SetDesignerLink(MakeEditorDesigner(designer));
    }
    ConnectEvents();

    // Thumbnail renderings of layouts, cover layouts and cover colours.
    FEmptyPictureFile = ExpandPathMacros(QString::fromLatin1(kEmptyPictureFile));
    FEmptyTextFile = ExpandPathMacros(QString::fromLatin1(kEmptyTextFile));
    FDecoThumbColor = uint32_t(AppIntSetting("deco_view_thumb_color", 8355711));

    // The page strip.
    if (TAreaThumbView* strip = m_controls.PageThumbView) {
        strip->SetCentered(false);
        strip->SetThumbHSpacing(PageThumbHSpacing(IsDesignedCalendar()));
        strip->SetThumbVSpacing(10);
        strip->OnChange = [this] { FWarningImageIndex = -1; };
        strip->SetThumbOffset(QPoint(FThumbOffsetX, FThumbOffsetY));
        strip->SetThumbWidth(FThumbWidth);
        strip->SetThumbHeight(FThumbHeight);
        if (app != nullptr && app->Resources() != nullptr) {
            TPageThumbGeometry geometry;
            geometry.ThumbWidth = FThumbWidth;
            geometry.ThumbHeight = FThumbHeight;
            geometry.OffsetX = FThumbOffsetX;
            geometry.OffsetY = FThumbOffsetY;
            geometry.MarginRight = FThumbMarginRight;
            geometry.MarginBottom = FThumbMarginBottom;
            const TProductItem* product = active.Product;
            const bool dvdShow = product && product->GetDocumentClass() == TDocumentClass::DVDShowDocument;
            // A lab that names a selection colour draws the thumbnails' frames in it.
            const bool selectionColour = !AppSettingDef("pb_pagethumb_selection_color", QByteArray()).trimmed().isEmpty();
            FPageThumbBackBmp = LoadPageThumbBackBmp(*app->Resources(), photoBook, selectionColour, dvdShow,
                                                     QSize(strip->GetThumbWidth(), strip->GetThumbHeight()), geometry);
            strip->SetBackBmp(FPageThumbBackBmp);
        }
        RefreshPageAreaList();
        strip->SetAreaDefs(&m_pageAreas);
        if (!PageThumbsLink())
            SetPageThumbsLink(MakeEditorPageThumbs(strip));
        UpdateAllPageThumbStates();
        if (strip->count() > 0) {
            // The first item takes the focus, not the selection: nothing is shown yet.
            const QSignalBlocker quiet(strip);
            strip->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        }
        strip->CacheEnabled = false;
        if (app != nullptr)
            strip->SetFormatSet(QString::fromLatin1(app->GetImageFormatSet()));
    }

    // The filter menus of the layout, decoration and background views, where the page has
    // their buttons.
    BuildLayoutFilterMenu();
    if (m_controls.DecoDropDownButton != nullptr)
        BuildDecoFilterMenu();
    if (m_controls.BackGndDropDownButton != nullptr)
        BuildBackgroundFilterMenu();

    // The book size choice exists with the page-count price model only.
    if (m_controls.PageCountSelectCB != nullptr && FPriceModel != 1)
        m_controls.PageCountSelectCB->hide();

    // A print's collage: its page's arrangement.
    if (m_controls.PrintOrientationCombo != nullptr && FDocument && FDocument->Pages.Count() > 0) {
        const QSignalBlocker quiet(m_controls.PrintOrientationCombo);
        FillOrientationCombo(m_controls.PrintOrientationCombo, *FDocument);
    }

    // The footer page of the product kind.
    TFooterPages available;
    available.Prints = m_controls.FooterPrintsPage != nullptr;
    available.DVD = m_controls.FooterDVDPage != nullptr;
    available.Products = m_controls.FooterProductsPage != nullptr;
    available.PhotoBook = m_controls.FooterPBPage != nullptr;
    const TProductItem* product = active.Product;
    const bool dvdShow = IsDesignedProduct() && product && product->GetDocumentClass() == TDocumentClass::DVDShowDocument;
    const TFooterPage footer = ChooseFooterPage(IsPrintProduct(), dvdShow, IsDesignedProduct(), available);
    if (footer != TFooterPage::None) {
        SetVisible(m_controls.FooterPrintsPage, footer == TFooterPage::Prints);
        SetVisible(m_controls.FooterDVDPage, footer == TFooterPage::DVD);
        SetVisible(m_controls.FooterProductsPage, footer == TFooterPage::Products);
        SetVisible(m_controls.FooterPBPage, footer == TFooterPage::PhotoBook);
    }

    // Automatic layout and collage actions.
    states[TEditorAction::ActionToggleOstrevoMode].Visible = photoBook;
    if (m_controls.OstrevoDropDownButton != nullptr) {
        m_controls.OstrevoDropDownButton->setToolTip(actions.Action(TEditorAction::ActionToggleOstrevoMode)->toolTip());
        m_controls.OstrevoDropDownButton->setVisible(photoBook);
    }
    if (!AppBoolSetting("enable_product_load_from_extended_editor", true))
        states[TEditorAction::ActionLoad].Visible = false;
    actions.ApplyStates(states);
    BindActions();


    FPictureSource = m_controls.MyPicImageView;
}

void TPhotoBookBase::RefreshPageAreaList()
{
    m_pageAreas.clear();
    if (FDocument)
        for (int i = 0; i < FDocument->Pages.Count(); ++i)
            m_pageAreas.push_back(FDocument->Pages.GetItem(i));
}

// The designer's reports and questions, each handled by the editor; nothing crosses Qt's
// event dispatch.
class TEditorDesignerOwner final : public IDesignerOwner {
public:
    explicit TEditorDesignerOwner(TPhotoBookBase& editor) : Editor(editor) {}

    void DesignerChanged(QObject* sender) override
    {
        Guarded("a change", [&] { Editor.DesignerChange(sender); });
    }
    void DesignerSelectionChanged() override
    {
        Guarded("a selection", [&] { Editor.DesignerSelect(); });
    }
    void DesignerPrintAreaSelected() override
    {
        // The paste target is the current print area; the other action rules follow on the
        // next idle pass.
        Guarded("a print area selection", [&] { Editor.UpdateClipboardActions(); });
    }
    void DesignerDoubleClicked(IDesignerArea* area) override
    {
        Guarded("a double click", [&] { Editor.DesignerDblClick(area); });
    }
    void DesignerDragOver(IDesignerArea* area, TDragObject* source, const QPoint& pos, TDragState state,
                          bool& accept) override
    {
        Guarded("a drag over the page", [&] { Editor.DesignerDragOver(area, source, pos, state, accept); });
    }
    void DesignerDragDropped(IDesignerArea* area, TDragObject* source, const QPoint& pos) override
    {
        Guarded("a drop on the page", [&] { Editor.DesignerDragDrop(area, source, pos); });
    }
    void DesignerPainted(QWidget* sender, QPainter& painter) override
    {
        Guarded("the page's overlays", [&] { Editor.DesignerPaint(sender, painter); });
    }
    void DesignerPaintFooter(TProductDesigner* sender, QPainter& painter, const QRect& footer) override
    {
        Guarded("the footer", [&] { Editor.PaintDesignerFooter(sender, painter, footer); });
    }
    void DesignerPopupMenu(IDesignerArea* area) override
    {
        Guarded("a popup menu", [&] { Editor.DesignerShowPopup(area); });
    }
    // An area laid out automatically arranges what the Delete key left (inside the key's undo
    // step).
    void DesignerArrangeAfterDelete(TPrintDef* print) override
    {
        Guarded("the layout after a deletion", [&] { TOstrevoActions(Editor).ApplyOstrevoIfEnabled(print, 0, 0); });
    }
    // Then a designed product's layout modes follow what is left.
    void DesignerElementsDeleted() override
    {
        Guarded("the layout modes after a deletion", [&] {
            if (!Editor.IsPhotoBook() && Editor.IsQuillmarSupported())
                Editor.SyncLayoutModes(0, false, true);
        });
    }
    // Up, Down or Space over a preview: during a drag the preview itself shows the layout.
    void DesignerCycleLayout(TPrintDef* target, int step, bool fromDrag) override
    {
        Guarded("another layout", [&] { Editor.CycleLayout(target, step, fromDrag); });
    }
    void DesignerUpdateLayoutProposals(TPrintDef* print, TPhotoFileList* photos) override
    {
        Guarded("the layout proposals", [&] { Editor.UpdateSmartPreview(print, photos); });
    }
    // A photo the customer turned by a quarter or half turn has its file turned as an undoable
    // step of the editor.
    void DesignerTurnPictureFile(TPictureDef* frame, int32_t code) override
    {
        Guarded("turning a photo file", [&] {
            if (frame != nullptr && Editor.FDocument && Editor.FUndoBuffer)
                ExecuteCommand(std::make_unique<TRotateImageCommand>(
                    Editor.FDocument.get(), frame, code, Editor.FUndoBuffer.get(), Editor.CreateEditingContext()));
        });
    }
    void DesignerEmptyText(IDesignerArea* area, QString& text) override
    {
        Guarded("an empty frame's text", [&] {
            const TAreaDef* def = area ? area->GetAreaDef() : nullptr;
            Editor.GetEmptyLabelText(dynamic_cast<const TLabelDef*>(def), text);
        });
    }
    int DesignerPageIndex() const override { return Editor.FCurrentPageIndex; }
    int DesignerDragOutMode() const override
    {
        const IEditorApplication* app = Editor.Application();
        return app != nullptr ? GetElementResetMode(*app) : 1;
    }
    // The questions, each answered by the application's message dialog (No when it cannot ask).
    // Elements of another page are refused with a warning only where a document has several
    // pages at once beside each other; elsewhere nobody is asked and the element stays out.
    int AskSelectElementOfOtherPrintArea() override
    {
        if (!Editor.IsPhotoBook() && !Editor.IsMultiPageDesignedProduct())
            return kMrNo;
        return Ask("the element of another page", &WarnAreaNotOnSamePrintArea);
    }
    int AskDeleteElementsOutOfBounds() override { return Ask("the element outside the page", &ConfirmDropOutsidePage); }
    int AskTurnPictureFiles() override { return Ask("the rotation question", &AskLockRotation); }

private:
    int Ask(const char* what, int (*question)(IEditorApplication&))
    {
        int answer = kMrNo;
        Guarded(what, [&] {
            if (IEditorApplication* app = Editor.Application())
                answer = question(*app);
        });
        return answer;
    }

    TPhotoBookBase& Editor;
};

void TPhotoBookBase::ConnectEvents()
{
    if (TProductDesigner* designer = m_controls.ProductDesigner) {
        if (!m_designerOwner)
            m_designerOwner = std::make_unique<TEditorDesignerOwner>(*this);
        designer->SetOwner(m_designerOwner.get());
        BuildDesignerMenus();
    }
    if (TAreaThumbView* strip = m_controls.PageThumbView) {
        strip->OnGetCaption = [this](TAreaThumbView*, int index, QString& caption) {
            Guarded("a page caption", [&] { caption = PageThumbCaption(index); });
        };
        strip->OnGetIcon = [this](TAreaThumbView*, TAreaDef* page, QImage& picture) {
            Guarded("a page icon", [&] { picture = PageThumbGetIcon(page); });
        };
        strip->OnObjectDragOver = [this](TAreaThumbView* view, TDragObject* source, int index, TDragState state,
                                         bool& accept) {
            Guarded("a drag over the page strip", [&] {
                if (state == TDragState::Leave) {
                    // The mark goes with the drag that set it.
                    FPageInsertMark = -1;
                    view->SetMarkerIndex(-1);
                    return;
                }
                PageThumbDragOver(index, source, accept);
            });
        };
        strip->OnObjectDragDrop = [this](TAreaThumbView*, TDragObject* source, int index) {
            Guarded("a drop on the page strip", [&] { PageThumbDragDrop(index, source); });
        };
        strip->OnStartDrag = [this](TAreaThumbView*) {
            std::unique_ptr<TDragObject> drag;
            Guarded("a page drag", [&] { drag = PageThumbStartDrag(); });
            return drag;
        };
        strip->OnEndDrag = [this](TAreaThumbView*, QWidget*) {
            Guarded("the end of a page drag", [&] { PageThumbEndDrag(); });
        };
        QObject::disconnect(m_thumbSelection);
        m_thumbSelection = connect(strip, &QListWidget::currentRowChanged, this, [this](int row) {
            Guarded("a page selection", [&] { PageThumbSelect(row, FPageZoom, row >= 0); });
        });
    }
    m_viewsConnected = true;
}

void TPhotoBookBase::ApplyPrintOrientation()
{
    if (!FDocument || FDocument->Pages.Count() == 0 || m_controls.PrintOrientationCombo == nullptr)
        return;
    BeginDocumentChange();
    ApplyOrientation(m_controls.PrintOrientationCombo, *FDocument);
    FModified = true;
    FinishDocumentChange();
    PageThumbSelect(std::max(0, FCurrentPageIndex), FPageZoom, true);
    // The page's new shape takes another fit.
    if (m_page != nullptr)
        m_page->UpdateZoomList();
}

QImage TPhotoBookBase::PageThumbGetIcon(const TAreaDef* area)
{
    const auto* page = dynamic_cast<const TPageDef*>(area);
    IEditorApplication* app = Application();
    if (page == nullptr || page->Icon.isEmpty() || app == nullptr || app->Resources() == nullptr)
        return {};
    if (!FBitmapCache)
        FBitmapCache = std::make_unique<TBitmapCache>(*app->Resources());
    return FBitmapCache->GetCachedBitmap(ExpandPathMacros(page->Icon));
}

QString TPhotoBookBase::PageThumbCaption(int index) const
{
    if (!FDocument || !FDocument->IsValidPageIndex(index))
        return {};
    TPageCaptionSource source;
    source.OwnCaption = FDocument->Pages.GetItem(index)->ThumbCaption;
    FDocument->GetPageCaption(index, source.DocumentPageName, false);
    source.MultiPageDesignedProduct = IsMultiPageDesignedProduct();
    source.TitleText = LanguageTextOrKey("Title");
    source.CalendarStartMonth = CalendarCaptionStartMonth(*FDocument, ActiveProductInfo().Product);
    return GetPageCaption(source, index);
}

void TPhotoBookBase::DisconnectViews()
{
    if (m_controls.PageThumbView != nullptr) {
        m_controls.PageThumbView->SetAreaDefs(nullptr);
        m_controls.PageThumbView->OnChange = nullptr;
        m_controls.PageThumbView->OnGetCaption = nullptr;
        m_controls.PageThumbView->OnGetIcon = nullptr;
        m_controls.PageThumbView->OnObjectDragOver = nullptr;
        m_controls.PageThumbView->OnObjectDragDrop = nullptr;
        m_controls.PageThumbView->OnStartDrag = nullptr;
        m_controls.PageThumbView->OnEndDrag = nullptr;
    }
    QObject::disconnect(m_thumbSelection);
    TFileUsageDB* usage = GetFileUsageDB();
    for (QWidget* view : {m_controls.MyPicImageView, FPictureSource})
        if (view != nullptr)
            usage->RemoveListener(view);
    if (m_controls.ProductDesigner != nullptr) {
        m_controls.ProductDesigner->SetPageDef(nullptr);
        m_controls.ProductDesigner->SetOwner(nullptr);
    }
    m_viewsConnected = false;
    QCoreApplication::sendPostedEvents(this);
}

// ---- Designer events ----

void TPhotoBookBase::DesignerDblClick(IDesignerArea* area)
{
    if (area == nullptr || m_controls.ProductDesigner == nullptr || m_controls.ProductDesigner->GetSelectedArea() != area)
        return;
    if (m_page != nullptr)
        m_page->EditCurrentElement();
    // The modal editor took the release of the double click's press: the area that holds the
    // mouse gets one now, so the designer ends its capture.
    QWidget* target = nullptr;
    if (auto* window = dynamic_cast<QWidget*>(area))
        target = window;
    else if (TPrintArea* owner = area->GetOwnerPrintArea())
        target = owner;
    if (target == nullptr)
        target = m_controls.ProductDesigner;
    const QPointF local = target->mapFromGlobal(QCursor::pos());
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local, target->mapToGlobal(local),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void TPhotoBookBase::DesignerSelect()
{
    // The tool panel shows the page for the element the user works on.
    UpdateToolPanels();
    UpdateClipboardActions();
    SyncLayoutFilter();
}

void TPhotoBookBase::UpdateClipboardActions()
{
    if (m_actions == nullptr)
        return;
    TActionStates states = m_actions->States();
    woc::UpdateClipboardActions(MakeSnapshot(), states);
    m_actions->ApplyStates(states);
}

void TPhotoBookBase::DesignerChange(QObject* /*sender*/)
{
    FModified = true;
    // Every report comes from the designer (the sender is its changed area): the linked frames
    // follow the one on the page when it was given another picture since they were last in step
    // (a saved book holds a copy of the picture for each frame, so their files differ for good).
    if (IsPhotoBook()) {
        if (LinkedPicturesChanged())
            SyncLinkedPictures(FCurrentPageIndex);
        RememberLinkedPictures();
    }
    DesignerSelect();
    ClosePicturePreview();
    UpdatePageThumbState(FCurrentPageIndex);
}

void TPhotoBookBase::PictureViewMouseDown(QObject*, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (button == Qt::LeftButton && modifiers == Qt::AltModifier)
        OpenPicturePreview(FPictureSource);
}

// ---- The tool panel ----

namespace {

struct TToolPage {
    QWidget* Page;
    TECButton* Tab;
};

} // namespace

void TPhotoBookBase::SelectToolPage(int kind)
{
    const TToolPage pages[] = {{m_controls.ObjectPage, m_controls.ObjectTabButton}, {m_controls.CuttingPage, m_controls.CuttingTabButton},
                               {m_controls.TextPage, m_controls.TextTabButton}};
    if (m_controls.ObjectPagesPanel == nullptr || kind < 1 || kind > 3)
        return;
    const TToolPage& chosen = pages[kind - 1];
    if (chosen.Page == nullptr || m_controls.ObjectPagesPanel->indexOf(chosen.Page) < 0)
        return;
    m_controls.ObjectPagesPanel->setCurrentWidget(chosen.Page);
    if (chosen.Tab != nullptr)
        chosen.Tab->SetDown(true);
}

int TPhotoBookBase::GetToolPage() const
{
    QWidget* shown = m_controls.ObjectPagesPanel != nullptr ? m_controls.ObjectPagesPanel->currentWidget() : nullptr;
    if (shown == nullptr)
        return -1;
    if (shown == m_controls.ObjectPage)
        return 1;
    if (shown == m_controls.CuttingPage)
        return 2;
    if (shown == m_controls.TextPage)
        return 3;
    return -1;
}

void TPhotoBookBase::UpdateToolPanels()
{
    const TGraphicArea* element = m_controls.ProductDesigner != nullptr ? m_controls.ProductDesigner->GetCurrentElement() : nullptr;
    const TAreaDef* def = element != nullptr ? element->GetAreaDef() : nullptr;
    // A step from the tool panel re-selects the element it changed; the customer's tab stays.
    if (def == m_toolPanelElement)
        return;
    m_toolPanelElement = def;
    if (dynamic_cast<const TLabelDef*>(def) != nullptr)
        SelectToolPage(3);
    else if (dynamic_cast<const TPictureDef*>(def) != nullptr)
        SelectToolPage(2);
}

// ---- Page thumbnails ----

void TPhotoBookBase::PageThumbSelect(int index, [[maybe_unused]] double zoom, bool selected)
{
    if (!selected || !FDocument || !FDocument->IsValidPageIndex(index))
        return;
    const int previous = FCurrentPageIndex;
    SetCurrentPageIndex(index);
    // The decorations are previewed once a page is current: the view set up before the first
    // page was shown is filled now.
    if (FMasks && FDecoPages.empty() && m_controls.DecoDropDownButton != nullptr)
        BuildDecoFilterMenu();
    if (m_controls.PageThumbView != nullptr)
        if (QListWidgetItem* item = m_controls.PageThumbView->item(index))
            m_controls.PageThumbView->scrollToItem(item);
    ShowPageEditor(index);
    // The band under the page: the cover's side captions and the cut-area legend.
    if (m_controls.ProductDesigner != nullptr) {
        const bool calendar = dynamic_cast<const TCalendarDocument*>(FDocument.get()) != nullptr || IsDesignedCalendar();
        const TShownPageLook look =
            GetShownPageLook(IsPhotoBook(), calendar, IsCoverEditable(), index == 0, !FCutAreaLegend.isNull());
        m_controls.ProductDesigner->FooterHeight = look.FooterHeight;
        m_controls.ProductDesigner->LabelArea_EmptyText = LanguageTextOrKey(look.EmptyTextPlaceholder.toUtf8());
    }
    if (m_page != nullptr) {
        m_page->ShowEditorPage(index);
        m_page->RefreshProductControls();
    }
    if (m_controls.PageThumbView != nullptr && previous >= 0 && previous < m_controls.PageThumbView->count() && previous != index)
        m_controls.PageThumbView->RefreshItem(previous, false);
}

void TPhotoBookBase::UpdateAllPageThumbStates()
{
    if (m_controls.PageThumbView == nullptr)
        return;
    UpdateThumbWarningImage();
    for (int i = 0; i < m_controls.PageThumbView->count(); ++i)
        UpdatePageThumbState(i);
}

void TPhotoBookBase::UpdatePageThumbState(int index)
{
    if (m_controls.PageThumbView == nullptr || !FDocument || !FDocument->IsValidPageIndex(index) || index >= m_controls.PageThumbView->count())
        return;
    QListWidgetItem* item = m_controls.PageThumbView->item(index);
    const TPageThumbProblems problems = GetPageThumbProblems(FDocument->Pages.GetItem(index)->GetWarningFlags());
    m_controls.PageThumbView->SetOverlay(item, problems.OverlayIndex);
    item->setToolTip(problems.Hint);
}

// ---- Callbacks ----

void TPhotoBookBase::GetEmptyLabelText(const TLabelDef* label, QString& text) const
{
    if (label == nullptr)
        return;
    const TPageDef* page = label->GetOwnerPage();
    if (page == nullptr || !page->IsCover || !page->IsDoublePage())
        return;
    int index = -1;
    if (page->PrintDefs.Count() > 0) {
        const TPrintDef* first = page->PrintDefs.GetItem(0);
        for (int i = 0; i < first->LabelDefs.Count(); ++i)
            if (first->LabelDefs.GetItem(i) == label)
                index = i;
    }
    text = EmptyCoverLabelText(IsPhotoBook(), index);
}

void TPhotoBookBase::ReloadPhotoFile(const QString& fileName)
{
    if (!FDocument || fileName.isEmpty())
        return;
    for (int p = 0; p < FDocument->Pages.Count(); ++p) {
        TPageDef* page = FDocument->Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            for (int f = 0; f < area->PictureDefs.Count(); ++f) {
                TPictureDef* picture = area->PictureDefs.GetItem(f);
                if (!picture->Photo || picture->Photo->File != fileName)
                    continue;
                GetImageServer()->RemoveCachedImage(fileName);
                picture->Photo->LoadImageInfo(fileName);
                picture->Changed();
            }
        }
    }
}

TSizeDef* TPhotoBookBase::GetTopElement(TSizeDef* element) const
{
    TSizeDef* top = element;
    while (top != nullptr && top->Owner != nullptr) {
        TSizeDef* parent = top->Owner->AsSizeDef();
        if (dynamic_cast<TGraphicDef*>(parent) == nullptr)
            break;
        top = parent;
    }
    return top;
}

} // namespace woc
