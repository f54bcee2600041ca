#pragma once
// The start page the main window shows while the real XNF page is not registered: a frame with
// the page viewer that shows the XNF file the main window hands over (ShellValues) each time it
// is entered. Registered under "TImportXNFFileFrame" only when that name is free, so the real
// page, registered first or with Set, wins.

namespace woc {

void RegisterStandInPages();

} // namespace woc
