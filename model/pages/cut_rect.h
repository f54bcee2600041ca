#pragma once
// How much of a print area is cut away on each side when the product is trimmed or folded: the
// net area the customer sees of a cover's front, back or spine, or of an inner page. Documents
// hold one per cut type and copy them into their print areas ("cut_area" children).

#include "foundation/xml/xml_dom.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace woc {

class TMultiPageDef;
class TPrintDef;

enum TCutType : uint8_t {
    ctCoverFront = 0, // "cover_front"
    ctCoverBack = 1,  // "cover_back"
    ctCoverSpine = 2, // "cover_spine"
    ctInnerLeft = 3,  // "inner_left"
    ctInnerRight = 4, // "inner_right"
};
inline constexpr int kCutTypeCount = 5;

// True and the type for the five names (exact, case-sensitive); false for any other text.
bool ParseCutType(const QByteArray& name, uint8_t& type);
// The name of a type; empty for other values.
QByteArray CutTypeName(uint8_t type);

class TCutRect {
public:
    explicit TCutRect(uint8_t cutType);

    void Assign(const TCutRect& source);
    std::unique_ptr<TCutRect> Clone() const;

    // Reads "type" and the four cuts ("." or "," as separator, default 0). An unknown type
    // raises EWOCException 1 "Unknown Cuttype <name>"; every failure is re-raised tagged
    // "TCutRect.FromXML".
    void FromXML(const TXMLNode& node);
    // Adds a "cut_area" child with the type and the four cuts, each widened to double and
    // written unrounded with 15 significant digits ("12.3000001907349" for 12.3f).
    void ToXML(const TXMLNode& parent) const;
    // The net area in the print area's own coordinates; nothing without a print area. The spine
    // rectangle (may be none) narrows the front and back covers by half its width.
    void GetBounds(const TPrintDef* printArea, const TCutRect* spineRect, double& left, double& top, double& right,
                   double& bottom) const;

    uint8_t CutType = 0;
    float CutLeft = 0;
    float CutRight = 0;
    float CutTop = 0;
    float CutBottom = 0;
    // The document the rectangle was read for; not owned.
    TMultiPageDef* Document = nullptr;
};

// When the first's right cut differs from the second's left cut, the two values change places
// (the front and back cover of a mirrored cover). Either may be none.
void SwapAdjacentCuts(TCutRect* first, TCutRect* second);

// The number text a cut is written with: the single-precision value widened to double, up to
// 15 significant digits, "." as separator.
QByteArray FormatCutValue(float value);

} // namespace woc
