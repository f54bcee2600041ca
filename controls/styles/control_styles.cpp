/*
 * Fills the style objects of five kinds of controls from elements of the design XML, and picks the
 * row colours of a list box from the loaded values. Each DoReadStyle first handles the element's
 * master style, then reads the element's own attributes one by one into the fields. The list box
 * getters only read those fields, so their answers reflect whatever was loaded last.
 */
#include "controls/styles/control_styles.h"

namespace woc {

uint32_t TECListBoxStyle::ItemBackground(int index, bool selected) const
{
    // Selection is tested before the parity, so a selected row gets the same background wherever
    // it stands: row 3 gives BgColorActive, not BgColorChange.
    if (selected)
        return BgColorActive;
    // Rows count from 0: 0 and 2 get BgColor, 1 and 3 get BgColorChange. The stripe follows the
    // index, not the item, so inserting one row swaps the colours of the unselected rows below it.
    // An index of -1 leaves remainder -1 and so gets BgColorChange.
    return index % 2 == 0 ? BgColor : BgColorChange;
}

// Takes no index because the text does not alternate: FontColor has to be readable on both BgColor
// and BgColorChange, and FontColorActive on BgColorActive.
uint32_t TECListBoxStyle::ItemTextColor(bool selected) const
{
    return selected ? FontColorActive : FontColor;
}

void TECListBoxStyle::DoReadStyle(const TXMLNode& element)
{
    // Has to stay ahead of the attribute reads: run after them, values taken from a master could
    // replace the ones this element sets itself.
    ReadStyleMaster(*this, element, "list_box", nullptr);
    ReadStyleColor(element, "bg_color", BgColor);
    ReadStyleColor(element, "bg_color_change", BgColorChange);
    ReadStyleColor(element, "bg_color_active", BgColorActive);
    ReadStyleColor(element, "font_color", FontColor);
    ReadStyleColor(element, "font_color_active", FontColorActive);
}

void TECHTMLViewerStyle::DoReadStyle(const TXMLNode& element)
{
    ReadStyleMaster(*this, element, "html_viewer", nullptr);
    ReadStyleFont(element, "font", Font);
    ReadStyleColor(element, "bg_color", BgColor);
    ReadStyleColor(element, "hot_spot_color", HotSpotColor);
    ReadStyleColor(element, "over_link_color", OverLinkColor);
    ReadStyleColor(element, "visited_link_color", VisitedLinkColor);
}

void TECPhotobookGaugeStyle::DoReadStyle(const TXMLNode& element)
{
    // The message holds one %s, so a changed text must keep exactly one string placeholder.
    ReadStyleMaster(*this, element, "photobook_gauge", "PhotobookGaugeStyle (%s)-> Master invalid ");
    ReadStyleFont(element, "font", Font);
    ReadStyleBool(element, "show_min_max_labels", ShowMinMaxLabels);
    ReadStyleBool(element, "show_price_labels", ShowPriceLabels);
    ReadStyleBool(element, "show_value_labels", ShowValueLabels);
    ReadStyleBool(element, "show_legend_text", ShowLegendText);
    ReadStyleBool(element, "show_value_ticks", ShowValueTicks);
    ReadStyleBool(element, "transparent", Transparent);
    ReadStyleInt(element, "tick_interval", TickInterval);
    ReadStyleInt(element, "border_width", BorderWidth);
    ReadStyleColor(element, "border_color", BorderColor);
    ReadStyleColor(element, "min_label_color", MinLabelColor);
    ReadStyleColor(element, "label_color", LabelColor);
    ReadStyleColor(element, "label_disabled_color", LabelDisabledColor);
    // The attribute and field names differ here: the word in value_label_mode is converted by
    // StrToValueLabelMode and ends up in ValueLabelFixedInterval.
    ReadEnum(element, "value_label_mode", ValueLabelFixedInterval, StrToValueLabelMode);
    ReadStyleText(element, "gauge_image_id", GaugeImageId);
    ReadStyleText(element, "gauge_mark_image_id", GaugeMarkImageId);
}

void TECImageViewStyle::DoReadStyle(const TXMLNode& element)
{
    ReadStyleMaster(*this, element, "imageview", "ImageViewStyle (%s)-> Master invalid ");
    ReadStyleFont(element, "font", Font);
    ReadStyleBool(element, "smooth_scrolling", SmoothScrolling);
    ReadStyleBool(element, "thumbview_emulation", ThumbviewEmulation);
    ReadStyleBool(element, "frame_enabled", FrameEnabled);
    ReadStyleBool(element, "show_hint", ShowHint);
    ReadStyleBool(element, "show_captions", ShowCaptions);
    ReadStyleBool(element, "shadow_enable", ShadowEnable);
    ReadStyleFloat(element, "shadow_blur", ShadowBlur);
    ReadStyleInt(element, "selection_frame_width", SelectionFrameWidth);
    ReadStyleInt(element, "image_columns_count", ImageColumnsCount);
    ReadStyleInt(element, "frame_width", FrameWidth);
    ReadStyleInt(element, "shadow_offset_x", ShadowOffsetX);
    ReadStyleInt(element, "shadow_offset_y", ShadowOffsetY);
    ReadStyleInt(element, "focus_frame_width", FocusFrameWidth);
    ReadStyleInt(element, "image_spacing_x", ImageSpacingX);
    ReadStyleInt(element, "image_spacing_y", ImageSpacingY);
    ReadStyleColor(element, "selection_frame_color", SelectionFrameColor);
    ReadStyleColor(element, "frame_color", FrameColor);
    ReadStyleColor(element, "focus_frame_color", FocusFrameColor);
    ReadStyleColor(element, "selection_rect_fill_color", SelectionRectFillColor);
    ReadStyleColor(element, "selection_rect_border_color", SelectionRectBorderColor);
    // Read as a plain integer, with no word converter like the one for focus_frame_pen_style, so
    // the design gives a number here.
    ReadStyleInt(element, "image_arrangement", ImageArrangement);
    ReadStyleInt(element, "image_size", ImageSize);
    ReadStyleColor(element, "shadow_color", ShadowColor);
    ReadEnum(element, "focus_frame_pen_style", FocusFramePenStyle, StrToPenStyle);
    ReadStyleColor(element, "bg_color", BgColor);
    ReadStyleFont(element, "header_font", HeaderFont);
    ReadStyleText(element, "header_image_id", HeaderImageId);
    ReadEnumIfSet(element, "header_align", HeaderAlign, StrToStyleAlign);
    ReadStyleInt(element, "caption_border_left", CaptionBorderLeft);
    // The four sides go in clockwise from the top: top, right, bottom, left. CaptionBorderLeft is
    // separate and has its own attribute.
    ReadStyleBorders(element, "border", BorderTop, BorderRight, BorderBottom, BorderLeft);
}

void TECProductDesignerStyle::DoReadStyle(const TXMLNode& element)
{
    // Passes nullptr where the gauge and image view styles pass a message for an invalid master.
    ReadStyleMaster(*this, element, "product_designer", nullptr);
    ReadStyleFont(element, "font", Font);
    ReadStyleColor(element, "corner_color", CornerColor);
    ReadStyleColor(element, "label_area_color", LabelAreaColor);
    ReadStyleColor(element, "picture_area_color", PictureAreaColor);
    ReadStyleColor(element, "page_area_color", PageAreaColor);
}

} // namespace woc
