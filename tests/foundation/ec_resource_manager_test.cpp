/*
 * Exercises a resource manager that looks names up in five ordered roots, reads style designs and
 * form lists from them, and shares decoded pictures. The fixture works on real folders and
 * enciphered zip archives below a temporary project folder, and installs recording fakes through
 * process-wide setters that TearDown undoes. A typical test writes its files with MakeRoots and
 * then calls Configure, because roots are resolved from what is on disk at that time; files added
 * later need ResolveRoots or a reload. What the manager sends to the fakes is recorded there and
 * compared afterwards.
 */
#include "foundation/resources/design_services.h"
#include "foundation/resources/ec_resource_manager.h"

#include "foundation/files/install_config.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/program_folders.h"
#include "foundation/text/utf8_text.h"
#include "foundation/messages/messages.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QWidget>

#include <zip.h>

#include <map>
#include <memory>

namespace woc {
namespace {

// Used on both sides: MakeRoots enciphers the archives with it and SetUp puts it into the install
// configuration the manager reads. The last test also compares it with the shipped Install.cfg, so
// the two must change together.
const QByteArray kArchivePassword = "tuvendMarko!";

// A zip archive whose entries are enciphered with the traditional PKWARE method.
void WriteProtectedZip(const QString& fileName, const QMap<QString, QByteArray>& entries, const QByteArray& password)
{
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs on,
    // so later failures in it may just follow from a missing archive.
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << error;
    // libzip reads the entries' bytes when the archive is closed; the map keeps them until then.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // The final 0 tells libzip not to free the buffer, which stays the property of the
        // QByteArray in the map.
        zip_source_t* source = zip_source_buffer(zip, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        ASSERT_NE(source, nullptr);
        // On success the archive takes over the source, so it is not freed here. The returned
        // index is needed to set the encryption of this entry.
        const zip_int64_t index = zip_file_add(zip, it.key().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(zip);
        // Encryption is set entry by entry and covers the content only. Entry names stay readable,
        // which the wrong-password test relies on.
        ASSERT_EQ(zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password.constData()), 0)
            << zip_strerror(zip);
    }
    // libzip writes the file only here, so a manager configured earlier would find no archive.
    ASSERT_EQ(zip_close(zip), 0);
}

// Creates missing parent folders, so names such as "Images/Sub/Photo.JPG" can be written directly,
// and replaces an existing file. The QFile destructor flushes and closes, so the content is on
// disk when the function returns.
void WriteFile(const QString& fileName, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName.toStdString();
    file.write(data);
}

// Encodes in memory. The format has to be given because a buffer has no file suffix to derive it
// from. The check is an EXPECT because ASSERT macros cannot be used in a function that returns a
// value.
QByteArray EncodeImage(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return data;
}

// ---- Fakes of the styled-control library ----

class TFakeStyle : public IDesignStyle {
public:
    // Each read overwrites the colour and raises the count. One style read from two elements can
    // thus be told from two separate styles, and the last element wins.
    void ReadStyle(const TXMLNode& element) override
    {
        ++ReadCount;
        Color = element.GetAttribute("color");
    }
    int ReadCount = 0;
    QString Color;
};

// Keeps styles in a map keyed by lower-case kind and name, so lookups ignore case. The registry
// owns the styles: a pointer it hands out is valid until ClearStyleLists runs.
class TFakeRegistry : public IStyleRegistry {
public:
    IDesignStyle* FindStyleData(const QByteArray& kind, const QByteArray& name, bool create) override
    {
        const QByteArray k = kind.toLower();
        if (!Kinds.contains(k)) {
            // An unknown kind is reported with the spelling used in the design, not the lower-case
            // key, and returns before the map is touched. The text ends up in the TFakeReporter
            // that the fixture installed.
            ReportDesignError("Unknown style class: \"%s\" with style \"%s\".", {kind, name});
            return nullptr;
        }
        auto& slot = Styles[{k, name.toLower()}];
        if (!slot && create)
            slot = std::make_unique<TFakeStyle>();
        return slot.get();
    }
    bool ClearStyleLists() override
    {
        // Read before clearing, since the answer tells whether there was something to remove. A
        // reload that finds no design any more still has to notify the widgets if styles
        // disappeared.
        const bool any = !Styles.empty();
        Styles.clear();
        return any;
    }
    int StyleCount() const override { return int(Styles.size()); }
    bool HasStyle(const QByteArray& kind, const QByteArray& name) const override
    {
        // Counts the key instead of using operator[], which would insert an entry and is not
        // available in a const method.
        return Styles.count({kind.toLower(), name.toLower()}) > 0;
    }
    void SetStylesLoaded(bool loaded) override
    {
        StylesLoaded = loaded;
        ++StylesLoadedCalls;
    }
    // Gives tests the concrete fake, so that they can read ReadCount and Color. Unlike
    // FindStyleData it neither creates a style nor reports an unknown kind; a missing style is
    // null.
    TFakeStyle* Style(const QByteArray& kind, const QByteArray& name)
    {
        const auto it = Styles.find({kind.toLower(), name.toLower()});
        return it == Styles.end() ? nullptr : it->second.get();
    }

