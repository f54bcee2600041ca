#pragma once
// The photo book editor spreading photos over a run of its automatically laid-out print areas:
// the photos are clustered by date, arranged into pages (ostrevo_arrangement.h) and every print
// area of the run is laid out with one undoable automatic-layout command.
//
// Main thread.

#include "editor/photobook/ostrevo_arrangement.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace woc {

class IEditorPageThumbs;
class TEditingContext;
class TMetaDataSource;
class TMultiPageDef;
class TPhotoBookBase;
class TPictureMask;
class TPrintDef;
class TUndoBuffer;

struct TOstrevoFillRequest {
    QStringList Names;
    // Sorts the photos by date before clustering (the editor does, the wizard keeps its order).
    bool Cluster = true;
    // The run; read and written: both are looked up again by position when the run ends (a
    // position no longer in the book gives none; a last page past the end the book's last area).
    TPrintDef* FirstPage = nullptr;
    TPrintDef* LastPage = nullptr;
    int MaxPictures = 4;
    int MinPictures = 1;
    bool ChooseBookSize = false;
    // (page sides done, expected, photos not placed or -1, final).
    std::function<void(int, int, int, bool)> Progress;
    int PlaceholderCount = 0;
    QString PlaceholderName;
    bool RefreshThumbs = false;
    bool PostProgress = false;
    int ProgressOffset = 0;
    int ProgressTotal = 0;
    // Without commands nothing is laid out; only the names the arrangement placed are reported.
    bool CreateCommands = true;
    bool EndProgress = false;
    // Grows the book to its next larger size: the print areas added (none: it cannot grow).
    std::function<int()> GrowBook;
    // The book sizes by page-count range (for the size choice).
    std::vector<std::pair<int, int>> BookSizes;
    // Where the photos' dates are read (none: the process-wide database).
    TMetaDataSource* MetaData = nullptr;
    // Rates a page in place of the layout engine (tests); none: the engine on a scratch area.
    std::function<bool(const TPhotoFileListEx& photos, float& score)> ScorePage;
};

struct TOstrevoFillResult {
    QStringList Placed;
    int PlacedCount = 0;
    bool BookSizeChosen = false;
};

// Where a fill lays its pages out: the editor's document, or a copy of it that the wizard's
// inner-page picture fills.
struct TOstrevoFillBook {
    TMultiPageDef* Document = nullptr;
    QString Database; // the layout library's database of the book
    const TPictureMask* DefaultDeco = nullptr;
    TUndoBuffer* UndoBuffer = nullptr;
    std::function<std::unique_ptr<TEditingContext>()> Context;
    IEditorPageThumbs* Thumbs = nullptr; // refreshed with RefreshThumbs
};

// Raises EWOCException 703 when the photos cannot be arranged; nothing is laid out then.
TOstrevoFillResult FillOstrevoPages(TPhotoBookBase& base, TOstrevoFillRequest& request);
TOstrevoFillResult FillOstrevoPages(const TOstrevoFillBook& book, TOstrevoFillRequest& request);

// The print areas of the document in reading order (page by page, area by area).
std::vector<TPrintDef*> BookPrintAreas(const TPhotoBookBase& base);
std::vector<TPrintDef*> DocumentPrintAreas(const TMultiPageDef* document);

} // namespace woc
