#pragma once
// The designer's commands and the three scope bases they derive from.
//
// A command addresses its page, print area and element by index, never by pointer: undo and
// redo replace whole elements, pages or documents by copies, so a pointer kept across them
// would dangle. Each scope base snapshots what it may change before its first run (element,
// page or whole document) and puts the snapshot back on undo. A command that runs inside a
// group takes no snapshot of its own: the group's snapshot covers it.

#include "editor/commands/multi_element_information.h"
#include "editor/commands/undo_buffer.h"
#include "imaging/editor/photo_def_fwd.h"
#include "imaging/server/photo_file_data.h"

#include <array>
#include <memory>
#include <vector>

namespace woc {

class TGraphicDef;
class TMultiPageDef;
class TPageDef;
class TPictureDef;
class TPictureMask;
class TPictureReference;
class TPrintDef;

// The designer's view state a command carries: the selected elements, the page shown and the
// selected print area.
class TProductDesignerEditingContext : public TEditingContext {
public:
    TMultiElementInformationList Elements;
    int32_t PageIndex = -1;
    int32_t SelectedPrintIndex = -1;
};

class TProductDesignerCommand : public TCommand {
public:
    TProductDesignerCommand(TMultiPageDef* document, TUndoBuffer* undoBuffer,
                            std::unique_ptr<TEditingContext> undoContext);

    TMultiPageDef* GetDocument() const { return Document; }

protected:
    void AfterExecute() override {}

    // Index lookups; an index that addresses nothing raises std::out_of_range.
    TPageDef* PageAt(int pageIndex) const;
    TPrintDef* PrintAt(int pageIndex, int printIndex) const;

    TMultiPageDef* Document;
};

// Changes one element (undo level 3). The snapshot is a copy of the element; undo assigns it
// back (firing the model's change events) and keeps it, so a redo can overwrite it.
class TGraphicElementChangingCommand : public TProductDesignerCommand {
public:
    TGraphicElementChangingCommand(TMultiPageDef* document, const QString& caption, TGraphicDef* element,
                                   TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    // From a description (the element need not exist any more as that pointer).
    TGraphicElementChangingCommand(TMultiPageDef* document, const QString& caption,
                                   const TMultiElementInformation& info, TUndoBuffer* undoBuffer,
                                   std::unique_ptr<TEditingContext> undoContext);
    ~TGraphicElementChangingCommand() override;

    int32_t PageIndex = -1;
    int32_t PrintIndex = -1;
    int32_t ElementIndex = -1;
    uint8_t Kind = TMultiElementInformation::kPictureFrame;
    std::unique_ptr<TGraphicDef> Snapshot;

    // The addressed element; raises when the indexes address nothing.
    TGraphicDef* GetElement() const;
    // The addressed picture frame, or none (no raise).
    TPictureDef* FindPicture() const;

protected:
    void BeforeExecute() override;
    void AfterExecute() override;
    void DoExecute() override {}
    void DoUndo() override;
    TPrintDef* GetPrint() const { return PrintAt(PageIndex, PrintIndex); }
};

// Changes one page (undo level 2). Undo assigns the snapshot back and frees it. Also the plain
// group command around a series of element commands.
class TPageChangingCommand : public TProductDesignerCommand {
public:
    TPageChangingCommand(TMultiPageDef* document, bool switchOffAutoLayout, const QString& caption, int printIndex,
                         int pageIndex, TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    // Takes both indexes from the objects and keeps the page.
    static std::unique_ptr<TPageChangingCommand> CreateFor(TMultiPageDef* document, bool switchOffAutoLayout,
                                                           const QString& caption, TPrintDef* print, TPageDef* page,
                                                           TUndoBuffer* undoBuffer,
                                                           std::unique_ptr<TEditingContext> undoContext);
    ~TPageChangingCommand() override;

    int32_t PageIndex = -1;
    TPageDef* Page = nullptr;
    int32_t PrintIndex = -1;
    std::unique_ptr<TPageDef> Snapshot;
    bool SwitchOffAutoLayout = false;

protected:
    void BeforeExecute() override;
    void AfterExecute() override;
    void DoExecute() override;
    void DoUndo() override;

private:
    // Where the document's references into the page pointed before the change: the page put
    // back binds them again (a frame the change removed took its link with it).
    struct TKeptLink {
        TPictureReference* Reference;
        int32_t PrintDefIndex;
        int32_t PictureIndex;
    };
    std::vector<TKeptLink> m_keptLinks;
};

// Changes the whole document (undo level 1). Also the plain group command around a series of
// page commands.
class TBookChangingCommand : public TProductDesignerCommand {
public:
    TBookChangingCommand(TMultiPageDef* document, const QString& caption, TUndoBuffer* undoBuffer,
                         std::unique_ptr<TEditingContext> undoContext);
    ~TBookChangingCommand() override;

