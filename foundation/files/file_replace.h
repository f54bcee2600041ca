#pragma once
// A file written whole or not at all: the content goes to a copy beside the file, named
// "<name>.saving-XXXXXX", which replaces the file only when it is complete and on the disk. A
// save cut off (the program ended, the machine went off) leaves the file as it was and that
// copy behind; the next save of the same file removes such copies, and only those: the suffix is
// the program's own, so no file of the customer's is taken for one.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace woc {

// Replaces the file's content with `bytes` (a link keeps pointing at the file it names, which
// receives the content; an existing file keeps its permissions). False with the reason in
// `error` when the file could not be written; the file is then unchanged.
bool ReplaceFileContent(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

// The copies of earlier saves of this file that never completed ("<name>.saving-" and six
// letters or digits, plain files beside it).
QStringList StaleSaveCopies(const QString& fileName);

} // namespace woc
