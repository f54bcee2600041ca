#pragma once
// The choice of an online update: the program update first (expanded), then every group of data
// updates with a header row and its items, each with title, size, picture and details; the
// user ticks what to install and confirms. The choice is written back into the group list the
// update worker sent with message 1183 (it waits for the main window's answer); any close other
// than OK chooses nothing. Registered as "TOnlineUpdateDialog".
//
// Main thread.

#include "ui/shell/page_registry.h"
#include "ui/shell/page_services.h"

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QScrollArea;

namespace woc {

class TECButton;
class TECCheckBox;
class TECLabel;
class TECPanel;
class TUpdateGroupList;

// One row of the dialog: a group header (Item -1) or an item, in the order shown.
struct TUpdateRowDesc {
    int Group = 0;
    int Item = -1;
    bool Header = false;
    bool Expanded = false;
    bool operator==(const TUpdateRowDesc&) const = default;
};
// The rows of a list: the program update's first item (expanded, without header) when it has
// one, then each other group's header and items in list order.
std::vector<TUpdateRowDesc> UpdateRowOrder(TUpdateGroupList& list);
// "Total size: <size>" of the ticked items.
QString UpdateTotalSizeText(int64_t bytes);

// A row: the styled panel with title, group title, size, details, picture and check box.
class TFrameItemUpdate : public QWidget {
    Q_OBJECT

public:
    explicit TFrameItemUpdate(QWidget* parent = nullptr);

    TECPanel* BackgroundPanel = nullptr;
    TECLabel* UpdateTitelLabel = nullptr;
    TECLabel* GroupTitelLabel = nullptr;
    TECLabel* UpdateSizeLabel = nullptr;
    TECLabel* UpdateDetailsLabel = nullptr;
    QLabel* UpdateImage = nullptr;
    TECCheckBox* UpdateCheckbox = nullptr;

    TUpdateRowDesc Row;
    int64_t Size = 0;
    // Runs on a click in the row outside the check box.
    std::function<void()> OnToggle;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class TOnlineUpdateDialog : public QDialog, public IShellDialog {
    Q_OBJECT

public:
    explicit TOnlineUpdateDialog(TPageServices services, QWidget* owner = nullptr);
    ~TOnlineUpdateDialog() override;

    // Fills the dialog from the list (kept, not owned, until the dialog ends).
    void ShowList(TUpdateGroupList* list);
    bool PrepareShow(QObject* subject, const QStringList& arguments) override;
    bool PrepareMessage(const TWOCMessage& message) override;

    void OKButtonClick();
    void HelpButtonClick();
    // Expands a collapsed row (collapsing any other), collapses an expanded one.
    void ToggleRow(TFrameItemUpdate* row);
    void UpdateTotalSize();
    void done(int result) override;

    const std::vector<TFrameItemUpdate*>& Rows() const { return m_rows; }

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    QScrollArea* UpdateScrollBox = nullptr;
    TECPanel* TotalSizePanel = nullptr;
    TECLabel* TotalSizeLabel = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;
    TECButton* HelpButton = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TFrameItemUpdate* MakeRow(const TUpdateRowDesc& desc);
    void SetRowForm(TFrameItemUpdate* row, bool expanded, bool force);
    void PlaceRows();

    TPageServices m_services;
    TUpdateGroupList* m_list = nullptr;
    QWidget* m_content = nullptr;
    std::vector<TFrameItemUpdate*> m_rows;
};

// Registers "TOnlineUpdateDialog" with the main window.
void InstallOnlineUpdateDialog(TPageServices services);

} // namespace woc
