#pragma once
// What the rotation data module asks of the application: its settings, the folder tree's
// clipboard mode, the action dispatcher and the main browser view (the application's active
// image view, as far as it is a grid the module can work on). The plain main window shows no
// folder tree: no clipboard mode.
//
// Main thread.

#include "imaging/rotation/base_image_transformations.h"

namespace woc {

class TWOCApp;

class TAppRotationHost : public IRotationHost {
public:
    explicit TAppRotationHost(TWOCApp& app) : m_app(app) {}

    bool ReadBoolSetting(const QByteArray& name, bool defaultValue) override;
    bool IsTreeViewClipboardMode() override { return false; }
    void ExecuteAction(int action, const QString& argument) override;
    IImageGridView* GetMainBrowserView() override;

private:
    TWOCApp& m_app;
};

} // namespace woc
