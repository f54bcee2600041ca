// The home-printing controller on the demo photo book: preparing, printers, the print thread
// with its jobs, progress and cancel, what lands on paper, and PDF output.
#include "ui/products/print/direct_print.h"

#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "ui/products/print/direct_print_dialog.h"

#include "common/demo_book.h"
#include "model/documents/photo_book_def.h"
#include "model/pages/page_def.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "model/documents/product_documents.h"
#include "foundation/text/utf8_string_list.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/print_def.h"
#include "foundation/files/install_config.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "ui_fixture.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <mutex>

namespace woc::test {
namespace {

// The image utilities the render engine loads photos through, for one test.
class TImageUtilsScope {
public:
    // GetImageUtils throws when no utilities are registered, and the constructor uses that as its
    // test. Utilities that already exist are left in place; otherwise the GDI+ set is registered
    // and m_registered notes that this scope owns the registration.
    TImageUtilsScope()
    {
        try {
            GetImageUtils();
        } catch (const std::exception&) {
            RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
            m_registered = true;
        }
    }
    // Frees the utilities solely when this scope registered them, so a set installed earlier by
    // someone else outlives the test.
    ~TImageUtilsScope()
    {
        if (m_registered)
            FreeImageUtils();
    }
    // A copy would carry m_registered along and free the same registration a second time.
    TImageUtilsScope(const TImageUtilsScope&) = delete;
    TImageUtilsScope& operator=(const TImageUtilsScope&) = delete;

private:
    bool m_registered = false;
};

// Printers that record what they are asked and print onto pictures: A4 at 50 dpi.
class TRecordingPrinter : public IPrinterService {
public:
    // What the printer leaves behind for the test. It is held by shared_ptr because the controller
    // owns the printer and may be destroyed before the test looks at the results. Lock guards the
    // members, since the print thread writes them while the test runs on its own thread.
    struct TShared {
        std::mutex Lock;
        QStringList Calls;
        std::vector<std::vector<QImage>> Jobs; // the pages of each job
        int Aborts = 0;
    };
    explicit TRecordingPrinter(std::shared_ptr<TShared> shared, QStringList names, QStringList unusable = {},
                               QString defaultName = {})
        : m_shared(std::move(shared)), m_names(std::move(names)), m_unusable(std::move(unusable)),
          m_default(std::move(defaultName))
    {
    }
    QStringList PrinterNames() override { return m_names; }
    QString DefaultPrinterName() override { return m_default; }
    // The attempt is recorded before the check, so refused selections appear in Calls as well. A
    // refusal leaves m_selected at the printer chosen before. Names in the unusable list must
    // match exactly, including case.
    bool SelectPrinter(const QString& name) override
    {
        Record("select " + name);
        if (m_unusable.contains(name))
            return false;
        m_selected = name;
        return true;
    }
    QString SelectedPrinter() const override { return m_selected; }
    TPrinterDetails Details() override { return {QStringLiteral("comment"), QStringLiteral("room 2"), m_selected, 64}; }
    QSizeF PaperMillimetres() override { return {200, 287}; }
    // The whole A4 sheet at 50 dpi: 210 mm / 25.4 * 50 = 413 and 297 mm / 25.4 * 50 = 585.
    // PaperMillimetres reports 10 mm less in both directions, so the two answers do not convert
    // into each other.
    QSize PaperPixels() override { return {413, 585}; }
    QSize Resolution() override { return {50, 50}; }
    void RunSetupDialog(QWidget*) override {}
    void SetLandscape(bool landscape) override { m_landscape = landscape; }
    void SetDocName(const QString& title) override { Record("title " + title); }
    // Opens a new entry in Jobs and its first page at once, so a job that has begun holds at least
    // one page. Record takes and releases the lock itself and therefore has to run before the
    // guard: the mutex is not recursive, and calling Record under the guard would lock it twice on
    // one thread.
    QPainter* BeginDoc() override
    {
        Record("begin");
        std::lock_guard guard(m_shared->Lock);
        m_shared->Jobs.emplace_back();
        return StartPage();
    }
    bool NewPage() override
    {
        // The painter must let go of the current page before StartPage adds another. Adding to the
        // page vector can move its images to new memory, and an active painter would still point
        // at the old place.
        m_painter.end();
        std::lock_guard guard(m_shared->Lock);
        return StartPage() != nullptr;
    }
    // Closes a job normally. The "end" entry, compared with "begin" and with Aborts, is how the
    // tests tell finished jobs from cancelled ones.
    void EndDoc() override
    {
        Record("end");
        m_painter.end();
        m_printing = false;
    }
    // Ends the painter like EndDoc but counts an abort and records no "end". The pages drawn so
    // far stay in Jobs, so a test can see how far the run had come.
    void Abort() override
    {
        Record("abort");
        m_painter.end();
        m_printing = false;
        std::lock_guard guard(m_shared->Lock);
        ++m_shared->Aborts;
    }
    bool Printing() const override { return m_printing; }

private:
    // Lock held.
    QPainter* StartPage()
    {
        QSize size = PaperPixels();
        // Landscape swaps the sides, so 413 x 585 becomes 585 x 413. The flag is read page by
        // page, which means SetLandscape has to be called before the page it should affect is
        // started.
        if (m_landscape)
            size.transpose();
        m_shared->Jobs.back().emplace_back(size, QImage::Format_RGB32);
        // The painter draws straight into the image stored in the vector, so the reference has to
        // be taken after emplace_back. It stays good until the next page is added, and NewPage
        // ends the painter before that.
        QImage& page = m_shared->Jobs.back().back();
        page.fill(Qt::white);
        m_painter.begin(&page);
        m_printing = true;
        return &m_painter;
    }
    // Takes the lock for the length of one push_back. Callers must not hold it already.
    void Record(const QString& call)
    {
        std::lock_guard guard(m_shared->Lock);
        m_shared->Calls.push_back(call);
    }

