#pragma once
// The program's button: its whole look comes from its "button" style, with one skin picture per
// visual state, an optional picture of its own per state (an icon or a replacement background),
// fonts per state, and a layout that sizes the button to its caption and icon. It acts as a
// push button (default and cancel keys, accelerator, modal result), a toggle (tab groups, and
// "exclusive" styles that toggle on press), a menu button and an auto-repeat button. Its hit
// test follows the alpha channel of its skin picture.
//
// The look builder keeps what it computes (the inner spacing, the background borders) in the
// button: a style record is shared by every button of the style and stays as read.

#include "controls/base/ec_control.h"
#include "controls/base/unicode_form.h"
#include "controls/styles/skin_styles.h"

#include <QPointer>
#include <QStringList>

#include <array>

#include <QMenu>
class QTimer;

namespace woc {

// ---- The rules, as pure functions --------------------------------------------------------------

// 0 up, 1 focused, 2 highlighted, 3 pressed, +4 while down, 8 disabled.
int ButtonVisualState(bool enabled, int mouseState, int keyState, bool focused, bool down);
// The mouse state after a move over a point of the given hit opacity (0..255); between 50 and
// 200 the state is kept.
int ButtonMouseStateAfterMove(int mouseState, int opacity, bool leftHeld, bool exclusive);
// A coordinate of a control sliced at its borders mapped into its picture.
int MapSlicedCoordinate(int value, int border1, int border2, int controlSize, int pictureSize);

struct TButtonLookInput {
    bool HasStyle = true;
    QSize Size;
    int BorderLeft = 0, BorderTop = 0, BorderRight = 0, BorderBottom = 0;
    int Spacing = 0;
    std::array<int, 4> BgBorders{}; // left, top, right, bottom
    TIndivImageUsage Usage = iiuIgnore;
    TUseCaption UseCaption = ucAsCaption;
    TFillSpace FillSpace = fsCenter;
    bool HasCaption = false;
    bool CaptionSetBefore = false;
    QSize Caption; // measured, with the press offsets
    QSize Icon;
    QSize Picture;
    int MinimumWidth = 0, MinimumHeight = 0;
    bool AllowSetMaxConstraints = false;
    bool Force = false;
};

struct TButtonLook {
    int Spacing = 0;
    std::array<int, 4> BgBorders{};
    QRect Face, CaptionRect, IconRect;
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
    bool SetWidth = false, SetHeight = false;
};

TButtonLook BuildButtonLook(const TButtonLookInput& in);

// ---- The button --------------------------------------------------------------------------------

class TECButton : public TBorderedECControl, public IDialogKeyButton {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)
    Q_PROPERTY(QByteArray IndivImageID READ IndivImageID WRITE SetIndivImageID)
    Q_PROPERTY(QByteArray Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int TabGroup READ TabGroup WRITE SetTabGroup)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)

public:
    explicit TECButton(QWidget* parent = nullptr);
    ~TECButton() override;

    QByteArray Style() const { return m_styleName; }
    void SetStyle(const QByteArray& name);
    QByteArray IndivImageID() const { return m_indivImageId; }
    void SetIndivImageID(const QByteArray& id);
    // A byte string: marked UTF-8 or ANSI.
    QByteArray Caption() const { return m_caption; }
    void SetCaption(const QByteArray& caption);
    // Byte dumps of the caption for error reports.
    QStringList TrustedGetCaption() const;

    int TabGroup() const { return m_tabGroup; }
    void SetTabGroup(int group) { m_tabGroup = group; }
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool value) { m_allowAllUp = value; }
    bool Down() const { return m_down; }
    void SetDown(bool value);
    bool Default() const { return m_default; }
    void SetDefault(bool value);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result) { m_modalResult = result; }
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    QMenu* PopupMenu() const { return m_popupMenu; }

    int VisualState() const { return m_visualState; }
    int MouseState() const { return m_mouseState; }
    int KeyState() const { return m_keyState; }
    const TButtonLook& Look() const { return m_look; }
    TECPictureResource* CurrentPicture() const { return m_current; }
    // 0..255: how solid the button is at the point.
    int HitOpacity(int x, int y);

    void UpdateLook() { BuildLook(false); }
    void BuildLook(bool force);
    // The stored left of the form layouts: with resizing to the left that of an 80-pixel button
    // with the same right edge.
    int GetLayoutLeft() const;
    void SetLayoutLeft(int left);

    // Ends the parent form's dialog with ModalResult, goes down in a tab group, calls OnClick.
    void Click();
    // The auto-repeat timer while the mouse holds the button (tests drive it).
    QTimer* RepeatTimer() const { return m_repeatTimer; }
    void RepeatTick();

    void ApplyStyle() override;
    void LoadSkinPictures() override;
    void ReleaseSkinPictures() override;
    void PaintBackground(QPainter& painter) override;

    bool IsDefaultButton() const override { return m_defaultNow; }
    bool IsCancelButton() const override { return m_cancel; }
    void DialogKeyClick() override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateState();
    void LoadStatePicture();
    void SetMouseState(int state);
    void SetKeyState(int state);
    void PressAction(bool pressing);
    void BroadcastTabGroup();
    void MouseLeft();
    void HoverTick();
    void FocusChanged();
    void CaptionChanged();
    // Caption and icon placed for the button's present size, from the last look's measures.
    void PlaceContent();
    QFont StateFont(QColor* color) const;
    const TButtonStyle& ButtonStyle() const { return *m_style; }

    TECPictureResource* m_current = nullptr;
    std::array<TECPictureResource*, kButtonStateCount> m_statePictures{};
    std::array<TECPictureResource*, kButtonStateCount> m_indivPictures{};
    int m_keyState = 0;
    int m_mouseState = 0;
    int m_visualState = -1;
    bool m_defaultNow = false;
    int m_tabGroup = 0;
    bool m_down = false;
    bool m_allowAllUp = false;
    const TButtonStyle* m_style;
    bool m_mouseHeld = false;
    TButtonLook m_look;
    TButtonLookInput m_lookInput;
    QTimer* m_hoverTimer;
    QTimer* m_repeatTimer = nullptr;
    bool m_repeatStarted = false;
    bool m_keepRightEdge = false;
    QByteArray m_previousCaption;
    int m_rightEdge = 0;
    bool m_captionSetOnce = false;
    QByteArray m_caption;
    bool m_inClick = false;
    bool m_clickFromPress = false;
    bool m_building = false;
    QByteArray m_styleName;
    QByteArray m_indivImageId;
    bool m_default = false;
    bool m_cancel = false;
    int m_modalResult = 0;
    QPointer<QMenu> m_popupMenu;
};

} // namespace woc
