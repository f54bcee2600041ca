// The photo book page's tool column: the buttons beside the designer, each running one of the
// editor's actions, and the book's size box in the footer.
#include "ui/products/photobook/frame_photobook.h"

#include "app/core/language_texts.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "editor/photobook/base_products.h"
#include "editor/photobook/editor_action_rules.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "model/documents/multi_page_def.h"
#include "ui/shell/shell_styles.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>

#include <functional>
#include <tuple>
#include <utility>

namespace woc {

namespace {

constexpr int kToolGap = 4;
constexpr int kToolButtonHeight = 32;

TECButton* ToolButton(QWidget* parent, const char* name, const char* style, const QByteArray& icon,
                      const char* caption, const QRect& bounds)
{
    auto* button = new TECButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetStyle(PickStyle("button", style, "Grey"));
    if (!icon.isEmpty())
        button->SetIndivImageID(icon);
    if (caption != nullptr && *caption != '\0')
        button->SetCaption(WideToUtf8(TranslateCaption(caption)));
    SetBounds(button, bounds);
    return button;
}

// The button runs the action, and is enabled, shown and pressed (for a checkable action) as the
// action is; its hint is the action's (undo and redo name the step they take back or again).
void BindButton(TECButton* button, QAction* action, const std::function<void()>& relayout = {})
{
    if (button == nullptr || action == nullptr)
        return;
    if (action->isCheckable())
        button->SetAllowAllUp(true);
    const auto sync = [button, action, relayout] {
        button->setEnabled(action->isEnabled());
        const bool shownBefore = !button->isHidden();
        button->setVisible(action->isVisible());
        if (action->isCheckable())
            button->SetDown(action->isChecked());
        const QString hint = action->toolTip();
        button->setToolTip(hint);
        if (shownBefore != !button->isHidden() && relayout)
            relayout();
    };
    QObject::connect(action, &QAction::changed, button, sync);
    sync();
    button->OnClick = [action](QObject*) {
        // No exception crosses the event dispatch: the action's handler logs its own.
        if (action->isEnabled())
            action->trigger();
    };
}

} // namespace

void TFramePhotoBook::BuildToolColumn(int left, int width)
{
    CartBackground = new TECPanel(BackgroundPanel);
    CartBackground->setObjectName(QStringLiteral("CartBackground"));
    CartBackground->SetStyle(PickStyle("panel", "PBToolColumn", "Box"));
    SetBounds(CartBackground, QRect(left, 40, width, height() - 40 - 6));
    SetAnchors(CartBackground, akTop | akRight | akBottom);
    const int inner = width - 2 * kToolGap;
    const int half = (inner - kToolGap) / 2;
    QWidget* column = CartBackground;
    EditButton = ToolButton(column, "EditButton", "Bottom_Blank", "PBEdit", "Edit...", QRect(kToolGap, 0, inner, kToolButtonHeight));
    InsertTextButton =
        ToolButton(column, "InsertTextButton", "Bottom_Blank", "PBInsertText", "Add text", QRect(kToolGap, 0, inner, kToolButtonHeight));
    UndoButton = ToolButton(column, "UndoButton", "ImageeditorTool", "PBUndo", nullptr, QRect(kToolGap, 0, half, kToolButtonHeight));
    RedoButton = ToolButton(column, "RedoButton", "ImageeditorTool", "PBRedo", nullptr,
                            QRect(kToolGap + half + kToolGap, 0, half, kToolButtonHeight));

    // The object pages: the frame (moved and sized), the photo inside it (moved and zoomed) and
    // the text (its font size).
    const int tab = (inner - 2) / 3;
    ObjectTabButton = ToolButton(column, "ObjectTabButton", "Tab", {}, "Frame", QRect(kToolGap, 0, tab, 26));
    CuttingTabButton = ToolButton(column, "CuttingTabButton", "Tab", {}, "Photo", QRect(kToolGap + tab + 1, 0, tab, 26));
    TextTabButton = ToolButton(column, "TextTabButton", "Tab", {}, "Text", QRect(kToolGap + 2 * tab + 2, 0, tab, 26));
    SetControlTag(ObjectTabButton, 1);
    SetControlTag(CuttingTabButton, 2);
    SetControlTag(TextTabButton, 3);
    ObjectPagesPanel = new QStackedWidget(column);
    ObjectPagesPanel->setObjectName(QStringLiteral("ObjectPagesPanel"));
    SetBounds(ObjectPagesPanel, QRect(kToolGap, 0, inner, 136));
    const auto page = [this](const char* name) {
        auto* made = new TECPanel(ObjectPagesPanel);
        made->setObjectName(QLatin1String(name));
        made->SetStyle(PickStyle("panel", "PBObjectPage", "Standard"));
        ObjectPagesPanel->addWidget(made);
        return made;
    };
    TECPanel* objectPage = page("ObjectPage");
    TECPanel* cuttingPage = page("CuttingPage");
    TECPanel* textPage = page("TextPage");
    // Four arrows in a cross, the two zoom buttons below.
    const int cell = 36;
    const int crossLeft = (inner - 3 * cell) / 2;
    const auto cross = [&](TECPanel* on, const char* up, const char* left, const char* right, const char* down) {
        ToolButton(on, up, "ImageeditorTool", "ArrowUp", nullptr, QRect(crossLeft + cell, 4, cell, 30));
        ToolButton(on, left, "ImageeditorTool", "ArrowLeft", nullptr, QRect(crossLeft, 36, cell, 30));
        ToolButton(on, right, "ImageeditorTool", "ArrowRight", nullptr, QRect(crossLeft + 2 * cell, 36, cell, 30));
        ToolButton(on, down, "ImageeditorTool", "ArrowDown", nullptr, QRect(crossLeft + cell, 68, cell, 30));
    };
    cross(objectPage, "ElementMoveUpButton", "ElementMoveLeftButton", "ElementMoveRightButton", "ElementMoveDownButton");
    ToolButton(objectPage, "ElementBiggerButton", "ImageeditorTool", "PBZoomIn", nullptr, QRect(4, 102, half - 4, 30));
    ToolButton(objectPage, "ElementSmallerButton", "ImageeditorTool", "PBZoomOut", nullptr, QRect(half + 4, 102, half - 4, 30));
    cross(cuttingPage, "PictureMoveUpButton", "PictureMoveLeftButton", "PictureMoveRightButton", "PictureMoveDownButton");
    ToolButton(cuttingPage, "PictureZoomInButton", "ImageeditorTool", "PBZoomIn", nullptr, QRect(4, 102, half - 4, 30));
    ToolButton(cuttingPage, "PictureZoomOutButton", "ImageeditorTool", "PBZoomOut", nullptr, QRect(half + 4, 102, half - 4, 30));
    ToolButton(textPage, "TextSizeBiggerButton", "ImageeditorTool", "PBFontBigger", nullptr, QRect(4, 4, half - 4, 30));
    ToolButton(textPage, "TextSizeSmallerButton", "ImageeditorTool", "PBFontSmaller", nullptr, QRect(half + 4, 4, half - 4, 30));

    RemoveObjectButton = ToolButton(column, "RemoveObjectButton", "Bottom_Blank", "PBRemoveObject", "Delete",
                                    QRect(kToolGap, 0, inner, kToolButtonHeight));
    RemoveDecoButton = ToolButton(column, "RemoveDecoButton", "Bottom_Blank", "PBRemoveEffect", "Remove effect",
                                  QRect(kToolGap, 0, inner, kToolButtonHeight));
    CartButton2 = ToolButton(column, "CartButton2", "Green", "PBCart", "Order", QRect(kToolGap, 0, inner, kToolButtonHeight));

    // The editing modes: automatic layout (with its menu for all pages), collage, and the
    // automatic layout of designed products.
    EditingModePanel = new TECPanel(column);
    EditingModePanel->setObjectName(QStringLiteral("EditingModePanel"));
    EditingModePanel->SetStyle(PickStyle("panel", "PBToolColumn", "Box"));
    SetBounds(EditingModePanel, QRect(kToolGap, 0, inner, 3 * (kToolButtonHeight + kToolGap)));
    OstrevoButton = ToolButton(EditingModePanel, "OstrevoButton", "Bottom_Blank", "PBAutoLayout", "Auto-Layout",
                               QRect(0, 0, inner - 32, kToolButtonHeight));
    OstrevoDropDownButton = ToolButton(EditingModePanel, "OstrevoDropDownButton", "ImageeditorTool", "ArrowDown", nullptr,
                                       QRect(inner - 30, 0, 30, kToolButtonHeight));
    OstrevoPopup = new QMenu(this);
    OstrevoPopup->setObjectName(QStringLiteral("OstrevoPopup"));
    OstrevoDropDownButton->SetPopupMenu(OstrevoPopup);
    CollageButton = ToolButton(EditingModePanel, "CollageButton", "Bottom_Blank", "PBCollage", "Collage",
                               QRect(0, 0, inner, kToolButtonHeight));
    QuillmarProductsButton = ToolButton(EditingModePanel, "QuillmarProductsButton", "Bottom_Blank", "PBAutoLayout",
                                        "Auto-Layout", QRect(0, 0, inner, kToolButtonHeight));

    // The foot of the column: saving (a menu: save, save as, load), printing and the cart.
    SaveMenuButton = ToolButton(column, "SaveMenuButton", "Bottom_Blank", "SaveButton", "Save",
                                QRect(kToolGap, 0, inner, kToolButtonHeight));
    SaveMenu = new QMenu(this);
    SaveMenu->setObjectName(QStringLiteral("SaveMenu"));
    SaveMenuButton->SetPopupMenu(SaveMenu);
    PrintButton = ToolButton(column, "PrintButton", "Bottom_Blank", "Print", "Print", QRect(kToolGap, 0, inner, kToolButtonHeight));
    CartButton = ToolButton(column, "CartButton", "Green", "PBCart", "Order", QRect(kToolGap, 0, inner, kToolButtonHeight));
    // A designed product's quantity over its price, and the way on to the next product.
    NextProductButton = ToolButton(column, "NextProductButton", "Bottom_Blank", "ArrowRight", "Next product",
                                   QRect(kToolGap, 0, inner, kToolButtonHeight));
    NextProductButton->hide();
    QuantityPanel = new TECPanel(column);
    QuantityPanel->setObjectName(QStringLiteral("QuantityPanel"));
    QuantityPanel->SetStyle("Spacer");
    SetBounds(QuantityPanel, QRect(kToolGap, 0, inner, 26));
    QuantityLabel = new TECLabel(QuantityPanel);
    QuantityLabel->setObjectName(QStringLiteral("QuantityLabel"));
    QuantityLabel->SetStyle(PickStyle("label", "Standard", "Standard"));
    QuantityLabel->SetWideCaption(TranslateCaption("Quantity:"));
    SetBounds(QuantityLabel, QRect(0, 4, inner - 60, 20));
    QuantityCombo = new TECComboBox(QuantityPanel);
    QuantityCombo->setObjectName(QStringLiteral("QuantityCombo"));
    SetBounds(QuantityCombo, QRect(inner - 56, 1, 56, 24));
    QuantityPanel->hide();
    // The column places its foot again whenever its height changes.
    CartBackground->installEventFilter(this);
    // One cart button: the column's own only when the foot has none.
    CartButton2->setVisible(CartButton == nullptr);
}

void TFramePhotoBook::BindToolColumn()
{
    TEditorActions& actions = m_editor->Actions();
    const auto action = [&actions](TEditorAction a) { return actions.Action(a); };
    const auto relayout = [this] { LayoutToolColumn(); };
    using A = TEditorAction;
    BindButton(EditButton, action(A::ActionGraphicEdit), relayout);
    BindButton(InsertTextButton, action(A::ActionTextInsert), relayout);
    BindButton(UndoButton, action(A::ActionUndo));
    BindButton(RedoButton, action(A::ActionRedo));
    const auto bindNamed = [&](const char* name, A a) {
        BindButton(CartBackground->findChild<TECButton*>(QLatin1String(name)), action(a));
    };
    bindNamed("ElementMoveUpButton", A::ActionElementMoveUp);
    bindNamed("ElementMoveDownButton", A::ActionElementMoveDown);
    bindNamed("ElementMoveLeftButton", A::ActionElementMoveLeft);
    bindNamed("ElementMoveRightButton", A::ActionElementMoveRight);
    bindNamed("ElementBiggerButton", A::ActionElementBigger);
    bindNamed("ElementSmallerButton", A::ActionElementSmaller);
    bindNamed("PictureMoveUpButton", A::ActionPictureMoveUp);
    bindNamed("PictureMoveDownButton", A::ActionPictureMoveDown);
    bindNamed("PictureMoveLeftButton", A::ActionPictureMoveLeft);
    bindNamed("PictureMoveRightButton", A::ActionPictureMoveRight);
    bindNamed("PictureZoomInButton", A::ActionPictureZoomIn);
    bindNamed("PictureZoomOutButton", A::ActionPictureZoomOut);
    bindNamed("TextSizeBiggerButton", A::ActionTextSizeBigger);
    bindNamed("TextSizeSmallerButton", A::ActionTextSizeSmaller);
    BindButton(RemoveObjectButton, action(A::ActionGraphicRemove), relayout);
    BindButton(RemoveDecoButton, action(A::ActionRemoveDeco), relayout);
    BindButton(CartButton, action(A::ActionCart), relayout);
    // A designed product edited through the product panel goes to the cart by the panel's
    // "Order"; any other product by the editor's.
    CartButton->OnClick = [this, cart = action(A::ActionCart)](QObject*) {
        if (!cart->isEnabled())
            return;
        if (!PanelEditsActiveItem()) {
            cart->trigger();
            return;
        }
        try {
            ProductPanel().GoToCartExecute();
        } catch (...) {
            ReportHandlerException("TBaseProducts.GoToCartExecute");
        }
    };
    NextProductButton->OnClick = [](QObject*) {
        try {
            ProductPanel().AddProductExecute();
        } catch (...) {
            ReportHandlerException("TBaseProducts.AddProductExecute");
        }
    };
    // The column's own cart button stays hidden while the foot has one.
    CartButton2->OnClick = [this](QObject*) { CartButton->Click(); };
    BindButton(OstrevoButton, action(A::ActionToggleOstrevoMode), relayout);
    BindButton(CollageButton, action(A::ActionToggleCollageMode), relayout);
    BindButton(QuillmarProductsButton, action(A::ActionToggleQuillmarProductsMode), relayout);
    BindButton(PrintButton, action(A::ActionHomePrint), relayout);
    // The page steps of the designer's footer. (A show's pages are its editors' frames, which
    // the rules do not follow: the DVD footer steps by itself.)
    BindButton(PreviousPageButton, action(A::ActionPagePrevious));
    BindButton(NextPageButton, action(A::ActionPageNext));
    // The show's picture order: the editor has no handler, the page moves the pictures of the
    // show's picture page.
    for (const auto& [button, a, up] : {std::tuple{DVDImageUpButton, A::ActionDVDImageUp, true},
                                        std::tuple{DVDImageDownButton, A::ActionDVDImageDown, false}}) {
        BindButton(button, action(a));
        connect(action(a), &QAction::triggered, this, [this, up = up] {
            try {
                MoveDVDImages(up);
            } catch (...) {
                ReportHandlerException(up ? "TFramePhotoBook.ActionDVDImageUp" : "TFramePhotoBook.ActionDVDImageDown");
            }
        });
    }
    // Under the picture view: the add buttons carry their action's caption ("Add photos" names
    // what the picture source holds).
    for (const auto& [button, a] : {std::pair{AddImagesButton, A::ActionAddPictures},
                                    std::pair{SelectAllImagesButton, A::ActionInsertAllPictures}}) {
        QAction* bound = action(a);
        BindButton(button, bound);
        const auto caption = [button, bound] { button->SetCaption(WideToUtf8(bound->text())); };
        connect(bound, &QAction::changed, button, caption);
        caption();
    }

    OstrevoPopup->addAction(action(A::ActionActivateOstrevoForAllPages));
    OstrevoPopup->addAction(action(A::ActionDeactivateOstrevoForAllPages));
    // The menu offers what the book's pages allow: switching on while some page is off, off
    // while some page is on.
    connect(OstrevoPopup, &QMenu::aboutToShow, this, [this] {
        if (!m_editor->FDocument)
            return;
        TEditorActions& set = m_editor->Actions();
        TActionStates states = set.States();
        UpdateOstrevoAllPagesActions(m_editor->FDocument->GetOstrevoEnabledState(), states);
        set.ApplyStates(states);
    });

    SaveMenu->addAction(action(A::ActionSave));
    SaveMenu->addAction(action(A::ActionSaveAs));
    SaveMenu->addAction(action(A::ActionSaveAsReduced));
    // Debug mode only, as the reduced save: the page's print areas rendered into JPEG files.
    SaveMenu->addAction(action(A::ActionINTERNALQSRenderToBitmap));
    SaveMenu->addSeparator();
    SaveMenu->addAction(action(A::ActionLoad));

    // A tab shows its page of the tool panel.
    for (TECButton* tab : {ObjectTabButton, CuttingTabButton, TextTabButton}) {
        tab->SetAllowAllUp(true);
        tab->OnClick = [this, tab](QObject*) {
            m_editor->SelectToolPage(GetControlTag(tab));
            SyncObjectTabs();
        };
    }
    connect(ObjectPagesPanel, &QStackedWidget::currentChanged, this, [this] { SyncObjectTabs(); });
    SyncObjectTabs();

    // The book's sizes: choosing one resizes the book.
    connect(PageCountSelectCB, &QComboBox::activated, this, [this] {
        try {
            m_editor->ApplySelectedSize();
        } catch (...) {
            ReportHandlerException("TFramePhotoBook.PageCountSelectCBChange");
        }
    });
    LayoutToolColumn();
}

void TFramePhotoBook::SyncObjectTabs()
{
    const int shown = m_editor->GetToolPage();
    for (TECButton* tab : {ObjectTabButton, CuttingTabButton, TextTabButton})
        tab->SetDown(GetControlTag(tab) == shown);
}

void TFramePhotoBook::LayoutToolColumn()
{
    if (CartBackground == nullptr)
        return;
    // The editing modes show while any of them may be used.
    int modeTop = 0;
    for (TECButton* mode : {OstrevoButton, CollageButton, QuillmarProductsButton}) {
        if (mode->isHidden())
            continue;
        mode->move(mode->x(), modeTop);
        if (mode == OstrevoButton)
            OstrevoDropDownButton->move(OstrevoDropDownButton->x(), modeTop);
        modeTop += kToolButtonHeight + kToolGap;
    }
    OstrevoDropDownButton->setVisible(!OstrevoButton->isHidden());
    EditingModePanel->setVisible(modeTop > 0);
    if (modeTop > 0)
        EditingModePanel->resize(EditingModePanel->width(), modeTop - kToolGap);

    // The foot from the bottom up: the cart on the footer's line, printing and saving above.
    int bottom = CartBackground->height() - 2;
    QWidget* const feet[] = {CartButton, NextProductButton, PrintButton, SaveMenuButton, QuantityPanel, PriceLabel};
    for (QWidget* foot : feet) {
        if (foot->isHidden())
            continue;
        bottom -= foot->height();
        foot->move(foot->x(), bottom);
        bottom -= kToolGap;
    }

    // The tools from the top down; on a low screen with every tool shown the gaps narrow, so the
    // last tools do not run into the foot.
    for (int gap = kToolGap; gap >= 0; --gap) {
        if (PlaceTools(gap) <= bottom)
            break;
    }
}

int TFramePhotoBook::PlaceTools(int gap)
{
    int top = gap;
    int end = 0;
    const auto place = [&top, &end](QWidget* control, int after) {
        if (control->isHidden())
            return;
        control->move(control->x(), top);
        end = top + control->height();
        top = end + after;
    };
    place(EditButton, gap);
    place(InsertTextButton, 2 * gap);
    UndoButton->move(UndoButton->x(), top);
    RedoButton->move(RedoButton->x(), top);
    end = top + kToolButtonHeight;
    top = end + 3 * gap;
    for (TECButton* tab : {ObjectTabButton, CuttingTabButton, TextTabButton})
        tab->move(tab->x(), top);
    end = top + ObjectTabButton->height();
    top = end;
    place(ObjectPagesPanel, 3 * gap);
    place(RemoveObjectButton, gap);
    place(RemoveDecoButton, 3 * gap);
    place(EditingModePanel, 3 * gap);
    place(CartButton2, gap);
    // The bottom of the last tool placed.
    return end;
}

} // namespace woc
