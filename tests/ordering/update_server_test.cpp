// The update request posted to the demo lab server: the server compares the listed digests with
// its update set and offers exactly the packages whose files differ.
#include "ordering/shared/update_exchange.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/md5.h"
#include "foundation/net/ina.h"
#include "common/test_util.h"
#include "lab_server_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

using test::WriteFile;

const QString kPrice = QStringLiteral("\u041f\u0440\u0430\u0439\u0441.dat");

// The same files in the server's folders and the client's: the client starts up to date.
class UpdateServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        const QString base = m_temp.path();
        const QString server = base + QStringLiteral("/server/");
        m_info.OperatorID = 4711;
        m_info.UpdateSoftware = "vantilo";
        m_info.ProductVersion = "3.2.0";
        m_info.FileVersion = "3.2.0.118";
        m_info.ProgramFolder = base + QStringLiteral("/client/app/");
        m_info.DataFolder = base + QStringLiteral("/client/data/");
        m_info.LanguageFolder = base + QStringLiteral("/client/lang/Data.de/");
        for (const QString& root : QStringList{m_info.DataFolder, server + QStringLiteral("data/")}) {
            WriteFile(root + "Products.dat", "products");
            WriteFile(root + "XChg.dat", "exchange");
            WriteFile(root + "Layouts/frame.xml", "frame");
        }
        for (const QString& root : QStringList{m_info.LanguageFolder, server + QStringLiteral("lang/")}) {
            WriteFile(root + "Texts.dat", "texts");
            WriteFile(root + kPrice, "price list");
        }
        for (const QString& root : QStringList{m_info.ProgramFolder, server + QStringLiteral("app/")})
            WriteFile(root + "vantilo", "program 3.2");
        WriteFile(server + "archives/prices.zip", "PK prices");
        m_setFile = server + QStringLiteral("updates.txt");
        WriteFile(m_setFile, ("operator\t4711_vantilo\n"
                              "root\tdata\tdata\n"
                              "root\tapp\tapp\n"
                              "root\tData.de\tlang\n"
                              "package\tdirect\tprices.zip\tdata\tProducts.dat,XChg.dat\n"
                              "package\tindirect\tprogram.zip\tapp\tvantilo\n"
                              "package\toptional\tframes.zip\tdata\tLayouts/frame.xml\tdesigns\tNew designs\tFrames\tNew "
                              "frames\t1\t\n"
                              "package\toptional\ttexts-de.zip\tData.de\tTexts.dat,"
                              + kPrice.toUtf8() + "\tdesigns\tNew designs\tTexts\tGerman texts\t0\t\n"));
    }

    // The answer to a request built now (no cache), read as the update worker reads it.
    int Ask(test::TLabServerProcess& server, TUpdateResult& result, TUpdateGroupList& groups, TUpdateFileList& direct)
    {
        const QByteArray request = BuildUpdateRequest(m_info);
        const std::unique_ptr<QBuffer> answer = GetINA()->PostXML(server.Url("/update"), request);
        if (!answer)
            return -1;
        try {
            const auto document = ParseUpdateAnswer(answer->data(), result);
            TUpdateFileList info;
            ReadUpdateLists(*document, groups, direct, info);
        } catch (const EWOCException& e) {
            return e.Code();
        }
        return 0;
    }

    QTemporaryDir m_temp;
    TUpdateRequestInfo m_info;
    QString m_setFile;
};

