// The picture import page with a fake device hand-off over temporary folders: what the source
// allows, the count line while finds arrive, the copy order it hands over and the page's answer
// to leaving while the copy runs.
#include "ui/pages/image_import_page.h"

#include "app/core/xnf_viewer_port.h"
#include "browser/devices/dev_check_handler.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "ui/pages/image_import_rules.h"
#include "ui_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Records what the page asks for instead of acting on it. Detector states and copy orders pile up
// in vectors, and the finish callback waits in Done until a test calls it with the result it
// wants.
class TFakeImportSource : public IImageImportSource {
public:
    QString DrivePath() const override { return Drive; }
    QStringList FileTypes() const override { return {QStringLiteral("JPG")}; }
    QString SourceName() override { return Name; }
    int32_t State() const override { return CurrentState; }
    void SetActive(int32_t state) override
    {
        // Kept as the current state too, so a later State() answers with what the page set last.
        CurrentState = state;
        Activations.push_back(state);
    }
    void StartCopy(const TFileCopyInfo& info, std::function<void(bool success)> onDone) override
    {
        Copies.push_back(info);
        // Nothing is copied here. The page is in its copying state from this point until the test
        // calls Done(true) or Done(false), and a second order replaces the callback of the first.
        Done = std::move(onDone);
    }

    QString Drive;
    QString Name = QStringLiteral("CARD");
    int32_t CurrentState = 1;
    std::vector<int32_t> Activations;
    std::vector<TFileCopyInfo> Copies;
    std::function<void(bool)> Done;
};

class ImageImportPageTest : public test::UiTest {
protected:
    ImageImportPageTest()
    {
        // The camera folder gives the scan something to walk. The base gets two nested folders so
        // that the target list can offer "2024/trip/" followed by today's date.
        QDir().mkpath(TempPath(QStringLiteral("card/DCIM/100CAM")));
        QDir().mkpath(TempPath(QStringLiteral("base/2024/trip")));
        // Set before any page exists, because the page reads its base folder from this setting
        // when it is entered.
        App.RegConfig->WriteElementW("ImageImportPath", TempPath(QStringLiteral("base")));
        Source.Drive = TempPath(QStringLiteral("card"));
        // The detector's autostart entry stays inside the test's folder.
        TRegConfiguration::SetAutostartFolder(TempPath(QStringLiteral("autostart")));
    }
    // The folder is set through a static function, so without this reset the path would carry over
    // to later tests in the same process.
    ~ImageImportPageTest() override { TRegConfiguration::SetAutostartFolder(QString()); }
    // The page in its dialog, entered.
    TImageImportFrame& Enter(bool opticalDisc = false)
    {
        // Each call makes a new page and overwrites m_page without deleting the old one. A test
        // that enters several pages in a loop therefore deletes m_page at the end of each round.
        m_page = new TImageImportFrame(App, &m_dialog, &Source);
        // Both hooks are replaced before the refresh message is sent, since handling that message
        // is what fills the page and decides which choices are enabled.
        m_page->IsOpticalDisc = [opticalDisc](const QString&) { return opticalDisc; };
        m_page->DetectorProgram = [this] { return TempPath(QStringLiteral("program/devcheck")); };
        // This message stands for entering the page. Tests send it again to the same page to act
        // out a second visit.
        SendWOCMessage(m_page, kPageRefreshMessage);
        return *m_page;
    }
    void WritePicture(const QString& path, QColor colour, QSize size = QSize(40, 30))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        // A fatal assertion leaves only this helper, not the test that called it, so the test
        // still runs on after a failed save.
        ASSERT_TRUE(image.save(TempPath(path), "JPG")) << path.toStdString();
    }
    QString Count() const { return m_page->ImageCountLabel->WideCaption(); }
    static QString Date() { return ImportDateName(QDate::currentDate()); }

    // Declared before the dialog and so destroyed after it: the page holds a pointer to this
    // source.
    TFakeImportSource Source;
    QDialog m_dialog;
    TImageImportFrame* m_page = nullptr;
};

