// The editor's activation when its page is shown, clearing and binding again, the may-leave
// query and the font check of a bound document.
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/modal_dialogs.h"
#include "app/core/woc_app.h"
#include "common/scripted_dialogs.h"
#include "fake_photobook_page.h"
#include "fake_template_views.h"
#include "scripted_editor.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

namespace woc::test {
namespace {

// One log shared by the fake designer, thumbs, page and views and by the action callback. Calls
// are kept as text in the order they come, so a test can check the order between different
// collaborators, not just that each was called.
struct TRecorder {
    QStringList Calls;
};

// Reports print area 0 and no current element. Detaching and selecting an area leave a line in the
// log, so an unexpected call would break the tests that compare the whole list.
class TFakeDesigner : public IEditorDesigner {
public:
    explicit TFakeDesigner(TRecorder& r) : m_r(r) {}
    int CurrentPrintAreaIndex() const override { return 0; }
    TGraphicDef* CurrentElementDef() const override { return nullptr; }
    bool CurrentElementIsPicture() const override { return false; }
    void DetachPage() override { m_r.Calls << QStringLiteral("detach"); }
    void SelectPrintArea(int index) override { m_r.Calls << QStringLiteral("select area %1").arg(index); }
    void RememberSelection(TEditingContext*) override {}
    void RestoreSelection() override {}

private:
    // A reference, so the recorder must outlive the designer. The fixture declares Recorder before
    // Editor, which owns this object.
    TRecorder& m_r;
};

// The count is fixed at construction and does not follow the document; SetUp passes 3 to match the
// three pages it inserts.
class TFakeThumbs : public IEditorPageThumbs {
public:
    TFakeThumbs(TRecorder& r, int count) : m_r(r), m_count(count) {}
    int Count() const override { return m_count; }
    void Rebuild(bool clear) override { m_r.Calls << QStringLiteral("rebuild %1").arg(clear ? 1 : 0); }
    void RefreshAll() override {}
    void Select(int index) override { m_r.Calls << QStringLiteral("thumb %1").arg(index); }
    void ClearStateImage(int) override {}

private:
    TRecorder& m_r;
    int m_count;
};

class PhotoBookActivationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but TearDown still runs, so TearDown has to
        // cope with an Editor that was not created yet.
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_program.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        // QTemporaryDir::path() has no trailing separator, so one is added. Directory and data
        // folder are both set before the roots are resolved from them.
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        // The application gets a plain pointer to a fixture member, which TearDown takes back
        // before the member is destroyed.
        App.Resources = &m_resources;
        App.WizardCanChangeFormat = false;
        // Turns an action into one line of the log: number 51 with the single argument "implicit"
        // becomes "action 51 implicit". Several arguments would be joined by commas.
        App.ActionCallback = [this](int32_t action, const QStringList& arguments) {
            Recorder.Calls << QStringLiteral("action %1 %2").arg(action).arg(arguments.join(u','));
            return true;
        };
        InstallScriptedDialogs(App, Asked, {1});
        Editor = std::make_unique<TScriptedEditor>(std::make_unique<TEditorApplication>(App));
        Editor->FDocument = std::make_unique<TPhotoBookDef>();
        for (int i = 0; i < 3; ++i) {
            auto page = std::make_unique<TPageDef>(Editor->FDocument.get());
            // InsertPage takes the page over and returns its index; -1 appends. The page is
            // fetched again by that index because the unique_ptr is empty after the move.
            TPageDef* raw = Editor->FDocument->Pages.GetItem(Editor->FDocument->InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            area->HSize = 254;
            area->VSize = 127;
            // Each page needs a print area here: activation passes over a cover that has none, and
            // AddLabel below puts its labels into area 0.
            raw->InsertPrintDef(std::move(area), -1);
        }
        Editor->FDesignerAttached = true;
        Editor->SetDesignerLink(std::make_unique<TFakeDesigner>(Recorder));
        Editor->SetPageThumbsLink(std::make_unique<TFakeThumbs>(Recorder, 3));
        // Limits what the fake views write to the log to these three lines, so that comparisons of
        // the whole list are not disturbed by their other work.
        Views.Only = QStringList{QStringLiteral("views 0"), QStringLiteral("views 1"), QStringLiteral("clear views")};
        Editor->SetTemplateViews(&Views);
        // Of the page's work only what a test names is recorded beside the other calls.
        Page.Only = QStringList{QStringLiteral("tree")};
        Editor->SetPage(&Page);

        m_productXml = TXMLDocument::Parse("<product id=\"BOOK\" name=\"Book\"/>");
        m_product = std::make_unique<TProductItem>(nullptr, 1, m_productXml->DocumentElement());
        // The active product is global state and holds a plain pointer to this fixture's item, so
        // it has to be reset before the next test.
        ActiveProductInfo().Product = m_product.get();
        ActiveProductInfo().NewDocument = true;
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order of declaration, so the resources and the product,
        // declared after Editor, would go before it. Resetting the editor here lets it go while
        // they still exist.
        Editor.reset();
        ActiveProductInfo().Product = nullptr;
        ActiveProductInfo().NewDocument = false;
        App.Resources = nullptr;
    }

