#include "ui/products/photobook/frame_photobook.h"

#include "app/cart/product_cart_item.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/app_utils.h"
#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "app/core/patent_restrictions.h"
#include "app/core/picture_views.h"
#include "app/core/woc_app.h"
#include "app/main/command_line.h"
#include "app/main/prj_comps.h"
#include "app/order/order_workflow.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_slider.h"
#include "browser/folders/ec_image_view.h"
#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_tree.h"
#include "controls/base/ec_splitter.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "editor/designer/ec_product_designer.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/base_products.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/page_editor.h"
#include "editor/photobook/pb_definitions.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/photobook/zoom_machine.h"
#include "editor/preview/pb_preview.h"
#include "editor/preview/preview_form3d.h"
#include "editor/preview/render3d_presence.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "imaging/rotation/base_image_transformations.h"
#include "imaging/server/photo_file_data.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/dvd_show_document.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/param_declaration.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "ui/products/photobook/dialog_edit_text.h"
#include "ui/products/photobook/dialog_substitute_font.h"
#include "ui/products/dvd/dvd_content_editor.h"
#include "ui/products/dvd/dvd_preview_frame.h"
#include "ui/products/dvd/dvd_theme_editor.h"
#include "ui/products/photobook/renderer_channel.h"
#include "ui/products/photobook/frame_pb_preview.h"
#include "ui/products/photobook/pb_auto_save_dialog.h"
#include "ui/shell/gui_test_socket.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/shell_styles.h"

#include <QChildEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QMenu>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace woc {

