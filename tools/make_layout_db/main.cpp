// Generates the layout databases of the demo photo book products: for each product and each
// picture count 1..8, a handful of single-page and double-page layouts cut from the page by
// guillotine splits (rows and columns, a large "hero" frame beside smaller ones, slightly turned
// frames, a caption strip), ranked by how close their frames come to common photo shapes.
//
//   make_layout_db <data folder>    writes <data folder>/Products/<product>/AutoLayouts.qdb
//
// The output is deterministic; the committed files are this program's output (a test checks).

#include "layout_database.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <set>
#include <string>
#include <vector>

namespace Q = woc::quillmar;

namespace {

// X and Y are the top left corner, with Y growing downwards. Depending on the caller the rectangle
// lies on a page, on a spread or in a box at the origin.
struct TRect {
    double X = 0, Y = 0, W = 0, H = 0;  // mm
};
using TCells = std::vector<TRect>;

struct TProduct {
    const char* Folder;
    double PageW, PageH;  // one page, mm
    // Becomes the top byte of the layout ids, so it must differ between products; changing it
    // renumbers all layouts of that product.
    int Code;
};

constexpr TProduct kProducts[] = {
    {"PhotoBook21x21", 210, 210, 1},
    {"PhotoBookA4Landscape", 297, 210, 2},
    {"PhotoBookA4Portrait", 210, 297, 3},
};
constexpr int kMaxPictures = 8;
constexpr double kMargin = 12;       // page edge to frames
constexpr double kGutterMargin = 15; // fold to frames on a spread
constexpr double kGap = 5;           // between frames
// Upper limit for single pages and for spreads separately. The number goes into the low byte of
// the id, so it has to stay below 256.
constexpr std::size_t kVariantsPerCount = 8;

// Distance of a cell's shape from the usual photo shapes (0 = exactly 1:1, 4:3, 3:2 or upright).
double ShapeCost(const TRect& r)
{
    // Shapes are compared by the logarithm of their ratio, so being too wide by a factor costs as
    // much as being too narrow by it. A 2:1 cell is nearest to 16:9 and costs ln(1.125) = 0.118.
    const double a = r.W / r.H;
    double best = 1e9;
    for (double t : {1.0, 4.0 / 3.0, 3.0 / 2.0, 3.0 / 4.0, 2.0 / 3.0, 16.0 / 9.0})
        best = std::min(best, std::fabs(std::log(a / t)));
    // Long strips get a penalty far above the usual differences, so they rank last but stay
    // possible if nothing better exists.
    if (a < 0.45 || a > 2.4)
        best += 2;
    return best;
}

double Quality(const TCells& cells)
{
    double cost = 0, minArea = 1e18, maxArea = 0;
    for (const TRect& r : cells) {
        cost += ShapeCost(r);
        minArea = std::min(minArea, r.W * r.H);
        maxArea = std::max(maxArea, r.W * r.H);
    }
    // Lower is better: the mean shape cost plus a mild charge for uneven sizes. A largest cell
    // four times the smallest adds only 0.05 * ln 4 = 0.07, so hero layouts can compete. Needs at
    // least one cell and no empty areas.
    return cost / cells.size() + 0.05 * std::log(maxArea / minArea);
}

// Cuts `box` along x (columns) or y (rows) into parts of the given relative lengths.
std::vector<TRect> Cut(const TRect& box, bool columns, const std::vector<double>& weights)
{
    double sum = 0;
    for (double w : weights)
        sum += w;
    // The gaps come off before the rest is shared out. A 186 mm box at 12 with weights 1 and 2
    // leaves 181: the parts are 60.33 and 120.67 long, the second starts at 77.33, and it ends at
    // 198 like the box.
    const double length = (columns ? box.W : box.H) - kGap * (weights.size() - 1);
    std::vector<TRect> parts;
    double pos = columns ? box.X : box.Y;
    for (double w : weights) {
        const double l = length * w / sum;
        parts.push_back(columns ? TRect{pos, box.Y, l, box.H} : TRect{box.X, pos, box.W, l});
        pos += l + kGap;
    }
    return parts;
}

// Lists the ordered ways to write n as k positive parts: 4 in two parts gives 1+3, 2+2 and 3+1.
// current works as a stack and is back in its earlier state on return. Needs n >= k >= 1.
void Compositions(int n, int k, std::vector<int>& current, std::vector<std::vector<int>>& out)
{
    if (k == 1) {
        current.push_back(n);
        out.push_back(current);
        current.pop_back();
        return;
    }
    // The upper bound leaves at least one picture for each of the remaining k - 1 parts.
    for (int first = 1; first <= n - (k - 1); ++first) {
        current.push_back(first);
        Compositions(n - first, k - 1, current, out);
        current.pop_back();
    }
}

// Declared ahead because the two functions call each other: Partitions looks up or shifts, this
// one does the search.
std::vector<TCells> PartitionsAtOrigin(const TRect& box, int n, std::size_t keep);

// The best few guillotine partitions of `box` into n cells, best first. Worked out once per box
// size at the origin and moved into place: the recursion meets the same sizes again and again.
std::vector<TCells> Partitions(const TRect& box, int n, std::size_t keep)
{
    static std::map<std::tuple<long, long, int, std::size_t>, std::vector<TCells>> cache;
    // Sizes are compared in thousandths of a millimetre, so tiny rounding differences still hit
    // the cache. keep is part of the key because a list cut to 2 must not answer a request for 6.
    const auto key = std::make_tuple(std::lround(box.W * 1000), std::lround(box.H * 1000), n, keep);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, PartitionsAtOrigin({0, 0, box.W, box.H}, n, keep)).first;
    // Works on a copy; shifting the stored cells would spoil them for the next box of that size.
    std::vector<TCells> moved = it->second;
    for (TCells& cells : moved)
        for (TRect& r : cells) {
            r.X += box.X;
            r.Y += box.Y;
        }
    return moved;
}

