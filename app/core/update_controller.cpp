/*
 * Holds the installed getter and calls it on each request, leaving it to the getter when the
 * controller is made.
 */
#include "app/core/update_controller.h"

#include <utility>

namespace woc {

namespace {

TUpdateControllerGetter& Getter()
{
    static TUpdateControllerGetter getter;
    return getter;
}

} // namespace

void SetUpdateControllerGetter(TUpdateControllerGetter getter)
{
    Getter() = std::move(getter);
}

IUpdateController* GetUpdateController()
{
    return Getter() ? Getter()() : nullptr;
}

} // namespace woc
