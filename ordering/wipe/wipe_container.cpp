/*
 * Looks up properties, methods and ancestors in linked class tables, keeps a name-to-table
 * registry, and converts scalar values to and from wire text. Tables are linked from child to
 * parent, so name searches climb from the derived class, while listings run from the root down.
 * Tables are held by address throughout, so a table must stay in place while it is registered or
 * is another's parent.
 */
#include "ordering/wipe/wipe_container.h"

#include "foundation/text/name_registry.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"

#include <QHash>

#include <mutex>

namespace woc {

namespace {

// Each ancestor is put in front of the chain, so the root comes first and the class itself last.
std::vector<const TWIPEClassInfo*> Lineage(const TWIPEClassInfo& info)
{
    std::vector<const TWIPEClassInfo*> chain;
    for (const TWIPEClassInfo* c = &info; c; c = c->Parent)
        chain.insert(chain.begin(), c);
    return chain;
}

bool SameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Built on first use, so a registration made during static initialisation in another source file
// already finds it constructed.
TNameRegistry<const TWIPEClassInfo*>& Registry()
{
    static TNameRegistry<const TWIPEClassInfo*> registry;
    return registry;
}

} // namespace

// ---- TWIPEClassInfo ----

std::vector<const TWIPEPropertyInfo*> TWIPEClassInfo::AllProperties() const
{
    // Holds pointers into the tables, not copies. Names are not merged: a property that hides an
    // inherited one is listed along with it.
    std::vector<const TWIPEPropertyInfo*> all;
    for (const TWIPEClassInfo* c : Lineage(*this))
        for (const TWIPEPropertyInfo& p : c->Properties)
            all.push_back(&p);
    return all;
}

const TWIPEPropertyInfo* TWIPEClassInfo::FindProperty(const QByteArray& name) const
{
    // A property of a class hides one of the same name further up.
    for (const TWIPEClassInfo* c = this; c; c = c->Parent)
        for (const TWIPEPropertyInfo& p : c->Properties)
            if (SameName(p.Name, name))
                return &p;
    return nullptr;
}

const TWIPEMethodInfo* TWIPEClassInfo::FindMethod(const QByteArray& name) const
{
    for (const TWIPEClassInfo* c = this; c; c = c->Parent)
        for (const TWIPEMethodInfo& m : c->Methods)
            if (SameName(m.Name, name))
                return &m;
    return nullptr;
}

bool TWIPEClassInfo::InheritsFrom(const TWIPEClassInfo& other) const
{
    // Compares addresses, not names, and begins with the class itself, so a class inherits from
    // itself.
    for (const TWIPEClassInfo* c = this; c; c = c->Parent)
        if (c == &other)
            return true;
    return false;
}

// ---- TWIPEContainer ----

const TWIPEClassInfo& TWIPEContainer::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TWIPEContainer", nullptr, {}, {}, WIPEFactory<TWIPEContainer>()};
    return info;
}

// ---- Registry ----

void RegisterWIPEContainerClass(const TWIPEClassInfo& info)
{
    // A failed Add alone does not tell a repeat from a clash; the lookup does, and only another
    // table under the name raises.
    if (!Registry().Add(info.ClassName, &info) && Registry().Find(info.ClassName) != &info)
        throw ESWPError("A WIPE container class is already registered under the name " + info.ClassName.toStdString());
}

// Passes the table along with the name, so the removal is tied to this table.
void UnregisterWIPEContainerClass(const TWIPEClassInfo& info) { Registry().RemoveIf(info.ClassName, &info); }

const TWIPEClassInfo* FindWIPEContainerClass(const QByteArray& name)
{
    return Registry().Find(name).value_or(nullptr);
}

// ---- Scalar wire texts ----

namespace wipe_detail {

QString IntegerText(int32_t value) { return QString::number(value); }

int32_t IntegerFromText(const QString& text) { return StrToInt32(text); }

QString CardinalText(uint32_t value)
{
    // The size travels as the signed 32-bit value of its bits: 2 GiB and more read negative.
    return QString::number(static_cast<int32_t>(value));
}

uint32_t CardinalFromText(const QString& text)
{
    const int64_t value = StrToInt64(text);
    // Negative texts are the signed form the writer makes of 2 GiB and more.
    if (value < INT32_MIN || value > UINT32_MAX)
        throw EConvertError("'" + text.toStdString() + "' is not a valid unsigned 32-bit value");
    // The conversion wraps modulo 2^32, so -1294967296 becomes 3000000000 again; the unsigned form
    // is accepted as well.
    return static_cast<uint32_t>(value);
}

QString TextText(const QByteArray& value) { return Utf8ToWide(value); }

QByteArray TextFromText(const QString& text) { return WideToUtf8(text); }

QString BooleanText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

bool BooleanFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Any number: 0 is false, everything else true.
    bool ok = false;
    // Parsed as a floating-point number, so "0.5" is true and "0.0" is false.
    const double number = trimmed.toDouble(&ok);
    if (!ok || trimmed.isEmpty())
        throw EConvertError("'" + text.toStdString() + "' is not a valid boolean value");
    return number != 0;
}

} // namespace wipe_detail

} // namespace woc
