#pragma once
// Small services the pages, dialogs and editors share: the e-mail check, the printer list,
// opening a document or an address with the desktop, the folder of virtually saved documents,
// the size of an info window and a few control helpers.
//
// Main thread, except IsValidEmail and ReadInfoWindowSize.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QObject;
class QScrollArea;
class QWidget;

namespace woc {

class IImageViewEx;
class IThumbViewItems;
class TPhotoDef;

// A plain e-mail address (marked UTF-8 or ASCII): dotted local part, dotted domain, a last
// part of two to six letters.
bool IsValidEmail(const QByteArray& text);

// The installed printers, made on first use and kept (also when empty).
QStringList GetPrinterNames();
// Forgets the kept list (the next call asks again); tests install the source.
void ResetPrinterNames(std::function<QStringList()> source = {});

// Hands a web or mail address to the desktop's handler, or opens an existing local file or
// folder with its default program. False for an empty name and for anything else (file:
// addresses, other schemes, names that do not exist); otherwise true whatever the desktop does.
bool OpenWithShell(const QString& name);
// Where local files go (tests install their own); empty: the desktop's handler.
using TLocalFileOpener = std::function<bool(const QString& path)>;
void SetLocalFileOpener(TLocalFileOpener opener);

// <app data>/<title>/VirtualSave/, made when missing; with its trailing slash.
QString GetVirtualSaveFolder(const QString& appTitle);
// The folder followed by a new GUID in braces, without extension.
QString NewVirtualSaveFileName(const QString& appTitle);

// "InfoWndWidth=" (default 350) and "InfoWndHeight=" (default 300); the value runs up to the
// next blank and anything unreadable gives the default; with `noDefaults` both defaults are -1.
void ReadInfoWindowSize(const QString& infoText, int& width, int& height, bool noDefaults);

// Repaints every control below `component`, depth first.
void InvalidateControlTree(QWidget* component);
// The frames and panels of the scroll box's content, in order, get colours a, b, a, b, ...
// (other controls are skipped in the count); all are repainted. Colours 0x00BBGGRR.
void ColorRowsAlternately(QScrollArea* scrollBox, uint32_t colorA, uint32_t colorB);
// The widget of the panel colour a row got (its background role's colour).
QColor RowColor(const QWidget* row);
// Its parent owns it, its name is "Frame" and a number of its own, and it sits at the top.
void PlaceFrameAtTop(QWidget* frame);
// A copy below the parent at Top = index * step + original Top, with tag index.
QWidget* CloneControlBelow(QWidget* control, QWidget* parent, int index, int step);
// The control itself when it is a frame, else the nearest frame among its parents.
QWidget* FindParentFrame(QWidget* control);
// A widget counts as a frame when it is a QFrame-derived container or says so in its
// "isFrame" property.
bool IsFrameWidget(const QWidget* control);

// The browser's two kinds of picture view as the application reaches them: a thumbnail view
// (IThumbViewItems) and an image view (IImageViewEx). The control as the one or the other; the
// other output, or both, nullptr.
void SplitImageViewKinds(QObject* control, IThumbViewItems*& thumbnailView, IImageViewEx*& imageView);

// This year to this year + cc_years (default 15); none when negative. The selection is kept
// when still in range, else the first entry.
void FillCreditCardYears(QComboBox* comboBox, int32_t ccYears, int currentYear);

// Maximum length, upper case and the two handlers of an input field.
void SetupInputEdit(QLineEdit* edit, int maxLength, bool upperCase, std::function<void(const QString&)> onChange,
                    std::function<void(QChar&)> onKeyPress);

// When the photo's file name does not contain `newPattern` yet, the first `oldPattern`
// (case-sensitive) becomes `newPattern` and the photo takes that file, keeping its temporary
// flag, without a transfer name, fitted again.
void ReplaceInPhotoPath(TPhotoDef* photo, const QString& oldPattern, const QString& newPattern);

// The common look of a thumbnail view that takes no look from a style; each value is the one the
// style key of the same name gives a styled view. Colours 0x00BBGGRR.
struct TThumbnailLook {
    uint32_t SelectionFrameColor = 0x721111; // selection_frame_color
    int SelectionFrameWidth = 3;             // selection_frame_width
    uint32_t FocusFrameColor = 0xFFFFFF;     // focus_frame_color
    int FocusFrameWidth = 1;                 // focus_frame_width
    int FocusFramePenStyle = 2;              // focus_frame_pen_style
    bool FrameEnabled = true;                // frame_enabled
    uint32_t FrameColor = 0xD19C7A;          // frame_color
    int FrameWidth = 1;                      // frame_width
    int ImageColumns = 2;                    // image_columns_count (3 with three columns)
    int Arrangement = 2;                     // image_arrangement (stored form of style value 0)
    int SpacingX = 10;                       // image_spacing_x
    int SpacingY = 15;                       // image_spacing_y
    bool ShowCaptions = false;               // show_captions
    bool ShadowEnabled = false;              // shadow_enable
    int ShadowOffsetX = 0;                   // shadow_offset_x
    int ShadowOffsetY = 0;                   // shadow_offset_y
    double ShadowBlur = 3.0;                 // shadow_blur
    uint32_t ShadowColor = 0x808080;         // shadow_color
    bool ShowHint = true;                    // show_hint
    bool SmoothScrolling = true;             // smooth_scrolling (scroll bars smooth and tracking)
    // Only a style gives these; absent, the view keeps its own.
    std::optional<int> ImageSize;                    // image_size (cell width and row height)
    std::optional<uint32_t> BgColor;                 // bg_color
    std::optional<uint32_t> SelectionRectFillColor;  // selection_rect_fill_color
    std::optional<uint32_t> SelectionRectBorderColor; // selection_rect_border_color
};
TThumbnailLook GetThumbnailLook(bool threeColumns);

// A thumbnail view as SetupThumbnailImageView sets it up; the browser implements it.
class IThumbnailLookView {
public:
    virtual ~IThumbnailLookView() = default;
    // Styled views take their look from their style and are left alone.
    virtual bool IsStyled() const = 0;
    virtual void ApplyLook(const TThumbnailLook& look) = 0;
    virtual void SetAutomaticDrag() = 0;
    // The wheel scrolls the view by this many pixels (positive: towards the top).
    virtual void ScrollVerticallyBy(int /*pixels*/) {}
};
// `applyZoomSlider` (may be empty) runs after the arrangement is set.
void SetupThumbnailImageView(IThumbnailLookView* view, const std::function<void()>& applyZoomSlider,
                             bool threeColumns);

} // namespace woc
