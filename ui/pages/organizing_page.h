#pragma once
// The photo organizer page: the folder tree, the folder's pictures with grouping, zoom and the
// selection count, the organizer's actions (edit, order prints, backup, slide show) and the
// keyword panel with its filter view and its editor. The page holds the controls; their
// behaviour is the organizer data module's, in which the page registers itself on each entry
// (once: an entry drops the bindings of the one before). Registered as "TFrameOrganizing".
//
// Main thread.

#include "ui/shell/page_services.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QScrollArea;

namespace woc {

class TCtxOrganizing;
class TECButton;
class TECCheckBox;
class TECCheckListBox;
class TECEdit;
class TECImageView;
class TECLabel;
class TECPanel;
class TECZoomSlider;
class TImageInfo;
class TImageView;
class TImageViewAction;
class TOrganizerFolderView;
class TWOCShellTreeView;

// The bottom row under the pictures: the rotate buttons on the left, the selection count in the
// middle, the zoom slider on the right; a row too narrow for all three without overlap puts the
// slider under the tree instead (`sliderUnderTree`).
struct TOrganizingBottomRow {
    QRect RotateLeft;
    QRect RotateRight;
    QRect SelectionCount;
    QRect ZoomSlider;
    bool SliderUnderTree = false;
};
TOrganizingBottomRow OrganizingBottomRow(int rowLeft, int rowTop, int rowWidth, int rowHeight, const QRect& underTree);

// Where the page reaches beyond itself; empty members take the application's own.
struct TOrganizingPagePorts {
    // The application the page is made for; none: the page reaches no application.
    TPageServices Services;
    TCtxOrganizing* Module = nullptr;
    // The rotation actions (left, right, automatic) and the refresh of their state: hidden in
    // clipboard mode, enabled while they have selected pictures to turn.
    std::array<QAction*, 3> RotationActions{};
    std::function<void()> RefreshRotationActions;
    // The picture views' grouping and view menus and the "Include subdirectories" action.
    QMenu* GroupingPopup = nullptr;
    QMenu* ViewPopup = nullptr;
    QAction* ViewSubfoldersAction = nullptr;
};

class TFrameOrganizing : public QWidget {
    Q_OBJECT

public:
    explicit TFrameOrganizing(QWidget* parent = nullptr, TOrganizingPagePorts ports = {});
    ~TFrameOrganizing() override;

    TECPanel* BackgroundPanel = nullptr;
    TECPanel* ActionsPanel = nullptr;
    TECPanel* ManagerPanel = nullptr;
    TECButton* EditButton = nullptr;
    TECButton* OrderButton = nullptr;
    TECButton* RecorderButton = nullptr;
    TECButton* SlideshowButton = nullptr;
    TECButton* KeywordViewButton = nullptr;
    TECButton* KeywordEditButton = nullptr;
    TECPanel* KeywordViewPage = nullptr;
    TECPanel* KeywordEditPage = nullptr;
    TECButton* SelAllButton = nullptr;
    TECButton* SelNoneButton = nullptr;
    TECCheckListBox* KeywordFilterBox = nullptr;
    QWidget* KeywordEditor = nullptr;
    TECLabel* KeywordMasterLabel = nullptr;
    TECLabel* KeywordCountMasterLabel = nullptr;
    TECButton* KeywordAddMasterButton = nullptr;
    TECButton* KeywordRemoveMasterButton = nullptr;
    TECEdit* NewKeywordEdit = nullptr;
    TECButton* NewKeywordButton = nullptr;
    TECButton* FolderButton = nullptr;
    TECButton* GroupingButton = nullptr;
    TECCheckBox* RecursiveSearchCheckBox = nullptr;
    TWOCShellTreeView* TreeView = nullptr;
    // The tree's own menu: Cut, Copy, Paste, New folder, Rename, Delete, Import pictures...,
    // Refresh, driven by the tree (its items are the tree's MenuItem... entries).
    QMenu* TreeViewPopupMenu = nullptr;
    TECPanel* ImageViewPanel = nullptr;
    TECPanel* InfoBarPlaceholderPanel = nullptr;
    TECImageView* ImageViewer = nullptr;
    TECImageView* ImportImageView = nullptr;
    TECZoomSlider* ZoomSlider = nullptr;
    TECPanel* ImageViewControlsPanel = nullptr;
    TECLabel* SelectionCountLabel = nullptr;
    TECButton* SelectAllButton = nullptr;
    TECButton* RotateLeftButton = nullptr;
    TECButton* RotateRightButton = nullptr;
    QMenu* ImageViewPopupMenu = nullptr;
    // The folder view's picture actions, in the popup menu and on their keys while the view has
    // the focus (Ctrl+X, Ctrl+C, Ctrl+V, Del, Ctrl+A, F5); enabled as the view allows.
    TImageViewAction* ImageViewCutAction = nullptr;
    TImageViewAction* ImageViewCopyAction = nullptr;
    TImageViewAction* ImageViewPasteAction = nullptr;
    TImageViewAction* ImageViewDeleteAction = nullptr;
    TImageViewAction* ImageViewSelectAllAction = nullptr;
    TImageViewAction* ImageViewRefreshAction = nullptr;
    // The folder button's picture-source menu (made anew on each click).
    QMenu* FolderSourceMenu = nullptr;

    // One keyword row: label, count, add and remove (row 0 is the master row).
    struct TKeywordRowControls {
        TECLabel* Label;
        TECLabel* Count;
        TECButton* Add;
        TECButton* Remove;
    };
    const std::vector<TKeywordRowControls>& KeywordRowControls() const { return Rows; }

    void EnterPage();
    void LeavePage();
    void ImageViewerSelectionChanged();
    void ImageViewerImageDblClick(TImageView* view, TImageInfo* cell);
    void EditButtonClick();
    void ImageViewPopupMenuPopup();
    void UpdateGroupingCaption();
    // The folder button shows the folder tree's root (the picture source).
    void UpdateFolderButton();
    void FolderButtonClick();
    // The folder's pictures (not the imported ones) are shown, and their view is the current one.
    void ShowFolderPictures();
    // The picture actions' enabled states, from the folder view and the clipboard.
    void UpdateImageViewActions();

protected:
    bool event(QEvent* e) override;
    // The rotation bar's panel shown or hidden: the pictures move below it or take its room.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The steps that build the page.
    void TakeApplicationPorts();
    QRect BuildActionsAndKeywordFilter();
    void BuildKeywordEditor(const QRect& pageRect);
    void BuildFolderControls();
    void BuildPictureViews();
    void BuildViewControls();
    void BindModuleActions();
    void Arrange();
    void RefillKeywordFilter();
    void RebuildKeywordRows();
    void ShowKeywordPage(bool edit);
    TCtxOrganizing* Module() const;

    TOrganizingPagePorts Ports;
    std::unique_ptr<TOrganizerFolderView> OrganizerView;
    std::vector<QMetaObject::Connection> Bindings; // the module's, dropped at each entry
    std::vector<TKeywordRowControls> Rows;
    bool FillingFilter = false;
};

// Registers the page, made for the given services.
void InstallOrganizingPage(TPageServices services);

} // namespace woc
