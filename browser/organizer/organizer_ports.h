#pragma once
// The organizer data module's ports filled from the application: its settings, dialogs,
// actions, progress display, the per-user and machine-wide settings values, the current picture
// view and the organizing page's class slot. Main thread.

#include "browser/organizer/ctx_organizing.h"

namespace woc {

class TWOCApp;

TOrganizerPorts MakeApplicationOrganizerPorts(TWOCApp& app);

// The organizer's "Order prints": the pictures become prints of the cart (unreadable ones are
// left out), the prints page makes its rows anew from the cart, and its view shows the folder
// alone again.
void AddOrganizerPicturesAsPrints(TWOCApp& app, const QStringList& files);

// Makes the process-wide module with the application's ports (once).
TCtxOrganizing* CreateApplicationOrganizer(TWOCApp& app);

} // namespace woc
