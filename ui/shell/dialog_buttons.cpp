#include "ui/shell/dialog_buttons.h"

#include "controls/base/ec_button.h"
#include "controls/geometry/control_geometry.h"
#include "controls/styles/skin_styles.h"
#include "controls/styles/style_registry.h"
#include "ui/shell/shell_styles.h"

#include <QLayout>
#include <QPushButton>

#include <algorithm>
#include <map>

namespace woc {

namespace {

// Buttons of one row stand at one height, give or take the rounding of their own sizing.
constexpr int kSameRow = 4;
// The gap between two buttons when the row gives none.
constexpr int kButtonGap = 8;

// The design's button styles drawn on the green picture are the main button's family.
bool IsGreenStyle(const QByteArray& name)
{
    const auto* style = dynamic_cast<const TButtonStyle*>(FindStyleData("button", name, false));
    return style != nullptr && style->ImageIdMask.contains("Green");
}

// Cancel and Close are the way out: their own cross.
QByteArray WayOutIcon(const QString& objectName)
{
    if (objectName == u"CancelButton" || objectName == u"CloseButton")
        return objectName.toLatin1();
    return {};
}

} // namespace

QDialogButtonBox::ButtonRole DialogButtonRoleOf(const QString& objectName)
{
    static const std::map<QString, QDialogButtonBox::ButtonRole> kRoles = {
        {QStringLiteral("OKButton"), QDialogButtonBox::AcceptRole},
        {QStringLiteral("SaveButton"), QDialogButtonBox::AcceptRole},
        {QStringLiteral("ContinueButton"), QDialogButtonBox::AcceptRole},
        {QStringLiteral("OpenURLButton"), QDialogButtonBox::AcceptRole}, // the payment window's "Open browser"
        {QStringLiteral("YesButton"), QDialogButtonBox::YesRole},
        {QStringLiteral("NoButton"), QDialogButtonBox::NoRole},
        {QStringLiteral("DoNotSaveButton"), QDialogButtonBox::DestructiveRole},
        {QStringLiteral("CancelButton"), QDialogButtonBox::RejectRole},
        {QStringLiteral("CloseButton"), QDialogButtonBox::RejectRole},
        {QStringLiteral("AbortButton"), QDialogButtonBox::RejectRole},
        {QStringLiteral("HelpButton"), QDialogButtonBox::HelpRole},
    };
    const auto found = kRoles.find(objectName);
    return found != kRoles.end() ? found->second : QDialogButtonBox::InvalidRole;
}

std::vector<size_t> DesktopButtonOrder(const std::vector<QDialogButtonBox::ButtonRole>& roles)
{
    // The desktop's own dialogs decide: a button box of the same roles lays them out, and its
    // left-to-right order is taken over.
    QDialogButtonBox box(Qt::Horizontal);
    std::vector<const QPushButton*> made;
    for (size_t i = 0; i < roles.size(); ++i)
        made.push_back(box.addButton(QString::number(i), roles[i]));
    std::vector<size_t> order;
    const QLayout* layout = box.layout();
    for (int j = 0; layout != nullptr && j < layout->count(); ++j) {
        const auto found = std::find(made.begin(), made.end(), layout->itemAt(j)->widget());
        if (found != made.end())
            order.push_back(size_t(found - made.begin()));
    }
    if (order.size() != roles.size()) {
        order.clear();
        for (size_t i = 0; i < roles.size(); ++i)
            order.push_back(i);
    }
    return order;
}

void ApplyDialogButtonLook(TECButton* button, QDialogButtonBox::ButtonRole role)
{
    if (button == nullptr)
        return;
    switch (role) {
    case QDialogButtonBox::AcceptRole:
    case QDialogButtonBox::YesRole:
        // The main answer is the one green button; a green one of the window's own stays as it is.
        if (!IsGreenStyle(button->Style())) {
            button->SetStyle(PickStyle("button", "Green", "Standard"));
            button->SetIndivImageID({});
        }
        break;
    case QDialogButtonBox::RejectRole:
        if (const QByteArray icon = WayOutIcon(button->objectName()); !icon.isEmpty()) {
            button->SetStyle(PickStyle("button", "Bottom_Blank", "Standard"));
            button->SetIndivImageID(icon);
        }
        break;
    case QDialogButtonBox::NoRole:
    case QDialogButtonBox::DestructiveRole:
        button->SetStyle(PickStyle("button", "Bottom_Blank", "Standard"));
        button->SetIndivImageID({});
        break;
    default:
        return;
    }
    button->UpdateLook();
}

void ArrangeDialogButtons(QWidget* window)
{
    if (window == nullptr || window->property(kOwnButtonOrderProperty).toBool())
        return;
    // The rows: the closing buttons of one parent at one height, with the right edge they had
    // before their looks changed their widths.
    struct TRow {
        std::vector<TECButton*> Buttons;
        int Right = 0;
    };
    std::vector<TRow> rows;
    std::vector<std::pair<TECButton*, QDialogButtonBox::ButtonRole>> looks;
    for (TECButton* button : window->findChildren<TECButton*>()) {
        const QDialogButtonBox::ButtonRole role = DialogButtonRoleOf(button->objectName());
        if (role == QDialogButtonBox::InvalidRole || button->isHidden())
            continue;
        looks.emplace_back(button, role);
        if (role == QDialogButtonBox::HelpRole)
            continue;
        auto row = std::find_if(rows.begin(), rows.end(), [button](const TRow& r) {
            const TECButton* first = r.Buttons.front();
            return first->parentWidget() == button->parentWidget() && std::abs(first->y() - button->y()) <= kSameRow;
        });
        if (row == rows.end())
            rows.push_back({{button}, button->geometry().right()});
        else {
            row->Buttons.push_back(button);
            row->Right = std::max(row->Right, button->geometry().right());
        }
    }
    // Another control between a row's buttons keeps the row as it is: nothing is moved over it.
    const auto crowded = [](const std::vector<TECButton*>& row) {
        const int left = row.front()->x();
        const int right = row.back()->geometry().right();
        const QRect band(left, row.front()->y(), right - left + 1, row.front()->height());
        for (QWidget* sibling : row.front()->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const bool member = std::find(row.begin(), row.end(), sibling) != row.end();
            if (!member && !sibling->isHidden() && sibling->geometry().intersects(band))
                return true;
        }
        return false;
    };
    std::vector<bool> kept;
    std::vector<int> gaps;
    for (TRow& row : rows) {
        std::sort(row.Buttons.begin(), row.Buttons.end(),
                  [](const TECButton* a, const TECButton* b) { return a->x() < b->x(); });
        kept.push_back(row.Buttons.size() < 2 || crowded(row.Buttons));
        int gap = kButtonGap;
        for (size_t i = 1; i < row.Buttons.size(); ++i)
            gap = std::min(gap, std::max(row.Buttons[i]->x() - row.Buttons[i - 1]->geometry().right() - 1, 0));
        gaps.push_back(std::max(gap, kButtonGap / 2));
    }
    for (const auto& [button, role] : looks)
        ApplyDialogButtonLook(button, role);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (kept[r])
            continue;
        const std::vector<TECButton*>& row = rows[r].Buttons;
        std::vector<QDialogButtonBox::ButtonRole> roles;
        for (const TECButton* button : row)
            roles.push_back(DialogButtonRoleOf(button->objectName()));
        const std::vector<size_t> order = DesktopButtonOrder(roles);
        // From the right edge leftwards, the last of the desktop's order first.
        int edge = rows[r].Right + 1;
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            TECButton* button = row[*it];
            const QRect place(edge - button->width(), button->y(), button->width(), button->height());
            SetBounds(button, place);
            edge = place.left() - gaps[r];
        }
    }
}

} // namespace woc