    // A copy of the document of its own kind (a photo book keeps its picture links).
    static std::unique_ptr<TMultiPageDef> CopyOf(TMultiPageDef& document);

    std::unique_ptr<TMultiPageDef> Snapshot;

protected:
    void BeforeExecute() override;
    void AfterExecute() override;
    void DoExecute() override {}
    void DoUndo() override;
};

// Records a change of the whole document made before the command runs (what a page editor
// writes into the pages when the customer leaves it): undo puts back `before`, redo the document
// as the change left it.
class TBookReplacedCommand : public TBookChangingCommand {
public:
    TBookReplacedCommand(TMultiPageDef* document, const QString& caption, std::unique_ptr<TMultiPageDef> before,
                         TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    ~TBookReplacedCommand() override;

protected:
    void DoExecute() override;

private:
    std::unique_ptr<TMultiPageDef> Before;
    std::unique_ptr<TMultiPageDef> After;
};

// ---- Element commands ----

class TPictureMoveCommand : public TGraphicElementChangingCommand {
public:
    TPictureMoveCommand(TMultiPageDef* document, TGraphicDef* element, TPosAlign fitMode, double dx, double dy,
                        TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    TPosAlign FitMode;
    double DX;
    double DY;
};

// Made at the end of an interactive move, resize or rotation: keeps the new bounds, puts the
// element back to the bounds saved when the change began (so the snapshot holds those), and on
// execution applies the new bounds again.
class TGraphicAreaBoundsChangeCommand : public TGraphicElementChangingCommand {
public:
    TGraphicAreaBoundsChangeCommand(TMultiPageDef* document, TGraphicDef* element, bool switchOffAutoLayout,
                                    TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);

protected:
    void BeforeExecute() override;
    void DoExecute() override;
    void DoUndo() override;

private:
    bool SwitchOffAutoLayout;
    // HCenter, VCenter, HSize, VSize.
    std::array<double, 4> Bounds{};
    double Angle = 0;
    std::array<double, 4> PhotoBounds{};
    bool OldAutoLayout = false;
};

class TMouseZoomCommand : public TGraphicElementChangingCommand {
public:
    TMouseZoomCommand(TMultiPageDef* document, TGraphicDef* element, TUndoBuffer* undoBuffer,
                      std::unique_ptr<TEditingContext> undoContext);
    // Replaces the kept photo geometry (further wheel steps of the same zoom).
    void SetGeometry(double hcenter, double vcenter, double hsize, double vsize);
    TPictureDef* GetPicture() const { return FindPicture(); }

protected:
    void DoExecute() override;

private:
    std::array<double, 4> PhotoBounds{};
};

class TPictureSetPhotoCommand : public TGraphicElementChangingCommand {
public:
    // `relative` (hsize, vsize, hcenter, vcenter ratios) is ignored when its first value is 0.
    TPictureSetPhotoCommand(TMultiPageDef* document, TGraphicDef* element, const TPhotoFileData& file,
                            bool switchOffAutoLayout, const std::array<double, 4>& relative,
                            TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);

