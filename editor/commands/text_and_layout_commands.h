#pragma once
// More photo book commands: text and font changes, fitting a frame to its photo, new text
// fields, replacing a photo's file, background brightness; the halves of a spread, the book's
// size, the collage switch and the transfer of a template layout onto a page.
//
// Like the other editing commands they address pages, print areas and elements by index, since
// undo and redo replace them by copies.

#include "editor/commands/designer_commands.h"
#include "imaging/fonts/woc_font.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class TPhotoDef;

// The text size of a new text field in points (the start-up setting "default_font_size",
// 12 until the program sets it).
int GetDefaultTextFontSize();
void SetDefaultTextFontSize(int points);

// The print area's background takes a brightness-adjusted copy of its original file (factor 1:
// the original itself), on both areas of the page when they share that file; the page then
// refits its backgrounds. Nothing when the background has no file.
void AdjustBackgroundBrightness(TPrintDef* print, double factor);

// Collage on: the page becomes a free page again; off: it becomes a fixed single-picture page
// (labels kept when `keepLabels`, the photo fitted inside when `fitInside`).
void SetCollageMode(TPageDef* page, bool keepLabels, bool fitInside, bool on);

// The photos of the source's frames, then the texts of its labels, go into the frames and labels
// of the targets taken as one sequence (the first target's elements first): sources keep their
// slot while there is room, and the rest is packed into the last slots.
void DistributeElements(const std::vector<TPrintDef*>& targets, TPrintDef* source);

// ---- Element commands ----

// Sizes a frame to its photo's aspect ratio (within its mask's client area).
class TPictureFitToPhotoCommand : public TGraphicElementChangingCommand {
public:
    TPictureFitToPhotoCommand(TMultiPageDef* document, TGraphicDef* element, TUndoBuffer* undoBuffer,
                              std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;
};

// Font, alignment and text of a label at once (the text dialog's result). Text is marked UTF-8
// or ANSI.
class TSetTextInfoCommand : public TGraphicElementChangingCommand {
public:
    TSetTextInfoCommand(TMultiPageDef* document, TGraphicDef* label, const QByteArray& text, uint8_t alignment,
                        const TWOCFont& font, TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    TWOCFont Font;
    uint8_t Alignment;
    QByteArray Text;
};

class TFontSizeCommand : public TGraphicElementChangingCommand {
public:
    TFontSizeCommand(TMultiPageDef* document, TGraphicDef* label, int size, TUndoBuffer* undoBuffer,
                     std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    int Size;
};

// The font name and size of a print area's vector panel (a calendar grid), overwriting its own.
class TSetVectorPanelFontCommand : public TGraphicElementChangingCommand {
public:
    TSetVectorPanelFontCommand(TMultiPageDef* document, TGraphicDef* panel, const TWOCFont& font,
                               TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    TWOCFont Font;
};

// ---- Page commands that change elements ----

// A new word-wrapped text field on a print area: max(a third of the area's width, 100 mm) wide
// and 0.4 of that high, at the free place nearest to a point or at the cascade position.
class TTextInsertCommand : public TPageChangingCommand {
public:
    static constexpr uint32_t kNoColour = 0x1000000;

    TTextInsertCommand(TMultiPageDef* document, TPrintDef* print, uint32_t colour, bool atPoint, bool countText,
                       double x, double y, double controlWidth, double controlHeight, TUndoBuffer* undoBuffer,
                       std::unique_ptr<TEditingContext> undoContext);

