/*
 * Turns the text of a layout database into checked in-memory layouts, answers questions about
 * picture counts, and writes layouts back as text. The parser walks the text line by line, cuts
 * each line into fields, gathers elements into one current layout and keeps it at its end
 * statement only if the geometry, id and count checks pass. Refusals become entries in the error
 * list, so one bad layout does not cost the others. The fuzz entry runs the same geometry check
 * again over what the parser kept.
 */
#include "layout_database.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace woc::quillmar {

namespace {

// Boxes may touch; rounding in hand-written files must not make neighbours "overlap".
constexpr double kTolerance = 1e-5;
// The error messages in CheckLayout and ParseLayoutDatabase spell out 80 and 101, so change them
// together with these limits.
constexpr std::size_t kMaxPictureFrames = 80;
constexpr std::size_t kMaxElements = 101;

// Runs of blanks and tabs count as one separator, so no field is ever empty and a blank line gives
// an empty list. The fields are views into the line and are valid only as long as the text behind
// it.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// The whole field must be a number: "0.5x" fails because parsing stops before the end. from_chars
// also reads "inf" and "nan", hence the finite check.
bool ParseFloat(std::string_view text, float& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Accepts decimal or 0x-hex with an optional minus sign. The sign and prefix are stripped by hand
// because from_chars takes neither for an unsigned value.
bool ParseId(std::string_view text, int32_t& value)
{
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    uint32_t bits = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, bits, base);
    if (ec != std::errc() || ptr != end)
        return false;
    // Decimal ids must fit int32: -2147483648 passes, 2147483648 does not. Hex ids may use all 32
    // bits, so 0xFFFFFFFF gives -1.
    if (base == 10 && bits > (negative ? 0x80000000u : 0x7FFFFFFFu))
        return false;
    // Negating as unsigned avoids signed overflow for -2147483648.
    value = negative ? int32_t(0u - bits) : int32_t(bits);
    return true;
}

// Computes the width and height of the shared area; both must exceed the tolerance. Boxes centred
// at x 0.25 and 0.75, each 0.5 wide, share 0.5 - 0.5 = 0 and only touch. The angle plays no part,
// since the box is the slot itself.
bool BoxesOverlap(const TLayoutElement& a, const TLayoutElement& b)
{
    const double ox = std::min(a.CX + a.W / 2.0, b.CX + b.W / 2.0) - std::max(a.CX - a.W / 2.0, b.CX - b.W / 2.0);
    const double oy = std::min(a.CY + a.H / 2.0, b.CY + b.H / 2.0) - std::max(a.CY - a.H / 2.0, b.CY - b.H / 2.0);
    return ox > kTolerance && oy > kTolerance;
}

// Also refuses boxes with a side of 0.001 or less, which covers zero and negative sizes.
bool BoxInsidePage(const TLayoutElement& e)
{
    return e.W > 0.001f && e.H > 0.001f && e.CX - e.W / 2.0 >= -kTolerance && e.CY - e.H / 2.0 >= -kTolerance
        && e.CX + e.W / 2.0 <= 1.0 + kTolerance && e.CY + e.H / 2.0 <= 1.0 + kTolerance;
}

// Empty when the layout is acceptable, else the reason.
std::string CheckLayout(const TDatabaseLayout& layout)
{
    if (layout.PictureCount == 0)
        return "layout has no picture frame";
    if (std::size_t(layout.PictureCount) > kMaxPictureFrames)
        return "layout has more than 80 picture frames";
    // Checked before the pairwise loop, which therefore compares at most 5050 pairs.
    if (layout.Elements.size() > kMaxElements)
        return "layout has more than 101 elements";
    for (std::size_t i = 0; i < layout.Elements.size(); ++i) {
        if (!BoxInsidePage(layout.Elements[i]))
            return "element " + std::to_string(i + 1) + " leaves the page";
        for (std::size_t j = 0; j < i; ++j)
            if (BoxesOverlap(layout.Elements[i], layout.Elements[j]))
                return "elements " + std::to_string(j + 1) + " and " + std::to_string(i + 1) + " overlap";
    }
    return {};
}

const char* SideName(TLayoutSide side)
{
    switch (side) {
    case TLayoutSide::Left: return "left";
    case TLayoutSide::Right: return "right";
    case TLayoutSide::Double: return "double";
    case TLayoutSide::Single: break;
    }
    return "single";
}

} // namespace

