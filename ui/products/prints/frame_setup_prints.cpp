/*
 * Lets a customer pick pictures from a folder tree or an import view and collects them as prints
 * in a scrolling box, with the cart's price and the order button below. Chosen files go through
 * AddFiles(), which then reports the cart change. Frames for the box rows are made on demand by
 * CreateBoxElement() and talk back by messages that event() sorts out. EnterPage() sets m_product,
 * which filling and pricing read, so it has to run before either shows a product. Many callbacks
 * hold the page's bare pointer, and the destructor unhooks them before the controls go.
 */
#include "ui/products/prints/frame_setup_prints.h"

#include "editor/photobook/base_products.h"

#include "ui/products/dvd/dvd_theme_editor.h"
#include "ui/products/prints/frame_item_prints.h"
#include "ui/products/photobook/frame_photobook.h"
#include "ui/products/prints/prints_page_rules.h"
#include "ui/products/prints/prints_wizard_dialog.h"
#include "ui/products/prints/prints_wizard_engine.h"
#include "ui/shell/shell_styles.h"

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/print_items.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/picture_views.h"
#include "app/core/price_texts.h"
#include "app/core/woc_app.h"
#include "app/main/command_line.h"
#include "app/main/prints_base.h"
#include "app/main/prj_comps.h"
#include "browser/folders/ec_image_view.h"
#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_tree.h"
#include "browser/grid/image_info.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/photo_file_data.h"
#include "app/order/cart_handling.h"
#include "app/order/order_interface.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_slider.h"
#include "controls/base/ec_splitter.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "controls/lists/virtual_scroll_box.h"
#include "foundation/files/path_macros.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/file_usage_db.h"
#include "imaging/files/image_utils.h"
#include "imaging/rotation/base_image_transformations.h"
#include "model/elements/picture_def.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QToolButton>
#include <QFileInfo>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

#include <functional>

namespace woc {

namespace {

// Width of one print frame in pixels. PlaceRightSide() derives the box width from it: two frames
// of 211 are 422, plus the scroll bar.
constexpr int kRowWidth = 211;
constexpr int kLineHeight = 123;
constexpr int kRowsPerLine = 2;
constexpr int kRowGap = 8;
// Upper limit handed to the box as MaxElementCount. Because the box may offer an existing frame
// again, CreateBoxElement() must set everything that depends on the print anew.
constexpr int kMaxRealControls = 50;
constexpr int kTreeWidth = 240;
// Strip below the picture pages for the selection count and "Add pictures". The button starts 8
// below the page and is 32 high, so it ends at 40 and leaves 8 free.
constexpr int kSourceControlsHeight = 48;
// Strip above the picture pages. The buttons in it start at 4 and are 32 high, so a taller button
// needs a larger value here or it overlaps the page.
constexpr int kSourceToolsHeight = 40;
// The order panel: the price line across its width, a pack's two lines below it, the buttons at
// its foot.
constexpr int kPriceLineTop = 8;
constexpr int kPriceLineHeight = 22;
constexpr int kOrderButtonHeight = 32;
constexpr int kEdge = 12;

// Runs a handler and stops any exception at the edge to Qt, reporting it under the given name. The
// steps after the failing one are skipped and the caller goes on normally, so results have to come
// back through captured references that already hold a sensible value.
template <class F>
void Guarded(const char* where, F&& handler)
{
    try {
        handler();
    } catch (...) {
        ReportHandlerException(where);
    }
}

// The picture files of the folder, by the extensions the program reads, in name order.
QStringList FolderImageFiles(const QString& folder, const QString& formatSet)
{
    QStringList patterns;
    // Each entry is used as a name ending: ".jpg" becomes "*.jpg". Spaces around the commas are
    // trimmed, since a pattern with a blank in it would match no ordinary file. The drag-over
    // check in BuildControls() compares endings in the same way.
    for (const QString& extension : formatSet.split(u',', Qt::SkipEmptyParts))
        patterns << u'*' + extension.trimmed();
    QStringList files;
    const QDir dir(folder);
    // Only files directly in the folder are listed, not those of its subfolders. A folder that
    // does not exist gives an empty list, which AddFiles() ignores.
    for (const QString& name : dir.entryList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase))
        files << dir.filePath(name);
    return files;
}

// The imported pictures' view: it takes the picture list handed over by other programs. Styled
// like the page's other picture view, so its group headers look the same.
class TImportImageView : public TECImageView, public IExternalPictureView {
public:
    using TECImageView::TECImageView;
    // The interface promises a const call while GetFileNames() is not const, hence the cast. The
    // argument false asks for the same list that the page's own add commands use for the
    // selection.
    QStringList SelectedPictureFiles() const override { return const_cast<TImportImageView*>(this)->GetFileNames(false); }
    void SetPictureFiles(const QStringList& files) override { AddImageFiles(files, false, false); }
    void Regroup() override
    {
        // The view may have no grouping engine, and then there is nothing to do. The engine is
        // marked first so that the Regroup() that follows finds the mark.
        if (IGroupImagesEngine* engine = GroupingEngine()) {
            engine->MarkForRegroup();
            engine->Regroup();
        }
    }
};

// A copy of a shared menu: the same actions (captions, checks and handlers stay shared), sub-
// menus copied alike.
void CopyMenu(const QMenu* source, QMenu* target)
{
    // The target is emptied first, so the function can run on each opening of the menu without
    // doubling entries. A null source therefore leaves an empty menu, which ThumbPopupMenuPopup()
    // uses to hide the entry.
    target->clear();
    if (source == nullptr)
        return;
    for (QAction* action : source->actions()) {
        if (QMenu* sub = action->menu()) {
            // A submenu is rebuilt as a new menu owned by the target, and its contents follow by
            // recursion. The object name goes along so that the copy can be found under the same
            // name.
            QMenu* copy = target->addMenu(sub->title());
            copy->setObjectName(sub->objectName());
            CopyMenu(sub, copy);
        } else {
            // Adding an existing action does not pass its ownership to the menu, so clearing the
            // copy later leaves the shared action alive for its other menus.
            target->addAction(action);
        }
    }
}

// Makes a translated menu entry whose object name stays the same in every language. Without keys
// the entry simply gets no shortcut.
QAction* MenuAction(QMenu* menu, const char* name, const char* caption, const QKeySequence& keys = {})
{
    QAction* action = menu->addAction(TranslateCaption(caption));
    action->setObjectName(QLatin1String(name));
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        // This context limits the shortcut to the widgets holding the action and their children.
        // BuildMenus() therefore also adds the actions with shortcuts to SelectionContent;
        // otherwise Delete or Ctrl+A would not work while the menu is closed.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    return action;
}

} // namespace

// The page's left side as the prints module sees it.
class TFrameSetupPrints::TSourceSide : public IPrintsFolderTree, public IPrintsSourcePages {
public:
    explicit TSourceSide(TFrameSetupPrints& page) : m_page(page) {}
    QWidget* TreeWidget() override { return m_page.TreeView; }
    // The tree takes a TImageViewEx, so the interface pointer is cast across. A view of some other
    // class becomes null here, and the tree is then given no view.
    void SetImageView(IImageViewEx* view) override { m_page.TreeView->SetImageView(dynamic_cast<TImageViewEx*>(view)); }
    void ShowSourcePage(bool importPage) override
    {
        // The visibility changes come first because ActiveView() decides by ImportPage. Zoom and
        // selection controls updated before this point would still refer to the view being left.
        m_page.FileViewPage->setVisible(!importPage);
        m_page.ImportPage->setVisible(importPage);
        // The slider sizes the thumbnails of the view shown.
        m_page.ZoomSlider->ApplyZoom();
        m_page.UpdateSelectionControls();
    }

private:
    // The page holds this object in m_sources, so the reference stays valid as long as the adapter
    // is used through the page.
    TFrameSetupPrints& m_page;
};

// ---- The page ----