    // Entries must be lower case: FindStyleData lowers the requested kind and then compares
    // exactly. A test may replace the list before it loads a design.
    QByteArrayList Kinds = {"button", "label", "font"};
    std::map<std::pair<QByteArray, QByteArray>, std::unique_ptr<TFakeStyle>> Styles;
    bool StylesLoaded = false;
    int StylesLoadedCalls = 0;
};

class TFakeForms : public IFormLayoutList {
public:
    // Called by the manager when it begins a new form list. The count lets a test check that one
    // reload starts the list exactly once.
    void NewFormsList() override
    {
        ++NewListCount;
        Names.clear();
    }
    void AddFormConfig(const QString& name, const TXMLNode& element) override
    {
        // Names keep their order of arrival, so tests can check that the forms come in the order
        // of the file.
        Names.append(name);
        Tags.append(element.GetAttribute("tag"));
    }
    int NewListCount = 0;
    QStringList Names;
    QStringList Tags;
};

class TFakeReporter : public IDesignErrorReporter {
public:
    void ReportDesignError(const QByteArray& format, const TVarRecArray& args) override
    {
        // Formats at once, so tests compare finished texts and no argument has to outlive the
        // call.
        Messages.append(FormatUtf8ToWide(format, args));
    }
    QStringList Messages;
};

// Counts how often the design-changed message reaches it. That message is consumed by returning
// true, and every other event goes on to QWidget.
class TCountingWidget : public QWidget {
public:
    using QWidget::QWidget;
    int DesignChanged = 0;

protected:
    bool event(QEvent* e) override
    {
        if (AsWOCMessage(e, kDesignChangedMessage)) {
            ++DesignChanged;
            return true;
        }
        return QWidget::event(e);
    }
};

// Five roots below a temporary project folder, in design mode (root 0 = the project folder,
// root 3 = its "Data" folder), language "deu": root 1 and root 2 are password-protected archives.
class ResourceManagerTest : public ::testing::Test {
protected:
    // The setters below act on the whole process, and three of them get the address of a fixture
    // member, while the warning handler captures this. TearDown must therefore undo each one, or a
    // later test would call into a destroyed object.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_project = m_dir.path() + "/project/";
        QDir().mkpath(m_project);
        SetInstallConfigValueForTests("ResourceArchivePassword", QString::fromLatin1(kArchivePassword));
        // The scrambled.dat entry in the archive test is enciphered with this same passphrase.
        // Changing it here alone makes that entry unreadable.
        SetDefaultPassphrase("demo-key");
        SetStyleRegistry(&m_registry);
        SetFormLayoutList(&m_forms);
        SetDesignErrorReporter(&m_reporter);
        SetResourceWarningHandler([this](const QString& text) { m_warnings.append(text); });
        ResetButtonStateNames();
    }
    void TearDown() override
    {
        // Goes first, so that no change of roots can load a design while the services below are
        // being removed. Tests that call ReloadDesign themselves count on Configure loading
        // nothing on its own.
        SetDesignLoadingEnabled(false);
        SetStyleRegistry(nullptr);
        SetFormLayoutList(nullptr);
        SetDesignErrorReporter(nullptr);
        SetResourceWarningHandler(nullptr);
        ResetButtonStateNames();
        ResetInstallConfig();
        ClearPassphrases();
        ClearPathMacros();
    }

    // Gives the path that manager.Root is expected to return, with a trailing slash. m_project
    // already ends in one, so only roots 1 to 4 get another: root 0 is ".../project/" and root 2
    // is ".../project/Resources.deu/". The index is not checked and must be 0 to 4.
    QString Root(int root) const
    {
        static const char* const folders[] = {"", "Resources", "Resources.deu", "Data", "Data.deu"};
        return m_project + folders[root] + (root ? "/" : "");
    }

    // Files of every root; roots 1 and 2 become archives.
    void MakeRoots(const std::map<int, QMap<QString, QByteArray>>& files)
    {
        // A root that the map does not name gets neither folder nor archive. This is how tests
        // leave roots empty.
        for (const auto& [root, entries] : files) {
            if (root == 1 || root == 2) {
                // The slash has to go before the suffix is added: ".../Resources/" becomes
                // ".../Resources.zip", beside the place where the folder would be.
                WriteProtectedZip(ExcludeSlash(Root(root)) + ".zip", entries, kArchivePassword);
                continue;
            }
            // Creates the folder even when the entry map is empty, so a test can ask for an
            // existing but empty root.
            QDir().mkpath(Root(root));
            for (auto it = entries.cbegin(); it != entries.cend(); ++it)
                WriteFile(Root(root) + it.key(), it.value());
        }
    }

    // Removes one trailing slash at most and leaves other paths as they are.
    static QString ExcludeSlash(const QString& path) { return path.endsWith('/') ? path.chopped(1) : path; }

    // Configures the manager the way the project data module and the application do.
    void Configure(TECResourceManager& manager, const QByteArray& language = "deu")
    {
        // Folder and archive names given below are relative to this directory. The language
        // decides about roots 2 and 4: "deu" makes them Resources.deu and Data.deu, an empty one
        // leaves them unset.
        manager.SetProjectDirectory(m_project);
        manager.SetDesignFile("Design.dat");
        manager.SetDataFolder("Data");
        manager.SetResourceFile("Resources");
        manager.SetLanguageExt(language);
    }

    // GetResourceStream raises EResourceNotFoundException for an unknown name, so its result is
    // used without a null check. A missing file shows up as an exception in the test, not as empty
    // data.
    static QByteArray Read(TECResourceManager& manager, const QString& name)
    {
        return manager.GetResourceStream(name)->readAll();
    }

