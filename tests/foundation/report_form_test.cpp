/*
 * Drives the error report form through its layout, its copying to the clipboard and its link to
 * the error layer. The text is set globally with SetGDIErrorInfoText before a form is made, and
 * the form shows it in its memo. ShowErrorReportWindow reaches the form only after
 * InstallGDIErrorInfoForm has been called.
 */
#include "foundation/ui/gdi_error_info_form.h"
#include "foundation/errors/system_report.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace woc {
namespace {

class ReportFormTest : public ::testing::Test {
protected:
    // The clipboard outlives each test, so it is emptied first; text found later was put there by
    // the test itself.
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    void TearDown() override
    {
        // The report text and the handler are global too. Resetting them lets the checks for
        // "nothing installed" and "no report" hold in any test order.
        SetGDIErrorInfoText({});
        SetErrorReportWindowHandler({});
    }
};

TEST_F(ReportFormTest, LayoutAndReport)
{
    SetGDIErrorInfoText(QStringLiteral("Code=602\r\nGrößenbericht"));
    TGDI_ErrorInfoForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("GDI_ErrorInfoForm"));
    EXPECT_EQ(form.size(), QSize(622, 391));
    EXPECT_TRUE(form.Memo->isReadOnly());
    EXPECT_EQ(form.Memo->geometry(), QRect(0, 0, 622, 353));
    EXPECT_EQ(form.BtnCopy->text(), QStringLiteral("Meldung in Zwischenablage kopieren"));
    EXPECT_EQ(form.BtnCopy->geometry(), QRect(8, 360, 233, 25));
    EXPECT_EQ(form.BtnClose->text(), QStringLiteral("Schließen"));
    EXPECT_EQ(form.BtnClose->geometry(), QRect(512, 360, 107, 25));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("BtnClose")), form.BtnClose);
    // The memo gives line breaks back as a single \n, so the \r\n of the report is not kept.
    EXPECT_EQ(form.Memo->toPlainText(), QStringLiteral("Code=602\nGrößenbericht"));
}

TEST_F(ReportFormTest, ClosingLeavesTheReportOnTheClipboard)
{
    SetGDIErrorInfoText(QStringLiteral("report one"));
    TGDI_ErrorInfoForm form;
    form.show();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    form.BtnClose->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("report one"));
}

TEST_F(ReportFormTest, CopyButtonAndEveryOtherWayOfClosing)
{
    SetGDIErrorInfoText(QStringLiteral("report two"));
    {
        TGDI_ErrorInfoForm form;
        form.BtnCopy->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("report two"));
    }
    // The first form is already destroyed here, so nothing it does on its way out can refill the
    // clipboard.
    QGuiApplication::clipboard()->clear();
    // A modal show closed by Escape (reject) copies too.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            static_cast<QDialog*>(modal)->reject();
    });
    // This blocks until the form closes, so the closing timer has to be queued beforehand; it
    // fires inside the form's own event loop.
    ShowGDIErrorInfoForm();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("report two"));
}

TEST_F(ReportFormTest, TheErrorLayerShowsTheFormOnlyOnceTheUiLayerInstalledIt)
{
    SetGDIErrorInfoText(QStringLiteral("report three"));
    EXPECT_FALSE(ShowErrorReportWindow()); // nothing installed: nothing shown, no wait
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    InstallGDIErrorInfoForm();
    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* form = qobject_cast<TGDI_ErrorInfoForm*>(QApplication::activeModalWidget())) {
            // The memo is read before reject ends the modal loop. Capturing shown by reference
            // works because the test is still waiting in ShowErrorReportWindow.
            shown = form->Memo->toPlainText();
            form->reject();
        }
    });
    EXPECT_TRUE(ShowErrorReportWindow());
    EXPECT_EQ(shown, QStringLiteral("report three"));
}

TEST_F(ReportFormTest, WithoutAReportTheFormShowsTheSystemReport)
{
    TGDI_ErrorInfoForm form;
    const QString text = form.Memo->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Code=602"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Swapdatei:")));
    EXPECT_FALSE(Utf8ToWide(GetWindowsVersionText()).isEmpty());
}

} // namespace
} // namespace woc
