#pragma once
// The order text file "order.txt" of an XTCI order that reaches the lab on a disc or in a
// folder instead of online. The file is a list of INI-like lines: [SECTION] heads, KEY=value
// lines, (SUBBLOCK) marks and empty lines between sections. TOrderTXTGenerator writes the
// header sections (the order, the customer, the payment), one section per cart item (prints,
// products, photo books and calendars with their "AL" lines) and the image DVD sections last;
// on the way it prepares every image file of the order in the order folder (CalculatePicture),
// so it is the offline counterpart of the online order declaration.
//
// Text. The lines are kept as QString from the first value to the last and encoded once, when
// the file is written (EncodeOrderText): UTF-8 without mark for character set 2, Windows-1252
// for character set 1. Values are written unquoted, so a carriage return or line feed inside a
// value (a customer's name, a street, a server text) could start a line or section of its own
// in the file the lab processes; every line is stripped of both characters as it is added.
//
// Image files are named "File_<n>.jpg" from one counter shared by all items of a run, starting
// at 1; when the picture preparation writes a file of that name under another extension, that
// file's name is used.
//
// Threads: runs on the order interface's worker thread of the offline order; it reaches the
// main window only by posted progress messages. The cancel callback may run on the main thread
// (the progress display); it only sets the protocol's Cancelled flag.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QObject;

namespace woc {

class TProtocol;
struct TWOCOrder;

class TOrderTXTGenerator {
public:
    // The protocol whose Cancelled flag the cancel callback sets and that the picture
    // preparation reads; it outlives the generator.
    explicit TOrderTXTGenerator(TProtocol& protocol);
    ~TOrderTXTGenerator();
    TOrderTXTGenerator(const TOrderTXTGenerator&) = delete;
    TOrderTXTGenerator& operator=(const TOrderTXTGenerator&) = delete;

    // Replaces the order's OrderTextLines by the order text and prepares the image files in the
    // order's OrderFolder. `utf8` chooses character set 2 (UTF-8) over 1 (Windows-1252) for the
    // file; `reportProgress` is handed to every picture preparation, which then posts the
    // progress counter / `total`; the counter grows by one per prepared picture, so a first
    // run without progress measures the total of a second. Two runs on the same order give the
    // same lines and file names. Failures raise EWOCException tagged
    // "XTCI.TOrderTXTGenerator.GenerateOrderTXT" with the code and detail of the step that
    // failed; error 112 after a cancel.
    void GenerateOrderTXT(TWOCOrder& order, int32_t& progressCounter, bool utf8, bool reportProgress, float total);

    // The cancel callback handed to the progress display and the picture preparation: sets the
    // protocol's Cancelled flag, so the next preparation fails with 112.
    void CancelCallback(QObject* sender);

    // The progress total of the current run.
    float Total = 0;

private:
    class TPrivate;
    std::unique_ptr<TPrivate> d;
};

// Installs the generator as the XTCI protocol's maker of offline order texts
// (SetXTCIOrderTextMaker): UTF-8 text, each run from a counter of 0, the first run's count the
// second's total. RegisterXTCIClasses calls it.
void InstallXTCIOrderTextGenerator();

// The bytes of the file: every line followed by CR LF; UTF-8 without mark, or Windows-1252
// (characters it cannot hold become '?').
QByteArray EncodeOrderText(const QStringList& lines, bool utf8);
// Writes EncodeOrderText into the file (replacing it). Raises EWOCException code 1 tagged
// "XTCI.SaveOrderTextFile" naming the file when it cannot be written.
void SaveOrderTextFile(const QString& fileName, const QStringList& lines, bool utf8);

} // namespace woc
