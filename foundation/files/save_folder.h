#pragma once
// Where the program's save dialogs start: the folder the customer saved into last in this run,
// else the customer's documents folder. The program's own folder is no place to start: it is
// not writable on an installed system. Main thread.

#include <QString>

namespace woc {

// The folder a save dialog opens in; `fileName` (a bare name or empty) is put into it.
QString SaveDialogStartPath(const QString& fileName);
// Notes the folder of a file the customer chose to save into.
void RememberSaveFolder(const QString& savedFile);

} // namespace woc
