#pragma once
// The CD order page: the last page of a CD order. The order and its product files are written
// through the disc recorder onto a disc or into an ISO image the customer hands in; the page
// shows the recorder choice, the medium, the progress and afterwards closes the order. The
// recorder reports from the order thread; its signals reach the page queued. Main thread.

#include "ui/shell/page_services.h"
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QTextDocument;

namespace woc {

class TDiscRecorder;
class TECButton;
class TECCheckBox;
class TECComboBox;
class TECGauge;
class TECHtmlViewer;
class TECLabel;
class TECPanel;
class TECRadioButton;

// The write button: for the image entry it says what it will do, and once the image is written
// that it was.
inline constexpr char kIsoProduceCaption[] = "Save ISO image";
inline constexpr char kIsoProducedCaption[] = "ISO-Image produced";
inline constexpr char kCopyToCDCaption[] = "Copy to CD";
// The medium of the image entry before anything is written: no disc is asked for.
inline constexpr char kIsoMediumText[] = "No disc needed: the order is saved as an ISO image file.";
// Where the finished order goes: a disc, or an image that still has to become one.
inline constexpr char kDropOffDiscText[] = "Please drop off the completed CD at your local branch.";
inline constexpr char kDropOffImageText[] = "Please copy the ISO image to a CD and drop it off at your local branch.";
inline constexpr char kIsoSavedText[] =
    "The order has been saved as an ISO-Image. You can copy this image with a copy program to CD.";
inline constexpr char kKeepDiscTermsText[] = "Bitte akzeptieren Sie die Bedingung zur Einbehaltung Ihrer CD.";
inline constexpr char kDeleteDiscQuestion[] = "\"Deletion will erase all data on the CD. Do you really want to continue?\"";

// The address the packaging link opens: the lab's address followed by the product-group key
// of the first cart item's product.
QString CDBurnWeblinkUrl(const QString& base, const QString& productGroupKey);

enum TCDBurnState : int { cbsBusy = 0, cbsReady = 1, cbsDone = 2 };

// Which controls a state enables or shows.
struct TCDBurnControls {
    bool NavigationLocked = false;
    bool TargetChoice = false;
    bool DiscControls = false; // "Refresh", "Write CD", the recorder choice, the acceptance box
    bool Back = false;
    bool MemoryCard = false;
    bool Finish = false; // "OK" and "Print order overview"
    bool DeleteDisc = false;
    bool OrderNumber = false;
    bool operator==(const TCDBurnControls&) const = default;
};
// `cdTarget`/`cardTarget`: which target is chosen; `isoEntry`: the ISO pseudo-recorder is
// selected; `orderNumberWorkflow`: "cd_order_workflow" is "1"; `mediumAllowsDelete`: the medium
// check's verdict for "Delete CD" in the ready state.
TCDBurnControls CDBurnStateControls(int state, bool cdTarget, bool cardTarget, bool isoEntry, bool orderNumberWorkflow,
                                    bool mediumAllowsDelete);

// The state a result code leads to; `errorCode` is set to the code whose message the error
// label shows first (112, 203, 204), else 0.
int CDBurnResultState(int32_t code, int32_t& errorCode);

// What the page does with an order message by its code.
enum class TCDOrderMessage {
    KeepDiscTerms, // 4: the terms text in the error label, ready
    AskBox,        // 40, 41, 48: the message box's answer, ready unless Retry
    ErrorBox,      // 216: an error box
    SendFailed,    // 600, 601, 604: the message of 602 and the text in the error label, ready
    TextOnly,      // 603: the text in the error label, ready
    Done,          // 0: the done state
    Other,         // the text in the error label and the code applied
};
TCDOrderMessage CDOrderMessageKind(int32_t code);

class TFrameCDBurn : public QWidget {
    Q_OBJECT

public:
    explicit TFrameCDBurn(TPageServices services, QWidget* parent = nullptr);