    // The fit mode a new photo gets: inside on fit-inside pages, outside on fill pages or with a
    // relative placement, else the default that the photo resolves itself.
    static TPosAlign ChooseFitMode(uint8_t fixedLayoutMode, bool hasRelativePlacement);

protected:
    void DoExecute() override;

private:
    bool HasRelativePlacement() const;

    TPhotoFileData File;
    bool SwitchOffAutoLayout;
    std::array<double, 4> Relative;
};

class TGraphicEmptyCommand : public TGraphicElementChangingCommand {
public:
    TGraphicEmptyCommand(TMultiPageDef* document, TGraphicDef* element, TUndoBuffer* undoBuffer,
                         std::unique_ptr<TEditingContext> undoContext);
    TGraphicEmptyCommand(TMultiPageDef* document, const TMultiElementInformation& info, TUndoBuffer* undoBuffer,
                         std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;
};

class TSetDecoCommand : public TGraphicElementChangingCommand {
public:
    // A copy of the mask is kept; none removes the frame's mask.
    TSetDecoCommand(TMultiPageDef* document, TGraphicDef* element, const TPictureMask* mask,
                    TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    ~TSetDecoCommand() override;

protected:
    void DoExecute() override;

private:
    std::unique_ptr<TPictureMask> Mask;
};

// The frame of one of the document's linked pictures (1 or 2) takes the photo of the other one,
// as a part of the step that changed that one (TUndoBuffer::RunAsPartOfStep): the frames lie on
// different pages, outside the step's snapshot. Undo gives the frame back as it was before,
// redo as the copy left it. The frame is addressed by position, as every command does.
class TLinkedPictureCopyCommand : public TProductDesignerCommand {
public:
    TLinkedPictureCopyCommand(TMultiPageDef* document, int toLink, TUndoBuffer* undoBuffer);
    ~TLinkedPictureCopyCommand() override;

protected:
    void DoExecute() override;
    void DoUndo() override;

private:
    TPictureDef* Frame() const;
    void Restore(const TGraphicDef& copy);

    int ToLink;
    TMultiElementInformation Target;
    std::unique_ptr<TGraphicDef> Before;
    std::unique_ptr<TGraphicDef> After;
};

// ---- Page commands ----

// Deletes labels and picture frames of one print area, highest index first per kind so the
// indexes still to be deleted stay valid. Vector panels are skipped.
class TGraphicRemoveCommand : public TPageChangingCommand {
public:
    TGraphicRemoveCommand(TMultiPageDef* document, const TMultiElementInformationList& elements,
                          TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    TGraphicRemoveCommand(TMultiPageDef* document, const TMultiElementInformation& element,
                          TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    TGraphicRemoveCommand(TMultiPageDef* document, TGraphicDef* element, TUndoBuffer* undoBuffer,
                          std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    TMultiElementInformationList Elements;
};

// Records a page change its caller has already made. `previousPage` is the page as it was
// before; the first run keeps the changed page for redo.
class TReplacePageDefCommand : public TPageChangingCommand {
public:
    TReplacePageDefCommand(TMultiPageDef* document, const QString& caption, int pageIndex,
                           const TPageDef& previousPage, int autoLayoutOffPrint1, int autoLayoutOffPrint2,
                           TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    ~TReplacePageDefCommand() override;

protected:
    void DoExecute() override;

private:
    std::unique_ptr<TPageDef> PreviousPage;
    std::unique_ptr<TPageDef> RedoPage;
    int AutoLayoutOffPrint1;
    int AutoLayoutOffPrint2;
};

class TOstrevoSwitchCommand : public TPageChangingCommand {
public:
    TOstrevoSwitchCommand(TMultiPageDef* document, int pageIndex, int printIndex, bool value,
                          TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    bool Value;
    bool Differs;
};

} // namespace woc