namespace {

constexpr const char* kTabCaptions[pbbCount] = {"Photos", "Backgrounds", "Colors", "Effects", "Layouts", "Layouts"};
constexpr const char* kTabNames[pbbCount] = {"PicturesTabButton", "BackGndTabButton", "CoverBkgndTabButton",
                                             "DecoTabButton",     "LayoutTabButton",  "CoverLayoutTabButton"};
constexpr const char* kPageNames[pbbCount] = {"PicturePage", "BackGndPage", "CoverBkgndPage",
                                              "DecoPage",    "LayoutPage",  "CoverLayoutPage"};
constexpr int kTabTags[pbbCount] = {pbtPhotos, pbtBackgrounds, pbtBackgrounds, pbtEffects, pbtLayouts, pbtLayouts};

// A choice of the band below the title: its label over its combo box, the gap to the next choice
// right of both. A choice is at least as wide as a combo box showing a month and year or a size,
// wider when its label needs it; all choices of the band are as wide as the widest.
constexpr int kChoiceMinWidth = 150;
constexpr int kChoiceGap = 8;
constexpr int kChoiceLabelTop = 0;
constexpr int kChoiceLabelHeight = 18;
constexpr int kChoiceComboTop = 18;
constexpr int kChoiceComboHeight = 24;
constexpr int kChoiceHeight = 48;
// The top of the band and of the designer below the title's line.
constexpr int kBelowTitle = 40;

// A whole-number setting; an empty or non-numeric value gives the default (a bad value must not
// make the page unusable).
int IntSetting(const TWOCApp* app, const QByteArray& key, int def)
{
    return app ? app->GetIntSetting(key, def) : def;
}

template <class F>
void Guarded(const char* where, F&& handler)
{
    try {
        handler();
    } catch (...) {
        ReportHandlerException(where);
    }
}

// The folder of the first photo placed in the document that still exists, so the photos tab
// opens where the book's pictures came from; empty when there is none.
QString FirstPictureFolder(const TMultiPageDef* document)
{
    if (document == nullptr)
        return {};
    for (int p = 0; p < document->Pages.Count(); ++p) {
        const TPageDef* page = document->Pages.GetItem(p);
        for (int i = 0; i < page->PrintDefs.Count(); ++i) {
            const TPrintDef* area = page->PrintDefs.GetItem(i);
            for (int j = 0; j < area->PictureDefs.Count(); ++j) {
                const TPictureDef* picture = area->PictureDefs.GetItem(j);
                if (picture->Photo == nullptr || picture->Photo->File.isEmpty())
                    continue;
                const QFileInfo file(picture->Photo->File);
                if (file.isFile())
                    return file.absolutePath();
            }
        }
    }
    return {};
}

// A small square button showing one of the skin's icons.
TECButton* MakeIconButton(QWidget* parent, const char* name, const QByteArray& icon, const QRect& bounds)
{
    auto* button = new TECButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetStyle(PickStyle("button", "ImageeditorTool", "Bottom_Blank"));
    button->SetIndivImageID(icon);
    SetBounds(button, bounds);
    return button;
}

// Undo and redo have no key of their own in the editor's table; the page gives them the usual
// ones, anywhere in its window while it shows (a text field keeps its own undo, since it takes
// those keys first).
void AddUndoKeys(TEditorActions& actions, QWidget* page)
{
    const auto bind = [&](TEditorAction action, const QList<QKeySequence>& keys) {
        auto* shortcut = new QShortcut(page);
        shortcut->setObjectName(actions.Action(action)->objectName() + QStringLiteral("Key"));
        shortcut->setKeys(keys);
        // While the page shows, wherever the focus rests in its window (after a drop it may
        // stay with the picture view or the drag's source); a hidden page takes no key.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, actions.Action(action), &QAction::trigger);
    };
    bind(TEditorAction::ActionUndo, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    bind(TEditorAction::ActionRedo, {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
}

// The clipboard view: the pictures other programs handed over or the customer dropped on it,
// shown and grouped as the folder's pictures are. Drops go to the page.
// A copy of a shared menu: the same actions (captions, checks and handlers stay shared),
// sub-menus copied alike.
void CopySharedMenu(const QMenu* source, QMenu* target)
{
    target->clear();
    if (source == nullptr)
        return;
    for (QAction* action : source->actions()) {
        if (QMenu* sub = action->menu()) {
            QMenu* copy = target->addMenu(sub->title());
            copy->setObjectName(sub->objectName());
            CopySharedMenu(sub, copy);
        } else {
            target->addAction(action);
        }
    }
}

class TClipboardImageView : public TImageViewEx, public IExternalPictureView, public IDragTarget {
public:
    TClipboardImageView(QWidget* parent, TFramePhotoBook& page) : TImageViewEx(parent), m_page(page) {}
    void DragOver(TDragObject* source, const QPoint&, TDragState, bool& accept) override
    {
        m_page.ImportImageViewDragOver(source, accept);
    }
    void DragDrop(TDragObject* source, const QPoint&) override { m_page.ImportImageViewDragDrop(source); }
    QStringList SelectedPictureFiles() const override
    {
        return const_cast<TClipboardImageView*>(this)->GetFileNames(false);
    }
    void SetPictureFiles(const QStringList& files) override { AddImageFiles(files, false, false); }
    void Regroup() override
    {
        if (IGroupImagesEngine* engine = GroupingEngine()) {
            engine->MarkForRegroup();
            engine->Regroup();
        }
    }

private:
    TFramePhotoBook& m_page;
};

} // namespace

// What the page preview reads of the edited product: the controller's document and page names.
// The page decorations and the product mask come with the preview's renderer of them.
class TPhotoBookPreviewSource : public IPreviewEditor {
public:
    explicit TPhotoBookPreviewSource(TPhotoBookBase& editor) : m_editor(editor) {}
    TMultiPageDef* PreviewDocument() const override { return m_editor.FDocument.get(); }
    QString GetPageTitle(int index) const override { return m_editor.PageThumbCaption(index); }
    QSize SetDesignerExtraSpace(TPageDef*, bool) override { return {}; }
    bool IsPhotoBook() const override { return m_editor.IsPhotoBook(); }
    bool IsDesignedProduct() const override { return m_editor.IsDesignedProduct(); }
    void PaintPageDecorations(QPainter&, int, double, TPageDef*, int, int, int) override {}
    void PaintBindingPicture(QPainter&, int, int, double, TPageDef*, int, int) override {}
    void PaintProductMask(QPainter&, int, TPageDef*, int, int, int) override {}
    QString GetScene3DConfigFile() const override
    {
        const TProductItem* product = ActiveProductInfo().Product;
        return product != nullptr ? product->GetScene3DConfigFile() : QString();
    }

private:
    TPhotoBookBase& m_editor;
};

TFramePhotoBook::TFramePhotoBook(TPageServices services, QWidget* parent, std::unique_ptr<TPhotoBookPageProgram> program)
    : QWidget(parent), m_services(services),
      m_program(program ? std::move(program) : std::make_unique<TPhotoBookPageProgram>())
{
    m_program->Attach(*this);
    setObjectName(QStringLiteral("FramePhotoBook"));
    MarkAsFrame(this, QString::fromLatin1(kFramePhotoBookClassName));
    resize(1000, 700);
    m_currentTab = DefaultTabIndex(IntSetting(m_services.App(), "pb_default_tab", pbtPhotos));
    m_tabLeft = IntSetting(m_services.App(), "pb_tab_button_left", 5);
    m_tabSpace = IntSetting(m_services.App(), "pb_tab_button_space", 1);
    {
        TFormBuildGuard building(this);
        BuildTabs();
        BuildPicturePage();
        BuildTemplatePages();
        // The centre: the title, the designer in its scroll box, the page strip and the footer.
        const int centreLeft = 312;
        // The tool column on the right, beside the designer and the footer.
        constexpr int kToolColumnWidth = 160;
        const int centreWidth = width() - centreLeft - 8 - kToolColumnWidth - 4;
        BuildToolColumn(width() - 8 - kToolColumnWidth, kToolColumnWidth);
        BuildTitleAndChoices(centreLeft, centreWidth);
        BuildDesignerAndStrip(centreLeft, centreWidth);
        BuildPageFooter(centreLeft, centreWidth, kToolColumnWidth);
        BuildDVDFooter(centreWidth);
        BuildPrintsFooter(centreWidth);
        BuildProductsFooter(centreWidth);
    }
    BindEditor();
    BindEditorCallbacks();
    AddUndoKeys(m_editor->Actions(), this);
    AttachEditorKeys();
}

// The tab buttons and, below them, the content box with one page per tab.
void TFramePhotoBook::BuildTabs()
{
    BackgroundPanel = MakeFramePanel(this);
    for (int i = 0; i < pbbCount; ++i) {
        auto* button = new TECButton(BackgroundPanel);
        button->setObjectName(QLatin1String(kTabNames[i]));
        button->SetStyle(PickStyle("button", "Tab", "Grey"));
        button->SetCaption(WideToUtf8(TranslateText(kTabCaptions[i])));
        button->SetAllowAllUp(true);
        SetControlTag(button, kTabTags[i]);
        SetBounds(button, QRect(5, 8, 90, 28));
        button->OnClick = [this, button](QObject*) { TabButtonClick(button); };
        m_tabButtons[size_t(i)] = button;
    }
    ContentBox = new TECPanel(BackgroundPanel);
    ContentBox->setObjectName(QStringLiteral("ContentBox"));
    SetBounds(ContentBox, QRect(5, 40, 300, height() - 48));
    SetAnchors(ContentBox, akLeft | akTop | akBottom);
    for (int i = 0; i < pbbCount; ++i) {
        auto* page = new QWidget(ContentBox);
        page->setObjectName(QLatin1String(kPageNames[i]));
        SetAlign(page, alClient);
        page->hide();
        m_contentPages[size_t(i)] = page;
    }
}

// The title and, below it, the band of a designed product's choices.
void TFramePhotoBook::BuildTitleAndChoices(int centreLeft, int centreWidth)
{
    ECLabel1 = new TECLabel(BackgroundPanel);
    ECLabel1->setObjectName(QStringLiteral("ECLabel1"));
    ECLabel1->SetStyle(PickStyle("label", "PageTitle", "Standard"));
    SetBounds(ECLabel1, QRect(centreLeft, 8, centreWidth, 28));
    SetAnchors(ECLabel1, akLeft | akTop | akRight);
    // The price at the title's end, as wide as it reads (UpdatePriceDisplay places it).
    PriceLabel2 = new TECLabel(BackgroundPanel);
    PriceLabel2->setObjectName(QStringLiteral("PriceLabel2"));
    PriceLabel2->SetStyle(PickStyle("label", "BG01_Text_Bold", "Standard"));
    SetBounds(PriceLabel2, QRect(centreLeft + centreWidth, 12, 0, 22));
    SetAnchors(PriceLabel2, akTop | akRight);
    PriceLabel2->hide();
    // The band of choices: empty and hidden until a product with choices shows.
    CustomizerBand = new QWidget(BackgroundPanel);
    CustomizerBand->setObjectName(QStringLiteral("CustomizerBand"));
    SetBounds(CustomizerBand, QRect(centreLeft, 40, centreWidth, 0));
    SetAnchors(CustomizerBand, akLeft | akTop | akRight);
    CustomizerBand->hide();
    CustomizerPanel = new TECPanel(CustomizerBand);
    CustomizerPanel->setObjectName(QStringLiteral("CustomizerPanel"));
    CustomizerPanel->SetStyle("Spacer");
    SetBounds(CustomizerPanel, QRect(0, 0, kChoiceMinWidth, kChoiceHeight));
    CustomizerLabel = new TECLabel(CustomizerPanel);
    CustomizerLabel->setObjectName(QStringLiteral("CustomizerLabel"));
    CustomizerLabel->SetStyle(PickStyle("label", "Standard", "Standard"));
    SetBounds(CustomizerLabel, QRect(0, kChoiceLabelTop, kChoiceMinWidth - kChoiceGap, kChoiceLabelHeight));
    CustomizerCombo = new TECComboBox(CustomizerPanel);
    CustomizerCombo->setObjectName(QStringLiteral("CustomizerCombo"));
    SetBounds(CustomizerCombo, QRect(0, kChoiceComboTop, kChoiceMinWidth - kChoiceGap, kChoiceComboHeight));
    CustomizerPanel->hide();
    CustomizerBand->installEventFilter(this);
    CustomizerPanel->installEventFilter(this);
}

// The designer in its scroll box, and the strip of page thumbnails below it.
void TFramePhotoBook::BuildDesignerAndStrip(int centreLeft, int centreWidth)
{
    auto* scrollBox = new TProductDesignerScrollbox(BackgroundPanel);
    scrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox = scrollBox;
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    SetBounds(ScrollBox, QRect(centreLeft, 40, centreWidth, height() - 40 - 140));
    SetAnchors(ScrollBox, akLeft | akTop | akRight | akBottom);
    m_designerContent = new QWidget;
    m_designerContent->setObjectName(QStringLiteral("DesignerContent"));
    scrollBox->setWidget(m_designerContent);
    scrollBox->setWidgetResizable(false);
    ProductDesigner = new TECProductDesigner(m_designerContent);
    ProductDesigner->setObjectName(QStringLiteral("ProductDesigner"));
    SetAlign(ProductDesigner, alClient);

    PageThumbViewPanel = new QWidget(BackgroundPanel);
    PageThumbViewPanel->setObjectName(QStringLiteral("PageThumbViewPanel"));
    SetBounds(PageThumbViewPanel, QRect(centreLeft, height() - 136, centreWidth, 90));
    SetAnchors(PageThumbViewPanel, akLeft | akRight | akBottom);
    PageThumbView = new TAreaThumbView(PageThumbViewPanel);
    PageThumbView->setObjectName(QStringLiteral("PageThumbView"));
    SetAlign(PageThumbView, alClient);
    // A film strip: one row that scrolls sideways, never a second row cut by the footer.
    PageThumbView->SetArrangement(TIconArrangement::iaTop);
    PageThumbView->setWrapping(false);
}

// The photo book footer: page stepping, the size and zoom boxes, the preview; the price at the
// foot of the tool column.
void TFramePhotoBook::BuildPageFooter(int centreLeft, int centreWidth, int toolColumnWidth)
{
    // The footer pages lie over each other in one panel; the controller shows the product kind's.
    RightFooterPagePanel = new QWidget(BackgroundPanel);
    RightFooterPagePanel->setObjectName(QStringLiteral("RightFooterPagePanel"));
    SetBounds(RightFooterPagePanel, QRect(centreLeft, height() - 42, centreWidth, 36));
    SetAnchors(RightFooterPagePanel, akLeft | akRight | akBottom);
    FooterPBPage = MakeFooterPage("FooterPBPage");
    FooterPBPage->show();
    PreviousPageButton = MakeIconButton(FooterPBPage, "PreviousPageButton", "ArrowLeft", QRect(0, 2, 40, 32));
    PageNameLabel = new TECLabel(FooterPBPage);
    PageNameLabel->setObjectName(QStringLiteral("PageNameLabel"));
    PageNameLabel->SetStyle(PickStyle("label", "BG01_Text_Center", "Standard"));
    SetBounds(PageNameLabel, QRect(44, 8, 80, 22));
    NextPageButton = MakeIconButton(FooterPBPage, "NextPageButton", "ArrowRight", QRect(128, 2, 40, 32));
    // The book's sizes by page count.
    PageCountSelectCB = new TECComboBox(FooterPBPage);
    PageCountSelectCB->setObjectName(QStringLiteral("PageCountSelectCB"));
    SetBounds(PageCountSelectCB, QRect(176, 6, 120, 24));
    ZoomCB = new TECComboBox(FooterPBPage);
    ZoomCB->setObjectName(QStringLiteral("ZoomCB"));
    // A drop-down list, like the preview's: only listed zooms are chosen.
    SetBounds(ZoomCB, QRect(300, 6, 110, 24)); // ends before the Preview button at the narrowest page
    // The price at the foot of the tool column, over saving, printing and the cart.
    PriceLabel = new TECLabel(CartBackground);
    PriceLabel->setObjectName(QStringLiteral("PriceLabel"));
    PriceLabel->SetStyle(PickStyle("label", "BG01_Text_Bold", "Standard"));
    PriceLabel->WordWrap = true;
    SetBounds(PriceLabel, QRect(4, 0, toolColumnWidth - 8, 36));
    PriceLabel->hide();
    // The page steps run the editor's page actions (BindToolColumn).
    PreviewButton = MakePreviewButton(FooterPBPage, "PreviewButton", centreWidth);
}

// The controller (the current one, or one made here and owned) takes the page's controls, the
// zoom machine and the preview source.
void TFramePhotoBook::BindEditor()
{
    bool made = false;
    m_editor = EnsurePhotoBookBase(m_services.App(), nullptr, &made);
    m_ownsEditor = made;
    if (const TWOCApp* app = m_services.App())
        ProductDesigner->ApplySettings(app->Settings);
    m_editor->AttachPageControls(EditorControls());
    BindTemplateViews();
    m_zoom = TZoomMachine::CreateForDesigner(
        ProductDesigner, [this] { return m_editor->GetPageWidthPixels(); },
        [this] { return m_editor->GetPageHeightPixels(); }, ZoomCB);
    m_zoom->SetFitArea(static_cast<QScrollArea*>(ScrollBox)->viewport());
    // Back to a smaller zoom the designer first fills the enlarged content again, and the
    // content's shrinking inside that alignment does not align the designer anew: after the
    // zoom the content takes its size and the designer follows it, at once.
    connect(m_zoom.get(), &TZoomMachine::ZoomApplied, this, [this] {
        Guarded("TFramePhotoBook.ZoomApplied", [this] {
            FitDesignerContent();
            Realign(m_designerContent);
            FitDesignerContent();
        });
    });
    static_cast<QScrollArea*>(ScrollBox)->viewport()->installEventFilter(this);
    ProductDesigner->installEventFilter(this);
    m_previewSource = std::make_unique<TPhotoBookPreviewSource>(*m_editor);
    UpdatePageControls();
}

// The controls the controller works with: the designer, the page strip and the views beside
// them, the filter buttons, the footers of the product kinds (it shows the one of the bound
// product when it sets up its view), the size combo and the tool panel.
TPageControls TFramePhotoBook::EditorControls()
{
    TPageControls controls;
    controls.Frame = this;
    controls.ScrollBox = ScrollBox;
    controls.ProductDesigner = ProductDesigner;
    controls.PageThumbView = PageThumbView;
    controls.MyPicImageView = MyPicImageView;
    controls.BKImageView = BKImageView;
    controls.CoverBkImageView = CoverBkImageView;
    controls.LayoutImageView = LayoutImageView;
    controls.CoverLayoutImageView = CoverLayoutImageView;
    controls.DecoImageView = DecoImageView;
    controls.LayoutFilterDropDownButton = LayoutFilterDropDownButton;
    controls.LayoutFilterLabel = LayoutFilterLabel;
    controls.BackGndDropDownButton = BackGndDropDownButton;
    controls.BackGndFilterLabel = BackGndFilterLabel;
    controls.DecoDropDownButton = DecoDropDownButton;
    controls.DecoFilterLabel = DecoFilterLabel;
    controls.BackgroundCellWidth = m_editor->CellWidth();
    // A lab that frames the current thumbnail in its colour leaves a pixel more above it.
    if (const TWOCApp* app = m_services.App())
        controls.ThumbOffsetY = app->Settings.Value("pb_pagethumb_selection_color").trimmed().isEmpty() ? 1 : 2;
    controls.FooterPBPage = FooterPBPage;
    controls.FooterDVDPage = FooterDVDPage;
    controls.FooterPrintsPage = FooterPrintsPage;
    controls.FooterProductsPage = FooterProductsPage;
    controls.PageCountSelectCB = PageCountSelectCB;
    controls.PrintOrientationCombo = PrintOrientationCombo;
    controls.OstrevoDropDownButton = OstrevoDropDownButton;
    // The editor shows the object page of the selected element; the page's tabs follow it.
    controls.ObjectPagesPanel = ObjectPagesPanel;
    controls.ObjectPage = ObjectPagesPanel->widget(0);
    controls.CuttingPage = ObjectPagesPanel->widget(1);
    controls.TextPage = ObjectPagesPanel->widget(2);
    controls.ObjectTabButton = ObjectTabButton;
    controls.CuttingTabButton = CuttingTabButton;
    controls.TextTabButton = TextTabButton;
    return controls;
}

QWidget* TFramePhotoBook::CreatePageEditorFrame(TPageEditor* editor, const QByteArray& className)
{
    QWidget* frame = MakePageEditorFrame(className, ScrollBox);
    if (frame == nullptr)
        throw std::runtime_error(UnknownEditorText(className).toStdString());
    SetAlign(frame, alClient);
    BindPageEditor(editor);
    if (auto* editorFrame = dynamic_cast<TPageEditorFrame*>(frame))
        editorFrame->Attach(editor);
    else
        editor->SetFrame(frame);
    return frame;
}

// What the controller asks of the page (fonts, page editors' frames, the tool column, menus) and
// the page's own program parts.
void TFramePhotoBook::BindEditorCallbacks()
{
    InstallEditorHooks();
    BindToolColumn();
    BuildPictureMenu();
    // The designer's hint over a text whose end does not fit its frame.
    ProductDesigner->LabelArea_WarningHint = TranslateText(
        "Warning: Your text has been cut off. Increase the size of the text box or check your text.");
    ActionToggleSnapOnlyWithinOwnPrintDef = new QAction(TranslateText("Unilateral guide allowed."), this);
    ActionToggleSnapOnlyWithinOwnPrintDef->setObjectName(QStringLiteral("ActionToggleSnapOnlyWithinOwnPrintDef"));
    ActionToggleSnapOnlyWithinOwnPrintDef->setCheckable(true);
    ActionToggleSnapOnlyWithinOwnPrintDef->setChecked(true);
    connect(ActionToggleSnapOnlyWithinOwnPrintDef, &QAction::triggered, this, [this] {
        Guarded("TFramePhotoBook.ActionToggleSnapOnlyWithinOwnPrintDefExecute",
                [this] { ActionToggleSnapOnlyWithinOwnPrintDefExecute(); });
    });
}

// The editor's keys act where the customer works: the clipboard keys in the designer, Ctrl+A,
// F5 and Ctrl+O in the picture view, F5 in the folder tree, the rest in the page's window.
void TFramePhotoBook::AttachEditorKeys()
{
    TEditorActions& actions = m_editor->Actions();
    actions.AttachToView(TActionShortcutScope::Designer, ProductDesigner);
    actions.AttachToView(TActionShortcutScope::PictureView, MyPicImageView);
    actions.AttachToView(TActionShortcutScope::FolderTree, MyPicTreeView);
    actions.AttachToWindow(this);
    for (QShortcut* key : findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        key->setEnabled(true);
    m_keysAttached = true;
}

void TFramePhotoBook::ActionToggleSnapOnlyWithinOwnPrintDefExecute()
{
    // The action's own check mark has already flipped with the click.
    ProductDesigner->SnapOnlyWithinOwnPrintDef = !ProductDesigner->SnapOnlyWithinOwnPrintDef;
}

void TFramePhotoBook::DetachEditorKeys()
{
    TEditorActions& actions = m_editor->Actions();
    for (QWidget* widget : {static_cast<QWidget*>(ProductDesigner), static_cast<QWidget*>(MyPicImageView),
                            static_cast<QWidget*>(MyPicTreeView), static_cast<QWidget*>(this)})
        actions.DetachFrom(widget);
    for (QShortcut* key : findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        key->setEnabled(false);
    m_keysAttached = false;
}

void TFramePhotoBook::BuildPicturePage()
{
    // The photos: the folder tree above the pictures of its selected folder, which are dragged
    // onto the pages.
    QWidget* page = m_contentPages[size_t(pbbPictures)];
    // Above them the picture source (the application's source menu) and the grouping of the
    // pictures (the application's grouping menu).
    auto* sourceBar = new TECPanel(page);
    sourceBar->setObjectName(QStringLiteral("PictureSourcePanel"));
    SetBounds(sourceBar, QRect(0, 0, page->width(), 30));
    SetAlign(sourceBar, alTop);
    FolderButton = new QToolButton(sourceBar);
    FolderButton->setObjectName(QStringLiteral("FolderButton"));
    FolderButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FolderButton->setPopupMode(QToolButton::InstantPopup);
    SetBounds(FolderButton, QRect(2, 2, 130, 26));
    SortingDropDownButton = new QToolButton(sourceBar);
    SortingDropDownButton->setObjectName(QStringLiteral("SortingDropDownButton"));
    SortingDropDownButton->setPopupMode(QToolButton::InstantPopup);
    SortingDropDownButton->setText(TranslateCaption("None"));
    SetBounds(SortingDropDownButton, QRect(136, 2, 120, 26));
    TWOCApp* app = m_services.App();
    if (app != nullptr) {
        app->BuildSourceMenu(FolderButton);
        if (app->DataModule)
            SortingDropDownButton->setMenu(app->DataModule->GroupButtonPopup);
    }
    MyPicTreeView = new TWOCShellTreeView(page);
    MyPicTreeView->setObjectName(QStringLiteral("MyPicTreeView"));
    // A photo dragged across the tree opens the folder it rests on; no menu of the desktop.
    MyPicTreeView->SetAutoExpandNodesOnDragOver(true);
    MyPicTreeView->AutoContextMenus = false;
    auto* treeMenu = new QMenu(this);
    treeMenu->setObjectName(QStringLiteral("TreeViewPopupMenu"));
    MyPicTreeView->MenuItemRefresh = treeMenu->addAction(TranslateText("Refresh"));
    MyPicTreeView->MenuItemRefresh->setObjectName(QStringLiteral("RefreshMenu"));
    MyPicTreeView->SetPopupMenu(treeMenu);
    MyPicTreeView->ConnectMenuItems();
    SetBounds(MyPicTreeView, QRect(0, 30, page->width(), 220));
    SetAlign(MyPicTreeView, alTop);
    auto* splitter = new TECSplitter(page);
    m_folderSplitter = splitter;
    splitter->setObjectName(QStringLiteral("MyPicSplitter"));
    splitter->SetStyle(PickStyle("splitter", "Standard", "Standard"));
    SetBounds(splitter, QRect(0, 250, page->width(), 4));
    SetAlign(splitter, alTop);
    // Above the photos the bar that offers to turn the photos whose camera says how to (the
    // bar shows and hides this panel).
    InfoBarPlaceholderPanel = new TECPanel(page);
    InfoBarPlaceholderPanel->setObjectName(QStringLiteral("InfoBarPlaceholderPanel"));
    SetBounds(InfoBarPlaceholderPanel, QRect(0, 254, page->width(), 0));
    SetAlign(InfoBarPlaceholderPanel, alTop);
    InfoBarPlaceholderPanel->hide();
    // At the foot the photos go into the product: the selected ones (all without a selection),
    // or all of them. The editor's actions run them (BindToolColumn).
    // The content box keeps its width: the page's own is not laid out yet.
    const int pageWidth = ContentBox->width();
    auto* addPanel = new TECPanel(page);
    addPanel->setObjectName(QStringLiteral("AddImagesPanel"));
    SetBounds(addPanel, QRect(0, page->height() - 38, pageWidth, 38));
    SetAlign(addPanel, alBottom);
    const int buttonWidth = (pageWidth - 12) / 2;
    AddImagesButton = new TECButton(addPanel);
    AddImagesButton->setObjectName(QStringLiteral("AddImagesButton"));
    AddImagesButton->SetStyle(PickStyle("button", "Green", "Grey"));
    SetBounds(AddImagesButton, QRect(4, 4, buttonWidth, 30));
    SelectAllImagesButton = new TECButton(addPanel);
    SelectAllImagesButton->setObjectName(QStringLiteral("SelectAllImagesButton"));
    SelectAllImagesButton->SetStyle(PickStyle("button", "Grey", "Bottom_Blank"));
    SetBounds(SelectAllImagesButton, QRect(8 + buttonWidth, 4, buttonWidth, 30));
    // Under the photos the slider that zooms them (the lab may switch it off: active_zoom_slider)
    // and how many photos the buttons take.
    auto* zoomPanel = new TECPanel(page);
    zoomPanel->setObjectName(QStringLiteral("ImageViewZoomPanel"));
    SetBounds(zoomPanel, QRect(0, page->height() - 38 - 26, pageWidth, 26));
    SetAlign(zoomPanel, alBottom);
    ImageViewZoomSlider = new TECZoomSlider(zoomPanel);
    ImageViewZoomSlider->setObjectName(QStringLiteral("ImageViewZoomSlider"));
    ImageViewZoomSlider->SetStyle(PickStyle("panel", "SliderTrack", "Standard"));
    ImageViewZoomSlider->SetButtonStyle(PickStyle("button", "SliderThumb", "Grey"));
    SetBounds(ImageViewZoomSlider, QRect(8, 4, 160, 18));
    SelectionCountLabel = new TECLabel(zoomPanel);
    SelectionCountLabel->setObjectName(QStringLiteral("SelectionCountLabel"));
    SelectionCountLabel->SetStyle(PickStyle("label", "Standard", "Standard"));
    SetBounds(SelectionCountLabel, QRect(176, 3, pageWidth - 184, 20));
    MyPicImageView = new TImageViewEx(page);
    MyPicImageView->setObjectName(QStringLiteral("MyPicImageView"));
    SetAlign(MyPicImageView, alClient);
    // In place of the folders, the pictures other programs handed over.
    ImportPage = new TECPanel(page);
    ImportPage->setObjectName(QStringLiteral("ImportPage"));
    SetAlign(ImportPage, alClient);
    ImportPage->hide();
    ImportImageView = new TClipboardImageView(ImportPage, *this);
    ImportImageView->setObjectName(QStringLiteral("ImportImageView"));
    SetAlign(ImportImageView, alClient);
    ImportImageView->SetDragBehaviour(dbStartPhotoFileDragObject);
    ImportImageView->SetFileUsageMarks(true);
    // The Delete key takes the selected pictures out of the picture clipboard; the view then
    // shows what is left.
    ImportImageView->MayDeleteImages = true;
    ImportImageView->OnBeforeDelete = [this](TImageView*, bool&) {
        Guarded("TFramePhotoBook.ImportImageViewBeforeDelete",
                [this] { RemoveSelectedExternalPictures(*static_cast<TClipboardImageView*>(ImportImageView)); });
    };
    ImportImageView->OnAfterDelete = [this](TImageView*) {
        Guarded("TFramePhotoBook.ImportImageViewAfterDelete",
                [this] { ShowExternalPictures(*static_cast<TClipboardImageView*>(ImportImageView)); });
    };
    if (app != nullptr)
        ImportImageView->SetFormatSet(QString::fromUtf8(app->GetImageFormatSet()));
    // The slider zooms the pictures shown.
    m_pictureZoomTarget = new TECZoomTarget(this, [this](double zoom) {
        MyPicImageView->SetZoom(zoom);
        ImportImageView->SetZoom(zoom);
    });
    ImageViewZoomSlider->SetImageViewer(m_pictureZoomTarget);
    // Pressing a photo and moving the mouse drags it onto the pages; a press beside the photos
    // still draws the selection band.
    MyPicImageView->SetDragBehaviour(dbStartPhotoFileDragObject);
    // Photos already placed in the product carry the used mark; the hint names their pages.
    MyPicImageView->SetFileUsageMarks(true);
    if (app != nullptr)
        MyPicImageView->SetFormatSet(QString::fromUtf8(app->GetImageFormatSet()));
    MyPicTreeView->SetImageView(MyPicImageView);
    if (app != nullptr)
        app->AddRotationBar(InfoBarPlaceholderPanel, MyPicImageView);
    // Both take the common thumbnail look (its arrangement is the one the grouping needs).
    for (TImageViewEx* view : {MyPicImageView, ImportImageView}) {
        TPlainThumbnailView look(*view);
        SetupThumbnailImageView(&look, [this] { ImageViewZoomSlider->ApplyZoom(); }, false);
    }
    // Alt and a click open the large preview, which then follows the selection.
    MyPicImageView->OnMouseDown = [this](TImageView* view, Qt::MouseButton button, Qt::KeyboardModifiers keys, int, int) {
        if (m_editor != nullptr)
            Guarded("TFramePhotoBook.PictureViewMouseDown", [&] { m_editor->PictureViewMouseDown(view, button, keys); });
    };
    MyPicImageView->OnSelectionChanged = [this](TImageView*) {
        if (m_editor != nullptr)
            Guarded("TFramePhotoBook.UpdateImagePreview", [this] { m_editor->UpdateImagePreview(); });
    };
}

void TFramePhotoBook::BuildPictureMenu()
{
    using A = TEditorAction;
    TEditorActions& actions = m_editor->Actions();
    ThumbPopupMenu = new QMenu(this);
    ThumbPopupMenu->setObjectName(QStringLiteral("ThumbPopupMenu"));
    ThumbPopupMenu->addActions({actions.Action(A::ActionInsertSelectedPictures), actions.Action(A::ActionSelectAllThumbs)});
    // The lab may let the customer's own picture be a page's background (shown only then).
    ThumbPopupMenu->addActions(
        {actions.Action(A::ActionTransferPicToBkGnd), actions.Action(A::ActionTransferPicToBkGndToAll)});
    RemoveSelectedMenuItem = ThumbPopupMenu->addAction(TranslateCaption("Remove selected pictures"));
    RemoveSelectedMenuItem->setObjectName(QStringLiteral("RemoveSelectedMenuItem"));
    // The view's own Delete key does the same; the menu only names it.
    RemoveSelectedMenuItem->setShortcut(QKeySequence(Qt::Key_Delete));
    RemoveSelectedMenuItem->setShortcutContext(Qt::WidgetShortcut);
    ThumbPopupMenu->addAction(actions.Action(A::ActionTVShowPreview));
    ThumbPopupMenu->addSeparator();
    ViewMenuItem = ThumbPopupMenu->addMenu(TranslateCaption("View"));
    ViewMenuItem->setObjectName(QStringLiteral("ViewMenuItem"));
    GroupingMenuItem = ThumbPopupMenu->addMenu(TranslateCaption("Grouping"));
    GroupingMenuItem->setObjectName(QStringLiteral("GroupingMenuItem"));
    ThumbPopupMenu->addAction(actions.Action(A::ActionRefreshThumbs));
    if (TBaseImageTransformations* turns = FindBaseImageTransformations()) {
        ThumbPopupMenu->addSeparator();
        ThumbPopupMenu->addActions({turns->ActionRotateLeft, turns->ActionRotateRight, turns->ActionAutoRotate});
    }
    connect(RemoveSelectedMenuItem, &QAction::triggered, this,
            [this] { Guarded("TFramePhotoBook.DeleteSelectedImagesExecute", [this] { DeleteSelectedImagesExecute(); }); });
    for (TImageViewEx* view : {MyPicImageView, ImportImageView}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            Guarded("TFramePhotoBook.ThumbPopupMenu", [&] {
                ThumbPopupMenuPopup(view == ImportImageView);
                ThumbPopupMenu->popup(view->mapToGlobal(at));
            });
        });
    }
}

void TFramePhotoBook::ThumbPopupMenuPopup(bool onClipboard)
{
    // The editor's entries as the right click's selection allows them.
    m_editor->UpdateActions();
    RemoveSelectedMenuItem->setVisible(onClipboard);
    RemoveSelectedMenuItem->setEnabled(onClipboard && ImportImageView->GetSelectedCount() > 0);
    if (TBaseImageTransformations* turns = FindBaseImageTransformations())
        turns->UpdateRotateActions();
    const TWOCApp* app = m_services.App();
    const TPrjComps* shared = app != nullptr && app->DataModule ? app->DataModule.get() : nullptr;
    CopySharedMenu(shared != nullptr ? shared->ViewPopup : nullptr, ViewMenuItem);
    CopySharedMenu(shared != nullptr ? shared->GroupButtonPopup : nullptr, GroupingMenuItem);
    ViewMenuItem->menuAction()->setVisible(!ViewMenuItem->isEmpty());
    GroupingMenuItem->menuAction()->setVisible(!GroupingMenuItem->isEmpty());
}

void TFramePhotoBook::DeleteSelectedImagesExecute()
{
    // As the Delete key: out of the picture clipboard, then the view shows what is left.
    if (ImportImageView->isVisible())
        ImportImageView->DeleteSelected();
}

void TFramePhotoBook::RefreshClipboardView()
{
    TWOCApp* app = m_services.App();
    const bool available = app != nullptr && IsImageClipboardAvailable(*app);
    if (available)
        ShowExternalPictures(*static_cast<TClipboardImageView*>(ImportImageView));
    // The source menu's third entry is the picture clipboard.
    if (QMenu* sources = FolderButton->menu(); sources != nullptr && sources->actions().size() == 3)
        sources->actions()[2]->setVisible(available);
}

void TFramePhotoBook::ShowPictureSource()
{
    TWOCApp* app = m_services.App();
    if (app == nullptr)
        return;
    app->UpdateSourceButton(FolderButton);
    // The clipboard while the tree's root was changed elsewhere (the clipboard chosen as the
    // source), the folders while it is the desktop or the home folder.
    ITreeViewServer* server = app->GetTreeViewServer();
    if (server == nullptr)
        return;
    bool clipboard = m_clipboardShown;
    if (server->IsRootDesktop() || server->IsRootHomeFolder())
        clipboard = false;
    else if (server->IsRootChangedElsewhere())
        clipboard = true;
    m_clipboardShown = clipboard;
    MyPicTreeView->setVisible(!clipboard);
    m_folderSplitter->setVisible(!clipboard);
    MyPicImageView->setVisible(!clipboard);
    ImportPage->setVisible(clipboard);
    Realign(m_contentPages[size_t(pbbPictures)]);
    TImageViewEx* shown = clipboard ? static_cast<TImageViewEx*>(ImportImageView) : MyPicImageView;
    // The editor's picture actions (add, select all, preview) act on the pictures shown.
    m_editor->SetPictureSource(shown);
    app->SetActiveImageView(shown);
    if (clipboard)
        ShowExternalPictures(*static_cast<TClipboardImageView*>(ImportImageView));
}

void TFramePhotoBook::UpdateGroupingCaption()
{
    TWOCApp* app = m_services.App();
    const QByteArray caption = app != nullptr && app->DataModule ? app->DataModule->GetGroupCriterionCaption() : QByteArray();
    SortingDropDownButton->setText(caption.isEmpty() ? TranslateCaption("None") : QString::fromUtf8(caption));
}

void TFramePhotoBook::ShowPictureFolderOf(const TMultiPageDef* document)
{
    if (MyPicTreeView == nullptr)
        return;
    const QString folder = FirstPictureFolder(document);
    TWOCApp* app = m_services.App();
    try {
        // The page's tree is the application's folder tree from now on: it opens the folder the
        // customer chose last, else the pictures folder (and its making tells the trees the
        // program's own folders).
        if (app != nullptr)
            app->RegisterTreeView(MyPicTreeView, true);
    } catch (const std::exception& error) {
        LogMessage(QByteArray("The photos tab's tree: ") + error.what());
    }
    // Photos among the program's own folders are not the customer's: the photos tab stays on the
    // customer's folder; a document the lab ships shows its own photos.
    if (folder.isEmpty() ||
        IsInsideHiddenFolders(folder, TWOCShellTreeView::ProgramFolders, TWOCShellTreeView::SampleFolders))
        return;
    try {
        if (IsInsideHiddenFolders(folder, TWOCShellTreeView::ProgramFolders, {})) {
            // The lab's own photos of a shipped document: shown here, but no choice of the
            // customer's, so not remembered (every other page's tree would open deep in the
            // program's folder).
            auto reporting = std::exchange(MyPicTreeView->OnFolderSelected, nullptr);
            const auto restore = qScopeGuard([&] { MyPicTreeView->OnFolderSelected = std::move(reporting); });
            MyPicTreeView->SelectPath(folder);
        } else if (app == nullptr || !app->ShowFolderInTree(folder)) {
            // Through the application's folder tree, which remembers the folder: the wizard and
            // the other pages with a tree open it next.
            MyPicTreeView->SelectPath(folder);
        }
    } catch (const std::exception& error) {
        // The pictures still show when the tree cannot reach their folder.
        LogMessage(QByteArray("The photos tab's tree: ") + error.what());
    }
    MyPicImageView->SetFolder(folder);
}

void TFramePhotoBook::BuildDVDFooter(int width)
{
    FooterDVDPage = MakeFooterPage("FooterDVDPage");
    DVDPreviousPageButton = MakeIconButton(FooterDVDPage, "DVDPreviousPageButton", "ArrowLeft", QRect(0, 2, 40, 32));
    DVDNextPageButton = MakeIconButton(FooterDVDPage, "DVDNextPageButton", "ArrowRight", QRect(44, 2, 40, 32));
    DVDPreviousPageButton->OnClick = [this](QObject*) {
        Guarded("TFramePhotoBook.PreviousPageButtonClick", [this] { PreviousPageButtonClick(); });
    };
    DVDNextPageButton->OnClick = [this](QObject*) {
        Guarded("TFramePhotoBook.NextPageButtonClick", [this] { NextPageButtonClick(); });
    };
    DVDZoomSlider = new TECZoomSlider(FooterDVDPage);
    DVDZoomSlider->setObjectName(QStringLiteral("DVDZoomSlider"));
    DVDZoomSlider->SetStyle(PickStyle("panel", "SliderTrack", "Standard"));
    DVDZoomSlider->SetButtonStyle(PickStyle("button", "SliderThumb", "Grey"));
    SetBounds(DVDZoomSlider, QRect(96, 9, 110, 18));
    DVDZoomSlider->hide();
    m_dvdZoomTarget = new TECZoomTarget(this, [this](double zoom) {
        if (auto* content = dynamic_cast<TDVDContentEditor*>(m_editor->FindPageEditor("TDVDContentEditor")))
            if (content->View != nullptr)
                content->View->SetZoom(zoom);
    });

    DVDControlsPanel = new TECPanel(FooterDVDPage);
    DVDControlsPanel->setObjectName(QStringLiteral("DVDControlsPanel"));
    SetBounds(DVDControlsPanel, QRect(216, 0, 340, 36));
    DVDControlsPanel->hide();
    DVDImageOrderPanel = new TECPanel(DVDControlsPanel);
    DVDImageOrderPanel->setObjectName(QStringLiteral("DVDImageOrderPanel"));
    SetBounds(DVDImageOrderPanel, QRect(0, 0, 84, 36));
    DVDImageUpButton = MakeIconButton(DVDImageOrderPanel, "DVDImageUpButton", "ArrowUp", QRect(0, 2, 40, 32));
    DVDImageUpButton->setToolTip(TranslateText("Move up"));
    DVDImageDownButton = MakeIconButton(DVDImageOrderPanel, "DVDImageDownButton", "ArrowDown", QRect(44, 2, 40, 32));
    DVDImageDownButton->setToolTip(TranslateText("Move down"));
    // They run the editor's DVD order actions (BindToolColumn).
    DVDPictureCountLabel = new TECLabel(DVDControlsPanel);
    DVDPictureCountLabel->setObjectName(QStringLiteral("DVDPictureCountLabel"));
    DVDPictureCountLabel->SetStyle(PickStyle("label", "BG01_Text", "Standard"));
    SetBounds(DVDPictureCountLabel, QRect(96, 8, 100, 22));
    DVDOverallTimeLabel = new TECLabel(DVDControlsPanel);
    DVDOverallTimeLabel->setObjectName(QStringLiteral("DVDOverallTimeLabel"));
    DVDOverallTimeLabel->SetStyle(PickStyle("label", "BG01_Text", "Standard"));
    SetBounds(DVDOverallTimeLabel, QRect(200, 8, 140, 22));

    DVDPreviewButton = MakePreviewButton(FooterDVDPage, "DVDPreviewButton", width);
}

void TFramePhotoBook::BuildPrintsFooter(int width)
{
    FooterPrintsPage = MakeFooterPage("FooterPrintsPage");
    PrintOrientationCombo = new TECComboBox(FooterPrintsPage);
    PrintOrientationCombo->setObjectName(QStringLiteral("PrintOrientationCombo"));
    SetBounds(PrintOrientationCombo, QRect(0, 6, 140, 24));
    connect(PrintOrientationCombo, &QComboBox::activated, this, [this] {
        Guarded("TFramePhotoBook.PrintOrientationComboChange", [this] { PrintOrientationComboChange(); });
    });
    SaveCollageButton = new TECButton(FooterPrintsPage);
    SaveCollageButton->setObjectName(QStringLiteral("SaveCollageButton"));
    SaveCollageButton->SetStyle(PickStyle("button", "Grey", "Standard"));
    SaveCollageButton->SetCaption(WideToUtf8(TranslateText("Save collage")));
    SetBounds(SaveCollageButton, QRect(width - 260, 2, 128, 32));
    SetAnchors(SaveCollageButton, akRight | akTop);
    SaveCollageButton->OnClick = [this](QObject*) {
        Guarded("TFramePhotoBook.SaveCollageButtonClick",
                [this] { m_editor->Actions().Action(TEditorAction::ActionSave)->trigger(); });
    };
    PrintsPreviewButton = MakePreviewButton(FooterPrintsPage, "PrintsPreviewButton", width);
}

// A designed product's footer: its preview, beside the page steps and the zoom box it takes over
// from the photo book's footer (its choices stand in the band below the title, saving is the tool
// column's).
void TFramePhotoBook::BuildProductsFooter(int width)
{
    FooterProductsPage = MakeFooterPage("FooterProductsPage");
    ProductsPreviewButton = MakePreviewButton(FooterProductsPage, "ProductsPreviewButton", width);
}

void TFramePhotoBook::PlacePageSteps()
{
    // A designed product's pages are stepped through and zoomed as a book's: the controls go to
    // the footer the controller shows, at the same place.
    QWidget* footer = FooterProductsPage->isVisibleTo(RightFooterPagePanel) ? FooterProductsPage : FooterPBPage;
    for (QWidget* control : std::initializer_list<QWidget*>{PreviousPageButton, PageNameLabel, NextPageButton, ZoomCB}) {
        if (control->parentWidget() == footer)
            continue;
        const QRect place = control->geometry();
        control->setParent(footer);
        SetBounds(control, place);
        control->show();
    }
}

// Every footer's "Preview", at its right end (`right`).
TECButton* TFramePhotoBook::MakePreviewButton(QWidget* footer, const char* name, int right)
{
    auto* button = new TECButton(footer);
    button->setObjectName(QLatin1String(name));
    button->SetStyle(PickStyle("button", "Green", "Standard"));
    button->SetCaption(WideToUtf8(TranslateText("Preview")));
    SetBounds(button, QRect(right - 124, 2, 124, 32));
    SetAnchors(button, akRight | akTop);
    button->OnClick = [this](QObject*) { Guarded("TFramePhotoBook.PreviewButtonClick", [this] { ShowPreview(); }); };
    return button;
}

QWidget* TFramePhotoBook::MakeFooterPage(const char* name)
{
    auto* footer = new QWidget(RightFooterPagePanel);
    footer->setObjectName(QLatin1String(name));
    SetBounds(footer, QRect(QPoint(0, 0), RightFooterPagePanel->size()));
    SetAnchors(footer, akLeft | akRight | akTop | akBottom);
    footer->hide();
    return footer;
}

void TFramePhotoBook::PrintOrientationComboChange()
{
    m_editor->ApplyPrintOrientation();
}

void TFramePhotoBook::BindPageEditor(TPageEditor* editor)
{
    if (auto* content = dynamic_cast<TDVDContentEditor*>(editor)) {
        content->CountLabel = DVDPictureCountLabel;
        content->TimeLabel = DVDOverallTimeLabel;
        content->OnShowDVDControls = [this](bool visible) { ShowDVDControls(visible); };
    } else if (auto* theme = dynamic_cast<TDVDThemeEditor*>(editor)) {
        theme->OnHideDVDControls = [this] { ShowDVDControls(false); };
    }
}

void TFramePhotoBook::ShowDVDControls(bool visible)
{
    DVDControlsPanel->setVisible(visible);
    DVDZoomSlider->setVisible(visible);
    // The slider zooms the picture page's view while it shows.
    DVDZoomSlider->SetImageViewer(visible ? m_dvdZoomTarget : nullptr);
}

void TFramePhotoBook::MoveDVDImages(bool up)
{
    // The picture page's own handlers move its view's selected pictures.
    auto* content = dynamic_cast<TDVDContentEditor*>(m_editor->FindPageEditor("TDVDContentEditor"));
    if (content == nullptr || m_editor->ShownPageEditor() != content)
        return;
    auto* frame = dynamic_cast<TDVDContentFrame*>(content->Frame);
    if (frame == nullptr || frame->ContentImageView == nullptr)
        return;
    if (up)
        frame->upButtonClick();
    else
        frame->downButtonClick();
}

TFramePhotoBook::~TFramePhotoBook()
{
    EndRenderer();
    MyPicImageView->OnMouseDown = nullptr;
    MyPicImageView->OnSelectionChanged = nullptr;
    if (ProductPanel().FirstPanel == CustomizerPanel)
        ProductPanel().DetachPanel();
    // A relayout of the band still queued finds no band: it may run while the page's children
    // go (a thread's end serves the queued calls).
    delete CustomizerBand;
    CustomizerBand = nullptr;
    if (GetAutoSaveDocument() == m_autoSave.get())
        SetAutoSaveDocument(nullptr);
    if (m_ownsEditor) {
        delete m_editor;
        return;
    }
    // A controller made by another creator outlives the page: it forgets the page's controls
    // and the links it made to its designer and page strip (a page made later binds its own).
    if (CurrentPhotoBookBase() == m_editor && m_editor != nullptr) {
        if (m_editor->PageControls().Frame == this) {
            m_editor->AttachPageControls({});
            m_editor->SetDesignerLink(nullptr);
            m_editor->SetPageThumbsLink(nullptr);
        }
        if (QWidget* source = m_editor->PictureSource(); source != nullptr && (source == this || isAncestorOf(source)))
            m_editor->SetPictureSource(nullptr);
        ForgetEditorHooks();
    }
}

// ---- Page entry and the shown page ----

void TFramePhotoBook::EnterPage(int reason)
{
    // Saving the old document's page may ask the user; a file opened from there (a second
    // start's) waits: the load under way takes the product active when the question ends.
    if (m_editor->IsLoadingDocument())
        return;
    TActiveProductInfo& active = ActiveProductInfo();
    const auto state = [&active] {
        return TBoundProduct{active.Product, active.CartItem, active.DocumentFile, active.NewDocument};
    };
    // The designer shows the bound document's first page.
    const auto showFirstPage = [this] {
        static_cast<TECProductDesigner*>(ProductDesigner)->SetStyle(m_editor->DesignerStyle().toUtf8());
        ShowPictureFolderOf(m_editor->FDocument.get());
        if (m_editor->FDocument && m_editor->FDocument->Pages.Count() > 0) {
            m_editor->PageThumbSelect(0, m_editor->PageZoom(), true);
            const QSignalBlocker quiet(PageThumbView);
            if (PageThumbView->count() > 0)
                PageThumbView->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        }
    };
    if (reason == kEntryCatalogueReloaded && m_bound && m_editor->IsInitialized()) {
        // The catalogue was read again: the editor binds its product anew (the views let go of
        // the pages the new binding frees), or closes when the product left the catalogue (the
        // page then goes to the start page).
        if (m_editor->FDocument)
            m_editor->DisconnectViews();
        const bool stays = m_editor->ProductDataChanged(this, reason, true);
        m_bound.reset();
        if (!stays)
            return;
        m_bound = state();
        showFirstPage();
    } else if (reason == kEntrySettingsChanged) {
        // The settings may have changed the picture types the program reads.
        ApplyImageFormatSet();
    }
    const bool anything = active.Product != nullptr || active.CartItem != nullptr || !active.DocumentFile.isEmpty();
    // A cart item's declined changes gave it back its document: the views take it anew.
    TBaseProducts& panel = ProductPanel();
    const bool restored = panel.DocumentRestored() && ActiveProductInfo().CartItem == panel.Item;
    panel.ForgetDocumentRestored();
    const bool rebind = anything && (!m_bound || !(*m_bound == state()) || restored);
    if (rebind) {
        m_editBegunFor = nullptr;
        // The designer and the page strip let go of the old document's pages (the strip's worker
        // still renders them) before the load frees them.
        if (m_editor->FDocument)
            m_editor->DisconnectViews();
        // Bound only once the document loaded: a failed load is tried again on the next entry.
        // The load names the product the document belongs to, so the state is taken after it.
        m_bound.reset();
        m_editor->Init(true, true);
        m_bound = state();
        // The designer takes the look of the product kind the load decided on.
        showFirstPage();
    }
    const TProductItem* product = active.Product;
    const bool designed = m_editor->IsDesignedProduct();
    PageThumbViewPanel->setVisible(m_editor->IsPhotoBook()
                                   || (designed && m_editor->FDocument && m_editor->FDocument->Pages.Count() >= 2));
    PlaceDesigner();
    // A book's formats are chosen in the wizard; any other product shows its choices here.
    ShowProductChoices(!m_editor->IsPhotoBook() && m_editor->FDocument ? active.Product : nullptr);
    UpdateProductCaption();
    UpdatePriceDisplay();
    RefreshTabs();
    if (rebind && product != nullptr)
        ApplyTabOverrides(product->GetTabOverrides());
    // The controller's part of showing the page: its first activation after a bind, its
    // auto-save afterwards.
    if (m_editor->FDocument)
        m_editor->ActivateEditor();
    PlacePageSteps();
    UpdatePageControls();
    // A book's sizes are chosen by page count only under the page-count price model.
    PageCountSelectCB->setVisible(m_editor->IsPhotoBook() && m_editor->PriceModel() == 1);
    if (!m_keysAttached)
        AttachEditorKeys();
    // The designer's menus exist once the editor set up its view.
    if (QMenu* common = ProductDesigner->Common_PopupMenu;
        common != nullptr && !common->actions().contains(ActionToggleSnapOnlyWithinOwnPrintDef)) {
        common->addSeparator()->setObjectName(QStringLiteral("GuideSeparator"));
        common->addAction(ActionToggleSnapOnlyWithinOwnPrintDef);
    }
    // The photos tab: the source the application's tree shows, the clipboard's pictures, the
    // grouping in use.
    ShowPictureSource();
    RefreshClipboardView();
    UpdateGroupingCaption();
    // The lab may do without the picture view's zoom.
    const TWOCApp* app = m_services.App();
    const bool zoomOff = app != nullptr && app->Settings.Value("active_zoom_slider") == "0";
    ImageViewZoomSlider->setVisible(!zoomOff);
    ImageViewZoomSlider->setEnabled(!zoomOff);
}

bool TFramePhotoBook::PanelEditsActiveItem() const
{
    const TCartItemData* item = ActiveProductInfo().CartItem;
    return !m_editor->IsPhotoBook() && m_editor->FDocument && item != nullptr && item == ProductPanel().Item
           && ProductPanel().FirstPanel == CustomizerPanel;
}

void TFramePhotoBook::ShowProductChoices(TProductItem* product)
{
    TBaseProducts& panel = ProductPanel();
    // Only a product below its product level, or a document with parameters, has choices to offer.
    const TMultiPageDef* document = m_editor->FDocument.get();
    const bool parameters = document != nullptr && document->ParamDeclarations
                            && document->ParamDeclarations->CountUIParams() > 0;
    const bool choices = product != nullptr && (product->Level >= 2 || parameters);
    // The panel's own cart item (a product chosen from the products or the cart, or a product file
    // opened) is edited with its quantity.
    const TCartItemData* item = ActiveProductInfo().CartItem;
    const bool edited = product != nullptr && item != nullptr && item == panel.Item;
    if (!choices && !edited) {
        if (panel.FirstPanel == CustomizerPanel)
            panel.SetParameterPanelCount(0);
        CustomizerPanel->hide();
        QuantityPanel->hide();
        NextProductButton->hide();
        LayoutToolColumn();
        LayoutProductChoices();
        return;
    }
    if (panel.FirstPanel != CustomizerPanel) {
        panel.DetachPanel();
        panel.AttachPanel(CustomizerPanel, CustomizerLabel, CustomizerCombo, ProductDesigner, QuantityCombo, m_editor);
        panel.PageControl = this;
        // The price line names the price of the quantity chosen.
        panel.QuantityCallback = [this] { UpdatePriceDisplay(); };
    }
    if (edited && m_editBegunFor != item) {
        m_editBegunFor = item;
        panel.BeginEdit();
    }
    if (choices) {
        panel.SelectedPage = std::max(0, m_editor->GetCurrentPageIndex());
        panel.FillProductCombos(product, 1);
        panel.RefillParameterCombos();
    } else {
        panel.SetParameterPanelCount(0);
        CustomizerPanel->hide();
    }
    QuantityPanel->setVisible(edited);
    NextProductButton->setVisible(edited);
    LayoutToolColumn();
    LayoutProductChoices();
}

void TFramePhotoBook::LayoutProductChoices()
{
    // The shown choices in their order: "CustomizerPanel", then "CustomizerPanel1", ...
    std::vector<std::pair<int, TECPanel*>> shown;
    const QString stem = CustomizerPanel->objectName();
    for (QObject* child : CustomizerBand->children()) {
        auto* choice = dynamic_cast<TECPanel*>(child);
        if (choice == nullptr || choice->isHidden())
            continue;
        shown.emplace_back(choice->objectName().mid(stem.size()).toInt(), choice);
    }
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Every label whole: the widest sets the width of all.
    int width = kChoiceMinWidth;
    for (const auto& [number, choice] : shown)
        if (const auto* label = choice->findChild<TECLabel*>())
            width = std::max(width, QFontMetrics(label->TextFont()).horizontalAdvance(label->WideCaption()) + kChoiceGap);
    const int room = std::max(CustomizerBand->width(), width);
    const int columns = std::max(1, room / width);
    // The band's width shared out evenly.
    width = room / columns;
    for (size_t i = 0; i < shown.size(); ++i) {
        TECPanel* choice = shown[i].second;
        const int row = int(i) / columns;
        const int column = int(i) % columns;
        SetBounds(choice, QRect(column * width, row * kChoiceHeight, width, kChoiceHeight));
        if (auto* label = choice->findChild<TECLabel*>())
            SetBounds(label, QRect(0, kChoiceLabelTop, width - kChoiceGap, kChoiceLabelHeight));
        if (auto* combo = choice->findChild<TECComboBox*>())
            SetBounds(combo, QRect(0, kChoiceComboTop, width - kChoiceGap, kChoiceComboHeight));
    }
    const int rows = (int(shown.size()) + columns - 1) / columns;
    const QRect band = CustomizerBand->geometry();
    SetBounds(CustomizerBand, QRect(band.left(), kBelowTitle, band.width(), rows * kChoiceHeight));
    CustomizerBand->setVisible(!shown.empty());
    PlaceDesigner();
}

void TFramePhotoBook::PlaceDesigner()
{
    const int top = CustomizerBand->isHidden() ? kBelowTitle : CustomizerBand->geometry().bottom() + 1;
    // Without the page strip the designer reaches down to the footer.
    const int bottom = (PageThumbViewPanel->isHidden() ? RightFooterPagePanel->y() : PageThumbViewPanel->y()) - 4;
    SetBounds(ScrollBox, QRect(ScrollBox->x(), top, ScrollBox->width(), std::max(0, bottom - top)));
}

void TFramePhotoBook::QueueChoicesLayout()
{
    if (m_choicesLayoutQueued)
        return;
    m_choicesLayoutQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, band = QPointer<QWidget>(CustomizerBand)] {
            if (band.isNull())
                return;
            m_choicesLayoutQueued = false;
            Guarded("TFramePhotoBook.LayoutProductChoices", [this] { LayoutProductChoices(); });
        },
        Qt::QueuedConnection);
}

void TFramePhotoBook::ShowEditorPage(int index)
{
    TMultiPageDef* document = m_editor->FDocument.get();
    TPageDef* page = document != nullptr && document->IsValidPageIndex(index) ? document->Pages.GetItem(index) : nullptr;
    if (m_editor->ShownPageEditor() == nullptr)
        ProductDesigner->SetPageDef(page, m_editor->SelectedPrintAreaIndex(), m_editor->RestoringSteps());
    UpdatePageControls();
    // A page of another size refits the designer.
    m_zoom->UpdateZoomList(true);
    FitDesignerContent();
    RefreshTabs();
    // The product choices follow the page shown.
    if (ProductPanel().FirstPanel == CustomizerPanel && !CustomizerPanel->isHidden())
        ProductPanel().SelectedPageChanged();
}

void TFramePhotoBook::UpdatePageControls()
{
    const TMultiPageDef* document = m_editor->FDocument.get();
    const int count = document != nullptr ? document->Pages.Count() : 0;
    const int index = m_editor->GetCurrentPageIndex();
    // The designer footer's steps follow their actions.
    DVDPreviousPageButton->setEnabled(index > 0 && index < count);
    DVDNextPageButton->setEnabled(index >= 0 && index < count - 1);
    DVDPreviewButton->setEnabled(count > 0);
    PageNameLabel->SetWideCaption(index >= 0 && index < count ? m_editor->PageThumbCaption(index) : QString());
    PreviewButton->setEnabled(count > 0);
    ProductsPreviewButton->setEnabled(count > 0);
    ZoomCB->setEnabled(count > 0);
}

void TFramePhotoBook::PreviousPageButtonClick()
{
    const int index = m_editor->GetCurrentPageIndex() - 1;
    if (!m_editor->FDocument || !m_editor->FDocument->IsValidPageIndex(index))
        return;
    m_editor->PageThumbSelect(index, m_editor->PageZoom(), true);
    const QSignalBlocker quiet(PageThumbView);
    PageThumbView->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TFramePhotoBook::NextPageButtonClick()
{
    const int index = m_editor->GetCurrentPageIndex() + 1;
    if (!m_editor->FDocument || !m_editor->FDocument->IsValidPageIndex(index))
        return;
    m_editor->PageThumbSelect(index, m_editor->PageZoom(), true);
    const QSignalBlocker quiet(PageThumbView);
    PageThumbView->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TFramePhotoBook::FrameResize()
{
    // The file name in the title is cut to the title's width; the price beside it shows where the
    // wider page makes room for it.
    PlaceTitlePrice(m_titlePrice);
    FitDesignerContent();
    if (m_editor->FDocument && m_editor->FDocument->IsValidPageIndex(m_editor->GetCurrentPageIndex()))
        m_zoom->UpdateZoomList(false);
    FitDesignerContent();
}

void TFramePhotoBook::FitDesignerContent()
{
    const QWidget* viewport = static_cast<QScrollArea*>(ScrollBox)->viewport();
    QSize size = viewport->size();
    if (GetAlign(ProductDesigner) != alClient)
        size = size.expandedTo(QSize(ProductDesigner->geometry().right() + 1, ProductDesigner->geometry().bottom() + 1));
    if (m_designerContent->size() != size)
        m_designerContent->resize(size);
}

bool TFramePhotoBook::eventFilter(QObject* watched, QEvent* event)
{
    // The product panel module adds, shows, hides and frees the band's choices as the product
    // and its choices change: the band is laid out anew once the event loop comes round.
    const QEvent::Type type = event->type();
    if (watched == CustomizerBand && (type == QEvent::ChildAdded || type == QEvent::ChildRemoved)) {
        if (type == QEvent::ChildAdded)
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
                child->installEventFilter(this);
        QueueChoicesLayout();
    } else if ((type == QEvent::Show || type == QEvent::Hide) && CustomizerBand != nullptr
               && watched->parent() == CustomizerBand) {
        QueueChoicesLayout();
    } else if (watched == CustomizerBand && type == QEvent::Resize
               && static_cast<QResizeEvent*>(event)->oldSize().width() != CustomizerBand->width()) {
        Guarded("TFramePhotoBook.LayoutProductChoices", [this] { LayoutProductChoices(); });
    }
    if (event->type() == QEvent::Resize) {
        if (watched == static_cast<QScrollArea*>(ScrollBox)->viewport())
            Guarded("TFramePhotoBook.FrameResize", [this] { FrameResize(); });
        else if (watched == ProductDesigner)
            Guarded("TFramePhotoBook.FitDesignerContent", [this] { FitDesignerContent(); });
        else if (watched == CartBackground)
            Guarded("TFramePhotoBook.LayoutToolColumn", [this] { LayoutToolColumn(); });
    }
    return QWidget::eventFilter(watched, event);
}

bool TFramePhotoBook::event(QEvent* event)
{
    const int type = int(event->type());
    if (type < QEvent::User)
        return QWidget::event(event);
    if (TPhotoFileChangedMessage* changed = AsPhotoFileChangedMessage(event)) {
        Guarded("TFramePhotoBook.PhotoFileChanged", [&] { m_editor->HandlePageMessage(*changed); });
        return true;
    }
    TWOCMessage* message = AsWOCMessage(event, type);
    if (message == nullptr)
        return QWidget::event(event);
    bool handled = true;
    Guarded("TFramePhotoBook.Message", [&] {
        switch (type) {
        case kPageRefreshMessage:
            EnterPage(int(message->WParam));
            break;
        case kCanLeavePageMessage:
        case kGoToCartQueryMessage:
            HidePreview();
            m_editor->HandlePageMessage(*message);
            break;
        case kPhotoBookSavedMessage:
        case kPageCreatedMessage:
            m_editor->HandlePageMessage(*message);
            break;
        case kPageShownMessage:
            RefreshTabs();
            break;
        case kLeavePageMessage:
            DetachEditorKeys();
            // Coming back is a new edit: the product panel copies the item as it is then.
            m_editBegunFor = nullptr;
            break;
        case kPictureImportMessage:
            RefreshClipboardView();
            break;
        case kViewGroupingChangedMessage:
            UpdateGroupingCaption();
            handled = false; // the picture views regroup themselves
            break;
        case kPictureSourceChangedMessage:
            if (const TWOCApp* app = m_services.App(); app != nullptr && app->CurrentPage == this)
                ShowPictureSource();
            break;
        case kPrintRowRefreshMessage: {
            // The product panel changed the bound item's product in place: the page stays bound
            // to the document it shows (no reload), with the new product's title and price.
            const TActiveProductInfo& active = ActiveProductInfo();
            if (m_bound)
                m_bound = TBoundProduct{active.Product, active.CartItem, active.DocumentFile, active.NewDocument};
            UpdateProductCaption();
            UpdatePriceDisplay();
            break;
        }
        case kEditedProductRemovedMessage:
            // The edited product left the catalogue: the navigation page replaces the editor.
            if (TWOCApp* app = m_services.App())
                app->ExecuteAction(2, QString());
            break;
        case kButtonPanelSlidMessage:
            if (m_pagePreview != nullptr && m_pagePreview->isVisible() && m_pagePreview->Closing)
                HidePreview();
            break;
        default:
            handled = false;
            break;
        }
    });
    return handled || QWidget::event(event);
}

// ---- Tabs ----

void TFramePhotoBook::RefreshTabs()
{
    const TPBTabInputs in = m_program->TabInputs();
    const TPBTabVisibility visible = ComputeTabVisibility(in);
    std::array<int, pbbCount> widths{};
    for (int i = 0; i < pbbCount; ++i) {
        m_tabButtons[size_t(i)]->setVisible(visible[size_t(i)]);
        widths[size_t(i)] = m_tabButtons[size_t(i)]->width();
    }
    for (const TPBTabPlace& place : ArrangeTabButtons(visible, widths, m_tabLeft, m_tabSpace)) {
        TECButton* button = m_tabButtons[size_t(place.Button)];
        button->UpdateLook();
        SetBounds(button, QRect(place.Left, button->y(), button->width(), button->height()));
    }
    SelectTab(m_currentTab);
}

void TFramePhotoBook::SelectTab(int index)
{
    const TPBTabInputs in = m_program->TabInputs();
    TPBTabVisibility visible{};
    for (int i = 0; i < pbbCount; ++i)
        visible[size_t(i)] = !m_tabButtons[size_t(i)]->isHidden();
    const TPBTabSelection selection = woc::SelectTab(index, in, visible);
    if (selection.Shown < pbbCount) {
        for (int i = 0; i < pbbCount; ++i)
            m_contentPages[size_t(i)]->setVisible(i == selection.Shown);
    }
    for (int i = 0; i < pbbCount; ++i)
        m_tabButtons[size_t(i)]->SetDown(i == selection.Shown);
    m_currentTab = selection.Index;
}

void TFramePhotoBook::TabButtonClick(TECButton* button)
{
    // The clicked tab is remembered even when it falls back to another one now, so the next
    // refresh tries it again.
    const int tag = GetControlTag(button);
    SelectTab(tag);
    m_currentTab = tag;
}

void TFramePhotoBook::ApplyTabOverrides(const std::vector<TTabControlOverride>& overrides)
{
    for (const TTabControlOverride& entry : overrides) {
        const int button = TabButtonOfOverrideKey(entry.Name);
        if (button < pbbCount && !entry.OverrideName.isEmpty())
            m_tabButtons[size_t(button)]->SetCaption(WideToUtf8(entry.OverrideName));
    }
    for (const TTabControlOverride& entry : overrides) {
        const int button = TabButtonOfOverrideKey(entry.Name);
        if (button < pbbCount && entry.Selected)
            TabButtonClick(m_tabButtons[size_t(button)]);
    }
}

QWidget* TFramePhotoBook::ShownContentPage() const
{
    for (int i = 0; i < pbbCount; ++i)
        if (m_tabButtons[size_t(i)]->Down())
            return m_contentPages[size_t(i)];
    return nullptr;
}

// ---- The controller's callbacks ----

bool TFramePhotoBook::EditText(TGraphicDef* element, bool partialDefinition)
{
    if (auto* panel = dynamic_cast<TVectorPanelDef*>(element)) {
        TWOCFont font;
        font.SetName(panel->FontName);
        font.SetSize(panel->FontSize);
        TEditTextParams params;
        params.Font = &font;
        params.Fonts = &AllowedFonts();
        params.DefaultFontSlot = partialDefinition ? 1 : 0;
        const TTextEditMapping mapping = VectorPanelMapping();
        params.Mode = mapping.Mode;
        params.OptionSet = mapping.OptionSet;
        params.MaxLength = std::numeric_limits<int>::max();
        TEditTextDialog dialog(this, params);
        if (m_program->RunTextDialog(dialog) != 1)
            return false;
        m_program->ApplyVectorFont(panel, dialog.WorkingFont());
        return true;
    }
    auto* label = dynamic_cast<TLabelDef*>(element);
    if (label == nullptr)
        return false;
    const bool spine = label->IsSpineLabel();
    TEditTextParams params;
    // The spine's text keeps below the largest size the book's format allows there.
    if (spine && m_editor != nullptr)
        if (const TPhotoBookDef* book = m_editor->GetPhotoBookDef())
            params.MaxFontSize = book->CoverLabelFontSize;
    params.Text = label->Text->GetWideText();
    params.Font = label->Font.get();
    params.Alignment = label->Alignment;
    params.Fonts = &AllowedFonts();
    params.DefaultFontSlot = partialDefinition ? 1 : 0;
    params.ReadingOrder = label->BiDiMode;
    const TTextEditMapping mapping = TextElementMapping(label->AutoText != 0, label->FixedFont);
    params.Mode = mapping.Mode;
    params.OptionSet = mapping.OptionSet;
    params.MultiLine = label->MultiLine;
    params.MaxLength = int(label->MaxLength);
    TEditTextDialog dialog(this, params);
    if (m_program->RunTextDialog(dialog) != 1)
        return false;
    m_program->ApplyText(element, dialog);
    // A spine label of a book with a spine takes the height of its new font.
    if (spine && m_editor != nullptr)
        if (const TPhotoBookDef* book = m_editor->GetPhotoBookDef(); book && book->SpineWidth > 0)
            label->FitHeightToFont();
    return true;
}

QString TFramePhotoBook::SubstituteFont(const std::vector<const TLabelDef*>& elements, const QString& missingFont)
{
    TSubstituteFontDialog dialog(this, elements, missingFont, AllowedFonts());
    if (m_program->RunFontDialog(dialog) != 1)
        return {};
    return Utf8ToWide(dialog.WorkingFont().GetName());
}

const TFontAttrList& TFramePhotoBook::AllowedFonts()
{
    if (Fonts != nullptr)
        return *Fonts;
    // The product's own list, as the editor read it for the bound document.
    if (m_editor != nullptr && m_editor->GetFontAttrList().Count() > 0)
        return m_editor->GetFontAttrList();
    if (!m_labFonts) {
        m_labFonts = std::make_unique<TFontAttrList>();
        try {
            LoadPBFontsFile(ExpandPathMacros(QStringLiteral("{Data}/PBFonts.dat")),
                            [](const QString& family) { return !ResolveFontFamily(family).isEmpty(); }, *m_labFonts);
        } catch (const std::exception& e) {
            LogMessage(QByteArray("The allowed fonts could not be read: ") + e.what());
        }
        if (m_labFonts->Count() == 0)
            LoadSystemFonts(*m_labFonts);
    }
    return *m_labFonts;
}

QWidget* TFramePhotoBook::MakePageEditorFrame(const QByteArray& className, QWidget* parent)
{
    QWidget* frame = m_program->MakePageEditorFrame(className, parent);
    if (frame == nullptr)
        throw std::runtime_error(UnknownEditorText(className).toStdString());
    return frame;
}

// ---- Preview ----

void TFramePhotoBook::JumpTo(const QString& target)
{
    if (target.compare(QLatin1String("Preview"), Qt::CaseInsensitive) == 0) {
        ShowPreview();
    } else if (target.compare(QLatin1String("Cart"), Qt::CaseInsensitive) == 0 && m_editor != nullptr) {
        if (QAction* cart = m_editor->Actions().Action(TEditorAction::ActionCart); cart && cart->isEnabled())
            cart->trigger();
    }
}

void TFramePhotoBook::ShowPreview()
{
    if (m_program->IsDVDShow()) {
        m_program->ShowDVDPreview();
        return;
    }
    if (m_program->Use3DPreview()) {
        Show3DPreview();
        return;
    }
    try {
        m_program->ShowPagePreview();
    } catch (...) {
        try {
            m_program->RestoreSavedPhotoBook();
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Restoring the photo book after a failed preview: ") + e.what());
            if (TWOCApp* app = m_services.App()) {
                app->ShowMessageDialogW(TranslateText("The photobook is defect and could not be restored properly. The "
                                                      "application will be closed."),
                                        mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
                // The cart's unsaved changes are offered for saving before the program ends.
                app->QuerySaveOnExit();
            }
            m_program->ExitApplication();
        }
        throw;
    }
}

void TFramePhotoBook::Show3DPreview()
{
    {
        TWaitCursor wait;
        if (m_preview3D == nullptr) {
            m_preview3D = std::make_unique<TPreviewForm3D>();
            m_preview3D->setObjectName(QStringLiteral("PreviewForm3D"));
            m_preview3D->PaintBox()->setObjectName(QStringLiteral("PaintBox"));
            m_preview3D->Preview().Editor = m_previewSource.get();
            // The form read no scene while it knew no product.
            m_preview3D->Preview().Init3D();
        }
        const QScreen* screen = window()->screen() != nullptr ? window()->screen() : QGuiApplication::primaryScreen();
        if (screen != nullptr)
            m_preview3D->setGeometry(screen->geometry());
        m_preview3D->Preview().SetPageIndex(std::max(0, m_editor->GetCurrentPageIndex()));
    }
    m_program->RunPreview3D(*m_preview3D);
}

void TFramePhotoBook::ShowFlatPreview()
{
    if (m_pagePreview == nullptr) {
        m_pagePreview = new TFramePBPreview(this);
        m_pagePreview->MessageTarget = this;
        m_pagePreview->Preview().Editor = m_previewSource.get();
        // The frame prepared its 3D view before it knew the product: the scene is read now.
        m_pagePreview->Preview().Init3D();
        m_pagePreview->hide();
    }
    const TProductItem* product = ActiveProductInfo().Product;
    if (product != nullptr) {
        const TProductItem* top = product;
        while (top->Parent != nullptr)
            top = top->Parent;
        m_pagePreview->SetHeaderText(m_editor->IsDesignedProduct() ? product->GetTopGroupName() : top->DisplayName);
    }
    // The preview draws from a copy; closing it puts the book back as it was.
    m_editor->SaveCopyOfPhotoBook(m_editor->GetPhotoBookDef());
    if (m_editor->IsPhotoBook()) {
        // The book shows as production cuts it; the designer lets go of the pages meanwhile.
        m_editor->BeginDocumentChange();
        m_editor->TrimPagesToCutMargins();
    }
    TPBPreviewBase& preview = m_pagePreview->Preview();
    preview.PageWidth = m_editor->GetPageWidthPixels();
    preview.PageHeight = m_editor->GetPageHeightPixels();
    m_pagePreview->setGeometry(rect());
    m_pagePreview->show();
    m_pagePreview->raise();
    preview.SetPageIndex(std::max(0, m_editor->GetCurrentPageIndex()));
    m_pagePreview->LayOut();
    PostWOCMessage(m_pagePreview, kPageShownMessage);
}

void TFramePhotoBook::HidePreview()
{
    HideDVDPreview();
    if (m_pagePreview == nullptr || !m_pagePreview->isVisible())
        return;
    if (m_editor->HasSavedCopy())
        m_editor->RestoreSavedPhotoBook();
    const int shown = m_pagePreview->Preview().PageIndex();
    m_pagePreview->hide();
    m_pagePreview->Closing = false;
    if (m_editor->FDocument && m_editor->FDocument->IsValidPageIndex(shown)) {
        m_editor->PageThumbSelect(shown, m_editor->PageZoom(), true);
        const QSignalBlocker quiet(PageThumbView);
        PageThumbView->setCurrentRow(shown, QItemSelectionModel::ClearAndSelect);
    }
    RefreshTabs();
}

// ---- Picture clipboard ----

void TFramePhotoBook::ImportImageViewDragOver(TDragObject* source, bool& accept)
{
    // The view's own pictures are there already.
    const auto* photos = dynamic_cast<const TPhotoFileDragObject*>(source);
    accept = photos != nullptr && photos->GetControl() != ImportImageView && photos->Data != nullptr
             && !photos->Data->IsFolder && photos->Data->GetCount() > 0;
}

void TFramePhotoBook::ImportImageViewDragDrop(TDragObject* source)
{
    Guarded("TFramePhotoBook.ImportImageViewDragDrop", [&] {
        const auto* photos = dynamic_cast<const TPhotoFileDragObject*>(source);
        if (photos == nullptr || photos->Data == nullptr || photos->Data->IsFolder)
            return;
        AddToExternalPictureList(photos->Data->GetFileNames());
        ShowExternalPictures(*static_cast<TClipboardImageView*>(ImportImageView));
    });
}

void InstallPhotoBookPage(const TPageServices& services)
{
    ShellPageClasses().Set(kFramePhotoBookClassName,
                           [services](QWidget* parent) -> QWidget* { return new TFramePhotoBook(services, parent); });
    GuiTestPhotoBookTextSample() = [services] {
        const TWOCApp* app = services.App();
        auto* page = app != nullptr ? dynamic_cast<TFramePhotoBook*>(app->CurrentPage) : nullptr;
        const TMultiPageDef* document = page != nullptr ? page->Editor()->FDocument.get() : nullptr;
        const int index = page != nullptr ? page->Editor()->GetCurrentPageIndex() : -1;
        if (document == nullptr || !document->IsValidPageIndex(index))
            return;
        // The shown page's first text, else the next page's that has one, shown first.
        for (int step = 0; step < document->Pages.Count(); ++step) {
            const int at = (index + step) % document->Pages.Count();
            const TPageDef* candidate = document->Pages.GetItem(at);
            for (int i = 0; i < candidate->PrintDefs.Count(); ++i)
                if (TLabelDef* label = candidate->PrintDefs.GetItem(i)->LabelDefs.GetItem(0)) {
                    if (at != index)
                        page->Editor()->PageThumbSelect(at, page->Editor()->PageZoom(), true);
                    page->EditText(label, false);
                    return;
                }
        }
    };
    GuiTestPhotoBookFontSample() = [services] {
        const TWOCApp* app = services.App();
        auto* page = app != nullptr ? dynamic_cast<TFramePhotoBook*>(app->CurrentPage) : nullptr;
        const TMultiPageDef* document = page != nullptr ? page->Editor()->FDocument.get() : nullptr;
        if (document == nullptr)
            return;
        // The book's texts, as the font check hands over those of a font it does not find.
        std::vector<const TLabelDef*> texts;
        for (int p = 0; p < document->Pages.Count(); ++p) {
            const TPageDef* bookPage = document->Pages.GetItem(p);
            for (int i = 0; i < bookPage->PrintDefs.Count(); ++i) {
                const TPrintDef* area = bookPage->PrintDefs.GetItem(i);
                for (int j = 0; j < area->LabelDefs.Count(); ++j)
                    texts.push_back(area->LabelDefs.GetItem(j));
            }
        }
        if (!texts.empty())
            page->SubstituteFont(texts, Utf8ToWide(texts.front()->Font->GetName()));
    };
}

} // namespace woc
