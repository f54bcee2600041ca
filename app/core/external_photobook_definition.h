#pragma once
// A photo book definition written by another program ("photobook_generation" XML): the book
// product, the decoration, the layout, the cover and the pictures of the inner pages. The
// program starts with "-GenerateBook <file>" and makes the book from it without a dialog.
//
// Values are taken as they are; the book generation checks each against what the catalogue and
// the editor offer. A new object is all zero and empty, and a file of another document element
// leaves it so. Any thread (no shared state).

#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace woc {

struct TExternalPhotobookDefinition {
    QByteArray FormatId;       // full id of the book product
    QByteArray DecoEffectId;   // name of a picture mask
    int32_t LayoutSize = 0;    // "small" 0, "large" 2, anything else 1
    // The same attribute read as the program reads integers (blanks in front, a sign, "$" or
    // "0x" hexadecimal); -1 when it is no integer.
    int32_t LayoutNumber = 0;
    int32_t LayoutMode = 0;    // "Static" 0, anything else 1 (the wizard lays out by itself)
    QByteArray CoverColor;     // colour id of a cover
    QString CoverBackground;   // file name below {Data}/Images/Backgrounds
    QByteArray CoverText;      // marked UTF-8
    QString CoverFile;         // the cover's picture
    QString InnerBackground;   // file name below {Data}/Images/Backgrounds
    QStringList InnerFiles;    // the inner pages' pictures, in order

    // Reads the file through the protected-file reader; a document element of another name
    // changes nothing. A file that cannot be read raises.
    void LoadFromFile(const QString& fileName);
    // The same on a document already read.
    void LoadFromDocument(const TXMLDocument& document);
    // Reads a "photobook_generation" element (name in any case); any other node changes nothing.
    void ReadFromNode(const TXMLNode& node);
    // Empties every text and the photos, size 1, automatic; the layout number stays.
    void Clear();
};

} // namespace woc
