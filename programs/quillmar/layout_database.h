#pragma once
// The layout database of the automatic-layout library: a text file "AutoLayouts.qdb" in a
// product's data folder, holding the hand-made or generated layouts the engine fits photos to.
//
// Format (UTF-8 or ASCII text, one statement per line, fields separated by blanks or tabs;
// blank lines and lines starting with '#' are ignored):
//
//   QUILLMAR-LAYOUTS 1                    first statement: the magic word and format version
//   layout <id> <side>                    starts a layout; id: int32, decimal or 0x-hex, unique
//                                         in the file; side: single | left | right | double
//   frame <cx> <cy> <w> <h> [<angle>]     a picture frame: centre and size as fractions of the
//                                         page width and height (0..1), angle in degrees,
//                                         counter-clockwise; the frame's box (cx +- w/2,
//                                         cy +- h/2) is the slot a rotated photo is fitted into
//   text <cx> <cy> <w> <h>                a text label, same units
//   end                                   ends the layout
//
// Frames are listed in reading order: the engine keeps photos in that order where their shapes
// allow. A layout is refused (and skipped, the rest of the file stays usable) when a box leaves
// the page, two boxes overlap, it has no frame, more than 80 frames or more than 101 elements,
// or its id was used before. A "single" layout serves left and right pages; "left" and "right"
// only that side; "double" a double-page spread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace woc::quillmar {

inline constexpr char kDatabaseFileName[] = "AutoLayouts.qdb";
inline constexpr char kDatabaseMagic[] = "QUILLMAR-LAYOUTS";
inline constexpr int kDatabaseVersion = 1;
// Files beyond these limits are refused whole: a layout database is a few hundred kilobytes.
inline constexpr std::size_t kMaxDatabaseBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxLayouts = 20000;

enum class TLayoutSide : uint8_t { Single, Left, Right, Double };

struct TLayoutElement {
    uint8_t Kind = 0;        // 0 picture frame, 1 text label
    float CX = 0, CY = 0;    // fractions of the page
    float W = 0, H = 0;      // fractions of the page
    float AngleDeg = 0;
};

struct TDatabaseLayout {
    int32_t Id = 0;
    TLayoutSide Side = TLayoutSide::Single;
    int PictureCount = 0;
    std::vector<TLayoutElement> Elements;  // in file order
};

struct TLayoutDatabase {
    std::vector<TDatabaseLayout> Layouts;
    std::vector<std::string> Errors;  // "line N: reason" for every refused statement or layout
    bool HeaderValid = false;

    // Whether a layout serves a page: double pages take double layouts, left and right pages
    // single layouts and those of their side.
    static bool Serves(const TDatabaseLayout& layout, bool doublePage, bool rightPage);
    int MaxPictureCount(bool doublePage) const;
    int CountLayoutsWith(int pictureCount, bool doublePage) const;
};

TLayoutDatabase ParseLayoutDatabase(std::string_view text);

// Writes a database in the format above; parsing the result gives the same layouts.
std::string WriteLayoutDatabase(const std::vector<TDatabaseLayout>& layouts, std::string_view comment);

// Entry point for a fuzz target: parses any bytes and checks the parser's promises (every kept
// layout lies inside the page and has no overlapping boxes); aborts when one is broken.
int FuzzLayoutDatabase(const uint8_t* data, std::size_t size);

} // namespace woc::quillmar
