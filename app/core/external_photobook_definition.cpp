/*
 * Fills the definition by handing the work down: the file becomes a document, the document gives
 * its root element, and the root's attributes and children give the values. Attributes are read
 * with an empty default, so a missing one acts like an empty one. Nothing is checked against a
 * catalogue here.
 */
#include "app/core/external_photobook_definition.h"

#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"

namespace woc {

void TExternalPhotobookDefinition::LoadFromFile(const QString& fileName)
{
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
    // Without a document the object keeps what it held.
    if (document)
        LoadFromDocument(*document);
}

void TExternalPhotobookDefinition::LoadFromDocument(const TXMLDocument& document)
{
    ReadFromNode(document.DocumentElement());
}

void TExternalPhotobookDefinition::Clear()
{
    FormatId.clear();
    DecoEffectId.clear();
    LayoutSize = 1;
    LayoutMode = 1;
    CoverColor.clear();
    CoverBackground.clear();
    CoverText.clear();
    CoverFile.clear();
    InnerBackground.clear();
    InnerFiles.clear();
}

void TExternalPhotobookDefinition::ReadFromNode(const TXMLNode& root)
{
    // This test stands before Clear, so a foreign root element leaves earlier values untouched.
    if (!root || !root.IsElement() ||
        QString::fromUtf8(root.NodeName()).compare(QLatin1String("photobook_generation"), Qt::CaseInsensitive) != 0)
        return;
    // The cover and inner parts below are written only when present, and InnerFiles is appended
    // to; a reused object would otherwise mix two books.
    Clear();
    FormatId = WideToUtf8(GetAttrWideStrDef(root, "format_id", {}));
    DecoEffectId = WideToUtf8(GetAttrWideStrDef(root, "deco_effect_id", {}));
    const QString layout = GetAttrWideStrDef(root, "layout", {});
    if (layout.compare(QLatin1String("small"), Qt::CaseInsensitive) == 0)
        LayoutSize = 0;
    else if (layout.compare(QLatin1String("large"), Qt::CaseInsensitive) == 0)
        LayoutSize = 2;
    else
        LayoutSize = 1;
    // One attribute feeds two fields: "small" gives size 0 and number -1, while "5" gives size 1
    // and number 5.
    int32_t number = -1;
    LayoutNumber = TryStrToInt32(layout, number) ? number : -1;
    LayoutMode = GetAttrWideStrDef(root, "layout_mode", {}).compare(QLatin1String("Static"), Qt::CaseInsensitive) == 0
                     ? 0
                     : 1;
    if (!root.HasChildNodes())
        return;
    if (const TXMLNode cover = root.FindChild("cover")) {
        CoverColor = WideToUtf8(GetAttrWideStrDef(cover, "color", {}));
        CoverBackground = GetAttrWideStrDef(cover, "background", {});
        CoverText = WideToUtf8(GetAttrWideStrDef(cover, "cover_text", {}));
        if (cover.HasChildNodes())
            if (const TXMLNode file = cover.FindChild("file"))
                CoverFile = GetAttrWideStrDef(file, "name", {});
    }
    // A file element without a name still adds an empty entry, so the list keeps one entry for
    // each file element.
    if (const TXMLNode inner = root.FindChild("inner_pages")) {
        InnerBackground = GetAttrWideStrDef(inner, "background", {});
        // From the first "file" on, every element of that name in any case, in document order.
        for (TXMLNode child = inner.FindChild("file"); child; child = child.NextSibling())
            if (child.IsElement() &&
                QString::fromUtf8(child.NodeName()).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
                InnerFiles << GetAttrWideStrDef(child, "name", {});
    }
}

} // namespace woc
