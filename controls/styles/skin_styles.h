#pragma once
// The style kinds of the controls that draw skin pictures: "font", "button", "label", "panel",
// "splitter" and "progress". Each class holds its settings at the defaults of its kind and reads
// its style-sheet element on top of them (style_reading.h). The controls read the fields
// directly after GetStyleData.

#include "controls/styles/style_reading.h"
#include "foundation/resources/ec_resource_manager.h"
#include "imaging/fonts/woc_font.h"

#include <QFont>

#include <array>
#include <cstdint>

namespace woc {

// "font": a font (name, character set, colour, pitch, height, style bits) and a shadow colour.
class TStyleSheetFontStyle : public TStyleData {
public:
    TStyleSheetFontStyle();

    TWOCFont Font;
    int32_t Charset = 1; // the platform's default character set; ignored when drawing
    int32_t Pitch = 0;   // 0 default, 1 variable, 2 fixed
    uint32_t ShadowColor = kNoColor;

    // The drawing font: the face through fontconfig, the height as pixels.
    QFont ToQFont() const;

protected:
    void DoReadStyle(const TXMLNode& element) override;
};

// The point size of a style sheet as a font height: -size x 96 / 72 rounded, the same on every
// screen, so a design looks the same everywhere.
int32_t StyleFontHeight(int32_t points);

// "button". The six fonts are slots 0..5: dis, down, focused, high, press, normal.
class TButtonStyle : public TStyleData {
public:
    enum TFontSlot { fsDis = 0, fsDown = 1, fsFocused = 2, fsHigh = 3, fsPress = 4, fsNormal = 5 };

    int32_t AutoUpDown = 0;
    TBackPainting BackPainting = bpFillColor;
    int32_t BorderTop = 0, BorderRight = 0, BorderBottom = 0, BorderLeft = 0;
    int32_t BgBorderTop = 0, BgBorderRight = 0, BgBorderBottom = 0, BgBorderLeft = 0;
    TBufferMethod BufferMethod = bmVCL;
    TCenterDrawing CenterDrawing = cdNone;
    uint32_t Color = 0;
    bool Exclusive = false;
    QByteArray ImageIdMask;
    QByteArray IndivPath;
    int32_t InnerSpacing = 0;
    bool ShowHint = false;
    bool TabStop = true;
    bool Transparent = true;
    uint32_t TransparentColor = kNoColor;
    bool AllowSetMaxConstraints = false;
    bool MessageAfterPaint = false;
    int32_t MinimumWidth = 0;
    int32_t MinimumHeight = 0;
    TResizeDirection DynResizeDirection = rdRight;
    Qt::CursorShape Cursor = Qt::ArrowCursor;
    TIndivImageUsage IndivImageUsage = iiuIgnore;
    int32_t PressOffsetX = 1;
    int32_t PressOffsetY = 1;
    TUseCaption UseCaption = ucAsCaption;
    TFillSpace FillSpace = fsCenter;
    std::array<TStyleFontRef, 6> Fonts;
    // Any background margin is not 0 (recomputed after reading and after a master copy).
    bool HasBackgroundFrame = false;

protected:
    void DoReadStyle(const TXMLNode& element) override;
};

// "label".
class TLabelData : public TStyleData {
public:
    uint32_t Color = 0xFFFFFF;
    bool Transparent = true;
    TStyleAlign Align = saLeft;
    TStyleFontRef Font;
    TStyleFontRef FontDis;

protected:
    void DoReadStyle(const TXMLNode& element) override;
};

// "panel": a picture cut into five columns by three rows with fixed edges.
class TPanelStyle : public TStyleData {
public:
    QByteArray BackImageId;
    QByteArray DisBackImageId;
    TBackPainting BackPainting = bpFillColor;
    bool FillStyle = false; // false: the colour, true: the picture
    TBufferMethod BufferMethod = bmBuffer;
    // "parent": the parent's colour; otherwise Color. An element without a colour resets to
    // "parent", over a master too.
    bool ParentColor = true;
    uint32_t Color = 0;
    bool ShowHint = false;
    bool TabStop = true;
    bool Transparent = true;
    uint32_t TransparentColor = kNoColor;
    int32_t BorderTop = 0, BorderRight = 0, BorderBottom = 0, BorderLeft = 0;
    int32_t ClientBorderTop = 0, ClientBorderRight = 0, ClientBorderBottom = 0, ClientBorderLeft = 0;
    TFillMode FillModeX = fmStretch;
    TFillMode FillModeY = fmStretch;
    int32_t CenterWidth = 0;

protected:
    void DoReadStyle(const TXMLNode& element) override;
};

// "splitter".
class TSplitterStyle : public TStyleData {
public:
    QByteArray BackImageId;
    TBackPainting BackPainting = bpParentColor;
    bool FillStyle = false;
    TBufferMethod BufferMethod = bmNone;
    bool Horizontal = false;
    uint32_t Color = 0;
    int32_t CenterSize = 0;
    int32_t Size = 5;

protected:
    void DoReadStyle(const TXMLNode& element) override;
};

// "progress", the progress gauge's bar pictures.
class TECProgressStyle : public TStyleData {
public:
    TFillMode FillMode = fmStretch;
    int32_t CenterWidth = 1;
    QByteArray BackImageId;
    QByteArray ForeImageId;

protected:
    void DoReadStyle(const TXMLNode& element) override;
};

} // namespace woc