    std::shared_ptr<TShared> m_shared;
    QStringList m_names;
    QStringList m_unusable;
    QString m_default;
    QString m_selected;
    bool m_landscape = false;
    bool m_printing = false;
    QPainter m_painter;
};

// Stands where the main window's progress window is: records the print progress the application
// is told (the caption of each report of the print's kind) and how often it is hidden, and calls
// `OnReport` with the number of each report.
class TProgressWindow : public QObject {
public:
    // From here on the application's progress messages reach this object. The destructor takes the
    // registration back so that no later message is sent to a destroyed window, which is also why
    // copying is ruled out.
    TProgressWindow() { SetAppProgressWindow(this); }
    ~TProgressWindow() override { SetAppProgressWindow(nullptr); }
    TProgressWindow(const TProgressWindow&) = delete;
    TProgressWindow& operator=(const TProgressWindow&) = delete;

    // Runs on the test's thread whenever that thread processes events, so nothing is recorded
    // while the test merely blocks. Events that are not progress messages go to QObject; progress
    // messages count as handled whatever their kind.
    bool event(QEvent* e) override
    {
        TWOCMessage* message = AsWOCMessage(e, kAppProgressMessage);
        if (message == nullptr)
            return QObject::event(e);
        if (message->LParam == TDirectPrint::kProgressKind) {
            // The message tells just the kind. The caption comes from the application's shared
            // progress data as it stands when the message is served. Pushing it before calling
            // OnReport makes the report numbers start at 1.
            Reports.push_back(QString::fromUtf8(GetAppProgressData().Caption));
            if (OnReport)
                OnReport(int(Reports.size()));
        } else if (message->LParam == 1) {
            ++Hidden;
        }
        return true;
    }
    // The progress window's cancel button.
    static void Cancel()
    {
        // The handler is copied into a local before the call, so it stays whole even if the
        // progress data changes while it runs. With no handler set, cancelling does nothing.
        if (const TNotifyEvent cancel = GetAppProgressData().OnCancel)
            cancel(nullptr);
    }

    std::vector<QString> Reports;
    int Hidden = 0;
    std::function<void(int report)> OnReport;
};

class DirectPrintTest : public UiTest {
protected:
    // Builds a controller on a recording printer but does not prepare it, so a test can still
    // choose the document. The defaults give two usable printers with the second, "Office", as the
    // default one.
    std::unique_ptr<TDirectPrint> Make(QStringList names = {"Lab", "Office"}, QStringList unusable = {},
                                       QString defaultName = QStringLiteral("Office"))
    {
        auto print = std::make_unique<TDirectPrint>(
            App, std::make_unique<TRecordingPrinter>(Shared, std::move(names), std::move(unusable), std::move(defaultName)));
        print->SetPrintScale(4);
        return print;
    }
    std::unique_ptr<TDirectPrint> Prepared()
    {
        auto print = Make();
        print->SetFileName(DemoBookPath());
        EXPECT_TRUE(print->PrepareDialog());
        return print;
    }
    // Runs a print from start to finish. The same choice goes to ApplyChoice and to Print, so the
    // selected sheets and the printed ones agree. A failed ASSERT leaves this helper and not the
    // calling test, which then goes on to its own checks.
    static void RunToEnd(TDirectPrint& print, const TDirectPrintOptions& options, const TSheetChoice& choice = {})
    {
        print.ApplyChoice(choice);
        ASSERT_TRUE(print.Print(options, choice));
        print.WaitForPrint();
        // Messages the print thread posted to this thread are still queued after the wait. They
        // have to be served here, before the caller counts progress reports and hides.
        QCoreApplication::processEvents();
        EXPECT_FALSE(print.IsPrinting());
    }
    // The texts of the dialogs asked so far, oldest first. Callers that take back() rely on at
    // least one dialog having been asked.
    std::vector<QString> AskedTexts() const
    {
        std::vector<QString> texts;
        for (const TAskedDialog& asked : Asked)
            texts.push_back(asked.Text);
        return texts;
    }

