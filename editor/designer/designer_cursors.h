#pragma once
// The designer's screen cursors (ids 25 to 41): pictures of the program's own, compiled into the
// editor library, each with its hot spot in the picture's text. Registering them fills the one
// id-to-cursor table of the drag layer, so drag objects and designer areas ask it alike.

#include <QString>

#include <vector>

namespace woc {

// Loads every cursor picture and puts it into the cursor table; later calls do it again (a test
// may have reset the table). Returns the number of cursors registered.
int RegisterDesignerCursors();

// Lets the drag layer's cursor table read the designer's cursors when a cursor is first asked
// for (the program's start shows none of them).
void InstallDesignerCursors();

// The compiled-in picture of a screen cursor id; empty for ids that are not the designer's.
QString DesignerCursorResource(int id);

// Every screen cursor id the designer registers.
std::vector<int> DesignerCursorIds();

}  // namespace woc