    // Removes the folder with everything in it when the fixture is destroyed.
    QTemporaryDir m_dir;
    // Ends in a slash, because tests append file names directly. One test points it at other
    // folders for a while, and Root and Configure follow it.
    QString m_project;
    TFakeRegistry m_registry;
    TFakeForms m_forms;
    TFakeReporter m_reporter;
    QStringList m_warnings;
};

// Roots are searched from the highest number down: the language variant of the data folder comes
// first and the program folder last. The content of each file names its root, so reading it shows
// which root won.
TEST_F(ResourceManagerTest, NamesResolveByRootPrecedenceInFoldersAndArchives)
{
    std::map<int, QMap<QString, QByteArray>> files;
    // Here the inner variable is the root that receives the file. For example, a2.txt goes into
    // roots 0, 1 and 2 with the texts "from root 0" to "from root 2", and reading it must give
    // "from root 2".
    for (int root = 0; root < 5; ++root) {
        for (int name = 0; name <= root; ++name)
            files[name].insert(QStringLiteral("a%1.txt").arg(root), QStringLiteral("from root %1").arg(name).toUtf8());
    }
    MakeRoots(files);
    TECResourceManager manager;
    Configure(manager);
    // Checked with ASSERT, since wrong roots would make the results below meaningless. Roots 1 and
    // 2 report a slash-ended path like a folder, although only a zip file exists there.
    ASSERT_EQ(manager.Root(0), Root(0));
    for (int root = 1; root < 5; ++root)
        ASSERT_EQ(manager.Root(root), Root(root)) << root;

    // a4.txt is in every root, a0.txt only in the program folder.
    for (int root = 0; root < 5; ++root) {
        const QString name = QStringLiteral("a%1.txt").arg(root);
        EXPECT_EQ(Read(manager, name), QStringLiteral("from root %1").arg(root).toUtf8()) << root;
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(manager.ResourceExistsInRoot(name, r), r <= root) << root << " in " << r;
        // Asks one root directly, without precedence. Root 0 holds all five names, so its own text
        // must come back even where a higher root wins the search.
        const auto stream = manager.GetRootStream(name, 0);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->readAll(), "from root 0");
    }
    EXPECT_TRUE(manager.ResourceExists("a2.txt"));
    EXPECT_FALSE(manager.ResourceExists("missing.txt"));
    // A root number out of range gives null, not an exception.
    EXPECT_EQ(manager.GetRootStream("a4.txt", 7), nullptr);

    // Without a language the variants are gone.
    manager.SetLanguageExt("");
    EXPECT_EQ(manager.Root(2), "");
    EXPECT_EQ(manager.Root(4), "");
    // With root 4 gone, the data folder in root 3 is the highest root that still holds the name.
    EXPECT_EQ(Read(manager, "a4.txt"), "from root 3");
}

// Names come with Windows separators and in any letter case, and must be found in archives as well
// as in folders, also on file systems that tell cases apart.
TEST_F(ResourceManagerTest, BackslashesAndOtherLetterCasesAreFound)
{
    MakeRoots({{1, {{"Buttons/ok.png", "archive ok"}, {"Skins/Blue/Panel.PNG", "panel skin"}}},
               {3, {{"Images/Sub/Photo.JPG", "photo file"}}}});
    TECResourceManager manager;
    Configure(manager);
    // Each content differs, so a match also proves that the right entry was opened. The last name
    // mixes a leading ".\" with a doubled separator; as every backslash is written twice in the
    // source, it really reads .\images\\sub\photo.jpg.
    const std::vector<std::pair<QString, QByteArray>> cases = {
        {"Buttons\\ok.png", "archive ok"},
        {"BUTTONS\\OK.PNG", "archive ok"},
        {"buttons/Ok.png", "archive ok"},
        {"skins\\blue\\panel.png", "panel skin"},
        {"Images\\Sub\\Photo.JPG", "photo file"},
        {"images\\SUB\\photo.jpg", "photo file"},
        {".\\images\\\\sub\\photo.jpg", "photo file"},
    };
    for (const auto& [name, content] : cases)
        EXPECT_EQ(Read(manager, name), content) << name.toStdString();
    EXPECT_TRUE(manager.ResourceExistsInRoot("IMAGES\\sub\\PHOTO.jpg", 3));
    EXPECT_FALSE(manager.ResourceExistsInRoot("Images", 3)); // a folder is no resource
}

