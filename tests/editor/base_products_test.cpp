// The product panel module: the quantity list, the designer's size in its scroll box, the
// calendar's start month and page picture names, and the variant combo boxes a deeper product
// adds to the panel.
#include "editor/photobook/base_products.h"
#include "editor/photobook/editor_application.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/app_catalogue.h"
#include "app/cart/cart.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "common/scripted_dialogs.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/ui/form_utils.h"
#include "foundation/xml/xml_dom.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/elements/param_declaration.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QValidator>

namespace woc::test {
namespace {

TEST(ProductPanelRulesTest, QuantityChoicesRunFromTheMinimumAndAMissingQuantityTakesTheFirst)
{
    EXPECT_EQ(QuantityChoices(2, 5), QList<int>({2, 3, 4, 5}));
    EXPECT_EQ(QuantityChoices(0, 3), QList<int>({1, 2, 3}));
    EXPECT_EQ(QuantityChoices(-1, 2), QList<int>({1, 2}));
    EXPECT_TRUE(QuantityChoices(7, 5).isEmpty());
    const QList<int> choices{2, 3, 4, 5};
    EXPECT_EQ(QuantityChoiceIndex(choices, 4), 2);
    EXPECT_EQ(QuantityChoiceIndex(choices, 7), 0);
    EXPECT_EQ(QuantityChoiceIndex(choices, 1), 0);
}

TEST(ProductPanelRulesTest, TheDesignerFillsTheBoxWithinTheViewWidthsAndIsCentredWhenSmaller)
{
    struct Case {
        QSize Box;
        double H, V;
        int MaxView, MinView;
        bool Fitted;
        QRect Expected;
    };
    const Case cases[] = {
        // The page's maximum view width in a wide box: 400 wide, centred both ways.
        {{1000, 600}, 200, 100, 400, 0, false, {300, 200, 400, 200}},
        // No maximum: a wide page is cut to the box's width, centred vertically.
        {{1000, 600}, 200, 100, 0, 0, false, {0, 50, 1000, 500}},
        // No maximum: a tall page is cut to the box's height, centred horizontally.
        {{1000, 600}, 100, 200, 0, 0, false, {350, 0, 300, 600}},
        // A minimum view width keeps the page inside the box first.
        {{300, 600}, 200, 100, 400, 100, false, {0, 225, 300, 150}},
        // A page that fills the box exactly sits at the top left.
        {{400, 200}, 200, 100, 400, 0, false, {0, 0, 400, 200}},
        // Fitted: 400 x 800 is brought into min(1000, 400) x 600.
        {{1000, 600}, 100, 200, 400, 0, true, {350, 0, 300, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitDesignerRect(c.Box, c.H, c.V, c.MaxView, c.MinView, c.Fitted), c.Expected)
            << c.Box.width() << "x" << c.Box.height() << " page " << c.H << "x" << c.V << " max " << c.MaxView;
}

TEST(ProductPanelRulesTest, CalendarStartAndPageNamesFollowTheChosenMonth)
{
    // The fourth entry of a calendar starting in January 2027.
    const TCalendarStart april = CalendarStartFromChoice(3, 1, 2027);
    EXPECT_EQ(april.MonthIndex, 4);
    EXPECT_EQ(april.Year, 2027);
    EXPECT_EQ(CalendarMonthYear(april), std::make_pair(4, 2027));
    // Past December the start goes on into the next year.
    const TCalendarStart later = CalendarStartFromChoice(11, 3, 2027);
    EXPECT_EQ(CalendarMonthYear(later), std::make_pair(2, 2028));
    EXPECT_EQ(CalendarMonthYear(CalendarStartFromChoice(-1, 3, 2027)), std::make_pair(3, 2027));

    QStringList patterns{QStringLiteral("Cover_YEAR.jpg"), QString()};
    for (int i = 0; i < 13; ++i)
        patterns << QStringLiteral("m_Month_Year_MASK.jpg");
    const QStringList names = CalendarPageNames(patterns, april, {{"MASK", "Oak"}});
    ASSERT_EQ(names.size(), patterns.size());
    EXPECT_EQ(names[0], QStringLiteral("Cover_20272028.jpg"));
    EXPECT_EQ(names[1], QString());
    EXPECT_EQ(names[2], QStringLiteral("m_5_2027_Oak.jpg")); // page 1 is empty: page 2 shows the next month
    EXPECT_EQ(names[9], QStringLiteral("m_12_2027_Oak.jpg"));
    EXPECT_EQ(names[10], QStringLiteral("m_1_2028_Oak.jpg"));

    // From March, the thirteenth month page wraps into the next year; a January start keeps one
    // year on the cover.
    QStringList months{QStringLiteral("c_Year")};
    for (int i = 0; i < 13; ++i)
        months << QStringLiteral("Month.Year");
    const QStringList march = CalendarPageNames(months, {3, 2027});
    EXPECT_EQ(march[0], QStringLiteral("c_20272028"));
    EXPECT_EQ(march[1], QStringLiteral("3.2027"));
    EXPECT_EQ(march[10], QStringLiteral("12.2027"));
    EXPECT_EQ(march[11], QStringLiteral("1.2028"));
    EXPECT_EQ(march[13], QStringLiteral("3.2028"));
    EXPECT_EQ(CalendarPageNames(months, {1, 2027})[0], QStringLiteral("c_2027"));
}

// The program's application with the opening of a cart item in the editor recorded instead
// (item, as a new document).
class TEditRecorder : public TEditorApplication {
public:
    using TOpened = std::vector<std::pair<TCartItemData*, bool>>;
    TEditRecorder(TWOCApp& app, TOpened& opened) : TEditorApplication(app), m_opened(opened) {}
    void EditCartItem(TCartItemData* item, bool newDocument) override { m_opened.emplace_back(item, newDocument); }

private:
    TOpened& m_opened;
};

// A catalogue with a three-level poster, a calendar with a start month and a minimum count.
class ProductPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallScriptedDialogs(App, Asked, {1});
        auto document = TXMLDocument::Parse(R"(<productsdef version="1.0">
          <group id="Posters" edit="products"><subgroup name="Kind" defchild="Poster"/>
            <product id="Poster"><subgroup name="Format" defchild="A3"/>
              <item id="A3" dispname="A3">
                <subgroup name="Paper" defchild="Matt"/><item id="Matt" dispname="Matt"/><item id="Glossy" dispname="Glossy"/></item>
              <item id="A2" dispname="A2">
                <subgroup name="Paper" defchild="Matt"/><item id="Matt" dispname="Matt"/></item>
            </product>
            <product id="Canvas" mincount="2" viewcolor="15790320"/>
          </group>
          <group id="Calendars" edit="products"><subgroup name="Kind" defchild="Wall"/>
            <product id="Wall" calmonth="1" calyear="2027" cal_int_start_year="2027" cal_int_end_year="2028"
                     cal_int_start_month="1"/>
          </group>
        </productsdef>)");
        ASSERT_TRUE(document);
        SetAppCatalogue(App, ReadProductsDocument(*document, QStringLiteral("Products.dat")));
        Parent.resize(800, 100);
        First = new TECPanel(&Parent);
        SetBounds(First, QRect(10, 10, 150, 40));
        Label = new TECLabel(First);
        SetBounds(Label, QRect(0, 0, 150, 16));
        Combo = new TECComboBox(First);
        SetBounds(Combo, QRect(0, 16, 150, 24));
        SetControlTag(Combo, 5);
        Quantity = new TECComboBox(&Parent);
    }

    TProductItem* Find(const QByteArray& id) const
    {
        TProductItem* product = nullptr;
        App.Products->FindByFullId(id, product);
        return product;
    }

    static QStringList Items(const QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    QWidget Parent;
    TECPanel* First = nullptr;
    TECLabel* Label = nullptr;
    TECComboBox* Combo = nullptr;
    TECComboBox* Quantity = nullptr;
};

TEST_F(ProductPanelTest, ADeeperProductAddsAPanelRightOfTheFirstWithTheNextTag)
{
    TProductItem* matt = Find("Posters.Poster.A3.Matt");
    ASSERT_NE(matt, nullptr);
    ASSERT_EQ(matt->Level, 3);
    TBaseProducts module;
    module.AttachPanel(First, Label, Combo, nullptr, nullptr, nullptr);
    module.FillProductCombos(matt, 1);
    ASSERT_EQ(module.PanelCount(), 2);
    TECPanel* second = module.ParamPanels[1];
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->objectName(), QStringLiteral("CustomizerPanel1"));
    EXPECT_EQ(second->parentWidget(), &Parent);
    EXPECT_EQ(second->geometry(), QRect(160, 10, 150, 40));
    TECComboBox* secondCombo = module.ParamCombos[1];
    ASSERT_NE(secondCombo, nullptr);
    EXPECT_EQ(GetControlTag(secondCombo), 6);
    EXPECT_EQ(secondCombo->geometry(), Combo->geometry());
    EXPECT_EQ(Items(Combo), QStringList({"A3", "A2"}));
    EXPECT_EQ(Combo->currentIndex(), 0);
    EXPECT_EQ(Items(secondCombo), QStringList({"Matt", "Glossy"}));
    EXPECT_EQ(Label->WideCaption(), QStringLiteral("Format:"));
    EXPECT_EQ(module.ParamLabels[1]->WideCaption(), QStringLiteral("Paper:"));

    // Fewer panels free the extra ones; the first is only hidden; detaching forgets it.
    // They go once the event loop comes round: a combo box may be freed from its own choice.
    EXPECT_EQ(module.SetParameterPanelCount(0), -1);
    EXPECT_TRUE(First->isHidden());
    EXPECT_TRUE(second->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Parent.findChild<TECPanel*>(QStringLiteral("CustomizerPanel1")), nullptr);
    module.SetParameterPanelCount(3);
    module.DetachPanel();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Parent.findChildren<TECPanel*>().size(), 1);
    EXPECT_EQ(module.PanelCount(), 0);
}

// A saved product file opens as the file it is: not as a new document, which would ask for a
// name at every save.
TEST_F(ProductPanelTest, ASavedFileOpensAsItselfNotAsANewDocument)
{
    TProductItem* canvas = Find("Posters.Canvas");
    ASSERT_NE(canvas, nullptr);
    TEditRecorder::TOpened opened;
    TBaseProducts module(std::make_unique<TEditRecorder>(App, opened));
    const QString file = QStringLiteral("/saved/Canvas.pcf");
    module.OpenProductDocument(canvas, file, std::make_unique<TMultiPageDef>());
    ASSERT_NE(module.Item, nullptr);
    EXPECT_EQ(module.Item->DocumentFileName, file);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, module.Item);
    EXPECT_FALSE(opened[0].second);
    ActiveProductInfo().Clear();
}

