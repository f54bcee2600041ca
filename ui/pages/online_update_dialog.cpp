/*
 * Shows the offered updates as a scrolling list of rows, lets the user tick the ones to install,
 * and writes that choice back into the list it was handed. The list arrives through
 * PrepareMessage; ShowList then builds one row per entry in the order UpdateRowOrder gives, and
 * PlaceRows stacks them. A click on a row travels through the row's event filter to ToggleRow,
 * which unfolds its details, while a check box only changes the total. The ticks stay in the check
 * boxes until OKButtonClick copies them into the list; closing in another way clears the selection
 * in done.
 */
#include "ui/pages/online_update_dialog.h"

#include "app/core/action_table.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/log/log.h"
#include "foundation/messages/messages.h"
#include "foundation/text/string_utils.h"
#include "ordering/shared/update_exchange.h"
#include "ui/shell/shell_styles.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

namespace woc {

namespace {

// Id of the group that UpdateRowOrder shows as a single row at the top, without a group header.
constexpr char kApplicationUpdate[] = "application_update";
// Height of a folded row and the least height of an unfolded one. The picture fills it with a
// margin of 6 above and below: 6 + 48 + 6 = 60.
constexpr int kRowHeight = 60;
constexpr int kPictureSide = 48;
constexpr int kDetailsTop = 30;

// Runs a handler and logs a std::exception under the name in where instead of letting it escape,
// since Qt does not support exceptions thrown through its event delivery. Exceptions of other
// types still pass.
template <class F>
void Guarded(const char* where, F&& act)
{
    try {
        act();
    } catch (const std::exception& e) {
        LogMessage(QByteArray(where) + ": " + e.what());
    }
}

} // namespace

// Lays the groups out as flat rows; a header carries item -1. With group 0 holding two items,
// group 1 the application update and group 2 empty, the result is: item 0 of group 1 (already
// unfolded), header 0, items 0 and 1 of group 0, header 2. An empty group thus still gets its
// header.
std::vector<TUpdateRowDesc> UpdateRowOrder(TUpdateGroupList& list)
{
    std::vector<TUpdateRowDesc> rows;
    const int application = list.IndexOfApplicationUpdate();
    // The index is negative when there is no such group. Only its first item becomes a row.
    if (application >= 0 && !list.Group(application).Items.empty())
        rows.push_back({application, 0, false, true});
    for (int g = 0; g < list.Count(); ++g) {
        // Already placed at the top, so it must not appear a second time as an ordinary group.
        if (list.Group(g).Id == kApplicationUpdate)
            continue;
        rows.push_back({g, -1, true, false});
        for (int i = 0; i < static_cast<int>(list.Group(g).Items.size()); ++i)
            rows.push_back({g, i, false, false});
    }
    return rows;
}

QString UpdateTotalSizeText(int64_t bytes)
{
    return QStringLiteral("Total size: %1").arg(QString::fromUtf8(FormatByteSize(bytes)));
}

// ---- A row ---------------------------------------------------------------------------------

TFrameItemUpdate::TFrameItemUpdate(QWidget* parent) : QWidget(parent)
{
    resize(520, kRowHeight);
    BackgroundPanel = new TECPanel(this);
    BackgroundPanel->setObjectName(QStringLiteral("BackgroundPanel"));
    BackgroundPanel->SetStyle(PickStyle("panel", "UpdatePanelStandard", "Standard"));
    BackgroundPanel->setGeometry(rect());

    UpdateImage = new QLabel(BackgroundPanel);
    UpdateImage->setObjectName(QStringLiteral("UpdateImage"));
    UpdateImage->setAlignment(Qt::AlignCenter);
    UpdateImage->setGeometry(32, 6, kPictureSide, kPictureSide);

    UpdateCheckbox = new TECCheckBox(BackgroundPanel);
    UpdateCheckbox->setObjectName(QStringLiteral("UpdateCheckbox"));
    UpdateCheckbox->SetStyle(PickStyle("check_box", "Standard", "Standard"));
    UpdateCheckbox->setGeometry(8, 20, 20, 20);

    const auto label = [this](const char* name, bool bold) {
        auto* l = new TECLabel(BackgroundPanel);
        l->setObjectName(QString::fromLatin1(name));
        l->SetStyle(PickStyle("label", bold ? "UpdateTitle" : "Standard", "Standard"));
        return l;
    };
    UpdateTitelLabel = label("UpdateTitelLabel", true);
    UpdateTitelLabel->setGeometry(88, 8, 300, 18);
    // Lies over the same area as the check box and the title; MakeRow shows it for a header row
    // and hides the item widgets instead.
    GroupTitelLabel = label("GroupTitelLabel", true);
    GroupTitelLabel->setGeometry(8, 8, 380, 18);
    GroupTitelLabel->hide();
    UpdateSizeLabel = label("UpdateSizeLabel", false);
    UpdateSizeLabel->setGeometry(396, 8, 116, 18);
    UpdateDetailsLabel = label("UpdateDetailsLabel", false);
    UpdateDetailsLabel->WordWrap = true;
    UpdateDetailsLabel->setGeometry(88, kDetailsTop, 424, 18);
    UpdateDetailsLabel->hide();

    // The children cover the row, so clicks land on them and have to be caught there. The check
    // box is left out on purpose: ticking it must not fold or unfold the row.
    for (QWidget* w : {static_cast<QWidget*>(BackgroundPanel), static_cast<QWidget*>(UpdateImage),
                       static_cast<QWidget*>(UpdateTitelLabel), static_cast<QWidget*>(GroupTitelLabel),
                       static_cast<QWidget*>(UpdateSizeLabel), static_cast<QWidget*>(UpdateDetailsLabel)})
        w->installEventFilter(this);
}

// Keeps the size label at the right edge and gives the titles and details the remaining width. At
// a width of 520 the size label starts at 396 and the title gets 520 - 88 - 8 - 116 - 8 = 300. The
// floor of 40 keeps widths positive in a very narrow row.
void TFrameItemUpdate::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    BackgroundPanel->setGeometry(0, 0, w, height());
    UpdateSizeLabel->setGeometry(w - 8 - 116, 8, 116, 18);
    UpdateTitelLabel->setGeometry(88, 8, std::max(40, w - 88 - 8 - 116 - 8), 18);
    GroupTitelLabel->setGeometry(8, 8, std::max(40, w - 16), 18);
    UpdateDetailsLabel->resize(std::max(40, w - 88 - 8), UpdateDetailsLabel->height());
}