// A name may not step above its root, whichever way it is written: with "..", as an absolute path
// or with a drive letter. An empty name is not found either.
TEST_F(ResourceManagerTest, NamesLeavingTheirRootAreNotFound)
{
    MakeRoots({{0, {{"ok.txt", "ok"}}}, {3, {{"x.txt", "x"}}}});
    // Lies one level above root 0, where "..\secret.txt" would lead if it were resolved. The file
    // has to exist, or the checks would pass merely because nothing is there.
    WriteFile(m_dir.path() + "/secret.txt", "secret");
    TECResourceManager manager;
    Configure(manager);
    // "../project/ok.txt" leaves the root and comes back to a file that exists in it. It must fail
    // as well, so the step out of the root counts and not the place where the path ends.
    for (const QString& name : QStringList{QStringLiteral("..\\secret.txt"), QStringLiteral("Data/../../secret.txt"),
                                QStringLiteral("../project/ok.txt"), QString(m_dir.path() + "/secret.txt"),
                                QStringLiteral("C:\\secret.txt"), QStringLiteral("")}) {
        EXPECT_FALSE(manager.ResourceExists(name)) << name.toStdString();
        EXPECT_EQ(manager.GetRootStream(name, 0), nullptr) << name.toStdString();
        // The same miss is answered in different ways: ResourceExists says false, GetRootStream
        // and GetPictureResource give null, and GetResourceStream throws.
        try {
            manager.GetResourceStream(name);
            // ADD_FAILURE records the failure and goes on, so the remaining names are still tried.
            ADD_FAILURE() << "found " << name.toStdString();
        } catch (const EResourceNotFoundException& e) {
            // Message and Name repeat the name exactly as it was asked for, backslashes included,
            // not a normalised form.
            EXPECT_EQ(std::string(e.what()), QStringLiteral("Resource %1 not found.").arg(name).toStdString());
            EXPECT_EQ(e.Name, name);
        }
        EXPECT_EQ(manager.GetPictureResource(name), nullptr);
    }
    // GetPictureResource stays silent about missing pictures here because no styles are loaded.
    EXPECT_TRUE(m_warnings.isEmpty());
}

// Covers two stored forms that reading has to undo: enciphered archive entries and files scrambled
// with the passphrase. It also shows what an unreadable archive does to the search.
TEST_F(ResourceManagerTest, ArchivesNeedTheInstallationsPasswordAndStoredFormsAreUndone)
{
    MakeRoots({{1, {{"only1.txt", "from the archive"}, {"both.txt", "archive"}}},
               {0, {{"both.txt", "program folder"},
                    {"scrambled.dat", ShortScrambleHead() + XorCryptString("demo-key", "<ini/>")}}}});
    TECResourceManager manager;
    Configure(manager, "");
    EXPECT_EQ(Read(manager, "only1.txt"), "from the archive");
    EXPECT_EQ(Read(manager, "scrambled.dat"), "<ini/>");

    // With a wrong password the archive's entries cannot be read: the search goes on below.
    SetInstallConfigValueForTests("ResourceArchivePassword", "wrong");
    // A new manager is made after the value changed, so nothing that the first one opened with the
    // right password can help.
    TECResourceManager wrong;
    Configure(wrong, "");
    // The entry is still listed, because zip encryption leaves names readable. Existing in a root
    // therefore does not mean that the resource can be read.
    EXPECT_TRUE(wrong.ResourceExistsInRoot("only1.txt", 1));
    // Asking the root directly passes the read error on. The search in the next line swallows it,
    // tries the remaining roots and ends with "not found".
    EXPECT_THROW(wrong.GetRootStream("only1.txt", 1), std::exception);
    EXPECT_THROW(wrong.GetResourceStream("only1.txt"), EResourceNotFoundException);
    // The archive in root 1 would win, but its entry cannot be read, so the copy in root 0 is
    // used.
    EXPECT_EQ(Read(wrong, "both.txt"), "program folder");
}

// Missing folders and archives are no error: their roots are empty strings, and the search uses
// whatever is left.
TEST_F(ResourceManagerTest, MissingResourceFolderAndArchiveLeaveTheRootEmpty)
{
    MakeRoots({{0, {{"a.txt", "a"}}}});
    TECResourceManager manager;
    Configure(manager);
    EXPECT_EQ(manager.Root(1), "");
    EXPECT_EQ(manager.Root(2), "");
    EXPECT_EQ(manager.Root(3), "");
    EXPECT_EQ(manager.GetResourcePath(), "");
    // With no Forms.dat and no resource folder, the forms root falls back to the program's own
    // folder, here without a trailing slash. Once a resource folder exists, as below, that folder
    // is returned instead.
    EXPECT_EQ(manager.GetFormsRoot(), ExcludeSlash(GetExeFolder()));
    EXPECT_FALSE(manager.ResourceExistsInRoot("a.txt", 1));
    EXPECT_EQ(Read(manager, "a.txt"), "a");

    // A resource folder in another letter case is still the resource folder.
    QDir().mkpath(m_project + "resources");
    WriteFile(m_project + "resources/r.txt", "r");
    // The folder was created after Configure had resolved root 1 to nothing, so the roots must be
    // resolved again to see it.
    manager.ResolveRoots();
    // The root carries the spelling found on disk, not the configured "Resources".
    EXPECT_EQ(manager.Root(1), m_project + "resources/");
    EXPECT_EQ(Read(manager, "R.TXT"), "r");
    EXPECT_EQ(manager.GetFormsRoot(), m_project + "resources/");
}

TEST_F(ResourceManagerTest, RunModeStartsAtTheProgramFolderAndPlaceholdersAreRegistered)
{
    TECResourceManager manager;
    // In run mode root 0 is the folder of the executable, and no project directory has to be set.
    manager.SetDesignMode(false);
    manager.SetResourceFile("Resources");
    EXPECT_EQ(manager.Root(0), GetExeFolder());
    // Placeholder paths come out with forward slashes. The folder already ends in one, so the
    // backslash after the placeholder does not lead to a second.
    EXPECT_EQ(ExpandPathMacros("{App}\\x.txt"), GetExeFolder() + "x.txt");
    EXPECT_EQ(ExpandPathMacros("{resources}\\HTML\\a.html"), GetExeFolder() + "Resources/HTML/a.html");

    MakeRoots({{0, {}}});
    TECResourceManager design;
    Configure(design);
    // Placeholders are shared by the process: configuring the second manager moved {App} from the
    // program folder to the project folder.
    EXPECT_EQ(ExpandPathMacros("{App}\\x.txt"), m_project + "x.txt");
}

