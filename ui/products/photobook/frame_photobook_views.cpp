// The photo book page's template tabs: stock backgrounds, cover colours, cover layouts, page
// layouts and decorations, each a styled picture grid from whose selected cell the user drags the
// template onto a page. The controller owns the lists and the filter menus; the views show what
// they hold and tell the controller what the user selected (IEditorTemplateViews). A view shows copies the page owns: the controller frees its lists
// whenever it reads them again, and the layout cache keeps a picture per shown layout, keyed by
// the layout's address, until the page takes it out before freeing the copy.
#include "ui/products/photobook/frame_photobook.h"

#include "app/core/language_texts.h"
#include "browser/folders/ec_image_view.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/dragdrop/drag_controller.h"
#include "controls/dragdrop/drag_objects.h"
#include "controls/geometry/control_geometry.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/layout_cache.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/files/path_macros.h"
#include "foundation/text/utf8_text.h"
#include "imaging/server/abstract_image.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "ui/shell/shell_styles.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <functional>

namespace woc {

namespace {

// A template grid: one selection, dragged out as what its selected cell stands for.
class TTemplateView : public TECImageView {
public:
    explicit TTemplateView(QWidget* parent) : TECImageView(parent) {}

    // The drag of the template at the index (none: nothing is dragged).
    std::function<std::unique_ptr<TDragObject>(TTemplateView* view, int index)> MakeDrag;
    // The picture name of each template in list order (a template without a picture has none).
    QStringList Keys;

    int SelectedIndex() const
    {
        auto& selection = const_cast<TTemplateView*>(this)->GetSelection();
        if (selection.Count() != 1)
            return -1;
        const TAbstractImage* image = selection.GetItem(0)->GetImageObject();
        return image != nullptr ? int(Keys.indexOf(image->GetName())) : -1;
    }

    void SelectIndex(int index)
    {
        ClearSelection();
        if (index < 0 || index >= Keys.size())
            return;
        for (int i = 0; i < GetImageCount(); ++i)
            if (const TAbstractImage* image = GetImage(i); image != nullptr && image->GetName() == Keys.at(index)) {
                SelectImage(i, false);
                return;
            }
    }

    // The editor's step after a drop of this view's template (none: nothing more happens).
    QPointer<TPhotoBookBase> Editor;
    void (TPhotoBookBase::*AfterDrop)() = nullptr;

    void EndDrag(QWidget* target, const QPoint& pos) override
    {
        TECImageView::EndDrag(target, pos);
        // A cancelled or refused drag changed nothing.
        if (target == nullptr || Editor.isNull() || AfterDrop == nullptr)
            return;
        try {
            (Editor.data()->*AfterDrop)();
        } catch (...) {
            ReportHandlerException("TFramePhotoBook.TemplateViewEndDrag");
        }
    }

    void StartImageDrag() override
    {
        // One drag at a time: the moves before the drag distance is reached come here as well.
        if (!MakeDrag || TDragController::Instance().IsActive())
            return;
        const int index = SelectedIndex();
        std::unique_ptr<TDragObject> drag = index >= 0 ? MakeDrag(this, index) : nullptr;
        if (drag != nullptr)
            // The grid waited for its own drag distance already.
            TDragController::Instance().BeginDrag(std::move(drag), QCursor::pos(), true);
    }
};

TTemplateView* AsTemplateView(QWidget* view)
{
    return static_cast<TTemplateView*>(view);
}

// The area of a template shown as its picture: the page's first print area.
TPrintDef* FirstPrint(const TPageDef* page)
{
    return page != nullptr && page->PrintDefs.Count() > 0 ? page->PrintDefs.GetItem(0) : nullptr;
}

template <class Drag>
std::unique_ptr<Drag> NewDrag(TTemplateView* view)
{
    auto drag = std::make_unique<Drag>(view);
    drag->CopyCursor = true;
    return drag;
}

} // namespace

struct TFramePhotoBook::TTemplateViews : IEditorTemplateViews {
    TFramePhotoBook* Page = nullptr;
    QPointer<TPhotoBookBase> Editor;
    // Each view's own rendering record: the cache reads it while it draws that view's layouts.
    TRenderInfo LayoutInfo;
    TRenderInfo CoverLayoutInfo;
    TRenderInfo DecoInfo;
    std::vector<std::unique_ptr<TPrintDef>> Layouts;
    std::vector<std::unique_ptr<TPageDef>> CoverLayouts;
    std::vector<std::unique_ptr<TPageDef>> CoverColors;
    std::vector<std::unique_ptr<TPageDef>> Decos;
    // Sets the cells of the views to the bound document's page proportions.
    std::function<void()> CellSizes;

