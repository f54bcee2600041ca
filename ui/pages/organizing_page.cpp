/*
 * Builds and runs the organizing page: a folder tree, a picture view with an import view in the
 * same place, keyword filter and editor, and action buttons. The constructor makes the controls
 * once; EnterPage ties them to the TCtxOrganizing module and the application, and LeavePage drops
 * the connections held in Bindings. A selection change goes through ImageViewerSelectionChanged to
 * the module, whose signals make RefillKeywordFilter and RebuildKeywordRows redraw from its data.
 * The shell's messages come in through event, which starts entering and leaving. Arrange places
 * the main areas from the page's size.
 */
#include "ui/pages/organizing_page.h"

#include "app/core/language_texts.h"
#include "app/core/picture_views.h"
#include "app/core/reg_configuration.h"
#include "app/core/source_menu.h"
#include "app/core/woc_app.h"
#include "app/main/prj_comps.h"
#include "browser/folders/ec_image_view.h"
#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_tree.h"
#include "browser/grid/image_info.h"
#include "browser/organizer/ctx_organizing.h"
#include "browser/organizer/organizer_view.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_slider.h"
#include "controls/base/ec_text_controls.h"
#include "controls/dragdrop/drag_objects.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "imaging/editor/image_edit_dialog_starter.h"
#include "imaging/rotation/base_image_transformations.h"
#include "ui/pages/edit_picture_dialog.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/shell_styles.h"

#include <QAction>
#include <QSignalBlocker>
#include <QClipboard>
#include <QGuiApplication>
#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <exception>

namespace woc {

namespace {

constexpr int kWidth = 1000;
// Besides being the start height, this is the measure from which the builder works out the height
// of the keyword pages.
constexpr int kHeight = 640;
constexpr int kActionsWidth = 230;
constexpr int kTreeWidth = 220;
constexpr int kRowHeight = 32; // the skin's button height: "Select all" fits the row
// The add and remove buttons are laid out 16 pixels high, so a step of 17 leaves one pixel between
// rows.
constexpr int kKeywordRowStep = 17; // keyword rows below the master row
constexpr int kGap = 8;
// The widths the bottom row needs.
// The rotate buttons: the icon button style's smallest size.
constexpr int kRotateWidth = 32;
constexpr int kRotateHeight = 28;
constexpr int kCountWidth = 200;
constexpr int kSliderWidth = 160;

// Runs a handler and logs a std::exception under the given name instead of letting it travel on
// into Qt's event loop, which does not support that. The rest of the handler is skipped, while the
// code after the Guarded call still runs. Exceptions of other types pass through.
template <class F>
void Guarded(const char* where, F&& act)
{
    try {
        act();
    } catch (const std::exception& e) {
        LogMessage(QByteArray(where) + ": " + e.what());
    }
}

// The button shows the action's caption and follows its enabled state; a click triggers it. An
// icon button keeps its picture alone and shows the caption as its hint.
enum class TButtonFace { Caption, Icon };
// The button is the context of the connection, so the connection ends with it. The click handler
// holds the bare action pointer, which means the action has to live as long as the button can be
// clicked. Call this once per pair: a second call would connect the same action again.
void BindButton(TECButton* button, QAction* action, TButtonFace face = TButtonFace::Caption)
{
    const auto follow = [button, action, face] {
        if (face == TButtonFace::Caption)
            button->SetCaption(WideToUtf8(action->text()));
        button->setEnabled(action->isEnabled());
        // QAction::toolTip falls back to the action's text when no tip was set; that is how an
        // icon button gets the caption as its hint.
        if (!action->toolTip().isEmpty())
            button->setToolTip(action->toolTip());
    };
    follow();
    QObject::connect(action, &QAction::changed, button, follow);
    button->OnClick = [action](QObject*) { action->trigger(); };
}

// A copy of a menu whose entries take the actions and captions of the entries they copy; every
// entry is a radio entry except the "Include subdirectories" one (group index 6).
void CopyMenu(const QMenu* source, QMenu* target)
{
    // Clearing deletes actions that the target menu itself owns. Entries taken over from the
    // source belong to someone else and survive, so the copy can be filled again and again.
    target->clear();
    for (QAction* entry : source->actions()) {
        if (entry->isSeparator()) {
            target->addSeparator();
        } else if (entry->menu()) {
            QMenu* sub = target->addMenu(entry->text());
            CopyMenu(entry->menu(), sub);
        } else {
            // The same QAction object is shared, not duplicated: check mark and enabled state
            // agree in both menus, and choosing it in either one has the same effect.
            target->addAction(entry);
        }
    }
}

// A click (press and release inside) on a label, which has no click of its own.
class TLabelClick : public QObject {
public:
    // The label is the parent and deletes this helper with itself. The object name is what
    // RebuildKeywordRows searches for, so that a label gets one helper and not another at each
    // rebuild.
    TLabelClick(QWidget* label, std::function<void()> onClick)
        : QObject(label)
        , OnClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("KeywordLabelClick"));
        label->installEventFilter(this);
    }
    std::function<void()> OnClick;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Qt sends the release to the widget that took the press, so testing the release position
        // is enough. A press on the label that is dragged off and released outside does nothing.
        // Returning true ends the event here, before the label sees it.
        if (e->type() == QEvent::MouseButtonRelease && OnClick &&
            static_cast<QWidget*>(watched)->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
            OnClick();
            return true;
        }
        return false;
    }
};

// The page's own controls: styled as given (the styles are picked by the caller), captions
// translated, no bounds (the steps and Arrange place them).
TECPanel* StyledPanel(QWidget* parent, const char* name, const QByteArray& style)
{
    auto* p = new TECPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->SetStyle(style);
    return p;
}

// The parent owns the control, so a caller may drop the pointer, as is done for the title labels.
// The object name then remains the way to find it, which Arrange uses for ManagerTitleLabel.
TECLabel* TranslatedLabel(QWidget* parent, const char* name, const QByteArray& style, const QByteArray& caption)
{
    auto* l = new TECLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->SetStyle(style);
    l->SetLabelCaption(WideToUtf8(TranslateCaption(caption)));
    return l;
}

TECButton* TranslatedButton(QWidget* parent, const char* name, const QByteArray& style, const QByteArray& caption)
{
    auto* b = new TECButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetStyle(style);
    b->SetCaption(WideToUtf8(TranslateCaption(caption)));
    return b;
}

} // namespace

// Lays out the row under the pictures and decides where the slider goes. The full row needs 444
// pixels: 32 + 4 + 32 for the rotate buttons, 8, 200 for the count, 8 and 160 for the slider. With
// left 236 and width 518 the count starts at 308 and the slider at 594. With width 418 the slider
// moves to underTree and the count takes the remaining 346.
TOrganizingBottomRow OrganizingBottomRow(int rowLeft, int rowTop, int rowWidth, int rowHeight, const QRect& underTree)
{
    TOrganizingBottomRow row;
    const int buttonTop = rowTop + (rowHeight - kRotateHeight) / 2;
    row.RotateLeft = QRect(rowLeft, buttonTop, kRotateWidth, kRotateHeight);
    row.RotateRight = QRect(rowLeft + kRotateWidth + 4, buttonTop, kRotateWidth, kRotateHeight);
    // QRect::right is the last pixel inside the rectangle, one less than left plus width, hence
    // the added 1.
    const int countLeft = row.RotateRight.right() + 1 + kGap;
    const int needed = 2 * kRotateWidth + 4 + kGap + kCountWidth + kGap + kSliderWidth;
    if (rowWidth >= needed) {
        row.SelectionCount = QRect(countLeft, rowTop, kCountWidth, rowHeight);
        row.ZoomSlider = QRect(rowLeft + rowWidth - kSliderWidth, rowTop, kSliderWidth, rowHeight);
    } else {
        row.SelectionCount = QRect(countLeft, rowTop, std::max(0, rowLeft + rowWidth - countLeft), rowHeight);
        row.ZoomSlider = underTree;
        row.SliderUnderTree = true;
    }
    return row;
}

