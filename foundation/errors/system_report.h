#pragma once
// The system facts of the report appended to image errors, the latest such report, and the
// way to the window that shows it when drawing fails for want of system resources (error 602).
// The window is a widget of the ui layer: it installs itself here (InstallGDIErrorInfoForm),
// so the error layer reaches it without knowing it.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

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

// Shows the report window modally, parented to the given widget (or none).
using TErrorReportWindowHandler = std::function<void(QWidget* parent)>;
// Installed by the ui layer at start-up; an empty handler removes it.
void SetErrorReportWindowHandler(TErrorReportWindowHandler handler);
// The installed window, shown; false (and nothing shown) while none is installed.
bool ShowErrorReportWindow(QWidget* parent = nullptr);

} // namespace woc