TEST_F(UpdateServerTest, OnlyThePackagesOfChangedFilesAreOffered)
{
    test::TLabServerProcess server(true);
    ASSERT_TRUE(server.Started());
    SetINATrustedCertificates(server.CertificatePem());
    GetINA()->PostXML(server.Url("/control/update_set"), QFile::encodeName(m_setFile));

    TUpdateResult result;
    TUpdateGroupList groups;
    TUpdateFileList direct;
    ASSERT_EQ(Ask(server, result, groups, direct), 0);
    EXPECT_EQ(result.Code, 0);
    EXPECT_EQ(groups.Count(), 0); // up to date, a name beyond Latin-1 included
    EXPECT_TRUE(direct.empty());

    WriteFile(m_info.DataFolder + "XChg.dat", "exchange, changed");
    WriteFile(m_info.DataFolder + "Layouts/frame.xml", "frame, changed");
    QFile::remove(m_info.LanguageFolder + kPrice);
    ASSERT_EQ(Ask(server, result, groups, direct), 0);
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].Name, QStringLiteral("prices.zip"));
    EXPECT_EQ(direct[0].Root, QStringLiteral("data"));
    EXPECT_EQ(direct[0].Size, 9);
    EXPECT_EQ(direct[0].MD5, MD5DigestToHex(MD5OfBuffer("PK prices")));
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_EQ(groups.IndexOfApplicationUpdate(), -1);
    TUpdateGroup designs;
    groups.GetGroup(0, designs);
    EXPECT_EQ(designs.Id, QByteArray("designs"));
    ASSERT_EQ(designs.Items.size(), 2u);
    EXPECT_EQ(designs.Items[0].Title, QByteArray("Frames"));
    EXPECT_EQ(designs.Items[0].Selected, 1);
    EXPECT_EQ(designs.Items[1].Files.at(0).Root, QStringLiteral("Data.de"));

    WriteFile(m_info.ProgramFolder + "vantilo", "program 3.1");
    ASSERT_EQ(Ask(server, result, groups, direct), 0);
    ASSERT_GE(groups.Count(), 1);
    EXPECT_EQ(groups.IndexOfApplicationUpdate(), 0);
}

TEST_F(UpdateServerTest, AnUnknownOperatorIsRefused)
{
    test::TLabServerProcess server(true);
    ASSERT_TRUE(server.Started());
    SetINATrustedCertificates(server.CertificatePem());
    GetINA()->PostXML(server.Url("/control/update_set"), QFile::encodeName(m_setFile));
    m_info.UpdateOperator = "someone-else";
    TUpdateResult result;
    TUpdateGroupList groups;
    TUpdateFileList direct;
    ASSERT_EQ(Ask(server, result, groups, direct), 0);
    EXPECT_EQ(result.Code, 1);
    EXPECT_EQ(result.Text, QStringLiteral("Unknown Update-Operator. Please check your configuration."));
}

TEST_F(UpdateServerTest, TheDemoSetKeepsTheDemoDataCurrent)
{
    test::TLabServerProcess server(true);
    ASSERT_TRUE(server.Started());
    SetINATrustedCertificates(server.CertificatePem());
    GetINA()->PostXML(server.Url("/control/update_set"),
                      QFile::encodeName(test::SourcePath(QStringLiteral("tools/labserver/update_set/updates.txt"))));
    // A copy of the demo data: the same files, then one changed.
    const QString copy = m_temp.filePath(QStringLiteral("demo-data/"));
    ASSERT_TRUE(QDir().mkpath(copy));
    for (const char* name : {"Products.dat", "XChg.dat", "Texts.dat", "Design.dat", "Forms.dat"})
        ASSERT_TRUE(QFile::copy(test::DemoDataPath(QString::fromLatin1(name)), copy + QString::fromLatin1(name)));
    m_info.DataFolder = copy;
    m_info.LanguageFolder.clear();
    TUpdateResult result;
    TUpdateGroupList groups;
    TUpdateFileList direct;
    ASSERT_EQ(Ask(server, result, groups, direct), 0);
    EXPECT_EQ(groups.Count(), 0);
    EXPECT_TRUE(direct.empty());

    WriteFile(copy + "Texts.dat", "<ini/>");
    ASSERT_EQ(Ask(server, result, groups, direct), 0);
    ASSERT_EQ(groups.Count(), 1);
    TUpdateGroup texts;
    groups.GetGroup(0, texts);
    EXPECT_EQ(texts.Id, QByteArray("texts"));
    ASSERT_EQ(texts.Items.size(), 1u);
    EXPECT_EQ(texts.Items[0].Files.at(0).Name, QStringLiteral("demo-texts.zip"));
    EXPECT_TRUE(direct.empty());
}

} // namespace
} // namespace woc
