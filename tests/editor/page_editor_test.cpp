// Page editors: the registry by class name, the order in which data and frame reach an editor,
// and a page that names an editor the program does not know.
#include "editor/photobook/page_editor.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace woc::test {
namespace {

// One log shared by the data factory, the editor and the frame below, so a single comparison can
// check the order of steps across all three. The static inside the function is built on first use
// and lives on between tests, which is why the fixture clears it.
QStringList& Calls()
{
    static QStringList calls;
    return calls;
}

class TSlideData : public TPageEditorData {
public:
    // The title comes from the node passed in, which is the editor_data element itself, not its
    // parent. The version argument has no influence here.
    void ReadXML(const TXMLNode& node, int64_t) override { Title = node.GetAttribute("title").toUtf8(); }
    // The parameter is const, so the child is added through a temporary copy of the node. This
    // relies on a copy standing for the same element of the document.
    void WriteXML(const TXMLNode& node) override { TXMLNode(node).AddChild("editor_data").SetAttribute("title", QString::fromUtf8(Title)); }
    QByteArray Title;
};

class TSlideEditor : public TPageEditor {
public:
    using TPageEditor::TPageEditor;
    // Hands back a factory, not an object. The lambda captures nothing, so it does not depend on
    // the editor's lifetime, and it logs when it runs, which shows whether SetData made data or
    // took what it was given.
    TDataFactory GetDataClass() const override
    {
        return [] {
            Calls() << QStringLiteral("data made");
            return std::make_shared<TSlideData>();
        };
    }
    // The text depends on TitleLabel, which the frame's ConnectEditor fills in. "missing" in the
    // log would mean that the editor was told of its frame before the controls were handed over.
    void FrameAssigned() override { Calls() << QStringLiteral("frame assigned, title label %1").arg(TitleLabel ? "set" : "missing"); }
    void DataAssigned() override
    {
        // The cast is unchecked, so data set on this editor has to be a TSlideData. Freshly made
        // data has an empty title and gives "data assigned: " with nothing after the blank, while
        // "none" stands for a null pointer.
        Calls() << QStringLiteral("data assigned: %1").arg(Data ? QString::fromUtf8(static_cast<TSlideData*>(Data.get())->Title) : "none");
    }
    // Borrowed from the frame, which owns the label as a child widget. Null until ConnectEditor
    // has run.
    QLabel* TitleLabel = nullptr;
};

class TSlideFrame : public TPageEditorFrame {
public:
    // The label gets the frame as its parent, so Qt deletes it together with the frame.
    explicit TSlideFrame(QWidget* owner) : TPageEditorFrame(owner, QStringLiteral("TSlideFrame")), m_title(new QLabel(this)) {}

protected:
    void ConnectEditor() override
    {
        Calls() << QStringLiteral("connect");
        // Unchecked cast: this frame class is registered together with TSlideEditor, and Editor()
        // must already be set when this runs.
        static_cast<TSlideEditor*>(Editor())->TitleLabel = m_title;
    }

private:
    QLabel* m_title;
};

// Registers the test's editor for one test and takes it away again.
class PageEditorTest : public ::testing::Test {
protected:
    PageEditorTest()
    {
        Calls().clear();
        // FindPageEditorClass and the page reader look in a registry that outlives the single
        // test, so the class is registered under its name here and has to be removed again in the
        // destructor.
        RegisterPageEditor<TSlideEditor, TSlideData, TSlideFrame>("TSlideEditor", "TSlideData");
    }
    // The last test already takes the name away itself, so this call also has to cope with a name
    // that is gone.
    ~PageEditorTest() override { UnregisterPageEditorClass("TSlideEditor"); }

