// Runs of the online update against the demo lab server (a real process, over TLS): what lands
// where, what is refused, and what the controller decides afterwards.
#include "ordering/update/update_class.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/md5.h"
#include "foundation/net/ina.h"
#include "common/test_util.h"
#include "lab_server_process.h"
#include "zip_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

using test::WriteFile;

using test::ReadFile;

QByteArray Hex(const QByteArray& data)
{
    return MD5DigestToHex(MD5OfBuffer(data));
}

// A patch that turns `source` into `result`, with both digests.
QByteArray MakeDiff(const QByteArray& source, const QByteArray& result)
{
    auto number = [](quint32 v) {
        QByteArray out;
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((v >> shift) & 0xFF));
        return out;
    };
    auto raw = [](const TMD5Digest& digest) { return QByteArray(reinterpret_cast<const char*>(digest.data()), 16); };
    return QByteArray("BDIFFa") + number(quint32(result.size())) + QByteArray(1, char(0x40)) + raw(MD5OfBuffer(source))
        + QByteArray(1, char(0x80)) + number(quint32(result.size())) + result + QByteArray(1, char(0x41))
        + raw(MD5OfBuffer(result));
}

class UpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(m_server.Started());
        SetINATrustedCertificates(m_server.CertificatePem());
        m_program = m_temp.filePath("client/app");
        m_data = m_temp.filePath("client/data");
        m_serverFolder = m_temp.filePath("server");
        WriteFile(m_program + "/photo-order", "program 1");
        WriteFile(m_data + "/Products.dat", "products 1");
        WriteFile(m_serverFolder + "/app/photo-order", "program 2");
        WriteFile(m_serverFolder + "/data/Products.dat", "products 2");

        m_env.UpdateURL = m_server.Url("/update");
        m_env.RestartBehaviour = "critical";
        m_env.ProgramFolder = m_program;
        m_env.DataFolder = m_data;
        m_env.TempFolder = m_temp.filePath("temp");
        m_env.ProductVersion = "3.2.0";
        m_env.IsAdmin = true;
        m_env.RequestInfo = [this] {
            TUpdateRequestInfo info;
            info.UpdateOperator = "demo-lab";
            info.ProductVersion = "3.2.0";
            info.ProgramFolder = m_program + "/";
            info.DataFolder = m_data + "/";
            return info;
        };
        m_env.OperatorID = [] { return 4711; };
        m_env.CheckInternetConnection = [](bool) { return true; };
        m_env.ChooseGroups = [this](TUpdateGroupList& groups) {
            ++m_chooseCalls;
            for (int g = 0; g < groups.Count(); ++g)
                for (TUpdateItemInfo& item : groups.Group(g).Items)
                    if (m_tick.contains(item.Title))
                        item.Selected = 1;
                    else if (item.Selected != 2)
                        item.Selected = 0;
        };
        m_env.Notice = [this](int kind, const QString& text) { m_notices << QString::number(kind) + ":" + text; };
        m_env.ShowDialog = [this](const TUpdateDialog& dialog) {
            m_dialogs << dialog.Text;
            return true;
        };
        m_env.ReadRegistryText = [this](const QByteArray& name) { return m_registry.value(name); };
        m_env.WriteRegistryText = [this](const QByteArray& name, const QByteArray& value) { m_registry[name] = value; };
        m_env.StartProductUpdate = [this](int step, bool) { m_productUpdates << step; };
    }

    void SetSet(const QByteArray& packages)
    {
        const QString file = m_serverFolder + "/updates.txt";
        WriteFile(file, "operator\tdemo-lab\nroot\tdata\tdata\nroot\tapp\tapp\n" + packages);
        GetINA()->PostXML(m_server.Url("/control/update_set"), QFile::encodeName(file));
    }
    void WriteArchive(const QString& name, const std::vector<test::TZipEntry>& entries)
    {
        QDir().mkpath(m_serverFolder + "/archives");
        ASSERT_TRUE(test::WriteZip(m_serverFolder + "/archives/" + name, entries));
    }

    // Runs the update with the flags and waits for its end.
    std::unique_ptr<TUpdateClass> Run(uint8_t flags)
    {
        auto controller = std::make_unique<TUpdateClass>(m_env);
        controller->StartUpdate(flags, true);
        return controller;
    }

    test::TLabServerProcess m_server{true};
    QTemporaryDir m_temp;
    QString m_program;
    QString m_data;
    QString m_serverFolder;
    TUpdateEnvironment m_env;
    QStringList m_tick;
    QStringList m_notices;
    QStringList m_dialogs;
    QList<int> m_productUpdates;
    QHash<QByteArray, QByteArray> m_registry;
    int m_chooseCalls = 0;
};

TEST_F(UpdateRunTest, ADirectArchiveLandsInTheDataFolderAndTheProductUpdateFollows)
{
    SetSet("package\tdirect\tprices.zip\tdata\tProducts.dat\n");
    const auto controller = Run(0);
    EXPECT_FALSE(controller->Failed);
    EXPECT_EQ(ReadFile(m_data + "/Products.dat"), "products 2");
    EXPECT_EQ(controller->State, 0);
    EXPECT_EQ(m_productUpdates, QList<int>{114});
    EXPECT_TRUE(controller->CanPlaceOrder());
}