TEST_F(ProductPanelTest, QuantityComboListsTheProductsRangeAndTakesTwoDigits)
{
    TProductItem* canvas = Find("Posters.Canvas");
    ASSERT_NE(canvas, nullptr);
    TBaseProducts module;
    module.AttachPanel(First, Label, Combo, nullptr, Quantity, nullptr);
    module.MaxQuantity = 5;
    module.FillQuantityCombo(canvas, 3);
    EXPECT_EQ(Items(Quantity), QStringList({"2", "3", "4", "5"}));
    EXPECT_EQ(Quantity->currentText(), QStringLiteral("3"));
    module.SetQuantityComboIndex(7);
    EXPECT_EQ(Quantity->currentText(), QStringLiteral("2"));

    const QValidator* digits = Quantity->lineEdit()->validator();
    ASSERT_NE(digits, nullptr);
    const std::pair<QString, bool> keys[] = {{"12", true}, {"1a", false}, {"123", false}, {"", true}};
    for (const auto& [text, accepted] : keys) {
        QString input = text;
        int position = 0;
        EXPECT_EQ(digits->validate(input, position) != QValidator::Invalid, accepted) << text.toStdString();
    }
    EXPECT_EQ(Quantity->lineEdit()->maxLength(), 2);
}

TEST_F(ProductPanelTest, StartMonthListSelectsTheProductsMonthAndAChoiceSetsIt)
{
    TProductItem* wall = Find("Calendars.Wall");
    ASSERT_NE(wall, nullptr);
    ASSERT_TRUE(wall->IsCalendar());
    TBaseProducts module;
    module.AttachPanel(First, Label, Combo, nullptr, nullptr, nullptr);
    module.FillProductCombos(wall, wall->Level);
    ASSERT_EQ(module.PanelCount(), 1);
    EXPECT_EQ(Combo->count(), 24);
    EXPECT_EQ(Combo->currentIndex(), 0);
    EXPECT_EQ(Label->WideCaption(), QStringLiteral("Start month:"));
    EXPECT_EQ(module.StartMonthTag, 5);

    // Without an item the choice changes nothing.
    Combo->setCurrentIndex(3);
    module.StartMonthChanged(Combo);
    EXPECT_EQ(wall->CalMonth, 1);
}

