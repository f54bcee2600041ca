// Entry of the photo-ordering client.
//
// For now it sets up what the foundation offers (locale names, the private temporary folder,
// the debug switches of Debug.cfg beside the program, the logs), writes the first report-log
// line and ends; the application object and its main window take over here later.
#include "foundation/log/program_folders.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"

#include <QApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    // Nothing is shown yet: without a display the program still starts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("photoorder"));

    woc::InitLocaleNameTables();
    try {
        woc::GetTempFolder();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "photoorder: no private temporary folder: %s\n", e.what());
        return 1;
    }
    woc::LoadDebugConfig();

    woc::LogMessage(QByteArray("photoorder started: ") + woc::WideToUtf8(woc::GetExeFileName()));
    return 0;
}
