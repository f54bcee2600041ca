// Entry of the photo-ordering client.
//
// It passes the start-up gate (one instance per program and user; started by the updater
// program, in debug mode or for maintenance), sets up what the foundation offers (locale names,
// the private temporary folder, the debug switches of Debug.cfg beside the program, the logs),
// writes the first report-log line and ends; the application object and its main window take
// over here later.
#include "app/core/loader_token.h"
#include "app/core/startup_gate.h"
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

    // The gate holds the instance lock for the life of the process.
    woc::TStartupGate gate;
    if (!gate.ConfirmLoaderStart(QString::fromLatin1(woc::kUpdaterProgramName), woc::kUpdaterToken))
        return 0;

    woc::LogMessage(QByteArray("photoorder started: ") + woc::WideToUtf8(woc::GetExeFileName()));
    return 0;
}