// The manager keeps one object per picture and counts its users. Each successful
// GetPictureResource needs one ReleaseResource.
TEST_F(ResourceManagerTest, PictureResourcesAreSharedIgnoringCase)
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    MakeRoots({{3, {{"Skins/a.png", EncodeImage(image, "PNG")}, {"broken.png", "these bytes are no picture"}}}});
    TECResourceManager manager;
    Configure(manager);

    TECPictureResource* first = manager.GetPictureResource("Skins\\a.png");
    ASSERT_NE(first, nullptr);
    TECPictureResource* second = manager.GetPictureResource("SKINS/A.PNG");
    // Same address, not just equal content: separators and letter case do not lead to a second
    // entry.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->RefCount, 2);
    EXPECT_EQ(first->Picture.Kind(), TECGraphicKind::PNG);
    // StreamSize is the length of the stored file, not of the decoded pixels. Encoding the same
    // image again gives the number to compare with.
    EXPECT_EQ(first->StreamSize, EncodeImage(image, "PNG").size());
    EXPECT_EQ(manager.ResourceCount(), 1);
    manager.ReleaseResource(first);
    // The first release only lowers the count from 2 to 1, and the object stays usable through the
    // other pointer. The entry disappears with the second release.
    EXPECT_EQ(manager.ResourceCount(), 1);
    EXPECT_EQ(second->RefCount, 1);
    manager.ReleaseResource(second);
    EXPECT_EQ(manager.ResourceCount(), 0);

    EXPECT_EQ(manager.GetPictureResource("Broken.PNG"), nullptr);
    // The file exists but cannot be decoded, and the warning repeats the requested spelling
    // instead of the stored one. No entry is left behind, as the next check shows.
    EXPECT_EQ(m_warnings, QStringList{"Resource Broken.PNG is empty."});
    EXPECT_EQ(manager.ResourceCount(), 0);

    // A missing picture is silent unless, in design mode, styles are loaded.
    m_warnings.clear();
    EXPECT_EQ(manager.GetPictureResource("none.png"), nullptr);
    EXPECT_TRUE(m_warnings.isEmpty());
    // Puts a style straight into the fake registry without loading a design. One existing style is
    // enough to make missing pictures worth a warning in design mode.
    m_registry.FindStyleData("button", "OK", true);
    EXPECT_EQ(manager.GetPictureResource("none.png"), nullptr);
    EXPECT_EQ(m_warnings, QStringList{"Resource none.png not found."});
    manager.SetDesignMode(false);
    m_warnings.clear();
    EXPECT_EQ(manager.GetPictureResource("none.png"), nullptr);
    EXPECT_TRUE(m_warnings.isEmpty());
}

// A picture's bitmap is built at the first GetBitmap call, from the key colour and the opaque flag
// given there, and is then kept. The mask comes out of the same step, so GetMask is read after
// GetBitmap.
TEST_F(ResourceManagerTest, GetBitmapMasksTheTransparentColourOnce)
{
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 255)); // magenta
    image.setPixel(1, 0, qRgb(255, 0, 0));
    // Differs from the key by one step of blue, which shows that the match is exact and has no
    // tolerance.
    image.setPixel(2, 0, qRgb(255, 0, 254)); // almost magenta
    QImage alpha(1, 1, QImage::Format_ARGB32);
    alpha.setPixel(0, 0, qRgba(200, 100, 50, 128));
    MakeRoots({{0, {{"key.bmp", EncodeImage(image, "BMP")}, {"key.png", EncodeImage(image, "PNG")},
                    {"alpha.png", EncodeImage(alpha, "PNG")}, {"alpha2.png", EncodeImage(alpha, "PNG")}}}});
    TECResourceManager manager;
    Configure(manager);

    // Red and blue are both FF, so the value means magenta in either byte order.
    constexpr uint32_t kMagenta = 0x00FF00FF;
    for (const char* name : {"key.bmp", "key.png"}) {
        TECPictureResource* picture = manager.GetPictureResource(name);
        ASSERT_NE(picture, nullptr) << name;
        const QImage& bitmap = picture->GetBitmap(kMagenta, false);
        const QImage& mask = picture->GetMask();
        // Pixels of the key colour turn white in the bitmap and black in the mask. All others keep
        // their colour and are white in the mask.
        EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 255, 255)) << name;
        EXPECT_EQ(bitmap.pixel(1, 0), qRgb(255, 0, 0)) << name;
        EXPECT_EQ(bitmap.pixel(2, 0), qRgb(255, 0, 254)) << name;
        EXPECT_EQ(mask.pixel(0, 0), qRgb(0, 0, 0)) << name;
        EXPECT_EQ(mask.pixel(1, 0), qRgb(255, 255, 255)) << name;
        EXPECT_EQ(mask.pixel(2, 0), qRgb(255, 255, 255)) << name;
        // Later calls return the same bitmap whatever they ask for.
        const QImage& again = picture->GetBitmap(0x000000FF, true);
        EXPECT_EQ(&again, &bitmap);
        EXPECT_EQ(again.pixel(1, 0), qRgb(255, 0, 0));
        // Released only at the end of the pass, since the references above belong to the picture.
        manager.ReleaseResource(picture);
    }

    // An alpha PNG is drawn on white, or as an opaque copy.
    const auto blend = [](int s) { return (s * 128 + 255 + 127 * 255) >> 8; };
    TECPictureResource* blended = manager.GetPictureResource("alpha.png");
    ASSERT_NE(blended, nullptr);
    EXPECT_EQ(blended->GetBitmap(kNoColor, false).pixel(0, 0), qRgb(blend(200), blend(100), blend(50)));
    // Without a key colour there is no mask, and GetMask gives a null image.
    EXPECT_TRUE(blended->GetMask().isNull());
    // The same image under a second name: the first call fixes a picture's bitmap, so one picture
    // could not show both results.
    TECPictureResource* opaque = manager.GetPictureResource("alpha2.png");
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->GetBitmap(kNoColor, true).pixel(0, 0), qRgb(200, 100, 50));
}