TFrameSetupPrints::TFrameSetupPrints(TPageServices services, QWidget* parent)
    : QWidget(parent), m_services(services), m_prints(std::make_unique<TPrintsBase>())
{
    setObjectName(QStringLiteral("FrameSetupPrints"));
    setProperty("Align", QByteArrayLiteral("alClient"));
    // The controls have to exist before anything below, since both the adapter and m_prints are
    // given pointers to them.
    BuildControls();
    m_sources = std::make_unique<TSourceSide>(*this);
    m_prints->SetScrollBox(VirtualScrollBox);
    m_prints->ThumbView = ThumbImageView;
    m_prints->ImportView = ImportImageView;
    m_prints->TreeView = m_sources.get();
    m_prints->SelectionContent = m_sources.get();
    m_prints->FolderButton = FolderButton;
    m_prints->GroupingButton = GroupingButton;
    m_prints->ZoomSlider = ZoomSlider;
    m_prints->InfoBarPlaceholder = InfoBarPlaceholderPanel;
    m_prints->AttachRotationBar();
    m_prints->OnUpdateButtons = [this] { UpdateSelectionControls(); };
    // The limit is read once for the page's lifetime, 999 if the setting is absent, and
    // CreateBoxElement() passes it to each frame. A later change of the setting does not reach a
    // page already built.
    if (TWOCApp* app = App())
        m_maxPrintsCount = app->GetIntSetting("max_prints_count", 999);
    if (IPrintsWizardEngine* engine = EnsurePrintsWizardEngine())
        engine->SetPrintsPage(this);
    // The folder view flows its thumbnails into as many columns as fit, sized by the slider.
    TPlainThumbnailView look(*ThumbImageView);
    SetupThumbnailImageView(&look, [this] { ZoomSlider->ApplyZoom(); }, false);
    // A lab may stack the folder tree above the thumbnails instead of beside them.
    if (TWOCApp* app = App())
        app->ApplyViewSeparation(TreeView, Splitter, ImageViewPanel);
}

// Qt deletes the child controls only after this body has run and the page's own members are gone.
// A callback fired by a dying control would then work on a destroyed page, so the callbacks that
// lead here are cut first.
TFrameSetupPrints::~TFrameSetupPrints()
{
    // A newer page may have taken the engine over already.
    if (IPrintsWizardEngine* engine = GetPrintsWizardEngine(); engine != nullptr && engine->PrintsPage() == this)
        engine->SetPrintsPage(nullptr);
    // EnterPage() stored a callback there that captures this page. Left in place, the next cart
    // change would call UpdatePriceDisplay() on a destroyed object.
    if (TWOCApp* app = App())
        app->CartChangedCallback = nullptr;
    // The creation callback goes before the rows are cleared, so that clearing cannot ask this
    // page for a new frame.
    VirtualScrollBox->OnCreateBoxElement = nullptr;
    VirtualScrollBox->ClearElements();
    // The views and the tree clear themselves as they go: nothing of that reaches this page.
    TreeView->disconnect(this);
    // Both views received the same four callbacks in BuildSourceSide(). A callback added there has
    // to be taken away here too.
    for (TImageViewEx* view : {ThumbImageView, ImportImageView}) {
        view->OnSelectionChanged = nullptr;
        view->OnScanFinished = nullptr;
        view->OnMouseDown = nullptr;
        view->OnImageDblClick = nullptr;
    }
    m_prints->OnUpdateButtons = nullptr;
}

// Builds the controls in an order their dependencies demand: the source side first, since "Add
// pictures" is a child of SelectionContent, and OptionPanels before the two pack labels that are
// borrowed from it.
void TFrameSetupPrints::BuildControls()
{
    // The page paints its own background: nothing of the main frame shows between its controls.
    MakeFramePanel(this);
    BuildSourceSide();
    PrintCartLabel = MakeLabel(this, "PrintCartLabel", "PageTitle", TranslatedCaption("Your %s"));

    VirtualScrollBox = new TVirtualDragDropScrollBox(this);
    VirtualScrollBox->setObjectName(QStringLiteral("VirtualScrollBox"));
    VirtualScrollBox->SetGeometry(kRowWidth, kLineHeight);
    VirtualScrollBox->SetRowsPerLine(kRowsPerLine);
    // The box lies on the page's background, the empty-box picture too.
    VirtualScrollBox->viewport()->setAutoFillBackground(false);
    VirtualScrollBox->widget()->setAutoFillBackground(false);
    VirtualScrollBox->MaxElementCount = kMaxRealControls;
    VirtualScrollBox->SetEmptyControlImageResID(QStringLiteral("Images\\printeditor_hint.png"));
    // The frame is returned through the control reference. If CreateBoxElement() throws, the error
    // is reported and the box finds in control whatever had been stored there by then.
    VirtualScrollBox->OnCreateBoxElement = [this](TVirtualBoxElement& element, QWidget*& control) {
        Guarded("TFrameSetupPrints.VirtualScrollBoxCreateBoxElement", [&] { CreateBoxElement(element, control); });
    };
    // Only Flag2 is looked at here: nonzero rebuilds just the thumbnail's hint, zero refills the
    // whole frame. A control that is not a print frame is passed over.
    VirtualScrollBox->OnUpdateBoxElement = [](QWidget* control, const TUpdateInfo& info) {
        if (auto* frame = qobject_cast<TFrameItemPrints*>(control))
            Guarded("TFrameSetupPrints.VirtualScrollBoxUpdateBoxElement", [frame, &info] {
                if (info.Flag2 != 0)
                    frame->BuildThumbnailHint();
                else
                    frame->RefreshPart(0);
            });
    };
    VirtualScrollBox->OnSystemFileDrop = [this](QObject*, Qt::KeyboardModifiers, const QPoint&, Qt::DropAction&,
                                                const QMimeData* data) {
        Guarded("TFrameSetupPrints.VirtualScrollBoxSystemFileDrop", [&] { DropFiles(data); });
    };
    // The box takes picture files and the folder dragged from the tree (its pictures).
    VirtualScrollBox->SetDragBehaviour(dbAcceptIDataObject);
    // The effect is changed only when the drag is acceptable; otherwise it keeps the value the box
    // passed in. The tree's own folder is tested first, because it is recognised by its object and
    // not by file names.
    VirtualScrollBox->OnSystemFileDragOver = [this](QObject*, Qt::KeyboardModifiers, const QPoint&,
                                                    Qt::DropAction& effect, const QMimeData* data) {
        Guarded("TFrameSetupPrints.OrderScrollBoxDragOver", [&] {
            if (const auto own = GetDroppedObject(data); own && own->IsFolder) {
                effect = Qt::CopyAction;
                return;
            }
            TWOCApp* app = App();
            const QStringList formats =
                app != nullptr ? QString::fromUtf8(app->GetImageFormatSet()).split(u',', Qt::SkipEmptyParts) : QStringList();
            for (const QString& name : GetDroppedFileNames(data)) {
                // One existing file with an accepted ending is enough to allow the drop. isFile()
                // is false for a directory, so a folder from outside the program is not accepted
                // here. DropFiles() later hands on the local files of the drag without this test.
                const QFileInfo info(name);
                for (const QString& extension : formats)
                    if (info.isFile() && info.fileName().endsWith(extension.trimmed(), Qt::CaseInsensitive)) {
                        effect = Qt::CopyAction;
                        return;
                    }
            }
        });
    };
    if (TWOCApp* app = App())
        VirtualScrollBox->SetFormatSet(QString::fromUtf8(app->GetImageFormatSet()));

    OptionPanels = new TPrintsOptionPanels(*this, this);
    // The panel starts as a child of the page, but EnterPage() may move it into OptionPanels for
    // good. PlaceRightSide() asks for its parent to learn which of the two holds.
    OrderPanel = new TECPanel(this);
    OrderPanel->setObjectName(QStringLiteral("OrderPanel"));
    OrderPanel->SetStyle(PickStyle("panel", "OrderMainBox", "PopupFrame"));
    // PriceLabel and PriceLabelEx share one rectangle. UpdatePriceDisplay() shows the first for
    // ordinary products and the second for packs, so the two must not be visible together.
    PriceLabel = MakeLabel(OrderPanel, "PriceLabel", "OrderTotal", {}, {}, "BG01_Text_Bold");
    PriceLabelEx = MakeLabel(OrderPanel, "PriceLabelEx", "OrderTotal", {}, {}, "BG01_Text_Bold");
    // The pack's texts stand in the pack panel among the option panels.
    PocketInfoLabel = OptionPanels->PocketInfoLabel;
    PocketStatusLabel = OptionPanels->PocketStatusLabel;
    PriceLabelEx->hide();
    AddPicturesButton = MakeButton(SelectionContent, "AddPicturesButton", "Bottom_Blank",
                                   WideToUtf8(TranslateCaption("Add pictures")), {}, "Grey");
    // The action carries the state of "Add pictures"; the button only mirrors it.
    // UpdateSelectionControls() hands the action to the application, which keeps its caption
    // fitting the selection.
    ActionAddPictures = new QAction(TranslateCaption("Add pictures"), this);
    ActionAddPictures->setObjectName(QStringLiteral("ActionAddPictures"));
    connect(ActionAddPictures, &QAction::triggered, this,
            [this] { Guarded("TFrameSetupPrints.ActionAddPicturesExecute", [this] { ActionAddPicturesExecute(); }); });
    // Caption and enabled state travel from the action to the button only. Text set directly on
    // the button would be lost at the action's next change.
    connect(ActionAddPictures, &QAction::changed, AddPicturesButton, [this] {
        AddPicturesButton->SetCaption(ActionAddPictures->text().toUtf8());
        AddPicturesButton->setEnabled(ActionAddPictures->isEnabled());
    });
    // The click needs no guard of its own, because the action's triggered handler already runs
    // inside one.
    AddPicturesButton->OnClick = [this](QObject*) { ActionAddPictures->trigger(); };
    // The cart's own menu (load, save, empty), as on the cart page.
    CartMenuButton = MakeButton(OrderPanel, "CartMenuButton", "Grey", WideToUtf8(TranslateCaption("Manage basket")));
    CartButton = MakeButton(OrderPanel, "CartButton", "Bottom_Arrow-right", WideToUtf8(TranslateCaption("Order")), {},
                            "Green");
    CartButton->OnClick = [this](QObject*) {
        Guarded("TFrameSetupPrints.CartButtonClick", [this] { CartButtonClick(); });
    };
    // The size is set last because a resize ends in PlaceRightSide(), which uses the controls
    // built above without testing them for null.
    resize(1000, 640);
}