TFrameOrganizing::TFrameOrganizing(QWidget* parent, TOrganizingPagePorts ports)
    : QWidget(parent)
    , Ports(std::move(ports))
{
    setObjectName(QStringLiteral("FrameOrganizing"));
    MarkAsFrame(this, QStringLiteral("TFrameOrganizing"));
    resize(kWidth, kHeight);
    TFormBuildGuard building(this);

    // Comes before the builders because BuildViewControls ties the rotate buttons to the rotation
    // actions it finds in Ports.
    TakeApplicationPorts();
    BackgroundPanel = MakeBackgroundPanel(this);
    BackgroundPanel->SetStyle(PickStyle("panel", "Background", "Standard"));
    ActionsPanel = StyledPanel(BackgroundPanel, "ActionsPanel", PickStyle("panel", "Manager", "Standard"));
    ManagerPanel = StyledPanel(BackgroundPanel, "ManagerPanel", PickStyle("panel", "ImageviewManager", "Standard"));

    // The actions and keywords on the left; the folders and pictures on the right.
    const QRect keywordPage = BuildActionsAndKeywordFilter();
    // The order of the steps matters. The editor fills KeywordEditPage, which the step before it
    // made; BuildPictureViews hands its view to the TreeView from BuildFolderControls; and
    // BindModuleActions needs the buttons of several builders. Arrange comes last because it uses
    // nearly all of these controls without testing them.
    BuildKeywordEditor(keywordPage);
    BuildFolderControls();
    BuildPictureViews();
    BuildViewControls();
    BindModuleActions();
    ShowKeywordPage(false);
    Arrange();
}

// The ports the page was not handed: the application's data module and rotation actions.
void TFrameOrganizing::TakeApplicationPorts()
{
    // Fills just the ports that are still empty, so whatever the caller handed in wins. That also
    // allows the repeated call from EnterPage, which picks up what did not exist when the page was
    // made.
    TWOCApp* app = Ports.Services.App();
    if (app && app->DataModule) {
        if (!Ports.GroupingPopup)
            Ports.GroupingPopup = app->DataModule->GroupButtonPopup;
        if (!Ports.ViewPopup)
            Ports.ViewPopup = app->DataModule->ViewPopup;
        if (!Ports.ViewSubfoldersAction)
            Ports.ViewSubfoldersAction = app->DataModule->ActionViewSubfolders;
    }
    // The refresh callback stands for the whole set: the three actions and the callback are taken
    // together, and a page that was given its own callback keeps its own actions too.
    if (!Ports.RefreshRotationActions) {
        if (TBaseImageTransformations* rotation = GetBaseImageTransformations()) {
            Ports.RotationActions = {rotation->ActionRotateLeft, rotation->ActionRotateRight, rotation->ActionAutoRotate};
            Ports.RefreshRotationActions = [rotation] { rotation->UpdateActions(); };
        }
    }
}

// The action buttons, the keyword tabs and the filter page; returns the keyword pages' bounds.
QRect TFrameOrganizing::BuildActionsAndKeywordFilter()
{
    const QByteArray actionStyle = PickStyle("button", "BG02_ManagerActions", "Grey");
    SetBounds(TranslatedLabel(ActionsPanel, "ActionsTitleLabel", "TitleBar", "Actions"),
              QRect(0, 0, kActionsWidth, 26));
    EditButton = TranslatedButton(ActionsPanel, "EditButton", actionStyle, "Edit image");
    EditButton->setToolTip(TranslateText("Edit picture"));
    // No picture is selected yet; ImageViewerSelectionChanged switches the button from then on.
    // The three buttons after it get their click and enabled state from BindModuleActions.
    EditButton->setEnabled(false);
    EditButton->OnClick = [this](QObject*) { Guarded("TFrameOrganizing.EditButtonClick", [this] { EditButtonClick(); }); };
    OrderButton = TranslatedButton(ActionsPanel, "OrderButton", actionStyle, "Add to print order");
    RecorderButton = TranslatedButton(ActionsPanel, "RecorderButton", actionStyle, "Burn backup on CD");
    SlideshowButton = TranslatedButton(ActionsPanel, "SlideshowButton", actionStyle, "Show as slide show");
    // The buttons stand 34 pixels apart at 32, 66, 100 and 134, which leaves top at 168. The
    // keyword title then starts at 174 and the tabs at 204.
    int top = 32;
    for (TECButton* b : {EditButton, OrderButton, RecorderButton, SlideshowButton}) {
        SetBounds(b, QRect(kGap, top, kActionsWidth - 2 * kGap, 30));
        top += 34;
    }
    top += 6;
    SetBounds(TranslatedLabel(ActionsPanel, "KeywordsTitleLabel", "TitleBar", "Keywords"),
              QRect(0, top, kActionsWidth, 26));
    top += 30;
    const QByteArray tabStyle = PickStyle("button", "TabKeywords", "Grey");
    KeywordViewButton = TranslatedButton(ActionsPanel, "KeywordViewButton", tabStyle, "View");
    KeywordEditButton = TranslatedButton(ActionsPanel, "KeywordEditButton", tabStyle, "Edit");
    // The skin may make a button taller or wider than asked: what follows goes below and beside
    // the size it took.
    const int tabWidth = (kActionsWidth - 2 * kGap) / 2;
    SetBounds(KeywordViewButton, QRect(kGap, top, tabWidth, 26));
    SetBounds(KeywordEditButton, QRect(KeywordViewButton->geometry().right() + 1, top, tabWidth, 26));
    KeywordViewButton->OnClick = [this](QObject*) { ShowKeywordPage(false); };
    KeywordEditButton->OnClick = [this](QObject*) { ShowKeywordPage(true); };
    // Reads back the height the tabs really have. If they kept 26 pixels, the last row is 229, top
    // becomes 230 and the pages are 640 - 230 - 8 = 402 high; taller tabs shorten the pages
    // instead of covering them.
    top = std::max(KeywordViewButton->geometry().bottom(), KeywordEditButton->geometry().bottom()) + 1;
    const QByteArray pageStyle = PickStyle("panel", "ManagerKeywords", "Standard");
    KeywordViewPage = StyledPanel(ActionsPanel, "KeywordViewPage", pageStyle);
    KeywordEditPage = StyledPanel(ActionsPanel, "KeywordEditPage", pageStyle);
    const QRect pageRect(kGap, top, kActionsWidth - 2 * kGap, kHeight - top - kGap);
    // Both pages lie on the same rectangle, and ShowKeywordPage shows one of them at a time.
    SetBounds(KeywordViewPage, pageRect);
    SetBounds(KeywordEditPage, pageRect);

    SelAllButton =
        TranslatedButton(KeywordViewPage, "SelAllButton", PickStyle("button", "Bottom_Blank", "Grey"), "All");
    SelNoneButton =
        TranslatedButton(KeywordViewPage, "SelNoneButton", PickStyle("button", "Bottom_Blank", "Grey"), "None");
    // The 12 pixels are three gaps of 4: a page 214 wide gives two buttons of 101, as 4 + 101 + 4
    // + 101 + 4 is 214.
    const int selectWidth = (pageRect.width() - 12) / 2;
    SetBounds(SelAllButton, QRect(4, 4, selectWidth, 24));
    SetBounds(SelNoneButton, QRect(SelAllButton->geometry().right() + 1 + 4, 4, selectWidth, 24));
    const int listTop = std::max(SelAllButton->geometry().bottom(), SelNoneButton->geometry().bottom()) + 1 + 4;
    KeywordFilterBox = new TECCheckListBox(KeywordViewPage);
    KeywordFilterBox->setObjectName(QStringLiteral("KeywordFilterBox"));
    SetBounds(KeywordFilterBox, QRect(4, listTop, pageRect.width() - 8, pageRect.height() - listTop - 4));
    connect(KeywordFilterBox, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // itemChanged also comes from the code that fills the list. Without the flag that
        // RefillKeywordFilter sets, each entry added there could be written back to the module as
        // if the user had ticked it.
        if (FillingFilter || !Module())
            return;
        Guarded("TFrameOrganizing.FilterChanged", [this, item] {
            // The row number serves as the module's index, which holds because RefillKeywordFilter
            // adds the entries in the module's order. Sorting the list or leaving entries out
            // would tick the wrong keyword.
            Module()->SetFilterChecked(KeywordFilterBox->row(item), item->checkState() == Qt::Checked);
        });
    });
    return pageRect;
}

