#pragma once
// XNF pages written by the test into a temporary {Data} folder and shown in a viewer of its own,
// on the skinned-control fixture (scripted dialogs, default styles).

#include "controls/xnf/xnf_viewer.h"
#include "foundation/files/path_macros.h"
#include "foundation/ui/url_opener.h"
#include "skin_fixture.h"

#include <QUrl>

#include <memory>

namespace woc::test {

class XnfTest : public SkinTest {
protected:
    XnfTest()
    {
        QString folder;
        RegisterPathMacro(folder, QStringLiteral("{Data}"), QFileInfo(DataPath("x")).absolutePath());
        SetUrlOpener([this](const QUrl& url) {
            Opened << url.toString();
            return true;
        });
        Viewer = std::make_unique<TXNFViewer>();
        Viewer->resize(600, 400);
        Viewer->OnNavigateClick = [this](QObject* sender, const QByteArray& command) {
            Navigated << command;
            auto* control = qobject_cast<QWidget*>(sender);
            EnabledDuringNavigation = control && control->isEnabled();
        };
    }
    ~XnfTest() override
    {
        Viewer.reset();
        SetUrlOpener({});
        ClearPathMacros();
    }

    // Writes the page into {Data} and shows it (failures raise).
    void Show(const char* name, const QByteArray& xml)
    {
        WriteFile(DataPath(name), xml);
        Viewer->LoadXNFFile(QStringLiteral("{Data}\\") + QLatin1String(name));
    }
    QWidget* Panel() const { return Viewer->ShownPage()->PagePanel(); }
    // The control whose "hint" attribute is `hint`.
    template <class T>
    T* ByHint(const char* hint) const
    {
        for (T* child : Panel()->findChildren<T*>())
            if (child->toolTip() == QLatin1String(hint))
                return child;
        return nullptr;
    }
    template <class T>
    QList<T*> All() const
    {
        return Panel()->findChildren<T*>();
    }

    std::unique_ptr<TXNFViewer> Viewer;
    QStringList Opened;
    QList<QByteArray> Navigated;
    bool EnabledDuringNavigation = true;
};

} // namespace woc::test