void TFrameSetupPrints::BuildSourceSide()
{
    SelectionContent = new TECPanel(this);
    SelectionContent->setObjectName(QStringLiteral("SelectionContent"));
    SelectionContent->SetStyle(PickStyle("panel", "PrintsSourcePanel", "OrderRow"));
    FileViewPage = new TECPanel(SelectionContent);
    FileViewPage->setObjectName(QStringLiteral("FileViewPage"));
    FileViewPage->SetStyle(PickStyle("panel", "OrderRow", "PopupFrame"));
    ImportPage = new TECPanel(SelectionContent);
    ImportPage->setObjectName(QStringLiteral("ImportPage"));
    ImportPage->SetStyle(PickStyle("panel", "OrderRow", "PopupFrame"));
    // With the import page hidden, ActiveView() starts with the folder thumbnails.
    ImportPage->hide();

    // The source and grouping buttons and the zoom slider stand above the pages.
    FolderButton = new QToolButton(SelectionContent);
    FolderButton->setObjectName(QStringLiteral("FolderButton"));
    FolderButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FolderButton->setPopupMode(QToolButton::InstantPopup);
    GroupingButton = new QToolButton(SelectionContent);
    GroupingButton->setObjectName(QStringLiteral("GroupingButton"));
    GroupingButton->setPopupMode(QToolButton::InstantPopup);
    GroupingButton->setText(TranslateCaption("None"));
    // The menu belongs to the shared data module; setMenu() takes no ownership, so the same menu
    // can serve elsewhere too. Without the module the button simply has no menu.
    if (TWOCApp* app = App(); app != nullptr && app->DataModule)
        GroupingButton->setMenu(app->DataModule->GroupButtonPopup);
    ZoomSlider = new TECZoomSlider(SelectionContent);
    ZoomSlider->setObjectName(QStringLiteral("ZoomSlider"));
    ZoomSlider->SetStyle(PickStyle("panel", "SliderTrack", "Standard"));
    ZoomSlider->SetButtonStyle(PickStyle("button", "SliderThumb", "Grey"));
    ZoomSlider->SetHint(TranslateText("Move the ruler to enlarge the picture."));

    // The folder page: the tree on the left, its splitter, the thumbnails beside them with the
    // rotation bar's place above.
    TreeView = new TWOCShellTreeView(FileViewPage);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    // The selected folder is dragged into the prints box; a drag resting on a folder opens it.
    TreeView->SetDragBehaviour(dbStartPhotoFileDragObject);
    TreeView->SetAutoExpandNodesOnDragOver(true);
    TreeView->AutoContextMenus = false;
    // Folders are chosen here, not renamed: F2 or a second click must not rename a folder on disk.
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // 240 is only the starting width, and the splitter begins at the same x. Later the width is
    // the customer's choice, and PlaceRightSide() steps in only when the tree takes more than half
    // of the room.
    SetBounds(TreeView, QRect(0, 0, kTreeWidth, 300));
    SetAlign(TreeView, alLeft);
    Splitter = new TECSplitter(FileViewPage);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->SetStyle(PickStyle("splitter", "Standard", "Standard"));
    SetBounds(Splitter, QRect(kTreeWidth, 0, 4, 300));
    SetAlign(Splitter, alLeft);
    ImageViewPanel = new TECPanel(FileViewPage);
    ImageViewPanel->setObjectName(QStringLiteral("ImageViewPanel"));
    ImageViewPanel->SetStyle(PickStyle("panel", "OrderRow", "PopupFrame"));
    SetAlign(ImageViewPanel, alClient);
    InfoBarPlaceholderPanel = new TECPanel(ImageViewPanel);
    InfoBarPlaceholderPanel->setObjectName(QStringLiteral("InfoBarPlaceholderPanel"));
    InfoBarPlaceholderPanel->SetStyle(PickStyle("panel", "OrderRow", "PopupFrame"));
    // The place for the rotation bar begins with height 0, so the thumbnails start at the very top
    // as long as nothing gives it a height.
    SetBounds(InfoBarPlaceholderPanel, QRect(0, 0, 300, 0));
    SetAlign(InfoBarPlaceholderPanel, alTop);
    // The styled grid: it scrolls by the mouse wheel like every other picture view.
    ThumbImageView = new TECImageView(ImageViewPanel);
    ThumbImageView->setObjectName(QStringLiteral("ThumbImageView"));
    SetAlign(ThumbImageView, alClient);
    TreeView->SetImageView(ThumbImageView);
    // The field has the general view type, but the object is a TImportImageView.
    // DeleteSelectedImagesExecute() and the picture import message cast it back with static_cast,
    // so another class here would break them without a compiler error.
    ImportImageView = new TImportImageView(ImportPage);
    ImportImageView->setObjectName(QStringLiteral("ImportImageView"));
    SetAlign(ImportImageView, alClient);
    SelectionCountLabel = MakeLabel(SelectionContent, "SelectionCountLabel", "OrderText", {});
    // The slider zooms the view the page shows.
    ZoomSlider->SetImageViewer(new TECZoomTarget(this, [this](double zoom) {
        // The view is looked up at each zoom change, so switching pages needs no new binding. The
        // view that was hidden keeps its old zoom meanwhile, which is why ShowSourcePage() applies
        // the slider again.
        if (TImageViewEx* view = ActiveView())
            view->SetZoom(zoom);
    }));
    // The menus come before the signals below. UpdateSelectionControls(), called by the tree and
    // view handlers, sets the menu entries without testing them for null.
    BuildMenus();

    QObject::connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] {
        Guarded("TFrameSetupPrints.TreeViewChange", [this] { TreeViewChange(); });
    });
    for (TImageViewEx* view : {ThumbImageView, ImportImageView}) {
        if (TWOCApp* app = App())
            view->SetFormatSet(QString::fromUtf8(app->GetImageFormatSet()));
        // The pictures drag into the prints box; pictures already ordered carry the used mark,
        // and their hint tells the file size and where they are used.
        view->SetDragBehaviour(dbStartIDataObject);
        view->SetFileUsageMarks(true);
        // The view is captured by value, so each callback knows its own sender.
        // UpdateSelectionControls() still works on the shown view, while the preview follows the
        // view whose selection changed.
        view->OnSelectionChanged = [this, view](TImageView*) {
            Guarded("TFrameSetupPrints.ThumbImageViewSelectionChanged", [this, view] {
                UpdateSelectionControls();
                FollowSelectionInPreview(view);
            });
        };
        view->OnScanFinished = [this](TImageViewEx*) {
            Guarded("TFrameSetupPrints.ThumbImageViewScanFinished", [this] { UpdateSelectionControls(); });
        };
        view->OnMouseDown = [this, view](TImageView*, Qt::MouseButton button, Qt::KeyboardModifiers keys, int x, int y) {
            Guarded("TFrameSetupPrints.ThumbViewMouseDown", [&] { ThumbViewMouseDown(view, button, keys, x, y); });
        };
        view->OnImageDblClick = [this, view](TImageView*, TImageInfo*) {
            Guarded("TFrameSetupPrints.ThumbImageViewImageDblClick", [&] {
                if (view->GetSelectedCount() == 0)
                    return;
                // The whole selection is added, not just the picture that was clicked twice. The
                // preview closes only after that; if adding throws, the guard ends the handler and
                // the preview stays.
                AddFiles(view->GetFileNames(false));
                if (TWOCApp* app = App())
                    app->HidePicturePreview();
            });
        };
    }
}