// Choosing another format in the first combo box: the item takes the variant below it (the same
// paper), and the combo boxes show the new choice.
TEST_F(ProductPanelTest, AFormatChoiceGivesTheItemTheVariantsProductAndPage)
{
    TProductItem* matt = Find("Posters.Poster.A3.Matt");
    ASSERT_NE(matt, nullptr);
    TBaseProducts module;
    module.NewProductItem(matt, QString(), false, std::make_unique<TMultiPageDef>());
    ASSERT_NE(module.Item, nullptr);
    module.Item->ApplyProduct(matt, false, false);
    module.AttachPanel(First, Label, Combo, nullptr, nullptr, nullptr);
    module.FillProductCombos(matt, 1);
    ASSERT_EQ(Items(Combo), QStringList({"A3", "A2"}));

    Combo->setCurrentIndex(1);
    Q_EMIT Combo->activated(1);
    ASSERT_NE(module.Item->GetProduct(), nullptr);
    EXPECT_EQ(module.Item->GetProduct()->GetFullId(), QByteArray("Posters.Poster.A2.Matt"));
    EXPECT_EQ(Combo->currentText(), QStringLiteral("A2"));
    ASSERT_EQ(module.PanelCount(), 2);
    EXPECT_EQ(Items(module.ParamCombos[1]), QStringList({"Matt"}));
    module.DetachPanel();
    ActiveProductInfo().Clear();
}

