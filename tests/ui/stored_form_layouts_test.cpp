// The order road's last windows read their stored layouts: each is built as the program builds
// it, the demo lab's Forms.dat has an entry for it, and a control a lab moves in Forms.dat moves
// in the window.
#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "controls/base/ec_button.h"
#include "controls/base/form_config.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "editor/photobook/drag_drop_query.h"
#include "imaging/rotation/base_image_transformations.h"
#include "order_road_fixture.h"
#include "ui/pages/delivery_data_page.h"
#include "ui/pages/frame_order_main.h"
#include "ui/pages/image_rotation_dialog.h"
#include "ui/pages/payment_page.h"
#include "ui/pages/small_dialogs.h"
#include "ui/pages/user_data_page.h"
#include "ui/shell/gui_test_socket.h"
#include "ui/shell/program_forms.h"

#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QXmlStreamReader>

#include <functional>
#include <memory>

namespace woc::test {
namespace {

class StoredFormLayoutsTest : public OrderRoadTest {
protected:
    StoredFormLayoutsTest()
    {
        SetFormLayoutList(&Layouts);
        SetFormLayoutApplier(ApplyStoredFormLayout);
        Manager.ReloadDesign();
    }
    ~StoredFormLayoutsTest() override
    {
        SetFormLayoutApplier({});
        SetFormLayoutList(nullptr);
    }

    // Forms.dat of the data folder replaced by these entries.
    void UseForms(const QByteArray& forms)
    {
        const QString file = TempPath(QStringLiteral("Data/Forms.dat"));
        QFile::remove(file); // a link to the demo file
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<FormConfig>" + forms + "</FormConfig>");
        out.close();
        Manager.ReloadDesign();
    }

    struct TWindow {
        const char* ClassName;
        // Makes the window the way the program shows it; returns what owns it.
        std::function<std::unique_ptr<QWidget>()> Make;
        const char* Moved; // a control anchored top left
    };
    std::vector<TWindow> Windows()
    {
        return {
            {"TFrameEditDeliveryInfo",
             [this] {
                 auto page = std::make_unique<TFrameEditDeliveryInfo>(App);
                 ApplyFormLayout(page.get(), 0); // as the page list does on creation
                 return std::unique_ptr<QWidget>(std::move(page));
             },
             "ECLabel1"},
            {"TEditUserDataFrame",
             [this] {
                 QDialog* dialog = nullptr;
                 ShowFrameInDialog([] { return new QDialog; },
                                   [this](QWidget* parent) { return new TEditUserDataFrame(App, parent); }, false, 2,
                                   false, &dialog);
                 return std::unique_ptr<QWidget>(dialog);
             },
             "Title"},
            {"TFormBasedPaymentFrame", [this] { return std::make_unique<TFormBasedPaymentDialog>(App); },
             "DescriptionLabel"},
            {"TImageDVDDialog", [this] { return std::make_unique<TImageDVDDialog>(App); }, "edtTitle"},
            {"TRenameKeywordDialog", [] { return std::make_unique<TRenameKeywordDialog>(); }, "InstructionLabel"},
            {"TImageRotationDialog",
             [this] { return std::make_unique<TImageRotationDialog>(nullptr, &Rotation); },
             "InfoLabel"},
            {"TDragDropQueryForm", [] { return std::make_unique<TDragDropQueryForm>(); }, "DistributeInfoLabel"},
        };
    }