TEST_F(UpdateRunTest, AProgramUpdateWithADiffIsStagedAndStateFollowsTheRestartBehaviour)
{
    const QByteArray diffName = "photo-order-" + Hex("program 1") + "-" + Hex("program 2") + ".diff";
    WriteArchive("program.zip", {{diffName, MakeDiff("program 1", "program 2")}});
    WriteArchive("program-data.zip", {{"Products.dat", "products 2"}});
    SetSet("package\tindirect\tprogram.zip\tapp\tphoto-order\n"
           "package\tindirect\tprogram-data.zip\tdata\tProducts.dat\n");
    const struct {
        const char* behaviour;
        uint8_t state;
    } cases[] = {{"always", 6}, {"never", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        QDir(m_program + "/new").removeRecursively();
        m_env.RestartBehaviour = c.behaviour;
        const auto controller = Run(32); // unattended: the program update is taken
        EXPECT_FALSE(controller->Failed);
        EXPECT_TRUE(controller->Staged);
        EXPECT_EQ(ReadFile(m_program + "/new/photo-order"), "program 2");
        EXPECT_EQ(ReadFile(m_program + "/new/data/Products.dat"), "products 2");
        EXPECT_EQ(ReadFile(m_program + "/photo-order"), "program 1");
        EXPECT_EQ(ReadFile(m_data + "/Products.dat"), "products 1");
        EXPECT_FALSE(QFileInfo::exists(m_program + "/new/" + diffName));
        EXPECT_EQ(controller->State, c.state);
        EXPECT_EQ(controller->CanPlaceOrder(), c.state != 6);
    }
}

// A damaged archive (its digest does not fit) that goes straight into its folder is left out
// with a log line, and the others still come: the next run offers it again. A damaged part of a
// staged program version fails the run with nothing staged: half a version would start a
// program of two versions.
TEST_F(UpdateRunTest, ADamagedDirectArchiveIsLeftOutADamagedStagedOneFailsTheRun)
{
    WriteFile(m_serverFolder + "/data/Texts.dat", "texts 2");
    WriteFile(m_data + "/Texts.dat", "texts 1");
    SetSet("package\tdirect\tprices.zip\tdata\tProducts.dat\n"
           "package\tdirect\ttexts.zip\tdata\tTexts.dat\n"
           "digest\tprices.zip\t00000000000000000000000000000000\n");
    auto controller = Run(0);
    EXPECT_FALSE(controller->Failed);
    EXPECT_EQ(ReadFile(m_data + "/Products.dat"), "products 1");
    EXPECT_EQ(ReadFile(m_data + "/Texts.dat"), "texts 2");
    EXPECT_EQ(m_productUpdates, QList<int>{114});
    EXPECT_FALSE(QFileInfo::exists(m_env.TempFolder + "/prices.zip"));

    m_productUpdates.clear();
    WriteArchive("program-data.zip", {{"Products.dat", "products 2"}});
    SetSet("package\tindirect\tprogram.zip\tapp\tphoto-order\n"
           "package\tindirect\tprogram-data.zip\tdata\tProducts.dat\n"
           "digest\tprogram.zip\t00000000000000000000000000000000\n");
    controller = Run(32);
    EXPECT_TRUE(controller->Failed);
    EXPECT_FALSE(controller->Staged);
    EXPECT_EQ(GetLastWOCError().Code, kErrorUpdateDownload);
    EXPECT_FALSE(QFileInfo::exists(m_program + "/new/photo-order"));
    EXPECT_EQ(ReadFile(m_program + "/photo-order"), "program 1");
    EXPECT_TRUE(m_productUpdates.isEmpty());
}

TEST_F(UpdateRunTest, AnArchiveLargerThanTheAnswerDeclaredIsRefusedWhileItComes)
{
    // The archive is streamed into the temporary folder and may not outgrow its declared size.
    // The answer states 10 bytes; the zip of the package's file is larger.
    SetSet("package\tdirect\tprices.zip\tdata\tProducts.dat\nsize\tprices.zip\t10\n");
    const auto controller = Run(0);
    EXPECT_TRUE(controller->Failed);
    EXPECT_EQ(GetLastWOCError().Code, kErrorUpdateDownload);
    EXPECT_EQ(ReadFile(m_data + "/Products.dat"), "products 1");
    EXPECT_TRUE(m_productUpdates.isEmpty());
    // Neither the archive nor a partial copy of it stays behind.
    EXPECT_TRUE(QDir(m_env.TempFolder).entryList({"prices.zip*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(UpdateRunTest, AnEntryLeavingItsFolderWritesNothing)
{
    WriteArchive("prices.zip", {{"Products.dat", "products 2"}, {"../evil", "evil"}});
    SetSet("package\tdirect\tprices.zip\tdata\tProducts.dat\n");
    const auto controller = Run(0);
    EXPECT_TRUE(controller->Failed);
    EXPECT_EQ(GetLastWOCError().Code, kErrorUpdateUnzip);
    EXPECT_EQ(ReadFile(m_data + "/Products.dat"), "products 1");
    EXPECT_FALSE(QFileInfo::exists(m_temp.filePath("client/evil")));
    // The customer reads the reason it was refused.
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_EQ(m_notices[0], QStringLiteral("3:The update was refused: its file \"../evil\" would be written outside the "
                                           "program's folders."));
}

TEST_F(UpdateRunTest, AnArchiveNameThatIsNoPlainFileNameIsNeitherFetchedNorWritten)
{
    // The answer's archive names become local file names: one that climbs out of the temporary
    // folder is refused before anything is asked of the server.
    for (const char* name : {"..\\prices.zip", "sub/../../prices.zip", "C:prices.zip"}) {
        SCOPED_TRACE(name);
        SetSet(QByteArray("package\tdirect\t") + name + "\tdata\tProducts.dat\n");
        const auto controller = Run(0);
        EXPECT_TRUE(controller->Failed);
        EXPECT_EQ(GetLastWOCError().Code, kErrorUpdateDownload);
        EXPECT_FALSE(m_server.Log().contains("GET /update/"));
        EXPECT_EQ(ReadFile(m_data + "/Products.dat"), "products 1");
        EXPECT_FALSE(QFileInfo::exists(m_temp.filePath("prices.zip")));
        EXPECT_FALSE(QFileInfo::exists(m_temp.filePath("client/prices.zip")));
    }
}

TEST_F(UpdateRunTest, OnlyTickedPackagesAreFetched)
{
    WriteFile(m_serverFolder + "/data/Texts.dat", "texts 2");
    WriteFile(m_serverFolder + "/data/Design.dat", "design 2");
    SetSet("package\toptional\ttexts.zip\tdata\tTexts.dat\ttexts\tTexts\tTexts\tNew texts\t1\t\n"
           "package\toptional\tdesigns.zip\tdata\tDesign.dat\tdesigns\tDesigns\tDesigns\tNew designs\t1\t\n");
    m_tick = QStringList{"Designs"};
    const auto controller = Run(0);
    EXPECT_FALSE(controller->Failed);
    EXPECT_EQ(m_chooseCalls, 1);
    EXPECT_EQ(ReadFile(m_program + "/new/data/Design.dat"), "design 2");
    EXPECT_FALSE(QFileInfo::exists(m_program + "/new/data/Texts.dat"));
    const QByteArray log = m_server.Log();
    EXPECT_TRUE(log.contains("GET /update/designs.zip"));
    EXPECT_FALSE(log.contains("texts.zip"));
}

TEST_F(UpdateRunTest, DeliveredEmptyFilesAreDeletedAndAnEmptyUserFileSurvives)
{
    WriteFile(m_data + "/obsolete.dat", "old");
    WriteFile(m_data + "/user-note.txt", {});
    WriteArchive("prices.zip", {{"Products.dat", "products 2"}, {"obsolete.dat", {}}});
    SetSet("package\tdirect\tprices.zip\tdata\tProducts.dat\n");
    const auto controller = Run(0);
    EXPECT_FALSE(controller->Failed);
    EXPECT_EQ(ReadFile(m_data + "/Products.dat"), "products 2");
    EXPECT_FALSE(QFileInfo::exists(m_data + "/obsolete.dat"));
    EXPECT_TRUE(QFileInfo::exists(m_data + "/user-note.txt"));
}

TEST_F(UpdateRunTest, ACancelDuringADownloadUnpacksNothingAndBlocksOrdering)
{
    SetSet("package\tindirect\tprogram.zip\tapp\tphoto-order\ndelay\tprogram.zip\t60000\n");
    m_env.RestartBehaviour = "always";
    TUpdateClass controller(m_env);
    controller.StartUpdate(32, false);
    ASSERT_TRUE(test::WaitUntil([&] { return m_server.Log().contains("GET /update/program.zip"); }, 60000));
    controller.CancelRun();
    ASSERT_TRUE(test::WaitUntil([&] { return !controller.IsRunning(); }, 60000));
    EXPECT_TRUE(controller.Interrupted);
    EXPECT_FALSE(controller.Staged);
    EXPECT_FALSE(QFileInfo::exists(m_program + "/new/photo-order"));
    EXPECT_EQ(controller.State, 5);
    EXPECT_TRUE(QFileInfo::exists(controller.MarkerFile()));
    EXPECT_FALSE(controller.CanPlaceOrder());
    EXPECT_TRUE(m_productUpdates.isEmpty());
}

TEST_F(UpdateRunTest, APlainHttpUpdateAddressIsRefused)
{
    m_env.UpdateURL = "http://127.0.0.1:1/update";
    SetSet("package\tdirect\tprices.zip\tdata\tProducts.dat\n");
    const auto controller = Run(0);
    EXPECT_TRUE(controller->Failed);
    EXPECT_EQ(GetLastWOCError().Code, kErrorUpdatePost);
    EXPECT_EQ(ReadFile(m_data + "/Products.dat"), "products 1");
}

} // namespace
} // namespace woc
