#include "ui/shell/page_services.h"

#include "app/core/woc_app.h"

namespace woc {

TOrderWorkflow* TPageServices::Workflow() const
{
    return m_app ? m_app->OrderWorkflow : nullptr;
}

} // namespace woc
