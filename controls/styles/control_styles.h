#pragma once
// The style kinds of the list, text, tree, HTML, thumbnail, gauge and designer controls:
// "list_box", the font-only kinds, "html_viewer", "photobook_gauge", "imageview" and
// "product_designer". Each reads its element as every kind does (style_reading.h): the master
// first, then its attributes in order, each on top of the current value.

#include "controls/styles/skin_styles.h"
#include "controls/styles/style_reading.h"

#include <array>
#include <cstdint>

namespace woc {

// "list_box": colours of even, odd and selected items.
class TECListBoxStyle : public TStyleData {
public:
    uint32_t BgColor = 0x808080;
    uint32_t BgColorChange = 0xFFFFFF;
    uint32_t BgColorActive = 0xFF0000;
    uint32_t FontColor = 0;
    uint32_t FontColorActive = 0xFFFFFF;

    // The background and text colour of an item.
    uint32_t ItemBackground(int index, bool selected) const;
    uint32_t ItemTextColor(bool selected) const;

protected:
    void DoReadStyle(const TXMLNode& element) override;
};

// The kinds that name only fonts: `font` (slot 0, the enabled control) and, for the kinds with
// two, `font_dis` (slot 1, the disabled control).
template <class Self, int FontCount>
class TFontOnlyStyle : public TStyleData {
public:
    static constexpr int kFontCount = FontCount;
    std::array<TStyleFontRef, FontCount> Fonts;

    // The font's name and style of a slot; empty and null outside the slots.
    QByteArray FontName(int slot) const { return InSlots(slot) ? Fonts[size_t(slot)].Name : QByteArray(); }
    TStyleSheetFontStyle* FontStyle(int slot) const { return InSlots(slot) ? Fonts[size_t(slot)].Style : nullptr; }

protected:
    void DoReadStyle(const TXMLNode& element) override
    {
        ReadStyleMaster(static_cast<Self&>(*this), element, Self::kKind, nullptr);
        ReadStyleFont(element, "font", Fonts[0]);
        if constexpr (FontCount > 1)
            ReadStyleFont(element, "font_dis", Fonts[1]);
    }

private:
    static bool InSlots(int slot) { return slot >= 0 && slot < FontCount; }
};

class TECComboBoxStyle : public TFontOnlyStyle<TECComboBoxStyle, 2> {
public:
    static constexpr char kKind[] = "combo_box";
};
class TECCheckBoxStyle : public TFontOnlyStyle<TECCheckBoxStyle, 2> {
public:
    static constexpr char kKind[] = "check_box";
};
class TECRadioButtonStyle : public TFontOnlyStyle<TECRadioButtonStyle, 2> {
public:
    static constexpr char kKind[] = "radio_button";
};
class TECEditStyle : public TFontOnlyStyle<TECEditStyle, 2> {
public:
    static constexpr char kKind[] = "edit";
};
class TECMemoStyle : public TFontOnlyStyle<TECMemoStyle, 2> {
public:
    static constexpr char kKind[] = "memo";
};
class TECTreeViewStyle : public TFontOnlyStyle<TECTreeViewStyle, 1> {
public:
    static constexpr char kKind[] = "tree_view";
};
class TECCheckListBoxStyle : public TFontOnlyStyle<TECCheckListBoxStyle, 1> {
public:
    static constexpr char kKind[] = "check_list_box";
};
class TECAreaThumbViewStyle : public TFontOnlyStyle<TECAreaThumbViewStyle, 1> {
public:
    static constexpr char kKind[] = "area_thumb_view";
};

// "html_viewer".
class TECHTMLViewerStyle : public TStyleData {
public:
    TStyleFontRef Font;
    uint32_t BgColor = 0xFFFFFF;
    uint32_t HotSpotColor = 0xFF0000;
    uint32_t OverLinkColor = 0xFF0000;
    uint32_t VisitedLinkColor = 0xFF0000;

protected:
    void DoReadStyle(const TXMLNode& element) override;
};

// "photobook_gauge": the published settings of the page-count gauge.
class TECPhotobookGaugeStyle : public TStyleData {
public:
    TStyleFontRef Font;
    bool ShowMinMaxLabels = true;
    bool ShowPriceLabels = true;
    bool ShowValueLabels = true;
    bool ShowLegendText = false;
    bool ShowValueTicks = false;
    bool Transparent = false;
    int32_t TickInterval = 0;
    int32_t BorderWidth = 1;
    uint32_t BorderColor = 0x754410;
    uint32_t MinLabelColor = 0x3DAA32;
    uint32_t LabelColor = 0x754410;
    uint32_t LabelDisabledColor = 0xC7C7C7;
    bool ValueLabelFixedInterval = false; // false: according to the price marks
    QByteArray GaugeImageId;
    QByteArray GaugeMarkImageId;

protected:
    void DoReadStyle(const TXMLNode& element) override;
};

// "imageview".
class TECImageViewStyle : public TStyleData {
public:
    TStyleFontRef Font;
    bool SmoothScrolling = true;
    bool ThumbviewEmulation = false;
    bool FrameEnabled = true;
    bool ShowHint = true;
    bool ShowCaptions = false;
    bool ShadowEnable = true;
    double ShadowBlur = 3.0;
    int32_t SelectionFrameWidth = 3;
    int32_t ImageColumnsCount = 3;
    int32_t FrameWidth = 1;
    int32_t ShadowOffsetX = 15;
    int32_t ShadowOffsetY = 15;
    int32_t FocusFrameWidth = 1;
    int32_t ImageSpacingX = 20;
    int32_t ImageSpacingY = 20;
    uint32_t SelectionFrameColor = 0xFF0000;
    uint32_t FrameColor = 0;
    uint32_t FocusFrameColor = 0x00FFFF;
    uint32_t SelectionRectFillColor = 0x0000FF;
    uint32_t SelectionRectBorderColor = 0x0000FF;
    int32_t ImageArrangement = 0;
    int32_t ImageSize = 128;
    uint32_t ShadowColor = 0x606060;
    TStylePenStyle FocusFramePenStyle = psDot;
    uint32_t BgColor = 0xFFFFFF;
    TStyleFontRef HeaderFont;
    QByteArray HeaderImageId;
    TStyleAlign HeaderAlign = saLeft;
    int32_t CaptionBorderLeft = 0;
    int32_t BorderTop = 0, BorderRight = 0, BorderBottom = 0, BorderLeft = 0;

protected:
    void DoReadStyle(const TXMLNode& element) override;
};

// "product_designer": the colours of the designer's areas.
class TECProductDesignerStyle : public TStyleData {
public:
    TStyleFontRef Font;
    uint32_t CornerColor = 0x0000FF;
    uint32_t LabelAreaColor = 0xEAD7CC;
    uint32_t PictureAreaColor = 0xC0C0C0;
    uint32_t PageAreaColor = 0xA4A0A0;

protected:
    void DoReadStyle(const TXMLNode& element) override;
};

} // namespace woc
