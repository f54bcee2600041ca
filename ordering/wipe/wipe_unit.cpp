#include "ordering/wipe/wipe_unit.h"

#include "app/catalogue/xchg.h"
#include "foundation/xml/value_types.h"
#include "ordering/base/protocol.h"
#include "ordering/wipe/merlo_wipe.h"
#include "ordering/wipe/wipe_containers.h"
#include "ordering/wipe/wipe_protocol.h"
#include "ordering/wipe/wipe_xchg_article.h"

namespace woc {

namespace {

bool XchgClassRegistered(const QByteArray& type)
{
    try {
        return static_cast<bool>(FindXchgClass(type));
    } catch (const EAppException&) {
        return false;
    }
}

bool ProtocolRegistered(uint8_t number)
{
    try {
        return static_cast<bool>(FindProtocolClass(number));
    } catch (const EAppException&) {
        return false;
    }
}

} // namespace

void InitializeWIPEUnit()
{
    RegisterWIPEContainerClasses();
    ClearWIPEProcessObjects();
    if (!ProtocolRegistered(kWIPEProtocolNumber))
        RegisterProtocolClass(kWIPEProtocolNumber, [] { return std::make_unique<TWIPE>(); });
    if (!ProtocolRegistered(kMerloProtocolNumber))
        RegisterProtocolClass(kMerloProtocolNumber, [] { return std::make_unique<TMerloWIPE>(); });
    if (!XchgClassRegistered(kWIPEXchgType))
        RegisterXchgClass(kWIPEXchgType, [] { return std::make_unique<TWIPEXchgArticle>(); });
}

void FinalizeWIPEUnit()
{
    UnregisterWIPEContainerClasses();
    ClearWIPEProcessObjects();
}

} // namespace woc