void TFrameSetupPrints::BuildMenus()
{
    // One menu serves both picture views. Its handlers ask ActiveView() when they run, so they act
    // on the page that is shown and not on a view fixed at this point.
    ThumbPopupMenu = new QMenu(this);
    ThumbPopupMenu->setObjectName(QStringLiteral("ThumbPopupMenu"));
    AddImagesMenuItem = MenuAction(ThumbPopupMenu, "AddImagesMenuItem", "&Add pictures to shopping cart");
    SelectAllMenuItem = MenuAction(ThumbPopupMenu, "SelectAllMenuItem", "Select all", QKeySequence(Qt::CTRL | Qt::Key_A));
    RemoveSelectedMenuItem =
        MenuAction(ThumbPopupMenu, "RemoveSelectedMenuItem", "Remove selected pictures", QKeySequence(Qt::Key_Delete));
    ShowPreviewMenuItem = MenuAction(ThumbPopupMenu, "ShowPreviewMenuItem", "Show preview", QKeySequence(Qt::CTRL | Qt::Key_O));
    ThumbPopupMenu->addSeparator();
    ViewMenuItem = ThumbPopupMenu->addMenu(TranslateCaption("View"));
    ViewMenuItem->setObjectName(QStringLiteral("ViewMenuItem"));
    GroupingMenuItem = ThumbPopupMenu->addMenu(TranslateCaption("Grouping"));
    GroupingMenuItem->setObjectName(QStringLiteral("GroupingMenuItem"));
    RefreshMenuItem = MenuAction(ThumbPopupMenu, "RefreshMenuItem", "Refresh", QKeySequence(Qt::Key_F5));
    // The rotate actions are shared and belong to another object, which may not exist; the menu
    // then has neither the entries nor their separator. ThumbPopupMenuPopup() refreshes their
    // state before the menu opens.
    if (TBaseImageTransformations* turns = FindBaseImageTransformations()) {
        ThumbPopupMenu->addSeparator();
        ThumbPopupMenu->addActions({turns->ActionRotateLeft, turns->ActionRotateRight, turns->ActionAutoRotate});
    }
    // The shortcuts work while the picture side has the focus, also with the menu closed.
    SelectionContent->addActions({SelectAllMenuItem, RemoveSelectedMenuItem, ShowPreviewMenuItem, RefreshMenuItem});

    // Connects an action to a member function inside a guard. The inner lambda copies what it
    // needs, since this helper is gone when BuildMenus() returns; the name is kept as a bare
    // pointer and must therefore be a string literal.
    const auto guarded = [this](QAction* action, const char* where, void (TFrameSetupPrints::*handler)()) {
        connect(action, &QAction::triggered, this, [this, where, handler] { Guarded(where, [this, handler] { (this->*handler)(); }); });
    };
    connect(AddImagesMenuItem, &QAction::triggered, this, [this] {
        Guarded("TFrameSetupPrints.AddImagesButtonClick", [this] { AddFiles(ActiveView()->GetFileNames(false)); });
    });
    guarded(SelectAllMenuItem, "TFrameSetupPrints.ActionSelectAllExecute", &TFrameSetupPrints::ActionSelectAllExecute);
    guarded(RemoveSelectedMenuItem, "TFrameSetupPrints.DeleteSelectedImagesExecute",
            &TFrameSetupPrints::DeleteSelectedImagesExecute);
    guarded(ShowPreviewMenuItem, "TFrameSetupPrints.ShowPreviewMenuItemClick", &TFrameSetupPrints::ShowPreviewMenuItemClick);
    guarded(RefreshMenuItem, "TFrameSetupPrints.ThumbViewRefreshExecute", &TFrameSetupPrints::ThumbViewRefreshExecute);
    connect(ThumbPopupMenu, &QMenu::aboutToShow, this,
            [this] { Guarded("TFrameSetupPrints.ThumbPopupMenuPopup", [this] { ThumbPopupMenuPopup(); }); });
    for (TImageViewEx* view : {ThumbImageView, ImportImageView}) {
        // With this policy the view emits a signal instead of handling the menu itself. The
        // signal's position is relative to the view, while popup() expects screen coordinates,
        // hence the mapping.
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            Guarded("TFrameSetupPrints.ThumbPopupMenu", [&] { ThumbPopupMenu->popup(view->mapToGlobal(at)); });
        });
    }

    TreeViewPopupMenu = new QMenu(this);
    TreeViewPopupMenu->setObjectName(QStringLiteral("TreeViewPopupMenu"));
    AddDirMenuItem = MenuAction(TreeViewPopupMenu, "AddDirMenuItem", "Add all");
    TreeRefreshMenuItem = MenuAction(TreeViewPopupMenu, "TreeRefreshMenuItem", "Refresh");
    guarded(AddDirMenuItem, "TFrameSetupPrints.AddFolderActionExecute", &TFrameSetupPrints::AddFolderActionExecute);
    connect(TreeRefreshMenuItem, &QAction::triggered, this,
            [this] { Guarded("TFrameSetupPrints.TreeViewRefreshExecute", [this] { TreeView->RefreshFolders(); }); });
    TreeView->SetPopupMenu(TreeViewPopupMenu);
}

void TFrameSetupPrints::ActionSelectAllExecute()
{
    // Both steps are needed for the page's controls to be right at once: the selection is made
    // first, then captions and menu entries are worked out from it.
    ActiveView()->SelectAll();
    UpdateSelectionControls();
}

void TFrameSetupPrints::ShowPreviewMenuItemClick()
{
    // The menu entry is already disabled unless one picture is selected, but the test is repeated
    // here because the action can also come from its shortcut.
    if (ActiveView()->GetSelectedCount() != 1)
        return;
    if (TWOCApp* app = App())
        app->ShowPicturePreview(ActiveView(), false);
}

void TFrameSetupPrints::DeleteSelectedImagesExecute()
{
    // Delete takes pictures only out of the import list. In the folder view the command does
    // nothing, so no picture of a folder is touched. The test also makes the cast below valid.
    if (ActiveView() != ImportImageView)
        return;
    RemoveSelectedAndShowExternalPictures(*static_cast<TImportImageView*>(ImportImageView));
    UpdateSelectionControls();
}

