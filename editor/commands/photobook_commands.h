#pragma once
// Photo book commands: single-element changes (shape, frame order) and page and book structure
// changes (adding, deleting and reordering pages, emptying a page or a side, backgrounds).
//
// Like the designer's commands they address pages, print areas and elements by index, since
// undo and redo replace them by copies.

#include "editor/commands/designer_commands.h"

#include <QString>

#include <vector>

namespace woc {

// ---- Element commands ----

// Shape 0 square, 1 free rectangle, 2 ellipse, 3 circle; any other value is recorded but
// changes nothing.
class TSetShapeCommand : public TGraphicElementChangingCommand {
public:
    TSetShapeCommand(TMultiPageDef* document, TGraphicDef* element, uint8_t shape, TUndoBuffer* undoBuffer,
                     std::unique_ptr<TEditingContext> undoContext);

    static QString CaptionFor(uint8_t shape);

protected:
    void DoExecute() override;

private:
    uint8_t Shape;
};

class TSetBIOCommand : public TGraphicElementChangingCommand {
public:
    TSetBIOCommand(TMultiPageDef* document, TGraphicDef* element, bool value, TUndoBuffer* undoBuffer,
                   std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    bool Value;
};

// Puts the frame's original photo file back (after an edit made a new file), or refits the
// photo when it has no original.
class TPictureResetCommand : public TGraphicElementChangingCommand {
public:
    TPictureResetCommand(TMultiPageDef* document, const TMultiElementInformation& frame, TUndoBuffer* undoBuffer,
                         std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;
};

// Rotates or flips the frame's image file itself.
class TRotateImageCommand : public TGraphicElementChangingCommand {
public:
    TRotateImageCommand(TMultiPageDef* document, TGraphicDef* element, int32_t transformation,
                        TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    int32_t Transformation;
};

// Zooms the frame's photo about the centre of the frame, or of its mask's client area.
class TPictureZoomCommand : public TGraphicElementChangingCommand {
public:
    enum TDirection : uint8_t { zdIn = 0, zdOut = 1 };

    TPictureZoomCommand(TMultiPageDef* document, TGraphicDef* element, double factor, TPosAlign fitMode,
                        uint8_t direction, TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    double Factor;
    TPosAlign FitMode;
    uint8_t Direction;
};

// Moves the selected frames of one print area to the front, to the back, or one layer up or
// down. The list order is the drawing order.
class TPictureLevelCommand : public TPageChangingCommand {
public:
    enum TMode : uint8_t { lmForeground = 0, lmBackground = 1, lmLayerFront = 2, lmLayerBehind = 3 };

    // The descriptions must all address frames of one print area.
    TPictureLevelCommand(TMultiPageDef* document, uint8_t mode, const std::vector<TMultiElementInformation>& frames,
                         TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);

    static QString CaptionFor(uint8_t mode);

protected:
    void DoExecute() override;

private:
    uint8_t Mode;
    // Highest element index first.
    std::vector<TMultiElementInformation> Frames;
};

// Puts a new picture frame with a photo on a print area: the area's default element size in the
// photo's aspect (3:2 landscape when the photo's size is unknown), at a free place near the
// drop point or at the cascade position.
class TPictureInsertCommand : public TPageChangingCommand {
public:
    TPictureInsertCommand(TMultiPageDef* document, int pageIndex, int printIndex, const TPhotoFileData& file,
                          bool backendOptimization, bool switchOffAutoLayout, bool atPoint, double x, double y,
                          int controlWidth, int controlHeight, TUndoBuffer* undoBuffer,
                          std::unique_ptr<TEditingContext> undoContext);

    // Width and height of a frame for a photo of the pixel size, `size` long on its longer side.
    static void FrameSize(int pixelWidth, int pixelHeight, double size, double& width, double& height);

protected:
    void DoExecute() override;

private:
    TPhotoFileData File;
    bool SwitchOffAutoLayoutAfterInsert = false;
    bool BackendOptimization;
    bool AtPoint;
    double X;
    double Y;
    int ControlWidth;
    int ControlHeight;
};

// ---- Book commands ----

// Moves the spare page at the end of the book (the last inner page) behind the current page.
class TMoveEmptyDoublePageCommand : public TBookChangingCommand {
public:
    TMoveEmptyDoublePageCommand(TMultiPageDef* document, int index, bool clearNewPage, TUndoBuffer* undoBuffer,
                                std::unique_ptr<TEditingContext> undoContext);