// The keyword editing page: the rows' pattern (hidden; the rows copy it) and the new-keyword box.
void TFrameOrganizing::BuildKeywordEditor(const QRect& pageRect)
{
    const QByteArray pageStyle = PickStyle("panel", "ManagerKeywords", "Standard");
    KeywordEditor = StyledPanel(KeywordEditPage, "KeywordEditor", pageStyle);
    // The 44 pixels kept free at the bottom hold the new-keyword box and its button.
    SetBounds(KeywordEditor, QRect(4, 4, pageRect.width() - 8, pageRect.height() - 44));
    KeywordMasterLabel = TranslatedLabel(KeywordEditor, "KeywordMasterLabel", "KeywordList", "x");
    // The caption is a format, not a text to show: EnterPage passes it to the module as
    // KeywordCountFormat, so the placeholder has to stay in it.
    KeywordCountMasterLabel = TranslatedLabel(KeywordEditor, "KeywordCountMasterLabel", "Standard", "(%d)");
    const QByteArray smallButton = PickStyle("button", "Bottom_Blank", "Grey");
    // The row's + and - are 16-pixel pictures: the caption buttons' skins are larger than a row.
    const QByteArray iconButton = PickStyle("button", "Icon", "Grey");
    KeywordAddMasterButton = TranslatedButton(KeywordEditor, "KeywordAddMasterButton", iconButton, "+");
    KeywordAddMasterButton->SetIndivImageID("Increase");
    KeywordAddMasterButton->setToolTip(TranslateText("Insert keyword for all marked pictures"));
    KeywordRemoveMasterButton = TranslatedButton(KeywordEditor, "KeywordRemoveMasterButton", iconButton, "-");
    KeywordRemoveMasterButton->SetIndivImageID("Decrease");
    KeywordRemoveMasterButton->setToolTip(TranslateText("Delete keyword for all marked pictures"));
    const int editorWidth = pageRect.width() - 8;
    // Columns for a page 214 wide, where editorWidth is 206: the keyword covers 2 to 128, the
    // count 130 to 166, plus starts at 168 and minus at 186, ending 4 pixels before the edge.
    SetBounds(KeywordMasterLabel, QRect(2, 2, editorWidth - 80, 16));
    SetBounds(KeywordCountMasterLabel, QRect(editorWidth - 76, 2, 36, 16));
    SetBounds(KeywordAddMasterButton, QRect(editorWidth - 38, 2, 16, 16));
    SetBounds(KeywordRemoveMasterButton, QRect(editorWidth - 20, 2, 16, 16));
    // The pattern is entry 0 of Rows and doubles as the row of the first keyword. It must be
    // pushed before RebuildKeywordRows runs, which takes Rows.front as its model.
    Rows.push_back({KeywordMasterLabel, KeywordCountMasterLabel, KeywordAddMasterButton, KeywordRemoveMasterButton});
    for (QWidget* w : {static_cast<QWidget*>(KeywordMasterLabel), static_cast<QWidget*>(KeywordCountMasterLabel),
                       static_cast<QWidget*>(KeywordAddMasterButton), static_cast<QWidget*>(KeywordRemoveMasterButton)})
        w->hide();
    NewKeywordEdit = new TECEdit(KeywordEditPage);
    NewKeywordEdit->setObjectName(QStringLiteral("NewKeywordEdit"));
    NewKeywordButton = TranslatedButton(KeywordEditPage, "NewKeywordButton", smallButton, "Create");
    // The button keeps the size its skin gives it in the page's lower right corner; the box takes
    // the rest of the row.
    SetBounds(NewKeywordButton, QRect(pageRect.width() - 82, pageRect.height() - 36, 78, 28));
    const QSize create = NewKeywordButton->size();
    // The first call let the skin settle the size; this one moves that size into the corner. At 78
    // by 28 on a page of 214 by 402 the button lands at 132, 370, and the box beside it gets 132 -
    // 8 = 124 pixels.
    SetBounds(NewKeywordButton, QRect(QPoint(pageRect.width() - 4 - create.width(), pageRect.height() - 4 - create.height()),
                                      create));
    SetBounds(NewKeywordEdit, QRect(4, NewKeywordButton->y() + (create.height() - 28) / 2,
                                    NewKeywordButton->x() - 4 - 4, 28));
    // Return goes through the button, so typing and clicking take the same path to the module's
    // action.
    connect(NewKeywordEdit, &QLineEdit::returnPressed, this, [this] { NewKeywordButton->Click(); });
}

