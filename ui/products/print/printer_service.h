#pragma once
// The printer as home printing sees it: the installed printers, the chosen one's paper, resolution
// and status, and a print job (begin, new page, end, abort). One implementation over Qt
// PrintSupport (CUPS); with an output file name it writes PDF files instead, one per job, which is
// how the tests read back what was printed.
//
// Selecting and querying run on the main thread; a job runs on the print thread, which has the
// device to itself until the job has ended.

#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QPainter;
class QWidget;

namespace woc {

struct TPrinterDetails {
    QString Comment;
    QString Location;
    QString Driver;
    // 0 ready, else one of the status codes of direct_print_sheets.h; anything else unknown.
    uint32_t Status = 0;
};

class IPrinterService {
public:
    virtual ~IPrinterService() = default;

    virtual QStringList PrinterNames() = 0;
    // The system's default printer ("" when none).
    virtual QString DefaultPrinterName() = 0;
    // Switches to the printer; false when it cannot print (the previous one stays chosen).
    virtual bool SelectPrinter(const QString& name) = 0;
    virtual QString SelectedPrinter() const = 0;
    virtual TPrinterDetails Details() = 0;
    // The printable paper in millimetres and the whole paper in device pixels, both portrait.
    virtual QSizeF PaperMillimetres() = 0;
    virtual QSize PaperPixels() = 0;
    // Device pixels per inch across and down.
    virtual QSize Resolution() = 0;
    // The printer's own page set-up dialog.
    virtual void RunSetupDialog(QWidget* parent) = 0;

    // ---- A job (print thread) ----
    virtual void SetLandscape(bool landscape) = 0;
    virtual void SetDocName(const QString& title) = 0;
    // The painter of the job's first page; nullptr when the job cannot start.
    virtual QPainter* BeginDoc() = 0;
    virtual bool NewPage() = 0;
    virtual void EndDoc() = 0;
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;
};

// The installed printers through Qt PrintSupport. With `pdfFilePattern` (a file name holding "%1")
// the one printer "PDF" writes job n (from 1) to the file of that number.
std::unique_ptr<IPrinterService> MakeQtPrinterService(const QString& pdfFilePattern = {});

} // namespace woc