// Nearly every element serves a check in the reload test: "OK" and "ok" are one style read twice,
// Label has a capital letter and an already converted colour, one element has no style attribute,
// and "widget" is a kind the fake registry does not know. Changing an element changes the counts
// and messages expected there.
const QByteArray kLowDesign = R"(<?xml version="1.0" encoding="UTF-8"?>
<design>
  <!-- skins of the demo lab -->
  <button style="OK" color="#FF0000"/>
  <Label style="Title" color="$0000FF00"/>
  <resource_manager_config>
    <button_state_ids up="Normal" disabled="Grey"/>
  </resource_manager_config>
  <panel_without_style color="#000000"/>
  <widget style="X"/>
  <button style="ok" color="#00FF00"/>
</design>
)";

// Its one style name appears nowhere else, so finding it proves that this file was read.
const QByteArray kDataDesign = R"(<design><button style="FromData"/></design>)";

TEST_F(ResourceManagerTest, ReloadDesignCreatesStylesAndReportsElementsWithoutStyle)
{
    MakeRoots({{1, {{"Design.dat", kLowDesign}}}, {3, {{"Design.dat", kDataDesign}}}});
    TECResourceManager manager;
    Configure(manager);

    TCountingWidget window;
    auto* panel = new TCountingWidget(&window);
    // Nested two levels deep, to show that the notification reaches grandchildren and not only
    // direct children.
    auto* button = new TCountingWidget(panel);
    auto* label = new TCountingWidget(&window);
    TCountingWidget dialog;
    auto* edit = new TCountingWidget(&dialog);
    // Only this window is shown. The dialog stays hidden, yet its child has to be notified too.
    window.show();

    // The result tells whether a form list was found, not whether styles were read. No root holds
    // a Forms.dat here, so it is false although styles are loaded below.
    EXPECT_FALSE(manager.ReloadDesign());

    // The same style read twice is one object read twice; colours were converted first.
    TFakeStyle* ok = m_registry.Style("button", "OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->ReadCount, 2);
    // The second element wins, and its #00FF00 reaches the style as $0000FF00. The label's colour
    // was already written that way and passes unchanged.
    EXPECT_EQ(ok->Color, "$0000FF00");
    ASSERT_NE(m_registry.Style("label", "title"), nullptr);
    EXPECT_EQ(m_registry.Style("label", "title")->Color, "$0000FF00");
    EXPECT_TRUE(manager.HasStyle("Button", "ok"));
    // Styles were found in the resource roots: the data folder's design is not read.
    EXPECT_FALSE(manager.HasStyle("button", "FromData"));
    EXPECT_FALSE(manager.DataDesignFound());
    EXPECT_TRUE(m_registry.StylesLoaded);

    // Messages come in the order of the elements. Neither stops the loading: the second "ok"
    // button stands after both elements and was still read.
    EXPECT_EQ(m_reporter.Messages, (QStringList{"Node panel_without_style has no style attribute.",
                                                "Unknown style class: \"widget\" with style \"X\"."}));
    // The design renames only the "up" state (0) and the "disabled" state (8). States it does not
    // mention, such as 1 and 5, keep their built-in names.
    EXPECT_EQ(GetButtonStateName(0), "Normal");
    EXPECT_EQ(GetButtonStateName(1), "Focus");
    EXPECT_EQ(GetButtonStateName(5), "Down");
    EXPECT_EQ(GetButtonStateName(8), "Grey");

    for (TCountingWidget* widget : {panel, button, label, edit})
        EXPECT_EQ(widget->DesignChanged, 1);
    // Child widgets get the message; the top-level window itself does not.
    EXPECT_EQ(window.DesignChanged, 0);
}

TEST_F(ResourceManagerTest, TheDataFolderDesignIsReadWhenNoStylesCameFromTheResources)
{
    // This design configures the manager but brings no style, so the manager goes on to the data
    // folder. There the file lies in the language variant, root 4.
    MakeRoots({{0, {{"Design.dat", "<design><resource_manager_config/></design>"}}},
               {4, {{"Design.dat", kDataDesign}}}});
    TECResourceManager manager;
    Configure(manager);
    TCountingWidget window;
    auto* child = new TCountingWidget(&window);

    manager.ReloadDesign();
    EXPECT_TRUE(manager.HasStyle("button", "FromData"));
    EXPECT_TRUE(manager.DataDesignFound());
    EXPECT_EQ(child->DesignChanged, 1);

    // Once found there it is read at every reload, even when the resources bring styles.
    WriteFile(Root(0) + "Design.dat", kLowDesign);
    m_reporter.Messages.clear();
    manager.ReloadDesign();
    EXPECT_TRUE(manager.HasStyle("button", "OK"));
    EXPECT_TRUE(manager.HasStyle("button", "FromData"));
    EXPECT_EQ(child->DesignChanged, 2);

    // Nothing to read any more: the cleared styles still count as a change.
    QFile::remove(Root(0) + "Design.dat");
    QFile::remove(Root(4) + "Design.dat");
    manager.ReloadDesign();
    EXPECT_EQ(m_registry.StyleCount(), 0);
    // The flag given to the registry follows the outcome of the last reload, so with no styles
    // left it goes back to false.
    EXPECT_FALSE(m_registry.StylesLoaded);
    EXPECT_EQ(child->DesignChanged, 3);
}

TEST_F(ResourceManagerTest, DesignParseErrorsAreReportedAndLoadingGoesOn)
{
    // The button element is never closed, so parsing fails and root 0 contributes no style. That
    // lets the data folder's design be read as in the test before.
    MakeRoots({{0, {{"Design.dat", "<design><button style='A'>"}}}, {3, {{"Design.dat", kDataDesign}}}});
    TECResourceManager manager;
    Configure(manager);
    manager.ReloadDesign();
    ASSERT_EQ(m_reporter.Messages.size(), 1);
    // Only the beginning is compared, as the rest is the parser's own text. The message names the
    // root with its trailing slash, which is why a full stop follows directly after it.
    EXPECT_TRUE(m_reporter.Messages[0].startsWith(
        "Parse error in design config file Design.dat from " + m_project + ". Message: "))
        << m_reporter.Messages[0].toStdString();
    EXPECT_TRUE(manager.HasStyle("button", "FromData"));
}

// Forms are searched in another order than single resources: a resource root, then the program
// folder, then the data folder and last its language variant. Only the first file found is used;
// lists are not merged.
TEST_F(ResourceManagerTest, FormsAreTakenFromTheFirstRootInTheirOrder)
{
    // Builds a list of four elements of which two count. The form with an empty name and the
    // foreign element are skipped, and "Form" with a capital letter is accepted. The tag carries
    // the root number, so the result shows which file was read.
    const auto forms = [](const char* tag) -> QByteArray {
        return QByteArray(R"(<FormConfig><form name="TMainForm" tag=")") + tag +
               R"("/><form name=""/><Form name="TCartPage" tag=")" + tag + R"("/><other name="X"/></FormConfig>)";
    };
    struct TCase {
        std::vector<int> Roots; // roots holding a Forms.dat
        int Expected;
    };
    const std::vector<TCase> cases = {
        {{0, 1, 3, 4}, 1}, {{0, 2, 3, 4}, 2}, {{0, 3, 4}, 0}, {{3, 4}, 3}, {{4}, 4}};
    for (const TCase& c : cases) {
        // A folder of its own for each case keeps the files of the former case out of the search.
        QTemporaryDir dir;
        m_project = dir.path() + "/project/";
        std::map<int, QMap<QString, QByteArray>> files;
        // An extra file in every root makes all five exist in every case, so the cases differ only
        // in where Forms.dat lies.
        for (int root = 0; root < 5; ++root)
            files[root].insert("readme.txt", "x");
        for (int root : c.Roots)
            files[root].insert("Forms.dat", forms(QByteArray::number(root)));
        MakeRoots(files);
        TECResourceManager manager;
        Configure(manager);
        // Assigning a fresh value clears the records but keeps the address that SetFormLayoutList
        // was given.
        m_forms = TFakeForms();
        EXPECT_TRUE(manager.ReloadDesign());
        EXPECT_EQ(m_forms.NewListCount, 1);
        EXPECT_EQ(m_forms.Names, (QStringList{"TMainForm", "TCartPage"}));
        // The list is made of the expected tag twice, once for each accepted form.
        EXPECT_EQ(m_forms.Tags, (QStringList(2, QString::number(c.Expected)))) << c.Expected;
        EXPECT_EQ(manager.GetFormsRoot(), Root(c.Expected));
    }

    // A Forms.dat that does not parse reaches the caller.
    m_project = m_dir.path() + "/project/";
    // Points at the fixture's own folder again, because the folders of the cases are gone. Design
    // errors are only reported, whereas an unreadable form list is raised to the caller.
    WriteFile(Root(4) + "Forms.dat", "<FormConfig><form>");
    TECResourceManager manager;
    Configure(manager);
    EXPECT_THROW(manager.ReloadDesign(), std::exception);
}