// The manager's title, the folder and grouping buttons and the folder tree with its menu.
void TFrameOrganizing::BuildFolderControls()
{
    // The title band spans the manager: Arrange gives it the manager's width.
    SetBounds(TranslatedLabel(ManagerPanel, "ManagerTitleLabel", "TitleBar", "Manager"), QRect(0, 0, 400, 26));
    SetBounds(TranslatedLabel(ManagerPanel, "DirectoryLabel", "Standard", "Directory:"), QRect(kGap, 34, 70, 20));
    FolderButton =
        TranslatedButton(ManagerPanel, "FolderButton", PickStyle("button", "Bottom_Blank", "Grey"), "My Computer");
    SetBounds(TranslatedLabel(ManagerPanel, "GroupingLabel", "Standard", "Grouping:"),
              QRect(kTreeWidth + 2 * kGap, 34, 70, 20));
    GroupingButton =
        TranslatedButton(ManagerPanel, "GroupingButton", PickStyle("button", "Bottom_Blank", "Grey"), "None");
    FolderButton->OnClick = [this](QObject*) { Guarded("TFrameOrganizing.FolderButtonClick", [this] { FolderButtonClick(); }); };
    FolderSourceMenu = new QMenu(this);
    FolderSourceMenu->setObjectName(QStringLiteral("FolderSourceMenu"));
    GroupingButton->OnClick = [this](QObject*) {
        // The port is read at the time of the click, so a popup that EnterPage picked up later
        // still opens. Without one the click does nothing.
        if (Ports.GroupingPopup)
            Ports.GroupingPopup->popup(GroupingButton->mapToGlobal(QPoint(0, GroupingButton->height())));
    };
    RecursiveSearchCheckBox = new TECCheckBox(ManagerPanel);
    RecursiveSearchCheckBox->setObjectName(QStringLiteral("RecursiveSearchCheckBox"));
    RecursiveSearchCheckBox->SetStyle("Standard");
    RecursiveSearchCheckBox->SetCaption(WideToUtf8(TranslateCaption("Include subdirectories")));
    TreeView = new TWOCShellTreeView(ManagerPanel);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    // Photos and folders dropped on a folder go there; a folder can be dragged out; a drag
    // resting on a folder opens it.
    TreeView->SetDragBehaviour(dbAcceptIDataObject | dbStartIDataObject);
    TreeView->SetAutoExpandNodesOnDragOver(true);
    TreeViewPopupMenu = new QMenu(this);
    TreeViewPopupMenu->setObjectName(QStringLiteral("TreeViewPopupMenu"));
    const auto treeItem = [this](const char* name, const char* caption) {
        QAction* action = TreeViewPopupMenu->addAction(TranslateText(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    // The tree gets its menu entries through these members; they are all assigned, and the menu is
    // set, before ConnectMenuItems is called at the end.
    TreeView->MenuItemCut = treeItem("TreeCutMenuItem", "Cut");
    TreeView->MenuItemCopy = treeItem("TreeCopyMenuItem", "Copy");
    TreeView->MenuItemPaste = treeItem("TreePasteMenuItem", "Paste");
    TreeViewPopupMenu->addSeparator();
    TreeView->MenuItemCreateFolder = treeItem("TreeCreateFolderMenuItem", "New folder");
    TreeView->MenuItemRename = treeItem("TreeRenameMenuItem", "Rename");
    TreeView->MenuItemDelete = treeItem("TreeDeleteMenuItem", "Delete");
    TreeViewPopupMenu->addSeparator();
    TreeView->MenuItemImportImages = treeItem("TreeImportImagesMenuItem", "Import pictures...");
    TreeView->MenuItemRefresh = treeItem("TreeRefreshMenuItem", "Refresh");
    TreeView->SetPopupMenu(TreeViewPopupMenu);
    TreeView->ConnectMenuItems();
}

// The folder's picture view, the import view and the pictures' actions.
void TFrameOrganizing::BuildPictureViews()
{
    ImageViewPanel = StyledPanel(ManagerPanel, "ImageViewPanel", PickStyle("panel", "ImageviewManager", "Standard"));
    InfoBarPlaceholderPanel =
        StyledPanel(ImageViewPanel, "InfoBarPlaceholderPanel", PickStyle("panel", "ImageviewManager", "Standard"));
    // Hidden before the event filter is installed: the hide sends HideToParent, and with the
    // filter in place that would call Arrange while ImageViewer does not exist yet.
    InfoBarPlaceholderPanel->hide();
    InfoBarPlaceholderPanel->installEventFilter(this);
    ImageViewer = new TECImageView(ImageViewPanel);
    ImageViewer->setObjectName(QStringLiteral("ImageViewer"));
    ImportImageView = new TECImageView(ManagerPanel);
    ImportImageView->setObjectName(QStringLiteral("ImportImageView"));
    ImportImageView->hide();
    // The tree drives the folder view alone; the import view is not tied to it.
    TreeView->SetImageView(ImageViewer);
    for (TECImageView* view : {ImageViewer, ImportImageView}) {
        // Pictures leave by drag (onto a folder of the tree, into other programs) and arrive.
        view->SetDragBehaviour(dbAcceptPhotoFileDragObject | dbStartPhotoFileDragObject | dbAcceptIDataObject
                               | dbStartIDataObject);
        view->SetKeywordsNeeded(true);
        view->SortedDragDropObjects = true;
        // Pictures dragged inside the view are rearranged there, while no grouping orders them.
        view->FreePlacing = true;
        view->FreePlacingWanted = true;
        view->OnSelectionChanged = [this](TImageView*) {
            Guarded("TFrameOrganizing.ImageViewerSelectionChanged", [this] { ImageViewerSelectionChanged(); });
        };
        view->OnImageDblClick = [this](TImageView* source, TImageInfo* cell) {
            Guarded("TFrameOrganizing.ImageViewerImageDblClick", [this, source, cell] { ImageViewerImageDblClick(source, cell); });
        };
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is made after this loop, but the handler reads the member when the request
        // arrives. The menu is filled first and then opened, and it opens even if filling it
        // failed and was logged.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            Guarded("TFrameOrganizing.ImageViewPopupMenuPopup", [this] { ImageViewPopupMenuPopup(); });
            ImageViewPopupMenu->popup(view->mapToGlobal(pos));
        });
    }
    ImageViewPopupMenu = new QMenu(this);
    ImageViewPopupMenu->setObjectName(QStringLiteral("ImageViewPopupMenu"));
    const auto pictureAction = [this](TImageViewAction* action, const char* name, const char* caption) {
        action->setObjectName(QString::fromLatin1(name));
        action->setText(TranslateText(caption));
        // The keys act while the folder view (or a child) has the focus, so typing elsewhere
        // (the new-keyword edit) keeps them.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->ImageView = ImageViewer;
        // Adding the action to the view is what makes its shortcut work there: the chosen context
        // looks for focus in the widgets that hold the action and in their children.
        ImageViewer->addAction(action);
        return action;
    };
    ImageViewCutAction = pictureAction(new TImageViewCut(this), "ImageViewCutAction", "Cut");
    ImageViewCopyAction = pictureAction(new TImageViewCopy(this), "ImageViewCopyAction", "Copy");
    ImageViewPasteAction = pictureAction(new TImageViewPaste(this), "ImageViewPasteAction", "Paste");
    ImageViewSelectAllAction = pictureAction(new TImageViewSelectAll(this), "ImageViewSelectAllAction", "Select all");
    ImageViewDeleteAction = pictureAction(new TImageViewDelete(this), "ImageViewDeleteAction", "Delete");
    ImageViewRefreshAction = pictureAction(new TImageViewRefresh(this), "ImageViewRefreshAction", "Refresh");
    static_cast<TImageViewRefresh*>(ImageViewRefreshAction)->ForceReScan = true;
    // Copied or cut elsewhere: paste follows the clipboard.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { Guarded("TFrameOrganizing.ClipboardChanged", [this] { UpdateImageViewActions(); }); });
}

// Under the pictures: the zoom slider, the selection count and the rotation buttons.
void TFrameOrganizing::BuildViewControls()
{
    // The prints page's zoom slider: the same look, and it sizes the thumbnails of both views.
    ZoomSlider = new TECZoomSlider(ManagerPanel);
    ZoomSlider->setObjectName(QStringLiteral("ZoomSlider"));
    ZoomSlider->SetStyle(PickStyle("panel", "SliderTrack", "Standard"));
    ZoomSlider->SetButtonStyle(PickStyle("button", "SliderThumb", "Grey"));
    ZoomSlider->SetHint(TranslateText("Move the mouse on the image to zoom in or out."));
    // One target passes the slider's zoom to both views, so the thumbnails have the same size
    // whichever of the two is showing.
    ZoomSlider->SetImageViewer(new TECZoomTarget(this, [this](double zoom) {
        for (TECImageView* view : {ImageViewer, ImportImageView})
            view->SetZoom(zoom);
    }));
    ImageViewControlsPanel =
        StyledPanel(ManagerPanel, "ImageViewControlsPanel", PickStyle("panel", "ImageviewManager", "Standard"));
    SelectionCountLabel =
        TranslatedLabel(ImageViewControlsPanel, "SelectionCountLabel", "Standard", "x pictures selected");
    SelectAllButton = TranslatedButton(ImageViewControlsPanel, "SelectAllButton",
                                       PickStyle("button", "Bottom_Blank", "Grey"), "Select all");
    SelectAllButton->OnClick = [this](QObject*) { ImageViewer->SelectAll(); };
    // The rotation buttons show the pictures the picture editor's rotation buttons show.
    const QByteArray toolButton = PickStyle("button", "ImageeditorTool", "Grey");
    RotateLeftButton = TranslatedButton(ManagerPanel, "RotateLeftButton", toolButton, "");
    RotateLeftButton->SetIndivImageID("RotateLeft");
    RotateRightButton = TranslatedButton(ManagerPanel, "RotateRightButton", toolButton, "");
    RotateRightButton->SetIndivImageID("RotateRight");
    // Entry 0 turns left and entry 1 turns right. Entry 2, the automatic rotation, has no button
    // and appears in the pictures' context menu.
    if (Ports.RotationActions[0])
        BindButton(RotateLeftButton, Ports.RotationActions[0], TButtonFace::Icon);
    if (Ports.RotationActions[1])
        BindButton(RotateRightButton, Ports.RotationActions[1], TButtonFace::Icon);
}

// Called once, from the constructor, so each button is connected to its action a single time.
// Without a module at that moment these buttons stay without a click handler.
void TFrameOrganizing::BindModuleActions()
{
    if (TCtxOrganizing* module = Module()) {
        BindButton(OrderButton, module->OrderPrintsAction);
        BindButton(RecorderButton, module->BackupAction);
        BindButton(SlideshowButton, module->SlideStartAction);
        BindButton(SelAllButton, module->SelectAllKeywordsAction);
        BindButton(SelNoneButton, module->SelectNoKeywordAction);
        BindButton(NewKeywordButton, module->NewKeywordAction);
        // A keyword made empties its box (after the module took the text), ready for the next.
        connect(module->NewKeywordAction, &QAction::triggered, NewKeywordEdit, [this] { NewKeywordEdit->clear(); });
    }
}

TFrameOrganizing::~TFrameOrganizing()
{
    // The application may still point to this page's view as the active one, and the view is about
    // to be destroyed. The cast gives the address of the same interface the application stores, so
    // that the comparison is between like pointers.
    if (TWOCApp* app = Ports.Services.App(); app && app->ActiveImageView == static_cast<IImageViewEx*>(ImageViewer))
        app->SetActiveImageView(nullptr);
    // The views go with the page's children, after this body: they must not call back into it.
    for (TECImageView* view : {ImageViewer, ImportImageView}) {
        view->OnSelectionChanged = nullptr;
        view->OnImageDblClick = nullptr;
        view->OnScanFinished = nullptr;
        view->OnBeforeDirChange = nullptr;
        view->OnRefresh = nullptr;
    }
    // Connections that have the page as receiver would otherwise last until the QObject base is
    // destroyed, when the page's own members are already gone. The one from the keyword box to the
    // module is cut here as well.
    for (const auto& binding : Bindings)
        QObject::disconnect(binding);
    // The module can outlive the page. The view is withdrawn if it is still this page's own,
    // because the adapter in OrganizerView dies with the page; the three callbacks capture the
    // page and are emptied for the same reason.
    if (TCtxOrganizing* module = Module()) {
        if (module->View() == OrganizerView.get())
            module->SetView(nullptr);
        module->OnUpdateImageViewControls = nullptr;
        module->OnUpdateFolderButton = nullptr;
        module->OnShowFolderPictures = nullptr;
    }
}

TCtxOrganizing* TFrameOrganizing::Module() const
{
    // A module handed in through the ports goes before the application-wide one. It is looked up
    // at each call, so a module that appears after the page was built can still be found.
    return Ports.Module ? Ports.Module : GetCtxOrganizing();
}

bool TFrameOrganizing::eventFilter(QObject* watched, QEvent* e)
{
    // These two events report a change of the bar's own shown state, also while the page itself is
    // hidden, which Show and Hide would not do. Arrange then gives the bar's height to the
    // pictures or takes it back. The event is passed on, not swallowed.
    if (watched == InfoBarPlaceholderPanel && (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent))
        Arrange();
    return QWidget::eventFilter(watched, e);
}

void TFrameOrganizing::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Arrange();
}

