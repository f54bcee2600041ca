// A photo book made from another program's definition file, with a fake editor.

#include "app/catalogue/photobook_generation.h"
#include "app/catalogue/product_item.h"
#include "app/core/external_photobook_definition.h"
#include "app/core/woc_app.h"
#include "foundation/files/path_macros.h"
#include "foundation/xml/xml_doc.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace woc {
namespace {

// Records each wizard call as one line of text in a list that belongs to the fake editor, so a
// test can compare a whole book run with one expected list, where order and absent calls count
// too. A run starts from definition XML written to a temporary directory, passes through the
// reader and the checks, and ends in this log or in the recorded dialogs. The list is held by
// pointer and must outlive the input.
class TFakeInput : public IBookWizardInput {
public:
    explicit TFakeInput(QStringList* log) : m_log(log) {}
    void SetLayoutMode(int32_t mode) override { *m_log << QStringLiteral("mode %1").arg(mode); }
    void SetPageLayout(int32_t number) override { *m_log << QStringLiteral("layout %1").arg(number); }
    void SetCoverText(const QByteArray& text) override { *m_log << QStringLiteral("text ") + QString::fromUtf8(text); }
    // Keeps only the part after the last slash, so the changing temporary directory stays out of
    // the log. An empty path still writes a line, which then ends after the prefix.
    void SetCoverBackground(const QString& f) override { *m_log << QStringLiteral("cover bg ") + f.section(u'/', -1); }
    void SetPageBackground(const QString& f) override { *m_log << QStringLiteral("page bg ") + f.section(u'/', -1); }
    void SetCoverPicture(const QString& f) override { *m_log << QStringLiteral("cover ") + f.section(u'/', -1); }
    void SetCoverPage(int index) override { *m_log << QStringLiteral("cover page %1").arg(index); }
    void SetPictureSize(int32_t size) override { *m_log << QStringLiteral("size %1").arg(size); }
    // Logs the number of pictures only, so a test on the log says nothing about their names or
    // order.
    void SetPictures(const QStringList& files) override { *m_log << QStringLiteral("pictures %1").arg(files.size()); }
    void CreateBook() override { *m_log << QStringLiteral("create"); }

private:
    QStringList* m_log;
};

// Plays the editor with plain public fields, which a test sets before the run and reads after it.
// The first entry of each list has a role of its own: the checks fall back to it when a definition
// names an unknown mask, colour or layout.
class TFakeEditor : public IPhotoBookEditor {
public:
    void InitActiveProduct(const QByteArray& fullId) override { Log << QStringLiteral("product ") + fullId; }
    void EnsureDataModule() override {}
    bool AutoWizardSwitch() const override { return Switch; }
    void SetAutoWizardSwitch(bool on) override { Switch = on; }
    bool HasPictureMaskList() const override { return true; }
    QStringList PictureMaskNames() const override { return Masks; }
    QString CurrentMaskName() const override { return CurrentMask; }
    void SetCurrentMask(const QString& name) override { CurrentMask = name; }
    bool IsCoverEditable() const override { return false; }
    QList<QByteArray> CoverPageColorIds() const override { return Colors; }
    QList<int32_t> PageLayoutNumbers() const override { return Layouts; }
    // Changes goes up here and down in EndDocumentChange, so 0 after a run means that every begun
    // change was ended, also when the wizard threw.
    bool BeginDocumentChange() override
    {
        ++Changes;
        return true;
    }
    void EndDocumentChange() override { --Changes; }
    std::unique_ptr<IBookWizardInput> NewWizardInput() override
    {
        // Throws before an input exists, so a failing run logs none of the wizard calls.
        if (FailInWizard)
            throw std::runtime_error("wizard failed");
        return std::make_unique<TFakeInput>(&Log);
    }
    void FinishGeneratedBook() override { Log << QStringLiteral("finished"); }

    QStringList Masks = {QStringLiteral("Soft edge"), QStringLiteral("Oval")};
    QString CurrentMask;
    // The last two entries differ only in case. A definition with "blue" must give index 2, the
    // entry with the same spelling; a search that ignores case and stops at the first hit would
    // give 1.
    QList<QByteArray> Colors = {"Red", "Blue", "blue"};
    QList<int32_t> Layouts = {3, 7, 12};
    bool Switch = true;
    bool FailInWizard = false;
    int Changes = 0;
    QStringList Log;
};

// The default child A4 is the second product on purpose of the fallback case: an unknown format in
// this group must become Books.A4, while taking the first product would give Books.A5.
const QByteArray kBooks = R"(<productsdef version="1.0">
  <group id="Books" edit="books">
    <subgroup name="Format" defchild="A4"/>
    <product id="A5"/>
    <product id="A4"/>
  </group>
</productsdef>)";

