#pragma once
// The home-printing window: printer and its status, the range of sheets, copies and options, and
// a preview of one sheet at a time. Its own handlers keep the copies field and the option labels
// in order; everything else is the print controller's (direct_print.h), which the window makes
// and owns. Closing or freeing the window during a print run waits for the print thread.
// Main thread.

#include "app/core/direct_print_port.h"
#include "controls/base/unicode_form.h"
#include "ui/products/print/direct_print.h"

#include <memory>

namespace woc {

class TECButton;
class TECCheckBox;
class TECComboBox;
class TECEdit;
class TECLabel;
class TECPanel;
class TECRadioButton;

class TDirectPrintPaintBox : public QWidget {
    Q_OBJECT

public:
    explicit TDirectPrintPaintBox(QWidget* parent = nullptr);
    std::function<void(QPainter& painter)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TDirectPrintDialog : public TUnicodeForm, public IDirectPrintDialog {
    Q_OBJECT

public:
    static constexpr int kMaxCopies = 99;
    static constexpr int kCopiesDigits = 2;

    // Without a printer service: the installed printers.
    explicit TDirectPrintDialog(TPageServices services, QWidget* parent = nullptr,
                                std::unique_ptr<IPrinterService> printer = {});
    ~TDirectPrintDialog() override;

    // ---- IDirectPrintDialog ----
    void SetPrintScale(double scale) override;
    void SetDocumentFile(const QString& fileName) override;
    void SetCurrentPage(int32_t page) override;
    bool PrepareDialog() override;
    int ShowModal() override;

    TDirectPrint* Controller() const { return m_controller.get(); }

    // ---- Handlers ----
    // Makes the controller; run once, by the constructor.
    void FormCreate() override;
    void OKButtonClick();
    void CloseButtonClick();
    void PrinterSettingsButtonClick();
    void HelpButtonClick();
    void CopiesQuantityEditChange();
    void CopiesQuantityEditExit();
    void CopiesQuantityEditKeyPress(char16_t& key);
    void UpDownButtonClick(int step);
    void rbLabelClick(int tag);
    void cbLabelClick(int tag);
    void UpdateCopiesButtons();
    // The copies number, 1 when the text is no number.
    int Copies() const;

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECPanel* PrinterSetupPanel = nullptr;
    TECComboBox* PrinterComboBox = nullptr;
    TECButton* PrinterSettingsButton = nullptr;
    TECLabel* PrinterStatusLabel = nullptr;
    TECLabel* PrinterTypeLabel = nullptr;
    TECLabel* PrinterPlaceLabel = nullptr;
    TECLabel* PrinterCommentLabel = nullptr;
    TECPanel* PagesPanel = nullptr;
    TECRadioButton* AllPagesRadioButton = nullptr;
    TECRadioButton* CurrentPageRadioButton = nullptr;
    TECRadioButton* PagesRadioButton = nullptr;
    TECLabel* rbAllPagesLabel = nullptr;
    TECLabel* rbCurrentPageLabel = nullptr;
    TECLabel* rbPagesLabel = nullptr;
    TECEdit* PagesEdit = nullptr;
    TECLabel* PagesDescriptionLabel = nullptr;
    TECPanel* SettingsPanel = nullptr;
    TECEdit* CopiesQuantityEdit = nullptr;
    TECButton* CopiesIncreaseButton = nullptr;
    TECButton* CopiesDecreaseButton = nullptr;
    TECCheckBox* SortPageCheckBox = nullptr;
    TECLabel* cbSortLabel = nullptr;
    TECComboBox* PrintSelectionComboBox = nullptr;
    TECCheckBox* PrintEmptyPagesEndCheckBox = nullptr;
    TECLabel* cbPrintEmptyPagesEndLabel = nullptr;
    TECCheckBox* SplitPrintJobCheckBox = nullptr;
    TECLabel* SplitPrintJobLabel = nullptr;
    TECPanel* PreviewPanel = nullptr;
    TECButton* PreviousPageButton = nullptr;
    TECButton* NextPageButton = nullptr;
    TECPanel* PreviewWell = nullptr;
    TECPanel* BorderPanel = nullptr;
    TDirectPrintPaintBox* PaintBox = nullptr;
    TECLabel* PageCountLabel = nullptr;
    TECLabel* PaperSizeLabel = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CloseButton = nullptr;
    TECButton* HelpButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void FormClose();
    // The range controls as the controller reads them.
    TSheetChoice Choice() const;
    void SelectionChanged();
    void ShowPrinter();
    void ShowPosition();

    TPageServices m_services;
    std::unique_ptr<IPrinterService> m_printerService;
    std::unique_ptr<TDirectPrint> m_controller;
    bool m_updating = false;
};

// The maker `TWOCApp::MakeDirectPrintDialog` takes: the dialog over `app`, in its main window.
std::unique_ptr<IDirectPrintDialog> MakeDirectPrintDialog(TWOCApp& app);

} // namespace woc
