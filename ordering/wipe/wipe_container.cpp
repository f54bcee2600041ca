#include "ordering/wipe/wipe_container.h"

#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"

#include <QHash>

#include <mutex>
#include <shared_mutex>

namespace woc {

namespace {

std::vector<const TWIPEClassInfo*> Lineage(const TWIPEClassInfo& info)
{
    std::vector<const TWIPEClassInfo*> chain;
    for (const TWIPEClassInfo* c = &info; c; c = c->Parent)
        chain.insert(chain.begin(), c);
    return chain;
}

bool SameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct TRegistry {
    std::shared_mutex Lock;
    QHash<QByteArray, const TWIPEClassInfo*> Classes; // by lower-case name
};

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

} // namespace

// ---- TWIPEClassInfo ----

std::vector<const TWIPEPropertyInfo*> TWIPEClassInfo::AllProperties() const
{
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
    TRegistry& registry = Registry();
    const std::unique_lock lock(registry.Lock);
    const QByteArray key = info.ClassName.toLower();
    const auto it = registry.Classes.constFind(key);
    if (it != registry.Classes.constEnd()) {
        if (it.value() == &info)
            return;
        throw ESWPError("A WIPE container class is already registered under the name " + info.ClassName.toStdString());
    }
    registry.Classes.insert(key, &info);
}

void UnregisterWIPEContainerClass(const TWIPEClassInfo& info)
{
    TRegistry& registry = Registry();
    const std::unique_lock lock(registry.Lock);
    const QByteArray key = info.ClassName.toLower();
    const auto it = registry.Classes.find(key);
    if (it != registry.Classes.end() && it.value() == &info)
        registry.Classes.erase(it);
}

const TWIPEClassInfo* FindWIPEContainerClass(const QByteArray& name)
{
    TRegistry& registry = Registry();
    const std::shared_lock lock(registry.Lock);
    return registry.Classes.value(name.toLower(), nullptr);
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
    const double number = trimmed.toDouble(&ok);
    if (!ok || trimmed.isEmpty())
        throw EConvertError("'" + text.toStdString() + "' is not a valid boolean value");
    return number != 0;
}

} // namespace wipe_detail

} // namespace woc
