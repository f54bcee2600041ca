#pragma once
// Shared pieces of the catalogue tests: an article class that reads the sizes from attributes
// (the protocols' own classes read them from the lab's answers), its registration, and the
// writing of catalogue files.

#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "foundation/xml/xml_doc.h"

#include <QFile>
#include <QString>

namespace woc::test {

class TTestXchg : public TXchg {
public:
    void LoadFromXml(const TXMLNode& element) override
    {
        TXchg::LoadFromXml(element);
        Width = float(GetAttrFloatDef(element, "width_mm", 0));
        Height = float(GetAttrFloatDef(element, "height_mm", 0));
        DotsPerMM = float(GetAttrFloatDef(element, "dots_per_mm", 0));
        WidthRangeMin = float(GetAttrFloatDef(element, "width_range_min_mm", 0));
        WidthRangeMax = float(GetAttrFloatDef(element, "width_range_max_mm", 0));
        DeliveryPeriod = GetAttrIntDef(element, "delivery_hours", 0);
        MinBookPages = GetAttrIntDef(element, "min_pages", 0);
        MaxBookPages = GetAttrIntDef(element, "max_pages", 0);
        // The page range as the lab's exchange settings write it.
        const TXMLNode params = element.FindChild("params");
        const TXMLNode pages = params ? params.FindChild("book_pages") : TXMLNode();
        if (pages) {
            MinBookPages = GetAttrIntDef(pages, "min", 0);
            MaxBookPages = GetAttrIntDef(pages, "max", 0);
        }
    }
};

// Registers the test class as "xtci" for the lifetime of the object.
class TTestXchgRegistration {
public:
    TTestXchgRegistration()
    {
        ClearXchgClasses();
        RegisterXchgClass("xtci", [] { return std::make_unique<TTestXchg>(); });
    }
    ~TTestXchgRegistration() { ClearXchgClasses(); }
};

inline bool WriteText(const QString& fileName, const QByteArray& text)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

inline std::unique_ptr<TXchg> MakeArticle(const QByteArray& xml)
{
    auto document = TXMLDocument::Parse(xml);
    auto article = std::make_unique<TTestXchg>();
    article->LoadFromXml(document->DocumentElement());
    return article;
}

} // namespace woc::test
