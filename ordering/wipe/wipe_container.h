#pragma once
// The common base of the WIPE wire containers and the tables that describe them.
//
// A WIPE message is one container object whose XML form follows from its published properties
// alone: the element names are the class and property names, the element texts the values. The
// serializer and deserializer (swp_serializer.h) know no container class; they walk a class's
// descriptor table instead. Each class has one table (TWIPEClassInfo): its name, its parent's
// table, its own properties in declaration order (the element order on the wire, base class
// first), its published array accessors ("Get"/"Set" + property name, looked up by name as the
// wire rules say) and a factory for a new, zero-valued instance.
//
// Containers are plain data. Nested objects and array items are shared (std::shared_ptr): the
// array accessors hand the same items out and take them in without copying.
//
// The class registry maps class names (ignoring letter case) to tables; the deserializer finds
// the class of a top element and the item class of an array through it. Tables are immutable
// statics; the registry takes a lock, so readers on worker threads may run beside a
// registration on the main thread.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace woc {

class TWIPEContainer;
struct TWIPEClassInfo;

using TWIPEContainerPtr = std::shared_ptr<TWIPEContainer>;
// The array of the common base, the currency of the array accessors.
using TWIPEContainerArray = std::vector<TWIPEContainerPtr>;

// A container that cannot be written or read by the wire rules: a missing accessor, an
// unregistered class, a value that does not convert. The message says which.
class ESWPError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TWIPEPropertyKind : uint8_t {
    Integer,  // signed 32-bit
    Cardinal, // unsigned 32-bit; travels as its signed 32-bit value
    Text,     // byte string, marked UTF-8 or ANSI
    Wide,     // wide string
    Boolean,  // "True" / "False"
    Object,   // a nested container, an element of the property's name
    Array,    // nested containers, repeated elements of the property's name
};

struct TWIPEPropertyInfo {
    QByteArray Name;
    TWIPEPropertyKind Kind = TWIPEPropertyKind::Integer;
    // Scalars: the value as wire text, and the value from wire text (raises on a text that does
    // not convert).
    std::function<QString(const TWIPEContainer&)> GetText;
    std::function<void(TWIPEContainer&, const QString&)> SetText;
    // Objects: the nested container (may be none) and its assignment.
    std::function<TWIPEContainerPtr(const TWIPEContainer&)> GetObject;
    std::function<void(TWIPEContainer&, TWIPEContainerPtr)> SetObject;
    // Objects: the declared class's table.
    const TWIPEClassInfo& (*ObjectClass)() = nullptr;
    // Objects: the declared class name; arrays: the array type's name ("TProductArray"), whose
    // item class is registered under the name without "Array".
    QByteArray TypeName;

    bool IsScalar() const { return Kind != TWIPEPropertyKind::Object && Kind != TWIPEPropertyKind::Array; }
};

// A published array accessor: a getter ("Get" + property) or a setter ("Set" + property).
struct TWIPEMethodInfo {
    QByteArray Name;
    std::function<TWIPEContainerArray(const TWIPEContainer&)> Get;
    std::function<void(TWIPEContainer&, const TWIPEContainerArray&)> Set;
};

struct TWIPEClassInfo {
    QByteArray ClassName;
    const TWIPEClassInfo* Parent = nullptr;
    std::vector<TWIPEPropertyInfo> Properties; // this class's own, in declaration order
    std::vector<TWIPEMethodInfo> Methods;      // this class's own published accessors
    std::function<TWIPEContainerPtr()> Create; // a new instance, every field zero, empty or none

    // Every property, inherited ones first, in declaration order from the root class down.
    std::vector<const TWIPEPropertyInfo*> AllProperties() const;
    // The property of that name (ignoring letter case), own or inherited; none when absent.
    const TWIPEPropertyInfo* FindProperty(const QByteArray& name) const;
    // The published method of that name (ignoring letter case), own or inherited.
    const TWIPEMethodInfo* FindMethod(const QByteArray& name) const;
    bool InheritsFrom(const TWIPEClassInfo& other) const;
};

