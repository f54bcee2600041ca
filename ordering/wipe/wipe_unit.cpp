#include "ordering/wipe/wipe_unit.h"

#include "app/catalogue/xchg.h"
#include "foundation/xml/value_types.h"
#include "ordering/wipe/wipe_containers.h"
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

} // namespace

void InitializeWIPEUnit()
{
    RegisterWIPEContainerClasses();
    if (!XchgClassRegistered(kWIPEXchgType))
        RegisterXchgClass(kWIPEXchgType, [] { return std::make_unique<TWIPEXchgArticle>(); });
}

void FinalizeWIPEUnit() { UnregisterWIPEContainerClasses(); }

} // namespace woc
