#pragma once
// The plain report window shown when drawing fails for want of system resources (error 602),
// so that the user can copy the report for the lab's support, and the system facts of the
// report appended to image errors.

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <cstdint>

class QPlainTextEdit;
class QPushButton;

namespace woc {

// The facts the system report lists.
struct TSystemReportData {
    int ProcessorArchitecture = 0; // 0 x86, 5 ARM, 6 IA64, 9 x64, 12 ARM64, 0xFFFF unknown
    int NumberOfProcessors = 0;
    int ProcessorType = 0;   // 586, 2200, 8664; 0 when the processor has no such number
    int ProcessorLevel = 0;  // x86: family; ARM: architecture
    int ProcessorRevision = 0; // x86: model << 8 | stepping; ARM: revision
    int OemId = 0;
    uint64_t AvailPhys = 0; // bytes
    uint64_t TotalPhys = 0;
    int MemoryLoad = 0; // percent in use
    uint64_t AvailPageFile = 0; // bytes of swap
    uint64_t TotalPageFile = 0;
};
TSystemReportData GetSystemReportData();

// The operating system's name and build: "<name> (Build <kernel version>)" here.
QByteArray GetWindowsVersionText();

enum class TOSPlatform : uint8_t { Win32s, Win32Windows, Win32NT, Other };
// The Windows version text of a version record: "%s (Build %d)" or "%s (Build %d: %s)" with the
// service-pack text; other platforms give the name alone.
QByteArray FormatWindowsVersionText(TOSPlatform platform, uint32_t major, uint32_t minor, uint32_t build,
                                    const QByteArray& servicePack);

// The total of graphics objects of all processes; the system has no such count here, so it
// reports what a missing process-status library gives: 0.
int CountGDIObjects();
// The process-status library ("PSAPI.dll") does not exist on this system: false.
bool LoadProcessStatusLibrary();

// The process-wide report text the form shows; image errors with a system report set it.
void SetGDIErrorInfoText(const QString& text);
QString GetGDIErrorInfoText();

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

} // namespace woc
