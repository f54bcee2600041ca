#pragma once
// The class names of the program's forms and frames that apply a stored layout (Forms.dat): the
// main window hands them to the layout list at start, which names every layout of another form
// in the log (a lab's misspelt or retired class name would never apply).

#include <QStringList>

namespace woc {

QStringList ProgramFormClasses();

} // namespace woc
