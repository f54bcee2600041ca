#pragma once
// The exchange article: what the lab's order protocol knows about one product of the catalogue
// (print size, resolution, production time, page range of books). The protocols register one
// article class per type name ("xtci", "wipe"); the exchange settings file names the type of
// each article, and the class registered for it reads the element.
//
// Registry and default article are process-wide and made on first use; main thread.

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TXMLNode;

// What a coupon article adds; the coupon answer of the protocol fills it.
class TExtendedCouponProperties {
public:
    int32_t MinimumQuantity = 0;
    int32_t FreeQuantity = 0;
    uint8_t CouponKind = 0;
    // Made when the coupon has conditions.
    std::unique_ptr<QStringList> Conditions;
};

class TXchg {
public:
    TXchg() = default;
    virtual ~TXchg() = default;
    TXchg(const TXchg&) = delete;
    TXchg& operator=(const TXchg&) = delete;

    // The protocol's article number; 0 here.
    virtual int32_t GetArticleNumber() const { return 0; }
    // Reads Id, Type and GroupId from the attributes "id" and "type" of an "xchg" element.
    // Raises EAppException (code 100, category 3) naming the missing attribute.
    virtual void LoadFromXml(const TXMLNode& element);

    // The part of a dotted id before the first "." (the whole id without one).
    static QByteArray GroupIdOf(const QByteArray& id);

    QByteArray Type;
    QByteArray Id;
    QByteArray GroupId;
    float Width = 0;
    float WidthRangeMax = 0;
    float WidthRangeMin = 0;
    float Height = 0;
    float DotsPerMM = 0;
    int32_t DeliveryPeriod = 0; // hours
    int32_t MinBookPages = 0;
    int32_t MaxBookPages = 0;
    double SpineWidth = 0;
    int32_t MaxSpineFontHeight = 0;
    std::unique_ptr<TExtendedCouponProperties> CouponProperties;
};

// The exchange articles of the protocol, shared: one article may stand in the list twice (a
// protocol joins two catalogue entries to one offer), and whoever still holds one keeps it.
using TXchgList = std::vector<std::shared_ptr<TXchg>>;

// An article class: makes a new, empty article of the class.
using TXchgClass = std::function<std::unique_ptr<TXchg>()>;

// Registers a class under a type name (ignoring case). A second registration of a name raises
// EListError.
void RegisterXchgClass(const QByteArray& typeName, TXchgClass articleClass);
// The class of the type. Raises EAppException naming the type when none is registered under it;
// an empty function while no class at all has been registered.
TXchgClass FindXchgClass(const QByteArray& typeName);
// Whether a class is registered under the type (never raises).
bool IsXchgClassRegistered(const QByteArray& typeName);
// Forgets every registered class (tests, program end).
void ClearXchgClasses();

// The article of products without one: every value 0.
const TXchg& GetDefaultXchg();

} // namespace woc
