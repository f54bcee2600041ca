#pragma once
// The fill count's trial pass of automatic layout: the photos are arranged into pages of a
// private copy of the editor's book, taken in the main thread when the pass is made, and only
// the count of photos without a place comes back. The layout engine scores the pages on a
// scratch area of that copy; the editor's document and undo buffer are never touched, so the
// pass may run in the fill-count worker while the dialog reads the document.

#include "editor/wizard/user_input.h"

#include <atomic>
#include <memory>

namespace woc {

class TPhotoBookBase;
class TMetaDataSource;

struct TTrialOptions {
    // Index of the page whose first print area the photos start on.
    int FirstPageIndex = 1;
    int MinPictures = 1;
    int MaxPictures = 4;
    // The format's largest page count: the trial counts the book as that large. 0: as it is.
    int MaxPageCount = 0;
    // Where the photos' dates are read (none: the process-wide database).
    TMetaDataSource* MetaData = nullptr;
    // Rates a page in place of the layout engine (tests).
    std::function<bool(int photos, float& score)> ScorePage;
    // The automatic photo size the wizard shows now (set by the main thread before each
    // request); none: MinPictures and MaxPictures stand. The pass reads it when it starts.
    std::shared_ptr<std::atomic<int>> PhotoSize;
    // Worker thread, while the pass runs and not overtaken: the pages shown so far, the pages
    // expected, the photos not placed (-1 not yet known) and whether the pass is done. Pages
    // count as the wizard shows them (ShownPageCount).
    std::function<void(int shown, int expected, int notPlaced, bool final)> Progress;
};

// Main thread: copies the editor's book now. No book gives a pass that places nothing.
TComputeFillCountThread::TPass MakeTrialPass(const TPhotoBookBase& editor, const TTrialOptions& options);

} // namespace woc