    // Returns the text of the exception raised while the XML is read as a page, or an empty string
    // if nothing was raised. An empty string fails the callers' searches, so a read that wrongly
    // succeeds is noticed too.
    static std::string ReadError(const QByteArray& xml)
    {
        auto document = TXMLDocument::Parse(xml);
        TPageDef page(nullptr);
        int64_t version = 0;
        try {
            page.ReadXML(document->DocumentElement(), version);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
};

TEST(PageEditorRegistry, LooksUpIgnoringCaseAndRefusesATakenName)
{
    // A registry of its own keeps these entries out of the one the other tests share. The
    // factories can be null because nothing is created from the entries.
    TPageEditorRegistry registry;
    EXPECT_EQ(registry.Find("TSlideEditor"), nullptr); // nothing registered yet
    registry.Register({"TSlideEditor", nullptr, "TSlideData", nullptr, nullptr});
    registry.Register({"TOtherEditor", nullptr, {}, nullptr, nullptr});
    struct Case {
        const char* name;
        const char* found;
    } cases[] = {{"TSlideEditor", "TSlideEditor"}, {"tslideeditor", "TSlideEditor"}, {"TOTHEREDITOR", "TOtherEditor"},
                 {"TSlide", nullptr}, {"", nullptr}};
    for (const Case& c : cases) {
        const TPageEditorClass* found = registry.Find(c.name);
        // A QByteArray made from a null pointer is empty, so a miss on both sides compares equal
        // and hits and misses share one check. "TSlide" shows that the beginning of a name is not
        // enough.
        EXPECT_EQ(found ? found->Name : QByteArray(), QByteArray(c.found)) << c.name;
    }
    try {
        // Differs from the first entry in case alone, so the duplicate check has to ignore case
        // just as the lookup does.
        registry.Register({"TSLIDEEDITOR", nullptr, {}, nullptr, nullptr});
        FAIL() << "a taken name was registered";
    } catch (const EWOCException& e) {
        EXPECT_NE(std::string(e.what()).find("duplicate class name"), std::string::npos) << e.what();
    }
    EXPECT_EQ(registry.Count(), 2u);
    EXPECT_EQ(registry.Find("TSlideEditor")->DataClassName, "TSlideData"); // the first one stays
}

TEST_F(PageEditorTest, DataIsMadeBeforeDataAssignedAndControlsArriveBeforeTheFrame)
{
    TPageDef page(nullptr);
    const TPageEditorClass* editorClass = FindPageEditorClass("tslideEDITOR");
    ASSERT_NE(editorClass, nullptr);
    std::unique_ptr<TPageEditor> editor = editorClass->Create(&page);
    EXPECT_EQ(editor->Page, &page);

    // Null makes the editor call its own factory: the log gets "data made" and then "data
    // assigned: " with an empty title.
    editor->SetData(nullptr);
    ASSERT_NE(dynamic_cast<TSlideData*>(editor->Data.get()), nullptr);

    auto given = std::make_shared<TSlideData>();
    given->Title = "Holidays";
    // Data that is given is kept as the same shared object and the factory stays idle, so "data
    // made" appears once in the whole log.
    editor->SetData(given);
    EXPECT_EQ(editor->Data, given);

    // Declared after the editor and therefore destroyed before it, which deletes the child frame
    // while the editor it points to still exists.
    QWidget scrollBox;
    TPageEditorFrame* frame = CreatePageEditorFrame("TSlideEditor", &scrollBox, editor.get());
    EXPECT_EQ(frame->parent(), &scrollBox);
    EXPECT_EQ(frame->Editor(), editor.get());
    EXPECT_EQ(editor->Frame, frame);
    // TSlideFrame sets no size itself, so 320 by 240 has to come from its base class or from the
    // creation.
    EXPECT_EQ(frame->size(), QSize(320, 240));
    // The whole log is compared, so an extra or repeated call fails as well as a wrong order.
    // "connect" must stand before "frame assigned", or the title label would not be set yet.
    EXPECT_EQ(Calls(), (QStringList{"data made", "data assigned: ", "data assigned: Holidays", "connect",
                                    "frame assigned, title label set"}));
}

TEST_F(PageEditorTest, FramesOfOtherKindsAndUnknownEditorsAreRefused)
{
    TPageDef page(nullptr);
    std::unique_ptr<TPageEditor> editor = FindPageEditorClass("TSlideEditor")->Create(&page);
    QWidget plain;
    struct Case {
        const char* name;
        std::function<void()> run;
        // A fragment that has to occur somewhere in the message, so the rest of the wording may
        // change.
        const char* message;
    } cases[] = {
        {"plain widget as frame", [&] { editor->SetFrame(&plain); }, "TPESG"},
        {"no frame at all", [&] { editor->SetFrame(nullptr); }, "TPESG"},
        {"frame of an unknown editor", [&] { CreatePageEditorFrame("TMissingEditor", &plain, editor.get()); },
         "Unknown editor:TMissingEditor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "nothing raised";
        } catch (const EWOCException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The refused calls must leave nothing behind: no frame on the editor, and no half-made child
    // in the widget that the third case passed as owner.
    EXPECT_EQ(editor->Frame, nullptr);
    EXPECT_TRUE(plain.findChildren<TPageEditorFrame*>().isEmpty());
}

TEST_F(PageEditorTest, PagesReadTheirEditorDataThroughTheRegistry)
{
    // The class name is written in lower case on purpose: reading a page has to find the editor as
    // loosely as the registry does.
    auto document = TXMLDocument::Parse(R"(<page_def page_editor="tslideeditor"><editor_data title="Trip"/></page_def>)");
    TPageDef page(nullptr);
    int64_t version = 0;
    page.ReadXML(document->DocumentElement(), version);
    auto* data = dynamic_cast<TSlideData*>(page.EditorData.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Title, "Trip");

    EXPECT_NE(ReadError(R"(<page_def page_editor="TNoSuchEditor"><editor_data/></page_def>)")
                  .find("Can't find editor class for TNoSuchEditor"),
              std::string::npos);
    // An editor registered without a data class.
    RegisterPageEditorClass({"TBareEditor", nullptr, {}, nullptr, nullptr});
    // The text is kept in a variable so that the bare class can be taken away before the check.
    // ReadError catches the exception, so the removal below is reached.
    const std::string bare = ReadError(R"(<page_def page_editor="TBareEditor"><editor_data/></page_def>)");
    UnregisterPageEditorClass("TBareEditor");
    EXPECT_NE(bare.find("Can't find Data class for editorTBareEditor"), std::string::npos) << bare;
    // Once taken away, the name is unknown again.
    UnregisterPageEditorClass("TSlideEditor");
    EXPECT_EQ(FindPageEditorClass("TSlideEditor"), nullptr);
    EXPECT_NE(ReadError(R"(<page_def page_editor="TSlideEditor"><editor_data/></page_def>)").find("Can't find editor class"),
              std::string::npos);
}

} // namespace
} // namespace woc::test