    // The view lets go of its cells, the cache of the areas' pictures; then the copies may go.
    static void Forget(QWidget* view, const std::vector<TPrintDef*>& areas)
    {
        TTemplateView* grid = AsTemplateView(view);
        grid->ClearImages();
        grid->Keys.clear();
        if (TLayoutCache* cache = GetLayoutCache())
            for (TPrintDef* area : areas)
                if (area != nullptr)
                    cache->RemoveLayout(area);
    }
    static std::vector<TPrintDef*> FirstPrints(const std::vector<std::unique_ptr<TPageDef>>& pages)
    {
        std::vector<TPrintDef*> areas;
        for (const auto& page : pages)
            areas.push_back(FirstPrint(page.get()));
        return areas;
    }
    void ForgetLayouts()
    {
        std::vector<TPrintDef*> areas;
        for (const auto& layout : Layouts)
            areas.push_back(layout.get());
        Forget(Page->LayoutImageView, areas);
        Layouts.clear();
    }
    void ForgetCoverLayouts()
    {
        Forget(Page->CoverLayoutImageView, FirstPrints(CoverLayouts));
        CoverLayouts.clear();
    }
    void ForgetCoverColors()
    {
        Forget(Page->CoverBkImageView, {});
        CoverColors.clear();
    }
    void ForgetDecos()
    {
        Forget(Page->DecoImageView, FirstPrints(Decos));
        Decos.clear();
    }

    // The record of the thumbnails of layouts: empty frames and texts as their placeholder
    // pictures on white pages.
    void UpdateLayoutInfo(TRenderInfo& info) const
    {
        info.EmptyFrameImage = Editor ? Editor->EmptyPictureFile() : QString();
        info.EmptyLabelImage = Editor ? Editor->EmptyTextFile() : QString();
        info.PageColor = 0xFFFFFF;
        info.PrintAreaColor = 0xFFFFFF;
    }

    // The areas as pictures of the view, in order.
    static void ShowAreas(QWidget* view, const std::vector<TPrintDef*>& areas, const TRenderInfo& info)
    {
        TTemplateView* grid = AsTemplateView(view);
        TLayoutCache* cache = GetLayoutCache();
        TAbstractImageList items;
        QStringList keys;
        for (TPrintDef* area : areas) {
            auto thumb = std::make_unique<TLayoutThumb>(cache, area, &info);
            keys << thumb->GetName();
            items.Add(std::move(thumb));
        }
        grid->SetImages(items, true);
        grid->Keys = keys;
        grid->ScrollTo(0, 0);
    }

    void ShowLayouts(const std::vector<TPrintDef*>& layouts) override
    {
        ForgetLayouts();
        UpdateLayoutInfo(LayoutInfo);
        std::vector<TPrintDef*> areas;
        for (const TPrintDef* layout : layouts) {
            auto copy = std::make_unique<TPrintDef>(nullptr);
            copy->Assign(layout, 0);
            areas.push_back(copy.get());
            Layouts.push_back(std::move(copy));
        }
        ShowAreas(Page->LayoutImageView, areas, LayoutInfo);
    }

    static std::vector<std::unique_ptr<TPageDef>> CopyPages(const std::vector<TPageDef*>& pages)
    {
        std::vector<std::unique_ptr<TPageDef>> copies;
        for (const TPageDef* page : pages)
            if (page != nullptr)
                if (std::unique_ptr<TPageDef> copy = page->CreateCopy(nullptr))
                    copies.push_back(std::move(copy));
        return copies;
    }
    template <class List>
    static std::vector<TPageDef*> PagesOf(const List& pages)
    {
        std::vector<TPageDef*> list;
        for (const auto& page : pages)
            list.push_back(&*page);
        return list;
    }