    // Created once per test and handed to the printers made in it, so the records add up over
    // several runs until a test clears them.
    std::shared_ptr<TRecordingPrinter::TShared> Shared = std::make_shared<TRecordingPrinter::TShared>();
};

TEST_F(DirectPrintTest, PreparingFailsWithItsMessage)
{
    const QString noPrinter =
        QStringLiteral("You have not installed any printer on this computer.\n\rPlease install one for using this service.");
    // The last two cases expect the same message: a computer without printers and one whose
    // printers all refuse selection are treated alike.
    const struct {
        const char* name;
        QString file;
        QStringList printers;
        QStringList unusable;
        QString message;
    } cases[] = {
        {"missing file", TempPath(QStringLiteral("none.pbf")), {"Lab"}, {},
         QStringLiteral("The selected photobook-file could not be opened.")},
        {"no printer", DemoBookPath(), {}, {}, noPrinter},
        {"no usable printer", DemoBookPath(), {"Lab", "Office"}, {"Lab", "Office"}, noPrinter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list belongs to the fixture and would grow from case to case; emptying it makes the
        // count of one below hold for the current case.
        Asked.clear();
        auto print = Make(c.printers, c.unusable);
        print->SetFileName(c.file);
        EXPECT_FALSE(print->PrepareDialog());
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_TRUE(Asked.front().Text.contains(c.message)) << Asked.front().Text.toStdString();
    }
}

TEST_F(DirectPrintTest, TheDefaultPrinterOrTheFirstUsableOne)
{
    {
        // The default name is "office" while the list says "Office". The index 1 shows that the
        // default is found regardless of case, and the empty Asked shows that no question was
        // needed.
        auto print = Make({"Lab", "Office"}, {}, QStringLiteral("office"));
        print->SetFileName(DemoBookPath());
        ASSERT_TRUE(print->PrepareDialog());
        EXPECT_EQ(print->PrinterIndex(), 1);
        EXPECT_EQ(print->StatusText(), QStringLiteral("paper jam"));
        EXPECT_TRUE(Asked.empty());
    }
    // The default "Office" and the first printer "Lab" both refuse, which leaves "Attic" at index
    // 2 as the first usable one. Falling back costs one message. Asking for index 0 later must
    // give 2 again, together with a second message.
    auto print = Make({"Lab", "Office", "Attic"}, {"Office", "Lab"}, QStringLiteral("Office"));
    print->SetFileName(DemoBookPath());
    ASSERT_TRUE(print->PrepareDialog());
    EXPECT_EQ(print->PrinterIndex(), 2);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked.front().Text.contains(QStringLiteral("Your standard printer could not be found.")));
    // An unavailable printer chosen later is refused, and the last usable one comes back.
    EXPECT_EQ(print->ChangePrinter(0), 2);
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_TRUE(Asked.back().Text.contains(QStringLiteral("You have selected an unavailable printer.")));
}

TEST_F(DirectPrintTest, TheDemoBookIsCutIntoSheetsAndPreviewed)
{
    auto print = Prepared();
    const TSheets& sheets = print->Sheets();
    ASSERT_FALSE(sheets.empty());
    EXPECT_EQ(print->InitialPagesText(), QStringLiteral("1-") + QString::number(sheets.size()));
    EXPECT_EQ(print->Total(), static_cast<int>(sheets.size()));
    EXPECT_EQ(print->PageLabel(), QStringLiteral("page 1 of %1").arg(sheets.size()));
    EXPECT_FALSE(print->CanPrevious());
    // The sheet is scaled until one side is 250 pixels. The test does not fix which side, because
    // that depends on the shape of the demo book's pages. The frame around it is 4 pixels larger
    // in both directions.
    const QSize box = print->PreviewBox();
    EXPECT_TRUE(box.width() == 250 || box.height() == 250) << box.width() << "x" << box.height();
    EXPECT_EQ(print->BorderBounds().size(), box + QSize(4, 4));
    const QImage preview = print->PreviewImage();
    EXPECT_EQ(preview.size(), box);
    // The first sheet is the first inner page: its photo shows in the middle of the preview.
    const QColor middle = preview.pixelColor(box.width() / 2, box.height() / 2);
    EXPECT_NE(middle, QColor(Qt::white)) << middle.name().toStdString();
    EXPECT_TRUE(print->Next());
    EXPECT_EQ(print->PageLabel(), QStringLiteral("page 2 of %1").arg(sheets.size()));
    EXPECT_TRUE(print->CanPrevious());
    // An invalid pages text is refused by printing.
    EXPECT_FALSE(print->Print({}, {prPages, QStringLiteral("2-1"), 0, psAll, false}));
    // The range "2-1" runs backwards, so Print returns false and explains itself instead of
    // starting the thread or swapping the two numbers.
    EXPECT_EQ(AskedTexts().back(), QStringLiteral("Please insert a valid page configuration."));
}

TEST_F(DirectPrintTest, OneJobOrOneJobPerSheetWithProgress)
{
    auto print = Prepared();
    const int sheets = static_cast<int>(print->Sheets().size());
    TProgressWindow window;
    // References into the window, so both follow the reports as they arrive and need no fresh
    // reading after a run.
    const std::vector<QString>& progress = window.Reports;
    const int& ended = window.Hidden;

    // Two copies without splitting make one job of 2 * sheets pages. Progress counts printed pages
    // and not sheets of the book: with 10 sheets the captions would run from "page 1 of 20" to
    // "page 20 of 20".
    RunToEnd(*print, {2, true, false});
    ASSERT_EQ(Shared->Jobs.size(), 1u);
    EXPECT_EQ(static_cast<int>(Shared->Jobs.front().size()), 2 * sheets);
    EXPECT_EQ(print->PrintedCount(), 2 * sheets);
    ASSERT_EQ(static_cast<int>(progress.size()), 2 * sheets);
    EXPECT_EQ(progress.front(), QStringLiteral("page 1 of %1").arg(2 * sheets));
    EXPECT_EQ(progress.back(), QStringLiteral("page %1 of %1").arg(2 * sheets));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(Shared->Calls.contains(QStringLiteral("title Vantilo")));

    // The recorder appends jobs, so the first run's job has to go before the second run is
    // counted. The count of hides is kept instead, and therefore goes from 1 to 2.
    Shared->Jobs.clear();
    // With splitting on, sheets 1 and 2 become two jobs of one page each. The progress window is
    // still hidden once for the run and not once for each job.
    RunToEnd(*print, {1, false, true}, {prPages, QStringLiteral("1,2"), 0, psAll, false});
    EXPECT_EQ(Shared->Jobs.size(), 2u);
    for (const auto& job : Shared->Jobs)
        EXPECT_EQ(job.size(), 1u);
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(Shared->Aborts, 0);
}

// A spread of 300 x 200 mm printed in halves: a red photo on the left half, a blue one on the
// right half with a black text "WWWW" in its upper part.
std::unique_ptr<TPhotoBookDef> SpreadBook(const QString& red, const QString& blue)
{
    // Sizes and centres are in millimetres, and a centre is measured from the left and top edges
    // of whatever contains the element. The print area is 300 wide around 150, so it covers 0 to
    // 300 of the 310 mm page.
    auto book = std::make_unique<TPhotoBookDef>();
    auto page = std::make_unique<TProductPageDef>(book.get());
    page->HSize = 310;
    page->VSize = 200;
    auto area = std::make_unique<TPrintDef>(nullptr);
    area->HSize = 300;
    area->VSize = 200;
    area->HCenter = 150;
    area->VCenter = 100;
    const auto addFrame = [&area](double left, const QString& picture) {
        auto frame = std::make_unique<TPictureDef>(area.get());
        frame->HSize = 150;
        frame->VSize = 200;
        // Turns a left edge into a centre. Left 0 gives 75, covering 0 to 150, and left 150 gives
        // 225, covering 150 to 300, so the two frames meet exactly where the spread is cut. The
        // photo's own centre of 75 and 100 is relative to its frame.
        frame->HCenter = left + 75;
        frame->VCenter = 100;
        frame->Photo->SetPhotoFile(picture, picture, false, {}, paExact, false);
        frame->Photo->HSize = 150;
        frame->Photo->VSize = 200;
        frame->Photo->HCenter = 75;
        frame->Photo->VCenter = 100;
        // Ownership moves to the area here, so everything about the frame has to be set before
        // this call.
        area->PictureDefs.Insert(std::move(frame));
    };
    addFrame(0, red);
    addFrame(150, blue);
    auto label = std::make_unique<TLabelDef>(area.get());
    label->HSize = 120;
    label->VSize = 40;
    // Centre 225 with a width of 120 covers 165 to 285 mm, and centre 40 with a height of 40
    // covers 20 to 60 mm. The label thus lies wholly right of the cut at 150.
    label->HCenter = 225;
    label->VCenter = 40;
    label->Lines->AddWide(QStringLiteral("WWWW"));
    label->Font->SetName("Arial");
    label->Font->SetSize(120);
    label->Font->SetColor(0x00000000);
    area->LabelDefs.Insert(std::move(label));
    page->InsertPrintDef(std::move(area), -1);
    book->InsertPage(std::move(page), -1);
    return book;
}

// Checks the two printed halves of SpreadBook, each `placed` on its page: the photo's colour
// inside, white paper around, the text on the right half only.
void ExpectSpreadHalves(const std::vector<QImage>& pages, const QRect& placed, int dotsPerMM10)
{
    // Both pages are indexed below, so a wrong count must stop the helper here.
    ASSERT_EQ(pages.size(), 2u);
    const struct {
        const char* name;
        QRgb colour;
        bool text;
    } sheets[] = {{"left half", qRgb(255, 0, 0), false}, {"right half", qRgb(0, 0, 255), true}};
    // Allows a difference below 24 in each channel, enough for smoothing and colour rounding. Red,
    // blue and white stay apart, because any two of them differ by 255 in at least one channel.
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
               std::abs(qBlue(a) - qBlue(b)) < 24;
    };
    // Millimetres on the sheet, in pixels.
    const auto mm = [dotsPerMM10](double v) { return int(v * dotsPerMM10 / 10.0); };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(sheets[i].name);
        const QImage page = pages[i].convertToFormat(QImage::Format_RGB32);
        // Samples both lower corners 4 pixels inside the edge, away from the text in the upper
        // part. A cut shifted by more than that would bring the other photo's colour into one of
        // them. The samples 3 pixels outside the edges then show that the photo does not spill
        // onto the paper.
        EXPECT_TRUE(near(page.pixel(placed.left() + 4, placed.bottom() - 4), sheets[i].colour));
        EXPECT_TRUE(near(page.pixel(placed.right() - 4, placed.bottom() - 4), sheets[i].colour));
        EXPECT_TRUE(near(page.pixel(placed.left() - 3, placed.center().y()), qRgb(255, 255, 255)));
        EXPECT_TRUE(near(page.pixel(placed.right() + 3, placed.center().y()), qRgb(255, 255, 255)));
        EXPECT_TRUE(near(page.pixel(placed.center().x(), placed.top() - 3), qRgb(255, 255, 255)));
        // The text: 20..60 mm from the top, 15..135 mm from the right half's left edge.
        const QRect text(placed.left() + mm(30), placed.top() + mm(25), mm(50), mm(30));
        int dark = 0;
        for (int y = text.top(); y < text.bottom(); ++y)
            for (int x = text.left(); x < text.right(); ++x)
                dark += qGray(page.pixel(x, y)) < 60;
        EXPECT_EQ(dark > 50, sheets[i].text) << dark;
    }
}

