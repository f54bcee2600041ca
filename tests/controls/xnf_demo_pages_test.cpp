// The demo lab's own XNF pages build without errors, every action they raise is a name of the
// program's action table (or a web address, or the product information), and the prices page
// holds a panel per product with its product id in the add action.
#include "app/core/action_table.h"
#include "common/test_util.h"
#include "controls/xnf/xnf_format.h"
#include "controls/xnf/xnf_viewer.h"
#include "foundation/files/path_macros.h"
#include "skin_fixture.h"

#include <gtest/gtest.h>

namespace woc::test {
namespace {

class XnfDemoPages : public SkinTest {
protected:
    XnfDemoPages()
    {
        QString folder;
        RegisterPathMacro(folder, QStringLiteral("{Data}"), DemoDataPath());
        Viewer.resize(800, 600);
        Viewer.OnProductsLoaded = [] { return true; };
        Viewer.OnCheckProductAvailability = [](const QString&) { return true; };
    }
    ~XnfDemoPages() override { ClearPathMacros(); }

    // The action texts of every control of the page shown.
    QList<QByteArray> Actions() const
    {
        QList<QByteArray> actions;
        for (QWidget* control : Viewer.ShownPage()->PagePanel()->findChildren<QWidget*>()) {
            const QByteArray action = XNFActionOf(control);
            if (!action.isEmpty())
                actions << action;
        }
        return actions;
    }

    TXNFViewer Viewer;
};

TEST_F(XnfDemoPages, EveryActionIsOneTheProgramKnows)
{
    const TActionTable table = MakeStandardActionTable();
    for (const char* page : {"{Data}\\Navigation.xnf", "{Data}\\Overview.xnf", "{Data}\\Details.xnf"}) {
        SCOPED_TRACE(page);
        ASSERT_NO_THROW(Viewer.LoadXNFFile(QString::fromLatin1(page)));
        const QList<QByteArray> actions = Actions();
        EXPECT_FALSE(actions.isEmpty());
        for (const QByteArray& action : actions) {
            SCOPED_TRACE(action.constData());
            if (ClassifyXNFAction(action) != xckNavigate)
                continue;
            int32_t number = 0;
            EXPECT_TRUE(table.Find(QString::fromUtf8(action.left(action.indexOf('('))), number));
            // Pages the actions name are there.
            if (action.startsWith("Browse({Data}\\")) {
                const QString file = QString::fromUtf8(action.mid(14, action.size() - 15)).replace(QLatin1Char('\\'), QLatin1Char('/'));
                EXPECT_TRUE(QFileInfo::exists(DemoDataPath(file))) << file.toStdString();
            }
        }
    }
    EXPECT_TRUE(Asked.empty());
}

TEST_F(XnfDemoPages, PricesPageHasAPanelPerProduct)
{
    Viewer.LoadXNFFile(QStringLiteral("{Data}\\Details.xnf"));
    const QList<TECXNFProductPanel*> panels = Viewer.ShownPage()->PagePanel()->findChildren<TECXNFProductPanel*>();
    ASSERT_GE(panels.size(), 4);
    for (TECXNFProductPanel* panel : panels) {
        SCOPED_TRACE(panel->ProductID.toStdString());
        QList<QByteArray> actions;
        for (TECXNFButton* button : panel->findChildren<TECXNFButton*>())
            actions << XNFActionOf(button);
        EXPECT_TRUE(actions.contains("AddProduct(" + panel->ProductID.toUtf8() + ")"));
        EXPECT_TRUE(actions.contains("ShowHtmlHint"));
    }
    // Two to a row: the second panel beside the first, the third below.
    EXPECT_EQ(panels[1]->y(), panels[0]->y());
    EXPECT_GT(panels[1]->x(), panels[0]->x());
    EXPECT_GT(panels[2]->y(), panels[0]->y());
}

} // namespace
} // namespace woc::test