    void ShowCoverLayouts(const std::vector<TPageDef*>& covers)
    {
        ForgetCoverLayouts();
        UpdateLayoutInfo(CoverLayoutInfo);
        CoverLayouts = CopyPages(covers);
        std::vector<TPrintDef*> areas;
        for (const auto& cover : CoverLayouts)
            if (TPrintDef* area = FirstPrint(cover.get()))
                areas.push_back(area);
        ShowAreas(Page->CoverLayoutImageView, areas, CoverLayoutInfo);
    }

    // A cover colour is the picture its cover page takes as background.
    void ShowCoverColors(const std::vector<TPageDef*>& covers)
    {
        ForgetCoverColors();
        CoverColors = CopyPages(covers);
        QStringList files;
        for (const auto& cover : CoverColors)
            files << (cover->Photo != nullptr ? ExpandPathMacros(cover->Photo->File) : QString());
        TTemplateView* grid = AsTemplateView(Page->CoverBkImageView);
        grid->AddImageFiles(files, false, false);
        grid->Keys = files;
        grid->ScrollTo(0, 0);
    }

    void ShowDecos(const std::vector<TPageDef*>& pages)
    {
        ForgetDecos();
        DecoInfo.PageColor = Editor ? Editor->DecoThumbColor() : 8355711;
        DecoInfo.PrintAreaColor = DecoInfo.PageColor;
        Decos = CopyPages(pages);
        ShowAreas(Page->DecoImageView, FirstPrints(Decos), DecoInfo);
    }

    void ShowBackgrounds(const QStringList& files, int cellWidth, int cellHeight) override
    {
        TTemplateView* grid = AsTemplateView(Page->BKImageView);
        if (cellWidth > 0 && cellHeight > 0) {
            grid->SetFixedCellWidth(cellWidth);
            grid->SetFixedCellHeight(cellHeight);
            grid->SetImageSize(cellWidth);
            grid->SetCellHeight(cellHeight);
        }
        grid->AddImageFiles(files, false, false);
        grid->Keys = files;
        grid->ScrollTo(0, 0);
    }

    void ShowCoverLayouts(const std::vector<std::unique_ptr<TPageDef>>& covers) override
    {
        ShowCoverLayouts(PagesOf(covers));
    }
    void ShowCoverColors(const std::vector<std::unique_ptr<TPageDef>>& covers) override
    {
        ShowCoverColors(PagesOf(covers));
    }
    void ShowDecoPreviews(const std::vector<TPageDef*>& pages) override { ShowDecos(pages); }
    void FillActivatedViews(bool multiSelect) override { Page->FillActivatedViews(multiSelect); }
    void ClearViewImages() override
    {
        ForgetLayouts();
        ForgetCoverLayouts();
        ForgetCoverColors();
        ForgetDecos();
    }

    // The decoration of the selected preview: the mask on its frame.
    const TPictureMask* SelectedDeco() const override
    {
        const int index = AsTemplateView(Page->DecoImageView)->SelectedIndex();
        const TPrintDef* area = index >= 0 && index < int(Decos.size()) ? FirstPrint(Decos[size_t(index)].get()) : nullptr;
        const TPictureDef* frame = area != nullptr ? area->PictureDefs.GetItem(0) : nullptr;
        return frame != nullptr ? frame->PictureMask.get() : nullptr;
    }

    // What the transfer actions and the drags take: the one selected template of each view.
    int SelectedCoverColor() const override { return AsTemplateView(Page->CoverBkImageView)->SelectedIndex(); }
    std::vector<TPrintDef*> SelectedLayouts() const override
    {
        const int index = AsTemplateView(Page->LayoutImageView)->SelectedIndex();
        std::vector<TPrintDef*> layouts;
        if (index >= 0 && index < int(Layouts.size()))
            layouts.push_back(Layouts[size_t(index)].get());
        return layouts;
    }
    std::vector<TPageDef*> SelectedCoverLayouts() const override
    {
        const int index = AsTemplateView(Page->CoverLayoutImageView)->SelectedIndex();
        std::vector<TPageDef*> covers;
        if (index >= 0 && index < int(CoverLayouts.size()))
            covers.push_back(CoverLayouts[size_t(index)].get());
        return covers;
    }
    QStringList SelectedBackgroundFiles() const override
    {
        const TTemplateView* grid = AsTemplateView(Page->BKImageView);
        const int index = grid->SelectedIndex();
        return index >= 0 ? QStringList{grid->Keys.at(index)} : QStringList();
    }
    void SelectCoverColor(int index) override { AsTemplateView(Page->CoverBkImageView)->SelectIndex(index); }
    void SelectLayout(int index) override { AsTemplateView(Page->LayoutImageView)->SelectIndex(index); }
    void SelectCoverLayout(int index) override { AsTemplateView(Page->CoverLayoutImageView)->SelectIndex(index); }

