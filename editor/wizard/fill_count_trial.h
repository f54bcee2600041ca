#pragma once
// The fill count's trial pass of automatic layout: the photos are arranged into pages of a
// private copy of the editor's book, taken in the main thread when the pass is made, and only
// the count of photos without a place comes back. The layout engine scores the pages on a
// scratch area of that copy; the editor's document and undo buffer are never touched, so the
// pass may run in the fill-count worker while the dialog reads the document.

#include "editor/wizard/user_input.h"

namespace woc {

class TPhotoBookBase;
class TMetaDataSource;

struct TTrialOptions {
    // Index of the page whose first print area the photos start on.
    int FirstPageIndex = 1;
    int MinPictures = 1;
    int MaxPictures = 4;
    // Where the photos' dates are read (none: the process-wide database).
    TMetaDataSource* MetaData = nullptr;
    // Rates a page in place of the layout engine (tests).
    std::function<bool(int photos, float& score)> ScorePage;
};

// Main thread: copies the editor's book now. No book gives a pass that places nothing.
TComputeFillCountThread::TPass MakeTrialPass(const TPhotoBookBase& editor, const TTrialOptions& options);

} // namespace woc
