// The prints page's option panels offscreen on the demo design, over a small catalogue whose
// prints group asks for every panel (its ids are those the wizard fixture has articles for): the bulk quantity field and "OK", the stacking order and the
// separators, the paper type choices, the album flag, the index print and the image DVD.
#include "ui/products/prints/prints_option_panels.h"

#include "ui/pages/small_dialogs.h"

#include "app/cart/managed_cart_items.h"
#include "app/cart/print_items.h"
#include "app/catalogue/active_product.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "prints_wizard_fixture.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QTest>

namespace woc::test {
namespace {

// Each test drives one set of option panels against a host that only counts its callbacks and
// keeps the messages it gets. A test puts prints into the cart, calls Enter, works the controls
// and then checks the cart, the host's counters and the messages. The product under test is held
// twice, in the host and as the global current product, and the two have to agree. Messages are
// posted, so a test has to send the host's posted events before it looks at them.
const QByteArray kPanelsCatalogue = R"(<productsdef version="1.0">
  <group id="Prints" edit="prints" dispname="Print" dispname_pl="Prints" show_kandrosa_controls="true"
         indexprint="true" supports_paper_type_selection="true" backend_img_opt_support="all" default_bio="true">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15">
      <subgroup name="PaperType" defchild="glossy"/>
      <item id="glossy" dispname="Glossy"/>
      <item id="matt" dispname="Matt"/>
      <item id="silk" dispname=""/>
    </product>
    <product id="Four" dispname="10 x 13"/>
    <product id="Odd" dispname="Old" hidden="true"/>
    <product id="Pano" dispname="Image DVD" cart_item_class="TImageDVDCartItemData"/>
  </group>
  <group id="Matte" edit="prints" dispname="Matte print" dispname_pl="Matte prints">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15 matte"/>
  </group>
</productsdef>)";

// Plays the page around the panels. It is a widget so that it can be both the panels' parent and
// the window that receives their notices.
class TPanelsHost : public QWidget, public IPrintsPanelsHost {
public:
    TWOCApp* App = nullptr;
    TProductItem* Product = nullptr;
    int MaxQuantity = 999;
    int Refreshes = 0, CartChanges = 0, PriceUpdates = 0;
    // Message number and WParam in order of arrival. Tests compare the whole list, so an extra or
    // repeated message fails them too.
    std::vector<std::pair<int, intptr_t>> Messages;

    TProductItem* PanelsProduct() const override { return Product; }
    int32_t PanelsMaxQuantity() const override { return MaxQuantity; }
    // The argument is dropped: tests can tell how often the frames were refreshed, but not with
    // which value.
    void PanelsRefreshFrames(bool) override { ++Refreshes; }
    void PanelsCartChanged() override { ++CartChanges; }
    void PanelsUpdatePrice() override { ++PriceUpdates; }
    QObject* PanelsNoticeWindow() override { return this; }
    TWOCApp* PanelsApp() const override { return App; }

