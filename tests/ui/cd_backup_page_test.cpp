/*
 * Runs the backup page on real picture files with a fake view and a fake recorder. The fixture
 * writes the files, registers them with the view and gives the view to the organizing module; each
 * test then makes its own page on that module. The view has to be filled first, because the page
 * takes its starting mode from the selected pictures.
 */
#include "ui/pages/cd_backup_page.h"

#include "browser/organizer/ctx_organizing.h"
#include "browser/organizer_fakes.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace woc {
namespace {

// The order of the members matters: the module holds a pointer to the view and so is declared
// after it and destroyed before it.
struct TCDBackupPageFixture : ::testing::Test {
    QTemporaryDir Dir;
    test::TFakeOrganizerView View;
    test::TFakeBackupRecorder Recorder;
    std::unique_ptr<TCtxOrganizing> Module;

    void SetUp() override
    {
        View.FolderValue = Dir.filePath("pictures");
        QDir().mkpath(View.FolderValue);
        for (const char* name : {"a.jpg", "b.jpg"}) {
            QFile file(QDir(View.FolderValue).filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Two files of 2048 bytes, with only b.jpg selected, are the basis of all counts and
            // sizes below.
            file.write(QByteArray(2048, 'x'));
            View.Add(file.fileName(), std::nullopt, QByteArray(name) == "b.jpg");
        }
        TOrganizerPorts ports;
        ports.BackupRegisterFile = Dir.filePath("register");
        Module = std::make_unique<TCtxOrganizing>(ports);
        Module->SetView(&View);
    }
};

TEST_F(TCDBackupPageFixture, RefusesToBeLeftWhileTheBackupIsBusy)
{
    TFrameCDBackup page({}, nullptr, Module.get(), &Recorder);
    struct TCase {
        TCtxOrganizing::TBackupState State;
        // The answer to the can-leave message: 0 lets the customer go, 1 keeps the page open.
        intptr_t Refused;
    } cases[] = {{TCtxOrganizing::bsIdle, 0}, {TCtxOrganizing::bsErasing, 1}, {TCtxOrganizing::bsWriting, 1}, {TCtxOrganizing::bsWritten, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.State));
        Module->SetBackupState(c.State);
        EXPECT_EQ(SendWOCMessage(&page, kCanLeavePageMessage, 0), c.Refused);
        // The choices are open only while idle; Cancel never while erasing or writing.
        EXPECT_EQ(page.ModeRadioButtons[0]->isEnabled(), c.State == TCtxOrganizing::bsIdle);
        EXPECT_EQ(page.CloseButton->isEnabled(), c.Refused == 0);
    }
}

TEST_F(TCDBackupPageFixture, ShowsTheCountsAndAModeChangeRefreshesTheMedium)
{
    TFrameCDBackup page({}, nullptr, Module.get(), &Recorder);
    // The selected picture made the third mode the chosen one.
    EXPECT_TRUE(page.ModeRadioButtons[2]->isChecked());
    // Both files together are 4096 bytes, which shows as 0.0 MB.
    EXPECT_EQ(page.ModeRadioButtons[1]->Caption(), QByteArray("Save all photos (2 data - 0.0 MB)"));
    // Only the selected picture counts in this mode, 2048 bytes or 2 KB. The change to all photos
    // below must pass 4 KB to the recorder without any further call.
    EXPECT_EQ(Recorder.LastNeededKB, 2);
    EXPECT_EQ(page.CDBurnButton->Caption(), QByteArray("Write CD"));
    EXPECT_EQ(Recorder.Multisession, 0);

    page.ModeRadioButtons[1]->setChecked(true);
    EXPECT_EQ(Module->BackupMode, 1);
    EXPECT_EQ(Recorder.LastNeededKB, 4);
}

} // namespace
} // namespace woc
