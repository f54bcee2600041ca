#include "browser/grid/grouped_object.h"

#include <QWidget>

#include <memory>

namespace woc {

TGroup::~TGroup()
{
    FreeHeaderControl();
}

void TGroup::FreeHeaderControl()
{
    if (HeaderControl.isNull())
        return;
    // Detached first, so the parent never lays out or paints a control being freed.
    std::unique_ptr<QWidget> control(HeaderControl.data());
    HeaderControl.clear();
    control->setParent(nullptr);
}

} // namespace woc
