#pragma once
// Settings and language text files read as key/value lists. Such a file is an XML document with
// the top element "ini": "group" elements nest, "value"/"locvalue"/"text" elements are keyed by
// their "id", any other element by its name; an empty value removes a key set by an earlier
// file; elements with "write_to_registry_type" go to the program's per-user store instead.

#include "foundation/xml/name_value_list.h"
#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace woc {

// Merges the document's "ini" tree into the list (values with a character above 127 stored as
// marked UTF-8). With `useIds` clear, value/locvalue/text elements are keyed by their names.
// A missing id or a registry value before "regmainkey" raises EWOCException code 1 in debug mode
// and is logged and skipped otherwise.
void ReadXMLAsIni(TNameValueList& list, TXMLDocument& document, bool useIds = true);
TNameValueList ReadXMLAsIni(TXMLDocument& document, bool useIds = true);
void ReadXMLAsIniW(TWideNameValueList& list, TXMLDocument& document, bool useIds = true);
// Reads the file (when it exists) and merges it with ids; a missing file adds nothing.
void ReadXMLFileAsIniW(TWideNameValueList& list, const QString& fileName);

// Rewrites every text and attribute value of the form #RRGGBB as $00BBGGRR (comments excepted).
void ConvertHTMLColorsInTree(const TXMLNode& node);
// "#RRGGBB" -> "$00BBGGRR" when that reads as a number; any other text unchanged.
QString HTMLColorToColorText(const QString& text);
// "$AABBGGRR" -> "#RRGGBB" in place; any other text unchanged.
void ColorTextToHTML(QByteArray& text);


} // namespace woc
