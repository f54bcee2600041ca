/*
 * Drives one printer through Qt and asks CUPS for its state; given a file pattern, it offers a
 * single PDF printer instead. SelectPrinter must succeed first, because it makes the QPrinter that
 * the paper queries read and a job paints on. A job is BeginDoc, NewPage for each further page,
 * then EndDoc or Abort. The painter exists exactly as long as the job, which is how Printing can
 * tell.
 */
#include "ui/products/print/printer_service.h"

#include "ui/products/print/direct_print_sheets.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

namespace woc {

namespace {

// The destination's "printer-state-reasons" as CUPS reports them; empty when CUPS does not know
// the printer (no scheduler, or a printer Qt found elsewhere).
bool CupsStateReasons(const QString& printer, QString& reasons)
{
    // This copy belongs to the caller and must go back through cupsFreeDests, after the value has
    // been copied out of its options.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), nullptr);
    if (dest == nullptr)
        return false;
    const char* value = cupsGetOption("printer-state-reasons", dest->num_options, dest->options);
    // A printer without this option yields an empty text, which PrinterStatusFromReasons reads as
    // ready.
    reasons = QString::fromUtf8(value ? value : "");
    cupsFreeDests(1, dest);
    return true;
}

class TQtPrinterService : public IPrinterService {
public:
    explicit TQtPrinterService(const QString& pdfFilePattern) : m_pdfPattern(pdfFilePattern)
    {
        if (!m_pdfPattern.isEmpty())
            SelectPrinter(QStringLiteral("PDF"));
    }
    ~TQtPrinterService() override
    {
        // The painter must end before the QPrinter it paints on is destroyed.
        if (Printing())
            Abort();
    }

    QStringList PrinterNames() override
    {
        return m_pdfPattern.isEmpty() ? QPrinterInfo::availablePrinterNames() : QStringList{QStringLiteral("PDF")};
    }
    QString DefaultPrinterName() override
    {
        return m_pdfPattern.isEmpty() ? QPrinterInfo::defaultPrinterName() : QStringLiteral("PDF");
    }

    bool SelectPrinter(const QString& name) override
    {
        // Works on a new QPrinter and stores it only at the end, so a failure leaves printer, name
        // and info as they were. Call it between jobs only: the painter of a running job holds the
        // old QPrinter.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!m_pdfPattern.isEmpty()) {
            if (name != QLatin1String("PDF"))
                return false;
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setPageSize(QPageSize(QPageSize::A4));
            printer->setResolution(600);
        } else {
            const QPrinterInfo info = QPrinterInfo::printerInfo(name);
            if (info.isNull())
                return false;
            printer->setPrinterName(name);
            if (!printer->isValid() || printer->resolution() <= 0)
                return false;
            m_info = info;
        }
        // Puts the origin at the corner of the paper rather than of the margins, as PaperPixels
        // measures.
        printer->setFullPage(true);
        m_printer = std::move(printer);
        m_name = name;
        return true;
    }
    QString SelectedPrinter() const override { return m_name; }

    TPrinterDetails Details() override
    {
        TPrinterDetails details;
        if (!m_pdfPattern.isEmpty()) {
            details.Driver = QStringLiteral("PDF");
            return details;
        }
        details.Comment = m_info.description();
        details.Location = m_info.location();
        details.Driver = m_info.makeAndModel();
        QString reasons;
        if (CupsStateReasons(m_name, reasons)) {
            details.Status = PrinterStatusFromReasons(reasons);
            // When CUPS gives no reason but Qt reports an error, the printer does not count as
            // ready: the switch below makes it unknown.
            if (details.Status != 0 || m_info.state() != QPrinter::Error)
                return details;
        }
        // Without the CUPS reasons only ready and failing are told apart.
        switch (m_info.state()) {
        case QPrinter::Idle:
        case QPrinter::Active:
            details.Status = 0;
            break;
        default:
            details.Status = kPrinterStatusUnknown;
            break;
        }
        return details;
    }

    QSizeF PaperMillimetres() override
    {
        if (!m_printer)
            return {};
        // Turns a copy, so a landscape set for a job neither swaps this answer nor is undone on
        // the device.
        QPageLayout layout = m_printer->pageLayout();
        layout.setOrientation(QPageLayout::Portrait);
        return layout.paintRect(QPageLayout::Millimeter).size();
    }
    QSize PaperPixels() override
    {
        if (!m_printer)
            return {};
        QPageLayout layout = m_printer->pageLayout();
        layout.setOrientation(QPageLayout::Portrait);
        return layout.fullRectPixels(m_printer->resolution()).size();
    }
    QSize Resolution() override
    {
        return m_printer ? QSize(m_printer->resolution(), m_printer->resolution()) : QSize();
    }

    void RunSetupDialog(QWidget* parent) override
    {
        if (!m_printer || !m_pdfPattern.isEmpty())
            return;
        QPageSetupDialog dialog(m_printer.get(), parent);
        dialog.exec();
    }

    void SetLandscape(bool landscape) override
    {
        // Qt applies a new orientation at QPainter::begin() or at the next newPage(), so it must
        // be set before one of these.
        if (m_printer)
            m_printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    void SetDocName(const QString& title) override
    {
        if (m_printer)
            m_printer->setDocName(title);
    }

    QPainter* BeginDoc() override
    {
        // One job at a time. The service keeps the painter; the pointer handed out is valid until
        // EndDoc or Abort.
        if (!m_printer || m_painter)
            return nullptr;
        // Raised before use, so the first job fills "%1" with 1. A job whose painter fails to
        // begin still uses up its number.
        if (!m_pdfPattern.isEmpty())
            m_printer->setOutputFileName(m_pdfPattern.arg(++m_jobs));
        auto painter = std::make_unique<QPainter>();
        if (!painter->begin(m_printer.get()))
            return nullptr;
        // Stored only once begin() has succeeded, so a failed start leaves Printing() false.
        m_painter = std::move(painter);
        return m_painter.get();
    }
    bool NewPage() override { return m_printer && m_painter && m_printer->newPage(); }
    void EndDoc() override
    {
        if (m_painter)
            m_painter->end();
        m_painter.reset();
    }
    void Abort() override
    {
        if (!m_painter)
            return;
        // The device is told before the painter ends, since end() alone would finish the job
        // normally.
        m_printer->abort();
        m_painter->end();
        m_painter.reset();
    }
    bool Printing() const override { return m_painter != nullptr; }

private:
    QString m_pdfPattern;
    QString m_name;
    QPrinterInfo m_info;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    int m_jobs = 0;
};

} // namespace

std::unique_ptr<IPrinterService> MakeQtPrinterService(const QString& pdfFilePattern)
{
    return std::make_unique<TQtPrinterService>(pdfFilePattern);
}

} // namespace woc