// A picture of one colour saved as `file`.
QString PlainPicture(const QString& file, Qt::GlobalColor colour)
{
    // A single colour makes the pixel checks independent of how the square picture is scaled or
    // cropped into its frame of 150 x 200 mm.
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(file));
    return file;
}

// The spread book saved as the photo book file `file` to print, its pictures beside it.
QString SavedSpreadBook(const QString& file)
{
    const QDir folder = QFileInfo(file).dir();
    // The pictures are written before the frames are given their paths. They lie beside the book
    // file and have to stay there until printing is over.
    const std::unique_ptr<TPhotoBookDef> book =
        SpreadBook(PlainPicture(folder.filePath(QStringLiteral("red.png")), Qt::red),
                   PlainPicture(folder.filePath(QStringLiteral("blue.png")), Qt::blue));
    // Written protected, as the program writes it.
    SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QStringLiteral("Print test words"));
    EXPECT_TRUE(book->SaveTo(file, TSaveParams{}, false));
    return file;
}

TEST_F(DirectPrintTest, HalvesOfASpreadLandCentredWithTheirPicturesAndTexts)
{
    // Declared before the controller, so it is destroyed after it: the utilities must be there for
    // as long as photos may still be loaded.
    TImageUtilsScope utils;
    auto print = Make();
    print->SetFileName(SavedSpreadBook(TempPath(QStringLiteral("spread.pbf"))));
    ASSERT_TRUE(print->PrepareDialog());
    ASSERT_EQ(print->Sheets().size(), 2u);
    EXPECT_EQ(print->Sheets()[1].Part, spRightHalf);
    // The spread is wider than tall, but what is printed is a half of 150 x 200 mm, so the paper
    // stays upright.
    EXPECT_FALSE(print->Landscape());
    RunToEnd(*print, {1, false, false});
    ASSERT_EQ(Shared->Jobs.size(), 1u);
    // Each half, 150 x 200 mm at 50 dpi, centred on 413 x 585 pixels of paper.
    const QRect placed = PlaceOnPaper(150, 200, 50, 50, {413, 585});
    // At 50 dpi 150 mm are 295 pixels and 200 mm are 394. The margins are (413 - 295) / 2 = 59 and
    // (585 - 394) / 2 = 95.5, which is rounded up to 96.
    ASSERT_EQ(placed, QRect(59, 96, 295, 394));
    // Saved before the checks, so the printed sheets can be looked at when a check fails.
    for (size_t i = 0; i < Shared->Jobs.front().size(); ++i)
        Shared->Jobs.front()[i].save(QStringLiteral(WOC_ARTIFACTS_DIR "/direct_print_sheet_%1.png").arg(i));
    // The 20 is dots per 10 mm: 50 / 25.4 * 10 is 19.7, rounded.
    ExpectSpreadHalves(Shared->Jobs.front(), placed, 20);
}

