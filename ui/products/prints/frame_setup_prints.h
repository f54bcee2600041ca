#pragma once
// The prints set-up page: photos become prints of the current prints group, one row each in the
// prints box on the right, priced below; "Order" goes on to the order page. The page keeps no
// prints of its own: every row shows a print item of the application's cart, made and changed
// through the prints module (app/main/prints_base.h), which the page owns while it lives.
//
// Messages (numbers in foundation/messages/message_numbers.h): 1124 removes a print, 1125
// enters the page by entry mode (1 the cart was emptied: only the box is cleared; 4 reload the
// views; 5 adding was cancelled: recalculate; else a full entry; 9 a full entry, then every print
// is refitted), 1126 answers whether the page may be left, 1132 refills the box, 1135 refreshes
// the rows, 1136 saves the cart, 1152 adds a picture once more after a print, 1156 a print
// changed, 1168 adds the files of the CR LF separated list it points to, 1181 and 1182 refit the
// prints of an edited picture, 1154 reads the folder again, 1162 comes once after the page was
// laid out, 1171 shows the picture source chosen elsewhere when the page is the current one.
// Names are copied out of the messages at once. "Order" first offers the upselling window when
// the lab wants it. The prints wizard's engine (prints_wizard_engine.h) is made with the first page.
//
// Main thread; no exception leaves a handler.

#include "ui/products/prints/prints_option_panels.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/page_services.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>

class QAction;
class QMenu;
class QMimeData;
class QToolButton;

namespace woc {

class IImageViewEx;
class TECButton;
class TImageViewEx;
class TWOCShellTreeView;
class TECLabel;
class TECPanel;
class TECSplitter;
class TECZoomSlider;
class TPrintsBase;
class TPrintCartItemData;
class TProductItem;
class TVirtualBoxElement;
class TVirtualDragDropScrollBox;
class TWOCApp;

// Each print of the box is shown by a print item frame (frame_item_prints.h); the option panels
// (prints_option_panels.h) stand between the box and the order panel.
class TFrameSetupPrints : public QWidget, public IShellPage, private IPrintsPanelsHost {
    Q_OBJECT
public:
    explicit TFrameSetupPrints(TPageServices services, QWidget* parent = nullptr);
    ~TFrameSetupPrints() override;

    // ---- Operations for other pages ----
    QString ProductKey() const override { return GetProductKey(); }
    // Any error of the folder side is ignored.
    void SelectFolder(const QString& folder) override;
    QString GetProductKey() const;

    void EnterPage(int32_t entryMode);
    void UpdatePriceDisplay();
    // Redraw R (the pictures), hint only H, extended E.
    void RefreshPrintFrames(bool redraw, bool hintOnly = false, bool extended = false);
    void RemovePrint(TPrintCartItemData* item);
    // The files as prints, in list order; the cart change is told also when adding fails.
    void AddFiles(QStringList files);
    // Files dropped from other programs (local files of a "text/uri-list").
    void DropFiles(const QMimeData* data);
    // "Add pictures": the shown folder's pictures.
    void ActionAddPicturesExecute();
    void CartButtonClick();
    // The view of the shown source page.
    TImageViewEx* ActiveView() const;
    // A mouse press on a picture view: Alt with the left button previews the picture under it.
    void ThumbViewMouseDown(TImageViewEx* view, Qt::MouseButton button, Qt::KeyboardModifiers keys, int x, int y);
    void FollowSelectionInPreview(TImageViewEx* view);
    void TreeViewChange();
    void UpdateSelectionControls();
    // The grouping button names the active grouping ("None" without one).
    void UpdateGroupingCaption();
    // "Add all": the pictures of the folder chosen in the tree.
    void AddFolderActionExecute();
    // "Select all" of the shown view.
    void ActionSelectAllExecute();
    // "Show preview": the large preview of the shown view's selected picture.
    void ShowPreviewMenuItemClick();
    // "Remove selected pictures" (the imported pictures only).
    void DeleteSelectedImagesExecute();
    // "Refresh": the shown view reads its folder again.
    void ThumbViewRefreshExecute();
    // The picture menu before it opens: enabled entries, the shared "View" and "Grouping" menus.
    void ThumbPopupMenuPopup();

