/*
 * Keeps one replaceable callback behind a mutex and asks it for the mask, giving 0 while none is
 * installed.
 */
#include "app/order/registration_fields.h"

#include <mutex>

namespace woc {

namespace {

std::mutex g_lock;
TRequiredRegistrationFieldsSource g_source;

} // namespace

void SetRequiredRegistrationFieldsSource(TRequiredRegistrationFieldsSource source)
{
    std::lock_guard guard(g_lock);
    g_source = std::move(source);
}

uint32_t GetRequiredRegistrationFields()
{
    TRequiredRegistrationFieldsSource source;
    {
        std::lock_guard guard(g_lock);
        // Copied so that the callback runs outside the lock and may itself call these functions
        // without deadlock.
        source = g_source;
    }
    return source ? source() : 0;
}

} // namespace woc