    // Width and height of a new text field on an area of that width.
    static void FieldSize(double areaWidth, double& width, double& height);

protected:
    void DoExecute() override;

private:
    uint32_t Colour;
    bool AtPoint;
    bool CountText;
    double X;
    double Y;
    double ControlWidth;
    double ControlHeight;
};

// A frame's photo takes another file (an edited copy of the picture, say), keeping its place.
class TSetFilenameCommand : public TPageChangingCommand {
public:
    TSetFilenameCommand(TMultiPageDef* document, TPhotoDef* photo, const QString& fileName, TPosAlign fitMode,
                        bool temporary, bool switchOffAutoLayout, TUndoBuffer* undoBuffer,
                        std::unique_ptr<TEditingContext> undoContext);
    ~TSetFilenameCommand() override;

protected:
    void DoExecute() override;

private:
    int FrameIndex = -1;
    std::unique_ptr<TPhotoDef> Prepared;
};

class TAdjustBrightnessCommand : public TPageChangingCommand {
public:
    TAdjustBrightnessCommand(TMultiPageDef* document, TPrintDef* print, float factor, TUndoBuffer* undoBuffer,
                             std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    float Factor;
};

// ---- Book commands ----

// The two halves of the spread at Index change places.
class TSwapPagesCommand : public TBookChangingCommand {
public:
    TSwapPagesCommand(TMultiPageDef* document, int index, TUndoBuffer* undoBuffer,
                      std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    int Index;
};

// The right half's elements join the left half, which then spans the spread.
class TJoinPagesCommand : public TBookChangingCommand {
public:
    TJoinPagesCommand(TMultiPageDef* document, int index, TUndoBuffer* undoBuffer,
                      std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    int Index;
};

// A spread's single print area splits into a left and a right half.
class TSeparatePagesCommand : public TBookChangingCommand {
public:
    TSeparatePagesCommand(TMultiPageDef* document, int index, TUndoBuffer* undoBuffer,
                          std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    int Index;
};

// A photo book's printed page count with the cover and spine measures that go with it.
class TResizePhotoBookCommand : public TBookChangingCommand {
public:
    TResizePhotoBookCommand(TMultiPageDef* document, int pageCount, int spineTextSize, double coverAreaWidth,
                            double coverPageWidth, double spineWidth, TUndoBuffer* undoBuffer,
                            std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    int PageCount;
    int SpineTextSize;
    double CoverAreaWidth;
    double CoverPageWidth;
    double SpineWidth;
};

// ---- Page commands ----

class TSetCollageCommand : public TPageChangingCommand {
public:
    TSetCollageCommand(TMultiPageDef* document, int pageIndex, bool keepLabels, bool fitInside, bool on,
                       TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);

protected:
    void DoExecute() override;

private:
    bool KeepLabels;
    bool FitInside;
    bool On;
};

// Gives a page the layout of a template print area. The page keeps its photos and texts: they
// move into the template's frames and labels.
class TLayoutTransferCommand : public TPageChangingCommand {
public:
    enum TMode : uint8_t {
        tmAdopt = 0,          // this page
        tmAdoptFollowing = 1, // this page, and the caller goes on with the following ones
        tmCoverTemplate = 2,  // a cover page template
    };

    // `printArea` names the area whose automatic layout is switched off; `page` may lie outside
    // the document (its index is then -1 and there is nothing to undo). `result`, when given,
    // receives whether the transfer succeeded.
    TLayoutTransferCommand(TMultiPageDef* document, bool switchOffAutoLayout, bool side, const TPrintDef* layout,
                           TPrintDef* printArea, TPageDef* page, uint8_t mode, bool* result,
                           TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    ~TLayoutTransferCommand() override;

    static QString CaptionFor(uint8_t mode);

protected:
    void DoExecute() override;

private:
    // The page's spread becomes one area of the template; false unless the page has both halves.
    bool DoublePageTransfer(TPageDef* page, const TPrintDef* fitted);
    // The page's single spread area splits over two copies of the template.
    bool SplitTransfer(TPageDef* page, const TPrintDef* fitted);
    // One side of the page takes the template.
    bool SideTransfer(TPageDef* page, const TPrintDef* fitted, bool side);
    // A new copy of the fitted template owned by the page.
    std::unique_ptr<TPrintDef> CopyFor(TPageDef* page, const TPrintDef* fitted) const;
    void Fit(TPrintDef*& area, TPageDef* page, bool side);
    bool RunAdopt(TPageDef* page);
    bool RunAdoptFollowing(TPageDef* page);
    void RunCoverTemplate(TPageDef* page);

    bool Side;
    bool* Result;
    std::unique_ptr<TPrintDef> Template;
    uint8_t Mode;
};

} // namespace woc