    // The controller made by another creator outlives the page: it forgets the page's views.
    void Unbind()
    {
        if (!Editor)
            return;
        if (Editor->TemplateViews() == this)
            Editor->SetTemplateViews(nullptr);
    }
};

void TFramePhotoBook::TTemplateViewsDeleter::operator()(TTemplateViews* views) const
{
    // The views still stand: their cells and the cache's pictures go before the copies.
    views->Unbind();
    views->ForgetLayouts();
    views->ForgetCoverLayouts();
    views->ForgetCoverColors();
    views->ForgetDecos();
    delete views;
}

namespace {

// The page of a template tab: a filter row on top when it has a filter, the grid, and a line
// telling what to do with the templates.
struct TTemplatePageParts {
    TECLabel* FilterLabel = nullptr;
    TECButton* FilterButton = nullptr;
    TTemplateView* View = nullptr;
};

TTemplatePageParts BuildTemplatePage(QWidget* page, const char* viewName, const char* filterName,
                                     const char* filterCaption, const char* hint)
{
    TTemplatePageParts parts;
    const int width = page->width();
    if (filterName != nullptr) {
        auto* row = new TECPanel(page);
        row->setObjectName(QLatin1String(filterName) + QStringLiteral("Panel"));
        row->SetStyle("Spacer");
        SetBounds(row, QRect(0, 0, width, 36));
        SetAlign(row, alTop);
        parts.FilterLabel = new TECLabel(row);
        parts.FilterLabel->setObjectName(QLatin1String(filterName) + QStringLiteral("Label"));
        parts.FilterLabel->SetStyle(PickStyle("label", "BG01_Text", "Standard"));
        parts.FilterLabel->SetWideCaption(TranslateText(filterCaption));
        SetBounds(parts.FilterLabel, QRect(2, 10, 74, 20));
        parts.FilterButton = new TECButton(row);
        parts.FilterButton->setObjectName(QLatin1String(filterName) + QStringLiteral("DropDownButton"));
        parts.FilterButton->SetStyle(PickStyle("button", "Standard", "Grey"));
        SetBounds(parts.FilterButton, QRect(78, 4, width - 80, 28));
        SetAnchors(parts.FilterButton, akLeft | akTop | akRight);
        // Hidden until the controller's menu offers a choice.
        parts.FilterLabel->hide();
        parts.FilterButton->hide();
    }
    auto* hintLabel = new TECLabel(page);
    hintLabel->setObjectName(QLatin1String(viewName) + QStringLiteral("Hint"));
    hintLabel->SetStyle(PickStyle("label", "Hint", "Standard"));
    hintLabel->WordWrap = true;
    hintLabel->SetWideCaption(TranslateText(hint));
    SetBounds(hintLabel, QRect(0, page->height() - 40, width, 40));
    SetAlign(hintLabel, alBottom);
    parts.View = new TTemplateView(page);
    parts.View->setObjectName(QLatin1String(viewName));
    parts.View->SetStyle(PickStyle("imageview", "Standard", {}));
    // As many cells side by side as the tab's width takes, without captions (a template has no
    // file name worth showing), the chosen one framed.
    parts.View->SetArrangement(2);
    parts.View->SetShowCaptions(false);
    parts.View->SetSelectionFrameWidth(3);
    // A template is seen whole, never cut to the cell.
    parts.View->FixedCellShowWhole = true;
    parts.View->ContentMode = cmClipboard;
    parts.View->SetMultiSelect(false);
    parts.View->SetRememberSelection(true);
    parts.View->DragMode = TImageView::dmAutomatic;
    parts.View->SetUseFixedCellSize(true);
    SetAlign(parts.View, alClient);
    return parts;
}

} // namespace

void TFramePhotoBook::BuildTemplatePages()
{
    m_templates.reset(new TTemplateViews);
    m_templates->Page = this;

    TTemplatePageParts parts = BuildTemplatePage(m_contentPages[size_t(pbbBackGnd)], "BKImageView", "BackGnd",
                                                 "Category", "Drag a background onto a page.");
    BKImageView = parts.View;
    BackGndFilterLabel = parts.FilterLabel;
    BackGndDropDownButton = parts.FilterButton;
    parts.View->MakeDrag = [](TTemplateView* view, int index) -> std::unique_ptr<TDragObject> {
        auto drag = NewDrag<TBackGndFileDragObject>(view);
        drag->FileName = view->Keys.at(index);
        return drag;
    };

    parts = BuildTemplatePage(m_contentPages[size_t(pbbCoverBkgnd)], "CoverBkImageView", nullptr, nullptr,
                              "Drag a color onto the cover.");
    CoverBkImageView = parts.View;
    parts.View->MakeDrag = [this](TTemplateView* view, int index) -> std::unique_ptr<TDragObject> {
        if (index >= int(m_templates->CoverColors.size()))
            return nullptr;
        auto drag = NewDrag<TCoverBkgndDragObject>(view);
        drag->Background = m_templates->CoverColors[size_t(index)]->Photo.get();
        return drag;
    };

    parts = BuildTemplatePage(m_contentPages[size_t(pbbCoverLayout)], "CoverLayoutImageView", nullptr, nullptr,
                              "Drag a layout onto the cover.");
    CoverLayoutImageView = parts.View;
    parts.View->MakeDrag = [this](TTemplateView* view, int index) -> std::unique_ptr<TDragObject> {
        const std::vector<TPrintDef*> areas = TTemplateViews::FirstPrints(m_templates->CoverLayouts);
        if (index >= int(areas.size()))
            return nullptr;
        auto drag = NewDrag<TCoverLayoutDragObject>(view);
        drag->Print = areas[size_t(index)];
        return drag;
    };

    parts = BuildTemplatePage(m_contentPages[size_t(pbbLayout)], "LayoutImageView", "LayoutFilter", "Show",
                              "Drag a layout onto the left or right page.");
    LayoutImageView = parts.View;
    LayoutFilterLabel = parts.FilterLabel;
    LayoutFilterDropDownButton = parts.FilterButton;
    parts.View->MakeDrag = [this](TTemplateView* view, int index) -> std::unique_ptr<TDragObject> {
        if (index >= int(m_templates->Layouts.size()))
            return nullptr;
        auto drag = NewDrag<TLayoutDragObject>(view);
        drag->Layout = m_templates->Layouts[size_t(index)].get();
        return drag;
    };

    parts = BuildTemplatePage(m_contentPages[size_t(pbbDeco)], "DecoImageView", "Deco", "Effects",
                              "Drag an effect onto a photo, or double-click it for the selected photo.");
    DecoImageView = parts.View;
    DecoFilterLabel = parts.FilterLabel;
    DecoDropDownButton = parts.FilterButton;
    parts.View->MakeDrag = [this](TTemplateView* view, int index) -> std::unique_ptr<TDragObject> {
        if (index >= int(m_templates->Decos.size()))
            return nullptr;
        auto drag = NewDrag<TDecoDragObject>(view);
        drag->Decoration = m_templates->Decos[size_t(index)].get();
        return drag;
    };
}

void TFramePhotoBook::BindTemplateViews()
{
    TTemplateViews& views = *m_templates;
    views.Editor = m_editor;
    TPhotoBookBase& editor = *m_editor;
    // A colour dropped on the cover changes the cover layouts on offer, a cover layout the colours.
    AsTemplateView(CoverBkImageView)->Editor = m_editor;
    AsTemplateView(CoverBkImageView)->AfterDrop = &TPhotoBookBase::CoverBackgroundViewEndDrag;
    AsTemplateView(CoverLayoutImageView)->Editor = m_editor;
    AsTemplateView(CoverLayoutImageView)->AfterDrop = &TPhotoBookBase::CoverLayoutViewEndDrag;

    editor.SetTemplateViews(&views);

    // The template cells take the page's proportions (the cover's for the cover views).
    const auto cells = [this](QWidget* view, double pageWidth, double pageHeight) {
        const int width = m_editor->CellWidth();
        const int height = pageWidth > 0 ? std::max(1, int(width * pageHeight / pageWidth)) : width;
        TTemplateView* grid = AsTemplateView(view);
        grid->SetFixedCellWidth(width);
        grid->SetFixedCellHeight(height);
        grid->SetImageSize(width);
        grid->SetCellHeight(height);
    };
    m_templates->CellSizes = [this, cells] {
        const TMultiPageDef* document = m_editor->FDocument.get();
        const TPageDef* cover = document != nullptr && document->Pages.Count() > 0 ? document->Pages.GetItem(0) : nullptr;
        const TPageDef* inner = document != nullptr && document->Pages.Count() > 1 ? document->Pages.GetItem(1) : cover;
        for (QWidget* view : {LayoutImageView, DecoImageView})
            cells(view, inner != nullptr ? inner->HSize : 0, inner != nullptr ? inner->VSize : 0);
        for (QWidget* view : {CoverLayoutImageView, CoverBkImageView})
            cells(view, cover != nullptr ? cover->HSize : 0, cover != nullptr ? cover->VSize : 0);
    };

    // Each template view's menu applies the template the right click chose, as its drag would.
    using A = TEditorAction;
    TEditorActions& actions = editor.Actions();
    const auto menuOn = [this, &actions](QWidget* view, const char* name, std::initializer_list<A> entries) {
        auto* menu = view->findChild<QMenu*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        if (menu == nullptr) {
            menu = new QMenu(view);
            menu->setObjectName(QLatin1String(name));
            view->setContextMenuPolicy(Qt::CustomContextMenu);
            // The right press selected the template under the pointer; the states follow it.
            connect(view, &QWidget::customContextMenuRequested, menu, [this, view, menu](const QPoint& at) {
                try {
                    if (AsTemplateView(view)->SelectedIndex() < 0)
                        return;
                    m_editor->UpdateActions();
                    menu->popup(view->mapToGlobal(at));
                } catch (...) {
                    ReportHandlerException("TFramePhotoBook.TemplatePopup");
                }
            });
        }
        menu->clear();
        for (const A entry : entries)
            menu->addAction(actions.Action(entry));
    };
    menuOn(LayoutImageView, "LayoutPopupMenu",
           {A::ActionTransferLayout, A::ActionAssignLayoutLeft, A::ActionAssignLayoutRight,
            A::ActionAssignLayoutBothSides, A::ActionTransferLayoutToAll});
    menuOn(BKImageView, "BackgroundPopupMenu",
           {A::ActionTransferBkGnd, A::ActionAssignBackgroundLeft, A::ActionAssignBackgroundRight,
            A::ActionAssignBackgroundBothSides, A::ActionTransferBkGndToAll});
    menuOn(CoverBkImageView, "CoverColorPopupMenu", {A::ActionTransferCoverColor});
    menuOn(CoverLayoutImageView, "CoverLayoutPopupMenu", {A::ActionTransferCoverLayout});
    // A decoration on the selected photos (a double click does the same), or on every photo of
    // the page's area.
    menuOn(DecoImageView, "DecoPopupMenu", {A::ActionTransferDeco, A::ActionTransferDecoToPage});

    // A double click applies the decoration to the selected photo.
    AsTemplateView(DecoImageView)->OnImageDblClick = [this](TImageView*, TImageInfo*) {
        try {
            if (QAction* apply = m_editor->Actions().FindAction(QStringLiteral("ActionTransferDeco")))
                apply->trigger();
        } catch (...) {
            ReportHandlerException("TFramePhotoBook.DecoImageViewDblClick");
        }
    };
}

void TFramePhotoBook::FillActivatedViews(bool multiSelect)
{
    // The picture view takes several pictures at once where the shown page's layout may change.
    MyPicImageView->SetMultiSelect(multiSelect);
    if (m_templates->CellSizes)
        m_templates->CellSizes();
    m_templates->ShowCoverLayouts(TTemplateViews::PagesOf(m_editor->FCoverLayouts));
    m_templates->ShowCoverColors(TTemplateViews::PagesOf(m_editor->FCoverBackgrounds));
}

} // namespace woc
