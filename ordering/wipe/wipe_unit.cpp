/*
 * Plugs two protocol variants, one exchange article class and the wire containers into the shared
 * registries. Protocols and articles go in as factories, each call of which builds a fresh object.
 */
#include "ordering/wipe/wipe_unit.h"

#include "app/catalogue/xchg.h"
#include "foundation/xml/value_types.h"
#include "ordering/base/protocol.h"
#include "ordering/wipe/merlo_wipe.h"
#include "ordering/wipe/wipe_containers.h"
#include "ordering/wipe/wipe_protocol.h"
#include "ordering/wipe/wipe_xchg_article.h"

namespace woc {

void InitializeWIPEUnit()
{
    RegisterWIPEContainerClasses();
    ClearWIPEProcessObjects();
    // Asking first keeps a repeated call from registering a number twice; the factory already
    // there stays.
    if (!IsProtocolClassRegistered(kWIPEProtocolNumber))
        RegisterProtocolClass(kWIPEProtocolNumber, [](const TProtocolContext& context) { return std::make_unique<TWIPE>(context); });
    if (!IsProtocolClassRegistered(kMerloProtocolNumber))
        RegisterProtocolClass(kMerloProtocolNumber, [](const TProtocolContext& context) { return std::make_unique<TMerloWIPE>(context); });
    if (!IsXchgClassRegistered(kWIPEXchgType))
        RegisterXchgClass(kWIPEXchgType, [] { return std::make_unique<TWIPEXchgArticle>(); });
}

void FinalizeWIPEUnit()
{
    // This leaves the protocol and exchange article registrations in place, so a later
    // InitializeWIPEUnit finds and skips them.
    UnregisterWIPEContainerClasses();
    ClearWIPEProcessObjects();
}

} // namespace woc