// Works from the page's size downwards. At 1000 by 640 the actions stand at the right edge from
// 770, the manager is 762 wide, the tree 220, and the pictures start at 236 and are 518 wide. The
// content runs from 64 to 592 and the bottom row starts at 600.
void TFrameOrganizing::Arrange()
{
    const int w = width();
    const int h = height();
    // Nothing can be placed before the background panel exists. Once it does, the code below
    // expects the other controls as well, so a resize must not reach the page while the builders
    // are still at work.
    if (!BackgroundPanel || w <= 0 || h <= 0)
        return;
    BackgroundPanel->setGeometry(0, 0, w, h);
    SetBounds(ActionsPanel, QRect(w - kActionsWidth, 0, kActionsWidth, h));
    const int managerWidth = std::max(0, w - kActionsWidth - kGap);
    SetBounds(ManagerPanel, QRect(0, 0, managerWidth, h));
    if (auto* title = ManagerPanel->findChild<TECLabel*>(QStringLiteral("ManagerTitleLabel"), Qt::FindDirectChildrenOnly))
        SetBounds(title, QRect(0, 0, managerWidth, 26));
    // The tree takes a quarter of the width, at least enough for common folder names.
    const int treeWidth = std::max(kTreeWidth, managerWidth / 4);
    // The tree width passes 220 once the manager is wider than 880. The 72 pixels leave room for
    // the "Directory:" label, which covers 8 to 78, so that the button begins at 80.
    SetBounds(FolderButton, QRect(kGap + 72, 30, treeWidth - 72, 28));
    SetBounds(GroupingButton, QRect(treeWidth + 2 * kGap + 72, 30, 140, 28));
    SetBounds(RecursiveSearchCheckBox, QRect(treeWidth + 2 * kGap + 222, 32, 200, 24));
    const int contentTop = 64;
    const int rowTop = h - kRowHeight - kGap;
    const int treeBottom = rowTop - kGap;
    const int picturesLeft = treeWidth + 2 * kGap;
    const int picturesWidth = std::max(0, managerWidth - picturesLeft - kGap);
    const TOrganizingBottomRow row =
        OrganizingBottomRow(picturesLeft, rowTop, picturesWidth, kRowHeight, QRect(kGap, treeBottom - kRowHeight, treeWidth, kRowHeight));
    // When the slider has moved under the tree, the tree gives up the slider's 32 pixels and a gap
    // of 8: at a page height of 640 it is 488 high instead of 528.
    SetBounds(TreeView, QRect(kGap, contentTop, treeWidth, (row.SliderUnderTree ? treeBottom - kRowHeight - kGap : treeBottom) - contentTop));
    SetBounds(ImageViewPanel, QRect(picturesLeft, contentTop, picturesWidth, treeBottom - contentTop));
    // Same rectangle as the panel of the folder view, so switching between the two needs no new
    // layout.
    SetBounds(ImportImageView, QRect(picturesLeft, contentTop, picturesWidth, treeBottom - contentTop));
    // The bar fixes its panel's height; the pictures start right below it.
    const int infoHeight =
        InfoBarPlaceholderPanel->isVisibleTo(ImageViewPanel) ? std::min(40, InfoBarPlaceholderPanel->maximumHeight()) : 0;
    // The height above asks whether the bar is shown within its panel, which is answered properly
    // even while the whole page is hidden. A hidden bar counts 0, and the pictures then start at
    // the panel's top.
    SetBounds(InfoBarPlaceholderPanel, QRect(0, 0, picturesWidth, infoHeight));
    SetBounds(ImageViewer, QRect(0, infoHeight, picturesWidth, treeBottom - contentTop - infoHeight));
    SetBounds(RotateLeftButton, row.RotateLeft);
    SetBounds(RotateRightButton, row.RotateRight);
    SetBounds(ImageViewControlsPanel, row.SelectionCount);
    // The button's bold caption needs its whole width and the style's borders beside it.
    constexpr int selectAllWidth = 100;
    SetBounds(SelectionCountLabel, QRect(0, 6, std::max(0, row.SelectionCount.width() - selectAllWidth - 2), 20));
    SetBounds(SelectAllButton, QRect(std::max(0, row.SelectionCount.width() - selectAllWidth), 2, selectAllWidth, 26));
    // The style may have changed the height asked for, so the button is centred by the height it
    // really has: 26 in a row of 32 gives 3, and a button taller than the row starts at 0.
    SetBounds(SelectAllButton, QRect(QPoint(SelectAllButton->x(), std::max(0, (row.SelectionCount.height() - SelectAllButton->height()) / 2)),
                                     SelectAllButton->size()));
    SetBounds(ZoomSlider, row.ZoomSlider);
}

