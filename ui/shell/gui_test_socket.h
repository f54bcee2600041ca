#pragma once
// The GUI tests' window into the running program: with the Debug.cfg switch GuiTestSocket the
// program entry opens an owner-only local socket through which a test (same user only) finds a
// control by object name, lists the top-level windows, asks for a picture of the screen or of a
// window, and has an action number run. Clicks and keys are the test's own real X input.
//
// The protocol is one JSON object per line each way. Requests are outside input: a line longer
// than kMaxGuiTestLineLength ends the connection, anything malformed gets an error answer.
//   {"cmd":"find","name":"StartButton"}       -> {"ok":true,"found":true,"x":..,"y":..,"width":..,
//                                                 "height":..,"visible":true,"text":"..","class":".."}
//                                                 (a combo's text is its current entry, a list's its
//                                                 current row's; a check box adds "checked",
//                                                 a list "rows" and "header", its header's height;
//                                                 a product designer "frames": its picture frames,
//                                                 [{"x","y","width","height","visible","selected",
//                                                 "file"}], screen position, whether selected and
//                                                 the photo file held ("" none);
//                                                 a picture grid "cells": as its last paint placed
//                                                 them, [{"x","y","width","height","selected","file"}];
//                                                 a control marking a zone the customer moves
//                                                 (the prints wizard's crop zone) "zone": its
//                                                 {"x","y","width","height"} on the screen;
//                                                 "Page/NextButton" the one below that page)
//   {"cmd":"windows"}                          -> {"ok":true,"windows":[{"name":..,"class":..,"title":..,
//                                                 "visible":..,"active":..,"x":..,"y":..,"width":..,"height":..}]}
//   {"cmd":"screenshot","path":"/abs/a.png"}   -> the screen; with "name" the named window (or control)
//   {"cmd":"action","number":2,"arguments":""} -> queued on the event loop, answered at once
//   {"cmd":"paints"}                           -> {"ok":true,"now":ms,"paints":{"MainForm":ms,..}}: the
//                                                 first paint of each top-level window by object name,
//                                                 in milliseconds of the system's monotonic clock
//   {"cmd":"presses"}                          -> {"ok":true,"count":n,"last":{"x":..,"y":..,"names":[..]}}:
//                                                 the mouse presses the windows got, the last one's
//                                                 global point and the object names from the widget
//                                                 it reached up to its window
//   {"cmd":"sample","name":"InfoBox"}          -> queued like an action: shows a sample of a window
//                                                 no action opens on its own: "InfoBox" (an
//                                                 information box, closed by its "OKButton"),
//                                                 "Progress" (the progress window of a layout
//                                                 run at 40 %), "ProgressEnd" (ends that progress),
//                                                 "Payment" / "PaymentEnd" (the browser payment
//                                                 window on a demo address, and its end),
//                                                 "ImageDVD" and "RenameKeyword" (those dialogs
//                                                 by their registered class names), "Upload" /
//                                                 "UploadEnd" (the upload page with the reports
//                                                 of a series half sent, and the end report),
//                                                 "DiscProgress" / "DiscFailed" / "DiscWritten"
//                                                 (the disc recorder's reports of an ISO image
//                                                 write: 40 % written, a failed write, a
//                                                 finished one; the CD order page shows them)
//                                                 "OnlineUpdate" (the update choice on a small
//                                                 list, as the update worker asks the main
//                                                 window for it; closed by "CancelButton")
//   {"cmd":"idle"}                             -> {"ok":true,"idle":..,"busy":[..]}: idle when no
//                                                 picture view reads a folder, no list box makes
//                                                 rows and no picture load is pending; "busy" names
//                                                 what is still running ("folder:ThumbImageView",
//                                                 "rows:VirtualScrollBox", "pictures:3")
//   {"cmd":"texts"}                            -> {"ok":true,"texts":[{"window":..,"name":..,"class":..,
//                                                 "text":..,"clipped":..}]}: every text the shown
//                                                 windows show (labels, buttons, check boxes, HTML
//                                                 views' plain text, window titles, text boxes,
//                                                 list and tree rows); "clipped" when a label's or
//                                                 button's own size, or a list's view, cuts its
//                                                 text; a row without a name has "unnamed"
//   {"cmd":"ping"}                             -> {"ok":true}
//
// Main thread.

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QEvent;
class QLocalServer;
class QLocalSocket;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace woc {

// The longest request line, newline excluded; the longest object name and picture path.
inline constexpr int kMaxGuiTestLineLength = 4096;
inline constexpr int kMaxGuiTestNameLength = 256;
inline constexpr int kMaxGuiTestPathLength = 1024;
// The environment variable naming the socket (a path); unset: "guitest.sock" in the private
// temporary folder. Either way the log names it.
inline constexpr char kGuiTestSocketVariable[] = "WOC_GUI_TEST_SOCKET";
inline constexpr char kGuiTestSocketLogLine[] = "GUI test socket: ";

enum class TGuiTestCommand : uint8_t { Invalid, Ping, Find, Windows, Screenshot, Action, Paints, Presses, Sample, Idle, Texts };

// The windows the sample command shows.
enum class TGuiTestSample : uint8_t {
    None, InfoBox, Progress, ProgressEnd, EditPicture, Payment, PaymentEnd, ImageDVD, RenameKeyword, Upload, UploadEnd,
    PhotoBookText, SlideShow, DiscProgress, DiscFailed, DiscWritten, OnlineUpdate, DirectPrint, PhotobookWizard,
    ImageRotation, PhotoBookFont, WizardLayout
};

// The "PhotoBookText" sample: the text dialog on the first text of the page the photo book page
// shows. The product pages fill it (the shell cannot reach them); unset, the sample does nothing.
std::function<void()>& GuiTestPhotoBookTextSample();
// The "PhotoBookFont" sample: the font substitution dialog for the texts of the page the photo
// book page shows, as if their font were missing. Filled like the text sample.
std::function<void()>& GuiTestPhotoBookFontSample();
// The "DirectPrint" sample: the home-printing dialog on the demo photo book, printing to PDF files
// (a screenshot session has no printer). The product windows fill it; unset, nothing happens.
std::function<void()>& GuiTestDirectPrintSample();
// The "WizardLayout" sample: the open photo book wizard's photos page shows its page layout tab
// with the inner page's picture. The product windows fill it; unset, or without an open wizard,
// nothing happens.
std::function<void()>& GuiTestWizardLayoutSample();

struct TGuiTestRequest {
    TGuiTestCommand Command = TGuiTestCommand::Invalid;
    QString Name;      // find: the control; screenshot: the window or control (empty: the screen)
    QString Path;      // screenshot: an absolute path ending in ".png"
    int32_t Number = 0; // action
    QString Arguments;  // action
    TGuiTestSample Sample = TGuiTestSample::None;
    QString Error;      // why the request is Invalid
};

// One request line (without its newline).
TGuiTestRequest ParseGuiTestRequest(const QByteArray& line);

// The first widget of that object name among the top-level widgets and their children, a
// visible one before a hidden one; nullptr when there is none. "Page/NextButton" names the
// NextButton below the Page found so (pages passed may stay shown beneath the current one and
// have namesakes); an empty name or part finds nothing.
QWidget* FindGuiTestWidget(const QString& name);
// What is still at work for the shown windows: folders read, rows made, pictures loaded (see
// "idle" above); empty when the program is idle. Asking makes the image server when there is none.
QStringList GuiTestBusyWork();
// What a test learns of a control: global geometry, visibility, text, class.
QJsonObject DescribeGuiTestWidget(const QWidget* widget);
// Whether the control's own size cuts its text: a one-line label or a button narrower than its
// text, a wrapping label lower than its lines. Controls without text, and buttons whose caption
// shares the face with an icon, are never clipped.
bool GuiTestTextClipped(const QWidget* widget);
// A row of a list or tree as the customer reads it: its text in the column, and whether the
// view cuts it (scrolled sideways past its start, running off the view's edge, or cut to an
// ellipsis by a column too narrow).
struct TGuiTestRowText {
    QString Text;
    bool Clipped = false;
};
TGuiTestRowText GuiTestRowText(const QTreeWidget& tree, const QTreeWidgetItem& item, int column);
// The "texts" answer: every shown text of the shown windows (see above), with the contents of
// the text boxes (not of password boxes) and the rows the lists and trees show; a row that shows
// no name at all is listed with an empty text and "unnamed".
QJsonArray GuiTestShownTexts();

class TGuiTestServer : public QObject {
public:
    explicit TGuiTestServer(QObject* parent = nullptr);
    ~TGuiTestServer() override;

    // Listens under the name (a path); an old socket file of that name is removed first.
    bool Listen(const QString& name);
    QString FullServerName() const;

    // Answers one request line (for tests and the server's own use).
    QByteArray Answer(const QByteArray& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QLocalServer> m_server;
    // The first paint of each top-level window, from the server's making on.
    QHash<QString, int64_t> m_firstPaints;
    int m_pressCount = 0;
    QJsonObject m_lastPress;

    void AcceptConnection();
    void ReadRequests(QLocalSocket* socket);
};

// Milliseconds of the system's monotonic clock, the same in every process.
int64_t MonotonicMilliseconds();

// The switch's socket: the name from the environment or the private temporary folder, logged.
// nullptr (and a log line) when it cannot listen.
std::unique_ptr<TGuiTestServer> StartGuiTestServer();

} // namespace woc
