#pragma once
// Readers of the attributes of the design configuration (Design.dat) and one parser per keyword
// kind of the styles. An attribute counts as set when it is present and not empty; a set value is
// used as it stands. A keyword that a parser does not know raises std::runtime_error with
// "Wrong attribute content:  <kind> <text>" (two blanks after the colon), so one bad keyword
// stops the reading of its design file there.

#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QRect>
#include <Qt>

#include <cstdint>

namespace woc {

// ---- Readers (attribute names are byte strings) ----

// The value (marked UTF-8 when it has a character above 127) when set, else the default.
QByteArray ReadStyleAttrStr(const TXMLNode& node, const QByteArray& name, const QByteArray& def);
// The value as a 32-bit integer when set ("$" introduces hexadecimal); a text that is no integer
// raises EConvertError. Not set: the default.
int32_t ReadStyleAttrInt(const TXMLNode& node, const QByteArray& name, int32_t def);
// "true" or "false" in any case when set; any other set value raises
// "Wrong attribute content:  Boolean <value>". Not set: the default.
bool ReadStyleAttrBool(const TXMLNode& node, const QByteArray& name, bool def);
bool StyleAttrIsSet(const TXMLNode& node, const QByteArray& name);
// The value; an absent attribute gives the empty text.
QByteArray ReadStyleAttr(const TXMLNode& node, const QByteArray& name);

// ---- Keyword kinds ----
// The numbers are the positions of the keywords in their kinds; styles store them as they are.

enum TBackPainting : uint8_t { bpNone = 0, bpFillColor = 1, bpAlphaParent = 2, bpParentColor = 3 };
enum TBufferMethod : uint8_t { bmNone = 0, bmVCL = 1, bmBuffer = 2 };
enum TCenterDrawing : uint8_t { cdNone = 0, cdColor = 1, cdImage = 2 };
enum TResizeDirection : uint8_t { rdNone = 0, rdLeft = 1, rdRight = 2, rdUp = 3, rdDown = 4 };
// The pen styles keep the numbers of the original platform (clear is 5); PenStyleToQt maps them
// when drawing.
enum TStylePenStyle : uint8_t {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psClear = 5,
};
enum TIndivImageUsage : uint8_t {
    iiuIgnore = 0,
    iiuBackground = 1,
    iiuIconLeft = 2,
    iiuIconRight = 3,
    iiuIconTop = 4,
    iiuIconBottom = 5,
};
enum TFillMode : uint8_t { fmStretch = 0, fmTileLeftTop = 1, fmTileRightBottom = 2 };
enum TFillSpace : uint8_t { fsLeftTop = 0, fsRightBottom = 1, fsStretch = 2, fsCenter = 3 };
enum TStyleAlign : uint8_t { saLeft = 0, saRight = 1, saCenter = 2 };
enum TStyleVAlign : uint8_t { svaTop = 0, svaCenter = 1, svaBottom = 2 };
enum TUseCaption : uint8_t { ucAsCaption = 0, ucAsHint = 1, ucIgnore = 2 };

// Keywords are compared ignoring letter case.
TBackPainting StrToBackPainting(const QByteArray& text);      // none fillcolor alphaparent parentcolor
bool StrToStyleBool(const QByteArray& text);                  // true false
TBufferMethod StrToBufferMethod(const QByteArray& text);      // none vcl buffer
TCenterDrawing StrToCenterDrawing(const QByteArray& text);    // none color image
bool StrToFillStyle(const QByteArray& text);                  // color (false) image (true)
TResizeDirection StrToResizeDirection(const QByteArray& text); // none left right up down
bool StrToValueLabelMode(const QByteArray& text);             // according_to_price_marks (false) fixed_interval (true)
TStylePenStyle StrToPenStyle(const QByteArray& text);         // solid dash dot clear
TIndivImageUsage StrToIndivImageUsage(const QByteArray& text); // ignore background iconleft iconright icontop iconbottom
TFillMode StrToFillMode(const QByteArray& text);              // Stretch TileLeftTop TileRightBottom
TFillSpace StrToFillSpace(const QByteArray& text);            // lefttop rightbottom Stretch center
TStyleAlign StrToStyleAlign(const QByteArray& text);          // left right center
TStyleVAlign StrToStyleVAlign(const QByteArray& text);        // top center bottom
TUseCaption StrToUseCaption(const QByteArray& text);          // AsCaption AsHint ignore
bool StrToSplitterPosition(const QByteArray& text);           // horizontal (true) vertical (false)

// The pen style for drawing with Qt.
Qt::PenStyle PenStyleToQt(TStylePenStyle style);

// The font slot of the button style for a button state (0 up ... 8 disabled):
// 0 -> 5, 1 -> 2, 2 -> 3, 3..7 -> 1, 8 -> 0, any other -> 5.
int ButtonStateToFontSlot(int state);

// True when x > 0, y > 0 and the point lies strictly inside the rectangle, whose right and
// bottom edges are the first column and row outside it (left + width, top + height): the border
// and points with a coordinate of 0 or less count as outside.
bool IsPointInsideRect(int x, int y, const QRect& rect);

} // namespace woc
