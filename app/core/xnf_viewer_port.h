#pragma once
// The page viewer as the units below the styled controls use it: it shows an XNF page file
// ("{Data}\Details.xnf") and, through its HTML viewer, HTML text; a clicked element hands its
// action text to the navigation handler, and texts of the page pass the text hook first.
//
// The styled controls install the maker of their viewer; until one is installed a page gets a
// plain viewer, an HTML viewer alone that notes the page file it was given but cannot lay it
// out.
//
// A viewer lives as long as its widget, which its Qt parent owns. Main thread.

#include <QByteArray>
#include <QString>

#include <functional>

class QTextBrowser;
class QWidget;

namespace woc {

class IXNFViewer {
public:
    using TNavigateHandler = std::function<void(const QByteArray& actionText)>;
    using TTextHook = std::function<QByteArray(const QByteArray& text)>;

    virtual ~IXNFViewer() = default;
    virtual QWidget* Widget() = 0;
    // A page file by its path text (placeholders such as "{Data}" allowed).
    virtual void SetXNFFile(const QString& path) = 0;
    virtual QString XNFFile() const = 0;
    virtual QTextBrowser* GetHtmlViewer() = 0;
    // The style of the HTML viewer.
    virtual void SetHtmlStyle(const QString& style) = 0;
    virtual void SetNavigateHandler(TNavigateHandler handler) = 0;
    virtual void SetTextHook(TTextHook hook) = 0;
};

// What the main window asks of its navigation bar beyond showing a page: marking the button of
// the current location and enabling or disabling all its buttons. A viewer that cannot do this
// has its whole widget enabled or disabled instead.
class INavigationMarks {
public:
    virtual ~INavigationMarks() = default;
    // The button whose normalised action text equals this one (without case) is shown pressed;
    // empty: none. No effect while the buttons are disabled.
    virtual void SetCurrentAction(const QString& actionText) = 0;
    // Disabled: every button greyed and none pressed. Enabled again: the buttons come back and
    // the last current action is marked.
    virtual void SetButtonsEnabled(bool enabled) = 0;
};

using TXNFViewerMaker = std::function<IXNFViewer*(QWidget* parent)>;
// An empty maker brings the plain viewer back.
void SetXNFViewerMaker(TXNFViewerMaker maker);
// A viewer with its widget under `parent`.
IXNFViewer* MakeXNFViewer(QWidget* parent);

} // namespace woc