    // The page was laid out once after its creation (message 1162).
    bool PanelsCreated() const { return m_panelsCreated; }
    uint8_t LayoutMode() const { return m_layoutMode; }
    int32_t MaxPrintsCount() const { return m_maxPrintsCount; }
    TProductItem* CurrentProduct() const { return m_product; }
    TPrintsBase* PrintsBase() const { return m_prints.get(); }

    // ---- Controls ----
    // The left side: the folder page (tree and thumbnails) or the imported pictures.
    TECPanel* SelectionContent = nullptr;
    TECPanel* FileViewPage = nullptr;
    TECPanel* ImportPage = nullptr;
    TWOCShellTreeView* TreeView = nullptr;
    TImageViewEx* ThumbImageView = nullptr;
    TImageViewEx* ImportImageView = nullptr;
    TECPanel* ImageViewPanel = nullptr;
    TECPanel* InfoBarPlaceholderPanel = nullptr;
    TECSplitter* Splitter = nullptr;
    // The picture source ("My Computer", "My Pictures", "Clipboard") and the grouping, each with
    // its menu; the zoom slider sizes the thumbnails of the shown view.
    QToolButton* FolderButton = nullptr;
    QToolButton* GroupingButton = nullptr;
    TECZoomSlider* ZoomSlider = nullptr;
    QMenu* ThumbPopupMenu = nullptr;
    QMenu* TreeViewPopupMenu = nullptr;
    QAction* AddImagesMenuItem = nullptr;
    QAction* SelectAllMenuItem = nullptr;
    QAction* RemoveSelectedMenuItem = nullptr;
    QAction* ShowPreviewMenuItem = nullptr;
    QMenu* ViewMenuItem = nullptr;
    QMenu* GroupingMenuItem = nullptr;
    QAction* RefreshMenuItem = nullptr;
    QAction* AddDirMenuItem = nullptr;
    QAction* TreeRefreshMenuItem = nullptr;
    TECLabel* SelectionCountLabel = nullptr;
    TECLabel* PrintCartLabel = nullptr;
    TVirtualDragDropScrollBox* VirtualScrollBox = nullptr;
    TECPanel* OrderPanel = nullptr;
    TPrintsOptionPanels* OptionPanels = nullptr;
    TECLabel* PriceLabel = nullptr;
    TECLabel* PriceLabelEx = nullptr;
    TECLabel* PocketInfoLabel = nullptr;
    TECLabel* PocketStatusLabel = nullptr;
    TECButton* AddPicturesButton = nullptr;
    // "Add pictures": the application words and enables it from the view; the button follows it.
    QAction* ActionAddPictures = nullptr;
    TECButton* CartMenuButton = nullptr;
    TECButton* CartButton = nullptr;
    // The folder whose pictures "Add pictures" takes.
    QString SelectedFolder;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void BuildSourceSide();
    void BuildMenus();
    void FillPrintsBox(bool silent);
    void CreateBoxElement(TVirtualBoxElement& element, QWidget*& control);
    void PrintChanged();
    void NotifyCartChanged();
    void PlaceRightSide();

    // ---- The option panels' host ----
    TProductItem* PanelsProduct() const override { return m_product; }
    int32_t PanelsMaxQuantity() const override { return m_maxPrintsCount; }
    void PanelsRefreshFrames(bool redraw) override { RefreshPrintFrames(redraw); }
    void PanelsCartChanged() override { NotifyCartChanged(); }
    void PanelsUpdatePrice() override { UpdatePriceDisplay(); }
    QObject* PanelsNoticeWindow() override { return this; }
    TWOCApp* PanelsApp() const override { return App(); }
    TWOCApp* App() const { return m_services.App(); }
    TPageServices m_services;

    class TSourceSide;
    std::unique_ptr<TSourceSide> m_sources;
    std::unique_ptr<TPrintsBase> m_prints;
    TProductItem* m_product = nullptr;
    uint8_t m_layoutMode = 0;
    int32_t m_maxPrintsCount = 999;
    QString m_cartCaptionTemplate;
    bool m_templateTaken = false;
    bool m_panelsCreated = false;
};

// Registers "TFrameSetupPrints" with the main window's page registry.
void InstallProductPages(TWOCApp& app);

} // namespace woc
