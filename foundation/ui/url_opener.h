#pragma once
// The program's one way of handing an address to the desktop ("open with the shell").
//
// Addresses reach it from data files, page and HTML links, the command line and a second
// start's hand-off, none of which the program controls. So only web and mail addresses go out:
// http and https with a host, and mailto with a recipient. Everything else (file:, custom
// schemes, bare paths, texts with control characters) is refused and logged, never opened.
//
// Tests install their own opener, so nothing reaches a browser. Main thread.

#include <QString>
#include <QUrl>

#include <functional>

namespace woc {

// The address when it may be opened (http, https or mailto, well formed); an empty QUrl
// otherwise.
QUrl ToOpenableUrl(const QString& text);
bool IsOpenableUrl(const QString& text);

// A link of an HTML page as the page wrote it: the viewers hand links over percent-encoded, and
// an action text of a lab's page ("Browse({Data}\\Details.xnf)") must reach the action table with
// its braces and backslashes.
QString LinkAsWritten(const QUrl& link);

// Opens the address with the desktop's handler for its scheme. False, with a log line, when the
// address is refused or the desktop could not open it.
bool OpenUrlWithShell(const QString& text);

// The opener the checked addresses go to; an empty one restores the desktop's
// (QDesktopServices::openUrl).
using TUrlOpener = std::function<bool(const QUrl& url)>;
void SetUrlOpener(TUrlOpener opener);

} // namespace woc