void TFrameOrganizing::ShowKeywordPage(bool edit)
{
    KeywordViewPage->setVisible(!edit);
    KeywordEditPage->setVisible(edit);
    KeywordViewButton->setProperty("Down", !edit);
    KeywordEditButton->setProperty("Down", edit);
    // The rows are brought up to date as the editor opens.
    if (edit && Module())
        Module()->UpdateKeywordEditor();
}

// Connects the page to the module and the application each time it is shown. Connections go into
// Bindings so that the next entry or LeavePage can cut them, whereas plain callbacks are just
// overwritten. The view and the callbacks are set before the module is asked to show the folder,
// so they are ready for whatever it reports meanwhile.
void TFrameOrganizing::EnterPage()
{
    TCtxOrganizing* module = Module();
    if (!module)
        return;
    // The page may have been made before the application's picture-view actions: take them now.
    TakeApplicationPorts();
    // An entry replaces the bindings of the one before: nothing is bound twice.
    for (const auto& binding : Bindings)
        QObject::disconnect(binding);
    Bindings.clear();
    // The adapter around ImageViewer is made at the first entry and used again after that; the
    // module gets a bare pointer, and the page stays the owner.
    if (!OrganizerView)
        OrganizerView = std::make_unique<TOrganizerFolderView>(ImageViewer);
    module->SetView(OrganizerView.get());
    // The hidden pattern row serves as the source of the settings: its caption gives the count
    // format and its style the look of the keyword labels.
    module->KeywordCountFormat = QString::fromUtf8(KeywordCountMasterLabel->Caption());
    module->KeywordLabelStyle = QString::fromUtf8(KeywordMasterLabel->Style());
    Bindings.push_back(connect(module, &TCtxOrganizing::KeywordFilterRebuilt, this, [this] { RefillKeywordFilter(); }));
    Bindings.push_back(connect(module, &TCtxOrganizing::KeywordRowsChanged, this, [this] { RebuildKeywordRows(); }));
    Bindings.push_back(connect(NewKeywordEdit, &QLineEdit::textChanged, module,
                               [module](const QString& text) { module->NewKeywordEditChanged(text); }));
    // A callback member holds one function, so setting it again at the next entry replaces the old
    // one and needs no place in Bindings.
    module->OnUpdateImageViewControls = [this] {
        SelectionCountLabel->SetWideCaption(SelectionCountCaption(ImageViewer->GetSelectedCount(), ImageViewer->GetImageCount()));
        UpdateImageViewActions();
    };
    // Zoom first, then the module: by the time it handles the end of the scan, the new pictures
    // have the slider's size.
    ImageViewer->OnScanFinished = [this, module](TImageViewEx*) {
        // An empty view keeps no zoom: the folder's pictures take the slider's.
        ZoomSlider->ApplyZoom();
        module->FolderScanFinished();
    };
    ImageViewer->OnBeforeDirChange = [module](TImageViewEx*) { module->BeforeDirChange(); };
    ImageViewer->OnRefresh = [module](TImageViewEx*) { module->UpdateActions(); };
    ImageViewer->ShowExtendedHint = true;
    // Unstyled, the folder view takes the common thumbnail look: as many columns as fit.
    SetupThumbnailImageView(ImageViewer, [this] { ZoomSlider->ApplyZoom(); }, false);
    if (TWOCApp* app = Ports.Services.App())
        ImageViewer->SetFormatSet(QString::fromUtf8(app->GetImageFormatSet()));
    UpdateGroupingCaption();
    if (QAction* subfolders = Ports.ViewSubfoldersAction) {
        // The box is the action's face: a click runs the action, which stores the choice and
        // reads the view again (a mere check mark did neither); the view menu's entry shows on it.
        TECCheckBox* box = RecursiveSearchCheckBox;
        // Takes over the action's present state before the two are connected, since LeavePage may
        // have reset the action while the box was no longer following it.
        box->setChecked(subfolders->isChecked());
        Bindings.push_back(connect(box, &QCheckBox::clicked, subfolders, [subfolders](bool on) {
            // The clicked signal comes from the user and not from setChecked, so the mirroring
            // below cannot start the action. trigger flips the action's state, so it is called
            // just when the two differ; otherwise a click could undo a state already reached.
            if (subfolders->isChecked() != on)
                subfolders->trigger();
        }));
        Bindings.push_back(connect(subfolders, &QAction::toggled, box, [box](bool on) {
            const QSignalBlocker quiet(box);
            box->setChecked(on);
        }));
    }
    if (TWOCApp* app = Ports.Services.App()) {
        // The application's part: zoom slider, rotation bar (made once), the folder tree bound
        // to the tree server and this view as the active one.
        app->ApplyZoomSliderVisibility(*ZoomSlider);
        app->AddRotationBar(InfoBarPlaceholderPanel, ImageViewer);
        app->RegisterTreeView(TreeView, true);
        app->SetActiveImageView(ImageViewer);
    }
    module->OnUpdateFolderButton = [this] { UpdateFolderButton(); };
    module->OnShowFolderPictures = [this] { ShowFolderPictures(); };
    ShowKeywordPage(false);
    module->RebuildKeywordFilter(false);
    // Called by hand because no selection signal need have come since the last visit; it sets the
    // keyword editor, the edit button and the rotation actions to the present selection.
    ImageViewerSelectionChanged();
    module->ShowFolderView();
    // Without an application the tree was not registered above, so the view is asked to load by
    // itself.
    if (!Ports.Services.App())
        ImageViewer->LoadIfEmpty();
}

