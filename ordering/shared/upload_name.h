#pragma once
// The one rule that keeps a server-named upload file inside the order folder. Both order
// protocols let the server say which file of the order to send next; a hostile or broken server
// must not make the client read and send any other file of the customer's.
//
// A name is accepted when it is relative, uses "/" between its parts, and every part is a plain
// name: not empty, not "." or "..", no "\", ":" or control character. Parts before the last
// name a companion sub-folder of the order (a calendar's or a book's files). The resolved file,
// or the nearest folder of it that exists, must also lie inside the order folder once symbolic
// links are followed, so a link placed in the folder cannot lead out of it.
//
// Pure function of the name and the file system, any thread.

#include <QString>

namespace woc {

// The absolute local file `name` stands for inside `orderFolder`, into `localFile`; false (and
// `localFile` unchanged) when the name is refused. Whether the file exists is the caller's
// question.
bool ResolveUploadName(const QString& orderFolder, const QString& name, QString& localFile);

} // namespace woc
