/*
 * Answers the rotation module's requests by forwarding them to the application object's settings,
 * dispatcher and active image view.
 */
#include "app/main/rotation_host.h"

#include "app/core/app_settings.h"
#include "app/core/picture_views.h"
#include "app/core/woc_app.h"

namespace woc {

bool TAppRotationHost::ReadBoolSetting(const QByteArray& name, bool defaultValue)
{
    // The qualifier selects the free function, which the member's name hides here.
    return woc::ReadBoolSetting(m_app.Settings, name, defaultValue);
}

IImageGridView* TAppRotationHost::GetMainBrowserView()
{
    return m_app.ActiveImageView != nullptr ? m_app.ActiveImageView->RotationGridView() : nullptr;
}

void TAppRotationHost::ExecuteAction(int action, const QString& argument)
{
    m_app.ExecuteAction(action, argument);
}

} // namespace woc
