#pragma once
// Windows that code below the main window creates without naming their classes: the organizing
// page, the rename-keyword dialog, the slide-show control bar and the photo book wizard dialog.
// The main window fills the slots when it is made (the wizard's only for the wizard version it
// offers) and publishes its page panel as the parent of pages made outside it. A slot nobody
// filled makes nothing; its caller treats that as "not offered".
//
// Main thread.

#include <QWidget>

#include <functional>

namespace woc {

enum class TShellClass { OrganizingPage, RenameKeywordDialog, SlideControlBar, PhotobookWizardDialog };

using TShellClassMaker = std::function<QWidget*(QWidget* parent)>;

// An empty maker empties the slot.
void SetShellClass(TShellClass slot, TShellClassMaker maker);
bool HasShellClass(TShellClass slot);
// nullptr when the slot is empty or its maker made nothing.
QWidget* MakeShellClass(TShellClass slot, QWidget* parent);
// Empties every slot and forgets the main panel (the main window's end, tests).
void ClearShellClasses();

// The main window's page panel: the parent of pages made outside the main window; nullptr when
// there is none (before the main window, after it).
void SetMainPanel(QWidget* panel);
QWidget* MainPanel();

} // namespace woc
