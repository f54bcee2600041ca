#pragma once
// Registers the small windows of the product pages with the main window's registries and slots:
// the picture preview ("TPicPreview"), the auto-save question ("TPBAutoSaveDialog"), the
// slide show's control bar and the photo book wizard's window ("TPhotobookWizard3"). Called
// once at start-up, before the main window is made.

namespace woc {

class TWOCApp;

// The windows reach `app`, which outlives them.
void InstallProductWindows(TWOCApp& app);

} // namespace woc