TEST_F(ResourceManagerTest, RootChangesReloadTheDesignWhileLoadingIsEnabled)
{
    MakeRoots({{2, {{"Design.dat", kDataDesign}}}});
    TECResourceManager manager;
    // Without a language root 2 is not searched, so its design stays out of reach at first.
    Configure(manager, "");
    EXPECT_FALSE(manager.HasStyle("button", "FromData"));
    SetDesignLoadingEnabled(true);
    // No ReloadDesign is called here: with loading enabled, changing the language resolves the
    // roots and reads the design by itself.
    manager.SetLanguageExt("deu");
    EXPECT_TRUE(manager.HasStyle("button", "FromData"));
}

TEST_F(ResourceManagerTest, TextsAreTranslatedByTheCallbackOrWidened)
{
    TECResourceManager manager;
    // The literal is split because an "e" directly after \xDF would be taken as a further hex
    // digit. The bytes FC and DF are read as single-byte characters, while text from WideToUtf8 in
    // the next check comes back as the letters it was made from.
    EXPECT_EQ(manager.TranslateText("Gr\xFC\xDF" "e"), QString::fromUtf8("Grüße"));
    EXPECT_EQ(manager.TranslateText(WideToUtf8(QString::fromUtf8("Αβ"))), QString::fromUtf8("Αβ"));
    // Once a callback is set, its result is used in place of the plain conversion.
    manager.OnTranslate = [](const QByteArray& text) -> QString { return "<" + QString::fromLatin1(text) + ">"; };
    EXPECT_EQ(manager.TranslateText("key"), "<key>");
}

