#pragma once
// The closing buttons of the program's windows: one order, the desktop's, and one look for each
// role, whichever form made them. A window's buttons are known by their names (OKButton,
// CancelButton, YesButton, NoButton, SaveButton, DoNotSaveButton, CloseButton, AbortButton,
// ContinueButton): the one that goes on is the green main button, Cancel and Close carry the
// cross, No and Do not save carry no mark of their own (they are answers, not a way out).
//
// Main thread.

#include <QDialogButtonBox>
#include <QString>

#include <vector>

class QWidget;

namespace woc {

class TECButton;

// The role of a button by its object name; QDialogButtonBox::InvalidRole for any other button.
QDialogButtonBox::ButtonRole DialogButtonRoleOf(const QString& objectName);

// The indexes of buttons of these roles in the order the desktop's own dialogs show them, left
// to right; buttons of one role keep the order they came in.
std::vector<size_t> DesktopButtonOrder(const std::vector<QDialogButtonBox::ButtonRole>& roles);

// Gives the button the look of its role (the design's green button for the main answer, the plain
// one with the cross for Cancel and Close, the plain one without a mark for No and Do not save).
void ApplyDialogButtonLook(TECButton* button, QDialogButtonBox::ButtonRole role);

// A window that orders its closing buttons itself (the message box, which the lab may ask to
// reverse) carries this property set: ArrangeDialogButtons leaves it alone.
inline constexpr char kOwnButtonOrderProperty[] = "OwnButtonOrder";

// Every row of closing buttons of the window (buttons of one parent at one height, nothing else
// between them) is put into the desktop's order on the places it took, right-aligned as before,
// and each closing button takes the look of its role. Help buttons keep their place.
void ArrangeDialogButtons(QWidget* window);

} // namespace woc
