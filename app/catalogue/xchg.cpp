/*
 * Keeps the registry that maps a type name to a factory for exchange articles, and reads the
 * attributes common to all articles. Protocols register their factories first; FindXchgClass then
 * gives the factory for a type, and LoadFromXml fills the article made by it.
 */
#include "app/catalogue/xchg.h"

#include "foundation/xml/value_types.h"
#include "foundation/xml/xml_dom.h"
#include "foundation/xml/xml_doc.h"

namespace woc {

namespace {

std::unique_ptr<TClassList<TXchgClass>>& Registry()
{
    // Null until the first registration and again after ClearXchgClasses, so each user has to test
    // it.
    static std::unique_ptr<TClassList<TXchgClass>> registry;
    return registry;
}

// The category of a missing attribute of the exchange settings.
constexpr int32_t kMissingAttributeCode = 100;
constexpr int32_t kMissingAttributeCategory = 3;

} // namespace

QByteArray TXchg::GroupIdOf(const QByteArray& id)
{
    // "a.b.c" gives "a"; an id starting with a dot gives an empty group.
    const qsizetype dot = id.indexOf('.');
    return dot < 0 ? id : id.left(dot);
}

void TXchg::LoadFromXml(const TXMLNode& element)
{
    if (!element.HasAttribute("id"))
        throw EAppException(kMissingAttributeCode, kMissingAttributeCategory, QStringLiteral("\"id\" not defined for xchg"));
    Id = GetAttrStrDef(element, "id", {});
    // Id is already stored when this raises, while Type and GroupId still have their former
    // values.
    if (!element.HasAttribute("type"))
        throw EAppException(kMissingAttributeCode, kMissingAttributeCategory,
                            QStringLiteral("\"type\" not defined for xchg"));
    Type = GetAttrStrDef(element, "type", {});
    GroupId = GroupIdOf(Id);
}

void RegisterXchgClass(const QByteArray& typeName, TXchgClass articleClass)
{
    auto& registry = Registry();
    if (!registry)
        registry = std::make_unique<TClassList<TXchgClass>>();
    registry->Add(typeName, std::move(articleClass));
}

TXchgClass FindXchgClass(const QByteArray& typeName)
{
    const auto& registry = Registry();
    if (!registry)
        return {};
    return registry->GetObjectByName(typeName);
}

bool IsXchgClassRegistered(const QByteArray& typeName)
{
    // Both ways of finding nothing end as false: the empty function of a missing registry, and the
    // exception for an unknown name.
    try {
        return static_cast<bool>(FindXchgClass(typeName));
    } catch (const EAppException&) {
        return false;
    }
}

void ClearXchgClasses()
{
    Registry().reset();
}

const TXchg& GetDefaultXchg()
{
    static const TXchg defaultArticle;
    return defaultArticle;
}

} // namespace woc
