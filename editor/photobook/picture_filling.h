#pragma once
// Dropped or inserted photos reach the photo book's pages: into the empty frames of classic
// pages, as new frames, or through the automatic arrangement of automatically laid-out pages,
// the book growing when its pages run out. Every insertion is one undo step.
//
// Main thread.

#include "editor/photobook/drag_drop_query.h"

#include <QString>

#include <functional>
#include <vector>

namespace woc {

class TMetaDataSource;
class TOstrevoActions;
class TPhotoFileListEx;
class TPhotoBookBase;
class TPhotoFileList;
class TPictureDef;
class TPrintDef;
class TRegConfiguration;

inline constexpr char kAllOnThisPageQuestion[] = "Should all images be placed on this page?";
inline constexpr char kNotInsertedMessage[] = "%d pictures could not be inserted.";

// Where the photos go.
struct TInsertTarget {
    TPrintDef* PrintArea = nullptr;
    // The frame at the drop position, or the first selected one; none.
    TPictureDef* Frame = nullptr;
    // The designer's selected frames on the shown print area, in selection order.
    std::vector<TPictureDef*> Selected;
    // The print area is the one the designer shows.
    bool Shown = true;
};

class TPictureFiller {
public:
    TPictureFiller(TPhotoBookBase& base, TOstrevoActions& notes) : m_base(base), m_notes(notes) {}

    // Consumes the photos it places. False only when an error ended the insertion (it was
    // reported); the book then holds what the undo group recorded up to the error.
    bool InsertPictures(TPhotoFileList& photos, const TInsertTarget& target, bool select, bool noQuestion, double x,
                        double y);

    // The last InsertPictures ended because the customer cancelled its question: nothing was
    // placed, and nothing else may place the photos.
    bool Cancelled = false;
    TRegConfiguration* Config = nullptr;
    TDragDropQueryRunner QueryRunner;
    // The designer's zoom for frame sizes.
    double Zoom = 1.0;
    // Where photo dates are read for the arrangement (none: the process-wide database).
    TMetaDataSource* MetaData = nullptr;
    // Rates arrangement pages in place of the layout engine (tests); none: the engine.
    std::function<bool(const TPhotoFileListEx& photos, float& score)> ScorePage;
    // The frames this call created: selected in the designer afterwards when `select` is on and
    // a position was given (the frames dropped at a point are the ones the customer works on).
    std::vector<TPictureDef*> Created;

    // Parts of the insertion (open for tests).
    TPrintDef* FillPictureFrames(TPhotoFileList& photos, TPrintDef* area, bool addToEmptyPage, bool firstPass,
                                 bool collect, TPictureDef* targetFrame, const std::vector<TPictureDef*>& selected,
                                 bool onThisPage, double x, double y);
    void AddPictureFrames(TPrintDef* area, double x, double y, bool firstPass, bool mark, TPhotoFileList& photos);
    // Lays the target's print area out with the photos (single page), or spreads them over it and
    // the following automatically laid-out print areas. Returns the last print area used.
    TPrintDef* FillOstrevoRun(TPhotoFileList* photos, TPrintDef* area, bool switchOffOnFailure, bool collect,
                              bool singlePage, double x, double y);

private:
    TPrintDef* FirstRound(TPhotoFileList& photos, TPrintDef* area, const TInsertTarget& target, bool& cancel,
                          double x, double y);
    bool RoomAfter(const TPrintDef* area) const;
    TPrintDef* FollowingPagesRun(TPhotoFileList& photos, TPrintDef* start);
    TPrintDef* NextArea(const TPrintDef* area) const;
    TDragDropAnswer QueryDistribution(bool full);
    bool AskAllOnThisPage();
    // Only the created frames the designer shows are selected, one after the other.
    void SelectCreatedFrames();
    // Grows the book to its next size (the editor's growth for content): the first new print
    // area, none when it cannot grow.
    TPrintDef* GrowBook();
    // The print areas growing would add, asked without growing.
    int GrowableAreas();

    TPhotoBookBase& m_base;
    TOstrevoActions& m_notes;
    int m_inserted = 0;
};

} // namespace woc