std::vector<TCells> PartitionsAtOrigin(const TRect& box, int n, std::size_t keep)
{
    // Ends the recursion. One picture has just one layout, so callers can get fewer than keep and
    // must check the size.
    if (n == 1)
        return {{box}};
    std::vector<std::pair<double, TCells>> found;
    for (bool columns : {true, false}) {
        // Two or three parts at a time are enough, since the parts are split again: a row of four
        // can come from two halves that are each halved.
        for (int k = 2; k <= std::min(n, 3); ++k) {
            std::vector<std::vector<int>> comps;
            std::vector<int> current;
            Compositions(n, k, current, comps);
            for (const std::vector<int>& comp : comps) {
                std::vector<std::vector<double>> weightings;
                // Weights equal to the picture counts give a part with more pictures more room, so
                // the cells come out similar in size.
                std::vector<double> even(comp.begin(), comp.end());
                weightings.push_back(even);
                if (k == 2 && (comp[0] == 1 || comp[1] == 1) && n > 2) {
                    std::vector<double> hero = even;
                    // The lone frame gets 1.5 times the weight of all others together, which is
                    // 60% of the length: for 1+3 the weights change from 1 and 3 to 4.5 and 3. Two
                    // pictures are left out, as neither side is then the rest.
                    hero[comp[0] == 1 ? 0 : 1] = (n - 1) * 1.5;  // one large frame beside the rest
                    weightings.push_back(hero);
                }
                for (const std::vector<double>& weights : weightings) {
                    const std::vector<TRect> parts = Cut(box, columns, weights);
                    // Each part split further; its best two variants combined in order.
                    std::vector<TCells> combos{{}};
                    // Starts from one empty list and appends each part's variants to each list so
                    // far. With two variants per part, three parts give at most 8 combinations,
                    // which keeps the search small.
                    for (std::size_t p = 0; p < parts.size(); ++p) {
                        std::vector<TCells> next;
                        for (const TCells& sub : Partitions(parts[p], comp[p], 2))
                            for (const TCells& head : combos) {
                                TCells joined = head;
                                joined.insert(joined.end(), sub.begin(), sub.end());
                                next.push_back(joined);
                            }
                        combos = std::move(next);
                    }
                    // The whole combination is rated afresh, because the size spread between parts
                    // can't be told from the parts' own ratings.
                    for (TCells& cells : combos)
                        found.emplace_back(Quality(cells), std::move(cells));
                }
            }
        }
    }
    // Equal ratings are common with symmetric cuts. A stable sort leaves them in the order found,
    // so the choice doesn't depend on the library's sort.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TCells> result;
    std::set<std::vector<long>> seen;
    for (auto& [quality, cells] : found) {
        // The same layout can be reached by different cuts: a 2 x 2 grid comes from columns then
        // rows and from rows then columns. Cells are sorted and rounded to 0.1 mm to make such
        // twins compare equal, and the better-ranked one stays.
        std::vector<long> key;
        TCells sorted = cells;
        std::sort(sorted.begin(), sorted.end(), [](const TRect& a, const TRect& b) {
            return std::tie(a.Y, a.X) < std::tie(b.Y, b.X);
        });
        for (const TRect& r : sorted)
            for (double v : {r.X, r.Y, r.W, r.H})
                key.push_back(std::lround(v * 10));
        if (!seen.insert(key).second)
            continue;
        result.push_back(std::move(sorted));  // reading order: top to bottom, left to right
        if (result.size() == keep)
            break;
    }
    return result;
}

