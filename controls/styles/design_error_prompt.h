#pragma once
// The one prompt for style-sheet, table and form-layout errors: the message with the question
// whether to ignore it, answered Yes, No or Yes to all through the dialog service
// (ShowCustomButtonDlg). No turns the error into an exception with the message, which travels
// to the caller of the failing operation; Yes to all silences every later prompt of the run.
// Without a dialog handler (answer 0) the message is logged and reading goes on as after Yes.
// Installed with SetDesignErrorReporter at start. Main thread only.

#include "foundation/resources/design_services.h"

#include <QByteArray>

namespace woc {

// The question appended to every design-error message.
inline constexpr char kDesignErrorQuestion[] =
    "\r\n Ignore this error ([No] raises an exception and might crash the application)?";
// The report log's prefix of a design error that was not shown.
inline constexpr char kDesignErrorLogPrefix[] = "Design error: ";

class TDesignErrorPrompt : public IDesignErrorReporter {
public:
    void ReportDesignError(const QByteArray& format, const TVarRecArray& args) override;

    // Cleared for the rest of the run by the answer Yes to all.
    bool ErrorPromptEnabled = true;
};

} // namespace woc
