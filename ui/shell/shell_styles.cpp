#include "ui/shell/shell_styles.h"

#include "controls/styles/style_registry.h"

namespace woc {

QByteArray PickStyle(const QByteArray& kind, const QByteArray& wanted, const QByteArray& fallback)
{
    const TStyleRegistry* registry = InstalledStyleRegistry();
    return registry != nullptr && registry->HasStyle(kind, wanted) ? wanted : fallback;
}

} // namespace woc
