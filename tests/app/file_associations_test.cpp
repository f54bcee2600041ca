// The desktop registration of the document types, in a temporary XDG home.

#include "app/core/file_associations.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace woc {
namespace {

// Registers and removes the document types against files in a temporary folder. SetUp points the
// XDG data and config homes there before a test asks for its places, and replaces the change
// notifier with a counter; TearDown undoes both. The tests then read the desktop entry, the MIME
// package and the defaults list back from the places reported for the program, and compare them
// with what AreFileAssociationsSet says. The environment belongs to the whole process, so two of
// these tests must not run at once in one process.
class FileAssociationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here leaves before the environment is changed, and GoogleTest then skips the
        // test body, so nothing is registered in the user's real home.
        ASSERT_TRUE(m_dir.isValid());
        // Must be read before the variables are overwritten below. An unset variable is later
        // restored as an empty one, which the XDG rules treat alike.
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
        SetAssociationChangeNotifier([this](const TFileAssociationPlaces&) { ++notified; });
    }
    void TearDown() override
    {
        // The notifier captured the fixture, so it has to go before the fixture is destroyed.
        SetAssociationChangeNotifier({});
        qputenv("XDG_DATA_HOME", m_oldData);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    // A file that cannot be opened reads as empty, so a missing file and an empty one look alike;
    // tests that care ask QFile::exists as well.
    QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldData;
    QByteArray m_oldConfig;
    int notified = 0;
    // The blanks in folder and file name make the quoting of the command line matter in each test.
    const QString program = QStringLiteral("/opt/demo lab/bin/photo order");
};

TEST_F(FileAssociationsTest, RegisterSetsThemForThisProgramOnly)
{
    EXPECT_FALSE(AreFileAssociationsSet(program));
    RegisterFileAssociations(program);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(AreFileAssociationsSet(program));
    // The same file name in another folder is another copy of the program.
    EXPECT_FALSE(AreFileAssociationsSet(QStringLiteral("/usr/local/bin/photo order")));

    const TFileAssociationPlaces places = GetFileAssociationPlaces(program);
    const QByteArray package = ReadFile(places.MimePackage);
    for (const char* glob : {"*.pbf", "*.psc", "*.pcf"})
        EXPECT_TRUE(package.contains(glob)) << glob;
    const QByteArray ours = QByteArray("application/x-vantilo-cart=") + places.DesktopId.toUtf8();
    EXPECT_TRUE(ReadFile(places.MimeAppsList).contains(ours));
}

TEST_F(FileAssociationsTest, PathWithBlanksAndShellSignsRoundTripsThroughExec)
{
    // The second path holds the characters that a desktop entry's Exec value has to escape: quote,
    // dollar, backquote, backslash and percent.
    const QStringList paths = {program, QStringLiteral("/tmp/a \"b\" $HOME `x` 100%/run\\me")};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        RegisterFileAssociations(path);
        EXPECT_TRUE(AreFileAssociationsSet(path));
        const QByteArray entry = ReadFile(GetFileAssociationPlaces(path).DesktopEntry);
        // The line break in the pattern keeps a key such as TryExec from matching.
        const qsizetype at = entry.indexOf("\nExec=");
        ASSERT_GE(at, 0);
        // The pattern is 6 characters long, so the value starts at at + 6. With at = 10 and the
        // next line break at 40, 24 characters are taken from 16. The search for the end starts at
        // at + 1 to step over the line break that was matched.
        const QString exec = QString::fromUtf8(entry.mid(at + 6, entry.indexOf('\n', at + 1) - at - 6));
        EXPECT_EQ(SplitDesktopExec(exec), (QStringList{path, QStringLiteral("%f")}));
    }
}

TEST_F(FileAssociationsTest, RemoveSwitchWithTwoOfThreeSetRemovesNothingAndEnds)
{
    RegisterFileAssociations(program);
    const TFileAssociationPlaces places = GetFileAssociationPlaces(program);
    QByteArray list = ReadFile(places.MimeAppsList);
    const QByteArray ours = QByteArray("application/x-vantilo-cart=") + places.DesktopId.toUtf8();
    // Gives one type to another program and leaves the rest registered, which is enough for the
    // set to count as not set.
    list.replace(ours, QByteArray("application/x-vantilo-cart=other.desktop"));
    WriteFile(places.MimeAppsList, list);
    EXPECT_FALSE(AreFileAssociationsSet(program));

    // True means that the switch was recognised, not that something was removed.
    EXPECT_TRUE(HandleExtAssocSwitch({QStringLiteral("-remove_ext_assoc")}, program));
    EXPECT_TRUE(QFile::exists(places.DesktopEntry));
    EXPECT_TRUE(QFile::exists(places.MimePackage));
    EXPECT_EQ(ReadFile(places.MimeAppsList), list);
}

TEST_F(FileAssociationsTest, SwitchesRegisterAndRemove)
{
    struct Case {
        QStringList arguments;
        bool handled;
        bool setAfter;
    };
    // The cases share one state and must stay in this order: the document argument is not handled,
    // yet the types are still set from the case before it.
    const Case cases[] = {
        {{}, false, false},
        {{QStringLiteral("-SET_EXT_ASSOC")}, true, true},
        {{QStringLiteral("photo.pbf")}, false, true},
        {{QStringLiteral("-REMOVE_EXT_ASSOC")}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(HandleExtAssocSwitch(c.arguments, program), c.handled);
        EXPECT_EQ(AreFileAssociationsSet(program), c.setAfter);
    }
    const TFileAssociationPlaces places = GetFileAssociationPlaces(program);
    EXPECT_FALSE(QFile::exists(places.DesktopEntry));
    EXPECT_FALSE(ReadFile(places.MimeAppsList).contains("vantilo"));
}

TEST_F(FileAssociationsTest, RemoveKeepsAnotherProgramsDefaults)
{
    RegisterFileAssociations(program);
    const TFileAssociationPlaces places = GetFileAssociationPlaces(program);
    // Adds a foreign section behind the program's own lines; removal has to edit the list rather
    // than delete or rewrite it whole.
    WriteFile(places.MimeAppsList, ReadFile(places.MimeAppsList) + "[Added Associations]\ntext/plain=editor.desktop;\n");
    RemoveFileAssociations(program);
    const QByteArray list = ReadFile(places.MimeAppsList);
    EXPECT_FALSE(list.contains(places.DesktopId.toUtf8()));
    EXPECT_TRUE(list.contains("text/plain=editor.desktop;"));
}

} // namespace
} // namespace woc
