// The demo lab's own XNF pages build without errors, every action they raise is a name of the
// program's action table (or a web address, or the product information), and the prices page
// holds a panel per product with its product id in the add action. Built from the demo design,
// each page names only styles and pictures the design has, and its offscreen render is kept
// under the build folder for a person to look at.
#include "app/core/action_table.h"
#include "common/test_util.h"
#include "controls/xnf/xnf_format.h"
#include "controls/xnf/xnf_viewer.h"
#include "foundation/files/path_macros.h"
#include "foundation/text/utf8_text.h"
#include "skin_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdio>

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
    for (const char* page : {"{Data}\\Navigation.xnf", "{Data}\\Overview.xnf", "{Data}\\Details.xnf",
                             "{Data}\\DevDetectionLastPage.xnf"}) {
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

// Every shown control lies inside its parent and overlaps no shown sibling, all the way down.
void ExpectLaidOutCleanly(const QWidget* parent, const QWidget* except)
{
    QList<const QWidget*> shown;
    for (const QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget && widget != except && !widget->isHidden())
            shown << widget;
    }
    for (int i = 0; i < shown.size(); ++i) {
        const QWidget* a = shown[i];
        const std::string name =
            QString(QLatin1String(a->metaObject()->className()) + QLatin1Char(' ') + a->toolTip() + QLatin1Char(' ') + a->objectName())
                .toStdString();
        EXPECT_TRUE(parent->rect().contains(a->geometry())) << name << " leaves " << parent->metaObject()->className();
        for (int j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(a->geometry().intersects(shown[j]->geometry()))
                << name << " overlaps " << shown[j]->metaObject()->className() << " " << shown[j]->toolTip().toStdString();
        ExpectLaidOutCleanly(a, except);
    }
}

class XnfDemoPagesRendered : public XnfDemoPages {
protected:
    XnfDemoPagesRendered()
    {
        // Fields as the program fills them: prices of the catalogue, texts of the language file.
        Viewer.SetTextHook([](const QByteArray& text) {
            QString out = Utf8ToWide(text);
            out.replace(QRegularExpression(QStringLiteral(R"(\{\[(price|cheapestPrice)\][^}]*\})")), QStringLiteral("\u20AC 0.19"));
            const QRegularExpression language(QStringLiteral(R"(\{\[lang\]([^}]*)\})"));
            for (QRegularExpressionMatch m = language.match(out); m.hasMatch(); m = language.match(out))
                out.replace(m.capturedStart(), m.capturedLength(), DemoText(m.captured(1)));
            return WideToUtf8(out);
        });
        // Missing pictures are told through the dialog service, as the program does.
        SetResourceWarningHandler([this](const QString& text) {
            App.ShowMessageDialogW(text, mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
        });
    }
    ~XnfDemoPagesRendered() override { SetResourceWarningHandler({}); }

    // The demo data folder as the program's data root, its design read.
    void LoadDemoDesign()
    {
        ASSERT_TRUE(m_project.isValid());
        ASSERT_TRUE(QFile::link(DemoDataPath(), m_project.filePath(QStringLiteral("Data"))));
        Manager.SetProjectDirectory(m_project.path());
        ASSERT_TRUE(Manager.ReloadDesign());
        ASSERT_TRUE(Asked.empty()) << Asked.front().Text.toStdString();
    }

    // Shows the page at the size, keeps its render and checks that nothing was asked or warned.
    QImage ShowAndRender(const char* page, QSize size, const char* artifact, const std::function<void()>& before = {})
    {
        Viewer.resize(size);
        Viewer.LoadXNFFile(QString::fromLatin1(page));
        Viewer.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Viewer));
        if (before)
            before();
        QCoreApplication::processEvents();
        ExpectLaidOutCleanly(Viewer.ShownPage()->PagePanel(), Viewer.Overlay());
        const QImage render = Viewer.grab().toImage();
        const QString folder = QStringLiteral(WOC_ARTIFACTS_DIR);
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QLatin1Char('/') + QLatin1String(artifact);
        EXPECT_TRUE(render.save(path));
        std::printf("demo page render: %s\n", qPrintable(path));
        for (const TAskedDialog& dialog : Asked)
            ADD_FAILURE() << page << ": " << dialog.Text.toStdString();
        Asked.clear();
        return render;
    }

private:
    QTemporaryDir m_project;
};

TEST_F(XnfDemoPagesRendered, EachPageBuildsFromTheDemoDesignWithoutAPromptAndIsRendered)
{
    LoadDemoDesign();

    // The navigation bar strip across the main window.
    const QImage navigation = ShowAndRender("{Data}\\Navigation.xnf", QSize(1280, 83), "xnf_demo_navigation.png");
    for (TECXNFButton* button : Viewer.ShownPage()->PagePanel()->findChildren<TECXNFButton*>()) {
        SCOPED_TRACE(button->toolTip().toStdString());
        EXPECT_NE(button->CurrentPicture(), nullptr);
        // Every button lies whole inside the strip.
        EXPECT_TRUE(QRect(QPoint(0, 0), navigation.size()).contains(button->geometry())) << button->geometry().y();
    }

    ShowAndRender("{Data}\\Overview.xnf", QSize(1024, 720), "xnf_demo_overview.png");

    // The prices page with the product information of its first product open.
    ShowAndRender("{Data}\\Details.xnf", QSize(1024, 720), "xnf_demo_details.png", [this] {
        const QList<TECXNFProductPanel*> panels = Viewer.ShownPage()->PagePanel()->findChildren<TECXNFProductPanel*>();
        ASSERT_FALSE(panels.isEmpty());
        for (TECXNFButton* button : panels.front()->findChildren<TECXNFButton*>(Qt::FindDirectChildrenOnly))
            if (XNFActionOf(button) == "ShowHtmlHint")
                button->Click();
        ASSERT_TRUE(Viewer.Overlay()->isVisible());
    });
    EXPECT_EQ(Viewer.Overlay()->Style(), QByteArray("XNFOverlay"));
    EXPECT_EQ(Viewer.Overlay()->HtmlViewer()->Style(), QByteArray("ProductInfo"));
}

} // namespace
} // namespace woc::test