void TFrameSetupPrints::ThumbViewRefreshExecute()
{
    ActiveView()->ReloadFolder(true);
}

void TFrameSetupPrints::AddFolderActionExecute()
{
    TWOCApp* app = App();
    // Works from the remembered folder and not from the thumbnails, so the selection plays no
    // part. The drop of a tree folder into the box uses this path too.
    if (app == nullptr || SelectedFolder.isEmpty())
        return;
    AddFiles(FolderImageFiles(SelectedFolder, QString::fromUtf8(app->GetImageFormatSet())));
}

void TFrameSetupPrints::ThumbPopupMenuPopup()
{
    // Only the import view counts here, even while the folder view is shown. In that case
    // UpdateSelectionControls() at the end of this method hides the entry altogether.
    RemoveSelectedMenuItem->setEnabled(ImportImageView->GetSelectedCount() > 0);
    if (TBaseImageTransformations* turns = FindBaseImageTransformations())
        turns->UpdateRotateActions();
    TWOCApp* app = App();
    const TPrjComps* shared = app != nullptr && app->DataModule ? app->DataModule.get() : nullptr;
    // Both submenus are copied again at each opening, so they follow changes in the shared menus.
    // Without the data module the source is null and the copy comes out empty.
    CopyMenu(shared != nullptr ? shared->ViewPopup : nullptr, ViewMenuItem);
    CopyMenu(shared != nullptr ? shared->GroupButtonPopup : nullptr, GroupingMenuItem);
    // A submenu's entry in its parent menu is its menuAction(); hiding that removes the line. An
    // empty copy would otherwise appear as an entry that opens nothing.
    ViewMenuItem->menuAction()->setVisible(!ViewMenuItem->isEmpty());
    GroupingMenuItem->menuAction()->setVisible(!GroupingMenuItem->isEmpty());
    UpdateSelectionControls();
}

void TFrameSetupPrints::UpdateGroupingCaption()
{
    TWOCApp* app = App();
    // A missing data module and an empty criterion caption both end in the translated "None", so
    // the button is never blank for want of a criterion.
    const QByteArray caption = app != nullptr && app->DataModule ? app->DataModule->GetGroupCriterionCaption() : QByteArray();
    GroupingButton->setText(caption.isEmpty() ? TranslateCaption("None") : QString::fromUtf8(caption));
}

void TFrameSetupPrints::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceRightSide();
}

// Places both sides from the page's current size. It is called after a resize and also whenever
// the option panels may have changed height, since the box gets what they leave.
void TFrameSetupPrints::PlaceRightSide()
{
    const int w = width();
    const int h = height();
    // The box takes two prints a line and its scroll bar; the picture sources the rest.
    const int bar = VirtualScrollBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, VirtualScrollBox);
    // Example for a page 1000 wide and a bar of 16: the right side is 2 * 211 + 16 = 438 wide and
    // starts at 1000 - 438 - 12 = 550. The left side gets 550 - 24 = 526, which leaves a gap of 12
    // between them. On a very narrow page the left width stops at 0.
    const int rightWidth = kRowsPerLine * kRowWidth + bar;
    const int right = std::max(kEdge, w - rightWidth - kEdge);
    const int leftWidth = std::max(0, right - 2 * kEdge);
    SetBounds(SelectionContent, QRect(kEdge, kEdge, leftWidth, h - 2 * kEdge));
    const int pageTop = kSourceToolsHeight;
    // The height is read back from SelectionContent, so its bounds have to be set first. With a
    // page 640 high it is 616, and the picture pages get 616 - 48 - 40 = 528.
    const int pageHeight = std::max(0, SelectionContent->height() - kSourceControlsHeight - pageTop);
    SetBounds(FolderButton, QRect(kEdge / 2, 4, 170, 32));
    SetBounds(GroupingButton, QRect(kEdge / 2 + 178, 4, 170, 32));
    SetBounds(ZoomSlider, QRect(std::max(0, leftWidth - 172), 8, 160, 24));
    SetBounds(FileViewPage, QRect(0, pageTop, leftWidth, pageHeight));
    SetBounds(ImportPage, QRect(0, pageTop, leftWidth, pageHeight));
    // The tree keeps the width (above the thumbnails: the height) the customer dragged it to, but
    // leaves the thumbnails room.
    if (GetAlign(TreeView) == alTop) {
        // The limit is half, but the tree falls back to a third: with a page height of 528, a tree
        // of 300 exceeds 264 and becomes 176. The distance between the two values keeps a small
        // shrink of the window from resetting it again.
        if (TreeView->height() > pageHeight / 2)
            SetBounds(TreeView, QRect(0, 0, leftWidth, std::max(60, pageHeight / 3)));
    } else if (TreeView->width() > leftWidth / 2) {
        // The same rule across: with 526 available, a tree wider than 263 returns to 175. Its
        // width never drops below 60 through this step, so the splitter can still be used.
        SetBounds(TreeView, QRect(0, 0, std::max(60, leftWidth / 3), pageHeight));
    }
    const int bottom = pageTop + pageHeight;
    SetBounds(SelectionCountLabel, QRect(kEdge, bottom + 14, std::max(0, leftWidth - 180), 20));
    SetBounds(AddPicturesButton, QRect(std::max(0, leftWidth - 160), bottom + 8, 148, 32));

    SetBounds(PrintCartLabel, QRect(right, kEdge, rightWidth, 28));
    // The option panels stand on the order panel, the box takes what is left above them.
    const int buttonTop = kPriceLineTop + kPriceLineHeight + 8;
    const int orderHeight = buttonTop + kOrderButtonHeight + kEdge;
    // In the stack the order panel is the stack's lowest panel.
    const bool orderInStack = OrderPanel->parentWidget() == OptionPanels;
    // In the stack the order panel's height is already part of the stack's height, so this value
    // is the stack's foot. Otherwise it is the top of the separate panel: 640 - 82 - 12 = 546 for
    // a page 640 high.
    const int orderTop = orderInStack ? h - kEdge : h - orderHeight - kEdge;
    OrderPanel->resize(rightWidth, orderHeight);
    OptionPanels->resize(rightWidth, OptionPanels->height());
    // Widths and the order panel's height are set before this call, because the returned stack
    // height is what the next two rectangles are calculated from. With a foot at 546 and panels of
    // 100, the box gets 546 - 100 - 48 - 12 = 386, and at least one line of 123.
    const int panels = OptionPanels->StackOptionPanels();
    SetBounds(OptionPanels, QRect(right, orderTop - panels, rightWidth, panels));
    SetBounds(VirtualScrollBox, QRect(right, 48, rightWidth, std::max(kLineHeight, orderTop - panels - 48 - kEdge)));
    if (!orderInStack)
        SetBounds(OrderPanel, QRect(right, orderTop, rightWidth, orderHeight));
    // The width is read again here, because inside the stack the order panel takes its size from
    // there and need not be as wide as the right side.
    const int pw = OrderPanel->width();
    const int menuWidth = 130, texts = std::max(0, pw - 2 * kEdge);
    SetBounds(PriceLabel, QRect(kEdge, kPriceLineTop, texts, kPriceLineHeight));
    SetBounds(PriceLabelEx, QRect(kEdge, kPriceLineTop, texts, kPriceLineHeight));
    // The buttons are set from the right edge: in a panel 438 wide the order button spans 266 to
    // 426 and the menu button 124 to 254, with 12 between them.
    SetBounds(CartMenuButton, QRect(pw - 160 - 2 * kEdge - menuWidth, buttonTop, menuWidth, kOrderButtonHeight));
    SetBounds(CartButton, QRect(pw - 160 - kEdge, buttonTop, 160, kOrderButtonHeight));
}

TImageViewEx* TFrameSetupPrints::ActiveView() const
{
    // isVisibleTo() asks whether the page would show if SelectionContent did. A plain isVisible()
    // would be false as long as the whole window is hidden, and the choice of the import page
    // would be missed before the first showing.
    return ImportPage->isVisibleTo(SelectionContent) ? ImportImageView : ThumbImageView;
}