    // Program messages are recorded and end here, since true marks them as handled. Other events
    // must still reach QWidget, or the host would stop working as a parent widget.
    bool event(QEvent* e) override
    {
        if (auto* m = AsWOCMessage(e)) {
            Messages.push_back({m->Msg(), m->WParam});
            return true;
        }
        return QWidget::event(e);
    }
};

// Builds a new catalogue, host and panels for each test and puts the global state back afterwards,
// so that tests can run in any order. Tests may change the product or the cart freely between two
// entries.
class PrintsOptionPanelsTest : public UiTest {
protected:
    PrintsOptionPanelsTest()
    {
        // The catalogue member is already built when this body runs. The registration has to come
        // before the image DVD test calls CreateFixedItemList.
        RegisterBuiltInManagedCartItemClasses();
        Host.App = &App;
        Host.Product = Catalogue.Find("Prints");
        // Same product as the host's. A test that switches the product has to change both, as the
        // paper type test does with "Matte".
        SetCurrentProduct(Host.Product);
        SetPrintItemFactory(&Factory);
        // This preference is global and the album test turns it on, so it is cleared before and
        // after each test.
        GlobalCartPref().SaveInAlbum = false;
        // The panels have two owners here: the unique_ptr and, as a child widget, the host. They
        // must be gone before the host is, or they would be deleted twice.
        Panels = std::make_unique<TPrintsOptionPanels>(Host, &Host);
        // Only the width matters. The height starts at 0 and comes from the stacked panels on
        // entry, which the stacking test checks as a sum.
        Panels->resize(440, 0);
    }
    ~PrintsOptionPanelsTest() override
    {
        // Goes first, while the host, the product and the factory still exist. Deleting the panels
        // also takes them off the host's list of children.
        Panels.reset();
        // The factory is a member and dies after this body, so the global pointer to it would be
        // left dangling.
        SetPrintItemFactory(nullptr);
        SetCurrentProduct(nullptr);
        GlobalCartPref().SaveInAlbum = false;
    }
    // Adds a print and puts it in the "Prints" group. The group follows from OrderSequenceKey, not
    // from the product: a "Matte.10" print given the key "Prints" counts as one of this group's.
    TPrintCartItemData* AddPrint(const QByteArray& product)
    {
        TPrintCartItemData* print = Catalogue.AddPrint(product, 3000, 2000);
        print->OrderSequenceKey = "Prints";
        return print;
    }
    // Enters the page in the order the panels need: without PageCreated first, EnterPage builds no
    // paper type choices. Tests call this several times on the same panels, so a repeated entry
    // has to work as well.
    void Enter(bool orderPanel = false, bool bulkInStack = true, uint8_t layout = 0)
    {
        Panels->PageCreated();
        Panels->EnterPage(orderPanel, bulkInStack, layout);
    }
    // Names of the stacked panels from the bottom up.
    std::vector<QString> StackFromBottom()
    {
        // The y is stored negated so that an ascending sort starts at the bottom. Panels at y 0,
        // 40 and 100 become 0, -40 and -100, and the one at 100 comes first.
        std::vector<std::pair<int, QString>> placed;
        for (QObject* child : Panels->children()) {
            auto* panel = qobject_cast<QWidget*>(child);
            // isHidden asks for the panel's own state. isVisible would be false for all of them,
            // because the host window is not shown in these tests.
            if (panel && !panel->isHidden() && panel->property("BottomAligned").toBool())
                placed.push_back({-panel->y(), panel->objectName()});
        }
        std::sort(placed.begin(), placed.end());
        std::vector<QString> names;
        for (const auto& [y, name] : placed)
            names.push_back(name);
        return names;
    }
    static bool SeparatorShown(QWidget* panel)
    {
        // Only direct children are searched, so a separator deeper inside a panel cannot answer
        // for the panel's own.
        for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->objectName().contains(QLatin1String("Separator")))
                return !child->isHidden();
        // A missing separator is a failure of its own. The false alone would satisfy a test that
        // expects a hidden separator.
        ADD_FAILURE() << "no separator in " << panel->objectName().toStdString();
        return false;
    }

    TWizardCatalogue Catalogue{App, kPanelsCatalogue};
    TPrintItemFactory Factory{App};
    TPanelsHost Host;
    // Declared last and so destroyed first, before the host it refers to, even without the reset
    // in the destructor.
    std::unique_ptr<TPrintsOptionPanels> Panels;
};

