/*
 * Turns the four cut margins of a print area into the rectangle that remains, and moves these
 * margins to and from XML. The type name read from a node becomes the CutType number, which later
 * decides in GetBounds which half of a double page the rectangle belongs to and whether a spine
 * narrows it. Writing goes the other way, through the same name table. A rectangle holds only
 * margins, so the print area is passed in whenever bounds are wanted.
 */
#include "model/pages/cut_rect.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/errors/woc_error.h"
#include "model/pages/print_def.h"

#include <cmath>
#include <cstdio>

namespace woc {

namespace {

// The position in this table is the TCutType value, so the order must match the enum.
const char* const kCutTypeNames[kCutTypeCount] = {"cover_front", "cover_back", "cover_spine", "inner_left",
                                                  "inner_right"};

// The bit in a print area's Tag that marks it as covering both pages.
constexpr int32_t kDoublePageBit = 0x4;

float ReadCut(const TXMLNode& node, const QByteArray& name)
{
    return static_cast<float>(GetAttrFloatDef(node, name, 0));
}

} // namespace

bool ParseCutType(const QByteArray& name, uint8_t& type)
{
    // The output is written only on a match; for an unknown name the caller's value stays as it
    // was.
    for (int i = 0; i < kCutTypeCount; ++i) {
        if (name == kCutTypeNames[i]) {
            type = static_cast<uint8_t>(i);
            return true;
        }
    }
    return false;
}

QByteArray CutTypeName(uint8_t type)
{
    return type < kCutTypeCount ? QByteArray(kCutTypeNames[type]) : QByteArray();
}

QByteArray FormatCutValue(float value)
{
    // Fifteen digits with sign, point and exponent take far fewer than 40 characters, so the text
    // is not cut off.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", static_cast<double>(value));
    return QByteArray(buffer);
}

TCutRect::TCutRect(uint8_t cutType) : CutType(cutType) {}

void TCutRect::Assign(const TCutRect& source)
{
    CutType = source.CutType;
    CutLeft = source.CutLeft;
    CutRight = source.CutRight;
    CutTop = source.CutTop;
    CutBottom = source.CutBottom;
    // Copies the plain pointer, so both rectangles refer to the same document and neither owns it.
    Document = source.Document;
}

std::unique_ptr<TCutRect> TCutRect::Clone() const
{
    auto copy = std::make_unique<TCutRect>(CutType);
    copy->Assign(*this);
    return copy;
}

void TCutRect::FromXML(const TXMLNode& node)
{
    try {
        // The type is checked before a member is changed, so an unknown name leaves the rectangle
        // as it was. Document is not part of the XML and keeps its value.
        const QByteArray name = GetAttrStrDef(node, "type", QByteArray());
        uint8_t type = 0;
        if (!ParseCutType(name, type))
            throw EWOCException::CreateCode(kErrorGeneral, "TCutRect.FromXML", "Unknown Cuttype " + name);
        CutType = type;
        CutLeft = ReadCut(node, "cut_left");
        CutRight = ReadCut(node, "cut_right");
        CutTop = ReadCut(node, "cut_top");
        CutBottom = ReadCut(node, "cut_bottom");
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "TCutRect.FromXML");
    }
}

void TCutRect::ToXML(const TXMLNode& parent) const
{
    TXMLNode node = TXMLNode(parent).AddChild("cut_area");
    node.SetAttribute("type", QString::fromLatin1(CutTypeName(CutType)));
    node.SetAttribute("cut_left", QString::fromLatin1(FormatCutValue(CutLeft)));
    node.SetAttribute("cut_right", QString::fromLatin1(FormatCutValue(CutRight)));
    node.SetAttribute("cut_top", QString::fromLatin1(FormatCutValue(CutTop)));
    node.SetAttribute("cut_bottom", QString::fromLatin1(FormatCutValue(CutBottom)));
}

void TCutRect::GetBounds(const TPrintDef* printArea, const TCutRect* spineRect, double& left, double& top,
                         double& right, double& bottom) const
{
    // Without a print area the four outputs keep whatever the caller put into them.
    if (!printArea)
        return;
    const double width = printArea->GetHSize();
    left = 0;
    top = 0;
    right = width;
    bottom = printArea->GetVSize();
    left += CutLeft;
    right -= CutRight;
    // On a double page the margins apply to one half. With a width of 400 and cuts of 3, an inner
    // left page spans 3 to 197 and an inner right page 203 to 397. A spine is in neither branch
    // and is measured across the full width.
    if (printArea->Tag & kDoublePageBit) {
        // On a cover spread the back cover lies on the left half, the front cover on the right.
        if (CutType == ctInnerLeft || CutType == ctCoverBack)
            right -= width / 2;
        else if (CutType == ctInnerRight || CutType == ctCoverFront)
            left += width / 2;
    }
    top += CutTop;
    bottom -= CutBottom;
    // A spine whose four cuts are all zero counts as no spine; otherwise its width would be that
    // of the whole print area.
    if ((CutType == ctCoverFront || CutType == ctCoverBack) && spineRect
        && (spineRect->CutLeft != 0 || spineRect->CutRight != 0 || spineRect->CutTop != 0
            || spineRect->CutBottom != 0)) {
        double spineLeft = 0, spineTop = 0, spineRight = 0, spineBottom = 0;
        // No spine is passed on, so the call does not go deeper. With a width of 400 and spine
        // cuts of 195 on both sides the spine is 10 wide: a front cover without cuts then starts
        // at 205, and a back cover ends at 195.
        spineRect->GetBounds(printArea, nullptr, spineLeft, spineTop, spineRight, spineBottom);
        const double spineWidth = spineRight - spineLeft;
        if (CutType == ctCoverFront)
            left += spineWidth / 2;
        else
            right -= spineWidth / 2;
    }
}

} // namespace woc

namespace woc {

void SwapAdjacentCuts(TCutRect* first, TCutRect* second)
{
    // Only the two facing edges are exchanged; the outer, top and bottom cuts stay. With a right
    // cut of 3 and a left cut of 5 the result is 5 and 3.
    if (first && second && first->CutRight != second->CutLeft)
        std::swap(first->CutRight, second->CutLeft);
}

} // namespace woc
