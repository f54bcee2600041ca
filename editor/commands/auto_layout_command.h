#pragma once
// The automatic layout of one print area through the layout library: the area and its photos
// are described in a request record, the library answers with a layout, and the area is rebuilt
// from it with the photos put back into the new frames by their identifiers.
//
// The operations serve the undoable command below and the editor's automatic arrangement (which
// also only scores pages, without applying). The library's binding hands it no progress
// callback, so the library never asks for a recalculation of its own.
//
// Main thread only. The identifier of the last calculation is process-wide, so that a new request
// can stop the one before it.

#include "editor/commands/designer_commands.h"
#include "model/layout/quillmar_records.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

namespace woc {

class TPhotoFileList;
class TPictureMask;

// The tag of the error (kErrorLayoutLibrary) the request raises for a database name over 512 bytes.
inline constexpr char kLayoutRequestNameTag[] = "PIPCWLA-PTL";

using TLayoutParamBlock = std::array<uint8_t, 32>;
using TLayoutParamBlocks = std::array<TLayoutParamBlock, 3>;

// Preferred size and position of the frames of list photos; -1 for none.
struct TLayoutPreferences {
    float Width = -1;
    float Height = -1;
    float HCenter = -1;
    float VCenter = -1;
};

// What one run reports.
struct TLayoutOutcome {
    // More than the library's 80 pictures, or a filled area for which no layout was found.
    bool TooMany = false;
    // The area was rebuilt.
    bool Applied = false;
    // The files of the list photos that were placed (last to first); they left the list.
    QStringList UsedFiles;
    int32_t ResultValue = 0;
    int Errors = 0;
    int Remaining = 0;
};

// Fills the request (zeroed first) from the area: its size and side, one entry for every frame
// that holds a photo file, then one for every list photo with a file that is not placed yet (a
// new identifier each, kept in its PhotoNumber). At most 80 entries; every photo beyond them, and
// every list photo whose file is missing, counts in `errors`. The database name, calculate-only
// byte and parameter blocks are the caller's.
void BuildLayoutRequest(TPrintDef* printArea, TPhotoFileList* photos, TQuillmarRequest& request, int& errors,
                        const TLayoutPreferences& preferences);

// Puts the photos into the frames of the new area by identifier: a frame of the old area gives
// its file (and mask), a list photo its file (then marked as placed by Tag bit 0).
void AssignLayoutPhotos(TPrintDef* oldArea, TPrintDef* newArea, const TQuillmarRequest& request, int& errors,
                        int& remaining, const TPictureMask* mask, bool semiTransparent, TPhotoFileList* photos);
// The new area's labels are replaced by copies of the old area's.
void CopyLayoutLabels(const TPrintDef* oldArea, TPrintDef* newArea);

// Asks the library to stop the last calculation; false when the library is not loaded.
bool StopPreviousCalculation();
// The identifier of the last calculation, -1 before the first.
int32_t GetLastCalculationId();

// Lays the area out (see the header comment). With `layoutIndex` -1 it runs only when the area's
// automatic layout is on, unless `force`. The area may be replaced by a new one at its index.
// A database name over 512 bytes raises code 700 "PIPCWLA-PTL".
bool LayoutPrintArea(TPhotoFileList* photos, TPrintDef* printArea, const TPictureMask* mask, int layoutIndex,
                     const TLayoutPreferences& preferences, bool fillFromList, bool apply, bool force,
                     TLayoutOutcome& outcome, const TLayoutParamBlocks& blocks, const QString& databaseName);
// Scores the area: runs the library without applying its answer.
bool LayoutPrintAreaCalculateOnly(TPhotoFileList* photos, TPrintDef* printArea, const TLayoutPreferences& preferences,
                                  bool fillFromList, bool force, TLayoutOutcome& outcome,
                                  const TLayoutParamBlocks& blocks, const QString& databaseName);

// "Arrange objects using Auto-Layout" on one print area, undoable as a page change.
class TOstrevoLayoutCommand : public TPageChangingCommand {
public:
    // Keeps copies of the photo list and the mask.
    TOstrevoLayoutCommand(TMultiPageDef* document, int layoutIndex, const TLayoutPreferences& preferences,
                          bool fillFromList, bool force, const TLayoutParamBlocks& blocks,
                          const QString& databaseName, const TPictureMask* mask, TPrintDef* printArea,
                          const TPhotoFileList* photos, TUndoBuffer* undoBuffer,
                          std::unique_ptr<TEditingContext> undoContext);
    ~TOstrevoLayoutCommand() override;

    // The results of the last run; read them, then release them.
    const TLayoutOutcome& GetOutcome() const { return Outcome; }
    bool GetResult() const { return Result; }
    // The list photos that stayed unplaced in the last run; none before a run.
    const TPhotoFileList* GetWorkList() const { return WorkList.get(); }
    void ReleaseResults();

protected:
    void DoExecute() override;

private:
    std::unique_ptr<TPictureMask> Mask;
    std::unique_ptr<TPhotoFileList> Photos;
    std::unique_ptr<TPhotoFileList> WorkList;
    QString DatabaseName;
    TLayoutParamBlocks Blocks;
    bool Force;
    bool FillFromList;
    TLayoutPreferences Preferences;
    int LayoutIndex;
    TLayoutOutcome Outcome;
    bool Result = false;
};

} // namespace woc