// The product page for a product: the item the cart's edit button remembered, where it lies;
// without one, or when a product is added, a new item opened as a new document.
TEST_F(ProductPanelTest, TheProductPageEditsTheRememberedCartItemElseANewOne)
{
    TProductItem* canvas = Find("Posters.Canvas");
    ASSERT_NE(canvas, nullptr);
    App.Cart = TOwnedPtr<TCart>(std::make_unique<TCart>(nullptr, 1, 0, false).release(), [](TCart* c) { delete c; });
    std::unique_ptr<TCartItemData> owned = CreateProductCartItem(canvas);
    TCartItemData* inCart = owned.get();
    App.Cart->AddItem(owned, false);
    TEditRecorder::TOpened opened;
    TBaseProducts module(std::make_unique<TEditRecorder>(App, opened));

    module.EditProduct(kActViewGroup, canvas);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].first, inCart);
    EXPECT_TRUE(opened[0].second);

    App.Cart->OpenCartItem(inCart, canvas);
    ASSERT_EQ(App.Cart->GetItemToShow(), inCart);
    module.EditProduct(kActViewGroup, canvas);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].first, inCart);
    EXPECT_FALSE(opened[1].second);
    EXPECT_EQ(module.Item, inCart);
    EXPECT_EQ(ActiveProductInfo().CartItem, inCart);
    EXPECT_EQ(App.Cart->GetItemToShow(), nullptr);

    // Adding a product below the top makes a new one even with an item remembered.
    App.Cart->OpenCartItem(inCart, canvas);
    module.EditProduct(kActAddProduct, canvas);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_NE(opened[2].first, inCart);
    EXPECT_TRUE(opened[2].second);
    ActiveProductInfo().Clear();
    App.Cart.reset();
}

// A product with a view colour starts with the texts of its first page in it; others keep theirs.
TEST_F(ProductPanelTest, ANewItemOfAColouredProductColoursItsFirstPagesTexts)
{
    const auto documentWithTexts = [] {
        auto document = std::make_unique<TMultiPageDef>();
        for (int i = 0; i < 2; ++i) {
            auto page = std::make_unique<TPageDef>(document.get());
            auto area = std::make_unique<TPrintDef>(page.get());
            TPrintDef* placed = page->PrintDefs.GetItem(page->InsertPrintDef(std::move(area), -1));
            placed->InsertLabelDef(std::make_unique<TLabelDef>(placed), -1);
            document->InsertPage(std::move(page), -1);
        }
        return document;
    };
    const auto colour = [](TBaseProducts& module, int page) {
        return module.Item->Document->Pages.GetItem(page)->PrintDefs.GetItem(0)->LabelDefs.GetItem(0)->ColorOverride;
    };
    TBaseProducts module;
    module.NewProductItem(Find("Posters.Canvas"), QString(), false, documentWithTexts());
    ASSERT_NE(module.Item, nullptr);
    EXPECT_EQ(colour(module, 0), 15790320u);
    EXPECT_EQ(colour(module, 1), 0x1000000u);

    module.NewProductItem(Find("Posters.Poster.A3.Matt"), QString(), false, documentWithTexts());
    EXPECT_EQ(colour(module, 0), 0x1000000u);
    ActiveProductInfo().Clear();
}