// Turns millimetres into fractions of the page, with each element given by its centre and size.
// For a spread pageW has to be the width of both pages. Type 0 is a picture and 1 a text; texts
// stay upright and don't count as pictures.
Q::TDatabaseLayout MakeLayout(int32_t id, Q::TLayoutSide side, const TCells& frames, const TCells& texts, double pageW,
                              double pageH, double angle)
{
    Q::TDatabaseLayout layout;
    layout.Id = id;
    layout.Side = side;
    int i = 0;
    for (const TRect& r : frames) {
        // Turned frames alternate their direction: with an angle of 3 they get 3, -3, 3 and so on.
        const float a = angle == 0 ? 0.0f : float((i++ % 2) ? -angle : angle);
        layout.Elements.push_back({0, float((r.X + r.W / 2) / pageW), float((r.Y + r.H / 2) / pageH), float(r.W / pageW),
                                   float(r.H / pageH), a});
        ++layout.PictureCount;
    }
    for (const TRect& r : texts)
        layout.Elements.push_back({1, float((r.X + r.W / 2) / pageW), float((r.Y + r.H / 2) / pageH), float(r.W / pageW),
                                   float(r.H / pageH), 0.0f});
    return layout;
}

// Shrinks the cells about their own centres, which widens the gaps and gives turned corners room.
// At 0.94 two 90.5 mm squares become 85.07 mm wide and their gap grows from 5 to 10.43 mm.
TCells Shrink(const TCells& cells, double factor)
{
    TCells out;
    for (const TRect& r : cells)
        out.push_back({r.X + r.W * (1 - factor) / 2, r.Y + r.H * (1 - factor) / 2, r.W * factor, r.H * factor});
    return out;
}

