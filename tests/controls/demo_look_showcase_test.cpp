// A form holding every styled control, built from the demo lab's Design.dat and Forms.dat as the
// program reads them: no design prompt, no picture warning, the stored layout applied (the next
// button moved, the hint label created with its language text), and the offscreen render kept
// under the build folder for a person to look at.
#include "app/core/language_texts.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_res_link.h"
#include "controls/base/ec_slider.h"
#include "controls/base/ec_splitter.h"
#include "controls/base/ec_text_controls.h"
#include "controls/base/form_config.h"
#include "controls/base/unicode_form.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/resources/design_services.h"

#include "style_sheet_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QXmlStreamReader>

#include <cstdio>

namespace woc::test {
namespace {

// The language text of one key of the demo Texts.dat.
QString DemoText(const QString& key)
{
    QFile file(DemoDataPath(QStringLiteral("Texts.dat")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader reader(&file);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("text")
            && reader.attributes().value(QLatin1String("id")) == key)
            return reader.readElementText();
    return {};
}

class DemoLookShowcase : public StyleSheetTest {
protected:
    DemoLookShowcase()
    {
        InstallScriptedDialogs(App, Asked, {kMrYes});
        // Missing pictures are told through the dialog service, as the program does.
        SetResourceWarningHandler([this](const QString& text) {
            App.ShowMessageDialogW(text, mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
        });
        SetFormLayoutList(&Layouts);
    }
    ~DemoLookShowcase() override
    {
        SetFormLayoutList(nullptr);
        SetResourceWarningHandler({});
        App.Resources = nullptr;
        ClearLanguageTexts();
    }

    // The demo data folder as the program's data root.
    void LoadDemoDesign()
    {
        ASSERT_TRUE(m_project.isValid());
        ASSERT_TRUE(QFile::link(DemoDataPath(), m_project.filePath(QStringLiteral("Data"))));
        m_manager.SetProjectDirectory(m_project.path());
        m_manager.SetDataFolder(QStringLiteral("Data"));
        m_manager.SetResourceFile(QStringLiteral("Resources"));
        m_manager.SetDesignFile(QStringLiteral("Design.dat"));
        // Created labels' texts go through the language texts as in the program.
        m_manager.OnTranslate = [this](const QByteArray& text) { return App.ExpandDesignText(text); };
        App.Resources = &m_manager;
        ASSERT_TRUE(m_manager.ReloadDesign()); // Forms.dat found
    }

    TWOCApp App;
    TFormLayoutList Layouts;

private:
    QTemporaryDir m_project;
    TECResourceManager m_manager;
};

template <class T>
T* Make(QWidget* parent, const char* name, QRect bounds)
{
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    SetBounds(control, bounds);
    return control;
}

TECLabel* Label(QWidget* parent, const char* name, const char* style, const char* caption, QRect bounds)
{
    auto* label = Make<TECLabel>(parent, name, bounds);
    label->SetStyle(style);
    label->SetLabelCaption(caption);
    return label;
}

TECButton* Button(QWidget* parent, const char* name, const char* style, const char* caption, QPoint at)
{
    auto* button = Make<TECButton>(parent, name, QRect(at, QSize(80, 32)));
    button->SetStyle(style);
    button->SetCaption(caption);
    return button;
}

TEST_F(DemoLookShowcase, EveryControlBuildsFromTheDemoDesignWithoutAPromptAndIsRendered)
{
    const QString hint = DemoText(QStringLiteral("order_change_hint"));
    ASSERT_FALSE(hint.isEmpty());
    SetTextOverride("order_change_hint", hint);
    LoadDemoDesign();
    ASSERT_TRUE(Asked.empty()) << Asked.front().Text.toStdString();

    // The order page's class name, so that its stored layout applies.
    TUnicodeForm form(nullptr, QStringLiteral("TFrameOrderMain"));
    form.resize(1000, 680);

    auto* page = Make<TECPanel>(&form, "BackgroundPanel", QRect(0, 0, 1000, 680));
    page->SetStyle("Page");
    SetAlign(page, alClient);

    // Left: a box with lists and a tree, a splitter beside it.
    auto* side = Make<TECPanel>(page, "SidePanel", QRect(8, 40, 240, 632));
    side->SetStyle("Box");
    SetAlign(side, alLeft);
    auto* sideTitle = Make<TECPanel>(side, "SideTitle", QRect(0, 0, 240, 32));
    sideTitle->SetStyle("PopupFrameTitle");
    SetAlign(sideTitle, alTop);
    Label(sideTitle, "SideCaption", "TitleBar", "Products", QRect(8, 6, 200, 20));
    auto* list = Make<TECListBox>(side, "ProductList", QRect(8, 40, 224, 112));
    list->SetECStyle("Standard");
    list->addItems({QStringLiteral("Photo book 21 x 21"), QStringLiteral("Wall calendar A4"),
                    QStringLiteral("Prints 10 x 15"), QStringLiteral("Greeting card")});
    list->setCurrentRow(1);
    auto* checks = Make<TECCheckListBox>(side, "Extras", QRect(8, 160, 224, 80));
    checks->SetECStyle("Standard");
    checks->addItems({QStringLiteral("Gift wrapping"), QStringLiteral("Express delivery"), QStringLiteral("Gloss finish")});
    for (int row = 0; row < checks->count(); ++row)
        checks->SetChecked(row, row == 1);
    auto* tree = Make<TECSimpleTreeView>(side, "Folders", QRect(8, 248, 224, 120));
    tree->SetStyle("Standard");
    auto* pictures = new QTreeWidgetItem(tree, {QStringLiteral("My pictures")});
    new QTreeWidgetItem(pictures, {QStringLiteral("Holidays 2026")});
    new QTreeWidgetItem(pictures, {QStringLiteral("Family")});
    pictures->setExpanded(true);
    auto* columns = Make<TECListView>(side, "Orders", QRect(8, 376, 224, 104));
    columns->setHeaderLabels({QStringLiteral("Order"), QStringLiteral("Items")});
    new QTreeWidgetItem(columns, {QStringLiteral("10452"), QStringLiteral("3")});
    new QTreeWidgetItem(columns, {QStringLiteral("10453"), QStringLiteral("1")});
    auto* splitter = Make<TECSplitter>(page, "SideSplitter", QRect(248, 40, 8, 632));
    splitter->SetStyle("Standard");
    SetAlign(splitter, alLeft);

    // Right: everything else on the window surface.
    auto* main = Make<TECPanel>(page, "MainArea", QRect(256, 40, 736, 632));
    main->SetStyle("Standard");
    SetAlign(main, alClient);
    Label(main, "Title", "PageTitle", "Your order", QRect(16, 12, 400, 28));

    // Buttons in their states: normal, focused, held down, disabled, under the mouse; the icon
    // button.
    // Each sizes itself to its caption; they stand 8 pixels apart.
    std::vector<TECButton*> row = {
        Button(main, "AddButton", "Green", "Add product", {}), Button(main, "EditButton", "Grey", "Edit", {}),
        Button(main, "ToggleButton", "Standard", "Selected", {}), Button(main, "DisabledButton", "Green", "Unavailable", {}),
        Button(main, "HoverButton", "Green", "Hovered", {}),    Button(main, "HelpIconButton", "NavIcon", "Help", {})};
    TECButton* focused = row[1];
    row[2]->SetDown(true);
    row[3]->setEnabled(false);
    TECButton* hovered = row[4];
    row[5]->SetIndivImageID("Help");
    for (int i = 0, x = 16; i < int(row.size()); x += row[size_t(i)]->width() + 8, ++i)
        row[size_t(i)]->move(x, 52);

    // A framed two-column grid placed by the table style.
    auto* frame = Make<TECPanel>(main, "DetailsFrame", QRect(16, 100, 352, 124));
    frame->SetStyle("PopupFrame");
    auto* frameTitle = Make<TECPanel>(frame, "DetailsTitle", QRect(1, 1, 350, 32));
    frameTitle->SetStyle("PopupFrameTitle");
    Label(frameTitle, "DetailsCaption", "TitleBar", "Delivery", QRect(8, 6, 200, 20));
    QWidget* grid = frame; // the table places the frame's own controls, below the title
    Label(grid, "CaptionLabel", "Standard", "Name", QRect(0, 0, 80, 20));
    auto* value = Make<TECEdit>(grid, "ValueEdit", QRect(0, 0, 220, 20));
    value->SetStyle("Standard");
    value->SetText("Anna Example");
    auto* table = Make<TECTable>(grid, "DetailsTable", QRect(8, 36, 336, 32));
    table->SetStyle("Standard");
    Label(grid, "Note", "BG01_Text", "Delivered in 3 to 5 working days", QRect(16, 76, 300, 16));
    auto* link = Label(grid, "TermsLink", "Link", "Terms of delivery", QRect(16, 96, 200, 16));
    link->setCursor(Qt::PointingHandCursor);

    // Text controls.
    auto* edit = Make<TECEdit>(main, "CouponEdit", QRect(392, 100, 200, 24));
    edit->SetStyle("Standard");
    edit->setPlaceholderText(QStringLiteral("Coupon code"));
    auto* combo = Make<TECComboBox>(main, "ShippingCombo", QRect(392, 132, 200, 24));
    combo->SetECStyle("Standard");
    combo->SetItemsCommaText("Standard,Express");
    combo->setCurrentIndex(0);
    auto* check = Make<TECCheckBox>(main, "NewsCheck", QRect(392, 164, 200, 20));
    check->SetStyle("Standard");
    check->SetCaption("Send me the newsletter");
    check->setChecked(true);
    auto* radioA = Make<TECRadioButton>(main, "PayInvoice", QRect(392, 188, 96, 20));
    radioA->SetStyle("Standard");
    radioA->SetCaption("Invoice");
    radioA->setChecked(true);
    auto* radioB = Make<TECRadioButton>(main, "PayCard", QRect(496, 188, 96, 20));
    radioB->SetStyle("Standard");
    radioB->SetCaption("Card");
    auto* memo = Make<TECMemo>(main, "CommentMemo", QRect(392, 216, 328, 60));
    memo->SetStyle("Standard");
    memo->SetText("Please pack the prints separately.");

    // Labels of the other styles, an image, the progress gauge and a slider.
    Label(main, "InfoHint", "Hint", "Your cart is saved automatically", QRect(16, 236, 352, 16));
    auto* image = Make<TECImage>(main, "HelpImage", QRect(16, 276, 16, 16));
    image->SetResourceID("Skins\\Nav\\Help_Up.png");
    image->SetAutoSize(true);
    Label(main, "UploadCaption", "Standard", "Uploading pictures: 60 %", QRect(40, 276, 300, 16));
    auto* gauge = Make<TECGauge>(main, "UploadGauge", QRect(16, 300, 352, 8));
    gauge->SetStyle("Upload");
    gauge->SetProgress(60);
    Label(main, "ZoomCaption", "Standard", "Zoom", QRect(16, 320, 60, 16));
    auto* slider = Make<TECSlider>(main, "ZoomSlider", QRect(80, 316, 288, 24));
    slider->SetStyle("SliderTrack");
    slider->SetButtonStyle("SliderThumb");
    slider->SetPosition(40);

    // Pages in a box: the second one shown.
    auto* pages = Make<TECPanel>(main, "PagesBox", QRect(392, 284, 328, 56));
    pages->SetStyle("Box");
    for (const char* name : {"FirstPage", "SecondPage"}) {
        auto* pageChild = Make<TECPage>(pages, name, QRect(0, 0, 328, 56));
        pageChild->SetStyle("Box");
        Label(pageChild, "PageText", "Standard",
              QByteArray(name) == "FirstPage" ? "First page" : "Second page: shown as the active page",
              QRect(12, 20, 300, 16));
        if (QByteArray(name) == "SecondPage")
            pages->SetActivePage(pageChild);
    }

    // The HTML controls.
    auto* html = Make<TECHtmlViewer>(main, "InfoHtml", QRect(16, 356, 704, 96));
    html->SetStyle("Standard");
    html->setHtml(QStringLiteral("<h3>Delivery</h3><p>Prints are made on <b>premium paper</b> and sent within "
                                 "<i>two working days</i>. <a href=\"#terms\">Read the terms</a>.</p>"));
    auto* agree = Make<TECHtmlCheckBox>(main, "AgreeCheck", QRect(16, 464, 704, 24));
    agree->SetCaption("I accept the <b>terms and conditions</b>");

    // Placed by Forms.dat at the bottom right.
    Button(main, "NextButton", "Grey", "Next", QPoint(0, 0));

    // The form's resource link gives every control without a font of its own the standard font.
    new TECResLink(&form);
    (new TECLongString(&form))->SetText({"kept", "texts"});

    ApplyStoredFormLayout(&form, 0);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseMove(hovered, hovered->rect().center());
    focused->setFocus();
    QCoreApplication::processEvents();

    EXPECT_TRUE(Asked.empty()) << Asked.front().Text.toStdString();
    // The stored layout: the next button 16 pixels from the main area's bottom right corner in
    // the accent style, the hint label created in the page with its language text.
    auto* order = main->findChild<TECButton*>(QStringLiteral("NextButton"));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Style(), QByteArray("GreenRight"));
    EXPECT_EQ(order->geometry().right() + 1, main->width() - 16);
    EXPECT_EQ(order->geometry().bottom() + 1, main->height() - 16);
    auto* created = page->findChild<TECLabel*>(QStringLiteral("OrderChangeHint"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->WideCaption(), hint);
    // Every button found the pictures of its state.
    for (TECButton* button : form.findChildren<TECButton*>())
        EXPECT_NE(button->CurrentPicture(), nullptr) << button->objectName().toStdString();

    const QImage render = form.grab().toImage();
    // The next button shows its skin: a pixel of its kept left end is the picture's pixel.
    const QImage up(DemoDataPath(QStringLiteral("Skins/Buttons/Up/Green.png")));
    ASSERT_FALSE(up.isNull());
    EXPECT_EQ(render.pixel(order->mapTo(&form, QPoint(4, 16))), up.pixel(4, 16));
    const QString folder = QStringLiteral(WOC_ARTIFACTS_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/demo_look_showcase.png");
    ASSERT_TRUE(render.save(path));
    std::printf("demo look showcase: %s\n", qPrintable(path));
}

} // namespace
} // namespace woc::test
