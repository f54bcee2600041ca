#pragma once
// The look that stands in when the lab's design cannot be read. A design file that does not
// parse is reported as a design error and left out of TECResourceManager::ReloadDesign; when no
// root then gave any style, the built-in design is read instead and styles count as not loaded,
// so the lab's style names find the kinds' default styles without a prompt for each. Without it
// every button was a black box without a caption. Main thread.

#include <QByteArray>

namespace woc {

// The design text of the built-in look: default styles (an empty style name) in the design
// file's format. Set once at start.
void SetBuiltInDesign(const QByteArray& design);
// Whether the last design reload met a design file it could not read.
bool DesignUnreadable();

} // namespace woc
