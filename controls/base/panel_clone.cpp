// Copies of panels with their styled children, for pages that repeat a panel per item.
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/ui/form_utils.h"

namespace woc {

namespace {

void CopyCommon(const QWidget* from, QWidget* to)
{
    to->setObjectName(from->objectName());
    SetControlTag(to, GetControlTag(from));
    to->setEnabled(from->isEnabled());
    // Skipped for alNone, so a source without alignment leaves the new control with whatever
    // alignment it was built with.
    if (const TAlign align = GetAlign(from); align != alNone)
        SetAlign(to, align);
    SetAnchors(to, GetAnchors(from));
    SetBounds(to, from->geometry());
    // Reads the control's own hidden flag. isVisible() would also be false for a control that
    // merely sits on a page not shown now, and its copy would then stay hidden for good.
    to->setVisible(!from->isHidden());
}

// Makes the copy by the child's type and hands it to `parent`, which owns it as a Qt child. The
// type's own values are set first and CopyCommon runs last, so the bounds and visibility of the
// source have the final word. A child of another type gives nullptr and is left out of the copy.
QWidget* CloneChild(QWidget* child, QWidget* parent)
{
    if (auto* panel = qobject_cast<TECPanel*>(child))
        return panel->ClonePanel(parent);
    if (auto* label = qobject_cast<TECLabel*>(child)) {
        auto* copy = new TECLabel(parent);
        copy->SetStyle(label->Style());
        copy->SetLabelCaption(label->Caption());
        copy->SetActive(label->Active());
        CopyCommon(label, copy);
        return copy;
    }
    if (auto* image = qobject_cast<TECImage*>(child)) {
        auto* copy = new TECImage(parent);
        copy->SetResourceID(image->ResourceID());
        copy->SetAutoSize(image->AutoSize());
        copy->Color = image->Color;
        CopyCommon(image, copy);
        return copy;
    }
    if (auto* button = qobject_cast<TECButton*>(child)) {
        auto* copy = new TECButton(parent);
        copy->SetStyle(button->Style());
        copy->SetIndivImageID(button->IndivImageID());
        copy->SetCaption(button->Caption());
        copy->SetTabGroup(button->TabGroup());
        copy->SetModalResult(button->ModalResult());
        CopyCommon(button, copy);
        return copy;
    }
    return nullptr;
}

} // namespace

QWidget* TECPanel::ClonePanel(QWidget* parent)
{
    auto* copy = new TECPanel(parent);
    copy->SetStyle(m_styleName);
    copy->SetFillCenter(m_fillCenter);
    copy->SetAnimatePages(m_animatePages);
    copy->SetAvailableInDesignMode(AvailableInDesignMode());
    // Takes direct children only. A nested panel comes back here through CloneChild and copies its
    // own children, so nothing is copied twice.
    for (QObject* object : children())
        if (auto* child = qobject_cast<QWidget*>(object); child && !child->isWindow())
            CloneChild(child, copy);
    CopyCommon(this, copy);
    // Overrides the hidden flag CopyCommon may have taken over: a panel kept hidden as a pattern
    // still gives a shown copy.
    copy->show();
    return copy;
}

} // namespace woc
