#pragma once
// The window-message names and numbers and the error codes that the application core adds.
// Registered messages get their number at run time from their name (RegisterWOCMessage).

#include <cstdint>

namespace woc {

// Registered message: asked of a running instance's main window; it answers 1.
inline constexpr char kCmdLineTransferMessageName[] = "Quelmo_CmdLineTransferMessage";
// Registered message that stands for the system's copy-data message: lParam points to a
// TCopyDataStruct holding a second start's command line.
inline constexpr char kCopyDataMessageName[] = "WM_COPYDATA";
// Registered message of the other programs' "do not auto-play" request.
inline constexpr char kQueryCancelAutoPlayMessageName[] = "QueryCancelAutoPlay";

// Receiver name of the main window in the message layer.
inline constexpr char kMainWindowReceiverName[] = "MainWindow";

// Error code: a general failure recorded by the application core (language file, registry).
constexpr int32_t kErrGeneral = 1;

} // namespace woc
