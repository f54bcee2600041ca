// The designer's popup menus: which editor actions each kind of area offers on a right click,
// the page strip's page commands, and the update of the popup actions as a menu opens. The
// actions that act "here" (rotate, brightness, a field at the point, the background) find the
// area and point the menu was opened on through the popup points remembered at that moment.
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/language_texts.h"
#include "editor/commands/photobook_commands.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/editor_menus.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/photobook/picture_actions.h"
#include "foundation/log/log.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QAction>
#include <QActionGroup>
#include <QListWidget>
#include <QMenu>

#include <array>
#include <exception>
#include <initializer_list>
#include <map>

namespace woc {

namespace {

using A = TEditorAction;

// An entry per action, a separator for A::None-like gaps.
struct TMenuEntry {
    bool Separator = false;
    A Action = A::ActionGraphicEdit;
    const char* SeparatorName = nullptr;
};
constexpr TMenuEntry Item(A action) { return {false, action, nullptr}; }
// The action in a gap is mere filler: MakeMenu tests the Separator flag first and goes on to the
// next entry without reading it.
constexpr TMenuEntry Gap(const char* name = nullptr) { return {true, A::ActionGraphicEdit, name}; }

// Fills a new menu that belongs to `owner`. The actions are the editor's shared ones, and QMenu
// does not take ownership of an added action, so the same QAction can stand in several menus and
// changes its state in all of them at once. A separator is recorded in the map only when it has a
// name and the caller passed a map.
QMenu* MakeMenu(QWidget* owner, const char* name, std::initializer_list<TMenuEntry> entries, TEditorActions& actions,
                std::map<QByteArray, QAction*>* separators = nullptr)
{
    auto* menu = new QMenu(owner);
    menu->setObjectName(QString::fromLatin1(name));
    for (const TMenuEntry& entry : entries) {
        if (entry.Separator) {
            QAction* separator = menu->addSeparator();
            if (entry.SeparatorName != nullptr) {
                separator->setObjectName(QString::fromLatin1(entry.SeparatorName));
                if (separators != nullptr)
                    (*separators)[entry.SeparatorName] = separator;
            }
            continue;
        }
        // An action the editor does not have leaves its entry out instead of adding a null.
        if (QAction* action = actions.Action(entry.Action))
            menu->addAction(action);
    }
    return menu;
}

// The frame shape entries, in shape order (square, rectangle, ellipse, circle).
constexpr std::array<const char*, 4> kFrameShapeHandlers = {"ActionSetSquareShapeExecute", "ActionSetRectangularShapeExecute",
                                                            "ActionSetEllipticShapeExecute", "ActionSetCircularShapeExecute"};
// Runs parallel to the handlers above, and the index is the shape number: 2 is the elliptic
// handler and the elliptic entry. Both arrays must keep the same order, as the number also picks
// the caption and the entry to check.
constexpr std::array<const char*, 4> kFrameShapeItemNames = {"SquareShapeMenuItem", "RectangularShapeMenuItem",
                                                             "EllipticShapeMenuItem", "CircularShapeMenuItem"};

// A background of the lab's stock lies in the data folder's background pictures.
bool IsStockBackground(const QString& file)
{
    // Works on a copy with forward slashes, so "images\backgrounds\sand.jpg" matches as well as
    // "Images/Backgrounds/sand.jpg".
    QString path = file;
    path.replace(u'\\', u'/');
    return path.contains(QLatin1String("Images/Backgrounds"), Qt::CaseInsensitive);
}

} // namespace

// Builds the menus once per designer: the picture menu's pointer doubles as the mark that this has
// been done, so a later call returns at once. The menus, shape entries and named separators are
// also kept in members, since DesignerShowPopup adjusts them before each opening.
void TPhotoBookBase::BuildDesignerMenus()
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    if (designer == nullptr || designer->PictureArea_PopupMenu != nullptr)
        return;
    TEditorActions& actions = Actions();
    std::map<QByteArray, QAction*> separators;
    designer->PictureArea_PopupMenu =
        MakeMenu(designer, "PictureAreaPopupMenu",
                 {Item(A::ActionGraphicEdit), Gap(), Item(A::ActionPictureRotateLeft), Item(A::ActionPictureRotateRight),
                  Gap(), Item(A::ActionPictureFitToPhoto), Item(A::ActionPictureReset), Item(A::ActionPictureEmpty), Gap(),
                  Item(A::ActionPictureToFront), Item(A::ActionPictureToBack), Item(A::ActionPictureLevelUp),
                  Item(A::ActionPictureLevelDown), Gap(), Item(A::ActionPictureAreaHandling)},
                 actions);
    // The frame's shape: the four shape handlers have no action; their entries run them, the
    // frame's present shape checked.
    QMenu* shapes = designer->PictureArea_PopupMenu->addMenu(LanguageTextOrKey("Frame shape"));
    shapes->setObjectName(QStringLiteral("FrameShapeMenu"));
    shapes->menuAction()->setObjectName(QStringLiteral("FrameShapeMenuItem"));
    // An action group is exclusive by default, so choosing one shape unchecks the previous one.
    auto* shapeGroup = new QActionGroup(shapes);
    m_shapeItems.clear();
    for (int shape = 0; shape < int(kFrameShapeHandlers.size()); ++shape) {
        QAction* item = shapes->addAction(LanguageTextOrKey(TSetShapeCommand::CaptionFor(uint8_t(shape)).toUtf8()));
        item->setObjectName(QLatin1String(kFrameShapeItemNames[size_t(shape)]));
        item->setCheckable(true);
        shapeGroup->addAction(item);
        // The entry itself is the connection's context, so the connection ends with it. The
        // handler name is copied into each lambda; it points to a string literal and stays valid
        // after the loop. Exceptions are caught here because they must not travel through Qt's
        // signal delivery.
        QObject::connect(item, &QAction::triggered, item, [this, handler = kFrameShapeHandlers[size_t(shape)]] {
            try {
                Actions().RunHandler(handler);
            } catch (const std::exception& e) {
                LogMessage(QByteArray("The frame's shape could not be changed: ") + e.what());
            }
        });
        // The position in this list is the shape number, which DesignerShowPopup compares with the
        // selected frame's shape.
        m_shapeItems.push_back(item);
    }
    designer->LabelArea_PopupMenu =
        MakeMenu(designer, "LabelAreaPopupMenu",
                 {Item(A::ActionGraphicEdit), Item(A::ActionTextEmpty), Item(A::ActionLabelSetDefaultFont), Gap(),
                  Item(A::ActionGraphicRemove)},
                 actions);
    designer->VectorArea_PopupMenu = MakeMenu(designer, "VectorAreaPopupMenu", {Item(A::ActionGraphicEdit)}, actions);
    designer->BIO_PopupMenu = MakeMenu(designer, "BIOPopupMenu",
                                       {Item(A::ActionActivateBIO), Item(A::ActionDeactivateBIO),
                                        Item(A::ActionActivateBIOForAll), Item(A::ActionDeactivateBIOForAll)},
                                       actions);
    // The print area: fields where the menu opened, the background and its brightness.
    QMenu* print = MakeMenu(designer, "PrintAreaPopupMenu",
                            {Item(A::ActionTextInsertFromPopup), Item(A::ActionPictureAreaInsertFromPopup),
                             Item(A::ActionLayoutFixed), Item(A::ActionLayoutFree), Gap("InsertBoxSeparator"),
                             Item(A::ActionBkgndRemove), Gap("RemoveBGSeparator")},
                            actions, &separators);
    QMenu* brightness = print->addMenu(LanguageTextOrKey("Brightness"));
    brightness->setObjectName(QStringLiteral("BrightnessMenu"));
    for (const A step : {A::ActionBrightnessMinus75, A::ActionBrightnessMinus50, A::ActionBrightnessMinus25,
                         A::ActionBrightnessNormal, A::ActionBrightnessPlus25, A::ActionBrightnessPlus50,
                         A::ActionBrightnessPlus75})
        brightness->addAction(actions.Action(step));
    // The submenu's own entry hides with its steps: an empty submenu leads nowhere.
    brightness->menuAction()->setObjectName(QStringLiteral("BrightnessMenuItem"));
    // The submenu's entry joins the map of separators so that DesignerShowPopup can find it by
    // name and hide it the same way.
    separators["BrightnessMenuItem"] = brightness->menuAction();
    designer->PrintArea_PopupMenu = print;
    designer->Common_PopupMenu =
        MakeMenu(designer, "CommonPopupMenu",
                 {Item(A::ActionClipboardCut), Item(A::ActionClipboardCopy), Item(A::ActionClipboardPaste),
                  Gap("ClipboardSeparator"), Item(A::ActionCutPage), Item(A::ActionCopyPage), Item(A::ActionPastePage)},
                 actions, &separators);
    // The page commands: the page area's menu and the page strip's.
    const auto pageCommands = {Item(A::ActionPageAdd),        Item(A::ActionPageRemove),
                               Item(A::ActionPageCountOptimization), Gap(),
                               Item(A::ActionCutPage),        Item(A::ActionCopyPage),
                               Item(A::ActionPastePage),      Gap(),
                               Item(A::ActionSwapPages),      Item(A::ActionSeparatePages),
                               Item(A::ActionJoinPages),      Gap(),
                               Item(A::ActionEmptyLeftPageContent), Item(A::ActionEmptyRightPageContent), Gap(),
                               Item(A::ActionLayoutFixed), Item(A::ActionLayoutFree)};
    // The same command list serves the page strip's menu further down, so a change to it shows in
    // both places.
    designer->PageArea_PopupMenu = MakeMenu(designer, "PageCommandsPopupMenu", pageCommands, actions);
    // The local map ends with this function, so its entries move to the member where
    // DesignerShowPopup looks them up.
    m_designerSeparators.clear();
    for (const auto& [name, separator] : separators)
        m_designerSeparators[name] = separator;
    // The brightness and shape submenus are listed besides their parents, because each menu in
    // this list gets the popup point of its own. The assignment replaces the whole list, so the
    // strip's menu can only be appended after it.
    m_designerMenus = {designer->PictureArea_PopupMenu, designer->LabelArea_PopupMenu, designer->VectorArea_PopupMenu,
                       designer->BIO_PopupMenu,         designer->PrintArea_PopupMenu, brightness,
                       designer->Common_PopupMenu,      designer->PageArea_PopupMenu, shapes};
    if (TAreaThumbView* strip = m_controls.PageThumbView) {
        QMenu* thumbs = MakeMenu(strip, "PageThumbPopupMenu", pageCommands, actions);
        m_designerMenus.push_back(thumbs);
        // Without this policy the widget would not emit customContextMenuRequested, and the
        // handler below would not run.
        strip->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(strip, &QWidget::customContextMenuRequested, thumbs, [this, strip, thumbs](const QPoint& at) {
            try {
                // The page under the mouse becomes the current one: the commands act on it.
                if (QListWidgetItem* item = strip->itemAt(at))
                    strip->setCurrentItem(item);
                // Comes after the page change, so the states are worked out for the page that was
                // clicked. A click beside the items keeps the current page.
                UpdateActions();
                // The position is relative to the viewport, as itemAt expects too, so the viewport
                // and not the strip itself has to map it to the screen.
                thumbs->popup(strip->viewport()->mapToGlobal(at));
            } catch (const std::exception& e) {
                LogMessage(QByteArray("The page strip's menu failed: ") + e.what());
            }
        });
    }
}