bool TLayoutDatabase::Serves(const TDatabaseLayout& layout, bool doublePage, bool rightPage)
{
    switch (layout.Side) {
    case TLayoutSide::Double: return doublePage;
    case TLayoutSide::Single: return !doublePage;
    case TLayoutSide::Left: return !doublePage && !rightPage;
    case TLayoutSide::Right: return !doublePage && rightPage;
    }
    return false;
}

// The caller names no page side, so a layout counts if it fits either one. Gives 0 when nothing
// serves.
int TLayoutDatabase::MaxPictureCount(bool doublePage) const
{
    int most = 0;
    for (const TDatabaseLayout& layout : Layouts)
        if (Serves(layout, doublePage, false) || Serves(layout, doublePage, true))
            most = std::max(most, layout.PictureCount);
    return most;
}

// A single layout serves both sides but is counted once, because the two tests are joined by "or".
int TLayoutDatabase::CountLayoutsWith(int pictureCount, bool doublePage) const
{
    int count = 0;
    for (const TDatabaseLayout& layout : Layouts)
        if (layout.PictureCount == pictureCount
            && (Serves(layout, doublePage, false) || Serves(layout, doublePage, true)))
            ++count;
    return count;
}

TLayoutDatabase ParseLayoutDatabase(std::string_view text)
{
    TLayoutDatabase db;
    if (text.size() > kMaxDatabaseBytes) {
        db.Errors.push_back("file is larger than 8 MiB");
        return db;
    }
    // A UTF-8 byte-order mark from an editor is harmless.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    // Holds the ids of kept layouts only, so a refused layout does not block a later one with the
    // same id.
    std::set<int32_t> ids;
    TDatabaseLayout current;
    bool inLayout = false;
    std::string layoutError;
    int layoutLine = 0;
    int lineNo = 0;
    auto fail = [&](const std::string& reason) { db.Errors.push_back("line " + std::to_string(lineNo) + ": " + reason); };

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        // For a last line without a newline this lands one past the end, which stops the loop.
        pos = eol + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::vector<std::string_view> f = SplitFields(line);
        if (f.empty() || f[0][0] == '#')
            continue;

        // Nothing is read before a valid header; any other first statement ends parsing with a
        // single error.
        if (!db.HeaderValid) {
            int version = 0;
            if (f.size() == 2 && f[0] == kDatabaseMagic
                && std::from_chars(f[1].data(), f[1].data() + f[1].size(), version).ec == std::errc()
                && version == kDatabaseVersion) {
                db.HeaderValid = true;
                continue;
            }
            fail("not a layout database of version 1");
            return db;
        }

        if (f[0] == "layout") {
            if (inLayout)
                fail("layout without end");
            // Drops whatever an unfinished layout had gathered, and also resets the object after
            // the move at its end statement.
            current = {};
            inLayout = true;
            layoutError.clear();
            layoutLine = lineNo;
            // A bad layout line is only remembered here. The layout stays open so that its
            // elements are consumed quietly, and one error is reported at its end.
            if (f.size() != 3 || !ParseId(f[1], current.Id)) {
                layoutError = "bad layout statement";
            } else if (f[2] == "single") {
                current.Side = TLayoutSide::Single;
            } else if (f[2] == "left") {
                current.Side = TLayoutSide::Left;
            } else if (f[2] == "right") {
                current.Side = TLayoutSide::Right;
            } else if (f[2] == "double") {
                current.Side = TLayoutSide::Double;
            } else {
                layoutError = "unknown side";
            }
        } else if (f[0] == "frame" || f[0] == "text") {
            if (!inLayout) {
                fail("element outside a layout");
                continue;
            }
            TLayoutElement e;
            e.Kind = f[0] == "frame" ? 0 : 1;
            // Counts include the keyword: a frame has 6 fields with an angle or 5 without, a text
            // exactly 5.
            const std::size_t wanted = e.Kind == 0 ? 6 : 5;
            bool ok = (f.size() == wanted || (e.Kind == 0 && f.size() == 5)) && ParseFloat(f[1], e.CX)
                && ParseFloat(f[2], e.CY) && ParseFloat(f[3], e.W) && ParseFloat(f[4], e.H);
            if (ok && f.size() == 6)
                ok = ParseFloat(f[5], e.AngleDeg) && std::fabs(e.AngleDeg) <= 360.0f;
            if (!ok) {
                // Keeps the first error, usually the cause of later ones.
                if (layoutError.empty())
                    layoutError = "bad element at line " + std::to_string(lineNo);
                continue;
            }
            // Stops the list from growing without bound. It lets in one element over the limit, a
            // 102nd, which CheckLayout then refuses.
            if (current.Elements.size() <= kMaxElements)
                current.Elements.push_back(e);
            else
                layoutError = "layout has more than 101 elements";
            if (e.Kind == 0)
                ++current.PictureCount;
        } else if (f[0] == "end") {
            if (!inLayout) {
                fail("end outside a layout");
                continue;
            }
            inLayout = false;
            if (layoutError.empty())
                layoutError = CheckLayout(current);
            if (layoutError.empty() && ids.count(current.Id))
                layoutError = "layout id used before";
            if (layoutError.empty() && db.Layouts.size() >= kMaxLayouts)
                layoutError = "more than 20000 layouts";
            if (!layoutError.empty()) {
                // Reported at the line where the layout starts, not at its end.
                db.Errors.push_back("line " + std::to_string(layoutLine) + ": " + layoutError);
                continue;
            }
            ids.insert(current.Id);
            db.Layouts.push_back(std::move(current));
        } else {
            fail("unknown statement");
        }
    }
    if (inLayout)
        db.Errors.push_back("line " + std::to_string(layoutLine) + ": layout without end");
    if (!db.HeaderValid && db.Errors.empty())
        db.Errors.push_back("empty file");
    return db;
}

