#pragma once
// Windows of the shell on the demo lab's design: a registry of every style kind, a resource
// manager over the demo data (linked into a temporary project folder), an application object
// with scripted dialogs and a registry configuration in a test file.

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "common/scripted_dialogs.h"
#include "common/test_util.h"
#include "controls/styles/design_error_prompt.h"
#include "controls/styles/style_kinds.h"
#include "controls/styles/style_registry.h"
#include "foundation/files/path_macros.h"
#include "foundation/files/registry.h"
#include "foundation/resources/ec_resource_manager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace woc::test {

class UiTest : public ::testing::Test {
protected:
    UiTest()
    {
        RegisterStyleKinds(Registry);
        SetStyleRegistry(&Registry);
        SetDesignErrorReporter(&Reporter);
        InstallScriptedDialogs(App, Asked, {1});
        // The windows are built from the demo design: every picture they name must be there.
        SetResourceWarningHandler([this](const QString& text) { Warnings.push_back(text); });
        SetRegistryFileNameForTests(m_dir.filePath(QStringLiteral("registry.ini")));
        MakeDataFolder();
        QString folder;
        RegisterPathMacro(folder, QStringLiteral("{Data}"), m_dir.filePath(QStringLiteral("Data")));
        Manager.SetProjectDirectory(m_dir.path());
        Manager.SetDataFolder(QStringLiteral("Data"));
        Manager.SetResourceFile(QStringLiteral("Resources"));
        Manager.SetDesignFile(QStringLiteral("Design.dat"));
        Manager.ReloadDesign();
        App.Resources = &Manager;
        App.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                             "Software\\DemoLab\\Account\\", "");
    }
    ~UiTest() override
    {
        SetResourceWarningHandler({});
        App.RegConfig.reset();
        ClearPathMacros();
        App.Resources = nullptr;
        SetRegistryFileNameForTests({});
        SetStyleRegistry(nullptr);
        SetDesignErrorReporter(nullptr);
    }

    // No window may have asked for a picture or style the demo design lacks.
    void TearDown() override
    {
        for (const QString& warning : Warnings)
            ADD_FAILURE() << "resource warning: " << warning.toStdString();
        for (const TAskedDialog& asked : Asked)
            EXPECT_FALSE(asked.Text.contains(QStringLiteral("Ignore this error")))
                << "design error: " << asked.Text.toStdString();
    }

    // Runs `act` on the modal window that opens next, once the loop runs it. The polling ends
    // with the test: a window that never opened leaves no poll behind for the next test.
    void OnNextModal(std::function<void(QWidget* modal)> act)
    {
        auto poll = std::make_shared<std::function<void()>>();
        QObject* context = &m_pollContext;
        *poll = [act, poll, context] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                act(modal);
                *poll = nullptr;
                return;
            }
            QTimer::singleShot(5, context, [poll] {
                if (*poll)
                    (*poll)();
            });
        };
        QTimer::singleShot(0, context, [poll] { (*poll)(); });
    }

    // Renders the window into a PNG under the build folder, for a look by eye.
    static QImage Snapshot(QWidget& widget, const QString& name)
    {
        QImage image(widget.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        widget.render(&image);
        // Under the build folder, never in the folder the tests were started from.
        const QString folder = QStringLiteral(WOC_ARTIFACTS_DIR "/ui_snapshots");
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }

    QString TempPath(const QString& name) const { return m_dir.filePath(name); }

    // The demo data, entry by entry, plus the button pictures the demo skin names, drawn here
    // (plain rounded bars per state) so that rendered windows show their buttons.
    void MakeDataFolder()
    {
        const QDir demo(DemoDataPath());
        const QString data = m_dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        for (const QString& entry : demo.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QFile::link(demo.filePath(entry), data + QLatin1Char('/') + entry);
        if (demo.exists(QStringLiteral("Skins")))
            return; // the design's own pictures
        const struct {
            const char* state;
            QRgb green, grey;
        } states[] = {{"Up", qRgb(46, 125, 50), qRgb(120, 120, 120)},    {"Focus", qRgb(56, 142, 60), qRgb(130, 130, 130)},
                      {"High", qRgb(67, 160, 71), qRgb(140, 140, 140)},  {"Press", qRgb(27, 94, 32), qRgb(90, 90, 90)},
                      {"Down", qRgb(27, 94, 32), qRgb(90, 90, 90)},      {"Dis", qRgb(200, 200, 200), qRgb(215, 215, 215)}};
        for (const auto& s : states) {
            const QString folder = data + QStringLiteral("/Skins/Buttons/") + QLatin1String(s.state);
            QDir().mkpath(folder);
            for (const auto& [name, colour] : {std::pair{"Green", s.green}, std::pair{"Grey", s.grey}}) {
                QImage image(40, 24, QImage::Format_ARGB32);
                image.fill(colour);
                image.save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
            }
        }
    }

    QTemporaryDir m_dir;
    QObject m_pollContext;
    TStyleRegistry Registry;
    TDesignErrorPrompt Reporter;
    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    std::vector<QString> Warnings;
    TECResourceManager Manager;
};

} // namespace woc::test
