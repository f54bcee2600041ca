#pragma once
// The drag objects that carry one value between the program's controls (layouts, backgrounds,
// cover parts, decorations, pages), and the drag kinds the views that own drag sources and
// targets declare. The photo drag object is in imaging/server/photo_file_data.h, beside its data.
//
// Rule A of the cursor, shared by the objects with a copy flag: not accepted gives the no-drop
// screen cursor 40, accepted with the flag the copy cursor 41, accepted without it crDrag. Their
// creators always set the flag.

#include "foundation/ui/drag_object.h"

#include <QString>

#include <cstdint>

namespace woc {

class TPageDef;
class TPhotoDef;
class TPrintDef;

int DragCursorRuleA(bool accepted, bool copyCursor);

// Base of the objects that carry a value and a copy-cursor flag.
class TCopyCursorDragObject : public TDragObject {
public:
    using TDragObject::TDragObject;
    int GetDragCursor(bool accepted, int x, int y) override;

    bool CopyCursor = false;
};

class TLayoutDragObject : public TCopyCursorDragObject {
public:
    using TCopyCursorDragObject::TCopyCursorDragObject;
    TPrintDef* Layout = nullptr; // the dragged layout; not owned
};

class TBackGndFileDragObject : public TCopyCursorDragObject {
public:
    using TCopyCursorDragObject::TCopyCursorDragObject;
    QString FileName; // the background picture
};

class TCoverBkgndDragObject : public TCopyCursorDragObject {
public:
    using TCopyCursorDragObject::TCopyCursorDragObject;
    TPhotoDef* Background = nullptr; // the cover page's background photo element; not owned
};

class TCoverLayoutDragObject : public TCopyCursorDragObject {
public:
    using TCopyCursorDragObject::TCopyCursorDragObject;
    TPrintDef* Print = nullptr; // the first print of the dragged cover page; not owned
};

class TDecoDragObject : public TCopyCursorDragObject {
public:
    using TCopyCursorDragObject::TCopyCursorDragObject;
    TPageDef* Decoration = nullptr; // the decoration's page definition; not owned
};

// A page being dragged inside the page strip, with the class library's cursors.
class TPageDragObject : public TDragObject {
public:
    using TDragObject::TDragObject;
    TPageDef* Page = nullptr; // not owned
    int PageIndex = -1;       // where the page was when the drag started
};

// What a view does with drags; a set is stored as these bits.
enum TDragBehaviourKind : uint8_t {
    dbAcceptPhotoFileDragObject = 1,
    dbStartPhotoFileDragObject = 2,
    dbAcceptIDataObject = 4, // takes drops from other programs
    dbStartIDataObject = 8,  // offers its drags to other programs
};
using TDragBehaviour = uint8_t;

// An image view shows a given list of files or a folder; file drops copy or move files into the
// folder only in cmDirectory.
enum TContentMode : uint8_t { cmClipboard, cmDirectory };

} // namespace woc