// Each comment line gets its own "#", so the parser skips it; an empty comment adds nothing. The
// layouts are written as given, without a check.
std::string WriteLayoutDatabase(const std::vector<TDatabaseLayout>& layouts, std::string_view comment)
{
    std::string out = std::string(kDatabaseMagic) + " " + std::to_string(kDatabaseVersion) + "\n";
    std::size_t start = 0;
    while (start < comment.size()) {
        std::size_t eol = comment.find('\n', start);
        if (eol == std::string_view::npos)
            eol = comment.size();
        out += "# ";
        out += comment.substr(start, eol - start);
        out += "\n";
        start = eol + 1;
    }
    char buf[160];
    for (const TDatabaseLayout& layout : layouts) {
        // The id is written as its 32-bit pattern: -1 becomes 0xFFFFFFFF, which ParseId reads back
        // as -1.
        std::snprintf(buf, sizeof buf, "layout 0x%08X %s\n", uint32_t(layout.Id), SideName(layout.Side));
        out += buf;
        for (const TLayoutElement& e : layout.Elements) {
            // The angle is left out when zero; the parser then keeps its default of 0.
            if (e.Kind == 0 && e.AngleDeg != 0.0f)
                std::snprintf(buf, sizeof buf, "  frame %.6f %.6f %.6f %.6f %.2f\n", e.CX, e.CY, e.W, e.H, e.AngleDeg);
            else
                std::snprintf(buf, sizeof buf, "  %s %.6f %.6f %.6f %.6f\n", e.Kind == 0 ? "frame" : "text", e.CX, e.CY, e.W,
                              e.H);
            out += buf;
        }
        out += "end\n";
    }
    return out;
}

int FuzzLayoutDatabase(const uint8_t* data, std::size_t size)
{
    const TLayoutDatabase db = ParseLayoutDatabase(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const TDatabaseLayout& layout : db.Layouts)
        if (!CheckLayout(layout).empty())
            std::abort();
    (void)db.MaxPictureCount(true);
    (void)db.MaxPictureCount(false);
    return 0;
}

} // namespace woc::quillmar