class TWIPEContainer {
public:
    TWIPEContainer() = default;
    virtual ~TWIPEContainer() = default;
    TWIPEContainer(const TWIPEContainer&) = default;
    TWIPEContainer& operator=(const TWIPEContainer&) = default;

    static const TWIPEClassInfo& StaticClassInfo();
    // The table of the object's own class.
    virtual const TWIPEClassInfo& ClassInfo() const { return StaticClassInfo(); }
    QByteArray ClassName() const { return ClassInfo().ClassName; }

    // For a container read from an answer or a file: the UTF-8 XML text of its element.
    QByteArray XmlText;
};

// ---- The class registry ----

// Registers the class under its class name. Registering the same class again does nothing; a
// different class under a name already taken raises ESWPError.
void RegisterWIPEContainerClass(const TWIPEClassInfo& info);
void UnregisterWIPEContainerClass(const TWIPEClassInfo& info);
// The class registered under the name (ignoring letter case), or none.
const TWIPEClassInfo* FindWIPEContainerClass(const QByteArray& name);

// ---- Array accessor helpers ----

template <class T>
TWIPEContainerArray ToContainerArray(const std::vector<std::shared_ptr<T>>& items)
{
    return TWIPEContainerArray(items.begin(), items.end());
}

// The items as T; raises ESWPError for an item of another class (an empty entry stays empty).
template <class T>
std::vector<std::shared_ptr<T>> FromContainerArray(const TWIPEContainerArray& items)
{
    std::vector<std::shared_ptr<T>> result;
    result.reserve(items.size());
    for (const TWIPEContainerPtr& item : items) {
        std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(item);
        if (item && !typed)
            throw ESWPError("Array item of class " + item->ClassName().toStdString() + " is no "
                            + T::StaticClassInfo().ClassName.toStdString());
        result.push_back(std::move(typed));
    }
    return result;
}

// ---- Descriptor builders (member pointers into class C) ----

namespace wipe_detail {
// Wire texts of the scalar kinds; the readers raise on a text that does not convert.
QString IntegerText(int32_t value);
int32_t IntegerFromText(const QString& text);
QString CardinalText(uint32_t value);
uint32_t CardinalFromText(const QString& text);
QString TextText(const QByteArray& value);
QByteArray TextFromText(const QString& text);
QString BooleanText(bool value);
bool BooleanFromText(const QString& text);

template <class C>
const C& As(const TWIPEContainer& object)
{
    return static_cast<const C&>(object);
}
template <class C>
C& As(TWIPEContainer& object)
{
    return static_cast<C&>(object);
}
} // namespace wipe_detail

template <class C>
TWIPEPropertyInfo WIPEIntegerProperty(const char* name, int32_t C::*field)
{
    TWIPEPropertyInfo p;
    p.Name = name;
    p.Kind = TWIPEPropertyKind::Integer;
    p.GetText = [field](const TWIPEContainer& o) {
        return wipe_detail::IntegerText(wipe_detail::As<C>(o).*field);
    };
    p.SetText = [field](TWIPEContainer& o, const QString& t) {
        wipe_detail::As<C>(o).*field = wipe_detail::IntegerFromText(t);
    };
    return p;
}

template <class C>
TWIPEPropertyInfo WIPECardinalProperty(const char* name, uint32_t C::*field)
{
    TWIPEPropertyInfo p;
    p.Name = name;
    p.Kind = TWIPEPropertyKind::Cardinal;
    p.GetText = [field](const TWIPEContainer& o) {
        return wipe_detail::CardinalText(wipe_detail::As<C>(o).*field);
    };
    p.SetText = [field](TWIPEContainer& o, const QString& t) {
        wipe_detail::As<C>(o).*field = wipe_detail::CardinalFromText(t);
    };
    return p;
}