TEST_F(ImageImportPageTest, TheSourceDecidesWhatIsOffered)
{
    // Using pictures in place needs a drive path, which the camera lacks, and moving needs a
    // source whose files can be removed, which an optical disc is not. Each special source thus
    // loses exactly one of the two choices.
    const struct {
        const char* name;
        bool camera;
        bool opticalDisc;
        bool fromSource;
        bool move;
    } cases[] = {
        {"card", false, false, true, true},
        {"optical disc", false, true, true, false},
        {"camera", true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty drive path is what makes the source a camera for the page. It has to be set
        // before Enter, which reads it.
        Source.Drive = c.camera ? QString() : TempPath(QStringLiteral("card"));
        TImageImportFrame& page = Enter(c.opticalDisc);
        EXPECT_EQ(page.UseImagesFromSourceCheckbox->isEnabled(), c.fromSource);
        EXPECT_EQ(page.MoveImagesCheckbox->isEnabled(), c.move);
        EXPECT_EQ(page.ImportProcedureLabel->WideCaption(), "How should the files on CARD be imported?");
        EXPECT_EQ(page.BaseFolderEdit->text(), TempPath(QStringLiteral("base")));
        EXPECT_EQ(page.TargetFolderCombo->itemText(0), Date());
        EXPECT_EQ(page.TargetFolderCombo->currentIndex(), 0);
        if (c.camera) {
            // No drive: nothing scanned, nothing counted.
            EXPECT_FALSE(page.IsScanning());
            EXPECT_EQ(Count(), "Files found: 0 (0.00 MB)");
            EXPECT_TRUE(page.PreviewImage[0]->pixmap().isNull());
        }
        delete m_page;
    }
}

TEST_F(ImageImportPageTest, TheQuestionNamesTheSourceOrAsksWithoutAName)
{
    Source.Drive.clear();
    // A name of nothing but spaces counts as no name, so the question falls back to the short form
    // and does not leave a gap after "on".
    for (const auto& [name, question] : {std::pair{"Canon EOS 550D", "How should the files on Canon EOS 550D be imported?"},
                                         std::pair{"", "How should the files be imported?"},
                                         std::pair{"  ", "How should the files be imported?"}}) {
        SCOPED_TRACE(name);
        Source.Name = QString::fromUtf8(name);
        TImageImportFrame& page = Enter();
        EXPECT_EQ(page.ImportProcedureLabel->WideCaption(), QString::fromUtf8(question));
        delete m_page;
    }
}

TEST_F(ImageImportPageTest, TheCountLineFollowsEveryTenthFindAndTheScansEnd)
{
    Source.Drive.clear(); // no scan of its own: the finds come from the test
    TImageImportFrame& page = Enter();
    std::vector<QString> shown;
    for (int i = 1; i <= 25; ++i) {
        // These files do not exist. The count relies only on what FileFound is told, so at 1024 *
        // 1024 bytes each the tenth find reads "10 (10.00 MB)".
        page.FileFound(TempPath(QStringLiteral("card/")), QStringLiteral("missing%1.jpg").arg(i), 1024 * 1024);
        // Keeps a caption only when it differs from the last one kept. Finds 1 to 9 leave the
        // opening zero, 10 and 20 each add an entry, and 21 to 25 add none.
        if (shown.empty() || shown.back() != Count())
            shown.push_back(Count());
    }
    // The last five finds do not reach a multiple of ten, so it is the end of the scan that brings
    // the line to 25.
    page.ScanFinished();
    shown.push_back(Count());
    EXPECT_EQ(shown, (std::vector<QString>{"Files found: 0 (0.00 MB)", "Files found: 10 (10.00 MB)",
                                           "Files found: 20 (20.00 MB)", "Files found: 25 (25.00 MB)"}));
    // Files that cannot be decoded leave no preview behind.
    EXPECT_TRUE(page.PreviewImage[0]->pixmap().isNull());
}

TEST_F(ImageImportPageTest, TheScanCountsTheCardsPicturesAndShowsTheFirstFour)
{
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (int i = 0; i < 5; ++i)
        WritePicture(QStringLiteral("card/DCIM/100CAM/IMG_%1.JPG").arg(i), colours[i]);
    // Makes six pictures in all. The lower-case ending has to match the source's "JPG" too, and
    // the 300 by 20 strip is a shape that must be cut to cover a preview. INFO.TXT below must stay
    // out of the count.
    WritePicture(QStringLiteral("card/DCIM/WIDE.jpg"), Qt::magenta, QSize(300, 20));
    QFile other(TempPath(QStringLiteral("card/DCIM/100CAM/INFO.TXT")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not a picture");
    other.close();

    TImageImportFrame& page = Enter();
    // The scan runs on a thread of its own. Waiting this way keeps the event loop going, so finds
    // queued for the page can arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.IsScanning(); }));
    EXPECT_EQ(page.FoundCount, 6);
    EXPECT_EQ(Count(), ImportCountText(6, page.FoundBytes));
    EXPECT_GT(page.FoundBytes, 0u);
    for (QLabel* preview : page.PreviewImage) {
        const QImage shown = preview->pixmap().toImage();
        ASSERT_FALSE(shown.isNull()) << preview->objectName().toStdString();
        // The picture covers its place: no background shows at the corners.
        EXPECT_EQ(shown.size(), preview->size());
        // None of the test colours is white, so a white corner would mean that the picture stops
        // short of the edge.
        EXPECT_NE(shown.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_NE(shown.pixel(shown.width() - 1, shown.height() - 1), qRgb(255, 255, 255));
    }

    // Entering again starts over.
    SendWOCMessage(m_page, kPageRefreshMessage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.IsScanning(); }));
    // Still 6 and not 12: the second visit cleared the first one's count before scanning.
    EXPECT_EQ(page.FoundCount, 6);

    // Entering again without a drive after a scan: neither the last visit's count nor anything
    // the stopped scan had queued shows.
    SendWOCMessage(m_page, kPageRefreshMessage);
    // Waits for the thread without running the event loop, so whatever the scan posted can still
    // be queued when the page is entered without a drive. Waiting with qWaitFor would deliver
    // those finds too early and test nothing.
    page.WaitForScanThread();
    Source.Drive.clear();
    SendWOCMessage(m_page, kPageRefreshMessage);
    // Here the leftovers of the stopped scan get their chance to arrive and must be ignored. The
    // second round handles events that the first one posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.FoundCount, 0);
    EXPECT_EQ(Count(), "Files found: 0 (0.00 MB)");
    EXPECT_TRUE(page.PreviewImage[0]->pixmap().isNull());
}

TEST_F(ImageImportPageTest, OkHandsTheCopyOverAndRefusesLeavingUntilItEnds)
{
    TImageImportFrame& page = Enter();
    const int subfolder = page.TargetFolderCombo->findText(QStringLiteral("2024/trip/") + Date());
    // findText gives -1 for a missing entry, and selecting index -1 would clear the choice instead
    // of failing here.
    ASSERT_GE(subfolder, 0);
    page.TargetFolderCombo->setCurrentIndex(subfolder);
    page.OKButtonClick();
    ASSERT_EQ(Source.Copies.size(), 1u);
    // A reference into the vector, valid only until the next order is added. The second order
    // below is therefore read through Source.Copies[1] and this name is not used again.
    const TFileCopyInfo& copy = Source.Copies[0];
    // A chosen subfolder entry keeps its path.
    EXPECT_EQ(copy.Target, TempPath(QStringLiteral("base/2024/trip/")) + Date() + QLatin1Char('/'));
    EXPECT_EQ(copy.Masks, QStringList{QStringLiteral("JPG")});
    EXPECT_EQ(copy.Depth, 99);
    EXPECT_EQ(copy.ShellFlags, 136);
    // The value with the move box unticked. The second order, with the box ticked, carries 1.
    EXPECT_EQ(copy.Operation, 2);
    EXPECT_EQ(page.ActivePage(), 1);
    // The answer reads the other way round from the message's name: 1 refuses to leave, 0 lets the
    // user go.
    EXPECT_EQ(SendWOCMessage(&page, kCanLeavePageMessage), 1);
    EXPECT_EQ(App.RegConfig->GetElementW("ImageImportPath", QString()), TempPath(QStringLiteral("base")));

    // A failed copy goes back to the choice, which may be left again.
    Source.Done(false);
    // The pages are numbered 0 for the choice, 1 while copying and 2 for the end, so a failure
    // returns to the start and a success goes on to 2.
    EXPECT_EQ(page.ActivePage(), 0);
    EXPECT_FALSE(page.OKButton->isHidden());
    EXPECT_EQ(SendWOCMessage(&page, kCanLeavePageMessage), 0);

    // A typed name is cleaned; moving asks for a move.
    page.MoveImagesCheckbox->setChecked(true);
    // Both forbidden characters become an underscore, giving "Trip__". A typed name gets no date
    // added.
    page.TargetFolderCombo->setEditText(QStringLiteral("Trip?*"));
    page.OKButtonClick();
    ASSERT_EQ(Source.Copies.size(), 2u);
    EXPECT_EQ(Source.Copies[1].Target, TempPath(QStringLiteral("base/Trip__/")));
    EXPECT_EQ(Source.Copies[1].Operation, 1);
    Source.Done(true);
    EXPECT_EQ(page.ActivePage(), 2);
    EXPECT_TRUE(page.OKButton->isHidden());
    EXPECT_EQ(page.XNFViewer->XNFFile(), QString::fromLatin1(kImportLastPage));
    EXPECT_EQ(page.ShowFolder, TempPath(QStringLiteral("base/Trip__/")));
    EXPECT_EQ(SendWOCMessage(&page, kCanLeavePageMessage), 0);
}

TEST_F(ImageImportPageTest, UsingThePicturesWhereTheyAreCopiesNothing)
{
    TImageImportFrame& page = Enter();
    page.UseImagesFromSourceCheckbox->click();
    EXPECT_FALSE(page.TargetFolderCombo->isEnabled());
    EXPECT_FALSE(page.BaseFolderEdit->isEnabled());
    // With the pictures used in place there is nothing to wait for, so OK goes straight from page
    // 0 to page 2 without an order to the source.
    page.OKButtonClick();
    EXPECT_TRUE(Source.Copies.empty());
    EXPECT_EQ(page.ActivePage(), 2);
    EXPECT_FALSE(page.IsScanning());
}

TEST_F(ImageImportPageTest, DoNotShowAgainClosesTheDetectorAndStoresItsState)
{
    TImageImportFrame& page = Enter();
    // click() acts as the user does and also emits clicked, which setChecked() alone would not.
    page.SupressFormCheckBox->click();
    EXPECT_EQ(Source.Activations, std::vector<int32_t>{0});
    // The default of -1 tells a stored 0 from a setting that was not written at all.
    EXPECT_EQ(App.RegConfig->GetIntValue("DD State", -1), 0);
    page.SupressFormCheckBox->click();
    EXPECT_EQ(Source.Activations, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(App.RegConfig->GetIntValue("DD State", -1), 1);
}

} // namespace
} // namespace woc