    // Matches a whole line, arguments included, and says nothing about order or number of calls.
    // Tests that care about those compare the list itself.
    bool Called(const QString& call) const { return Recorder.Calls.contains(call); }

    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    TRecorder Recorder;
    // Page and Views keep the address of Recorder.Calls, so Recorder must stay declared before
    // them.
    TFakePhotoBookPage Page{&Recorder.Calls};
    TFakeTemplateViews Views{&Recorder.Calls};
    std::unique_ptr<TScriptedEditor> Editor;

private:
    QTemporaryDir m_program;
    TECResourceManager m_resources;
    // Declared before the product item that is built from its root element, so it is destroyed
    // after it.
    std::unique_ptr<TXMLDocument> m_productXml;
    std::unique_ptr<TProductItem> m_product;
};

TEST_F(PhotoBookActivationTest, FirstActivationStartsTheWizardByItselfForANewBook)
{
    Editor->SetAutoWizardSwitch(true);
    // Starts away from the cover, so that "thumb 0" in the log shows a selection made by the
    // activation.
    Editor->SetCurrentPageIndex(1);
    Editor->ActivateEditor();
    EXPECT_TRUE(Called("thumb 0"));
    EXPECT_TRUE(Called("action 51 implicit"));
    // The wizard saves the book it makes: auto-save waits for it.
    EXPECT_TRUE(Editor->AutoSaveTimer() == nullptr || !Editor->AutoSaveTimer()->isActive());
    // The picture views select several pictures exactly when the page's layout may be edited.
    const bool editable = Editor->FDocument->Pages.GetItem(1)->CanEditLayout(false);
    EXPECT_TRUE(Called(QStringLiteral("views %1").arg(editable ? 1 : 0)));

    // Only the first activation does this; later ones attach the tree and restart auto-save.
    Recorder.Calls.clear();
    Editor->ActivateEditor();
    // Comparing the whole list also proves that neither a thumb was selected nor the wizard
    // started a second time.
    EXPECT_EQ(Recorder.Calls, QStringList{QStringLiteral("tree")});
    ASSERT_NE(Editor->AutoSaveTimer(), nullptr);
    EXPECT_TRUE(Editor->AutoSaveTimer()->isActive());

    // While a wizard's modal window is open the tree stays with the wizard.
    Recorder.Calls.clear();
    QWidget wizard;
    // The stack of modal dialogs is global and now refers to a local widget. The pop must follow
    // before the widget goes out of scope, so nothing in between may leave the test early.
    PushModalDialog(&wizard);
    Editor->ActivateEditor();
    PopModalDialog();
    EXPECT_TRUE(Recorder.Calls.isEmpty());
}

TEST_F(PhotoBookActivationTest, TheWizardStaysWhenItMayChangeTheFormatOrTheBookIsSaved)
{
    // The wizard starts by itself with the values false, true, true, false, as in the test above.
    // Each row changes exactly one of them, so each condition is shown to be enough to hold the
    // wizard back.
    struct TCase {
        const char* name;
        bool canChangeFormat;
        bool newBook;
        bool autostart;
        bool madeByWizard;
    };
    // The book the wizard made stays marked until another document is bound: the last case.
    const TCase cases[] = {
        {"the wizard can change the format", true, true, true, false},
        {"a saved book", false, false, true, false},
        {"autostart off", false, true, false, false},
        {"made by the wizard", false, true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder.Calls.clear();
        // Set again for each row, because an activation that ran through would make the next one
        // count as a later one.
        Editor->FFirstShow = true;
        App.WizardCanChangeFormat = c.canChangeFormat;
        ActiveProductInfo().NewDocument = c.newBook;
        Editor->SetAutoWizardSwitch(c.autostart);
        if (c.madeByWizard)
            Editor->FinishGeneratedBook();
        // A timer left running by an earlier step would hide what this activation does: the third
        // row starts auto-save and the fourth expects it to be off.
        if (Editor->AutoSaveTimer())
            Editor->AutoSaveTimer()->stop();
        Editor->ActivateEditor();
        // Searches for a part of the line, so the action is found whatever its arguments are.
        EXPECT_FALSE(Recorder.Calls.filter(QStringLiteral("action 51")).size() > 0);
        EXPECT_TRUE(Called("thumb 0"));
        // Without the autostart switch nothing waits for the wizard.
        const bool autoSaving = Editor->AutoSaveTimer() && Editor->AutoSaveTimer()->isActive();
        // True for the third row alone. In the others auto-save stays off although no wizard was
        // started.
        EXPECT_EQ(autoSaving, !c.autostart);
    }
}

TEST_F(PhotoBookActivationTest, ACoverWithoutPrintAreasShowsTheFirstInnerPage)
{
    TPageDef* cover = Editor->FDocument->Pages.GetItem(0);
    // Deletes at index 0 until the list is empty, because the remaining areas move up after each
    // deletion.
    while (cover->PrintDefs.Count() > 0)
        cover->DeletePrintDef(0);
    Editor->ActivateEditor();
    EXPECT_TRUE(Called("thumb 1"));
    EXPECT_FALSE(Called("thumb 0"));
}

TEST_F(PhotoBookActivationTest, WithoutAPageStripTheFirstActivationWaits)
{
    Editor->SetPageThumbsLink(nullptr);
    Editor->SetAutoWizardSwitch(true);
    Editor->ActivateEditor();
    EXPECT_TRUE(Recorder.Calls.isEmpty());
    // The first-show work is still due, so an activation after a strip has been set can do it.
    EXPECT_TRUE(Editor->FFirstShow);
}

TEST_F(PhotoBookActivationTest, LeavingIsAllowedUnlessTheSaveQuestionIsCancelled)
{
    Editor->SetModified(true);
    int answer = 0;
    // The answer is captured by reference, so changing the variable changes the reply to the next
    // question. The second query must ask again, which shows that answering 0 does not settle the
    // change for good.
    Editor->OnAskSaveChanges = [&](int) { return answer; };
    EXPECT_TRUE(Editor->QueryLeaveAllowed());
    answer = 2;
    EXPECT_FALSE(Editor->QueryLeaveAllowed());
}

TEST_F(PhotoBookActivationTest, SaveAndCloseAsksOnceForAChangedDocument)
{
    int asked = 0;
    // Counts the questions and answers 1, which unlike 0 in the test above leaves no further
    // question for the same change.
    Editor->OnAskSaveChanges = [&](int) {
        ++asked;
        return 1;
    };
    Editor->SaveAndClose();
    EXPECT_EQ(asked, 0); // nothing changed
    Editor->SetModified(true);
    Editor->SaveAndClose();
    EXPECT_EQ(asked, 1);
    // The answer stands: the document that takes the page's place is not held up by another question.
    EXPECT_TRUE(Editor->QueryLeaveAllowed());
    EXPECT_EQ(asked, 1);
}

TEST_F(PhotoBookActivationTest, ClearingEmptiesTheViewsAndBindsTheProductAgain)
{
    Editor->Version = 2.0;
    Editor->OnLoadDocument = [this](TPhotoBookBase&) { Recorder.Calls << QStringLiteral("load"); };
    Editor->OnSetupView = [this] { Recorder.Calls << QStringLiteral("setup"); };
    Page.Only << QStringLiteral("zoom");
    // Any page but the first, so that the return to index 0 is visible.
    Editor->SetCurrentPageIndex(2);
    Editor->ClearEditor(false);
    EXPECT_EQ(Editor->GetCurrentPageIndex(), 0);
    const QStringList expected{QStringLiteral("clear views"), QStringLiteral("rebuild 1"), QStringLiteral("load"),
                               QStringLiteral("zoom")};
    // The filter keeps order and repetitions and drops the other lines, such as "tree". "setup" is
    // in the pattern though not expected, so a call to it would fail the comparison.
    EXPECT_EQ(Recorder.Calls.filter(QRegularExpression(QStringLiteral("^(clear|rebuild|load|setup|zoom)"))), expected);
    EXPECT_TRUE(Editor->FInitialized);
    // With the page frame bound the views are set up again.
    Recorder.Calls.clear();
    Editor->ClearEditor(true);
    EXPECT_TRUE(Called("setup"));
}

TEST_F(PhotoBookActivationTest, AReloadedCatalogueClearsABoundEditorAndRefreshesItsViews)
{
    ActiveProductInfo().ProductId.clear();
    // No product is active in this test, neither by id nor by pointer. The item itself still
    // belongs to the fixture.
    ActiveProductInfo().Product = nullptr;
    Editor->Version = 2.0;
    // Makes a hook that writes the given name to the log. The inner lambda copies just the
    // pointer, which is fine for the string literals passed here.
    const auto record = [this](const char* name) {
        return [this, name](TPhotoBookBase&) { Recorder.Calls << QString::fromLatin1(name); };
    };
    Editor->OnLoadDocument = record("load");
    Page.Only << QStringLiteral("formats") << QStringLiteral("price");
    Editor->OnTransferVisibility = record("transfer");
    // Anchored at both ends, so lines such as "rebuild 1" are left out of the comparison.
    const QRegularExpression steps(QStringLiteral("^(clear views|load|formats|price|transfer)$"));
    struct TCase {
        const char* name;
        bool initialized;
        int kind;
        QStringList expected;
    };
    const TCase cases[] = {
        {"not yet bound", false, 0, {QStringLiteral("price"), QStringLiteral("transfer")}},
        // The document bound again offers the transfers of its kind at once.
        {"bound", true, 0,
         {QStringLiteral("clear views"), QStringLiteral("load"), QStringLiteral("transfer"), QStringLiteral("price"),
          QStringLiteral("transfer")}},
        {"image formats changed", true, 4,
         {QStringLiteral("clear views"), QStringLiteral("load"), QStringLiteral("transfer"), QStringLiteral("formats"),
          QStringLiteral("price"), QStringLiteral("transfer")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder.Calls.clear();
        // Set by hand for each row, because clearing the editor leaves it initialized and would
        // carry over into the next one.
        Editor->FInitialized = c.initialized;
        EXPECT_TRUE(Editor->ProductDataChanged(nullptr, c.kind, false));
        EXPECT_EQ(Recorder.Calls.filter(steps), c.expected);
    }
}

// ---- Fonts ----

class DocumentFontsTest : public PhotoBookActivationTest {
protected:
    void SetUp() override
    {
        // Must come first: it creates the product and the editor that the following lines change.
        PhotoBookActivationTest::SetUp();
        // A photo book's texts may use the product's own font list.
        ActiveProductInfo().Product->EditKind = ekBooks;
        // The order of the list matters, since the first entry is the replacement when no page can
        // be asked. "Known" cannot be bold, which shows whether a replacement drops that style.
        AddFont("Arial", true, true);
        AddFont("Known", false, true);
        // "Other" is installed but not in the allowed list, and "Missing" is in neither, so both
        // reasons for a replacement can be tested.
        Editor->InstalledFonts = QStringList{QStringLiteral("Arial"), QStringLiteral("Known"), QStringLiteral("Other")};
    }
    void AddFont(const QByteArray& name, bool canBold, bool canItalic)
    {
        auto font = std::make_unique<TFontAttr>();
        font->Name = name;
        font->CanBold = canBold;
        font->CanItalic = canItalic;
        Editor->FPBFonts.Add(std::move(font));
    }
    TLabelDef* AddLabel(int page, const QByteArray& font, TFontStyles style)
    {
        TPrintDef* area = Editor->FDocument->Pages.GetItem(page)->PrintDefs.GetItem(0);
        auto label = std::make_unique<TLabelDef>(area);
        label->Font->SetName(font);
        label->Font->SetStyle(style);
        // The area owns the label; the returned pointer is valid as long as the document keeps it.
        return area->LabelDefs.GetItem(area->InsertLabelDef(std::move(label), -1));
    }
};

TEST_F(DocumentFontsTest, FontsOutsideTheListOrNotInstalledAreReplaced)
{
    TLabelDef* arial = AddLabel(0, "arial", fsBold);
    TLabelDef* missing = AddLabel(1, "Missing", fsBold | fsItalic);
    TLabelDef* other = AddLabel(2, "Other", fsBold);
    TLabelDef* known = AddLabel(2, "Known", fsBold);
    // Without a page to ask the first allowed font with its style switches replaces them.
    Editor->SetPage(nullptr);
    EXPECT_EQ(Editor->CheckDocumentFonts(), 0);
    // Found in the list despite the different case, and the spelling in the document is not
    // touched.
    EXPECT_EQ(arial->Font->GetName(), QByteArray("arial"));
    EXPECT_EQ(known->Font->GetName(), QByteArray("Known"));
    EXPECT_EQ(known->Font->GetStyle(), TFontStyles(fsBold)) << "an allowed font keeps its styles";
    EXPECT_EQ(missing->Font->GetName(), QByteArray("Arial"));
    // Arial allows both switches, so the replaced text keeps bold and italic.
    EXPECT_EQ(missing->Font->GetStyle(), TFontStyles(fsBold | fsItalic));
    EXPECT_EQ(other->Font->GetName(), QByteArray("Arial")) << "installed, but not allowed";
}

TEST_F(DocumentFontsTest, ThePagesAnswerReplacesWithItsStyleSwitchesAndNoAnswerStops)
{
    TLabelDef* missing = AddLabel(0, "Missing", fsBold | fsItalic);
    // Differs from the first label in case alone, to show that both end up in one question with
    // two texts.
    TLabelDef* missing2 = AddLabel(1, "MISSING", 0);
    TLabelDef* zed = AddLabel(2, "Zed", fsBold);
    Page.FontAnswer = QStringLiteral("Known");
    EXPECT_EQ(Editor->CheckDocumentFonts(), 0);
    // Last font first; the spellings of one font are one question with all its texts.
    EXPECT_EQ(Page.FontQuestions, (QStringList{QStringLiteral("Zed"), QStringLiteral("Missing")}));
    EXPECT_EQ(Page.FontTextCounts, (std::vector<size_t>{1, 2}));
    for (const TLabelDef* label : {missing, missing2, zed}) {
        EXPECT_EQ(label->Font->GetName(), QByteArray("Known"));
        EXPECT_FALSE(label->Font->GetStyle() & fsBold) << "Known has no bold";
    }
    EXPECT_TRUE(missing->Font->GetStyle() & fsItalic);

    // A user who chooses nothing stops the check; what is left stays as it is.
    TLabelDef* first = AddLabel(0, "Aaa", 0);
    TLabelDef* last = AddLabel(0, "Zzz", 0);
    Page.FontQuestions.clear();
    // An empty answer stands for a user who chooses nothing.
    Page.FontAnswer.clear();
    // The result tells the outcomes apart: 0 when the check ran through, 2 when the user stopped
    // it, and 1 when there is no document, as the next test shows.
    EXPECT_EQ(Editor->CheckDocumentFonts(), 2);
    EXPECT_EQ(Page.FontQuestions, QStringList{QStringLiteral("Zzz")});
    EXPECT_EQ(first->Font->GetName(), QByteArray("Aaa"));
    EXPECT_EQ(last->Font->GetName(), QByteArray("Zzz"));
}

TEST_F(DocumentFontsTest, NoDocumentOrNoFontList)
{
    TLabelDef* missing = AddLabel(0, "Missing", 0);
    Editor->FPBFonts.Clear();
    EXPECT_EQ(Editor->CheckDocumentFonts(), 0);
    EXPECT_EQ(missing->Font->GetName(), QByteArray("Missing")) << "nothing to replace it by";
    // The labels go with the document, so the pointer taken above must not be used after this
    // line.
    Editor->FDocument.reset();
    EXPECT_EQ(Editor->CheckDocumentFonts(), 1);
}

} // namespace
} // namespace woc::test
