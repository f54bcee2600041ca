#pragma once
// The page that shows the lab's XNF page descriptions in the main window: the overview page
// and every other XNF file action 2 names. Entering it (1125) loads the file action 2 chose,
// takes the page's title, title style and help id, and scrolls to the top. The main window's
// reload (1176) reads the shown page again, so its texts show what is known by then (prices).
// Main thread.

#include "ui/shell/page_services.h"

#include <QWidget>

namespace woc {

class IXNFViewer;
class TECLabel;
class TECPanel;

class TImportXNFFileFrame : public QWidget {
    Q_OBJECT

public:
    explicit TImportXNFFileFrame(TPageServices services, QWidget* parent = nullptr);

    int HelpContext() const { return m_helpContext; }

    TECPanel* FramePanel = nullptr;
    TECPanel* BackgroundPanel = nullptr;
    TECPanel* TitlePanel = nullptr;
    TECLabel* TitleLabel = nullptr;
    IXNFViewer* XNFViewer = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    TPageServices m_services;
    void Enter();
    void Reload();

    int m_helpContext = 0;
};

} // namespace woc
