/*
 * Answers a page through its application object, with nullptr or the caller's default when there
 * is none.
 */
#include "ui/shell/page_services.h"

#include "app/core/woc_app.h"

namespace woc {

TOrderWorkflow* TPageServices::Workflow() const
{
    return m_app ? m_app->OrderWorkflow : nullptr;
}

bool TPageServices::BoolSetting(const QByteArray& name, bool def) const
{
    return m_app ? m_app->GetBoolSetting(name, def) : def;
}

} // namespace woc
