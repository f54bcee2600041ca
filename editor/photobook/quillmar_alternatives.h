#pragma once
// The layout alternatives the automatic-layout library offers for a print area and the photos
// dragged onto it: every distinct layout the library finds becomes a print area of its own,
// which the editor shows as a picture and the user may take instead. The picture limit of the
// library's database is honoured: photos that do not fit the request stand beside the layout as
// frames of their own.
//
// Main thread.

#include <QString>

#include <cstdint>

namespace woc {

class TPhotoFileList;
class TPictureMask;
class TPrintDef;
template <class T>
class TOwnedElementList;
using TPrintDefList = TOwnedElementList<TPrintDef>;

// The value a frame made for a photo beyond the library's limit carries in its Tag.
inline constexpr int32_t kExtraPhotoFrameTag = 50;

// What one build did.
struct TAlternativesOutcome {
    // Dropped photos that went into the request, and those set aside as extra frames.
    int Requested = 0;
    int Extra = 0;
    // Filled frames taken out of the request because the frames alone passed the limit.
    int Rest = 0;
    // Empty pictures added while the database had no layout for the count.
    int Dummies = 0;
    // Alternatives appended to the list.
    int Added = 0;
    // The layout index of the work copy of the area (the one it showed before).
    int32_t CurrentLayoutIndex = -1;
};

// One new frame per photo with a file: its longer side the area's default element size, the
// other following the photo (3 by 2 when unknown), made smaller to fit the area; placed at the
// area's first free place, with the mask; `extra` marks it with kExtraPhotoFrameTag.
void AddPhotoFrames(TPrintDef& area, const TPhotoFileList& photos, const TPictureMask* mask, bool extra);

// Asks the library (database `database`) for the layouts of `area` with the dragged `photos`
// (none: the area's own) and appends one print area per distinct layout to `alternatives`: a
// layout id seen before is passed over, except 0. `target`, when given, takes the first layout
// at once (the preview). A database name over 512 bytes raises code 700 "PIPCWLA-PTL".
TAlternativesOutcome BuildQuillmarLayouts(const TPrintDef& area, TPrintDef* target, const TPhotoFileList* photos,
                                          const QString& database, const TPictureMask* mask,
                                          TPrintDefList& alternatives);

} // namespace woc
