/*
 * Checks how the program's version values become a TAppInfo and how that record is written as XML
 * attributes. The first test feeds ReadAppInfo a fixed table and then looks at the running
 * program's own record from GetAppInfo. The second writes that record with WriteAppInfoNode and
 * reads the attributes back.
 */
#include "foundation/xml/app_info.h"
#include "foundation/log/program_folders.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(AppInfoTest, FieldsComeFromTheVersionValues)
{
    // The table has no entries for trademarks and comments; those two fields must come out empty.
    const QHash<QByteArray, QByteArray> values = {
        {"ProductName", "Lab Client"}, {"CompanyName", "Lab"},       {"ProductVersion", "5.2"},
        {"LegalCopyright", "(C) Lab"}, {"OriginalFilename", "x.exe"}, {"InternalName", "x"},
        {"FileDescription", "Client"}, {"FileVersion", "5.2.1.3"},
    };
    const TAppInfo info = ReadAppInfo(values, "/opt/lab/");
    EXPECT_EQ(info.ProgramFolder, "/opt/lab/");
    EXPECT_EQ(info.ProductName, "Lab Client");
    EXPECT_EQ(info.FileVersion, "5.2.1.3");
    EXPECT_EQ(info.OriginalFilename, "x.exe");
    EXPECT_TRUE(info.LegalTrademarks.isEmpty());
    EXPECT_TRUE(info.Comments.isEmpty());

    const TAppInfo& own = GetAppInfo();
    EXPECT_EQ(QString::fromUtf8(own.ProgramFolder), GetExeFolder());
    EXPECT_FALSE(own.FileVersion.isEmpty());
    // Three dots mean a version of four parts, such as 5.2.1.3.
    EXPECT_EQ(own.FileVersion.count('.'), 3);
}

TEST(AppInfoTest, NodeAsChildOrOnTheNode)
{
    const TAppInfo& info = GetAppInfo();
    for (bool asChild : {true, false}) {
        SCOPED_TRACE(asChild);
        TXMLDocument doc;
        TXMLNode root = doc.AddChild("request");
        // An existing child shows where the new node goes: as a child it is appended last,
        // otherwise the count stays at 1.
        root.AddChild("first");
        WriteAppInfoNode(root, asChild);
        TXMLNode target = root;
        if (asChild) {
            ASSERT_EQ(root.ChildCount(), 2);
            target = root.LastChild();
            EXPECT_EQ(target.NodeName(), "app_info");
            EXPECT_EQ(root.AttributeCount(), 0);
        } else {
            EXPECT_EQ(root.ChildCount(), 1);
        }
        QByteArrayList names;
        for (int i = 0; i < target.AttributeCount(); ++i)
            names << target.AttributeNode(i).NodeName();
        // List equality also fixes the order in which the attributes are written.
        EXPECT_EQ(names,
                  (QByteArrayList{"exe_version", "product_version", "product_name", "original_filename", "exe_name"}));
        EXPECT_EQ(target.GetAttribute("exe_version").toUtf8(), info.FileVersion);
        EXPECT_EQ(target.GetAttribute("product_version").toUtf8(), info.ProductVersion);
        EXPECT_EQ(target.GetAttribute("product_name").toUtf8(), info.ProductName);
        EXPECT_EQ(target.GetAttribute("original_filename").toUtf8(), info.OriginalFilename);
        EXPECT_EQ(target.GetAttribute("exe_name"), GetExeFileName());
    }
}

} // namespace
} // namespace woc