    void SetState(int state);
    int State() const { return m_state; }
    void ApplyResult(int32_t code);
    void RecorderChange();
    void CDBurnButtonClick();
    void WriteToMemoryCardButtonClick();
    void CDDeleteButtonClick();
    void PrintButtonClick();
    void RadioButtonClick();
    void TermsAcceptLabelClick();
    void WeblinkLabelClick();
    void CDBurnFinishedButtonClick();
    void CDBurnBackButtonClick();
    void PrintOrderConfirmationButtonClick();
    void UpdateMediumInfo();
    // Leaving the page: medium changes are no longer followed.
    void FrameExit();

    // Ports, replaced by tests: the folder of a memory card (empty: cancelled) and the printing
    // of a document's first page (false: cancelled).
    std::function<QString()> ChooseFolder;
    std::function<bool(QTextDocument& document)> PrintFirstPage;

    TECPanel* FramePanel = nullptr;
    TECPanel* BackgroundPanel = nullptr;
    TECPanel* CDBurnContent = nullptr;
    TECButton* HeaderButton = nullptr;
    TECLabel* InfoLabel = nullptr;
    TECComboBox* RecorderCombo = nullptr;
    TECButton* UpdateInfoButton = nullptr;
    TECLabel* MediumInfoLabel = nullptr;
    TECButton* CDDeleteButton = nullptr;
    TECButton* CDBurnButton = nullptr;
    TECButton* WriteToMemoryCardButton = nullptr;
    TECGauge* ProgressBar = nullptr;
    TECLabel* BurnStatusLabel = nullptr;
    TECLabel* ErrorLabel = nullptr;
    TECLabel* Label8 = nullptr;
    TECLabel* CDOrderMailAddressLabel = nullptr;
    TECLabel* WeblinkLabel = nullptr;
    TECLabel* OrderNumberLabel1 = nullptr;
    TECLabel* OrderNumberLabel = nullptr;
    TECLabel* ReturnInfoLabel = nullptr;
    TECCheckBox* TermsAcceptCheckBox = nullptr;
    TECLabel* TermsAcceptLabel = nullptr;
    TECLabel* CDDestructionInfoLabel = nullptr;
    TECRadioButton* BurnToCDRadio = nullptr;
    TECRadioButton* WriteToMemoryCardRadio = nullptr;
    TECButton* PrintButton = nullptr;
    TECHtmlViewer* AddressHtmlViewer = nullptr;
    TECButton* CDBurnFinishedButton = nullptr;
    TECButton* CDBurnBackButton = nullptr;
    TECButton* PrintOrderConfirmationButton = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPageServices m_services;
    void Enter();
    void OnProgress(int percent, const QString& text);
    void OnFinished(const QString& text, int32_t code);
    void OnEraseFinished(const QString& text, int32_t code);
    void OrderWritten();
    void ChooseDefaultTarget();
    void WriteOrder(uint8_t mode, const QString& folder);
    void PrintHtml(const QString& html);
    intptr_t OrderMessage(int32_t code, const QString& text);
    bool IsoEntrySelected() const;
    // The medium check's text as the medium label shows it: in ISO mode the check tells of a
    // saved image, which is true only once one was written.
    QString MediumLabelText(const QString& checkText) const;
    // "Copy to CD", or for the image entry "Save ISO image" until it is written.
    void UpdateWriteCaption();
    // Where the finished order goes: the lab's mail address, a branch for a disc, or a disc to
    // make of the image first.
    void UpdateHandInText();
    bool CDTarget() const;
    bool CardTarget() const;
    bool OrderNumberWorkflow() const;
    // The process's recorder, which the page follows: the order workflow frees it when an order
    // ends and a new one is made on the next use.
    TDiscRecorder* Recorder();

    int m_state = cbsReady;
    bool m_entered = false;
    // The recorder whose reports the page takes.
    QPointer<TDiscRecorder> m_recorder;
    // The medium check's verdicts, as read last.
    bool m_mediumWritable = false;
    bool m_mediumErasable = false;
    // An ISO image of the order was written since the last write began.
    bool m_isoSaved = false;
};

} // namespace woc
