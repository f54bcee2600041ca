#pragma once
// The plain report window shown when drawing fails for want of system resources (error 602),
// so that the user can copy the report for the lab's support. The report itself comes from the
// error layer (foundation/errors/system_report.h).

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace woc {

class TGDI_ErrorInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TGDI_ErrorInfoForm(QWidget* parent = nullptr);

    QPlainTextEdit* Memo = nullptr;
    QPushButton* BtnCopy = nullptr;
    QPushButton* BtnClose = nullptr;

    // Copies the whole report to the clipboard.
    void BtnCopyClick();
    // Copies, then closes.
    void BtnCloseClick();

    // Every way of closing leaves the report on the clipboard.
    void done(int result) override;

private:
    void FormCreate();
};

// Shows the form modally and frees it (the main window does this for error 602).
void ShowGDIErrorInfoForm(QWidget* parent = nullptr);
// Makes the form the error layer's report window (SetErrorReportWindowHandler).
void InstallGDIErrorInfoForm();

} // namespace woc
