#pragma once
// Layout and background transfer of the photo book editor that works on the document itself
// rather than through a drop: a background for every page, the wrap-around walk through the
// layout list, the default layouts, and the inner cover backgrounds that follow the cover.
//
// Main thread.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TEditingContext;
class TMultiPageDef;
class TPageDef;
class TPrintDef;
class TUndoBuffer;

// The entry `step` places from `current` in a list of `count` entries: before the first it wraps
// to the last, beyond the last to the first. -1 for an empty list.
int CycledLayoutIndex(int current, int step, int count);

// The first layout marked as default; without one the first layout, where double-page layouts
// are passed over (none when there is no such layout).
TPrintDef* DefaultLayout(const std::vector<std::unique_ptr<TPrintDef>>& layouts);
// The first cover layout whose first print area is marked as default, else the first page's
// first print area (none for an empty list).
TPrintDef* DefaultCoverLayout(const std::vector<std::unique_ptr<TPageDef>>& covers);

// Gives every print area of every page the background photo, as one undo step captioned "Adopt
// background for all pages.": a photo book's cover (page 0) keeps its own. Each page's
// background photos are fitted afterwards. Nothing for an empty file name.
void ApplyBackgroundToAllPages(TMultiPageDef& document, bool photoBook, const QString& fileName,
                               TUndoBuffer& buffer, const std::function<std::unique_ptr<TEditingContext>()>& makeContext);

// The inner cover background that goes with a cover background file: the same folder, base name
// and extension, the base name followed by "_InnerLeft".
QString InnerLeftBackgroundName(const QString& coverBackground);

} // namespace woc