// Decodes from an enciphered archive entry whose name is asked for in another letter case.
TEST_F(ResourceManagerTest, GPBitmapsAreDecodedFromTheResource)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    MakeRoots({{1, {{"Masks/m.png", EncodeImage(image, "PNG")}}}});
    TECResourceManager manager;
    Configure(manager);
    const QImage bitmap = manager.GetGPBitmap("masks\\M.png");
    EXPECT_EQ(bitmap.size(), QSize(4, 3));
    EXPECT_EQ(bitmap.pixel(1, 1), qRgb(0, 0, 255));
    // Unlike GetPictureResource, which gives null, this call raises an error for a missing
    // picture.
    EXPECT_THROW(manager.GetGPBitmap("masks\\none.png"), EResourceNotFoundException);
}

TEST_F(ResourceManagerTest, TheWrapperForwardsToTheProcessWideManager)
{
    TECResourceManager& manager = GetResourceManager();
    TECResManWrapper wrapper;
    EXPECT_FALSE(manager.DesignMode());
    // Set by name through Qt's property system. A name the class does not declare would only
    // create a dynamic property on the wrapper, so the manager itself is asked for the values
    // afterwards.
    wrapper.setProperty("DesignFile", QStringLiteral("Design.dat"));
    wrapper.setProperty("DataFolder", QStringLiteral("Data"));
    wrapper.setProperty("ResourceFile", QStringLiteral("Resources"));
    EXPECT_EQ(manager.DesignFile(), "Design.dat");
    EXPECT_EQ(wrapper.property("ResourceFile").toString(), "Resources");
    EXPECT_EQ(manager.Root(0), GetExeFolder());
    // The roots are resolved although nothing here calls ResolveRoots.
    EXPECT_TRUE(manager.RootsResolved());
}

TEST_F(ResourceManagerTest, TheDemoLabsDesignAndFormsReadWithoutErrors)
{
    // The shipped data folder sits beside the tests' fixtures in the source tree.
    const QString data = test::DemoDataPath() + "/";
    // QFile::copy creates no folders, so the data folder has to exist first.
    QDir().mkpath(Root(3));
    for (const char* name : {"Design.dat", "Forms.dat"})
        ASSERT_TRUE(QFile::copy(data + name, Root(3) + name)) << name;
    // Every kind the program registers: the demo design styles each of them.
    m_registry.Kinds = {"font", "button", "label", "panel", "splitter", "progress", "table", "list_box",
                        "combo_box", "check_box", "radio_button", "edit", "memo", "tree_view", "check_list_box",
                        "area_thumb_view", "html_viewer", "photobook_gauge", "imageview", "product_designer"};
    TECResourceManager manager;
    Configure(manager);
    EXPECT_TRUE(manager.ReloadDesign());
    // Prints all messages on failure, so one run shows every element that the design got wrong.
    EXPECT_TRUE(m_reporter.Messages.isEmpty()) << m_reporter.Messages.join("; ").toStdString();
    EXPECT_TRUE(manager.HasStyle("button", "Green"));
    EXPECT_TRUE(manager.HasStyle("font", "Standard"));
    EXPECT_EQ(m_registry.Style("font", "Header")->Color, "$0028231F");
    // Every form of the file arrives, in the file's order: the main window's and the folder view's
    // group headers first.
    QFile forms(data + "Forms.dat");
    ASSERT_TRUE(forms.open(QIODevice::ReadOnly));
    // Counts the raw text "<form " with its blank as a check that does not depend on the parser.
    // It holds as long as the file writes the tag in lower case and gives each form a name.
    EXPECT_EQ(m_forms.Names.size(), forms.readAll().count("<form "));
    EXPECT_EQ(m_forms.Names.mid(0, 2), (QStringList{"TMainForm", "TGroupHeaderFrame"}));

    // The installation's archive password ships in Install.cfg.
    SetInstallConfigFileForTests(data + "Install.cfg");
    EXPECT_EQ(GetInstallConfigValue("ResourceArchivePassword"), QString::fromLatin1(kArchivePassword));
    SetInstallConfigFileForTests({});
}

} // namespace
} // namespace woc