std::vector<Q::TDatabaseLayout> MakeProduct(const TProduct& p)
{
    std::vector<Q::TDatabaseLayout> layouts;
    const TRect page{kMargin, kMargin, p.PageW - 2 * kMargin, p.PageH - 2 * kMargin};
    const double spreadW = 2 * p.PageW;
    for (int n = 1; n <= kMaxPictures; ++n) {
        // Single pages.
        const int32_t singleBase = p.Code << 24 | 1 << 16 | n << 8;
        // The id packs product, side, picture count and variant into one byte each: product 2,
        // single page, three pictures, second variant is 0x02010301.
        int variant = 0;
        // Leaves two of the eight places for the caption layout and the turned layout added below.
        for (const TCells& cells : Partitions(page, n, kVariantsPerCount - 2))
            layouts.push_back(MakeLayout(singleBase | variant++, Q::TLayoutSide::Single, cells, {}, p.PageW, p.PageH, 0));
        if (n <= 3) {  // photos above a caption strip
            // On the 210 mm page the strip is 0.12 * 186 = 22.32 mm high, which leaves 158.68 mm
            // for the photos after the gap.
            const double strip = 0.12 * page.H;
            const TRect upper{page.X, page.Y, page.W, page.H - strip - kGap};
            const TRect caption{page.X, page.Y + page.H - strip, page.W, strip};
            layouts.push_back(MakeLayout(singleBase | variant++, Q::TLayoutSide::Single, Partitions(upper, n, 1)[0],
                                         {caption}, p.PageW, p.PageH, 0));
        }
        if (n >= 2 && n <= 4)  // slightly turned frames, scrapbook style
            layouts.push_back(MakeLayout(singleBase | variant++, Q::TLayoutSide::Single,
                                         Shrink(Partitions(page, n, 1)[0], 0.94), {}, p.PageW, p.PageH, 3.0));

        // Double pages: frames keep off the fold, except a single photo across the spread.
        const int32_t doubleBase = p.Code << 24 | 4 << 16 | n << 8;
        // Counting can restart at 0 because spreads carry 4 instead of 1 in the side byte, so the
        // ids don't collide.
        variant = 0;
        // Both areas use spread coordinates. With 210 mm pages the left one runs from 12 to 195
        // and the right one from 225 to 408, which leaves 30 mm free around the fold.
        const TRect left{kMargin, kMargin, p.PageW - kMargin - kGutterMargin, page.H};
        const TRect right{p.PageW + kGutterMargin, kMargin, p.PageW - kMargin - kGutterMargin, page.H};
        if (n == 1)
            layouts.push_back(MakeLayout(doubleBase | variant++, Q::TLayoutSide::Double,
                                         {{kMargin, kMargin, spreadW - 2 * kMargin, page.H}}, {}, spreadW, p.PageH, 0));
        std::vector<std::pair<int, int>> splits;
        if (n == 1) {
            splits = {{1, 0}, {0, 1}};
        } else {
            // Shares the pictures between the pages, the even split first so that it is taken
            // before the limit is reached. Five pictures give 2+3, 3+2, 1+4 and 4+1.
            splits.push_back({n / 2, n - n / 2});
            if (n % 2)
                splits.push_back({n - n / 2, n / 2});
            splits.push_back({1, n - 1});
            splits.push_back({n - 1, 1});
        }
        // Round 0 joins the best partitions of both pages, round 1 the second best and so on, so
        // the splits take turns instead of one using up all places.
        for (std::size_t round = 0; round < 3 && std::size_t(variant) < kVariantsPerCount; ++round) {
            for (auto [nl, nr] : splits) {
                // A page without pictures gets one empty cell list, not an empty vector, so that
                // indexing below still finds an entry.
                const std::vector<TCells> ls = nl ? Partitions(left, nl, 3) : std::vector<TCells>{{}};
                const std::vector<TCells> rs = nr ? Partitions(right, nr, 3) : std::vector<TCells>{{}};
                // Stops a split once both pages have run out of new partitions. If only one has,
                // its last partition is repeated beside the other's next one.
                if (round >= ls.size() && round >= rs.size())
                    continue;
                TCells cells = ls[std::min(round, ls.size() - 1)];
                const TCells& r = rs[std::min(round, rs.size() - 1)];
                cells.insert(cells.end(), r.begin(), r.end());
                // Checked again here because one round can pass the limit: eight pictures have
                // three splits, so the third round has room for only two.
                if (std::size_t(variant) < kVariantsPerCount)
                    layouts.push_back(
                        MakeLayout(doubleBase | variant++, Q::TLayoutSide::Double, cells, {}, spreadW, p.PageH, 0));
            }
        }
    }
    return layouts;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_layout_db <data folder>\n");
        return 2;
    }
    for (const TProduct& p : kProducts) {
        const std::vector<Q::TDatabaseLayout> layouts = MakeProduct(p);
        char comment[200];
        // snprintf cuts the text to fit the buffer, so a longer folder name or wording may need a
        // larger one.
        std::snprintf(comment, sizeof comment,
                      "Automatic layouts of the demo photo book %s (page %.0f x %.0f mm), 1 to %d pictures.\n"
                      "Generated by tools/make_layout_db; edit the generator, not this file.",
                      p.Folder, p.PageW, p.PageH, kMaxPictures);
        const std::string text = Q::WriteLayoutDatabase(layouts, comment);
        // The text is read back before the file is touched, so a layout the parser rejects or
        // drops stops the run and leaves that product's old file as it was. Products handled
        // earlier have already been written.
        const Q::TLayoutDatabase check = Q::ParseLayoutDatabase(text);
        if (!check.Errors.empty() || check.Layouts.size() != layouts.size()) {
            for (const std::string& e : check.Errors)
                std::fprintf(stderr, "%s: %s\n", p.Folder, e.c_str());
            return 1;
        }
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Products" / p.Folder;
        std::filesystem::create_directories(folder);
        // Binary mode prevents newline conversion, so the file has the same bytes on each
        // platform.
        std::ofstream out(folder / Q::kDatabaseFileName, std::ios::binary);
        out << text;
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (folder / Q::kDatabaseFileName).c_str());
            return 1;
        }
        std::printf("%s: %zu layouts\n", p.Folder, layouts.size());
    }
    return 0;
}