void TFrameSetupPrints::TreeViewChange()
{
    // The accepted formats are set before the folder is looked at, since the settings may have
    // changed them since the view was built.
    if (TWOCApp* app = App())
        ThumbImageView->SetFormatSet(QString::fromUtf8(app->GetImageFormatSet()));
    const QString path = TreeView->GetSelectedPath();
    // An entry without a real directory behind it leaves SelectedFolder as it was, so "Add all"
    // and "Add pictures" keep working on the last usable folder.
    if (!path.isEmpty() && QFileInfo(path).isDir())
        SelectedFolder = path;
    UpdateSelectionControls();
}

// Brings menu entries, count label and "Add pictures" in line with the shown view. Call it after a
// change of selection, page or folder, because nothing here watches those by itself.
void TFrameSetupPrints::UpdateSelectionControls()
{
    TImageViewEx* view = ActiveView();
    const bool any = view->GetImageCount() > 0;
    const int selected = view->GetSelectedCount();
    AddImagesMenuItem->setEnabled(selected > 0);
    ShowPreviewMenuItem->setEnabled(selected == 1);
    SelectAllMenuItem->setEnabled(any);
    RemoveSelectedMenuItem->setVisible(view == ImportImageView);
    // Adding a folder needs the folder view and a remembered folder; while the import page is
    // shown the entry stays disabled even if a folder is known.
    AddDirMenuItem->setEnabled(view == ThumbImageView && !SelectedFolder.isEmpty());
    if (TWOCApp* app = App())
        app->UpdateSelectionCaptions(view, SelectionCountLabel, nullptr, nullptr, nullptr, ActionAddPictures);
}

void TFrameSetupPrints::ThumbViewMouseDown(TImageViewEx* view, Qt::MouseButton button, Qt::KeyboardModifiers keys,
                                           int x, int y)
{
    UpdateSelectionControls();
    // The controls above are updated for any press, while only a click that counts as a preview
    // click goes on to the preview.
    if (!IsPreviewClick(button, keys))
        return;
    int column = -1;
    int row = -1;
    // Mind the order: MouseToCell() fills column before row, while GetCellAt() takes row before
    // column.
    view->MouseToCell(x, y, column, row);
    const TImageInfo* cell = view->GetCellAt(row, column);
    // An empty cell, or a picture that does not come from a named file, fails this test and the
    // preview is left as it is.
    const auto* file = cell != nullptr ? dynamic_cast<const TAbstractFileImage*>(cell->GetImageObject()) : nullptr;
    if (file == nullptr || file->GetFileName().isEmpty())
        return;
    // The press has made the picture under the mouse the view's selection, which the preview
    // shows.
    if (TWOCApp* app = App())
        app->ShowPicturePreview(view, false);
}

void TFrameSetupPrints::FollowSelectionInPreview(TImageViewEx* view)
{
    // Selecting in the import view neither updates nor closes an open preview through this method.
    if (view != ThumbImageView)
        return;
    TWOCApp* app = App();
    if (app == nullptr)
        return;
    // An open large preview shows the one selected picture; with none or several it closes.
    if (view->GetSelectedCount() == 1)
        app->UpdatePicturePreview(view, false);
    else
        app->HidePicturePreview();
}

QString TFrameSetupPrints::GetProductKey() const
{
    return m_product != nullptr ? QString::fromUtf8(m_product->GetFullId()) : QString();
}

void TFrameSetupPrints::SelectFolder(const QString& folder)
{
    try {
        // The path may hold macros and backslashes; it is expanded and turned to forward slashes
        // before it is tested. A path that is no directory ends the call before anything has
        // changed.
        const QString path = QDir::fromNativeSeparators(ExpandPathMacros(folder));
        if (!QFileInfo(path).isDir())
            return;
        // The folder is remembered before the tree is asked, so it survives a tree that throws.
        // The thumbnails are then set directly and do not depend on the tree having found the
        // folder.
        SelectedFolder = path;
        try {
            TreeView->SelectPath(path);
        } catch (...) {
            // A folder the tree cannot show is still the one "Add pictures" takes.
        }
        ThumbImageView->SetFolder(path);
        UpdateSelectionControls();
    } catch (...) {
        // A folder that cannot be shown leaves the selection as it was.
    }
}

// Prepares the page for the current product. Mode 1 only empties the box, 4 only reloads the
// pictures and 5 only recalculates the cart; other values do the full fill, where 3 fills silently
// and 9 also refits the prints. The steps before and after the switch run in each mode.
void TFrameSetupPrints::EnterPage(int32_t entryMode)
{
    TWOCApp* app = App();
    if (app == nullptr)
        return;
    // The page shows the main item of the application's current product.
    if (TProductItem* current = GetCurrentProduct()) {
        TProductItem* found = nullptr;
        // The current product is looked up in the catalogue by its full id and replaced by the
        // root of what is found. If the lookup fails, the current product stays, and it may be
        // null from here on.
        if (app->Products && app->Products->FindByFullId(current->GetFullId(), found) && found != nullptr)
            SetCurrentProduct(RootOf(found));
    }
    m_product = GetCurrentProduct();
    // A product without a child list counts as 0 formats, as does no product at all.
    // PrintsLayoutMode() turns the count and the setting into the layout that each frame gets
    // later.
    const int formats = m_product != nullptr && m_product->HasChildList() ? m_product->Children->GetCount() : 0;
    m_layoutMode = PrintsLayoutMode(app->GetBoolSetting("hide_controls_if_one_format", false), formats,
                                    m_product != nullptr && m_product->Uniformat);
    // The "picture used" marks of the thumbnails count the prints of this product, not the
    // pictures of the product edited before.
    if (TFileUsageDB* usage = GetFileUsageDB())
        usage->SetCurrentGroup(m_product != nullptr ? m_product->GetFullId() : QByteArray());
    // The price needs m_product and must come after it is set; otherwise the first display would
    // still be that of the product shown before.
    UpdatePriceDisplay();
    app->CartChangedCallback = [this] { UpdatePriceDisplay(); };
    // A loaded cart replaces the cart and its menu.
    if (app->Cart)
        CartMenuButton->SetPopupMenu(app->Cart->GetCartMenu());
    // F1 on this page shows the product's help topic.
    if (m_product != nullptr)
        setProperty("HelpContext", m_product->HelpId);

    // The label's text is kept once as a pattern, because the lines below overwrite the label.
    // Taken again at a second entry, it would be "Your ..." with the old name filled in and no %s
    // left for the new one.
    if (!m_templateTaken) {
        m_cartCaptionTemplate = PrintCartLabel->WideCaption();
        m_templateTaken = true;
    }
    if (m_product != nullptr) {
        // Three sources in order: a header text of the product replaces the whole title; otherwise
        // the plural name goes into the pattern, and the plain display name if the plural is
        // empty.
        const QString plural = m_product->GetDisplayNamePlural();
        PrintCartLabel->SetWideCaption(!m_product->HeaderDisplayName.isEmpty()
                                           ? m_product->HeaderDisplayName
                                           : FormatWide(m_cartCaptionTemplate, {plural.isEmpty() ? m_product->DisplayName : plural}));
    }

    // The pictures to choose from follow the accepted formats, which the settings may have
    // changed meanwhile.
    const auto reloadPictures = [this, app] {
        const QString formats = QString::fromUtf8(app->GetImageFormatSet());
        if (ThumbImageView->FormatSet() != formats)
            ThumbImageView->SetFormatSet(formats); // reloads the folder itself
        else
            ThumbImageView->ReloadFolder(false);
    };
    // A new entry mode that needs the box filled can simply fall into the default branch; a
    // narrower one needs its own case, as that branch also recalculates the cart and arranges the
    // panels.
    switch (entryMode) {
    case 1:
        VirtualScrollBox->ClearElements();
        break;
    case 4:
        reloadPictures();
        break;
    case 5:
        TCartHandling(*app).RecalculateCart(true);
        break;
    default:
        reloadPictures();
        TCartHandling(*app).RecalculateCart(true);
        FillPrintsBox(entryMode == 3);
        // Refitting works on the prints of the box, so it has to come after the fill.
        if (entryMode == 9)
            m_prints->RefitAllPrints();
        const bool orderInStack = app->GetBoolSetting("prints_cart_include_orderpanel", false);
        // The order panel joins the option panels' stack, lowest, for good.
        if (orderInStack && OrderPanel->parentWidget() != OptionPanels) {
            // Adopting the panel changes its parent, which both the test above and
            // PlaceRightSide() read. Nothing moves it back, so turning the setting off takes
            // effect only on a newly built page.
            OptionPanels->AdoptPanel(OrderPanel, kOrderPanelTag);
            OrderPanel->show();
        }
        OptionPanels->EnterPage(orderInStack, app->GetBoolSetting("prints_cart_include_formatandquantitypanel", false),
                                m_layoutMode);
        PlaceRightSide();
        break;
    }
    // In every mode, emptied cart included: the album box takes the program's flag, the
    // views are bound, the panels stacked anew.
    OptionPanels->KandrosaAddPrintsCheckBox->setChecked(GlobalCartPref().SaveInAlbum);
    // The message leads to PrintChanged(), which empties a box without prints and rebuilds the
    // hints, and from there to the paper type choices. A wParam of 0 means that no particular
    // product is named.
    PostWOCMessage(this, kPrintChangedMessage, 0, 0);
    m_prints->SetUpViews();
    UpdateGroupingCaption();
    PlaceRightSide();
}

