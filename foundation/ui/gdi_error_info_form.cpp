/*
 * Shows an error report in a modal dialog and leaves its text on the clipboard when the dialog
 * ends. The constructor builds the controls and fills the memo last. The buttons and the override
 * of done share one copy routine. InstallGDIErrorInfoForm hands ShowGDIErrorInfoForm to the error
 * layer as its window handler, so the install call has to come before the error that should open
 * this form.
 */
#include "foundation/ui/gdi_error_info_form.h"

#include "foundation/errors/system_report.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>

namespace woc {

TGDI_ErrorInfoForm::TGDI_ErrorInfoForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("GDI_ErrorInfoForm"));
    setWindowTitle(QStringLiteral("GDI_ErrorInfoForm"));
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPointSize(8);
    setFont(formFont);
    setFixedSize(622, 391);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    QFont memoFont(QStringLiteral("Courier"));
    memoFont.setStyleHint(QFont::Monospace);
    memoFont.setPointSize(8);
    Memo->setFont(memoFont);
    Memo->setGeometry(0, 0, 622, 353);

    BtnCopy = new QPushButton(QStringLiteral("Meldung in Zwischenablage kopieren"), this);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    BtnCopy->setGeometry(8, 360, 233, 25);
    connect(BtnCopy, &QPushButton::clicked, this, &TGDI_ErrorInfoForm::BtnCopyClick);

    BtnClose = new QPushButton(QStringLiteral("Schließen"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setGeometry(512, 360, 107, 25);
    connect(BtnClose, &QPushButton::clicked, this, &TGDI_ErrorInfoForm::BtnCloseClick);

    // Runs after the widgets exist, because it writes through Memo.
    FormCreate();
}

void TGDI_ErrorInfoForm::FormCreate()
{
    QString text = GetGDIErrorInfoText();
    // With no stored GDI text, a fresh system report for error 602 is built, so the memo has
    // something to copy.
    if (text.isEmpty())
        text = Utf8ToWide(AppendSystemReport(602, {}, {}));
    Memo->setPlainText(text);
}

void TGDI_ErrorInfoForm::BtnCopyClick()
{
    // The selection just highlights the report for the user; the clipboard text is taken from the
    // whole memo.
    Memo->selectAll();
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(Memo->toPlainText());
}

void TGDI_ErrorInfoForm::BtnCloseClick()
{
    BtnCopyClick();
    close();
}

void TGDI_ErrorInfoForm::done(int result)
{
    // Escape and the title bar's close reach this through reject, so the copy happens before the
    // dialog is hidden. After BtnCloseClick it runs a second time with the same text.
    BtnCopyClick();
    QDialog::done(result);
}

void ShowGDIErrorInfoForm(QWidget* parent)
{
    TGDI_ErrorInfoForm form(parent);
    form.exec();
}

void InstallGDIErrorInfoForm()
{
    SetErrorReportWindowHandler([](QWidget* parent) { ShowGDIErrorInfoForm(parent); });
}

} // namespace woc
