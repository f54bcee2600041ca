#pragma once
// The debug switches of Debug.cfg (name=value lines beside the program file).
//
// Before the file is read the report log and its debugger output are on and the order finish
// is disabled; after reading, every switch the file does not name is off (the two size limits
// keep their values). A file that cannot be read turns every switch off.

#include <QString>

#include <cstdint>

namespace woc {

// Reads Debug.cfg from the program folder, or from `fileName` when given. Never raises.
void LoadDebugConfig(const QString& fileName = {});
// The full name of the Debug.cfg that LoadDebugConfig reads by default.
QString GetDebugConfigFileName();
// Back to the values before reading, and the first report line pending again (for tests).
void ResetDebugConfig();

bool IsDebugMode();
bool IsReadAppDirIni();
bool IsReportMsgEnabled();
bool IsReportLogEnabled();
bool IsProtocolLogEnabled();
bool IsEncryptingDisabled();
int32_t GetMaxReportLogSize();
int32_t GetMaxProtocolLogSize();
bool IsOrderFinishDisabled();
void SetOrderFinishDisabled(bool disabled);
// The fault point of DebugCall that raises; 0 = none.
uint8_t GetDebugRaisePoint();
bool IsShowTmpFolderNoUpload();
bool IsOnlineUpdateDisabled();
bool IsStartupUpdateAllowed();
// The online update may use plain HTTP addresses (switch AllowHttpUpdate; off: HTTPS only).
bool IsHttpUpdateAllowed();
// The program opens the GUI tests' owner-only local socket (switch GuiTestSocket; off: no socket).
bool IsGuiTestSocketEnabled();
// The previews draw flat and the 3D window is never offered (switch Disable3DPreview).
bool IsDisable3DPreview();
void SetDisable3DPreview(bool disabled);

// Returns the GDIP_ClientInfoLogTest switch; with take, clears it and, when it was on, sets the
// one-shot flag.
bool TakeClientInfoLogTest(bool take);
// Returns the one-shot flag and clears it.
bool TakeClientInfoLogFlag();

} // namespace woc
