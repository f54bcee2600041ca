/*
 * Provides a page that consists of one XNF viewer filling a frame, and registers its factory with
 * the shell's page classes. The page keeps no file name itself: on every refresh message it reads
 * the current one from ShellValues, so that value must be set before the message is sent.
 */
#include "ui/shell/stand_in_pages.h"

#include "app/core/xnf_viewer.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "ui/shell/main_form.h"
#include "ui/shell/page_registry.h"

#include <QWidget>

namespace woc {
namespace {

class TStandInXNFPage : public QWidget {
public:
    explicit TStandInXNFPage(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ImportXNFFileFrame"));
        MarkAsFrame(this, QStringLiteral("TImportXNFFileFrame"));
        m_viewer = MakeXNFViewer(this);
        // The viewer may have no widget to place; m_viewer itself is still used without a check
        // when the refresh arrives.
        if (QWidget* widget = m_viewer->Widget()) {
            widget->setObjectName(QStringLiteral("XNFViewer"));
            SetAlign(widget, alClient);
        }
    }

protected:
    bool event(QEvent* event) override
    {
        if (AsWOCMessage(event, kPageRefreshMessage) != nullptr) {
            // Returning true ends the handling here; every other event goes on to QWidget.
            m_viewer->SetXNFFile(ShellValues().XNFFile);
            return true;
        }
        return QWidget::event(event);
    }

private:
    IXNFViewer* m_viewer = nullptr;
};

} // namespace

void RegisterStandInPages()
{
    ShellPageClasses().Add("TImportXNFFileFrame", [](QWidget* parent) { return new TStandInXNFPage(parent); });
}

} // namespace woc
