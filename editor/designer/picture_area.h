#pragma once
// The designer area of one picture frame: it paints the frame with its photo in the designer's
// colours, warns about photos of too low a resolution, pans the photo inside the frame, drags
// photos out of the designer, exchanges photos between frames by drag and drop, previews an
// exchange live while a layout proposal is shown and takes decorations.
//
// Panning runs from a Shift-press (always on pages with a fixed layout mode) to the release and
// is recorded as one photo move command at the release, measured from the backup copy the frame
// took at the press; a pan that ends where it began records nothing. Every other gesture is the
// common one of the graphic area. User-interface thread only.

#include "editor/designer/designer_areas.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <memory>

namespace woc {

class TDragObject;
class TPhotoFileData;
class TPhotoFileDragObject;
class TPictureDef;
class TPrintDef;
class TRenderEngine;

// Set while a photo drag out of the designer runs (one at a time in the process).
bool IsPhotoDragRunning();
void SetPhotoDragRunning(bool running);

// The live exchange of a layout preview: when another frame of the print area holds the dragged
// photo (by its identifier or its previous identifier), that frame takes the target's photo,
// identifier, transparency and mask, and the target takes the dragged photo with its identifier
// and the other frame's mask. Returns the other frame, or none when no frame holds the photo or
// the target holds it already. A dragged entry's photo number is its identifier.
TPictureDef* ExchangePreviewPhotos(TPrintDef& print, TPictureDef& target, const TPhotoFileData& dragged);

// The designer's area factory with picture areas for picture frames (other kinds: none, so the
// designer's plain area stands in).
TGraphicAreaFactory PictureAreaFactory();
// The designer's default factory: picture areas for picture frames, and areas that draw their
// element for texts and vector panels.
TGraphicAreaFactory DesignerAreaFactory();

class TPictureArea : public TGraphicArea {
public:
    TPictureArea(TPrintArea* printArea, TGraphicDef* def);
    ~TPictureArea() override;

    TPictureDef* GetPictureDef() const;
    TProductDesigner* GetDesigner() const;

    void Paint(QPainter& painter) override;
    void PaintEx(QPainter& painter) override;
    void MousePress(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void MouseMove(const QPoint& pos, Qt::MouseButtons buttons) override;
    void MouseRelease(const QPoint& pos, Qt::MouseButton button) override;

    bool CanEdit() const override;
    bool CanSelect() const;
    // The frame's composed photo (unturned, with its mask); before the first paint a single
    // pixel, so the whole frame hits.
    QImage LastRenderedImage() const override;
    // The designer's empty text, which the owner's provider may replace.
    void GetEmptyText(QString& text) override;
    // The picture arrived that the engine composed a stand-in for.
    void PictureArrived() override;
    // The frame or its photo changed.
    void DefChanged(bool contentChanged) override;

    // While the area is shown and the frame holds a photo, the photo's resolution check decides
    // the warning; the icon is drawn by the print area.
    void UpdateQualityHint();
    bool IsHintShown() const { return HintShown; }
    QString GetHint() const { return Hint; }
    const QImage& GetQualityIcon() const { return QualityIcon; }

    // Shift state bits as TProductDesigner::GetShiftState; `pos` in area pixels.
    void UpdateCursor(uint8_t shift, const QPoint& pos);
    // Remembers the cursor and shows it on the print area at once.
    void SetCursorNow(int cursorId);
    int GetCursorId() const { return CursorId; }

    // Starts a photo drag out of the designer when the frame holds a photo and the designer
    // allows it.
    void StartPhotoDrag();
    // The drag object for the photos of every selected frame that holds one, marked as coming
    // from the designer; none when the designer does not start drags.
    std::unique_ptr<TPhotoFileDragObject> CreatePhotoDragObject();
    // After a drag came back to its frame: the area takes the mouse to pan again.
    void BeginPhotoMove();
    // One pan step to an area point.
    void MovePhoto(int x, int y);
    bool IsPhotoMoveMode() const { return PhotoMoveMode; }
    void SetPhotoMoveMode(bool on) { PhotoMoveMode = on; }
    bool IsPhotoMoved() const { return PhotoMoved; }
    // The end of a photo drag started here (accepted or not).
    void EndPhotoDrag();
    // After designer photos were dropped on a page or layout thumbnail view, inside the undo
    // group that recorded the drop: every selected frame gives up its photo (emptied on
    // fixed_layout pages, removed elsewhere), each by a command, so undo and redo stay whole.
    void GiveUpDraggedPhotos();

    void DragOver(TDragObject* source, const QPoint& pos, TDragState state, bool& accept);
    void DragDrop(TDragObject* source, const QPoint& pos);

    // The frame's geometry as the debug hint shows it, lines joined by CR LF.
    QString BuildPictureDebugHint() const;

    // The frame shows a photo.
    bool HoldsPhoto() const;

private:
    bool PageHasFixedLayoutMode() const;
    bool PageIsFixedLayout() const;
    void Highlight(bool on);
    // The two photos of a drop from another frame, as one undoable group.
    void ExchangePhotos(TPictureArea* source);

    std::unique_ptr<TRenderEngine> RenderEngine;
    // Reset first in the destructor: a change reaching a dying area redraws nothing.
    std::shared_ptr<int> AliveToken;
    bool PhotoMoveMode = false;
    bool DragStarting = false;
    bool PhotoMoved = false;
    bool HintShown = false;
    QString Hint;
    QImage QualityIcon;
    QPoint LastPoint;
    uint8_t PressShift = 0;
    int CursorId = -1;
};

} // namespace woc
