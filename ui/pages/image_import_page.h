#pragma once
// "Copy pictures onto computer": the page the application shows in a dialog when the device
// detector reported a camera or card (action 43). It names the source, counts the pictures found
// on a drive and shows the first of them, and lets the user copy or move them into a dated
// folder below a base folder, or use them where they are. The copy runs on the device hand-off's
// copy thread; while it runs the page refuses to be left. A successful import ends on the lab's
// closing page ("{Data}/DevDetectionLastPage.xnf") with the folder tree on the new folder.
// Registered as "TImageImportFrame".
//
// The folder scan reports from its own thread; the finds reach the page by queued calls, and
// the count is 64-bit so cards above 4 GiB count right.
//
// Main thread.

#include "ui/shell/page_services.h"
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;

#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

class IXNFViewer;
class TECButton;
class TECCheckBox;
class TECComboBox;
class TECEdit;
class TECLabel;
class TECPanel;
class TECRadioButton;
struct TFileCopyInfo;

inline constexpr char kImportCaption[] = "Copy pictures onto computer";
inline constexpr char kImportProcedureText[] = "How should the files on %1 be imported?";
// The question when the page is reached with no device reported (nothing to name).
inline constexpr char kImportProcedureNoSourceText[] = "How should the files be imported?";
inline constexpr char kImportBaseFolderTitle[] = "Please select basis files";
inline constexpr char kImportLastPage[] = "{Data}/DevDetectionLastPage.xnf";

// What the page needs of the device hand-off (the application's device check handler; tests
// give a fake).
class IImageImportSource {
public:
    virtual ~IImageImportSource() = default;
    // The reported drive's mount point; empty for a camera.
    virtual QString DrivePath() const = 0;
    // Picture types without the dot.
    virtual QStringList FileTypes() const = 0;
    virtual QString SourceName() = 0;
    virtual int32_t State() const = 0;
    virtual void SetActive(int32_t state) = 0;
    // Starts the copy; `onDone` runs on the main thread when it has ended.
    virtual void StartCopy(const TFileCopyInfo& info, std::function<void(bool success)> onDone) = 0;
};

// Whether the folder lies on an optical disc (an iso9660 or udf file system).
bool IsOpticalDiscPath(const QString& path);

class TImageImportFrame : public QWidget {
    Q_OBJECT

public:
    // Without a source the application's device check handler is used.
    explicit TImageImportFrame(TPageServices services, QWidget* parent = nullptr, IImageImportSource* source = nullptr);
    ~TImageImportFrame() override;

    void OnShow();
    void OKButtonClick();
    void CancelButtonClick();
    void ChangeFolderButtonClick();
    // The copy, move or use-from-source choice; `fromSource` when the user chose the latter.
    void CopyImagesCheckboxClick(bool fromSource);
    void SupressFormCheckBoxClick();
    void GetResultAfterCopying(bool success);
    void FillTargetFolders();
    // A found file (main thread) and the scan's end.
    void FileFound(const QString& folder, const QString& name, int64_t size);
    void ScanFinished();
    void StopScan();
    bool IsScanning() const;
    // Blocks until the scan's thread has ended (its queued finds are delivered meanwhile).
    void WaitForScanThread();
    void UpdateCountLabel();

    // 0 choose, 1 please wait, 2 closing page.
    int ActivePage() const { return m_page; }
    int32_t FoundCount = 0;
    uint64_t FoundBytes = 0;
    QString ShowFolder;
    int32_t SavedState = 0;
    QString ImportFolder;

    // Hooks: the optical-disc test, the program the autostart entry runs.
    std::function<bool(const QString& path)> IsOpticalDisc = IsOpticalDiscPath;
    std::function<QString()> DetectorProgram;

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECButton* HelpButton = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;
    TECPanel* ImportTypeSelectPage = nullptr;
    TECPanel* PleaseWaitPage = nullptr;
    TECPanel* XNFSelectorPage = nullptr;
    TECLabel* TargetFolderLabel = nullptr;
    TECLabel* BaseFolderLabel = nullptr;
    TECLabel* ImageCountLabel = nullptr;
    TECLabel* ImportProcedureLabel = nullptr;
    QLabel* PreviewImage[4] = {};
    TECEdit* BaseFolderEdit = nullptr;
    TECComboBox* TargetFolderCombo = nullptr;
    TECButton* ChangeFolderButton = nullptr;
    TECRadioButton* UseImagesFromSourceCheckbox = nullptr;
    TECRadioButton* MoveImagesCheckbox = nullptr;
    TECRadioButton* CopyImagesCheckbox = nullptr;
    TECCheckBox* SupressFormCheckBox = nullptr;
    TECLabel* PleaseWaitLabel = nullptr;
    IXNFViewer* XNFViewer = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    TPageServices m_services;
    struct TScan;
    void ShowPageIndex(int index);
    void ResetPreviews();
    void StartScan(const QString& root);
    IImageImportSource* Source();

    IImageImportSource* m_source = nullptr;
    std::unique_ptr<IImageImportSource> m_ownSource;
    std::unique_ptr<TScan> m_scan;
    QImage m_previews[4];
    int m_page = 0;
};

} // namespace woc