void TFrameSetupPrints::FillPrintsBox(bool silent)
{
    // The factory fills the box with rows for the prints of m_product. Without a factory the box
    // keeps its rows.
    if (TPrintItemFactory* factory = GetPrintItemFactory())
        factory->FillPrintItemsBox(*VirtualScrollBox, m_product, silent);
}

void TFrameSetupPrints::CreateBoxElement(TVirtualBoxElement& element, QWidget*& control)
{
    // A frame the box offers again is reused with a new print; only when there is none is one
    // made, as a child of the box. qobject_cast also returns null for a null control, so both
    // cases need just one test.
    auto* frame = qobject_cast<TFrameItemPrints*>(control);
    if (frame == nullptr) {
        frame = new TFrameItemPrints(m_services, VirtualScrollBox);
        control = frame;
    }
    auto* print = dynamic_cast<TPrintCartItemData*>(element.ItemData);
    if (print != nullptr) {
        // The fitting is chosen first, because ApplyFittingLayout() below lays the print out by
        // it.
        print->AutoSelectFitting();
        // A print read from a cart file comes without its layout (every size 0): it would show
        // no thumbnail and pass every ratio check. It is laid out on its format first; a print
        // laid out already keeps its layout, crop included.
        if (const TPictureDef* picture = print->GetFirstPictureDef();
            picture != nullptr && (picture->GetHSize() <= 0 || picture->GetVSize() <= 0))
            print->ApplyFittingLayout();
    }
    // Limit, notice window and layout mode are set before the print, so that SetItem() finds the
    // frame ready. They are set on reused frames as well, since the layout mode can differ from
    // the last entry.
    frame->SetMaxQuantity(m_maxPrintsCount);
    frame->SetNoticeWindow(this);
    frame->SetLayoutMode(m_layoutMode);
    frame->SetItem(print);
    // The page removes the print itself, row and all.
    frame->DeleteButton->OnClick = [this, frame](QObject*) {
        // The print is read from the frame at the moment of the click. Capturing the print itself
        // would remove the wrong one after the frame has been reused for another row.
        Guarded("TFrameSetupPrints.RemovePrintOfFrame", [this, frame] { RemovePrint(frame->Item()); });
    };
}

void TFrameSetupPrints::RefreshPrintFrames(bool redraw, bool hintOnly, bool extended)
{
    // Packs the three switches into flags for the box, which passes them on for its existing
    // controls. Setting hintOnly takes the short way to BuildThumbnailHint() in the update
    // callback; without it the frames are refilled.
    TUpdateInfo info;
    info.Flag1 = redraw ? 1 : 0;
    info.Flag2 = hintOnly ? 1 : 0;
    info.Flag3 = extended ? 1 : 0;
    VirtualScrollBox->UpdateElementControls(info);
}

void TFrameSetupPrints::RemovePrint(TPrintCartItemData* item)
{
    TWOCApp* app = App();
    if (item == nullptr || app == nullptr || !app->Cart)
        return;
    // Only the pointer's value is compared, so a message about a print that has no row ends here,
    // without the print being touched. The cart keeps such an item too.
    const int index = VirtualScrollBox->IndexOfItemData(item);
    if (index < 0)
        return; // no row shows it
    // The row goes before the cart item, because its frame holds a bare pointer to the print. In
    // the opposite order the frame would for a while show a print that the cart no longer has.
    if (TVirtualBoxElement* element = VirtualScrollBox->Element(index); element != nullptr && element->GetControl())
        VirtualScrollBox->RemoveElementOfControl(element->GetControl());
    app->Cart->RemoveItem(item);
    NotifyCartChanged();
    PostWOCMessage(this, kPrintChangedMessage, 0, 0);
}

void TFrameSetupPrints::NotifyCartChanged()
{
    if (TWOCApp* app = App())
        TCartHandling(*app).NotifyCartChanged();
}

void TFrameSetupPrints::AddFiles(QStringList files)
{
    if (files.isEmpty())
        return;
    // If adding stops halfway, some prints may already be in the cart. The change is therefore
    // reported on this path too, and the exception then goes on to the caller's guard.
    try {
        AddImagesAsPrints(files, VirtualScrollBox);
    } catch (...) {
        NotifyCartChanged();
        throw;
    }
    NotifyCartChanged();
}