// The pages of a PDF file as pictures at `dpi`, read back through poppler's pdftoppm.
std::vector<QImage> RasterisePdf(const QString& pdf, int dpi, const QString& outPrefix)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // A missing tool fails the test instead of skipping it, and the empty result then stops the
    // caller at its page count.
    if (tool.isEmpty()) {
        ADD_FAILURE() << "pdftoppm (poppler-utils) is not installed";
        return {};
    }
    QProcess process;
    process.start(tool, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, outPrefix});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::vector<QImage> pages;
    const QFileInfo prefix(outPrefix);
    // pdftoppm writes one file per page, named after the prefix with the page number, padded to
    // equal length. Sorting by name therefore gives the page order.
    QStringList files = prefix.dir().entryList({prefix.fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        pages.emplace_back(prefix.dir().filePath(file));
    return pages;
}

TEST_F(DirectPrintTest, PdfOfASpreadShowsItsHalvesWhereTheSheetsPutThem)
{
    TImageUtilsScope utils;
    const QString pattern = TempPath(QStringLiteral("spread-%1.pdf"));
    // The pattern's %1 stands for the job number, so the only job of this run is read back as
    // pattern.arg(1). Both halves are pages of that one file because the job is not split.
    auto print = std::make_unique<TDirectPrint>(App, MakeQtPrinterService(pattern));
    print->SetPrintScale(4);
    print->SetFileName(SavedSpreadBook(TempPath(QStringLiteral("spread.pbf"))));
    ASSERT_TRUE(print->PrepareDialog());
    RunToEnd(*print, {1, false, false});
    // A4 read back at 50 dpi: 413 x 585 pixels, each half 150 x 200 mm in its middle.
    const std::vector<QImage> pages = RasterisePdf(pattern.arg(1), 50, TempPath(QStringLiteral("spread")));
    ASSERT_EQ(pages.size(), 2u);
    // The exact size would be 413.4 x 584.6 pixels, and the tolerance of 1 leaves the rounding to
    // the rasteriser. The expected place is worked out from the size actually read back, so such a
    // pixel does not upset the checks.
    EXPECT_NEAR(pages.front().width(), 413, 1);
    EXPECT_NEAR(pages.front().height(), 585, 1);
    ExpectSpreadHalves(pages, PlaceOnPaper(150, 200, 50, 50, pages.front().size()), 20);
}

TEST_F(DirectPrintTest, CancelDuringARunThenClosingEndsCleanly)
{
    auto print = Prepared();
    // With at least three sheets and three copies the run is nine pages or more, so cancelling at
    // the second report leaves plenty unprinted.
    ASSERT_GT(print->Sheets().size(), 2u);
    bool cancelled = false;
    TProgressWindow window;
    // Called from processEvents in the loop below, so the cancel comes from the test's thread
    // while the print thread is in the middle of its run.
    window.OnReport = [&cancelled](int report) {
        if (report == 2) {
            TProgressWindow::Cancel();
            cancelled = true;
        }
    };
    ASSERT_TRUE(print->Print({3, false, false}, {}));
    // Also ends when printing stops by itself, so a second report that never comes fails the next
    // check instead of hanging the test.
    while (!cancelled && print->IsPrinting())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(cancelled);
    // The dialog closes while the thread may still draw: the controller waits for it.
    print.reset();
    // The records outlive the controller through Shared. An unsplit job that is cancelled is
    // aborted once and never ended, and its two pages show that no third was started after the
    // cancel.
    EXPECT_EQ(Shared->Aborts, 1);
    ASSERT_EQ(Shared->Jobs.size(), 1u);
    EXPECT_EQ(Shared->Jobs.front().size(), 2u);
    EXPECT_FALSE(Shared->Calls.contains(QStringLiteral("end")));
}

TEST_F(DirectPrintTest, PdfPrinterWritesOneFilePerSplitJob)
{
    const QString pattern = TempPath(QStringLiteral("job-%1.pdf"));
    auto print = std::make_unique<TDirectPrint>(App, MakeQtPrinterService(pattern));
    print->SetPrintScale(2);
    print->SetFileName(DemoBookPath());
    ASSERT_TRUE(print->PrepareDialog());
    EXPECT_EQ(print->PrinterNames(), QStringList{QStringLiteral("PDF")});
    // 210 x 297 mm paper at 600 dpi.
    RunToEnd(*print, {1, false, true}, {prPages, QStringLiteral("1-2"), 0, psAll, false});
    for (int job = 1; job <= 2; ++job) {
        QFile file(pattern.arg(job));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << job;
        const QByteArray pdf = file.readAll();
        EXPECT_TRUE(pdf.startsWith("%PDF"));
        // Counts page objects by the character after "/Page". That keeps the page tree's "/Type
        // /Pages" out of the count, whichever separator the writer uses.
        EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1) << job;
    }
    EXPECT_FALSE(QFile::exists(pattern.arg(3)));
    // The printer service goes on numbering over several runs: after jobs 1 and 2 this unsplit one
    // is job 3, and it holds all three pages in one file.
    RunToEnd(*print, {1, false, false}, {prPages, QStringLiteral("1-3"), 0, psAll, false});
    QFile whole(pattern.arg(3));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray pdf = whole.readAll();
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 3);
}

} // namespace
} // namespace woc::test

