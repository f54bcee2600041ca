#pragma once
// Home printing of a saved photo book or calendar: the controller behind the print dialog. It
// loads the product file, chooses a printer, cuts the document into sheets, keeps the choice of
// sheets and the preview position, draws the preview and runs the print thread, which prints
// sheet by sheet: each print area at its physical size, centred on the paper, its pictures
// rendered at the product's resolution and its texts at the printer's.
//
// Main thread, except the print thread's body. The print thread gets its sheets, copies, sort and
// split settings as copies before it starts, and draws only on the printer; the controller, its
// document and its printer live until the thread has ended (the destructor stops and waits for
// it), so a cancel followed by closing the dialog never leaves the thread drawing from freed data.

#include "ui/products/print/direct_print_sheets.h"
#include "ui/products/print/printer_service.h"
#include "ui/shell/page_services.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QPainter;

namespace woc {

class TPhotoBookDef;
class TPrintDef;
class TRenderEngine;

struct TDirectPrintOptions {
    int Copies = 1;
    bool Sort = false;
    bool SplitJobs = true;
};

class TDirectPrint {
public:
    static inline constexpr char kJobTitle[] = "Vantilo";
    static constexpr int kPreviewBox = 250;
    static constexpr uint8_t kProgressKind = 13;

    // The notices go through the application of `services` (none: no notice shows).
    TDirectPrint(TPageServices services, std::unique_ptr<IPrinterService> printer);
    ~TDirectPrint();
    TDirectPrint(const TDirectPrint&) = delete;
    TDirectPrint& operator=(const TDirectPrint&) = delete;

    void SetPrintScale(double dotsPerMM) { m_printScale = dotsPerMM; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }
    void SetCurrentPage(int page) { m_currentPage = page; }

    // Loads the file, lists the printers and chooses the default (or the first usable) one, and
    // builds the sheets; false, with the message shown, when the dialog cannot be shown.
    bool PrepareDialog();

    // ---- Printer ----
    QStringList PrinterNames() const { return m_printers; }
    int PrinterIndex() const { return m_printerIndex; }
    // The printer chosen in the list; an unusable one is refused with a message and the last usable
    // printer comes back. The index now chosen.
    int ChangePrinter(int index);
    const TPrinterDetails& Details() const { return m_details; }
    QString StatusText() const;
    QSizeF PaperMillimetres() const { return m_paperMM; }
    void RunPrinterSetup(QWidget* parent);

    // ---- Sheets and preview position ----
    const TSheets& Sheets() const { return m_sheets; }
    QString InitialPagesText() const { return AllPagesText(m_sheets); }
    // Applies the range controls and goes to the first selected sheet.
    void ApplyChoice(const TSheetChoice& choice);
    int Total() const { return TotalPrints(m_sheets); }
    int PreviewSheet() const { return m_sheet; }
    int PreviewCopy() const { return m_copy; }
    bool Next();
    bool Previous();
    bool CanNext() const { return CanGoNext(m_sheets, m_sheet, m_copy); }
    bool CanPrevious() const { return CanGoPrevious(m_sheets, m_sheet, m_copy); }
    QString PageLabel() const;

    // ---- Preview ----
    // The preview box (at most 250 x 250, the paper's aspect) and the border panel's bounds.
    QSize PreviewBox() const { return m_box; }
    QRect BorderBounds() const;
    bool Landscape() const { return m_landscape; }
    // The current sheet as the preview shows it (rendered on the main thread; the last one while
    // a print runs).
    QImage PreviewImage();

    // ---- Printing ----
    // Starts the print thread; false (with the message) for an invalid pages text, false while a
    // run is going on.
    bool Print(const TDirectPrintOptions& options, const TSheetChoice& choice);
    // Ends a run once: cancels the thread (it stops after the sheet it is drawing), hides the
    // progress. Also the progress window's cancel.
    void PrintDone();
    bool IsPrinting() const;
    // Waits for the print thread, serving its calls to the main thread.
    void WaitForPrint();
    // Sheets printed by the last run.
    int PrintedCount() const { return m_printed.load(); }

    // Draws the sheet on a printer page at its physical size, centred (print thread).
    static void PrintSheet(QPainter& painter, TPhotoBookDef& document, const TSheet& sheet, double printScale,
                           QSize resolution, QSize paperPixels);

private:
    class TPrintThread;

    void ShowMessage(const QString& text) const;
    bool UpdatePrinterInfo();
    void BuildSheets();
    void LayoutSheet(int sheet, bool readPaper);
    TPrintDef* PrintArea(const TSheet& sheet) const;
    void ReportProgress(int number, int total);
    void ThreadEnded();

    TPageServices m_services;
    std::unique_ptr<IPrinterService> m_printer;
    std::unique_ptr<TRenderEngine> m_previewEngine;
    std::unique_ptr<TPhotoBookDef> m_document;
    QString m_fileName;
    int m_currentPage = 0;
    double m_printScale = 0;
    TSheets m_sheets;
    int m_sheet = 0;
    int m_copy = 1;
    QStringList m_printers;
    int m_printerIndex = -1;
    int m_lastUsablePrinter = -1;
    TPrinterDetails m_details;
    QSizeF m_paperMM;
    QSize m_paperPixels;
    bool m_landscape = false;
    QSize m_box;
    double m_previewScale = 0;
    QImage m_preview;
    int m_previewOf = -1;
    TPrintThread* m_thread = nullptr;
    bool m_done = true;
    std::atomic<int> m_printed{0};
};

} // namespace woc