// The selection is cleared while the connections still stand, so that the keyword rows can follow
// it; only then are they cut. The module keeps the view and the callbacks it was given until the
// next entry replaces them or the destructor takes them back.
void TFrameOrganizing::LeavePage()
{
    ImageViewer->ClearSelection();
    ImageViewerSelectionChanged();
    for (const auto& binding : Bindings)
        QObject::disconnect(binding);
    Bindings.clear();
    // setChecked raises toggled but not triggered, so code that runs on triggered is not started
    // by this reset. The check box no longer follows by now and is matched again in EnterPage.
    if (Ports.ViewSubfoldersAction)
        Ports.ViewSubfoldersAction->setChecked(false);
}

void TFrameOrganizing::RefillKeywordFilter()
{
    TCtxOrganizing* module = Module();
    if (!module)
        return;
    // Stays set while the list is cleared and filled, so that the itemChanged handler does not
    // report these changes to the module as clicks.
    FillingFilter = true;
    KeywordFilterBox->clear();
    for (const TCtxOrganizing::TFilterEntry& entry : module->FilterEntries())
        KeywordFilterBox->AddCheckItem(entry.Caption, entry.Checked);
    FillingFilter = false;
}

// Shows the module's keywords in a stock of rows that grows and does not shrink. With three
// keywords and just the pattern row, two copies are made, at 19 and 36 below the first at 2. If
// one keyword is left later, the two copies are hidden and used again when needed.
void TFrameOrganizing::RebuildKeywordRows()
{
    TCtxOrganizing* module = Module();
    if (!module)
        return;
    const auto& rows = module->KeywordRows();
    // Missing rows are copies of the master row, 17 pixels apart below it.
    while (Rows.size() < std::max<size_t>(1, rows.size())) {
        const int index = static_cast<int>(Rows.size());
        // Fetched anew on each pass: the push_back at the end can move the vector's storage, which
        // would leave an older reference pointing nowhere.
        const TKeywordRowControls& master = Rows.front();
        TKeywordRowControls row{new TECLabel(KeywordEditor), new TECLabel(KeywordEditor), new TECButton(KeywordEditor),
                                new TECButton(KeywordEditor)};
        row.Label->SetStyle(master.Label->Style());
        row.Count->SetStyle(master.Count->Style());
        row.Add->SetStyle(master.Add->Style());
        row.Add->SetIndivImageID(master.Add->IndivImageID());
        row.Add->SetCaption(master.Add->Caption());
        row.Add->setToolTip(master.Add->toolTip());
        row.Remove->SetStyle(master.Remove->Style());
        row.Remove->SetIndivImageID(master.Remove->IndivImageID());
        row.Remove->SetCaption(master.Remove->Caption());
        row.Remove->setToolTip(master.Remove->toolTip());
        const int dy = kKeywordRowStep * index;
        for (auto [copy, original] : {std::pair<QWidget*, QWidget*>{row.Label, master.Label}, {row.Count, master.Count},
                                      {row.Add, master.Add}, {row.Remove, master.Remove}}) {
            // Copies carry the pattern's name and their number, for example KeywordMasterLabel1
            // for the second row.
            copy->setObjectName(original->objectName() + QString::number(index));
            SetBounds(copy, original->geometry().translated(0, dy));
        }
        Rows.push_back(row);
    }
    for (size_t i = 0; i < Rows.size(); ++i) {
        const TKeywordRowControls& row = Rows[i];
        // Covers the pattern row too: without keywords even entry 0 is hidden.
        const bool used = i < rows.size();
        for (QWidget* w : {static_cast<QWidget*>(row.Label), static_cast<QWidget*>(row.Count),
                           static_cast<QWidget*>(row.Add), static_cast<QWidget*>(row.Remove)})
            w->setVisible(used);
        if (!used)
            continue;
        const TCtxOrganizing::TKeywordRow& state = rows[i];
        row.Label->SetWideCaption(state.Keyword);
        row.Label->SetStyle(state.LabelStyle.toUtf8());
        row.Count->SetWideCaption(state.CountCaption);
        row.Add->setEnabled(state.AddEnabled);
        row.Remove->setEnabled(state.RemoveEnabled);
        // The handlers hold copies of the keyword and the index, not references to the module's
        // rows, because that list can change before the click comes. Each rebuild sets new
        // handlers, so a row that is used again acts for the keyword it now shows.
        const QString keyword = state.Keyword;
        const int index = static_cast<int>(i);
        row.Add->OnClick = [this, keyword](QObject*) {
            Guarded("TFrameOrganizing.KeywordAdd", [this, keyword] { Module()->AssignKeyword(keyword, true); });
        };
        row.Remove->OnClick = [this, keyword](QObject*) {
            Guarded("TFrameOrganizing.KeywordRemove", [this, keyword] { Module()->AssignKeyword(keyword, false); });
        };
        // Found by its name: the helper has no meta-object of its own to cast by.
        auto* click = static_cast<TLabelClick*>(
            row.Label->findChild<QObject*>(QStringLiteral("KeywordLabelClick"), Qt::FindDirectChildrenOnly));
        if (!click)
            click = new TLabelClick(row.Label, {});
        // Renaming passes the position and not the keyword. That matches the module's list as long
        // as a rebuild follows every change of it.
        click->OnClick = [this, index] {
            Guarded("TFrameOrganizing.KeywordRename", [this, index] { Module()->KeywordLabelClick(index); });
        };
    }
}

// The one place where controls catch up with the selection. The views call it on a change, and
// EnterPage and LeavePage call it directly.
void TFrameOrganizing::ImageViewerSelectionChanged()
{
    if (TCtxOrganizing* module = Module())
        module->UpdateKeywordEditor();
    EditButton->setEnabled(EditingNeedsExactlyOneSelectedPicture(ImageViewer->GetSelectedCount()));
    UpdateImageViewActions();
    // The rotate buttons turn the selected pictures: they follow the selection.
    if (Ports.RefreshRotationActions)
        Ports.RefreshRotationActions();
}