// ---- The dialog ----------------------------------------------------------------------------

namespace woc::test {
namespace {

class DirectPrintDialogTest : public DirectPrintTest {
protected:
    // Returns the dialog prepared and shown. Document, page and scale are set before
    // PrepareDialog, and the printer belongs to the dialog but writes into the fixture's Shared,
    // so the records can be read after the dialog is freed.
    std::unique_ptr<TDirectPrintDialog> Open()
    {
        auto dialog = std::make_unique<TDirectPrintDialog>(
            App, nullptr, std::make_unique<TRecordingPrinter>(Shared, QStringList{"Lab", "Office"}, QStringList{},
                                                         QStringLiteral("Office")));
        dialog->SetPrintScale(4);
        dialog->SetDocumentFile(DemoBookPath());
        dialog->SetCurrentPage(1);
        EXPECT_TRUE(dialog->PrepareDialog());
        dialog->show();
        return dialog;
    }
    static void Click(QWidget* label) { QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3)); }
};

TEST_F(DirectPrintDialogTest, CopiesStayBetweenOneAndNinetyNine)
{
    auto dialog = Open();
    TECEdit* copies = dialog->CopiesQuantityEdit;
    EXPECT_EQ(copies->WideText(), QStringLiteral("1"));
    EXPECT_FALSE(dialog->CopiesDecreaseButton->isEnabled());
    EXPECT_TRUE(dialog->CopiesIncreaseButton->isEnabled());
    // Texts that hold no number of at least 1 become 1 as soon as they are set, without the field
    // losing the focus.
    const struct {
        const char* text;
        const char* result;
    } set[] = {{"", "1"}, {"0", "1"}, {"ab", "1"}, {"00", "1"}, {"7", "7"}, {"42", "42"}};
    for (const auto& c : set) {
        SCOPED_TRACE(c.text);
        copies->SetWideText(QLatin1String(c.text));
        EXPECT_EQ(copies->WideText(), QLatin1String(c.result));
    }
    // A third digit and letters are not taken.
    copies->SetWideText(QStringLiteral("9"));
    copies->setFocus();
    // Puts the caret behind the 9, so the keys are appended: "x" is dropped, "9" makes 99, and "5"
    // would be a third digit and is refused.
    copies->end(false);
    QTest::keyClicks(copies, QStringLiteral("x95"));
    EXPECT_EQ(copies->WideText(), QStringLiteral("99"));
    EXPECT_FALSE(dialog->CopiesIncreaseButton->isEnabled());
    EXPECT_TRUE(dialog->CopiesDecreaseButton->isEnabled());
    // The button is disabled at 99, and clicking it from code must not get past the limit either.
    dialog->CopiesIncreaseButton->Click();
    EXPECT_EQ(copies->WideText(), QStringLiteral("99"));
    dialog->CopiesDecreaseButton->Click();
    EXPECT_EQ(copies->WideText(), QStringLiteral("98"));
    EXPECT_TRUE(dialog->CopiesIncreaseButton->isEnabled());
    // Leaving an emptied field gives 1.
    copies->SetWideText(QStringLiteral("2"));
    copies->selectAll();
    QTest::keyClick(copies, Qt::Key_Backspace);
    // The exit handler is called directly, so the result does not depend on the focus moving in
    // the test environment.
    dialog->CopiesQuantityEditExit();
    EXPECT_EQ(copies->WideText(), QStringLiteral("1"));
    EXPECT_FALSE(dialog->CopiesDecreaseButton->isEnabled());
}