    TFormLayoutList Layouts;
    TBaseImageTransformations Rotation;
};

TEST_F(StoredFormLayoutsTest, TheDemoLabKeepsALayoutForEachWindow)
{
    for (const TWindow& window : Windows()) {
        SCOPED_TRACE(window.ClassName);
        EXPECT_NE(Layouts.Find(QString::fromLatin1(window.ClassName)), nullptr);
        const std::unique_ptr<QWidget> made = window.Make();
        ASSERT_NE(made, nullptr);
    }
    // The wizard's column of buttons takes the stored style of one width for all captions.
    TImageRotationDialog wizard(nullptr, &Rotation);
    EXPECT_EQ(wizard.RotateLeftButton->Style(), QByteArray("WizardSideButton"));
    EXPECT_EQ(wizard.RotateLeftButton->width(), wizard.AutoRotateAllButton->width());
}

TEST_F(StoredFormLayoutsTest, EveryDemoLayoutNamesAFormOfTheProgram)
{
    const QStringList known = ProgramFormClasses();
    QFile file(DemoDataPath(QStringLiteral("Forms.dat")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    int forms = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("form")) {
            ++forms;
            const QString name = reader.attributes().value(QLatin1String("name")).toString();
            EXPECT_TRUE(known.contains(name, Qt::CaseInsensitive)) << name.toStdString();
        }
    EXPECT_GT(forms, 10);
}

TEST_F(StoredFormLayoutsTest, TheOrderPageShowsTheHintTheDemoLayoutCreatesOnIt)
{
    Manager.OnTranslate = [this](const QByteArray& text) { return App.ExpandDesignText(text); };
    SetTextOverride("order_change_hint", QStringLiteral("Change it here."));
    TFrameOrderMain page(App);
    ApplyFormLayout(&page, 0); // as the page list does on creation
    auto* hint = page.BackgroundPanel->findChild<TECLabel*>(QStringLiteral("OrderChangeHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->WideCaption(), QStringLiteral("Change it here."));
    // Beside the title, inside the page's box.
    EXPECT_FALSE(hint->geometry().intersects(page.TitleLabel->geometry()));
    EXPECT_TRUE(page.BackgroundPanel->rect().contains(hint->geometry()));
    // The demo's own hint is read whole (its box cut it after "chang").
    EXPECT_LE(QFontMetrics(hint->TextFont())
                  .horizontalAdvance(QStringLiteral("Quantities and products can still be changed here.")),
              hint->width());
    ClearLanguageTexts();
}

TEST_F(StoredFormLayoutsTest, AControlMovedInTheStoredLayoutMovesInTheWindow)
{
    QByteArray forms;
    for (const TWindow& window : Windows())
        forms += QByteArray("<form name=\"") + window.ClassName + "\"><control name=\"" + window.Moved
                 + "\" left=\"37\" top=\"41\"/></form>";
    UseForms(forms);
    for (const TWindow& window : Windows()) {
        SCOPED_TRACE(window.ClassName);
        const std::unique_ptr<QWidget> made = window.Make();
        ASSERT_NE(made, nullptr);
        const auto* moved = made->findChild<QWidget*>(QString::fromLatin1(window.Moved));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->pos(), QPoint(37, 41));
    }
}

TEST_F(StoredFormLayoutsTest, TheDropQuestionShowsItsTextsWholeAndItsButtonsAtTheBottomRight)
{
    TDragDropQueryForm form;
    form.show();
    Snapshot(form, QStringLiteral("drag_drop_query"));
    EXPECT_EQ(form.size(), QSize(440, 229));
    const QRect client = form.Panel->contentsRect();
    const QRect ok = form.OKButton->geometry();
    const QRect cancel = form.CancelButton->geometry();
    const QRect box = form.DontShowAgainCheckbox->geometry();
    // Side by side in the bottom row, Cancel last, near the client's bottom right corner.
    EXPECT_EQ(ok.top(), cancel.top());
    EXPECT_LT(ok.right(), cancel.left());
    EXPECT_TRUE(client.contains(cancel)) << cancel.x() << "," << cancel.y();
    EXPECT_GE(cancel.right(), client.right() - 16);
    EXPECT_GE(cancel.bottom(), client.bottom() - 16);
    EXPECT_LT(box.right(), ok.left()) << "the check box runs under OK";
    EXPECT_GT(ok.top(), form.AllOnThisPageRadioButton->geometry().bottom());
    // Every text of the window is whole (the design errors of unknown styles fail the fixture).
    for (const QWidget* control : form.findChildren<QWidget*>())
        EXPECT_FALSE(GuiTestTextClipped(control)) << control->objectName().toStdString();
}

} // namespace
} // namespace woc::test
