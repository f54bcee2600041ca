#include "ui/shell/shell_styles.h"

#include "controls/base/ec_button.h"
#include "controls/styles/style_registry.h"

namespace woc {

QByteArray PickStyle(const QByteArray& kind, const QByteArray& wanted, const QByteArray& fallback)
{
    const TStyleRegistry* registry = InstalledStyleRegistry();
    return registry != nullptr && registry->HasStyle(kind, wanted) ? wanted : fallback;
}

void RefreshButtonLooks(QWidget* window)
{
    for (TECButton* button : window->findChildren<TECButton*>())
        button->UpdateLook();
}

} // namespace woc