// Gives each test its own directory, catalogue, editor and list of shown dialogs. Nothing is shown
// on screen, as the dialog callback only records.
class PhotobookGenerationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QString folder;
        // The macro has to point into the temporary directory before a definition is checked,
        // because background names are looked up below data/Images/Backgrounds.
        RegisterPathMacro(folder, QStringLiteral("{Data}"), m_dir.path() + QStringLiteral("/data"));
        QDir().mkpath(m_dir.path() + QStringLiteral("/data/Images/Backgrounds"));
        Touch(QStringLiteral("data/Images/Backgrounds/Linen.jpg"));
        Touch(QStringLiteral("data/Images/Backgrounds/Paper.jpg"));
        Touch(QStringLiteral("secret.jpg"));
        // These files stay empty. The checks accept them all the same, so it is their existence
        // that counts and not their content.
        for (const char* name : {"cover.jpg", "day1.jpg", "day2.jpg"})
            Touch(QString::fromLatin1(name));
        auto document = TXMLDocument::Parse(kBooks);
        std::unique_ptr<TProductItemList> list = ReadProductsDocument(*document, QStringLiteral("test"));
        // Ownership moves to the application: release() gives the list up, and the deleter passed
        // along frees it, so it is deleted once.
        app.Products = TOwnedPtr<TProductItemList>(list.release(), [](TProductItemList* l) { delete l; });
        app.PhotoBookEditor = &editor;
        // Stands in for the message box. Text and kind are appended together, so the same index in
        // shown and kinds means the same dialog as long as neither list is cleared alone.
        app.DialogCallback = [this](const QByteArray& text, const TMessageDialogParams& params) {
            shown << QString::fromUtf8(text);
            kinds.push_back(params.Kind);
            return 1;
        };
    }
    // Path macros are shared by the whole process; left in place, they would lead later tests to a
    // directory that has been removed.
    void TearDown() override { ClearPathMacros(); }

    // Opening for writing creates the file but not its folder, which must exist already. A failed
    // assertion leaves only this helper, and the calling test goes on.
    void Touch(const QString& name)
    {
        QFile f(m_dir.path() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString File(const QString& name) const { return m_dir.path() + u'/' + name; }
    // Writes the XML with $DIR replaced by the temporary directory. Each call overwrites the same
    // definition.xml, so a definition has to be used before the next one is written. The file
    // object closes on return, so the caller reads complete content.
    QString WriteDefinition(const QByteArray& xml)
    {
        QByteArray text = xml;
        text.replace("$DIR", m_dir.path().toUtf8());
        const QString path = File(QStringLiteral("definition.xml"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
    TExternalPhotobookDefinition Definition(const QByteArray& xml)
    {
        TExternalPhotobookDefinition d;
        d.LoadFromFile(WriteDefinition(xml));
        return d;
    }

    QTemporaryDir m_dir;
    TWOCApp app;
    TFakeEditor editor;
    QStringList shown;
    std::vector<uint8_t> kinds;
};

// The reader takes values as they stand and does not check them: Books.A4x comes back unchanged
// although no such product is in the catalogue. Replacing is the work of the checks in the next
// test.
TEST_F(PhotobookGenerationTest, ReaderTakesEveryValue)
{
    TExternalPhotobookDefinition d;
    d.LoadFromFile(test::FixturePath(QStringLiteral("photobook_generation/holiday_book.xml")));
    EXPECT_EQ(d.FormatId, "Books.A4x");
    EXPECT_EQ(d.DecoEffectId, "Soft edge");
    EXPECT_EQ(d.LayoutSize, 1);
    EXPECT_EQ(d.LayoutNumber, 7);
    EXPECT_EQ(d.LayoutMode, 0);
    EXPECT_EQ(d.CoverColor, "Blue");
    EXPECT_EQ(d.CoverBackground, QStringLiteral("Linen.jpg"));
    EXPECT_EQ(d.CoverText, "Summer at the lake");
    EXPECT_EQ(d.CoverFile, QStringLiteral("cover.jpg"));
    EXPECT_EQ(d.InnerBackground, QStringLiteral("Paper.jpg"));
    EXPECT_EQ(d.InnerFiles.size(), 4);

    struct Case {
        const char* xml;
        int size;
        int number;
        int mode;
        const char* format;
    };
    // A layout is either a word or a number. "LARGE" gives size 2 and number -1, "12" gives size 1
    // and number 12. Without layout_mode the mode is 1. The case of words and of the root name
    // does not matter. Under a foreign root nothing is read, so the number stays 0 and not -1.
    const Case cases[] = {
        {R"(<PhotoBook_Generation format_id="Books.A4" layout="LARGE" layout_mode="auto"/>)", 2, -1, 1, "Books.A4"},
        {R"(<photobook_generation layout="small" layout_mode="STATIC"/>)", 0, -1, 0, ""},
        {R"(<photobook_generation layout="12"/>)", 1, 12, 1, ""},
        {R"(<other format_id="Books.A4" layout="large"/>)", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const TExternalPhotobookDefinition e = Definition(c.xml);
        EXPECT_EQ(e.LayoutSize, c.size);
        EXPECT_EQ(e.LayoutNumber, c.number);
        EXPECT_EQ(e.LayoutMode, c.mode);
        EXPECT_EQ(e.FormatId, QByteArray(c.format));
    }
}

// Both checks change the definition in place and add to one report. Each case therefore looks at
// the report and at the values the definition holds afterwards.
TEST_F(PhotobookGenerationTest, ChecksReportWhatIsReplaced)
{
    struct Case {
        const char* name;
        QByteArray xml;
        QStringList lines; // without the frame
        QByteArray format;
        int layout;
    };
    // The order of the expected lines is fixed and is not the order of the XML: missing inner
    // pages come before a missing cover picture, although the cover stands first. A valid id keeps
    // its own spelling, as books.a4 shows. Layout 5 in static mode becomes 3, the first layout of
    // the fake editor.
    const Case cases[] = {
        {"all valid",
         R"(<photobook_generation format_id="books.a4" deco_effect_id="oval" layout="12" layout_mode="Static">
              <cover color="RED" background="Linen.jpg"><file name="$DIR/cover.jpg"/></cover>
              <inner_pages background="Paper.jpg"><file name="$DIR/day1.jpg"/></inner_pages></photobook_generation>)",
         {}, "books.a4", 12},
        {"unknown format",
         R"(<photobook_generation format_id="Books.A4x" deco_effect_id="Oval" layout_mode="auto"><cover color="Red"/></photobook_generation>)",
         {QStringLiteral("<li>Photobook format Books.A4x does not exist. Using Books.A4 instead.")}, "Books.A4", -1},
        {"missing files in order",
         R"(<photobook_generation format_id="Books.A5" deco_effect_id="Oval"><cover color="Red"><file name="$DIR/nocover.jpg"/></cover>
              <inner_pages><file name="$DIR/x1.jpg"/><file name="$DIR/day1.jpg"/><file name="$DIR/x2.jpg"/></inner_pages></photobook_generation>)",
         {QStringLiteral("<li>File $DIR/x1.jpg does not exist"), QStringLiteral("<li>File $DIR/x2.jpg does not exist"),
          QStringLiteral("<li>File $DIR/nocover.jpg does not exist")},
         "Books.A5", -1},
        {"layout falls back",
         R"(<photobook_generation format_id="Books.A5" deco_effect_id="Oval" layout="5" layout_mode="static"><cover color="Red"/></photobook_generation>)",
         {QStringLiteral("<li>Layout 5 does not exist. Using 3 instead.")}, "Books.A5", 3},
        {"decoration, colour and a background leaving its folder",
         R"(<photobook_generation format_id="Books.A5" deco_effect_id="&lt;b&gt;"><cover color="Green" background="../../secret.jpg"/></photobook_generation>)",
         {QStringLiteral("<li>DecoID &lt;b&gt; does not exist. Using Soft edge instead."),
          QStringLiteral("<li>File $DIR/data/Images/Backgrounds/../../secret.jpg does not exist"),
          QStringLiteral("<li>Cover color Green does not exist. Using Red instead.")},
         "Books.A5", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExternalPhotobookDefinition d = Definition(c.xml);
        QByteArray report;
        // The format is checked first, as in the other tests' full run a book needs its product
        // before its details. Two separate objects can do the work because all results travel in
        // the definition and the report.
        TPhotobookGeneration(app).CheckBookFormat(d, report);
        TPhotobookGeneration(app).CheckBookDefinition(d, report);
        // Without findings the report must be entirely empty, not an HTML frame around an empty
        // list.
        if (c.lines.isEmpty()) {
            EXPECT_TRUE(report.isEmpty()) << report.constData();
        } else {
            QString expected = QStringLiteral("<html><body><ul>") + c.lines.join(QString()) +
                               QStringLiteral("</ul></body></html>");
            // The placeholder is filled in after joining, with the same path that WriteDefinition
            // put into the XML.
            expected.replace(QStringLiteral("$DIR"), m_dir.path());
            EXPECT_EQ(QString::fromUtf8(report), expected);
        }
        EXPECT_EQ(d.FormatId, c.format);
        EXPECT_EQ(d.LayoutNumber, c.layout);
    }
}

TEST_F(PhotobookGenerationTest, ValidDefinitionMakesTheBookWithoutDialog)
{
    const QString path = WriteDefinition(
        R"(<photobook_generation format_id="Books.A4" deco_effect_id="Oval" layout="large" layout_mode="auto">
             <cover color="blue" background="Linen.jpg" cover_text="Lake"><file name="$DIR/cover.jpg"/></cover>
             <inner_pages><file name="$DIR/day1.jpg"/><file name="$DIR/day2.jpg"/></inner_pages></photobook_generation>)");
    TPhotobookGeneration(app).GenerateBook(path);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    // The definition's words arrive as numbers: auto is mode 1, large is size 2, blue is cover
    // page 2. The line for the page background ends empty because the definition names none, and
    // no layout line may appear in this automatic mode.
    EXPECT_EQ(editor.Log, (QStringList{QStringLiteral("product Books.A4"), QStringLiteral("mode 1"),
                                       QStringLiteral("text Lake"), QStringLiteral("cover bg Linen.jpg"),
                                       QStringLiteral("page bg "), QStringLiteral("cover cover.jpg"),
                                       QStringLiteral("cover page 2"), QStringLiteral("size 2"),
                                       QStringLiteral("pictures 2"), QStringLiteral("create"),
                                       QStringLiteral("finished")}));
    // Oval is the second mask, so this also shows that the named mask was taken and not the
    // fallback.
    EXPECT_EQ(editor.CurrentMask, QStringLiteral("Oval"));
    EXPECT_TRUE(editor.Switch);
    EXPECT_EQ(editor.Changes, 0);
}

// The XML parser turns the file name into a real tag, and the report must escape it again or the
// dialog would read it as markup. A missing file is only information: the book is made all the
// same.
TEST_F(PhotobookGenerationTest, ReportIsShownAsHtmlWithEscapedValues)
{
    const QString path = WriteDefinition(
        R"(<photobook_generation format_id="Books.A4" deco_effect_id="Oval"><cover color="Red"/>
             <inner_pages><file name="&lt;b&gt;"/></inner_pages></photobook_generation>)");
    TPhotobookGeneration(app).GenerateBook(path);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("<html><body><ul><li>File &lt;b&gt; does not exist</ul></body></html>"));
    EXPECT_EQ(kinds[0], mkInformation);
    EXPECT_TRUE(editor.Log.contains(QStringLiteral("create")));
}

// Each failure ends in one dialog, and GenerateBook lets no exception out to its caller.
TEST_F(PhotobookGenerationTest, FailuresCleanUpAndShowTheirError)
{
    // A format that neither exists nor has a group: no report, no book, the error shown.
    TPhotobookGeneration(app).GenerateBook(WriteDefinition(R"(<photobook_generation format_id="Cards.X"/>)"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0],
              QStringLiteral("The file cannot be opened because it has an unknown file format (Cards.X)."));
    EXPECT_EQ(kinds[0], mkError);
    EXPECT_TRUE(editor.Log.isEmpty());

    // A failing wizard: the document change is ended and the switch restored.
    shown.clear();
    // From here NewWizardInput throws a standard exception, whose text must reach the dialog
    // unchanged.
    editor.FailInWizard = true;
    TPhotobookGeneration(app).GenerateBook(WriteDefinition(R"(<photobook_generation format_id="Books.A4" deco_effect_id="Oval"><cover color="Red"/></photobook_generation>)"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("wizard failed")});
    EXPECT_EQ(editor.Changes, 0);
    EXPECT_TRUE(editor.Switch);

    // An unreadable file.
    shown.clear();
    TPhotobookGeneration(app).GenerateBook(File(QStringLiteral("no-such-definition.xml")));
    EXPECT_EQ(shown.size(), 1);
}

} // namespace
} // namespace woc