template <class C>
TWIPEPropertyInfo WIPETextProperty(const char* name, QByteArray C::*field)
{
    TWIPEPropertyInfo p;
    p.Name = name;
    p.Kind = TWIPEPropertyKind::Text;
    p.GetText = [field](const TWIPEContainer& o) {
        return wipe_detail::TextText(wipe_detail::As<C>(o).*field);
    };
    p.SetText = [field](TWIPEContainer& o, const QString& t) {
        wipe_detail::As<C>(o).*field = wipe_detail::TextFromText(t);
    };
    return p;
}

template <class C>
TWIPEPropertyInfo WIPEWideProperty(const char* name, QString C::*field)
{
    TWIPEPropertyInfo p;
    p.Name = name;
    p.Kind = TWIPEPropertyKind::Wide;
    p.GetText = [field](const TWIPEContainer& o) { return wipe_detail::As<C>(o).*field; };
    p.SetText = [field](TWIPEContainer& o, const QString& t) { wipe_detail::As<C>(o).*field = t; };
    return p;
}

template <class C>
TWIPEPropertyInfo WIPEBooleanProperty(const char* name, bool C::*field)
{
    TWIPEPropertyInfo p;
    p.Name = name;
    p.Kind = TWIPEPropertyKind::Boolean;
    p.GetText = [field](const TWIPEContainer& o) {
        return wipe_detail::BooleanText(wipe_detail::As<C>(o).*field);
    };
    p.SetText = [field](TWIPEContainer& o, const QString& t) {
        wipe_detail::As<C>(o).*field = wipe_detail::BooleanFromText(t);
    };
    return p;
}

template <class C, class T>
TWIPEPropertyInfo WIPEObjectProperty(const char* name, std::shared_ptr<T> C::*field)
{
    static_assert(std::is_base_of_v<TWIPEContainer, T>);
    TWIPEPropertyInfo p;
    p.Name = name;
    p.Kind = TWIPEPropertyKind::Object;
    p.GetObject = [field](const TWIPEContainer& o) -> TWIPEContainerPtr {
        return wipe_detail::As<C>(o).*field;
    };
    p.SetObject = [field](TWIPEContainer& o, TWIPEContainerPtr value) {
        std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(value);
        if (value && !typed)
            throw ESWPError("Object of class " + value->ClassName().toStdString() + " is no "
                            + T::StaticClassInfo().ClassName.toStdString());
        wipe_detail::As<C>(o).*field = std::move(typed);
    };
    p.ObjectClass = &T::StaticClassInfo;
    p.TypeName = T::StaticClassInfo().ClassName;
    return p;
}

// An array property; its items are reached only through the class's published accessors.
inline TWIPEPropertyInfo WIPEArrayProperty(const char* name, const char* arrayTypeName)
{
    TWIPEPropertyInfo p;
    p.Name = name;
    p.Kind = TWIPEPropertyKind::Array;
    p.TypeName = arrayTypeName;
    return p;
}

template <class C>
TWIPEMethodInfo WIPEArrayGetter(const char* name, TWIPEContainerArray (C::*method)() const)
{
    TWIPEMethodInfo m;
    m.Name = name;
    m.Get = [method](const TWIPEContainer& o) { return (wipe_detail::As<C>(o).*method)(); };
    return m;
}

template <class C>
TWIPEMethodInfo WIPEArraySetter(const char* name, void (C::*method)(const TWIPEContainerArray&))
{
    TWIPEMethodInfo m;
    m.Name = name;
    m.Set = [method](TWIPEContainer& o, const TWIPEContainerArray& items) {
        (wipe_detail::As<C>(o).*method)(items);
    };
    return m;
}

// A factory of zero-valued instances of C.
template <class C>
std::function<TWIPEContainerPtr()> WIPEFactory()
{
    return [] { return std::make_shared<C>(); };
}

} // namespace woc