TEST_F(PrintsOptionPanelsTest, BulkQuantityFieldStepsTypesAndEnablesOK)
{
    Enter();
    TECEdit* edit = Panels->ApplyQuantityEdit;
    EXPECT_EQ(edit->text(), QString()); // an empty box: no quantity to set
    EXPECT_FALSE(Panels->ApplyButton->isEnabled()); // nothing to change
    EXPECT_FALSE(Panels->DecreaseButton->isEnabled());

    // The handler is called directly with the button as sender, so no mouse event or shown window
    // is needed. The empty box counts as 0, and one step up gives 1.
    Panels->IncreaseButton->OnClick(Panels->IncreaseButton);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    EXPECT_TRUE(Panels->ApplyButton->isEnabled());
    Panels->DecreaseButton->OnClick(Panels->DecreaseButton);
    EXPECT_EQ(edit->text(), QString()); // the step's 0 empties the box at once
    EXPECT_FALSE(Panels->DecreaseButton->isEnabled());

    // Typed: "0" empties the box, a fourth digit is dropped, letters never pass; the arrow keys step.
    edit->setFocus();
    // Selecting the text makes the next key replace it instead of adding to it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_0);
    EXPECT_EQ(edit->text(), QString());
    edit->selectAll();
    // Key by key: 1 and 2 are taken, the letter is refused, 3 makes "123", and 4 would be the
    // fourth digit and is dropped.
    QTest::keyClicks(edit, QStringLiteral("12a34"));
    EXPECT_EQ(edit->text(), QStringLiteral("123"));
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("124"));
    // setText does not emit editingFinished, so the test emits it to imitate leaving the field. An
    // empty box must stay empty then and not turn into a number.
    edit->setText(QString());
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(edit->text(), QString());

    // A format alone enables OK too; an empty box and entry 0 do not.
    ASSERT_GE(Panels->ApplyFormatCombo->count(), 2);
    // The quantity box is empty at this point, so the format is the only reason for OK to become
    // enabled.
    Panels->ApplyFormatCombo->setCurrentIndex(1);
    EXPECT_TRUE(Panels->ApplyButton->isEnabled());
    Panels->ApplyFormatCombo->setCurrentIndex(0);
    EXPECT_FALSE(Panels->ApplyButton->isEnabled());
}

TEST_F(PrintsOptionPanelsTest, FormatComboListsTheVisibleFormatsOnly)
{
    Enter();
    QStringList entries;
    for (int i = 0; i < Panels->ApplyFormatCombo->count(); ++i)
        entries << Panels->ApplyFormatCombo->itemText(i);
    // Entry 0 stands for no change. The hidden "Old" is missing, and so is the image DVD product,
    // although it is not marked hidden.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("unchanged"), QStringLiteral("10 x 15"), QStringLiteral("10 x 13")}));
    // A format with paper types stands for its first one.
    EXPECT_EQ(reinterpret_cast<TProductItem*>(Panels->ApplyFormatCombo->itemData(1).value<quintptr>()),
              Catalogue.Find("Prints.10.glossy"));
}

TEST_F(PrintsOptionPanelsTest, OKChangesQuantitiesAndAlbumFlagOfTheGroupOnly)
{
    TPrintCartItemData* a = AddPrint("Prints.10.glossy");
    TPrintCartItemData* b = AddPrint("Prints.Four");
    TPrintCartItemData* other = Catalogue.AddPrint("Matte.10", 3000, 2000);
    other->OrderSequenceKey = "Matte";
    // Set beforehand so that the clearing by OK can be seen; the other print's flag is not set
    // here.
    a->SaveInAlbum = true;
    Enter();
    // Entering the page may report cart changes of its own, so only the difference made by OK is
    // checked.
    const int changesBefore = Host.CartChanges;
    Panels->ApplyQuantityEdit->setText(QStringLiteral("5"));
    Panels->ApplyButton->OnClick(Panels->ApplyButton);
    EXPECT_EQ(a->Quantity, 5);
    EXPECT_EQ(b->Quantity, 5);
    EXPECT_EQ(other->Quantity, 1);
    EXPECT_EQ(a->GetProduct(), Catalogue.Find("Prints.10.glossy")); // no format chosen
    EXPECT_EQ(b->GetProduct(), Catalogue.Find("Prints.Four"));
    // The album box (unchecked) is written to every print, even with its panel hidden.
    EXPECT_FALSE(a->SaveInAlbum);
    // OK puts both fields back to "no change". The next OK relies on this: with the quantity
    // empty, it changes the format alone.
    EXPECT_EQ(Panels->ApplyQuantityEdit->text(), QString());
    EXPECT_EQ(Panels->ApplyFormatCombo->currentIndex(), 0);
    EXPECT_EQ(Host.Refreshes, 1);
    EXPECT_EQ(Host.CartChanges, changesBefore + 1);

    Panels->ApplyFormatCombo->setCurrentIndex(2); // "10 x 13"
    Panels->ApplyButton->OnClick(Panels->ApplyButton);
    EXPECT_EQ(a->GetProduct(), Catalogue.Find("Prints.Four"));
    // The quantity from the first OK survives the change of format, because the empty box set
    // none.
    EXPECT_EQ(a->Quantity, 5);
}