// Declined changes give the item whose edit began its document back, and the product it had when
// a variant was chosen meanwhile; another item, or a second restore, keeps what it has. A chosen
// quantity becomes the item's and tells the page.
TEST_F(ProductPanelTest, DeclinedChangesGiveTheEditedItemBackItsDocumentAndProduct)
{
    const auto pages = [](int count) {
        auto document = std::make_unique<TMultiPageDef>();
        for (int i = 0; i < count; ++i)
            document->InsertPage(std::make_unique<TPageDef>(document.get()), -1);
        return document;
    };
    TProductItem* a3 = Find("Posters.Poster.A3.Matt");
    TProductItem* a2 = Find("Posters.Poster.A2.Matt");
    ASSERT_TRUE(a3 && a2);
    TBaseProducts module;
    module.NewProductItem(a3, QString(), false, pages(1));
    ASSERT_NE(module.Item, nullptr);
    EXPECT_FALSE(module.CanRestoreDocument());
    module.AttachPanel(First, Label, Combo, nullptr, Quantity, nullptr);
    module.BeginEdit();
    ASSERT_TRUE(module.CanRestoreDocument());

    module.Item->SetProduct(a2);
    module.Item->Document->InsertPage(std::make_unique<TPageDef>(module.Item->Document.get()), -1);
    module.RestoreDocument();
    EXPECT_TRUE(module.DocumentRestored());
    EXPECT_EQ(module.Item->GetProduct(), a3);
    EXPECT_EQ(module.Item->Document->Pages.Count(), 1);

    // The copy belongs to that item: another one edited keeps its pages.
    module.ForgetDocumentRestored();
    module.NewProductItem(a3, QString(), false, pages(3));
    EXPECT_FALSE(module.CanRestoreDocument());
    module.RestoreDocument();
    EXPECT_FALSE(module.DocumentRestored());
    EXPECT_EQ(module.Item->Document->Pages.Count(), 3);

    int told = 0;
    module.QuantityCallback = [&told] { ++told; };
    Quantity->setEditText(QStringLiteral("4"));
    EXPECT_EQ(module.Item->Quantity, 4);
    EXPECT_GE(told, 1);
    module.DetachPanel();
    EXPECT_FALSE(module.QuantityCallback);
    ActiveProductInfo().Clear();
}

// A calendar document's visible parameters each get a panel after the variant panels; a choice
// sets the value on the document. Hidden parameters get none.
TEST_F(ProductPanelTest, DocumentParametersGetComboBoxesAndAChoiceSetsTheValue)
{
    TProductItem* wall = Find("Calendars.Wall");
    ASSERT_NE(wall, nullptr);
    auto document = std::make_unique<TCalendarDocument>();
    for (const auto& [name, shown] : {std::pair{"GlobalGridStyle", true}, std::pair{"Margin", false}}) {
        auto declaration = std::make_unique<TParamDeclaration>();
        declaration->Name = name;
        declaration->DisplayName = "Grid layout";
        declaration->IsUIParam = shown;
        document->ParamDeclarations->Add(std::move(declaration));
    }
    SetTextOverride("rect_per_day", QStringLiteral("One box per day"));
    SetTextOverride("rect_per_day_two_weeks", QStringLiteral("Two weeks per row"));
    TBaseProducts module;
    module.NewProductItem(wall, QString(), false, std::move(document));
    ASSERT_NE(module.Item, nullptr);
    auto* calendar = dynamic_cast<TCalendarDocument*>(module.Item->Document.get());
    ASSERT_NE(calendar, nullptr);
    calendar->GlobalGridStyle = "rect_per_day";
    module.AttachPanel(First, Label, Combo, nullptr, nullptr, nullptr);
    module.FillParameterCombos(calendar);
    ASSERT_EQ(module.PanelCount(), 1);
    EXPECT_EQ(Label->WideCaption(), QStringLiteral("Grid layout:"));
    EXPECT_EQ(Combo->count(), 2);
    EXPECT_EQ(Combo->currentIndex(), 0);
    // The choices' captions are language-text keys in braces: the customer reads the texts.
    EXPECT_EQ(Combo->itemText(0), QStringLiteral("One box per day"));
    EXPECT_EQ(Combo->itemText(1), QStringLiteral("Two weeks per row"));
    EXPECT_EQ(GetControlTag(Combo), 1);

    Combo->setCurrentIndex(1);
    Q_EMIT Combo->activated(1);
    EXPECT_EQ(calendar->GlobalGridStyle, QByteArray("rect_per_day_two_weeks"));
    module.DetachPanel();
    ActiveProductInfo().Clear();
    SetTextOverride("rect_per_day", QString());
    SetTextOverride("rect_per_day_two_weeks", QString());
}

} // namespace
} // namespace woc::test