TEST_F(DirectPrintDialogTest, LabelClicksSetTheirButtons)
{
    auto dialog = Open();
    EXPECT_TRUE(dialog->AllPagesRadioButton->isChecked());
    Click(dialog->rbCurrentPageLabel);
    EXPECT_TRUE(dialog->CurrentPageRadioButton->isChecked());
    EXPECT_FALSE(dialog->AllPagesRadioButton->isChecked());
    Click(dialog->rbPagesLabel);
    EXPECT_TRUE(dialog->PagesRadioButton->isChecked());
    EXPECT_TRUE(dialog->PagesEdit->isEnabled());
    Click(dialog->rbAllPagesLabel);
    EXPECT_TRUE(dialog->AllPagesRadioButton->isChecked());
    EXPECT_FALSE(dialog->PagesEdit->isEnabled());

    const struct {
        const char* name;
        TECLabel* label;
        TECCheckBox* box;
    } boxes[] = {{"sort", dialog->cbSortLabel, dialog->SortPageCheckBox},
                 {"empty pages", dialog->cbPrintEmptyPagesEndLabel, dialog->PrintEmptyPagesEndCheckBox},
                 {"split", dialog->SplitPrintJobLabel, dialog->SplitPrintJobCheckBox}};
    // Two clicks per label, compared with the state found at the start, prove that a click
    // toggles. The test holds whatever the boxes' defaults are and leaves them as they were.
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        const bool before = b.box->isChecked();
        Click(b.label);
        EXPECT_EQ(b.box->isChecked(), !before);
        Click(b.label);
        EXPECT_EQ(b.box->isChecked(), before);
    }
}