TEST_F(PrintsOptionPanelsTest, RemoveAllTakesTheGroupsItemsAndRefillsTheBox)
{
    AddPrint("Prints.10.glossy");
    AddPrint("Prints.Four");
    TPrintCartItemData* other = Catalogue.AddPrint("Matte.10", 3000, 2000);
    other->OrderSequenceKey = "Matte";
    Enter();
    Panels->DeleteAllItemsOfThisGroupButtonClick();
    // Has to stop the test on failure, since the next line reads item 0.
    ASSERT_EQ(App.Cart->Count(), 1);
    EXPECT_EQ(App.Cart->GetItem(0), other);
    // The refill notice is posted and not sent, so it reaches the host only when its posted events
    // are delivered here.
    QCoreApplication::sendPostedEvents(&Host);
    EXPECT_EQ(Host.Messages, (std::vector<std::pair<int, intptr_t>>{{kRefillPrintsMessage, 1}}));
    EXPECT_EQ(Host.PriceUpdates, 1);
}

TEST_F(PrintsOptionPanelsTest, PanelsStackByTagAndTheLowestLosesItsSeparator)
{
    struct Case {
        const char* name;
        bool album, bulkInStack;
        uint8_t layout;
        std::vector<QString> stack;
    };
    const QString album = QStringLiteral("KandrosaPanel"), paper = QStringLiteral("PaperTypePanel"),
                  index = QStringLiteral("IndexPrintPanel"), bulk = QStringLiteral("FormatAndQuantityPanel"),
                  dvd = QStringLiteral("ImageDVDPanel"), pack = QStringLiteral("NimbrelPanel");
    // The stacks are listed from the bottom up. In the last case the pack panel takes the bulk
    // panel's place although bulkInStack is true, so the layout outweighs that flag.
    const Case cases[] = {
        {"every panel", true, true, 0, {album, paper, index, bulk, dvd}},
        {"album hidden", false, true, 0, {paper, index, bulk, dvd}},
        {"bulk outside the stack", true, false, 0, {album, paper, index, dvd}},
        {"one-format layout: the pack panel", true, true, 1, {album, paper, index, pack, dvd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written straight into the product, which belongs to this test's catalogue, so the change
        // does not reach other tests.
        Host.Product->ShowKandrosaControls = c.album;
        // The same panels are entered again for each case, so a panel left over from the case
        // before would show up in the stack.
        Enter(false, c.bulkInStack, c.layout);
        const std::vector<QString> stack = StackFromBottom();
        EXPECT_EQ(stack, c.stack);
        // The height has to be the exact sum of the shown panels: no gaps, and no room kept for
        // hidden ones.
        EXPECT_EQ(Panels->height(), [&] {
            int h = 0;
            for (const QString& name : stack)
                h += Panels->findChild<QWidget*>(name)->height();
            return h;
        }());
        // Index 0 is the lowest panel and the only one whose separator must be hidden. As the
        // lowest panel differs between cases, separators have to come back as well as go.
        for (size_t i = 0; i < stack.size(); ++i)
            EXPECT_EQ(SeparatorShown(Panels->findChild<QWidget*>(stack[i])), i != 0) << stack[i].toStdString();
    }
    // The correction panel needs the setting as well as the product's "all".
    EXPECT_TRUE(Panels->BIOPanel->isHidden());
}

TEST_F(PrintsOptionPanelsTest, AnAdoptedOrderPanelIsLowestOnlyWhenIncluded)
{
    // Created without a parent. AdoptPanel makes it a child of the panels, which is how
    // StackFromBottom finds it and why nothing here deletes it.
    auto* order = new TECPanel;
    order->setObjectName(QStringLiteral("OrderPanel"));
    order->resize(440, 40);
    Panels->AdoptPanel(order, kOrderPanelTag);
    Enter(true);
    EXPECT_EQ(StackFromBottom().front(), QStringLiteral("OrderPanel"));
    EXPECT_TRUE(SeparatorShown(Panels->KandrosaPanel));
    // Leaving the order panel out has to hide it again and hand the lowest place, with its missing
    // separator, back to the album panel.
    Enter(false);
    EXPECT_EQ(StackFromBottom().front(), QStringLiteral("KandrosaPanel"));
    EXPECT_FALSE(SeparatorShown(Panels->KandrosaPanel));
}

TEST_F(PrintsOptionPanelsTest, PaperTypeChoicesAreBuiltOnlyAfterThePageWasCreated)
{
    AddPrint("Prints.10.glossy");
    // Skips PageCreated on purpose. A print and a product with paper types are both there, so the
    // missing call is the only reason for having no choices.
    Panels->EnterPage(false, true, 0);
    EXPECT_EQ(Panels->PaperTypeCount(), 0);
    EXPECT_TRUE(Panels->PaperTypeChoices[0]->isHidden());

    Enter();
    ASSERT_EQ(Panels->PaperTypeCount(), 3);
    // The template serves as the first choice, so three paper types need two copies and not three.
    ASSERT_EQ(Panels->PaperTypeChoices.size(), 3u);
    // Side by side, in tab order 1 to 3, captions from the names or else the ids.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TECPanel* choice = Panels->PaperTypeChoices[size_t(i)];
        EXPECT_FALSE(choice->isHidden());
        EXPECT_EQ(choice->property("TabOrder").toInt(), i + 1);
        if (i > 0) {
            const TECPanel* previous = Panels->PaperTypeChoices[size_t(i - 1)];
            EXPECT_EQ(choice->x(), previous->x() + previous->width());
            EXPECT_EQ(choice->y(), previous->y());
        }
        // The tag is the index into the paper types and starts at 0, while the tab order above
        // starts at 1.
        EXPECT_EQ(GetControlTag(Panels->PaperTypeRadios[size_t(i)]), i);
    }
    EXPECT_EQ(Panels->PaperTypeLabels[1]->WideCaption(), QStringLiteral("Matt"));
    EXPECT_EQ(Panels->PaperTypeLabels[2]->WideCaption(), QStringLiteral("silk"));

    // A product with none: the template hides, the copies go.
    Host.Product = Catalogue.Find("Matte");
    SetCurrentProduct(Host.Product);
    Enter();
    EXPECT_EQ(Panels->PaperTypeCount(), 0);
    // Down from three to one: element 0 is the template and must remain, because later entries
    // make their copies from it.
    EXPECT_EQ(Panels->PaperTypeChoices.size(), 1u);
    EXPECT_TRUE(Panels->PaperTypeChoices[0]->isHidden());
}

TEST_F(PrintsOptionPanelsTest, PaperTypesFollowTheCartsPrints)
{
    // No print of the group: nothing is supported by "all" of them.
    Enter();
    for (TECRadioButton* radio : Panels->PaperTypeRadios)
        EXPECT_FALSE(radio->isEnabled());
    EXPECT_TRUE(App.Cart->GetGroupVariant("Prints").isEmpty());

    // The first leaf of the format names "glossy": it becomes the group's stored type.
    TPrintCartItemData* a = AddPrint("Prints.10.glossy");
    // Takes a format and looks at its first leaf. No type is stored for the group yet, so that
    // leaf's "glossy" is checked and stored in the cart.
    Panels->UpdatePaperTypeChoices(Catalogue.Find("Prints.10"));
    EXPECT_TRUE(Panels->PaperTypeRadios[0]->isChecked());
    EXPECT_EQ(App.Cart->GetGroupVariant("Prints"), QByteArray("glossy"));
    for (TECRadioButton* radio : Panels->PaperTypeRadios)
        EXPECT_TRUE(radio->isEnabled());

    // A click on a label switches the prints and checks that radio alone.
    QTest::mouseClick(Panels->PaperTypeLabels[1], Qt::LeftButton);
    EXPECT_EQ(App.Cart->GetGroupVariant("Prints"), QByteArray("matt"));
    EXPECT_EQ(a->GetProduct(), Catalogue.Find("Prints.10.matt"));
    EXPECT_FALSE(Panels->PaperTypeRadios[0]->isChecked());
    EXPECT_TRUE(Panels->PaperTypeRadios[1]->isChecked());

    // The stored type wins over the leaf's id.
    Panels->UpdatePaperTypeChoices(Catalogue.Find("Prints.10"));
    // The format's first leaf is still "glossy", but the click stored "matt". Without this
    // precedence each update would undo the user's choice.
    EXPECT_TRUE(Panels->PaperTypeRadios[1]->isChecked());
    EXPECT_FALSE(Panels->PaperTypeRadios[0]->isChecked());
    EXPECT_TRUE(Asked.empty());
}

TEST_F(PrintsOptionPanelsTest, UnsupportedPaperTypesAreNamedInOneMessage)
{
    AddPrint("Prints.10.glossy");
    Enter();
    ASSERT_TRUE(Asked.empty());
    // A print of another group under this key has none of the types.
    TPrintCartItemData* stranger = Catalogue.AddPrint("Matte.10", 3000, 2000);
    // The key puts this print among the "Prints" group's although its product belongs to "Matte".
    // A type has to be supported by all prints of the group, so this one print rules out all
    // three.
    stranger->OrderSequenceKey = "Prints";
    Panels->UpdatePaperTypeChoices(Catalogue.Find("Matte.10"));
    ASSERT_EQ(Asked.size(), 1u);
    // One message lists all refused types, joined by commas. They are spelled like their ids:
    // "glossy" here, while the catalogue's display name is "Glossy".
    EXPECT_EQ(Asked[0].Text.toStdString(),
              "This format 10 x 15 matte does not support the paper type glossy, matt, silk.");
    for (TECRadioButton* radio : Panels->PaperTypeRadios)
        EXPECT_FALSE(radio->isEnabled());
    // Already disabled: no second message.
    Panels->UpdatePaperTypeChoices(Catalogue.Find("Matte.10"));
    EXPECT_EQ(Asked.size(), 1u);
}

TEST_F(PrintsOptionPanelsTest, AlbumBoxSetsTheProgramsFlagAndEveryPrint)
{
    TPrintCartItemData* a = AddPrint("Prints.10.glossy");
    Enter();
    Panels->KandrosaAddPrintsCheckBox->setChecked(true);
    EXPECT_TRUE(GlobalCartPref().SaveInAlbum);
    EXPECT_TRUE(a->SaveInAlbum);
    EXPECT_EQ(Host.Refreshes, 1);
    QCoreApplication::sendPostedEvents(&Host);
    EXPECT_EQ(Host.Messages, (std::vector<std::pair<int, intptr_t>>{{kPrintChangedMessage, 0}}));

    // A second page entry shows the program's flag.
    auto second = std::make_unique<TPrintsOptionPanels>(Host);
    second->EnterPage(false, true, 0);
    EXPECT_TRUE(second->KandrosaAddPrintsCheckBox->isChecked());
}

TEST_F(PrintsOptionPanelsTest, EnteringAppliesTheProductsCorrectionDefault)
{
    TPrintCartItemData* a = AddPrint("Prints.10.glossy");
    // Starts opposite to the product's default, so that the value found after Enter can only have
    // come from the entry.
    a->GetFirstPictureDef()->SetBackendImageOptimization(false);
    Enter(); // default_bio is on; the panel is hidden (the setting is off) and still applies it
    EXPECT_TRUE(Panels->BIOPanel->isHidden());
    EXPECT_TRUE(Panels->BIORadioButtonActivate->isChecked());
    EXPECT_TRUE(a->GetFirstPictureDef()->GetBackendImageOptimization());
    Panels->BIORadioButtonDeactivate->setChecked(true);
    EXPECT_FALSE(a->GetFirstPictureDef()->GetBackendImageOptimization());
}

TEST_F(PrintsOptionPanelsTest, IndexPrintLoadedOffStaysOffAndTypingOrdersIt)
{
    App.Cart->IndexPrintText = "Holidays";
    // Text present but index print off is the case that matters: filling the edit field on entry
    // must not count as typing, which would switch the order on.
    App.Cart->IndexPrint = false;
    Enter();
    EXPECT_EQ(Panels->IndexCaptionEdit->text(), QStringLiteral("Holidays"));
    EXPECT_TRUE(Panels->IndexPrintNoRadio->isChecked());
    EXPECT_FALSE(App.Cart->IndexPrint);
    Enter(); // and again on the next entry
    EXPECT_FALSE(App.Cart->IndexPrint);

    // A real key press, unlike the filling on entry, counts as typing: it adds to the loaded text,
    // stores "Holidays!" in the cart and turns the index print on.
    QTest::keyClicks(Panels->IndexCaptionEdit, QStringLiteral("!"));
    EXPECT_TRUE(App.Cart->IndexPrint);
    EXPECT_EQ(App.Cart->IndexPrintText, QByteArray("Holidays!"));
    EXPECT_TRUE(Panels->IndexPrintYesRadio->isChecked());

    Panels->IndexPrintNoRadio->setChecked(true);
    EXPECT_FALSE(App.Cart->IndexPrint);
    EXPECT_EQ(Panels->IndexCaptionEdit->maxLength(), 60);
}

TEST_F(PrintsOptionPanelsTest, IndexPrintInfoShowsTheHelpText)
{
    Enter();
    Panels->IndexCaptionInfoButton->OnClick(Panels->IndexCaptionInfoButton);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.contains(QStringLiteral("index print"), Qt::CaseInsensitive)) << Asked[0].Text.toStdString();
    EXPECT_EQ(Asked[0].Params.Width, 400);
    EXPECT_EQ(Asked[0].Params.Height, 342);
}