void TFrameOrganizing::ImageViewerImageDblClick(TImageView* view, TImageInfo* cell)
{
    (void)view;
    // The rule looks at whether the cell is selected. The edit button comes through here as well,
    // with a cell taken from the selection.
    if (!cell || !DoubleClickEditsPicture(cell->Selected))
        return;
    TImageEditDialogStarter starter;
    starter.DialogClass = FindEditDialogClass(kEditPictureDialogClassName);
    starter.ImageInfo = cell;
    starter.SetCropRatio(1.5);
    starter.SetSecondCropRatio(4.0 / 3.0);
    starter.FreeRatioMin = 1.0;
    starter.FreeRatioMax = 100.0;
    starter.ImageView = ImageViewer;
    RunEditDialog(starter);
}

void TFrameOrganizing::EditButtonClick()
{
    // The import view is chosen only if it is visible and the folder panel is not; if neither is
    // visible, the folder view is used.
    TImageViewEx* view = ImageViewPanel->isVisible() || !ImportImageView->isVisible() ? static_cast<TImageViewEx*>(ImageViewer)
                                                                                     : static_cast<TImageViewEx*>(ImportImageView);
    // Keeps the request for item 0 below from reaching an empty selection.
    if (view->GetSelectedCount() < 1)
        return;
    TImageInfo* cell = view->GetSelection().GetItem(0);
    if (cell)
        ImageViewerImageDblClick(view, cell);
}

// Fills the context menu anew at each opening, after the states of the rotation and picture
// actions were refreshed, so that the entries match the selection and the clipboard of that
// moment.
void TFrameOrganizing::ImageViewPopupMenuPopup()
{
    if (Ports.RefreshRotationActions)
        Ports.RefreshRotationActions();
    QMenu* menu = ImageViewPopupMenu;
    // The picture actions have the page as parent, so clearing takes them out of the menu without
    // deleting them.
    menu->clear();
    UpdateImageViewActions();
    menu->addAction(ImageViewCutAction);
    menu->addAction(ImageViewCopyAction);
    menu->addAction(ImageViewPasteAction);
    menu->addSeparator();
    menu->addAction(ImageViewSelectAllAction);
    menu->addAction(ImageViewDeleteAction);
    menu->addSeparator();
    // The array may hold empty places when no rotation actions were found; these are left out.
    for (QAction* rotation : Ports.RotationActions) {
        if (rotation)
            menu->addAction(rotation);
    }
    menu->addSeparator();
    QMenu* view = menu->addMenu(TranslateText("View"));
    view->setObjectName(QStringLiteral("Ansicht1"));
    // Copied at each opening, so later changes of the application's popup show up. Without that
    // popup the submenu is there but empty.
    if (Ports.ViewPopup)
        CopyMenu(Ports.ViewPopup, view);
    QMenu* grouping = menu->addMenu(TranslateText("Grouping"));
    grouping->setObjectName(QStringLiteral("Gruppierung1"));
    if (Ports.GroupingPopup)
        CopyMenu(Ports.GroupingPopup, grouping);
    menu->addSeparator();
    menu->addAction(ImageViewRefreshAction);
}

void TFrameOrganizing::UpdateImageViewActions()
{
    // Needs all six actions to exist, which BuildPictureViews sees to before it connects the
    // clipboard.
    for (TImageViewAction* action : {ImageViewCutAction, ImageViewCopyAction, ImageViewPasteAction,
                                     ImageViewSelectAllAction, ImageViewDeleteAction, ImageViewRefreshAction})
        action->UpdateTarget();
}

void TFrameOrganizing::UpdateGroupingCaption()
{
    TWOCApp* app = Ports.Services.App();
    if (app && app->DataModule) {
        const QByteArray caption = app->DataModule->GetGroupCriterionCaption();
        // An empty caption stands for no grouping and is shown as the translated "None". Without
        // an application the caption from the build remains, which is the same word.
        GroupingButton->SetCaption(caption.isEmpty() ? WideToUtf8(TranslateCaption("None")) : caption);
    }
}

void TFrameOrganizing::UpdateFolderButton()
{
    if (TWOCApp* app = Ports.Services.App()) {
        const QString caption = SourceButtonCaption(*app);
        // An empty caption changes nothing: the button keeps the text it had, at first the
        // translated "My Computer".
        if (!caption.isEmpty())
            FolderButton->SetCaption(WideToUtf8(caption));
    }
}

// Fills the one menu object again at each click and opens it under the button's lower left corner.
// Choosing an entry has the caption callback at hand to rename the button.
void TFrameOrganizing::FolderButtonClick()
{
    TWOCApp* app = Ports.Services.App();
    if (!app)
        return;
    // The entry's change of root tells every window (1171), which shows the folder view again.
    FillSourceMenu(*app, FolderSourceMenu, [this] { UpdateFolderButton(); });
    FolderSourceMenu->popup(FolderButton->mapToGlobal(QPoint(0, FolderButton->height())));
}

// Brings the folder's pictures to the front in place of the import view and tells the application
// that this view is the active one again, so the two do not disagree.
void TFrameOrganizing::ShowFolderPictures()
{
    ImageViewPanel->show();
    ImportImageView->hide();
    if (TWOCApp* app = Ports.Services.App())
        app->SetActiveImageView(ImageViewer);
}

// Takes the shell's messages for this page and returns true for those it handled. EnterPage and
// LeavePage run from here, under Guarded, so a failure in them is logged and the message still
// counts as handled.
bool TFrameOrganizing::event(QEvent* e)
{
    if (TWOCMessage* message = AsWOCMessage(e)) {
        switch (message->Msg()) {
        case kPageRefreshMessage:
            Guarded("TFrameOrganizing.Enter", [this] { EnterPage(); });
            return true;
        case kCanLeavePageMessage:
            // The answer is the same in every state of the page; nothing is looked up or asked
            // before leaving.
            message->Result = 0;
            return true;
        case kLeavePageMessage:
            Guarded("TFrameOrganizing.Leave", [this] { LeavePage(); });
            return true;
        case kViewGroupingChangedMessage:
            Guarded("TFrameOrganizing.Grouping", [this] { UpdateGroupingCaption(); });
            return true;
        case kPictureSourceChangedMessage:
            Guarded("TFrameOrganizing.SourceChanged", [this] {
                TWOCApp* app = Ports.Services.App();
                TCtxOrganizing* module = Module();
                // The message also reaches a page that is not the current one. Such a page does
                // nothing now, because EnterPage shows the folder view at its next turn.
                if (module && app && app->CurrentPage == this)
                    module->ShowFolderView();
            });
            return true;
        default:
            break;
        }
    }
    return QWidget::event(e);
}

void InstallOrganizingPage(TPageServices services)
{
    // The stored function keeps its own copy of the services and can be called for as many pages
    // as are wanted. Each gets ports that hold the services alone, and the constructor fills the
    // rest from the application. The parent owns the new page.
    ShellPageClasses().Set("TFrameOrganizing", [services](QWidget* parent) -> QWidget* {
        TOrganizingPagePorts ports;
        ports.Services = services;
        return new TFrameOrganizing(parent, std::move(ports));
    });
}

} // namespace woc
