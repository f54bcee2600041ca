#pragma once
// The frame of one print in the prints page's box: quantity with its step buttons, format,
// "Add format", "Delete", and the problem marker that opens the prints wizard; the fitting
// entries of the print's menu. The frame keeps nothing but the print it shows: everything is read
// from the print and the cart, and changes go to the print, the cart and the page by messages
// (numbers in foundation/messages/message_numbers.h).
//
// Main thread; no exception leaves a handler.

#include "ui/products/prints/item_prints_rules.h"
#include "ui/shell/page_services.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;

#include <cstdint>

namespace woc {

class TECButton;
class TECComboBox;
class TECEdit;
class TECLabel;
class TECPanel;
class TPrintCartItemData;

class TFrameItemPrints : public QWidget {
    Q_OBJECT
public:
    explicit TFrameItemPrints(TPageServices services, QWidget* parent = nullptr);

    // ---- Set by the page before use ----
    void SetItem(TPrintCartItemData* item);
    TPrintCartItemData* Item() const { return m_item; }
    void SetMaxQuantity(int32_t value) { m_maxQuantity = value; }
    // The window that receives the frame's notices (the prints page).
    void SetNoticeWindow(QObject* window) { m_noticeWindow = window; }
    // 0 normal, 1 one format (no format controls), 2 uniform format (the name instead of the combo).
    void SetLayoutMode(uint8_t mode);

    // -2 redraws, 0 refills everything, 4 updates the problem marker; others do nothing.
    void RefreshPart(int kind);
    void UpdateProblemState();
    void UpdateQuantityButtons();
    // The thumbnail's hint: the price steps and, in debug mode, the print's sizes; only with the
    // setting "printcart_show_extended_hint", else the plain hint stays.
    void BuildThumbnailHint();
    // The popup's entries: which fitting and correction entries show and which are checked.
    void ActionList1Update();

    // ---- Handlers ----
    void UpDownButtonClick(int tag);
    void QuantityEditExit();
    void AddFormatButtonClick();
    void DeleteButtonClick();
    void PrintHasProblemButtonClick();
    // The fitting of this print (target ratio first, then the fitting).
    void ApplyFitting(TFittingAction action);
    // The fitting of every print of the page's product; the page redraws all rows.
    void ApplyFittingForAll(TFittingAction action);
    // The lab's picture correction of this print: 1 on, 0 off, -1 inverted.
    void SetCorrection(int mode);
    void SetCorrectionForAll(bool on);
    // A click on the thumbnail: the picture edit dialog (the product designer for a print in
    // extended editing mode).
    void EditClick();
    void EditPicture();

    // ---- Controls ----
    TECPanel* ItemPrintPanel = nullptr;
    QWidget* ThumbPaintBox = nullptr;
    TECLabel* FormaTECLabel = nullptr;
    TECLabel* QuantityLabel = nullptr;
    TECComboBox* FormatCombo = nullptr;
    TECLabel* FormatLabel = nullptr;
    TECEdit* QuantityEdit = nullptr;
    TECButton* IncreaseButton = nullptr;
    TECButton* DecreaseButton = nullptr;
    TECButton* AddFormatButton = nullptr;
    TECButton* DeleteButton = nullptr;
    TECButton* PrintHasProblemButton = nullptr;
    QMenu* PrintItemPopup = nullptr;
    QMenu* FormatSelectionForAllMenuItem = nullptr;
    QMenu* BIOForAllMenuItem = nullptr;
    QAction* ActionFillIn43 = nullptr;
    QAction* ActionCutPaper = nullptr;
    QAction* ActionActivateFitIn = nullptr;
    QAction* ActionActivateFillIn = nullptr;
    QAction* ActionFillIn43ForAll = nullptr;
    QAction* ActionCutPaperForAll = nullptr;
    QAction* ActionActivateFitInForAll = nullptr;
    QAction* ActionActivateFillInForAll = nullptr;
    QAction* CorrectionSeparator = nullptr;
    QAction* ActionToggleBIO = nullptr;
    QAction* ActionActivateBIOForAll = nullptr;
    QAction* ActionDeactivateBIOForAll = nullptr;
    QAction* ActionExtEdit = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildControls();
    void BuildPopup();
    void ApplyControlChange(QWidget* control);
    void PaintThumbnail();

    TWOCApp* App() const { return m_services.App(); }

    TPageServices m_services;
    TPrintCartItemData* m_item = nullptr;
    QPointer<QObject> m_noticeWindow;
    int32_t m_maxQuantity = 999;
    uint8_t m_layoutMode = 0;
    bool m_filling = false;
};

} // namespace woc
