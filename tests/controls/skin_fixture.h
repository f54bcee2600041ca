#pragma once
// Skinned controls on a design of the test's own: a registry of all style kinds, a resource
// manager over a temporary data folder that holds the style sheet and the skin pictures the test
// draws, and an application object whose dialogs are scripted.

#include "common/scripted_dialogs.h"
#include "common/test_util.h"
#include "controls/styles/design_error_prompt.h"
#include "controls/styles/style_kinds.h"
#include "controls/styles/style_registry.h"
#include "foundation/resources/ec_resource_manager.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace woc::test {

class SkinTest : public ::testing::Test {
protected:
    SkinTest()
    {
        RegisterStyleKinds(Registry);
        SetStyleRegistry(&Registry);
        SetDesignErrorReporter(&Reporter);
        InstallScriptedDialogs(App, Asked, {1});
        QDir().mkpath(m_dir.filePath(QStringLiteral("Data")));
        Manager.SetProjectDirectory(m_dir.path());
        Manager.SetDataFolder(QStringLiteral("Data"));
        Manager.SetResourceFile(QStringLiteral("Resources"));
        Manager.SetDesignFile(QStringLiteral("Design.dat"));
        App.Resources = &Manager;
    }
    ~SkinTest() override
    {
        App.Resources = nullptr;
        SetStyleRegistry(nullptr);
        SetDesignErrorReporter(nullptr);
    }

    // Writes the elements as Design.dat and reloads the design (every widget re-applies).
    void ReadSheet(const QByteArray& elements)
    {
        WriteFile(DataPath("Design.dat"), "<design>" + elements + "</design>");
        Manager.ReloadDesign();
    }

    QString DataPath(const char* name) const { return m_dir.filePath(QStringLiteral("Data/") + QLatin1String(name)); }

    // A picture of the data folder, painted pixel by pixel.
    void WritePicture(const char* name, QSize size, const std::function<QRgb(int x, int y)>& pixel,
                      const char* format = "PNG")
    {
        QImage image(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, pixel(x, y));
        QDir().mkpath(m_dir.filePath(QStringLiteral("Data")));
        ASSERT_TRUE(image.save(DataPath(name), format));
    }

    static QImage Render(QWidget& widget)
    {
        QImage image(widget.size(), QImage::Format_RGB32);
        image.fill(qRgb(1, 2, 3));
        widget.render(&image);
        return image;
    }

    TStyleRegistry Registry;
    TDesignErrorPrompt Reporter;
    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    TECResourceManager Manager;

private:
    QTemporaryDir m_dir;
};

} // namespace woc::test
