#pragma once
// The organizer data module's ports filled from the application: its settings, dialogs,
// actions, progress display, the per-user and machine-wide settings values, the current picture
// view and the organizing page's class slot. Main thread.

#include "browser/organizer/ctx_organizing.h"

namespace woc {

class TWOCApp;

TOrganizerPorts MakeApplicationOrganizerPorts(TWOCApp& app);

// Makes the process-wide module with the application's ports (once).
TCtxOrganizing* CreateApplicationOrganizer(TWOCApp& app);

} // namespace woc
