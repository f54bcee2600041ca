/*
 * Prints the sheets of a photo book on a thread of its own and draws the preview for the print
 * dialog. PrepareDialog loads the document, finds a usable printer and builds m_sheets;
 * ApplyChoice, Next and Previous then move m_sheet and m_copy, and LayoutSheet derives
 * orientation, box and scale from them for PreviewImage. Print hands copies of the sheets and
 * settings to the thread, which still shares the document and the printer with the controller. For
 * that reason the methods that would touch either one check IsPrinting first. A run is closed by
 * PrintDone, reached from the progress callback or from the thread's end.
 */
#include "ui/products/print/direct_print.h"

#include "app/cart/document_files.h"
#include "app/core/woc_app.h"
#include "foundation/log/log.h"
#include "foundation/messages/progress.h"
#include "foundation/threads/woc_thread.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/model_helpers.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/area_render.h"
#include "model/render/render_engine.h"

#include <QPainter>

#include <cmath>
#include <exception>

namespace woc {

namespace {
constexpr char kNoPrinterText[] =
    "You have not installed any printer on this computer.\n\rPlease install one for using this service.";

} // namespace

// ---- The print thread ----------------------------------------------------------------------

class TDirectPrint::TPrintThread : public TWOCThread {
public:
    // Sheets, order, orientation and scale are copied, so paging through the preview during a run
    // does not alter the job.
    TPrintThread(TDirectPrint& owner, std::vector<int> order, TSheets sheets, int reportTotal, bool split)
        : TWOCThread(true, "DirectPrint"), m_owner(owner), m_order(std::move(order)), m_sheets(std::move(sheets)),
          m_reportTotal(reportTotal), m_split(split), m_landscape(owner.m_landscape), m_printScale(owner.m_printScale)
    {
    }
    // Called in this destructor because m_order and m_sheets, which Execute reads, are destroyed
    // as soon as its body has ended.
    ~TPrintThread() override { EndBeforeDestruction(); }

protected:
    void Execute() override
    {
        IPrinterService& printer = *m_owner.m_printer;
        TPhotoBookDef& document = *m_owner.m_document;
        printer.SetLandscape(m_landscape);
        printer.SetDocName(QString::fromLatin1(kJobTitle));
        const QSize resolution = printer.Resolution();
        QPainter* painter = nullptr;
        try {
            // One document holds the whole job unless it is split; a split job begins and ends a
            // document for each sheet in the loop. A null painter ends the run without an
            // exception.
            if (!m_split && (painter = printer.BeginDoc()) == nullptr)
                return;
            int count = 0;
            for (int index : m_order) {
                // Asked between sheets, so a sheet that has been started is drawn to its end.
                if (Terminated())
                    break;
                if (m_split) {
                    if ((painter = printer.BeginDoc()) == nullptr)
                        break;
                } else if (count > 0) {
                    // BeginDoc already provides the first page, so a new one is needed from the
                    // second sheet on.
                    printer.NewPage();
                }
                const int number = count + 1;
                // Posted before the sheet is drawn and counted from 1, while m_printed rises after
                // it: during the third sheet the progress shows 3 and m_printed is 2.
                Synchronize([this, number] { m_owner.ReportProgress(number, m_reportTotal); });
                // The paper in the job's orientation.
                QSize paper = printer.PaperPixels();
                if (m_landscape)
                    paper.transpose();
                PrintSheet(*painter, document, m_sheets[static_cast<size_t>(index)], m_printScale, resolution, paper);
                if (m_split)
                    printer.EndDoc();
                m_owner.m_printed.store(++count);
            }
            // Closes the single document of an unsplit job. After a stop it is aborted as a whole,
            // including the sheets already drawn into it.
            if (printer.Printing()) {
                if (Terminated())
                    printer.Abort();
                else
                    printer.EndDoc();
            }
        } catch (...) {
            // The open document is dropped, and the exception goes on so that ThreadEnded can log
            // it from FatalException.
            if (printer.Printing())
                printer.Abort();
            throw;
        }
    }

private:
    TDirectPrint& m_owner;
    const std::vector<int> m_order;
    const TSheets m_sheets;
    const int m_reportTotal;
    const bool m_split;
    const bool m_landscape;
    const double m_printScale;
};

// ---- Controller ----------------------------------------------------------------------------

TDirectPrint::TDirectPrint(TPageServices services, std::unique_ptr<IPrinterService> printer)
    : m_services(services), m_printer(std::move(printer)), m_previewEngine(std::make_unique<TRenderEngine>())
{
    m_previewEngine->SetCacheValid(false);
    m_previewEngine->CacheEnabled = false;
    m_previewEngine->StrictErrors = true;
}

TDirectPrint::~TDirectPrint()
{
    // No progress is posted any more while the thread is waited for.
    const bool running = !m_done;
    m_done = true;
    // The thread reads the document and draws on the printer: both stay until it has ended.
    if (m_thread != nullptr) {
        // The handler is removed first, since ThreadEnded must not run on an object that is being
        // destroyed.
        m_thread->SetOnTerminate({});
        m_thread->Terminate();
        m_thread->WaitFor();
        delete m_thread;
        m_thread = nullptr;
    }
    if (running)
        PostAppProgress(1, {}, {}, -1);
}

void TDirectPrint::ShowMessage(const QString& text) const
{
    if (TWOCApp* app = m_services.App())
        app->ShowMessageDialogW(text, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
}

// Gets everything ready that the dialog shows; false, after a message, when there is no document
// or no usable printer. The sheets are built before LayoutSheet, which needs both them and the
// chosen printer's paper.
bool TDirectPrint::PrepareDialog()
{
    if (!m_document && !m_fileName.isEmpty()) {
        try {
            m_document = LoadPhotoBookDef(m_fileName, TXMLNode(), false, -1, -1);
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Direct print: ") + e.what());
            m_document.reset();
        }
    }
    if (!m_document) {
        ShowMessage(QStringLiteral("The selected photobook-file could not be opened."));
        return false;
    }
    m_printers = m_printer->PrinterNames();
    if (m_printers.isEmpty()) {
        ShowMessage(QLatin1String(kNoPrinterText));
        return false;
    }
    m_printerIndex = PickDefaultPrinter(m_printers, m_printer->DefaultPrinterName());
    // A printer counts as usable when it can be selected and reports a paper size and a
    // resolution. If the preferred one fails, the first usable printer in the list is taken and
    // the user is told.
    if (!m_printer->SelectPrinter(m_printers.at(m_printerIndex)) || !UpdatePrinterInfo()) {
        m_printerIndex = -1;
        for (int i = 0; i < m_printers.size(); ++i)
            if (m_printer->SelectPrinter(m_printers.at(i)) && UpdatePrinterInfo()) {
                m_printerIndex = i;
                break;
            }
        if (m_printerIndex < 0) {
            ShowMessage(QLatin1String(kNoPrinterText));
            return false;
        }
        ShowMessage(QStringLiteral("Your standard printer could not be found.\n\rAnother printer was selected."));
    }
    m_lastUsablePrinter = m_printerIndex;
    BuildSheets();
    m_sheet = 0;
    m_copy = 1;
    LayoutSheet(0, true);
    return true;
}

// On failure m_paperMM and m_details keep the values of the printer read before.
bool TDirectPrint::UpdatePrinterInfo()
{
    const QSize paper = m_printer->PaperPixels();
    if (paper.isEmpty() || m_printer->Resolution().isEmpty())
        return false;
    m_paperMM = m_printer->PaperMillimetres();
    m_details = m_printer->Details();
    return true;
}

QString TDirectPrint::StatusText() const { return PrinterStatusText(m_details.Status); }

// Returns the index that is really in force, which the caller should show. It is the old one for
// an index out of range or during a run, and the last usable one when the new printer fails.
int TDirectPrint::ChangePrinter(int index)
{
    if (index == m_printerIndex || index < 0 || index >= m_printers.size() || IsPrinting())
        return m_printerIndex;
    if (m_printer->SelectPrinter(m_printers.at(index)) && UpdatePrinterInfo()) {
        m_printerIndex = index;
        m_lastUsablePrinter = index;
        LayoutSheet(m_sheet, true);
        return m_printerIndex;
    }
    ShowMessage(QStringLiteral("You have selected an unavailable printer.\n\rPlease select another one."));
    m_printerIndex = m_lastUsablePrinter;
    if (m_printerIndex >= 0) {
        // The failed attempt may have changed the service's selection, so the last usable printer
        // is selected again and its details are read anew.
        m_printer->SelectPrinter(m_printers.at(m_printerIndex));
        UpdatePrinterInfo();
    }
    return m_printerIndex;
}

void TDirectPrint::RunPrinterSetup(QWidget* parent)
{
    if (IsPrinting())
        return;
    // The dialog may change paper or resolution, so both are read again afterwards and the layout
    // follows.
    m_printer->RunSetupDialog(parent);
    if (UpdatePrinterInfo())
        LayoutSheet(m_sheet, true);
}

// Reduces the document to page and area widths, from which the free function of the same name
// makes the sheets. The call needs its woc:: prefix, because this member hides that function.
void TDirectPrint::BuildSheets()
{
    std::vector<TSheetPageShape> shapes;
    for (int p = 0; p < m_document->Pages.Count(); ++p) {
        const TPageDef* page = m_document->Pages.GetItem(p);
        TSheetPageShape shape{page->GetHSize(), {}};
        for (int a = 0; a < page->PrintDefs.Count(); ++a)
            shape.AreaWidths.push_back(page->PrintDefs.GetItem(a)->GetHSize());
        shapes.push_back(std::move(shape));
    }
    // A book whose second linked picture is bound starts at the page holding its source frame.
    m_document->BindPictureReferences();
    // LinkedPage2 is read after the binding, which may set it; a negative value means starting at
    // page 0.
    m_sheets = woc::BuildSheets(shapes, std::max(m_document->LinkedPage2, 0));
}

// Null when the document is missing or the sheet points past its pages or areas; callers treat
// that as nothing to draw.
TPrintDef* TDirectPrint::PrintArea(const TSheet& sheet) const
{
    if (!m_document || sheet.PageIndex < 0 || sheet.PageIndex >= m_document->Pages.Count())
        return nullptr;
    const TPageDef* page = m_document->Pages.GetItem(sheet.PageIndex);
    return sheet.PrintAreaIndex < page->PrintDefs.Count() ? page->PrintDefs.GetItem(sheet.PrintAreaIndex) : nullptr;
}

void TDirectPrint::ApplyChoice(const TSheetChoice& choice)
{
    woc::ApplySelection(m_sheets, choice, [this](const TSheet& sheet) {
        const TPrintDef* area = PrintArea(sheet);
        return area == nullptr || area->IsEmpty(true);
    });
    // A negative result, with no sheet selected, falls back to sheet 0, so that m_sheet stays
    // usable as an index when there are sheets.
    m_sheet = std::max(FirstSelectedSheet(m_sheets), 0);
    m_copy = 1;
    LayoutSheet(m_sheet, false);
}

bool TDirectPrint::Next()
{
    if (!NextPosition(m_sheets, m_sheet, m_copy))
        return false;
    LayoutSheet(m_sheet, false);
    return true;
}

bool TDirectPrint::Previous()
{
    if (!PreviousPosition(m_sheets, m_sheet, m_copy))
        return false;
    LayoutSheet(m_sheet, false);
    return true;
}

QString TDirectPrint::PageLabel() const
{
    const int total = Total();
    // Without any sheet to print the label gets 0 of 0, and PrintNumber is not asked.
    return PrintProgressText(total > 0 ? PrintNumber(m_sheets, m_sheet, m_copy) : 0, total);
}

// Sets orientation, preview box and scale for a sheet. readPaper also fetches the paper size and
// is needed after a change of printer or setup; paging goes on with the size already read.
void TDirectPrint::LayoutSheet(int sheet, bool readPaper)
{
    if (readPaper && !IsPrinting()) {
        // The paper is read upright, because the ratio below takes its height as the long side.
        // During a run this is skipped, as the thread has set its own orientation on the same
        // printer.
        m_printer->SetLandscape(false);
        m_paperPixels = m_printer->PaperPixels();
    }
    // Reset before the early returns, so the next PreviewImage outside a run draws afresh even if
    // the sheet number is the same.
    m_previewOf = -1;
    if (m_paperPixels.isEmpty() || sheet < 0 || sheet >= static_cast<int>(m_sheets.size()))
        return;
    const TSheet& s = m_sheets[static_cast<size_t>(sheet)];
    const TPrintDef* area = PrintArea(s);
    if (area == nullptr)
        return;
    // A half sheet is judged by its own width: a spread of 420 x 297 is landscape as a whole, but
    // each half is 210 x 297 and so portrait.
    const double width = s.Part == spWhole ? area->GetHSize() : area->GetHSize() / 2;
    const double height = area->GetVSize();
    // The short side follows the paper's proportions, less one pixel: paper of 2000 x 4000 gives
    // half of kPreviewBox minus 1.
    const int other = Round(double(kPreviewBox) / m_paperPixels.height() * m_paperPixels.width()) - 1;
    // Compared after rounding, and equal sides count as landscape: 200.4 x 200 is landscape, and
    // so is 200 x 200.
    m_landscape = !(Round(width) < Round(height));
    m_box = m_landscape ? QSize(kPreviewBox, other) : QSize(other, kPreviewBox);
    m_previewScale = width > 0 ? m_box.width() / width : 0;
}

QRect TDirectPrint::BorderBounds() const
{
    // The border is 2 pixels wider than the picture on each side. For a box as wide as kPreviewBox
    // its left edge is at -2 + 23 = 21, so the picture begins at 23.
    const QSize border = m_box + QSize(4, 4);
    return QRect((kPreviewBox - border.width()) / 2 + 23, (kPreviewBox - border.height()) / 2 + 56, border.width(),
                 border.height());
}

// Draws the current sheet once and then returns the stored picture until LayoutSheet resets
// m_previewOf.
QImage TDirectPrint::PreviewImage()
{
    // While a run goes on the print thread reads the document: the preview keeps its picture.
    if (IsPrinting() || m_previewOf == m_sheet || m_box.isEmpty() || m_previewScale <= 0)
        return m_preview;
    if (m_sheet < 0 || m_sheet >= static_cast<int>(m_sheets.size()))
        return m_preview;
    const TSheet& sheet = m_sheets[static_cast<size_t>(m_sheet)];
    TPrintDef* area = PrintArea(sheet);
    QImage image(m_box, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (area != nullptr) {
        QPainter painter(&image);
        // Shifts the spread left by half its width, so its right half starts at 0: at 420 wide and
        // a scale of 0.5 the shift is 105 pixels. The left half needs no shift, as the image's
        // edge cuts off the rest.
        if (sheet.Part == spRightHalf)
            painter.translate(-std::floor(m_previewScale * area->GetHSize() / 2), 0);
        const QSize whole(Round(area->GetHSize() * m_previewScale), Round(area->GetVSize() * m_previewScale));
        painter.setClipRect(QRect(QPoint(0, 0), whole));
        try {
            m_previewEngine->Render(painter, area, 0, GetSharedRenderInfo(0), m_previewScale);
        } catch (const std::exception& e) {
            // What was drawn before the error is kept and stored, so a failing sheet is not
            // rendered again on every repaint.
            LogMessage(QByteArray("Direct print preview: ") + e.what());
        }
    }
    m_preview = image;
    m_previewOf = m_sheet;
    return m_preview;
}

// Runs on the print thread and belongs to no instance: what it needs comes in as parameters, and
// it makes its own render engine instead of using the preview's.
void TDirectPrint::PrintSheet(QPainter& painter, TPhotoBookDef& document, const TSheet& sheet, double printScale,
                              QSize resolution, QSize paperPixels)
{
    if (sheet.PageIndex < 0 || sheet.PageIndex >= document.Pages.Count())
        return;
    const TPageDef* page = document.Pages.GetItem(sheet.PageIndex);
    if (sheet.PrintAreaIndex >= page->PrintDefs.Count())
        return;
    TPrintDef* area = page->PrintDefs.GetItem(sheet.PrintAreaIndex);
    const double widthMM = area->GetHSize();
    const double heightMM = area->GetVSize();
    // Where the sheet lands, and the whole area around it: a half is a window onto its spread.
    const QRect placed =
        PlaceSheetOnPaper(sheet.Part, widthMM, heightMM, resolution.width(), resolution.height(), paperPixels);
    QRect whole = placed;
    if (sheet.Part != spWhole) {
        // Millimetres to printer pixels, with 25.4 mm to the inch: a spread of 420 mm at 300 dpi
        // is 420 * 300 / 25.4 = 4961 pixels wide.
        whole.setWidth(Round(widthMM * resolution.width() / 25.4));
        if (sheet.Part == spRightHalf)
            whole.moveRight(placed.right());
    }
    painter.save();
    painter.setClipRect(placed);
    // Pictures: rendered at the product's resolution, stretched to the physical size.
    const int pixelWidth = Round(widthMM * printScale);
    const int pixelHeight = Round(heightMM * printScale);
    // An area that rounds to no pixels, or a null bitmap, leaves out the pictures; the texts are
    // still drawn.
    if (pixelWidth > 0 && pixelHeight > 0) {
        float work = 0;
        TRenderInfo info;
        const QImage pictures = RenderToBitmap(area, pixelWidth, pixelHeight, true, 1, true, info, work);
        if (!pictures.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(whole, pictures);
        }
    }
    // Texts and vector graphics: at the printer's resolution, on top.
    painter.translate(whole.topLeft());
    // The clip was set before the translation and stays on the placed sheet, while the area's
    // origin has moved to the corner of the whole spread.
    TRenderEngine texts;
    texts.SetOutputMode(true);
    texts.CacheEnabled = false;
    texts.StrictErrors = true;
    TRenderInfo info;
    texts.Render(painter, area, 2, info, resolution.width() / 25.4);
    painter.restore();
}

// Starts a run and returns at once; true means started, not printed. False comes during another
// run, without a document, or after a message for invalid page text.
bool TDirectPrint::Print(const TDirectPrintOptions& options, const TSheetChoice& choice)
{
    if (IsPrinting() || !m_document)
        return false;
    if (choice.Range == prPages && !IsPagesTextValid(choice.PagesText, static_cast<int>(m_sheets.size()))) {
        ShowMessage(QStringLiteral("Please insert a valid page configuration."));
        return false;
    }
    // The thread object of the previous run is kept after its end and is deleted here, before
    // m_thread gets the new one.
    if (m_thread != nullptr) {
        m_thread->WaitFor();
        delete m_thread;
        m_thread = nullptr;
    }
    const int copies = std::max(options.Copies, 1);
    std::vector<int> order = PrintOrder(m_sheets, copies, options.Sort, [this](int page) {
        return page >= 0 && page < m_document->Pages.Count() && m_document->Pages.GetItem(page)->SkipOnTransfer;
    });
    // Cleared before the thread starts, because ReportProgress and PrintDone do nothing while it
    // is set.
    m_done = false;
    m_printed.store(0);
    // The landscape flag of the sheet laid out last holds for the whole job.
    LayoutSheet(m_sheet, false);
    m_thread = new TPrintThread(*this, std::move(order), m_sheets, copies * Total(), options.SplitJobs);
    // Set before Resume, so that even a run which ends at once is reported to ThreadEnded.
    m_thread->SetOnTerminate([this](TWOCThread*) { ThreadEnded(); });
    m_thread->AfterConstruction();
    m_thread->Resume();
    return true;
}

void TDirectPrint::ReportProgress(int number, int total)
{
    // A report that arrives after the run was ended would bring the progress up again, so it is
    // dropped.
    if (m_done)
        return;
    // Sheet 3 of 12 gives 0.25. The callback passed along lets the progress side end the run
    // through PrintDone.
    PostAppProgress(kProgressKind, PrintProgressText(number, total).toUtf8(), [this](QObject*) { PrintDone(); },
                    total > 0 ? float(number) / float(total) : 0.0f);
}

// Logs the exception that ended the thread, if there was one, and then closes the run in the same
// way as a normal end.
void TDirectPrint::ThreadEnded()
{
    if (m_thread != nullptr)
        if (std::exception_ptr failure = m_thread->FatalException()) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                LogMessage(QByteArray("Direct print failed: ") + e.what());
            } catch (...) {
                LogMessage("Direct print failed");
            }
        }
    PrintDone();
}

// May be reached twice in one run, first from the progress callback and then from ThreadEnded;
// m_done lets the first call through, so the closing progress is posted once.
void TDirectPrint::PrintDone()
{
    if (m_done)
        return;
    m_done = true;
    // The thread stops after the sheet it draws; it is waited for before anything it reads goes.
    if (m_thread != nullptr)
        m_thread->Terminate();
    PostAppProgress(1, {}, {}, -1);
}

// Stays true after PrintDone until the thread has really finished, so a new run cannot start while
// the old one still draws.
bool TDirectPrint::IsPrinting() const { return m_thread != nullptr && !m_thread->isFinished(); }

// Waits without deleting the thread; the next Print or the destructor does that.
void TDirectPrint::WaitForPrint()
{
    if (m_thread != nullptr)
        m_thread->WaitFor();
}

} // namespace woc
