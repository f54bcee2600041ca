// Request lines of the GUI tests' socket: parsed, and a request taken must hold only bounded,
// well-formed values.
#include "fuzz/fuzz_target.h"

#include "ui/shell/gui_test_socket.h"

#include <QDir>

#include <cstdlib>

WOC_FUZZ_TARGET(gui_test_request)
{
    const QByteArray line = woc::fuzz::InputBytes(data, size);
    const woc::TGuiTestRequest request = woc::ParseGuiTestRequest(line);
    if (request.Command == woc::TGuiTestCommand::Invalid) {
        if (request.Error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    if (line.size() > woc::kMaxGuiTestLineLength || request.Name.size() > woc::kMaxGuiTestNameLength)
        std::abort();
    if (request.Command == woc::TGuiTestCommand::Screenshot
        && (!QDir::isAbsolutePath(request.Path) || !request.Path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)
            || request.Path.contains(QChar(0))))
        std::abort();
    if (request.Command == woc::TGuiTestCommand::Action && (request.Number < 0 || request.Number > 9999))
        std::abort();
    return 0;
}