TEST_F(DirectPrintDialogTest, TheRangeControlsDriveTheSheetsAndThePageLabel)
{
    auto dialog = Open();
    const int sheets = static_cast<int>(dialog->Controller()->Sheets().size());
    ASSERT_GE(sheets, 3);
    EXPECT_EQ(dialog->PagesEdit->WideText(), QStringLiteral("1-%1").arg(sheets));
    EXPECT_EQ(dialog->PrinterComboBox->currentText(), QStringLiteral("Office"));
    EXPECT_EQ(dialog->PrinterStatusLabel->WideCaption(), QStringLiteral("paper jam"));
    EXPECT_EQ(dialog->PrinterCommentLabel->WideCaption(), QStringLiteral("comment"));
    dialog->PrintEmptyPagesEndCheckBox->setChecked(false);
    EXPECT_EQ(dialog->PageCountLabel->WideCaption(), QStringLiteral("page 1 of %1").arg(sheets));
    Click(dialog->rbPagesLabel);
    // Repeats count: "1,3-3,3" selects sheet 1, then 3 as a range of one, then 3 again, which
    // makes three pages.
    dialog->PagesEdit->SetWideText(QStringLiteral("1,3-3,3"));
    EXPECT_EQ(dialog->PageCountLabel->WideCaption(), QStringLiteral("page 1 of 3"));
    // Characters that do not belong in a range are removed from the field, so "2;x" becomes "2".
    // With a single sheet left there is no next page to show.
    dialog->PagesEdit->SetWideText(QStringLiteral("2;x"));
    EXPECT_EQ(dialog->PagesEdit->WideText(), QStringLiteral("2"));
    EXPECT_EQ(dialog->PageCountLabel->WideCaption(), QStringLiteral("page 1 of 1"));
    EXPECT_FALSE(dialog->NextPageButton->isEnabled());
    Snapshot(*dialog, QStringLiteral("direct_print_dialog"));
    // An invalid text is refused by OK.
    dialog->PagesEdit->SetWideText(QStringLiteral("2-1"));
    dialog->OKButton->Click();
    EXPECT_EQ(AskedTexts().back(), QStringLiteral("Please insert a valid page configuration."));
    // The refusal comes before any job is begun.
    EXPECT_TRUE(Shared->Jobs.empty());
}

// The preview column ends with the left one; the sheet lies centred on its well whichever way
// round it is, and the paper's size is one line.
TEST_F(DirectPrintDialogTest, ThePreviewSheetSitsCentredOnAWellAsTallAsTheColumn)
{
    auto dialog = Open();
    EXPECT_EQ(dialog->PreviewPanel->geometry().bottom(), dialog->SettingsPanel->geometry().bottom());
    // rect() starts at 0,0 and BorderPanel's geometry is relative to its parent, so both are
    // compared in the well's own coordinates.
    const QRect well = dialog->PreviewWell->rect();
    const QRect sheet = dialog->BorderPanel->geometry();
    EXPECT_TRUE(well.contains(sheet));
    // An odd remainder cannot be shared equally: 27 spare pixels make margins of 13 and 14, hence
    // the allowed difference of 1.
    EXPECT_LE(std::abs((sheet.left() - well.left()) - (well.right() - sheet.right())), 1);
    EXPECT_LE(std::abs((sheet.top() - well.top()) - (well.bottom() - sheet.bottom())), 1);
    EXPECT_GE(dialog->PageCountLabel->y(), dialog->PreviewWell->geometry().bottom());
    EXPECT_GE(dialog->PaperSizeLabel->y(), dialog->PageCountLabel->geometry().bottom());
    EXPECT_LE(dialog->PaperSizeLabel->geometry().bottom(), dialog->PreviewPanel->height());
    EXPECT_TRUE(dialog->PaperSizeLabel->WideCaption().startsWith(QStringLiteral("Paper: ")))
        << dialog->PaperSizeLabel->WideCaption().toStdString();
}

TEST_F(DirectPrintDialogTest, ClosingDuringARunWaitsForThePrintThread)
{
    auto dialog = Open();
    Click(dialog->cbPrintEmptyPagesEndLabel); // the demo book's print areas hold no content
    dialog->CopiesQuantityEdit->SetWideText(QStringLiteral("5"));
    int reported = 0;
    // The loop ends in the pass that serves the first report: the thread's next report, posted
    // once the first is served, waits unserved however fast or slow the thread runs.
    QEventLoop untilFirstReport;
    TProgressWindow window;
    // The handler captures the counter and the event loop by reference. Both are declared before
    // the window, so they are still there whenever it can be called.
    window.OnReport = [&](int) {
        ++reported;
        untilFirstReport.quit();
    };
    dialog->OKButton->Click();
    ASSERT_TRUE(dialog->Controller()->IsPrinting());
    // The click may already have served the first report. Calling quit on a loop that is not
    // running has no lasting effect, so entering it then would wait for a second report and spoil
    // the count of one.
    if (reported == 0)
        untilFirstReport.exec();
    EXPECT_EQ(reported, 1);
    // Closed and freed while the thread waits for its progress report to be served.
    dialog->close();
    dialog.reset();
    std::lock_guard guard(Shared->Lock);
    EXPECT_TRUE(Shared->Calls.contains(QStringLiteral("title Vantilo")));
    // Split jobs: the thread may have begun the next sheet before the close reached it; it ends
    // that sheet as its own job and starts no other, far from the 20 prints asked for.
    EXPECT_GE(Shared->Jobs.size(), 1u);
    EXPECT_LE(Shared->Jobs.size(), 3u);
    for (const auto& job : Shared->Jobs)
        EXPECT_EQ(job.size(), 1u);
    // A split job that has begun is finished and not thrown away, so begins and ends match and
    // nothing is aborted, unlike the cancelled single job of the controller test.
    EXPECT_EQ(Shared->Calls.count(QStringLiteral("begin")), Shared->Calls.count(QStringLiteral("end")));
    EXPECT_EQ(Shared->Aborts, 0);
}

} // namespace
} // namespace woc::test