bool TFrameItemUpdate::eventFilter(QObject* watched, QEvent* event)
{
    // One click toggles once: the release is taken here, else a label would pass it on to the
    // panel beneath, whose filter would toggle the row back.
    if (event->type() == QEvent::MouseButtonRelease && OnToggle) {
        Guarded("TFrameItemUpdate.Click", [this] { OnToggle(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The dialog ----------------------------------------------------------------------------

TOnlineUpdateDialog::TOnlineUpdateDialog(TPageServices services, QWidget* owner)
    : QDialog(owner)
    , m_services(services)
{
    setObjectName(QStringLiteral("OnlineUpdateDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(552, 526);
    BackgroundPanel = MakeBackgroundPanel(this);
    HeaderButton = MakeHeaderButton(BackgroundPanel, "Update", "Online Update");

    UpdateScrollBox = new QScrollArea(BackgroundPanel);
    UpdateScrollBox->setObjectName(QStringLiteral("UpdateScrollBox"));
    UpdateScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    UpdateScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    UpdateScrollBox->setFrameShape(QFrame::NoFrame);
    UpdateScrollBox->setWidgetResizable(false);
    m_content = new QWidget;
    // Created without a parent because the scroll area takes ownership in setWidget. As the area
    // does not resize its content, PlaceRows has to set the size of this widget.
    m_content->setObjectName(QStringLiteral("UpdateRows"));
    UpdateScrollBox->setWidget(m_content);

    TotalSizePanel = new TECPanel(BackgroundPanel);
    TotalSizePanel->setObjectName(QStringLiteral("TotalSizePanel"));
    TotalSizePanel->SetStyle(PickStyle("panel", "PanelBottomtext", "Standard"));
    TotalSizeLabel = new TECLabel(TotalSizePanel);
    TotalSizeLabel->setObjectName(QStringLiteral("TotalSizeLabel"));
    TotalSizeLabel->SetStyle(PickStyle("label", "BG02_Text", "Standard"));

    const auto button = [this](const char* name, const char* style, const char* picture, const char* caption) {
        auto* b = new TECButton(BackgroundPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->SetStyle(PickStyle("button", style, "Grey"));
        b->SetIndivImageID(picture);
        b->SetCaption(caption);
        return b;
    };
    // The caption's "&&" is the form's escaped ampersand.
    OKButton = button("OKButton", "Bottom_Arrow-left", "OK", "Download & install");
    CancelButton = button("CancelButton", "Bottom_Blank", "Cancel", "Cancel");
    HelpButton = button("HelpButton", "Bottom_Blank", "Help", "Help");
    HelpButton->hide();
    OKButton->OnClick = [this](QObject*) { Guarded("TOnlineUpdateDialog.OKButtonClick", [this] { OKButtonClick(); }); };
    // Ends in done with a result other than Accepted, which clears the selection.
    CancelButton->OnClick = [this](QObject*) { reject(); };
    HelpButton->OnClick = [this](QObject*) { Guarded("TOnlineUpdateDialog.HelpButtonClick", [this] { HelpButtonClick(); }); };
    // There are no rows yet, so this gives the label its text for zero bytes.
    UpdateTotalSize();
}

TOnlineUpdateDialog::~TOnlineUpdateDialog() = default;

// Anchors the total and the buttons to the bottom edge and leaves the rest to the rows. At 552 x
// 526 the scroll box is 532 wide and 526 - 56 - 96 = 374 high. PlaceRows comes last because it
// reads the scroll box's new size.
void TOnlineUpdateDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    UpdateScrollBox->setGeometry(10, 56, w - 20, h - 56 - 96);
    TotalSizePanel->setGeometry(10, h - 88, w - 20, 32);
    TotalSizeLabel->setGeometry(8, 6, w - 36, 20);
    OKButton->setGeometry(w - 10 - 210 - 8 - 100, h - 46, 210, 34);
    CancelButton->setGeometry(w - 10 - 100, h - 46, 100, 34);
    HelpButton->setGeometry(10, h - 46, 100, 34);
    RefreshButtonLooks(this);
    PlaceRows();
}

// Builds the row for one description and appends it to m_rows. Needs m_list to be set and the
// indices in desc to be valid for it. A header returns early without an OnToggle, so clicks on it
// do nothing.
TFrameItemUpdate* TOnlineUpdateDialog::MakeRow(const TUpdateRowDesc& desc)
{
    auto* row = new TFrameItemUpdate(m_content);
    // Numbered before the row is appended, so the first one is Item0.
    row->setObjectName(QStringLiteral("Item%1").arg(m_rows.size()));
    row->Row = desc;
    m_rows.push_back(row);
    if (desc.Header) {
        row->BackgroundPanel->SetStyle(PickStyle("panel", "UpdatePanelGroup", "Standard"));
        for (QWidget* w : {static_cast<QWidget*>(row->UpdateTitelLabel), static_cast<QWidget*>(row->UpdateSizeLabel),
                           static_cast<QWidget*>(row->UpdateDetailsLabel), static_cast<QWidget*>(row->UpdateImage),
                           static_cast<QWidget*>(row->UpdateCheckbox)})
            w->hide();
        row->GroupTitelLabel->show();
        row->GroupTitelLabel->SetWideCaption(QString::fromUtf8(m_list->Group(desc.Group).Description));
        row->resize(row->width(), kRowHeight);
        return row;
    }
    const TUpdateItemInfo& item = m_list->Group(desc.Group).Items[static_cast<size_t>(desc.Item)];
    row->Size = item.SizeSum;
    row->UpdateSizeLabel->SetWideCaption(QString::fromUtf8(FormatByteSize(item.SizeSum)));
    row->UpdateTitelLabel->SetWideCaption(QString::fromUtf8(item.Title));
    row->UpdateDetailsLabel->SetWideCaption(QString::fromUtf8(item.Description));
    // Selected holds 0 for not ticked, 1 for ticked and 2 for ticked and locked, where the user
    // cannot remove the tick.
    row->UpdateCheckbox->setChecked(item.Selected != 0);
    row->UpdateCheckbox->setEnabled(item.Selected != 2);
    // A missing or unreadable preview leaves the picture area empty. The aspect ratio is kept, so
    // a 96 x 48 picture becomes 48 x 24, centred in its label.
    if (!item.PreviewFile.isEmpty() && QFileInfo::exists(item.PreviewFile)) {
        QPixmap picture(item.PreviewFile);
        if (!picture.isNull())
            row->UpdateImage->setPixmap(
                picture.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    row->OnToggle = [this, row] { ToggleRow(row); };
    // Connected after setChecked, so the initial ticks do not recompute the total for each row;
    // ShowList does that once at the end.
    connect(row->UpdateCheckbox, &QCheckBox::toggled, this, [this] { UpdateTotalSize(); });
    // Forced because row->Row already holds desc.Expanded; without it the call would see no change
    // and leave the row without its style and height.
    SetRowForm(row, desc.Expanded, true);
    return row;
}

// Folds or unfolds an item row and sets its height; the caller must run PlaceRows afterwards to
// move the rows below. Headers are left alone. With force the form is applied again even if
// unchanged, which measures the details anew after a change of width.
void TOnlineUpdateDialog::SetRowForm(TFrameItemUpdate* row, bool expanded, bool force)
{
    if (row->Row.Header || (!force && row->Row.Expanded == expanded))
        return;
    row->Row.Expanded = expanded;
    if (expanded) {
        row->BackgroundPanel->SetStyle(PickStyle("panel", "UpdatePanelExtended", "Standard"));
        // The details grow in height with their text.
        const int width = row->UpdateDetailsLabel->width();
        const QRect text = QFontMetrics(row->UpdateDetailsLabel->font())
                               .boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap,
                                             row->UpdateDetailsLabel->WideCaption());
        // A line more than the measure: the label paints in its style's font.
        const int line = QFontMetrics(row->UpdateDetailsLabel->font()).lineSpacing();
        row->UpdateDetailsLabel->resize(width, std::max(18, text.height() + line));
        row->UpdateDetailsLabel->show();
        // QRect::bottom is the last row of pixels inside, hence the + 1; the 6 is the lower
        // margin. Details 56 high starting at 30 end at 85, which makes the row 92 high.
        row->resize(row->width(), std::max(kRowHeight, row->UpdateDetailsLabel->geometry().bottom() + 1 + 6));
    } else {
        row->BackgroundPanel->SetStyle(PickStyle("panel", "UpdatePanelStandard", "Standard"));
        row->UpdateDetailsLabel->hide();
        row->resize(row->width(), kRowHeight);
    }
    // Set directly because Qt holds back the resize event of a widget that is not yet visible, so
    // the row's own resizeEvent may not have run.
    row->BackgroundPanel->setGeometry(0, 0, row->width(), row->height());
}

// Sets the width of the rows, stacks them from the top and sizes the content to match. Must run
// after each change to the rows, their heights or the scroll box.
void TOnlineUpdateDialog::PlaceRows()
{
    // From the box itself: its viewport is laid out only after the box has had its own resize.
    const int frame = 2 * UpdateScrollBox->frameWidth();
    const auto rowsHeight = [this] {
        int total = 0;
        for (const TFrameItemUpdate* row : m_rows)
            total += row->height();
        return total;
    };
    const int full = UpdateScrollBox->width() - frame;
    // Width and height depend on each other: a scroll bar narrows the rows, and narrower details
    // may wrap into more lines. The second pass decides about the bar again with the heights from
    // the first. In a box 374 high, six folded rows (360) keep the full width, while seven (420)
    // give up the bar's width.
    for (int pass = 0; pass < 2; ++pass) {
        const int width = rowsHeight() > UpdateScrollBox->height() - frame
                              ? full - UpdateScrollBox->verticalScrollBar()->sizeHint().width()
                              : full;
        for (TFrameItemUpdate* row : m_rows) {
            row->resize(width, row->height());
            // An expanded row's height follows its details at the new width.
            if (!row->Row.Header && row->Row.Expanded)
                SetRowForm(row, true, true);
        }
    }
    int y = 0;
    for (TFrameItemUpdate* row : m_rows) {
        row->move(0, y);
        y += row->height();
    }
    m_content->resize(m_rows.empty() ? 0 : m_rows.front()->width(), y);
}

// Replaces the rows with those of the given list; null leaves the dialog empty. The list is kept
// by pointer and never deleted here, and OKButtonClick and done write to it, so it must stay alive
// until the dialog has closed.
void TOnlineUpdateDialog::ShowList(TUpdateGroupList* list)
{
    m_list = list;
    qDeleteAll(m_rows);
    // Must follow the deletion at once, since PlaceRows and UpdateTotalSize walk m_rows. It also
    // restarts the numbering of the row names.
    m_rows.clear();
    if (const TWOCApp* app = m_services.App())
        setWindowTitle(QString::fromUtf8(app->AppTitle));
    if (m_list != nullptr)
        for (const TUpdateRowDesc& desc : UpdateRowOrder(*m_list))
            MakeRow(desc);
    PlaceRows();
    UpdateTotalSize();
}

// Refuses to show the dialog while it has no list.
bool TOnlineUpdateDialog::PrepareShow(QObject*, const QStringList&)
{
    return m_list != nullptr;
}

// The message carries the list's address in LParam, cast without a check, so the sender must pass
// a TUpdateGroupList. A null address empties the dialog and returns false.
bool TOnlineUpdateDialog::PrepareMessage(const TWOCMessage& message)
{
    ShowList(reinterpret_cast<TUpdateGroupList*>(message.LParam));
    return m_list != nullptr;
}

// Keeps at most one row unfolded after an unfolding: opening a row folds the others, while a click
// on the open row just folds it.
void TOnlineUpdateDialog::ToggleRow(TFrameItemUpdate* row)
{
    if (row == nullptr || row->Row.Header)
        return;
    if (row->Row.Expanded) {
        SetRowForm(row, false, false);
    } else {
        SetRowForm(row, true, false);
        for (TFrameItemUpdate* other : m_rows)
            if (other != row)
                SetRowForm(other, false, false);
    }
    PlaceRows();
}

// Adds up the sizes of the ticked rows, locked ones included. The sum is 64-bit, so totals beyond
// 2 GB do not overflow.
void TOnlineUpdateDialog::UpdateTotalSize()
{
    int64_t total = 0;
    for (const TFrameItemUpdate* row : m_rows)
        if (!row->Row.Header && row->UpdateCheckbox->isChecked())
            total += row->Size;
    TotalSizeLabel->SetWideCaption(UpdateTotalSizeText(total));
}

void TOnlineUpdateDialog::OKButtonClick()
{
    if (m_list != nullptr)
        for (const TFrameItemUpdate* row : m_rows) {
            // A locked box is skipped so that its item keeps the value 2 rather than being turned
            // into 1.
            if (row->Row.Header || !row->UpdateCheckbox->isEnabled())
                continue;
            m_list->Group(row->Row.Group).Items[static_cast<size_t>(row->Row.Item)].Selected =
                row->UpdateCheckbox->isChecked() ? 1 : 0;
        }
    // Comes after the copying, because it closes the dialog through done with Accepted, which
    // leaves the selection as just written.
    accept();
}

void TOnlineUpdateDialog::HelpButtonClick()
{
    if (TWOCApp* app = m_services.App())
        app->ExecuteAction(kActHelp, QStringLiteral("53"));
}

void TOnlineUpdateDialog::done(int result)
{
    // Anything but OK installs nothing.
    if (result != QDialog::Accepted && m_list != nullptr)
        m_list->ClearSelection();
    QDialog::done(result);
}

// Registers a factory under the dialog's class name. The services are captured by value because
// the factory is called after this function has returned; each call makes a new dialog with the
// given owner as its parent.
void InstallOnlineUpdateDialog(TPageServices services)
{
    ShellDialogClasses().Set("TOnlineUpdateDialog", [services](QWidget* owner) -> QDialog* {
        return new TOnlineUpdateDialog(services, owner);
    });
}

} // namespace woc