// Prepares the popup menus for the area that was clicked; it does not open one. The order matters:
// the general states are refreshed first, then narrowed by a snapshot of the page and selection,
// and finally the point is remembered for the actions that work on the spot.
void TPhotoBookBase::DesignerShowPopup(IDesignerArea* area)
{
    TProductDesigner* designer = m_controls.ProductDesigner;
    if (designer == nullptr || area == nullptr)
        return;
    // The states start from the idle update's, so the menu shows what the page allows now.
    UpdateActions();
    TPrintArea* print = area->GetOwnerPrintArea();
    TPrintDef* printDef = print != nullptr ? print->GetPrintDef() : nullptr;
    const TPageDef* page = designer->GetCurrentPageDef();
    // Fields whose source is absent, such as a print area without a photo or no current page, keep
    // the defaults of the snapshot.
    TPopupSnapshot snapshot;
    snapshot.OnPrintArea = print != nullptr;
    if (printDef != nullptr && printDef->Photo != nullptr) {
        const QString background = printDef->Photo->File;
        // A background can be removed only if a file is set and the print area is not fixed.
        snapshot.BackgroundRemovable = !background.isEmpty() && !printDef->Fixed;
        snapshot.BackgroundIsStock = IsStockBackground(background);
    }
    if (page != nullptr) {
        snapshot.PageCollage = page->Collage;
        snapshot.PageFixedLayout = page->FixedLayout;
        snapshot.PagePrintAreaCount = page->PrintDefs.Count();
        snapshot.PageFixedLayoutMode = page->HasFixedLayoutMode();
    }
    if (const TProductItem* product = ActiveProductInfo().Product)
        snapshot.FreeLayoutSupport = product->FreeLayoutMode;
    snapshot.IsPhotoBook = IsPhotoBook();
    // Both conditions are needed: a current element with an empty selection does not count as
    // selected.
    snapshot.ElementSelected = designer->GetCurrentElement() != nullptr && !designer->Selection().empty();
    // Page index 0 is taken for the cover here, so this holds only in a photo book whose cover may
    // not be edited.
    snapshot.LockedCoverShown = IsPhotoBook() && FCurrentPageIndex == 0 && !IsCoverEditable();
    TEditorActions& actions = Actions();
    // A local copy: UpdatePopupActions changes it and returns the separators' visibility, and the
    // real actions change only once ApplyStates is called.
    TActionStates states = actions.States();
    const TPopupSeparators separators = UpdatePopupActions(snapshot, states);
    actions.ApplyStates(states);
    // A name that was not recorded gives null, in which case nothing is shown or hidden.
    if (QAction* clipboard = m_designerSeparators["ClipboardSeparator"].data())
        clipboard->setVisible(separators.Clipboard);
    if (QAction* background = m_designerSeparators["RemoveBGSeparator"].data())
        background->setVisible(separators.RemoveBackground);
    if (QAction* brightness = m_designerSeparators["BrightnessMenuItem"].data())
        brightness->setVisible(separators.Brightness);
    // A frame's shape changes where its page may be rearranged.
    const TGraphicArea* element = designer->GetCurrentElement();
    // The selected element need not be a picture. For any other kind the cast gives null, which
    // disables the shape entries.
    const auto* frame = element != nullptr ? dynamic_cast<const TPictureDef*>(element->GetDef()) : nullptr;
    const bool shapeable = frame != nullptr && page != nullptr && !page->FixedLayout && !page->HasFixedLayoutMode();
    // The value -1 equals no index, so without a frame every entry is unchecked; a result of 2
    // checks the third entry, the ellipse.
    const int shape = frame != nullptr ? FrameShapeOf(frame->CalculatedShape, frame->FixedImageRatio) : -1;
    for (size_t i = 0; i < m_shapeItems.size(); ++i)
        if (QAction* item = m_shapeItems[i].data()) {
            item->setEnabled(shapeable);
            item->setChecked(int(i) == shape);
        }
    // Every menu the actions may find answers with this area and point: an action shared by two
    // menus names the first it was added to.
    QWidget* widget = print != nullptr ? static_cast<QWidget*>(print) : designer->GetPageArea();
    // The point is stored in the widget's own coordinates. With the widget's corner at 420, 350 on
    // the screen, a click at 500, 400 becomes 80, 50. A click outside a print area is measured
    // from the page area instead.
    const QPoint point = widget != nullptr ? widget->mapFromGlobal(designer->GetPopupPoint()) : QPoint();
    for (const QPointer<QMenu>& menu : m_designerMenus)
        if (menu != nullptr)
            PopupPoints().Remember(menu, widget, point);
}

} // namespace woc
