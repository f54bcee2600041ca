#pragma once
// Style names of the shell's windows. Each role names the style the windows are designed with;
// while the design in use has no such style, the role falls back to a close style every design
// has, so a design without the shell's own styles still shows styled windows and no
// design-error prompt. Main thread.

#include <QByteArray>

class QWidget;

namespace woc {

// `wanted` when the installed design has a style of that kind and name, else `fallback`.
QByteArray PickStyle(const QByteArray& kind, const QByteArray& wanted, const QByteArray& fallback);

// Builds the look of every skinned button in the window again, once the window has placed
// them: a button that sized itself to its caption while it was being placed then centres its
// caption in its final width.
void RefreshButtonLooks(QWidget* window);

} // namespace woc
