// The plain page viewer a page gets until the styled controls install theirs: it keeps the page
// file it was given, hands a clicked link to the page's navigation as an action text and never
// follows a link itself; an installed maker replaces it.
#include "app/core/xnf_viewer_port.h"

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace woc {
namespace {

TEST(XNFViewer, ThePlainViewerHandsLinksToTheNavigationAndKeepsItsPage)
{
    QWidget page;
    IXNFViewer* viewer = MakeXNFViewer(&page);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Widget()->parentWidget(), &page);
    viewer->GetHtmlViewer()->setHtml(QStringLiteral("<a href=\"Prices\">Prices</a>"));
    viewer->SetXNFFile(QStringLiteral("{Data}\\Details.xnf"));
    EXPECT_EQ(viewer->XNFFile(), QStringLiteral("{Data}\\Details.xnf"));
    EXPECT_TRUE(viewer->GetHtmlViewer()->toPlainText().isEmpty()) << "the list's text goes with a page file";

    QByteArrayList actions;
    viewer->SetNavigateHandler([&actions](const QByteArray& action) { actions << action; });
    QTextBrowser* html = viewer->GetHtmlViewer();
    EXPECT_FALSE(html->openLinks());
    EXPECT_FALSE(html->openExternalLinks());
    for (const char* link : {"Browse({Data}\\Overview.xnf)", "Show(a b;|x y|)"})
        Q_EMIT html->anchorClicked(QUrl(QString::fromLatin1(link)));
    EXPECT_EQ(actions, (QByteArrayList{"Browse({Data}\\Overview.xnf)", "Show(a b;|x y|)"}));
}

TEST(XNFViewer, AnInstalledMakerIsAskedForEveryViewer)
{
    int made = 0;
    SetXNFViewerMaker([&made](QWidget*) -> IXNFViewer* {
        ++made;
        return nullptr;
    });
    QWidget page;
    EXPECT_EQ(MakeXNFViewer(&page), nullptr);
    EXPECT_EQ(made, 1);
    SetXNFViewerMaker({});
    EXPECT_NE(MakeXNFViewer(&page), nullptr);
    EXPECT_EQ(made, 1);
}

} // namespace
} // namespace woc