void TFrameSetupPrints::DropFiles(const QMimeData* data)
{
    // A folder dragged from the tree: the pictures of the folder selected there.
    if (const auto own = GetDroppedObject(data); own && own->IsFolder) {
        AddFolderActionExecute();
        return;
    }
    if (data == nullptr || !data->hasUrls())
        return;
    QStringList files;
    for (const QUrl& url : data->urls()) {
        // Links to web addresses are left out, as only local files can become prints. If none
        // remains, AddFiles() returns at once without reporting a change.
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    AddFiles(files);
}

void TFrameSetupPrints::ActionAddPicturesExecute()
{
    TWOCApp* app = App();
    if (app == nullptr)
        return;
    // The selection of the shown view, else the whole folder.
    TImageViewEx* view = ActiveView();
    // A selection wins over the folder. With nothing selected the pictures of the remembered
    // folder are taken, filtered by the accepted endings as for "Add all".
    if (view->GetSelectedCount() > 0) {
        AddFiles(view->GetFileNames(false));
        return;
    }
    if (!SelectedFolder.isEmpty())
        AddFiles(FolderImageFiles(SelectedFolder, QString::fromUtf8(app->GetImageFormatSet())));
}

void TFrameSetupPrints::CartButtonClick()
{
    TWOCApp* app = App();
    // An offer to order more comes first; the customer goes on from its window.
    if (app == nullptr || !TCartHandling(*app).ShowUpselling())
        return;
    app->ExecuteAction(kActOrderMain, QString());
}

void TFrameSetupPrints::PrintChanged()
{
    TWOCApp* app = App();
    if (app == nullptr)
        return;
    // The cart can hold other items than prints, so each one is tested by type. A missing cart
    // counts as one without prints and also empties the box.
    bool anyPrint = false;
    if (app->Cart) {
        for (TCartItemData* item : app->Cart->Items())
            anyPrint = anyPrint || dynamic_cast<TPrintCartItemData*>(item) != nullptr;
    }
    if (!anyPrint)
        VirtualScrollBox->ClearElements();
    // Only the hints are rebuilt, so quantities and formats being edited in the frames are not
    // refilled by this.
    RefreshPrintFrames(false, true, true);
}

void TFrameSetupPrints::UpdatePriceDisplay()
{
    TWOCApp* app = App();
    if (app == nullptr || m_product == nullptr || !app->Cart)
        return;
    const bool pack = m_product->IsPocket;
    // Exactly one of the two price labels is shown, and the pack line only together with the
    // second. All three are set on each call, because the page can change from a pack to an
    // ordinary product.
    PriceLabel->setVisible(!pack);
    PriceLabelEx->setVisible(pack);
    PocketInfoLabel->setVisible(pack);
    if (pack) {
        const int selected = app->Cart->GetPocketCount();
        // Without an order interface the structure keeps its initial values, and the caption and
        // pack state below are made from those.
        TPackPrice packPrice;
        if (app->OrderInterface) {
            // The product's own Xchg comes first, then that of its first leaf. If there is no leaf
            // either, null is passed on.
            const TProductItem* owner = m_product->Xchg != nullptr ? m_product : m_product->GetFirstLeafProduct();
            app->OrderInterface->GetPackPrice(owner != nullptr ? owner->Xchg : nullptr, selected, packPrice);
        }
        PriceLabelEx->SetWideCaption(FormatWide(TranslateText("Price for %d-pack %s"),
                                                {packPrice.PackSize, FormatPrice(true, false, packPrice.PackPrice)}));
        OptionPanels->ShowPackState(packPrice.PackSize, selected);
        return;
    }
    // The count is of prints; the sum is what the group costs in the cart, an ordered image DVD of
    // the group with it, as the cart's total counts it.
    const int quantity = app->Cart->GetGroupQuantity(m_product, true);
    // The number comes from the product object but the sum from its full id, so both must describe
    // the same group for the line to make sense.
    const float total = app->Cart->GetGroupTotal(m_product->GetFullId(), false);
    PriceLabel->SetWideCaption(PrintsSumText(quantity, m_product->DisplayName, m_product->GetDisplayNamePlural(),
                                             m_product->ComplexPriceText, FormatPrice(true, false, total)));
}

bool TFrameSetupPrints::event(QEvent* event)
{
    const int type = int(event->type());
    // Qt's own events lie below QEvent::User and go straight to the base class, which keeps
    // painting and mouse events away from the casts below.
    if (type < QEvent::User)
        return QWidget::event(event);
    // This event is tested before the general message cast because it has its own type. The name
    // is copied first, so the refresh does not depend on the event's own string.
    if (auto* changed = AsPhotoFileChangedMessage(event)) {
        const QString file = changed->FileName;
        Guarded("TFrameSetupPrints.PhotoFileChanged", [&] { m_prints->RefreshPrintsOfImage(file); });
        return true;
    }
    TWOCMessage* message = AsWOCMessage(event, type);
    if (message == nullptr)
        return QWidget::event(event);
    // Starts as true, so a case has to clear it to let the base class see the message as well. If
    // a handler throws before doing so, the message still counts as handled.
    bool handled = true;
    Guarded("TFrameSetupPrints.Message", [&] {
        TWOCApp* app = App();
        switch (type) {
        case kRemovePrintMessage:
            RemovePrint(reinterpret_cast<TPrintCartItemData*>(message->LParam));
            break;
        case kPageRefreshMessage:
            EnterPage(int32_t(message->WParam));
            break;
        // The result 0 allows leaving and 1 refuses. The test runs from left to right, so with
        // wParam 1 the customer is not asked about saving at all.
        case kCanLeavePageMessage:
            // Leaving for good (wParam 1, also the program's end) is never refused here.
            message->Result = message->WParam == 1 || app == nullptr || app->QuerySaveOnExit() ? 0 : 1;
            break;
        case kRefillPrintsMessage:
            // The remembered group is dropped before the fill, so that the factory does not take
            // the box for already filled with it.
            if (TPrintItemFactory* factory = GetPrintItemFactory())
                factory->ForgetFilledGroup();
            FillPrintsBox(message->WParam == 3);
            break;
        case kRefreshPrintRowsMessage:
            RefreshPrintFrames(message->LParam == 1);
            break;
        case kSaveCartMessage:
            if (app != nullptr)
                TCartHandling(*app).SaveCart();
            break;
        case kAddFormatMessage: {
            // wParam is the address of a string owned by the sender, which has to stay alive until
            // the message has been handled. 0 stands for an empty name.
            const QString file = message->WParam != 0 ? *reinterpret_cast<const QString*>(message->WParam) : QString();
            AddImageAsPrint(file, VirtualScrollBox, {}, reinterpret_cast<TPrintCartItemData*>(message->LParam));
            NotifyCartChanged();
            // Set only after the print was added and reported. If adding throws, this line is
            // skipped and the sender does not get the 1.
            message->Result = 1;
            break;
        }
        case kPrintChangedMessage:
            PrintChanged();
            // A changed print also goes on to the paper type check, so both messages use wParam in
            // the same way: a product, or 0 for none in particular.
            [[fallthrough]];
        case kPaperTypeCheckMessage:
            if (m_product != nullptr && m_product->SupportsPaperTypeSelection)
                OptionPanels->UpdatePaperTypeChoices(reinterpret_cast<TProductItem*>(message->WParam));
            break;
        case kAddPictureFilesMessage: {
            const QString text = message->WParam != 0 ? *reinterpret_cast<const QString*>(message->WParam) : QString();
            // The files come as one text with a line break of "\r\n" between them:
            // "a.jpg\r\nb.jpg" gives two names. Empty lines, such as one after a final break, are
            // dropped.
            AddFiles(text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
            message->Result = 1;
            break;
        }
        case kRereadFolderMessage:
            // The folder and its formats are read again from the tree first; the reload after it
            // then works with the current endings.
            TreeViewChange();
            ThumbImageView->ReloadFolder(false);
            break;
        case kPageCreatedMessage:
            // The panels are told of the creation and the paper types built before the layout,
            // because both can change the height of the stack that PlaceRightSide() measures.
            m_panelsCreated = true;
            OptionPanels->PageCreated();
            OptionPanels->BuildPaperTypeChoices();
            PlaceRightSide();
            break;
        case kLeavePageMessage:
            // The stored paper types hold for every print again once the page is left.
            if (app != nullptr && app->Cart)
                app->Cart->ApplyGroupVariants();
            // Leaving is not finished here; the base class gets the message as well.
            handled = false;
            break;
        case kPictureSourceChangedMessage:
            if (app != nullptr && app->CurrentPage == this)
                m_prints->ShowSourcePage();
            break;
        case kPictureImportMessage: {
            const bool available = app != nullptr && IsImageClipboardAvailable(*app);
            if (available)
                ShowExternalPictures(*static_cast<TImportImageView*>(ImportImageView));
            // The source menu's third entry is the picture clipboard.
            if (QMenu* sources = FolderButton->menu(); sources != nullptr && sources->actions().size() == 3)
                sources->actions()[2]->setVisible(available);
            break;
        }
        case kViewGroupingChangedMessage:
            UpdateGroupingCaption();
            handled = false; // the picture views regroup themselves
            break;
        case kPictureEditedMessage:
            // The message names a print, but the refresh goes by its picture file, so other prints
            // made from the same picture are brought up to date too.
            if (auto* item = reinterpret_cast<TPrintCartItemData*>(message->WParam))
                m_prints->RefreshPrintsOfImage(item->GetPictureFileName());
            break;
        default:
            handled = false;
            break;
        }
    });
    return handled || QWidget::event(event);
}

void InstallProductPages(TWOCApp& app)
{
    // The services are captured by value in the factory below, which is called long after this
    // function has returned. A reference to this local would be dangling by then.
    const TPageServices services(app);
    ShellPageClasses().Set("TFrameSetupPrints",
                           [services](QWidget* parent) -> QWidget* { return new TFrameSetupPrints(services, parent); });
    InstallPhotoBookPage(services);
    InstallPrintsWizard(services);
    InstallDVDShowEditors();
    // The designed products' module lives for the process: the cart hands it the product files
    // opened before the photo book page was ever shown (a second start with a show or a card).
    ProductPanel();
}

} // namespace woc