TEST_F(PrintsOptionPanelsTest, ImageDVDBoxSelectsTheGroupsDVDItem)
{
    TProductItem* dvdProduct = Catalogue.Find("Prints.Pano");
    ASSERT_NE(dvdProduct, nullptr);
    EXPECT_EQ(dvdProduct->CartItemClass, QByteArray(kImageDVDCartItemClass));
    // The cart has no fixed items until this call. It comes before Enter, which reads the state of
    // the box from the group's item.
    App.Cart->SetFixedItemList(CreateFixedItemList(*App.Products, nullptr));
    TFixedManagedCartItemData* dvd = FindFixedItemForGroup(App.Cart->FixedItems, kImageDVDCartItemClass, Host.Product);
    ASSERT_NE(dvd, nullptr);
    Enter();
    EXPECT_FALSE(Panels->ImageDVDPanel->isHidden());
    EXPECT_FALSE(Panels->OrderImageDVDCheckbox->isChecked());
    EXPECT_FALSE(Panels->ImageDVDSettingsButton->isEnabled());

    Panels->OrderImageDVDCheckbox->setChecked(true);
    EXPECT_TRUE(dvd->Selected);
    EXPECT_TRUE(Panels->ImageDVDSettingsButton->isEnabled());

    // The settings link opens the image DVD dialog on the group's item; OK stores its title.
    QString shown;
    // Queued before the click because the settings dialog is modal and blocks the call that opens
    // it. The timer fires inside the dialog's own event loop, fills in the title and presses OK,
    // which lets that call return.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TImageDVDDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = dialog->objectName();
        dialog->edtTitle->setText(QStringLiteral("Summer 2026"));
        dialog->OKButton->OnClick(dialog->OKButton);
    });
    Panels->ImageDVDSettingsButton->OnClick(Panels->ImageDVDSettingsButton);
    // Stays empty if no image DVD dialog was the active modal window when the timer fired, so this
    // check also proves that the right dialog opened.
    EXPECT_EQ(shown, QStringLiteral("ImageDVDDialog"));
    auto* imageDVD = dynamic_cast<TImageDVDCartItemData*>(dvd);
    ASSERT_NE(imageDVD, nullptr);
    EXPECT_EQ(imageDVD->Title, QStringLiteral("Summer 2026"));

    dvd->SetSelected(true);
    Enter(); // the box shows the item's state
    EXPECT_TRUE(Panels->OrderImageDVDCheckbox->isChecked());
    Panels->OrderImageDVDCheckbox->setChecked(false);
    EXPECT_FALSE(dvd->Selected);
}

TEST_F(PrintsOptionPanelsTest, ImageDVDBoxWithoutAnItemStaysUnchecked)
{
    Enter(); // no fixed items in the cart
    // With no item to select, the box has to take its check mark back at once, and the settings
    // button stays disabled because it would have nothing to edit.
    Panels->OrderImageDVDCheckbox->setChecked(true);
    EXPECT_FALSE(Panels->OrderImageDVDCheckbox->isChecked());
    EXPECT_FALSE(Panels->ImageDVDSettingsButton->isEnabled());
}

} // namespace
} // namespace woc::test