    // Where the page lands for the current page index in a book of `pageCount` pages.
    static int TargetIndex(int index, int pageCount);

protected:
    void DoExecute() override;

private:
    int Index;
    bool ClearNewPage;
};

// A photo book keeps its page count: a deleted inner page is emptied and moved behind the last
// inner page. The cover, the first and the last page are never deleted.
class TDoublePageDeleteCommand : public TBookChangingCommand {
public:
    TDoublePageDeleteCommand(TMultiPageDef* document, int index, TUndoBuffer* undoBuffer,
                             std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    int Index;
};

// A page thumbnail dropped onto another: the page lands before the target in a left-to-right
// view and after it in a right-to-left one.
class TChangePageOrderCommand : public TBookChangingCommand {
public:
    TChangePageOrderCommand(TMultiPageDef* document, int from, int to, bool rightToLeft, TUndoBuffer* undoBuffer,
                            std::unique_ptr<TEditingContext> undoContext);

    static int InsertIndex(int from, int to, bool rightToLeft);

protected:
    void DoExecute() override;

private:
    int From;
    int To;
    bool RightToLeft;
};

// Deletes the empty inner pages that lie before pages with content (photo books only).
class TRemoveAllInnerEmptyDoublePagesCommand : public TBookChangingCommand {
public:
    TRemoveAllInnerEmptyDoublePagesCommand(TMultiPageDef* document, TUndoBuffer* undoBuffer,
                                           std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;
};

// Deletes the empty pages at the end of the book, never below `minIndex` (photo books only).
class TDeleteEmptyPagesCommand : public TBookChangingCommand {
public:
    TDeleteEmptyPagesCommand(TMultiPageDef* document, int minIndex, TUndoBuffer* undoBuffer,
                             std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    int MinIndex;
};

// ---- Page commands ----

// "0.jpg" stands for "no background".
class TBackgroundTransferCommand : public TPageChangingCommand {
public:
    TBackgroundTransferCommand(TMultiPageDef* document, int pageIndex, int printIndex, const QString& fileName,
                               TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    QString FileName;
};

class TEmptyPageContentCommand : public TPageChangingCommand {
public:
    enum TSide : uint8_t { esWholePage = 0, esLeft = 1, esRight = 2 };

    TEmptyPageContentCommand(TMultiPageDef* document, int pageIndex, uint8_t side, TUndoBuffer* undoBuffer,
                             std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    uint8_t Side;
};

// The cover (page 0) takes the colour carried by a photo; the first and the last page follow
// when they mirror the cover colour. Undo puts those two back as well, not only the cover.
class TCoverColorTransferCommand : public TPageChangingCommand {
public:
    TCoverColorTransferCommand(TMultiPageDef* document, const TPhotoDef* colour, bool switchOffAutoLayout,
                               TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    ~TCoverColorTransferCommand() override;

protected:
    void DoExecute() override;
    void DoUndo() override;

private:
    struct TMirrorState {
        int PageIndex;
        std::unique_ptr<TPhotoDef> Photo;
        std::vector<bool> AutoLayout;
    };

    void Apply(TPageDef* page);

    std::unique_ptr<TPhotoDef> Colour;
    std::vector<TMirrorState> Mirrors;
};

// The backend image optimization of every photo of the document.
class TSetBioForAllCommand : public TBookChangingCommand {
public:
    TSetBioForAllCommand(TMultiPageDef* document, bool value, TUndoBuffer* undoBuffer,
                         std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    bool Value;
};

// The automatic layout of every print area, except on the cover and on fixed-layout pages.
class TOstrevoBookSwitchCommand : public TBookChangingCommand {
public:
    TOstrevoBookSwitchCommand(TMultiPageDef* document, bool value, TUndoBuffer* undoBuffer,
                              std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    bool Value;
};

} // namespace woc
