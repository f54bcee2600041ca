// Writes the demo lab's look from the one description below: the style sheet Design.dat, the
// form layouts Forms.dat and the skin pictures (PNG, drawn here with QPainter).
//
//   make_look <data folder>    writes <data folder>/Design.dat, <data folder>/Forms.dat and
//                              <data folder>/Skins/...
//
// The look: light neutral surfaces, one green accent, text of at least 9 points in Arial (the
// data files' name for the metric-compatible sans face), every size and gap on a 4-pixel grid.
// Buttons have six clearly different pictures, one per state name of `button_state_ids`: Up,
// Focus (a ring inside the border), High (hover), Press, Down (held down) and Dis (disabled),
// all of the same size and outline.
//
// The output is deterministic (fixed PNG writer settings, no time or text chunks); the committed
// files are this program's output, which a test of tests_controls checks.
//
// How a page adds its look: write one function `XxxPage()` returning a `TLookPart` that holds
// the page's styles (kind, name, attributes in the order of the kind's table; `Inner` for the
// rows of a "table"), the pictures its styles name (`TPicture`: the resource name as the style
// writes it, its size and a drawing function that uses the palette `P`; stretched and tiled
// parts opaque, see the note at the buttons), and its Forms.dat entries (`TFormEntry`: the form
// or frame class name, its controls with the attributes in the writer's order left, top, width,
// height, visible, style, anchors, wordwrap, IndivImageID, LRTB, CreateControlClass, ResourceID,
// Text, ParentName). Append the function to `Parts()`
// after the parts it depends on (a style's `master` and fonts must come earlier), run the
// `regenerate_look` target and commit the changed files under data/. Texts of created labels
// are keys of data/Texts.dat written as "{key}".

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QString>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- The palette and the grid ------------------------------------------------------------------

constexpr int kGrid = 4;

struct TPalette {
    // surfaces
    const char* Window = "#F5F6F8";   // the page behind everything
    const char* Surface = "#FFFFFF";  // cards, fields, lists
    const char* Raised = "#EEF0F3";   // boxes and title bars
    const char* Header = "#FAFBFC";   // the title band of a page
    const char* Line = "#D5D9E0";     // borders
    const char* LineSoft = "#E3E6EA"; // separators, empty bars
    const char* LineStrong = "#AEB4BD";
    // text
    const char* Text = "#2B2F36";
    const char* TextStrong = "#1F2328";
    const char* TextMuted = "#5F6670";
    const char* TextDisabled = "#9AA0A6";
    const char* TextOnAccent = "#FFFFFF";
    // the one accent colour and its shades
    const char* Accent = "#2E7D32";
    const char* AccentHover = "#388E3C";
    const char* AccentPressed = "#1B5E20";
    const char* AccentDown = "#215F26";
    const char* AccentEdge = "#256628";
    const char* AccentTint = "#EAF4EB";
    const char* AccentRing = "#81C784";
};
const TPalette P;

QColor C(const char* hex)
{
    return QColor(QString::fromLatin1(hex));
}

// ---- The description's records -----------------------------------------------------------------

struct TAttr {
    std::string Name;
    std::string Value;
};
using TAttrs = std::vector<TAttr>;

// One element of Design.dat.
struct TStyle {
    TStyle(std::string kind, std::string name, TAttrs attrs, std::vector<std::string> inner = {})
        : Kind(std::move(kind)), Name(std::move(name)), Attrs(std::move(attrs)), Inner(std::move(inner))
    {
    }
    std::string Kind;
    std::string Name;
    TAttrs Attrs;
    std::vector<std::string> Inner; // child lines ("table" rows)
};

// One skin picture; Name as the styles write it ("Skins\Buttons\Up\Green.png").
struct TPicture {
    std::string Name;
    int Width = 0;
    int Height = 0;
    std::function<void(QPainter&, QSize)> Draw;
};

struct TControlEntry {
    std::string Name;
    TAttrs Attrs;
};
struct TFormEntry {
    std::string Name;
    TAttrs Attrs;
    std::vector<TControlEntry> Controls;
};

// What one page (or one family of controls) adds.
struct TLookPart {
    std::string Comment;
    std::vector<TStyle> Styles;
    std::vector<TPicture> Pictures;
    std::vector<TFormEntry> Forms;
};

std::string N(int value)
{
    return std::to_string(value);
}

// ---- Drawing helpers ---------------------------------------------------------------------------

// A rounded rectangle; a 1-pixel border lies on whole pixels.
void Face(QPainter& p, QRectF r, qreal radius, const QColor& fill, const QColor& border)
{
    p.setBrush(fill);
    if (!border.isValid()) {
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(r, radius, radius);
        return;
    }
    p.setPen(QPen(border, 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// The focus ring: 2 pixels just inside the face's border.
void FocusRing(QPainter& p, QRectF face, qreal radius)
{
    p.setPen(QPen(C(P.AccentRing), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(face.adjusted(2, 2, -2, -2), radius - 1, radius - 1);
}

// ---- Common controls ---------------------------------------------------------------------------

// The state names of the buttons, as the design's button_state_ids below names them.
const char* const kButtonStates[] = {"Up", "Focus", "High", "Press", "Down", "Dis"};

TLookPart Fonts()
{
    TLookPart part;
    part.Comment = "fonts: Arial, at least 9 points";
    part.Styles = {
        {"font", "Standard", {{"name", "Arial"}, {"size", "10"}, {"color", P.Text}}},
        {"font", "Header", {{"master", "Standard"}, {"size", "16"}, {"bold", "true"}, {"color", P.TextStrong}}},
        {"font", "Title", {{"master", "Standard"}, {"size", "12"}, {"bold", "true"}, {"color", P.TextStrong}}},
        {"font", "Small", {{"master", "Standard"}, {"size", "9"}, {"color", P.TextMuted}}},
        {"font", "Muted", {{"master", "Standard"}, {"color", P.TextMuted}}},
        {"font", "Disabled", {{"master", "Standard"}, {"color", P.TextDisabled}}},
        {"font", "Link", {{"master", "Standard"}, {"underline", "true"}, {"color", P.AccentPressed}}},
        {"font", "ButtonText", {{"master", "Standard"}, {"bold", "true"}, {"color", P.TextOnAccent}}},
        {"font", "ButtonTextDis", {{"master", "ButtonText"}, {"color", P.TextDisabled}}},
        {"font", "ButtonTextDark", {{"master", "Standard"}, {"bold", "true"}, {"color", P.Text}}},
        {"font", "ButtonTextDarkDis", {{"master", "ButtonTextDark"}, {"color", P.TextDisabled}}},
        {"font", "TabText", {{"master", "ButtonTextDark"}, {"size", "9"}}},
        {"font", "TabTextDis", {{"master", "TabText"}, {"color", P.TextDisabled}}},
    };
    return part;
}

// Buttons: 32 pixels high (the picture's height is the button's), ends of 12 pixels kept, the
// 4-pixel middle stretched. The background borders name the kept ends (without them a short
// caption stretches the whole picture).
//
// Only the unscaled ends of a skin picture are blended with their alpha; stretched and tiled
// parts (a button's middle, a panel's edges, splitters, bars) are drawn from the picture made
// opaque on white. So those parts are fully opaque here: a face fills its picture's height,
// and pictures of controls that sit on the window surface carry that surface as backdrop.
constexpr int kButtonHeight = 8 * kGrid;
constexpr int kButtonEnd = 3 * kGrid;
constexpr int kButtonPictureWidth = 2 * kButtonEnd + kGrid;
constexpr qreal kRadius = 4;
// The width the form layouts assume for a button that grows to the left.
constexpr int kLayoutButtonWidth = 80;

struct TButtonColours {
    const char* Fill;
    const char* Border;
};

// The face colours of one button family by state (kButtonStates order).
TPicture ButtonPicture(const std::string& family, const char* state, TButtonColours colours, bool ring, bool inset)
{
    TPicture picture;
    picture.Name = "Skins\\Buttons\\" + std::string(state) + "\\" + family + ".png";
    picture.Width = kButtonPictureWidth;
    picture.Height = kButtonHeight;
    picture.Draw = [colours, ring, inset](QPainter& p, QSize size) {
        const QRectF face(0, 0, size.width(), size.height());
        Face(p, face, kRadius, C(colours.Fill), C(colours.Border));
        if (ring)
            FocusRing(p, face, kRadius);
        if (inset) {
            // Held down: a shade along the top edge inside the face.
            QColor shade(0, 0, 0, 40);
            p.setPen(QPen(shade, 1));
            p.drawLine(QPointF(face.left() + 2, face.top() + 1.5), QPointF(face.right() - 2, face.top() + 1.5));
        }
    };
    return picture;
}

// The help icon of the navigation buttons, 16 pixels, in the colour of the state.
TPicture HelpIcon(const char* state, const char* colour)
{
    TPicture picture;
    picture.Name = "Skins\\Nav\\Help_" + std::string(state) + ".png";
    picture.Width = 4 * kGrid;
    picture.Height = 4 * kGrid;
    picture.Draw = [colour](QPainter& p, QSize) {
        const QColor ink = C(colour);
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.25, 1.25, 13.5, 13.5));
        QPainterPath mark;
        mark.moveTo(5.75, 6.25);
        mark.cubicTo(5.75, 3.5, 10.25, 3.5, 10.25, 6.25);
        mark.cubicTo(10.25, 7.75, 8, 7.75, 8, 9.75);
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(mark);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(8, 11.75), 1, 1);
    };
    return picture;
}

TLookPart Buttons()
{
    TLookPart part;
    part.Comment = "buttons: Skins\\Buttons\\<state>\\<family>.png; Green is the accent button, Grey the plain one";
    part.Styles = {
        {"button",
         "Green",
         {{"image_id_mask", "Skins\\Buttons\\%s\\Green.png"},
          {"back_painting", "alphaparent"},
          {"border_top", N(kGrid)},
          {"border_right", N(kButtonEnd)},
          {"border_bottom", N(kGrid)},
          {"border_left", N(kButtonEnd)},
          {"bg_border_right", N(kButtonEnd)},
          {"bg_border_left", N(kButtonEnd)},
          {"buffer_method", "buffer"},
          {"center_drawing", "image"},
          {"inner_spacing", N(2 * kGrid)},
          {"minimum_width", N(20 * kGrid)},
          {"minimum_height", N(kButtonHeight)},
          {"dyn_resize_direction", "right"},
          {"cursor", "handpoint"},
          {"font", "ButtonText"},
          {"font_dis", "ButtonTextDis"}}},
        {"button",
         "Grey",
         {{"master", "Green"},
          {"image_id_mask", "Skins\\Buttons\\%s\\Grey.png"},
          {"font", "ButtonTextDark"},
          {"font_dis", "ButtonTextDarkDis"}}},
        // For buttons anchored at the right: they grow to the left, keeping the right edge.
        {"button", "GreenRight", {{"master", "Green"}, {"dyn_resize_direction", "left"}}},
        {"button", "Standard", {{"master", "Grey"}}},
        {"button",
         "NavIcon",
         {{"master", "Grey"},
          {"border_right", N(2 * kGrid)},
          {"border_left", N(2 * kGrid)},
          {"bg_border_right", N(2 * kGrid)},
          {"bg_border_left", N(2 * kGrid)},
          {"indiv_path", "Skins\\Nav\\%s_%s.png"},
          {"minimum_width", N(kButtonHeight)},
          {"indiv_image_usage", "iconleft"},
          {"fill_space", "center"}}},
        // A row of tabs shares a narrow column: a smaller caption, closer to the kept ends.
        {"button",
         "Tab",
         {{"master", "Grey"},
          {"border_right", N(kGrid + 2)},
          {"border_left", N(kGrid + 2)},
          {"minimum_width", N(10 * kGrid)},
          {"font", "TabText"},
          {"font_dis", "TabTextDis"}}},
    };
    const TButtonColours green[] = {
        {P.Accent, P.AccentEdge},        // Up
        {P.Accent, P.AccentEdge},        // Focus
        {P.AccentHover, P.Accent},       // High
        {P.AccentPressed, P.AccentPressed}, // Press
        {P.AccentDown, P.AccentPressed}, // Down
        {P.LineSoft, P.Line},            // Dis
    };
    const TButtonColours grey[] = {
        {P.Surface, P.Line},         // Up
        {P.Surface, P.Accent},       // Focus
        {P.Window, P.LineStrong},    // High
        {P.Raised, P.LineStrong},    // Press
        {P.AccentTint, P.Accent},    // Down
        {P.Window, P.LineSoft},      // Dis
    };
    for (int i = 0; i < 6; ++i) {
        const std::string state = kButtonStates[i];
        part.Pictures.push_back(ButtonPicture("Green", kButtonStates[i], green[i], state == "Focus",
                                              state == "Press" || state == "Down"));
        part.Pictures.push_back(ButtonPicture("Grey", kButtonStates[i], grey[i], state == "Focus",
                                              state == "Press" || state == "Down"));
    }
    const char* const iconColours[] = {P.TextMuted, P.Accent, P.Accent, P.AccentPressed, P.AccentPressed, P.TextDisabled};
    for (int i = 0; i < 6; ++i)
        part.Pictures.push_back(HelpIcon(kButtonStates[i], iconColours[i]));
    return part;
}

TLookPart Labels()
{
    TLookPart part;
    part.Comment = "labels";
    part.Styles = {
        {"label", "Standard", {{"font", "Standard"}, {"font_dis", "Disabled"}}},
        {"label", "PageTitle", {{"transparent", "true"}, {"align", "left"}, {"font", "Header"}}},
        {"label", "PageHint", {{"transparent", "true"}, {"align", "left"}, {"font", "Muted"}, {"font_dis", "Disabled"}}},
        {"label", "Hint", {{"color", P.AccentTint}, {"transparent", "false"}, {"align", "center"}, {"font", "Standard"}}},
        {"label", "Link", {{"font", "Link"}, {"font_dis", "Disabled"}}},
        {"label", "TitleBar", {{"color", P.Raised}, {"transparent", "false"}, {"align", "left"}, {"font", "Title"}}},
        {"label", "BG01_Text", {{"transparent", "true"}, {"align", "left"}, {"font", "Small"}}},
    };
    return part;
}

// The page: a title band of 40 pixels over the window surface, an accent mark at the title.
constexpr int kPageBand = 10 * kGrid;
constexpr int kPageEdge = 2 * kGrid;

TLookPart Panels()
{
    TLookPart part;
    part.Comment = "panels";
    part.Styles = {
        {"panel",
         "Page",
         {{"back_image_id", "Skins\\Panels\\Page.png"},
          {"fill_style", "image"},
          {"color", P.Window},
          {"border_top", N(kPageBand)},
          {"border_right", N(kPageEdge)},
          {"border_bottom", N(kPageEdge)},
          {"border_left", N(kPageEdge)},
          {"fill_mode_x", "Stretch"},
          {"fill_mode_y", "TileLeftTop"}}},
        {"panel", "Box", {{"buffer_method", "buffer"}, {"color", P.Raised}}},
        {"panel", "Standard", {{"color", P.Window}}},
        {"panel",
         "PopupFrame",
         {{"back_image_id", "Skins\\Panels\\Frame.png"},
          {"color", P.Surface},
          {"border_top", "1"},
          {"border_right", "1"},
          {"border_bottom", "1"},
          {"border_left", "1"},
          {"client_border_top", N(2 * kGrid)},
          {"client_border_right", N(2 * kGrid)},
          {"client_border_bottom", N(2 * kGrid)},
          {"client_border_left", N(2 * kGrid)}}},
        {"panel", "PopupFrameTitle", {{"master", "Box"}, {"color", P.Raised}}},
    };
    part.Pictures.push_back({"Skins\\Panels\\Page.png", 3 * kPageEdge, kPageBand + 2 * kPageEdge, [](QPainter& p, QSize s) {
                                 p.fillRect(QRect(0, 0, s.width(), s.height()), C(P.Window));
                                 p.fillRect(QRect(0, 0, s.width(), kPageBand - 1), C(P.Header));
                                 p.fillRect(QRect(0, kPageBand - 1, s.width(), 1), C(P.Line));
                                 // the accent mark beside the page title
                                 p.fillRect(QRect(0, 3 * kGrid, 1 * kGrid, 4 * kGrid), C(P.Accent));
                             }});
    part.Pictures.push_back({"Skins\\Panels\\Frame.png", 3, 3, [](QPainter& p, QSize s) {
                                 p.fillRect(QRect(0, 0, s.width(), s.height()), C(P.Line));
                                 p.fillRect(QRect(1, 1, s.width() - 2, s.height() - 2), C(P.Surface));
                             }});
    return part;
}

TLookPart Bars()
{
    TLookPart part;
    part.Comment = "splitters and progress bars";
    part.Styles = {
        {"splitter",
         "Standard",
         {{"back_image_id", "Skins\\Splitter\\Vertical.png"},
          {"fill_style", "image"},
          {"position", "vertical"},
          {"color", P.LineSoft},
          {"center_size", N(6 * kGrid)},
          {"size", N(2 * kGrid)}}},
        {"progress",
         "Upload",
         {{"fill_mode", "Stretch"},
          {"center_width", "1"},
          {"back_image_id", "Skins\\Progress\\Back.png"},
          {"fore_image_id", "Skins\\Progress\\Fore.png"}}},
        {"progress", "Standard", {{"master", "Upload"}}},
    };
    // A hairline along the splitter, a grip in the middle.
    part.Pictures.push_back({"Skins\\Splitter\\Vertical.png", 2 * kGrid, 12 * kGrid, [](QPainter& p, QSize s) {
                                 p.fillRect(QRect(0, 0, s.width(), s.height()), C(P.Window));
                                 p.fillRect(QRect(3, 0, 2, s.height()), C(P.LineSoft));
                                 p.setRenderHint(QPainter::Antialiasing);
                                 Face(p, QRectF(2, 3 * kGrid + 2, 4, 6 * kGrid - 4), 2, C(P.LineStrong), QColor());
                             }});
    // Flat bars with square ends: they show on any surface.
    auto bar = [](const char* fill) {
        return [fill](QPainter& p, QSize s) { p.fillRect(QRect(0, 0, s.width(), s.height()), C(fill)); };
    };
    part.Pictures.push_back({"Skins\\Progress\\Back.png", 2 * kGrid + 1, 2 * kGrid, bar(P.LineSoft)});
    part.Pictures.push_back({"Skins\\Progress\\Fore.png", 2 * kGrid + 1, 2 * kGrid, bar(P.Accent)});
    return part;
}

// Sliders: a track panel 24 pixels high with a 4-pixel groove (on the window surface), and a
// round thumb button with the six state pictures.
constexpr int kSliderHeight = 6 * kGrid;
constexpr int kThumbWidth = 5 * kGrid;

TPicture ThumbPicture(const char* state, TButtonColours colours, bool ring)
{
    TPicture picture;
    picture.Name = "Skins\\Slider\\" + std::string(state) + "\\Thumb.png";
    picture.Width = kThumbWidth;
    picture.Height = kSliderHeight;
    picture.Draw = [colours, ring](QPainter& p, QSize s) {
        const QPointF centre(s.width() / 2.0, s.height() / 2.0);
        if (ring) {
            p.setPen(QPen(C(P.AccentRing), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(centre, 9, 9);
        }
        p.setPen(QPen(C(colours.Border), 1));
        p.setBrush(C(colours.Fill));
        p.drawEllipse(centre, 7.5, 7.5);
    };
    return picture;
}

TLookPart Sliders()
{
    TLookPart part;
    part.Comment = "sliders: the track panel and the thumb button";
    part.Styles = {
        {"button",
         "SliderThumb",
         {{"image_id_mask", "Skins\\Slider\\%s\\Thumb.png"},
          {"back_painting", "alphaparent"},
          {"border_right", N(kThumbWidth / 2)},
          {"border_left", N(kThumbWidth / 2)},
          {"bg_border_right", N(kThumbWidth / 2)},
          {"bg_border_left", N(kThumbWidth / 2)},
          {"buffer_method", "buffer"},
          {"center_drawing", "image"},
          {"minimum_width", N(kThumbWidth)},
          {"minimum_height", N(kSliderHeight)},
          {"dyn_resize_direction", "none"},
          {"cursor", "handpoint"},
          {"use_caption", "ignore"}}},
        {"panel",
         "SliderTrack",
         {{"back_image_id", "Skins\\Slider\\Track.png"},
          {"border_top", N(kSliderHeight / 2)},
          {"border_right", N(2 * kGrid)},
          {"border_bottom", N(kSliderHeight / 2)},
          {"border_left", N(2 * kGrid)},
          {"client_border_top", "0"},
          {"client_border_right", "0"},
          {"client_border_bottom", "0"},
          {"client_border_left", "0"}}},
    };
    const TButtonColours thumb[] = {
        {P.Surface, P.LineStrong},      // Up
        {P.Surface, P.Accent},          // Focus
        {P.Surface, P.Accent},          // High
        {P.AccentTint, P.AccentPressed}, // Press
        {P.Accent, P.AccentPressed},    // Down
        {P.Window, P.LineSoft},         // Dis
    };
    for (int i = 0; i < 6; ++i)
        part.Pictures.push_back(ThumbPicture(kButtonStates[i], thumb[i], std::string(kButtonStates[i]) == "Focus"));
    // The groove stays neutral; the thumb carries the state colours.
    part.Pictures.push_back({"Skins\\Slider\\Track.png", 4 * kGrid + 1, kSliderHeight, [](QPainter& p, QSize s) {
                                 p.fillRect(QRect(0, 0, s.width(), s.height()), C(P.Window));
                                 Face(p, QRectF(kGrid, s.height() / 2.0 - 2, s.width() - 2 * kGrid, 4), 2,
                                      C(P.LineSoft), QColor());
                             }});
    return part;
}

TLookPart Tables()
{
    TLookPart part;
    part.Comment = "a two-column form grid: captions left, fields right";
    part.Styles = {{"table",
                    "Standard",
                    {{"bordertop", N(2 * kGrid)},
                     {"borderright", N(2 * kGrid)},
                     {"borderbottom", N(2 * kGrid)},
                     {"borderleft", N(2 * kGrid)},
                     {"spacingx", N(2 * kGrid)},
                     {"spacingy", N(kGrid)},
                     {"valign", "center"}},
                    {R"(<tr><td control="CaptionLabel" style="Standard" align="left"/><td control="ValueEdit" min_x="120"/></tr>)"}}};
    return part;
}

TLookPart TextAndListControls()
{
    TLookPart part;
    part.Comment = "text, list and tree controls";
    const TAttrs fonts = {{"font", "Standard"}, {"font_dis", "Disabled"}};
    part.Styles = {
        {"list_box",
         "Standard",
         {{"bg_color", P.Surface},
          {"bg_color_change", P.Window},
          {"bg_color_active", P.Accent},
          {"font_color", P.Text},
          {"font_color_active", P.TextOnAccent}}},
        {"combo_box", "Standard", fonts},
        {"check_box", "Standard", fonts},
        {"radio_button", "Standard", fonts},
        {"edit", "Standard", fonts},
        {"memo", "Standard", fonts},
        {"tree_view", "Standard", {{"font", "Standard"}}},
        {"check_list_box", "Standard", {{"font", "Standard"}}},
    };
    return part;
}

TLookPart Views()
{
    TLookPart part;
    part.Comment = "views and gauges";
    part.Styles = {
        {"area_thumb_view", "Standard", {{"font", "Small"}}},
        {"html_viewer",
         "Standard",
         {{"font", "Standard"},
          {"bg_color", P.Surface},
          {"hot_spot_color", P.Accent},
          {"over_link_color", P.AccentPressed},
          {"visited_link_color", P.Accent}}},
        {"photobook_gauge",
         "Standard",
         {{"font", "Small"},
          {"border_color", P.Line},
          {"min_label_color", P.Accent},
          {"label_color", P.Text},
          {"label_disabled_color", P.TextDisabled},
          {"value_label_mode", "according_to_price_marks"},
          {"gauge_image_id", "Skins\\Gauge\\Bar.png"},
          {"gauge_mark_image_id", "Skins\\Gauge\\Mark.png"}}},
        {"imageview",
         "Standard",
         {{"font", "Small"},
          {"header_font", "Title"},
          {"bg_color", P.Window},
          {"frame_color", P.Line},
          {"selection_frame_color", P.Accent},
          {"focus_frame_color", P.AccentPressed},
          {"focus_frame_pen_style", "dot"},
          {"selection_rect_fill_color", P.AccentTint},
          {"selection_rect_border_color", P.Accent},
          {"shadow_color", "#C0C4CA"},
          {"shadow_offset_x", "3"},
          {"shadow_offset_y", "3"},
          {"shadow_blur", "2.5"},
          {"image_spacing_x", N(4 * kGrid)},
          {"image_spacing_y", N(4 * kGrid)},
          {"header_align", "left"}}},
    };
    return part;
}

TLookPart ProductDesigner()
{
    TLookPart part;
    part.Comment = "the product editor's designer, one style per kind of product";
    part.Styles = {
        {"product_designer",
         "Product",
         {{"font", "Small"},
          {"corner_color", P.Accent},
          {"label_area_color", P.Window},
          {"picture_area_color", "#E6E8EB"},
          {"page_area_color", "#C8CCD2"}}},
        {"product_designer", "PhotoBook", {{"master", "Product"}}},
        {"product_designer", "Calendar", {{"master", "Product"}, {"label_area_color", P.AccentTint}}},
    };
    return part;
}

// ---- Pages -------------------------------------------------------------------------------------

TLookPart MainFormPage()
{
    TLookPart part;
    part.Comment = "the main window";
    // A button row 12 pixels below the top; the help button 12 pixels from the right. Buttons
    // size themselves to their caption and picture, so no width or height is stored.
    part.Forms = {{"TMainForm",
                   {{"width", "1024"}, {"height", "720"}},
                   {{"InsertProductButton",
                     {{"left", N(4 * kGrid)},
                      {"top", N(3 * kGrid)},
                      {"style", "Green"},
                      {"anchors", "TL"},
                      {"LRTB", "2"}}},
                    {"HelpButton",
                     {{"left", N(kButtonHeight + 3 * kGrid)},
                      {"top", N(3 * kGrid)},
                      {"style", "NavIcon"},
                      {"anchors", "TR"},
                      {"IndivImageID", "Help"},
                      {"LRTB", "2"}}}}}};
    return part;
}

// The XNF pages: the navigation bar strip of the main window, product cards, and the product
// information that opens over a card.
constexpr int kCardEdge = kGrid;
// The information card's soft shadow: wider below, where the light falls.
constexpr int kShadowSide = kGrid;
constexpr int kShadowTop = 2;
constexpr int kShadowBottom = 6;
constexpr int kOverlayEdge = 2 * kGrid;

// The icons of the navigation bar's places, 16 pixels, one picture per button state in the
// colour of that state (white on the pressed bar button of the place shown).
TPicture NavigationIcon(const std::string& name, const char* state, const char* colour)
{
    TPicture picture;
    picture.Name = "Skins\\Nav\\" + name + "_" + state + ".png";
    picture.Width = 4 * kGrid;
    picture.Height = 4 * kGrid;
    picture.Draw = [name, colour](QPainter& p, QSize) {
        const QColor ink = C(colour);
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        if (name == "Home") {
            p.drawPolyline(QPolygonF({QPointF(1.5, 8), QPointF(8, 2), QPointF(14.5, 8)}));
            p.drawPolyline(QPolygonF({QPointF(3.75, 6.5), QPointF(3.75, 14.25), QPointF(12.25, 14.25), QPointF(12.25, 6.5)}));
            p.drawRect(QRectF(6.75, 10, 2.5, 4.25));
        } else if (name == "Prints") {
            p.drawRect(QRectF(4.75, 1.75, 9.5, 8));
            p.setBrush(C(P.Surface));
            p.drawRect(QRectF(1.75, 5.75, 9.5, 8.5));
            p.drawPolyline(QPolygonF({QPointF(2.5, 13), QPointF(5.5, 9.5), QPointF(7.5, 11.5), QPointF(8.75, 10.25),
                                      QPointF(10.5, 12.5)}));
        } else if (name == "PhotoBook") {
            QPainterPath book;
            book.moveTo(8, 4);
            book.cubicTo(6, 2.5, 3.5, 2.5, 1.5, 3.25);
            book.lineTo(1.5, 13.5);
            book.cubicTo(3.5, 12.75, 6, 12.75, 8, 14.25);
            book.cubicTo(10, 12.75, 12.5, 12.75, 14.5, 13.5);
            book.lineTo(14.5, 3.25);
            book.cubicTo(12.5, 2.5, 10, 2.5, 8, 4);
            book.lineTo(8, 14.25);
            p.drawPath(book);
        } else if (name == "Organize") {
            p.drawPolygon(QPolygonF({QPointF(1.5, 3.25), QPointF(6, 3.25), QPointF(7.5, 5), QPointF(14.5, 5),
                                     QPointF(14.5, 13.5), QPointF(1.5, 13.5)}));
            p.drawLine(QPointF(1.5, 7.25), QPointF(14.5, 7.25));
        } else if (name == "Prices") {
            p.drawPolygon(QPolygonF({QPointF(8.5, 1.75), QPointF(14.25, 1.75), QPointF(14.25, 7.5), QPointF(7.5, 14.25),
                                     QPointF(1.75, 8.5)}));
            p.drawEllipse(QPointF(11.25, 4.75), 1.1, 1.1);
        } else if (name == "Order") {
            p.drawPolyline(QPolygonF({QPointF(1, 2.25), QPointF(3.25, 2.25), QPointF(5, 10.25), QPointF(13, 10.25),
                                      QPointF(14.5, 4.75), QPointF(4, 4.75)}));
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawEllipse(QPointF(6, 13.25), 1.4, 1.4);
            p.drawEllipse(QPointF(12, 13.25), 1.4, 1.4);
        } else if (name == "Settings") {
            p.drawEllipse(QPointF(8, 8), 2.25, 2.25);
            for (int i = 0; i < 8; ++i) {
                const qreal a = i * M_PI / 4;
                p.drawLine(QPointF(8 + 4.5 * std::cos(a), 8 + 4.5 * std::sin(a)),
                           QPointF(8 + 6.5 * std::cos(a), 8 + 6.5 * std::sin(a)));
            }
            p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
        }
    };
    return picture;
}

// The start page's product pictures, one per product card: small drawings of a print, a photo
// book, a calendar and a canvas, each showing the demo photos' landscape (sky, sun and hill).
constexpr int kStartPictureWidth = 22 * kGrid;
constexpr int kStartPictureHeight = 18 * kGrid;

void Landscape(QPainter& p, const QRectF& r)
{
    p.save();
    p.setClipRect(r);
    p.setPen(Qt::NoPen);
    p.fillRect(r, QColor("#8EC5E8"));
    p.setBrush(QColor("#F6C945"));
    p.drawEllipse(QPointF(r.left() + r.width() * 0.72, r.top() + r.height() * 0.3), r.height() * 0.14, r.height() * 0.14);
    QPainterPath hill;
    hill.moveTo(r.left(), r.top() + r.height() * 0.68);
    hill.cubicTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.45, r.left() + r.width() * 0.6,
                 r.top() + r.height() * 0.8, r.right(), r.top() + r.height() * 0.6);
    hill.lineTo(r.right(), r.bottom());
    hill.lineTo(r.left(), r.bottom());
    hill.closeSubpath();
    p.setBrush(QColor("#5B9B4A"));
    p.drawPath(hill);
    p.restore();
}

// A white photo print with a border and a soft edge, turned by the angle (degrees).
void Print(QPainter& p, const QPointF& centre, qreal width, qreal height, qreal angle)
{
    p.save();
    p.translate(centre);
    p.rotate(angle);
    const QRectF paper(-width / 2, -height / 2, width, height);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawRect(paper.translated(1, 1.5));
    p.setPen(QPen(C(P.Line), 1));
    p.setBrush(C(P.Surface));
    p.drawRect(paper);
    Landscape(p, paper.adjusted(3, 3, -3, -3));
    p.restore();
}

TPicture StartPicture(const std::string& name, std::function<void(QPainter&, qreal, qreal)> draw)
{
    return {"Skins\\Start\\" + name + ".png", kStartPictureWidth, kStartPictureHeight,
            [draw](QPainter& p, QSize s) { draw(p, qreal(s.width()), qreal(s.height())); }};
}

std::vector<TPicture> StartPictures()
{
    std::vector<TPicture> pictures;
    pictures.push_back(StartPicture("Prints", [](QPainter& p, qreal w, qreal h) {
        Print(p, QPointF(w * 0.42, h * 0.5), 50, 38, -8);
        Print(p, QPointF(w * 0.6, h * 0.52), 50, 38, 6);
    }));
    pictures.push_back(StartPicture("PhotoBook", [](QPainter& p, qreal w, qreal h) {
        // An open book: two pages on a dark cover, a photo on each page.
        const QRectF cover(w * 0.06, h * 0.16, w * 0.88, h * 0.7);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 30));
        p.drawRoundedRect(cover.translated(1, 2), 3, 3);
        p.setBrush(C(P.AccentPressed));
        p.drawRoundedRect(cover, 3, 3);
        const QRectF left(cover.left() + 3, cover.top() + 3, cover.width() / 2 - 4, cover.height() - 6);
        const QRectF right(cover.center().x() + 1, cover.top() + 3, cover.width() / 2 - 4, cover.height() - 6);
        for (const QRectF& page : {left, right}) {
            p.setPen(QPen(C(P.Line), 1));
            p.setBrush(C(P.Surface));
            p.drawRect(page);
        }
        Landscape(p, left.adjusted(5, 6, -5, -12));
        Landscape(p, right.adjusted(5, 6, -5, -12));
        p.setPen(QPen(QColor(0, 0, 0, 50), 1));
        p.drawLine(QPointF(cover.center().x(), cover.top() + 3), QPointF(cover.center().x(), cover.bottom() - 3));
    }));
    pictures.push_back(StartPicture("Calendar", [](QPainter& p, qreal w, qreal h) {
        // A wall calendar: a photo above the month's grid, held by a spiral.
        const QRectF sheet(w * 0.24, h * 0.1, w * 0.52, h * 0.84);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 30));
        p.drawRect(sheet.translated(1, 2));
        p.setPen(QPen(C(P.Line), 1));
        p.setBrush(C(P.Surface));
        p.drawRect(sheet);
        Landscape(p, QRectF(sheet.left() + 4, sheet.top() + 6, sheet.width() - 8, sheet.height() * 0.48));
        p.setPen(Qt::NoPen);
        p.setBrush(C(P.LineStrong));
        const qreal top = sheet.top() + sheet.height() * 0.62;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 6; ++column)
                p.drawRect(QRectF(sheet.left() + 5 + column * (sheet.width() - 10) / 6, top + row * 5, 3.5, 2.5));
        p.setPen(QPen(C(P.TextMuted), 1.25));
        for (int ring = 0; ring < 5; ++ring) {
            const qreal x = sheet.left() + 6 + ring * (sheet.width() - 12) / 4;
            p.drawLine(QPointF(x, sheet.top() - 2), QPointF(x, sheet.top() + 3));
        }
    }));
    pictures.push_back(StartPicture("WallPicture", [](QPainter& p, qreal w, qreal h) {
        // A canvas on its stretcher, seen slightly from the side: the picture wraps its edge.
        const QRectF front(w * 0.14, h * 0.12, w * 0.66, h * 0.72);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 35));
        p.drawRect(front.translated(3, 3));
        QPolygonF side({front.topRight(), front.topRight() + QPointF(6, 3), front.bottomRight() + QPointF(6, -1),
                        front.bottomRight()});
        p.setBrush(QColor("#4A7F3C"));
        p.drawPolygon(side);
        Landscape(p, front);
        p.setPen(QPen(QColor(0, 0, 0, 40), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(front);
    }));
    pictures.push_back(StartPicture("DVDShow", [](QPainter& p, qreal w, qreal h) {
        // A disc whose label shows the landscape, before a screen that plays the show.
        const QRectF screen(w * 0.3, h * 0.14, w * 0.64, h * 0.56);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 30));
        p.drawRoundedRect(screen.translated(1, 2), 2, 2);
        p.setBrush(C(P.TextStrong));
        p.drawRoundedRect(screen, 2, 2);
        Landscape(p, screen.adjusted(3, 3, -3, -3));
        p.setBrush(QColor(255, 255, 255, 210));
        const QPointF play(screen.center().x() + screen.width() * 0.12, screen.center().y());
        p.drawPolygon(QPolygonF({play + QPointF(-4, -5), play + QPointF(5, 0), play + QPointF(-4, 5)}));
        const qreal radius = h * 0.3;
        const QPointF centre(w * 0.3, h * 0.62);
        p.setBrush(QColor(0, 0, 0, 30));
        p.drawEllipse(centre + QPointF(1, 1.5), radius, radius);
        p.setPen(QPen(C(P.Line), 1));
        p.setBrush(C(P.Surface));
        p.drawEllipse(centre, radius, radius);
        QPainterPath label;
        label.addEllipse(centre, radius - 3, radius - 3);
        p.save();
        p.setClipPath(label);
        Landscape(p, QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
        p.restore();
        p.setBrush(C(P.Surface));
        p.drawEllipse(centre, radius * 0.22, radius * 0.22);
        p.setBrush(C(P.Window));
        p.drawEllipse(centre, radius * 0.09, radius * 0.09);
    }));
    return pictures;
}

// The photo book wizard's first and last pages: a large open book under their few lines, a
// laid-out spread of the demo photos' landscape (two photos on the left page, one on the right).
TPicture WizardBookPicture()
{
    return {"Skins\\Wizard\\Book.png", 112 * kGrid, 64 * kGrid, [](QPainter& p, QSize s) {
                const qreal w = s.width(), h = s.height();
                const QRectF cover(w * 0.08, h * 0.1, w * 0.84, h * 0.8);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                for (int ring = 6; ring >= 1; --ring) {
                    p.setBrush(QColor(0, 0, 0, 6));
                    p.drawRoundedRect(cover.adjusted(-ring, -ring / 2.0, ring, ring + 3), 6 + ring, 6 + ring);
                }
                p.setBrush(C(P.AccentPressed));
                p.drawRoundedRect(cover, 6, 6);
                const qreal edge = 8;
                const QRectF left(cover.left() + edge, cover.top() + edge, cover.width() / 2 - edge, cover.height() - 2 * edge);
                const QRectF right(cover.center().x(), cover.top() + edge, cover.width() / 2 - edge, cover.height() - 2 * edge);
                for (const QRectF& page : {left, right}) {
                    p.setPen(QPen(C(P.Line), 1));
                    p.setBrush(C(P.Surface));
                    p.drawRect(page);
                }
                const qreal margin = 16;
                const QRectF leftArea = left.adjusted(margin, margin, -margin, -margin);
                const qreal half = (leftArea.height() - margin / 2) / 2;
                for (const QRectF& photo : {QRectF(leftArea.left(), leftArea.top(), leftArea.width(), half),
                                            QRectF(leftArea.left(), leftArea.bottom() - half, leftArea.width(), half)})
                    Landscape(p, photo);
                Landscape(p, right.adjusted(margin, margin, -margin, -margin * 2.5));
                // A caption line under the right page's photo.
                p.setPen(Qt::NoPen);
                p.setBrush(C(P.LineStrong));
                p.drawRoundedRect(QRectF(right.center().x() - right.width() * 0.2, right.bottom() - margin * 1.6,
                                         right.width() * 0.4, 4),
                                  2, 2);
                // The fold: a soft shade on both sides of the middle.
                QLinearGradient fold(QPointF(cover.center().x() - 14, 0), QPointF(cover.center().x() + 14, 0));
                fold.setColorAt(0, QColor(0, 0, 0, 0));
                fold.setColorAt(0.5, QColor(0, 0, 0, 45));
                fold.setColorAt(1, QColor(0, 0, 0, 0));
                p.fillRect(QRectF(cover.center().x() - 14, left.top(), 28, left.height()), fold);
            }};
}

TLookPart XnfPages()
{
    TLookPart part;
    part.Comment = "the XNF pages: navigation bar, product cards, product information";
    part.Styles = {
        {"font", "ProductTitle", {{"master", "Standard"}, {"bold", "true"}, {"color", P.TextStrong}}},
        {"label", "ProductTitle", {{"transparent", "true"}, {"align", "left"}, {"font", "ProductTitle"}}},
        // The buttons of the navigation bar: plain, all of one width so the bar has even gaps,
        // each with the icon of its place; the place shown is the one solid accent button.
        {"button",
         "NavButton",
         {{"master", "Grey"},
          {"image_id_mask", "Skins\\Buttons\\%s\\Nav.png"},
          {"minimum_width", N(30 * kGrid)},
          {"indiv_path", "Skins\\Nav\\%s_%s.png"},
          {"indiv_image_usage", "iconleft"},
          {"fill_space", "center"},
          {"font_down", "ButtonText"}}},
        // A light strip with a hairline below, as high as the bar (83 pixels).
        {"panel",
         "AppNavigation",
         {{"back_image_id", "Skins\\Panels\\Navigation.png"},
          {"fill_style", "image"},
          {"color", P.Header},
          {"border_top", "0"},
          {"border_right", "0"},
          {"border_bottom", "1"},
          {"border_left", "0"},
          {"client_border_bottom", "1"}}},
        // A white card with a 1-pixel border and rounded corners on the page surface. Panels
        // have no hover state, so the card keeps one look.
        {"panel",
         "ProductPanel",
         {{"back_image_id", "Skins\\Panels\\Card.png"},
          {"color", P.Surface},
          {"border_top", N(kCardEdge)},
          {"border_right", N(kCardEdge)},
          {"border_bottom", N(kCardEdge)},
          {"border_left", N(kCardEdge)},
          {"client_border_top", "0"},
          {"client_border_right", "0"},
          {"client_border_bottom", "0"},
          {"client_border_left", "0"}}},
        // The product information: a white card with a border and a soft shadow, over a
        // product card; its HTML sits a grid step inside the border.
        {"panel",
         "XNFOverlay",
         {{"back_image_id", "Skins\\Panels\\Overlay.png"},
          {"color", P.Surface},
          {"border_top", N(kOverlayEdge)},
          {"border_right", N(kOverlayEdge)},
          {"border_bottom", N(kOverlayEdge)},
          {"border_left", N(kOverlayEdge)},
          {"client_border_top", N(kShadowTop + 1 + kGrid)},
          {"client_border_right", N(kShadowSide + 1 + kGrid)},
          {"client_border_bottom", N(kShadowBottom + 1 + kGrid)},
          {"client_border_left", N(kShadowSide + 1 + kGrid)}}},
        {"html_viewer",
         "ProductInfo",
         {{"font", "Standard"},
          {"bg_color", P.Surface},
          {"hot_spot_color", P.Accent},
          {"over_link_color", P.AccentPressed},
          {"visited_link_color", P.Accent}}},
    };
    const TButtonColours navigation[] = {
        {P.Surface, P.Line},          // Up
        {P.Surface, P.Accent},        // Focus
        {P.Window, P.LineStrong},     // High
        {P.Raised, P.LineStrong},     // Press
        {P.Accent, P.AccentPressed},  // Down: the place shown
        {P.Window, P.LineSoft},       // Dis
    };
    const char* const inks[] = {P.Text, P.Accent, P.Accent, P.AccentPressed, P.TextOnAccent, P.TextDisabled};
    for (int i = 0; i < 6; ++i) {
        const std::string state = kButtonStates[i];
        part.Pictures.push_back(ButtonPicture("Nav", kButtonStates[i], navigation[i], state == "Focus", state == "Press"));
        for (const char* icon : {"Home", "Prints", "PhotoBook", "Organize", "Prices", "Order", "Settings"})
            part.Pictures.push_back(NavigationIcon(icon, kButtonStates[i], inks[i]));
    }
    for (TPicture& picture : StartPictures())
        part.Pictures.push_back(std::move(picture));
    part.Pictures.push_back(WizardBookPicture());
    part.Pictures.push_back({"Skins\\Panels\\Navigation.png", kGrid, kGrid, [](QPainter& p, QSize s) {
                                 p.fillRect(QRect(0, 0, s.width(), s.height()), C(P.Header));
                                 p.fillRect(QRect(0, s.height() - 1, s.width(), 1), C(P.Line));
                             }});
    part.Pictures.push_back({"Skins\\Panels\\Card.png", 2 * kCardEdge + 1, 2 * kCardEdge + 1, [](QPainter& p, QSize s) {
                                 Face(p, QRectF(0, 0, s.width(), s.height()), kRadius, C(P.Surface), C(P.Line));
                             }});
    // The shadow fades out in rings; the card's stretched edges are drawn opaque on white, which
    // is the product card the information opens over.
    part.Pictures.push_back({"Skins\\Panels\\Overlay.png", 2 * kOverlayEdge + 1, 2 * kOverlayEdge + 1, [](QPainter& p, QSize s) {
                                 const QRectF card(kShadowSide, kShadowTop, s.width() - 2 * kShadowSide,
                                                   s.height() - kShadowTop - kShadowBottom);
                                 p.setPen(Qt::NoPen);
                                 for (int ring = kShadowSide; ring >= 1; --ring) {
                                     p.setBrush(QColor(0, 0, 0, 4 + 2 * (kShadowSide - ring)));
                                     p.drawRoundedRect(card.adjusted(-ring, -ring / 2.0, ring, ring + 2), kRadius + ring,
                                                       kRadius + ring);
                                 }
                                 Face(p, card, kRadius, C(P.Surface), C(P.Line));
                             }});
    return part;
}

// The shell's windows: message box, progress, upselling, tour, dialog frame and pages. A window
// is a white frame with a header band (a disabled button: the window's icon, a dark caption) and
// a light bottom strip that holds the buttons; bottom buttons carry an icon before the caption.
constexpr int kIconSize = 4 * kGrid;
constexpr int kHeaderIconSize = 6 * kGrid;
constexpr int kHeaderHeight = 7 * kGrid; // the windows give their header 30 pixels
constexpr int kHeaderEnd = 2 * kGrid;

// Icon pens: one stroke width, round ends, in the text colour or the kind's colour.
QPen IconPen(const QColor& ink, qreal width = 1.75)
{
    return QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

using TIconDraw = std::function<void(QPainter&, qreal)>; // draws on a square of the given side

void Tick(QPainter& p, qreal s, const QColor& ink)
{
    p.setPen(IconPen(ink, s / 9));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(s * 0.22, s * 0.52);
    path.lineTo(s * 0.42, s * 0.72);
    path.lineTo(s * 0.78, s * 0.30);
    p.drawPath(path);
}

void Cross(QPainter& p, qreal s, const QColor& ink)
{
    p.setPen(IconPen(ink, s / 9));
    p.drawLine(QPointF(s * 0.28, s * 0.28), QPointF(s * 0.72, s * 0.72));
    p.drawLine(QPointF(s * 0.72, s * 0.28), QPointF(s * 0.28, s * 0.72));
}

void Arrow(QPainter& p, qreal s, const QColor& ink, bool twice = false)
{
    p.setPen(IconPen(ink, s / 9));
    p.setBrush(Qt::NoBrush);
    const qreal x = twice ? s * 0.12 : s * 0.2;
    p.drawLine(QPointF(x, s / 2), QPointF(s * 0.78, s / 2));
    QPainterPath head;
    head.moveTo(s * 0.54, s * 0.26);
    head.lineTo(s * 0.80, s / 2);
    head.lineTo(s * 0.54, s * 0.74);
    p.drawPath(head);
    if (twice) {
        QPainterPath second;
        second.moveTo(s * 0.70, s * 0.26);
        second.lineTo(s * 0.96, s / 2);
        second.lineTo(s * 0.70, s * 0.74);
        p.drawPath(second);
    }
}

// A round badge in `fill` with a white mark drawn by `mark`.
void Badge(QPainter& p, qreal s, const QColor& fill, const std::function<void(QPainter&, qreal)>& mark)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    mark(p, s);
}

void Exclamation(QPainter& p, qreal s, const QColor& ink, qreal top = 0.24)
{
    p.setPen(IconPen(ink, s / 8));
    p.drawLine(QPointF(s / 2, s * top), QPointF(s / 2, s * 0.56));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(s / 2, s * 0.72), s / 14, s / 14);
}

void Question(QPainter& p, qreal s, const QColor& ink)
{
    QPainterPath mark;
    mark.moveTo(s * 0.36, s * 0.38);
    mark.cubicTo(s * 0.36, s * 0.18, s * 0.64, s * 0.18, s * 0.64, s * 0.38);
    mark.cubicTo(s * 0.64, s * 0.50, s * 0.50, s * 0.50, s * 0.50, s * 0.60);
    p.setPen(IconPen(ink, s / 9));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(s / 2, s * 0.74), s / 15, s / 15);
}

void Info(QPainter& p, qreal s, const QColor& ink)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(s / 2, s * 0.28), s / 14, s / 14);
    p.setPen(IconPen(ink, s / 8));
    p.drawLine(QPointF(s / 2, s * 0.44), QPointF(s / 2, s * 0.74));
}

TPicture Icon(const std::string& name, int side, TIconDraw draw)
{
    return {"Skins\\Icons\\" + name + ".png", side, side, [draw](QPainter& p, QSize s) { draw(p, qreal(s.width())); }};
}

// The pictures of the header per button state: the window's surface, opaque because the
// middle is stretched. A header is shown disabled, plain; the other states only mark the
// bottom edge, so that each state has a picture of its own.
TPicture HeaderPicture(const char* state, const char* line)
{
    TPicture picture;
    picture.Name = "Skins\\Buttons\\" + std::string(state) + "\\Header.png";
    picture.Width = 2 * kHeaderEnd + kGrid;
    picture.Height = kHeaderHeight;
    picture.Draw = [line](QPainter& p, QSize s) {
        p.fillRect(QRect(0, 0, s.width(), s.height()), C(P.Surface));
        p.fillRect(QRect(0, s.height() - 1, s.width(), 1), C(line));
    };
    return picture;
}

TLookPart ShellWindows()
{
    TLookPart part;
    part.Comment = "the shell's windows: message box, progress, upselling, tour, dialog frame, pages";
    const QColor warning("#E08A00"), error("#C62828"), info("#1E6FB8");
    part.Styles = {
        {"font", "HeaderDesc", {{"master", "Standard"}, {"size", "11"}, {"bold", "true"}, {"color", P.TextStrong}}},
        {"font", "Bold", {{"master", "Standard"}, {"bold", "true"}, {"color", P.TextStrong}}},
        {"font", "Error", {{"master", "Standard"}, {"bold", "true"}, {"color", "#C62828"}}},
        // The header of a window: always disabled, so its disabled font is the dark one.
        {"button",
         "HeaderDesc",
         {{"image_id_mask", "Skins\\Buttons\\%s\\Header.png"},
          {"back_painting", "alphaparent"},
          {"border_top", N(kGrid)},
          {"border_right", N(kHeaderEnd)},
          {"border_bottom", N(kGrid)},
          {"border_left", N(kHeaderEnd)},
          {"bg_border_right", N(kHeaderEnd)},
          {"bg_border_left", N(kHeaderEnd)},
          {"buffer_method", "buffer"},
          {"center_drawing", "image"},
          {"tab_stop", "false"},
          {"inner_spacing", N(2 * kGrid)},
          {"allow_set_max_constraints", "true"},
          {"minimum_height", N(kHeaderHeight)},
          {"dyn_resize_direction", "none"},
          {"indiv_path", "Skins\\Icons\\%s.png"},
          {"indiv_image_usage", "iconleft"},
          {"fill_space", "lefttop"},
          {"font", "HeaderDesc"},
          {"font_dis", "HeaderDesc"}}},
        // A bottom-row button: the plain button with its icon before the caption.
        {"button",
         "Bottom_Blank",
         {{"master", "Grey"},
          {"indiv_path", "Skins\\Icons\\%s.png"},
          {"indiv_image_usage", "iconleft"},
          // Under the 90 pixels the windows give a bottom button, so a short caption keeps
          // the place its window gave it.
          {"minimum_width", N(22 * kGrid)},
          {"fill_space", "center"}}},
        {"panel", "AppBackground", {{"color", P.Window}}},
        {"panel", "AppBgCenterFrame", {{"master", "PopupFrame"}}},
        {"panel", "Content", {{"color", P.Surface}}},
        {"panel", "Title", {{"master", "PopupFrameTitle"}}},
        // The bottom strip: a hairline above a light band.
        {"panel",
         "Spacer",
         {{"back_image_id", "Skins\\Panels\\Spacer.png"},
          {"fill_style", "image"},
          {"color", P.Window},
          {"border_top", "1"},
          {"border_right", "0"},
          {"border_bottom", "0"},
          {"border_left", "0"},
          {"client_border_top", "1"}}},
        {"label", "BG01_Text_Center", {{"transparent", "true"}, {"align", "center"}, {"font", "Standard"}, {"font_dis", "Disabled"}}},
        {"label", "BG01_Text_Bold", {{"transparent", "true"}, {"align", "left"}, {"font", "Bold"}, {"font_dis", "Disabled"}}},
        {"label", "Bottom_Text", {{"transparent", "true"}, {"align", "left"}, {"font", "Muted"}, {"font_dis", "Disabled"}}},
        {"label", "Error", {{"transparent", "true"}, {"align", "left"}, {"font", "Error"}}},
        {"label", "Title", {{"transparent", "true"}, {"align", "left"}, {"font", "Title"}}},
        {"check_box", "BG01_Text", {{"font", "Small"}, {"font_dis", "Disabled"}}},
        {"splitter",
         "Horizontal",
         {{"back_image_id", "Skins\\Splitter\\Horizontal.png"},
          {"fill_style", "image"},
          {"position", "horizontal"},
          {"color", P.LineSoft},
          {"center_size", N(6 * kGrid)},
          {"size", N(2 * kGrid)}}},
    };
    const char* const headerLines[] = {P.Line, P.AccentRing, P.LineStrong, P.AccentPressed, P.Accent, P.Surface};
    for (int i = 0; i < 6; ++i)
        part.Pictures.push_back(HeaderPicture(kButtonStates[i], headerLines[i]));
    part.Pictures.push_back({"Skins\\Panels\\Spacer.png", kGrid, kGrid, [](QPainter& p, QSize s) {
                                 p.fillRect(QRect(0, 0, s.width(), s.height()), C(P.Window));
                                 p.fillRect(QRect(0, 0, s.width(), 1), C(P.Line));
                             }});
    part.Pictures.push_back({"Skins\\Splitter\\Horizontal.png", 12 * kGrid, 2 * kGrid, [](QPainter& p, QSize s) {
                                 p.fillRect(QRect(0, 0, s.width(), s.height()), C(P.Window));
                                 p.fillRect(QRect(0, 3, s.width(), 2), C(P.LineSoft));
                                 p.setRenderHint(QPainter::Antialiasing);
                                 Face(p, QRectF(3 * kGrid + 2, 2, 6 * kGrid - 4, 4), 2, C(P.LineStrong), QColor());
                             }});

    // The header icons: round badges in the kind's colour.
    const QColor white(Qt::white);
    const int h = kHeaderIconSize;
    part.Pictures.push_back(Icon("MsgDlgWarning", h, [=](QPainter& p, qreal s) {
        QPainterPath triangle;
        triangle.moveTo(s / 2, s * 0.08);
        triangle.lineTo(s * 0.96, s * 0.90);
        triangle.lineTo(s * 0.04, s * 0.90);
        triangle.closeSubpath();
        p.setPen(QPen(warning, s / 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(warning);
        p.drawPath(triangle);
        Exclamation(p, s, white, 0.36);
    }));
    part.Pictures.push_back(Icon("MsgDlgError", h, [=](QPainter& p, qreal s) {
        Badge(p, s, error, [&](QPainter& q, qreal t) { Cross(q, t, white); });
    }));
    part.Pictures.push_back(Icon("MsgDlgInformation", h, [=](QPainter& p, qreal s) {
        Badge(p, s, info, [&](QPainter& q, qreal t) { Info(q, t, white); });
    }));
    part.Pictures.push_back(Icon("MsgDlgConfirm", h, [=](QPainter& p, qreal s) {
        Badge(p, s, C(P.Accent), [&](QPainter& q, qreal t) { Question(q, t, white); });
    }));
    part.Pictures.push_back(Icon("MsgDlgAdvice", h, [=](QPainter& p, qreal s) {
        Badge(p, s, C(P.Accent), [&](QPainter& q, qreal t) { Exclamation(q, t, white); });
    }));
    part.Pictures.push_back(Icon("ProgressDlg", h, [=](QPainter& p, qreal s) {
        // A clock face: the work goes on.
        p.setPen(IconPen(C(P.Accent), s / 10));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        p.drawLine(QPointF(s / 2, s / 2), QPointF(s / 2, s * 0.28));
        p.drawLine(QPointF(s / 2, s / 2), QPointF(s * 0.68, s * 0.6));
    }));
    part.Pictures.push_back(Icon("UpsellingDlg", h, [=](QPainter& p, qreal s) {
        // A star: an offer.
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const qreal radius = (i % 2 == 0 ? 0.46 : 0.2) * s;
            const qreal angle = -M_PI / 2 + i * M_PI / 5;
            const QPointF point(s / 2 + radius * std::cos(angle), s * 0.53 + radius * std::sin(angle));
            if (i == 0)
                star.moveTo(point);
            else
                star.lineTo(point);
        }
        star.closeSubpath();
        p.setPen(QPen(C(P.Accent), s / 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(C(P.Accent));
        p.drawPath(star);
    }));
    part.Pictures.push_back(Icon("AppTour", h, [=](QPainter& p, qreal s) {
        // A signpost: the way through the program.
        Badge(p, s, C(P.Accent), [&](QPainter& q, qreal t) { Arrow(q, t, white); });
    }));
    part.Pictures.push_back(Icon("Pricelist", h, [=](QPainter& p, qreal s) {
        // A price tag.
        QPainterPath tag;
        tag.moveTo(s * 0.12, s * 0.18);
        tag.lineTo(s * 0.52, s * 0.18);
        tag.lineTo(s * 0.90, s * 0.56);
        tag.lineTo(s * 0.56, s * 0.90);
        tag.lineTo(s * 0.12, s * 0.48);
        tag.closeSubpath();
        p.setPen(QPen(C(P.Accent), s / 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(C(P.Accent));
        p.drawPath(tag);
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawEllipse(QPointF(s * 0.3, s * 0.34), s * 0.07, s * 0.07);
    }));
    part.Pictures.push_back(Icon("InhouseProduction", h, [=](QPainter& p, qreal s) {
        // A folder: the order goes into one.
        p.setPen(QPen(C(P.Accent), s / 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(C(P.Accent));
        QPainterPath folder;
        folder.moveTo(s * 0.08, s * 0.24);
        folder.lineTo(s * 0.40, s * 0.24);
        folder.lineTo(s * 0.48, s * 0.34);
        folder.lineTo(s * 0.92, s * 0.34);
        folder.lineTo(s * 0.92, s * 0.84);
        folder.lineTo(s * 0.08, s * 0.84);
        folder.closeSubpath();
        p.drawPath(folder);
    }));

    // The bottom buttons' icons, 16 pixels, in the text colour; the affirmative ones green.
    const QColor ink = C(P.Text), accent = C(P.Accent), red = error;
    const int b = kIconSize;
    auto tick = [=](QPainter& p, qreal s) { Tick(p, s, accent); };
    auto cross = [=](QPainter& p, qreal s) { Cross(p, s, red); };
    auto next = [=](QPainter& p, qreal s) { Arrow(p, s, ink); };
    auto refresh = [=](QPainter& p, qreal s) {
        p.setPen(IconPen(ink, s / 9));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(s * 0.56, s * 0.1);
        head.lineTo(s * 0.68, s * 0.24);
        head.lineTo(s * 0.50, s * 0.32);
        p.drawPath(head);
    };
    auto disk = [=](QPainter& p, qreal s) {
        p.setPen(IconPen(ink, s / 10));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(s * 0.16, s * 0.16, s * 0.68, s * 0.68), s * 0.08, s * 0.08);
        p.drawRect(QRectF(s * 0.34, s * 0.16, s * 0.32, s * 0.2));
        p.drawRect(QRectF(s * 0.3, s * 0.56, s * 0.4, s * 0.28));
    };
    auto print = [=](QPainter& p, qreal s) {
        p.setPen(IconPen(ink, s / 10));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(s * 0.3, s * 0.12, s * 0.4, s * 0.24));
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.36, s * 0.76, s * 0.34), s * 0.06, s * 0.06);
        p.setBrush(C(P.Surface));
        p.drawRect(QRectF(s * 0.3, s * 0.58, s * 0.4, s * 0.3));
    };
    auto setup = [=](QPainter& p, qreal s) {
        // A basket: back to the order.
        p.setPen(IconPen(ink, s / 10));
        p.setBrush(Qt::NoBrush);
        QPainterPath basket;
        basket.moveTo(s * 0.08, s * 0.2);
        basket.lineTo(s * 0.22, s * 0.2);
        basket.lineTo(s * 0.32, s * 0.66);
        basket.lineTo(s * 0.80, s * 0.66);
        basket.lineTo(s * 0.88, s * 0.34);
        basket.lineTo(s * 0.26, s * 0.34);
        p.drawPath(basket);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(s * 0.38, s * 0.82), s / 14, s / 14);
        p.drawEllipse(QPointF(s * 0.74, s * 0.82), s / 14, s / 14);
    };
    auto skip = [=](QPainter& p, qreal s) { Arrow(p, s, ink, true); };
    auto all = [=](QPainter& p, qreal s) {
        Tick(p, s, accent);
        p.translate(0, -s * 0.18);
        Tick(p, s * 0.9, accent);
    };
    const std::pair<const char*, TIconDraw> buttons[] = {
        {"YesButton", tick},     {"NoButton", cross},         {"OKButton", tick},      {"CancelButton", cross},
        {"AbortButton", cross},  {"RetryButton", refresh},    {"IgnoreButton", skip},  {"AllButton", all},
        {"YesToAllButton", all}, {"SaveButton", disk},        {"DoNotSaveButton", cross}, {"CloseButton", cross},
        {"NextButton", next},    {"UpdateButton", refresh},   {"SkipButton", skip},    {"Cancel", cross},
        {"Close", cross},        {"Next", next},              {"OrderSetup", setup},   {"Print", print},
        {"Update", refresh},
        {"Help", [=](QPainter& p, qreal s) { Question(p, s, ink); }},
    };
    for (const auto& [name, draw] : buttons)
        part.Pictures.push_back(Icon(name, b, draw));
    return part;
}

// The header band over each group of pictures in a folder view: a raised strip with the caption
// centred in the title font.
TLookPart GroupHeaderPage()
{
    TLookPart part;
    part.Comment = "group headers of the folder view";
    part.Styles = {
        {"panel", "IVGroupHeader", {{"buffer_method", "buffer"}, {"color", P.Raised}}},
        {"label", "IVGroupHeader", {{"transparent", "true"}, {"align", "center"}, {"font", "Title"}}},
    };
    part.Forms = {{"TGroupHeaderFrame",
                   {{"width", "258"}, {"height", "31"}},
                   {{"ECPanel1", {{"left", "0"}, {"top", "0"}, {"width", "258"}, {"height", "31"}, {"style", "IVGroupHeader"}}},
                    {"HeadLabel", {{"style", "IVGroupHeader"}}}}}};
    return part;
}

// The picture editing dialog: its panels and the icons of its header and tool buttons.
TLookPart EditPictureDialogPage()
{
    TLookPart part;
    part.Comment = "the picture editing dialog";
    part.Styles = {
        {"panel", "ImageeditorBackground", {{"color", P.Window}}},
        {"panel", "ImageeditorLeft", {{"color", P.Raised}}},
        {"panel", "ImageeditorPage", {{"color", P.Raised}}},
        // The small tool buttons: the plain button with its icon and no minimum width.
        {"button",
         "ImageeditorTool",
         {{"master", "Grey"},
          {"border_right", N(2 * kGrid)},
          {"border_left", N(2 * kGrid)},
          {"bg_border_right", N(2 * kGrid)},
          {"bg_border_left", N(2 * kGrid)},
          {"indiv_path", "Skins\\Icons\\%s.png"},
          {"minimum_width", N(8 * kGrid)},
          {"minimum_height", N(7 * kGrid)},
          {"indiv_image_usage", "iconleft"},
          {"fill_space", "center"}}},
    };
    const QColor ink = C(P.Text), accent = C(P.Accent);
    const QColor white = C(P.Surface);
    part.Pictures.push_back(Icon("ImageEditor", kHeaderIconSize, [=](QPainter& p, qreal s) {
        // A picture with a pencil: editing a photo.
        Badge(p, s, accent, [&](QPainter& q, qreal t) {
            q.setPen(IconPen(white, t / 10));
            q.setBrush(Qt::NoBrush);
            q.drawRect(QRectF(t * 0.22, t * 0.28, t * 0.5, t * 0.42));
            q.drawLine(QPointF(t * 0.5, t * 0.78), QPointF(t * 0.8, t * 0.42));
        });
    }));
    auto rotate = [=](bool clockwise) {
        return [=](QPainter& p, qreal s) {
            p.setPen(IconPen(ink, s / 9));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), clockwise ? 100 * 16 : 80 * 16,
                      clockwise ? -280 * 16 : 280 * 16);
            QPainterPath head;
            const qreal x = clockwise ? s * 0.62 : s * 0.38;
            head.moveTo(x - s * 0.12, s * 0.1);
            head.lineTo(x, s * 0.22);
            head.lineTo(x - s * 0.12, s * 0.34);
            if (!clockwise) {
                QTransform mirror(-1, 0, 0, 1, s, 0);
                head = mirror.map(head);
            }
            p.drawPath(head);
        };
    };
    auto arrow = [=](qreal degrees) {
        return [=](QPainter& p, qreal s) {
            p.translate(s / 2, s / 2);
            p.rotate(degrees);
            p.translate(-s / 2, -s / 2);
            Arrow(p, s, ink);
        };
    };
    auto contrast = [=](QPainter& p, qreal s) {
        p.setPen(IconPen(ink, s / 10));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.18, s * 0.18, s * 0.64, s * 0.64));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPie(QRectF(s * 0.18, s * 0.18, s * 0.64, s * 0.64), 90 * 16, 180 * 16);
    };
    auto undo = [=](QPainter& p, qreal s) {
        QTransform mirror(-1, 0, 0, 1, s, 0);
        p.setTransform(mirror, true);
        Arrow(p, s, ink);
    };
    const std::pair<const char*, TIconDraw> icons[] = {
        {"AutoContrast", contrast}, {"RotateRight", rotate(true)}, {"RotateLeft", rotate(false)},
        {"ArrowRight", arrow(0)},   {"ArrowDown", arrow(90)},      {"ArrowLeft", arrow(180)},
        {"ArrowUp", arrow(270)},    {"Undo", undo},
    };
    for (const auto& [name, draw] : icons)
        part.Pictures.push_back(Icon(name, kIconSize, draw));
    return part;
}

// The order main page: a white card holding the order table, its rows in alternate white and
// grey, small square buttons with icons in the rows, prices right-aligned in their column, the
// total in bold. Its Forms.dat entry keeps the Next button 16 pixels from the card's bottom right
// corner.
constexpr int kRowButton = kButtonHeight;

TLookPart OrderMainPage()
{
    TLookPart part;
    part.Comment = "the order main page";
    auto label = [](const char* align, const char* font, const char* disabled) {
        return TAttrs{{"transparent", "true"}, {"align", align}, {"font", font}, {"font_dis", disabled}};
    };
    part.Styles = {
        {"panel", "OrderMainBox", {{"master", "PopupFrame"}}},
        {"panel", "OrderRow", {{"color", P.Surface}}},
        {"label", "OrderText", label("left", "Standard", "Disabled")},
        {"label", "OrderTitle", label("left", "Bold", "Disabled")},
        {"label", "OrderHint", label("left", "Muted", "Disabled")},
        {"label", "OrderPrice", label("right", "Standard", "Disabled")},
        {"label", "OrderPriceTitle", label("right", "Bold", "Disabled")},
        {"label", "OrderTotal", label("left", "Bold", "Disabled")},
        {"label", "OrderTotalPrice", label("right", "Bold", "Disabled")},
        {"label", "OrderRowText", label("left", "Standard", "Disabled")},
        {"label", "OrderRowNumber", label("center", "Bold", "Disabled")},
        {"label", "OrderRowPrice", label("right", "Standard", "Disabled")},
        // Square icon buttons: the plain button's pictures, ends of 8 pixels.
        {"button",
         "OrderRowButton",
         {{"master", "Grey"},
          {"border_right", N(2 * kGrid)},
          {"border_left", N(2 * kGrid)},
          {"bg_border_right", N(2 * kGrid)},
          {"bg_border_left", N(2 * kGrid)},
          {"inner_spacing", "0"},
          {"minimum_width", N(kRowButton)},
          {"dyn_resize_direction", "none"},
          {"indiv_path", "Skins\\Icons\\%s.png"},
          {"indiv_image_usage", "iconleft"},
          {"use_caption", "AsHint"},
          {"fill_space", "center"}}},
    };
    const QColor ink = C(P.Text), red("#C62828");
    const int b = kIconSize;
    part.Pictures.push_back(Icon("OrderPlus", b, [=](QPainter& p, qreal s) {
        p.setPen(IconPen(ink, s / 8));
        p.drawLine(QPointF(s * 0.5, s * 0.2), QPointF(s * 0.5, s * 0.8));
        p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
    }));
    part.Pictures.push_back(Icon("OrderMinus", b, [=](QPainter& p, qreal s) {
        p.setPen(IconPen(ink, s / 8));
        p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
    }));
    part.Pictures.push_back(Icon("OrderEdit", b, [=](QPainter& p, qreal s) {
        // A pencil.
        p.setPen(IconPen(ink, s / 10));
        p.setBrush(Qt::NoBrush);
        QPainterPath pencil;
        pencil.moveTo(s * 0.18, s * 0.82);
        pencil.lineTo(s * 0.24, s * 0.60);
        pencil.lineTo(s * 0.66, s * 0.18);
        pencil.lineTo(s * 0.82, s * 0.34);
        pencil.lineTo(s * 0.40, s * 0.76);
        pencil.closeSubpath();
        p.drawPath(pencil);
        p.drawLine(QPointF(s * 0.56, s * 0.28), QPointF(s * 0.72, s * 0.44));
    }));
    part.Pictures.push_back(Icon("OrderDelete", b, [=](QPainter& p, qreal s) {
        // A bin.
        p.setPen(IconPen(red, s / 10));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(s * 0.18, s * 0.26), QPointF(s * 0.82, s * 0.26));
        p.drawLine(QPointF(s * 0.40, s * 0.14), QPointF(s * 0.60, s * 0.14));
        QPainterPath bin;
        bin.moveTo(s * 0.26, s * 0.26);
        bin.lineTo(s * 0.32, s * 0.86);
        bin.lineTo(s * 0.68, s * 0.86);
        bin.lineTo(s * 0.74, s * 0.26);
        p.drawPath(bin);
        p.drawLine(QPointF(s * 0.44, s * 0.40), QPointF(s * 0.45, s * 0.72));
        p.drawLine(QPointF(s * 0.56, s * 0.40), QPointF(s * 0.55, s * 0.72));
    }));
    // The next button 16 pixels from the bottom right corner (a button growing to the left
    // stores the left of an 80-pixel button with its right edge); a hint created at run time
    // beside the page's title (its text is the key "order_change_hint" of Texts.dat).
    part.Forms = {{"TFrameOrderMain",
                   {},
                   {{"NextButton",
                     {{"left", N(kLayoutButtonWidth + 4 * kGrid)},
                      {"top", N(kButtonHeight + 4 * kGrid)},
                      {"style", "GreenRight"},
                      {"anchors", "BR"},
                      {"LRTB", "2"}}},
                    {"OrderChangeHint",
                     {{"left", "424"},
                      {"top", N(5 * kGrid)},
                      {"width", "320"},
                      {"height", N(4 * kGrid)},
                      {"style", "PageHint"},
                      {"CreateControlClass", "TECLabel"},
                      {"Text", "{order_change_hint}"},
                      {"ParentName", "BackgroundPanel"}}}}}};
    return part;
}

// The picture grid's "imageview" keys, every one written: the behaviour keys at the grid's own
// defaults (smooth scrolling, frames, hints and shadows on, captions off, 128-pixel thumbnails in
// three columns 20 pixels apart, a shadow blurred by 3 and offset by 15), the colours from the
// palette instead of the old primary-colour defaults so that the look keeps its one accent.
TLookPart ImageViewLook()
{
    TLookPart part;
    part.Comment = "the picture grid with every imageview key";
    part.Styles = {
        {"imageview",
         "Thumbnails",
         {{"master", "Standard"},
          {"font", "Small"},
          {"smooth_scrolling", "true"},
          {"image_arrangement", "0"},
          {"image_size", "128"},
          {"image_columns_count", "3"},
          {"image_spacing_x", "20"},
          {"image_spacing_y", "20"},
          {"frame_enabled", "true"},
          {"frame_width", "1"},
          {"frame_color", P.Line},
          {"show_hint", "true"},
          {"show_captions", "false"},
          {"shadow_enable", "true"},
          {"shadow_blur", "3.0"},
          {"shadow_offset_x", "15"},
          {"shadow_offset_y", "15"},
          {"shadow_color", "#606060"},
          {"selection_frame_width", "3"},
          {"selection_frame_color", P.Accent},
          {"focus_frame_width", "1"},
          {"focus_frame_color", P.AccentPressed},
          {"focus_frame_pen_style", "dot"},
          {"bg_color", P.Surface},
          {"selection_rect_fill_color", P.AccentTint},
          {"selection_rect_border_color", P.Accent}}},
    };
    return part;
}

// The account and store pages on the way to an order: their content sits on a white card with
// a hairline border, centred on the page; Next carries its arrow after the caption.
TLookPart OrderRoadPages()
{
    TLookPart part;
    part.Comment = "order road pages: login, forgotten password, registration, store search, overview, confirmation";
    part.Styles = {
        {"panel",
         "LoginFrame",
         {{"back_image_id", "Skins\\Panels\\Frame.png"},
          {"color", P.Surface},
          {"border_top", "1"},
          {"border_right", "1"},
          {"border_bottom", "1"},
          {"border_left", "1"},
          {"client_border_top", N(2 * kGrid)},
          {"client_border_right", N(2 * kGrid)},
          {"client_border_bottom", N(2 * kGrid)},
          {"client_border_left", N(2 * kGrid)}}},
        {"button",
         "Bottom_Arrow-right",
         {{"master", "GreenRight"},
          {"indiv_path", "Skins\\Icons\\%s.png"},
          {"indiv_image_usage", "iconright"},
          {"minimum_width", N(22 * kGrid)},
          {"fill_space", "center"}}},
    };
    const auto card = [](const char* name) {
        return TControlEntry{name, {{"style", "LoginFrame"}}};
    };
    part.Forms = {
        {"TFrameLogin", {}, {card("LoginContent"), {"LoginErrorLabel", {{"style", "Error"}, {"wordwrap", "true"}}}}},
        {"TFrameRegister",
         {},
         {card("RegisterContent"),
          {"RegErrorLabel", {{"style", "Error"}, {"wordwrap", "true"}}},
          {"RegOKButton", {{"style", "Bottom_Arrow-right"}}}}},
        {"TFrameStoreSearch",
         {},
         {card("StoreContent"), {"NextButton", {{"style", "Bottom_Arrow-right"}}}}},
        {"TFrameOrderOverview",
         {},
         {card("OverviewContent"),
          {"ErrorLabel", {{"style", "Error"}, {"wordwrap", "true"}}},
          {"ShippingOKButton", {{"style", "Bottom_Arrow-right"}}},
          {"NextButton", {{"style", "Bottom_Arrow-right"}}}}},
        {"TFrameOrderConfirmation",
         {},
         {card("ConfirmationContent"), {"OKButton", {{"style", "Bottom_Arrow-right"}}}}},
    };
    return part;
}

// The photo book's page-count gauge: a bar picture read by pixel columns (0 pages added, 1 pages
// still to add, 2 pages beyond the format's maximum, 3 the rest of the scale), a small pointer
// as the mark picture, and the picture a layout shows while it is being drawn.
TLookPart PhotobookGaugePage()
{
    TLookPart part;
    part.Comment = "the photo book's page-count gauge";
    part.Styles = {
        {"photobook_gauge",
         "PhotobookPages",
         {{"master", "Standard"},
          {"font", "Small"},
          {"show_legend_text", "true"},
          {"show_value_ticks", "true"},
          {"tick_interval", N(2 * kGrid)},
          {"border_width", "1"},
          {"border_color", P.Line},
          {"min_label_color", P.Accent},
          {"label_color", P.Text},
          {"label_disabled_color", P.TextDisabled},
          {"value_label_mode", "according_to_price_marks"},
          {"gauge_image_id", "Skins\\Gauge\\Bar.png"},
          {"gauge_mark_image_id", "Skins\\Gauge\\Mark.png"}}},
    };
    // One pixel column per state, 3 grid steps high: the bar's inner height.
    part.Pictures.push_back({"Skins\\Gauge\\Bar.png", 4, 3 * kGrid, [](QPainter& p, QSize s) {
                                 const char* columns[] = {P.Accent, P.AccentRing, "#C62828", P.LineSoft};
                                 for (int x = 0; x < 4; ++x)
                                     p.fillRect(QRect(x, 0, 1, s.height()), C(columns[x]));
                             }});
    // A pointer up to the bar, on a transparent ground.
    part.Pictures.push_back({"Skins\\Gauge\\Mark.png", 7, 5, [](QPainter& p, QSize) {
                                 p.setRenderHint(QPainter::Antialiasing, false);
                                 p.setPen(Qt::NoPen);
                                 p.setBrush(C(P.TextMuted));
                                 p.drawPolygon(QPolygon({QPoint(3, 0), QPoint(7, 5), QPoint(0, 5)}));
                             }});
    // The layout placeholder: a white page with a dashed margin and two empty photo frames.
    part.Pictures.push_back({"Images\\PhotoBook\\EmptyLayout.jpg", 32 * kGrid, 22 * kGrid, [](QPainter& p, QSize s) {
                                 p.fillRect(QRect(QPoint(0, 0), s), C(P.Surface));
                                 p.setPen(QPen(C(P.Line), 1));
                                 p.setBrush(Qt::NoBrush);
                                 p.drawRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1));
                                 QPen dashed(C(P.LineStrong), 1, Qt::DashLine);
                                 p.setPen(dashed);
                                 p.drawRect(QRectF(2 * kGrid + 0.5, 2 * kGrid + 0.5, s.width() - 4 * kGrid - 1,
                                                   s.height() - 4 * kGrid - 1));
                                 const qreal w = (s.width() - 7 * kGrid) / 2.0;
                                 const qreal h = s.height() - 7 * kGrid;
                                 for (int i = 0; i < 2; ++i) {
                                     const QRectF frame(3 * kGrid + i * (w + kGrid), 3.5 * kGrid, w, h);
                                     Face(p, frame, 4, C(P.Raised), C(P.Line));
                                     // a mountain and a sun: "a photo goes here"
                                     p.setPen(Qt::NoPen);
                                     p.setBrush(C(P.LineStrong));
                                     const QPointF b = frame.bottomLeft() + QPointF(kGrid, -kGrid);
                                     p.drawPolygon(QPolygonF({b, b + QPointF(w / 3, -h / 2.5), b + QPointF(w / 2, -h / 4),
                                                              b + QPointF(2 * w / 3, -h / 2), b + QPointF(w - 2 * kGrid, 0)}));
                                     p.drawEllipse(frame.topRight() + QPointF(-2.5 * kGrid, 2.5 * kGrid), kGrid, kGrid);
                                 }
                             }});
    return part;
}

// The end of the order road: delivery data, user data, the CD order page, the payment
// dialog and the small dialogs. Cards in the look of the other order road pages.
TLookPart OrderRoadEndPages()
{
    TLookPart part;
    part.Comment = "order road end: delivery data, user data, CD order, payment and small dialogs";
    part.Styles = {
        {"panel", "EditDeliveryInfoFrame", {{"master", "LoginFrame"}}},
        {"label", "Information", {{"transparent", "true"}, {"align", "left"}, {"font", "Error"}}},
        // The rotation wizard's column of buttons: one width for all, the column's.
        {"button", "WizardSideButton", {{"master", "Grey"}, {"minimum_width", N(42 * kGrid)}}},
    };
    const auto card = [](const char* name) {
        return TControlEntry{name, {{"style", "EditDeliveryInfoFrame"}}};
    };
    const auto hint = [](const char* name) {
        return TControlEntry{name, {{"style", "PageHint"}, {"wordwrap", "true"}}};
    };
    const auto ok = [](const char* name) {
        return TControlEntry{name, {{"style", "Green"}}};
    };
    const auto side = [](const char* name) {
        return TControlEntry{name, {{"style", "WizardSideButton"}}};
    };
    part.Forms = {
        {"TFrameEditDeliveryInfo",
         {},
         {card("ConfirmationContent"),
          {"TermsErrorLabel", {{"style", "Information"}, {"wordwrap", "true"}}},
          {"NextButton", {{"style", "Bottom_Arrow-right"}}}}},
        {"TFrameCDBurn",
         {},
         {card("CDBurnContent"),
          {"ErrorLabel", {{"style", "Error"}, {"wordwrap", "true"}}},
          {"CDBurnFinishedButton", {{"style", "Bottom_Arrow-right"}}}}},
        {"TEditUserDataFrame",
         {},
         {hint("Title"), {"ErrorLabel", {{"style", "Error"}, {"wordwrap", "true"}}}, ok("OKButton")}},
        {"TFormBasedPaymentFrame", {}, {{"DescriptionLabel", {{"wordwrap", "true"}}}, ok("OpenURLButton")}},
        {"TImageDVDDialog", {}, {{"ImageDVDPanel", {{"style", "Box"}}}, hint("InfoLabel"), ok("OKButton")}},
        {"TRenameKeywordDialog", {}, {hint("InstructionLabel"), ok("OKButton")}},
        {"TImageRotationDialog",
         {},
         {hint("InfoLabel"), side("RotateLeftButton"), side("RotateRightButton"), side("AutoRotateAllButton"),
          ok("OKButton")}},
    };
    return part;
}

// The rotation bar above a picture grid: a tinted strip with two links (icon and underlined
// caption) and a small close cross at the right. The help's topic tree: a page, a closed and an
// open book, on white (the tree takes white as transparent).
TLookPart RotationBarAndHelpPages()
{
    TLookPart part;
    part.Comment = "the rotation bar above an image view; the help's tree pictures; the online update's rows";
    part.Styles = {
        {"panel", "ImageviewRotationControl", {{"color", P.AccentTint}}},
        {"button",
         "InfoBar_Link",
         {{"back_painting", "alphaparent"},
          {"tab_stop", "false"},
          {"inner_spacing", N(kGrid)},
          {"indiv_path", "Skins\\Icons\\%s.png"},
          {"indiv_image_usage", "iconleft"},
          {"fill_space", "lefttop"},
          {"font", "Link"},
          {"font_dis", "Disabled"}}},
        // The rows of the online update: a white card, the expanded one tinted, group headers raised.
        {"panel", "UpdatePanelStandard", {{"color", P.Surface}}},
        {"panel", "UpdatePanelExtended", {{"color", P.AccentTint}}},
        {"panel", "UpdatePanelGroup", {{"color", P.Raised}}},
        {"label", "UpdateTitle", {{"font", "Bold"}, {"font_dis", "Disabled"}}},
        {"button",
         "Icon",
         {{"back_painting", "alphaparent"},
          {"tab_stop", "false"},
          {"indiv_path", "Skins\\Icons\\%s.png"},
          {"indiv_image_usage", "background"},
          {"use_caption", "AsHint"}}},
    };
    const QColor ink = C(P.TextMuted), accent = C(P.Accent);
    part.Pictures.push_back(Icon("Wizard", 12, [=](QPainter& p, qreal s) {
        // A wand with a spark: the guided way.
        p.setPen(IconPen(accent, s / 7));
        p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.62, s * 0.38));
        p.setPen(IconPen(accent, s / 10));
        p.drawLine(QPointF(s * 0.78, s * 0.05), QPointF(s * 0.78, s * 0.4));
        p.drawLine(QPointF(s * 0.6, s * 0.22), QPointF(s * 0.96, s * 0.22));
    }));
    part.Pictures.push_back(Icon("AutoRotate", 12, [=](QPainter& p, qreal s) {
        // A turning arrow around the picture.
        p.setPen(IconPen(accent, s / 8));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), 90 * 16, -270 * 16);
        QPainterPath head;
        head.moveTo(s * 0.5, 0);
        head.lineTo(s * 0.72, s * 0.15);
        head.lineTo(s * 0.5, s * 0.3);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawPath(head);
    }));
    part.Pictures.push_back(Icon("RotationBarClose", 8, [=](QPainter& p, qreal s) {
        p.setPen(IconPen(ink, 1.5));
        p.drawLine(QPointF(1, 1), QPointF(s - 1, s - 1));
        p.drawLine(QPointF(s - 1, 1), QPointF(1, s - 1));
    }));
    const auto tree = [](const char* name, std::function<void(QPainter&, qreal)> draw) {
        return TPicture{std::string("Help\\") + name, 16, 16, [draw](QPainter& p, QSize s) {
                            p.fillRect(QRect(QPoint(0, 0), s), Qt::white);
                            draw(p, qreal(s.width()));
                        }};
    };
    const QColor line = C(P.TextMuted);
    part.Pictures.push_back(tree("Topic.png", [=](QPainter& p, qreal) {
        // A page with a folded corner and lines of text.
        p.setPen(QPen(line, 1));
        p.setBrush(C(P.Raised));
        p.drawPolygon(QPolygonF({QPointF(3.5, 1.5), QPointF(10.5, 1.5), QPointF(13.5, 4.5), QPointF(13.5, 14.5),
                                 QPointF(3.5, 14.5)}));
        for (int y : {6, 8, 10, 12})
            p.drawLine(QPointF(5.5, y + 0.5), QPointF(11.5, y + 0.5));
    }));
    part.Pictures.push_back(tree("BookClosed.png", [=](QPainter& p, qreal) {
        p.setPen(QPen(C(P.AccentPressed), 1));
        p.setBrush(accent);
        p.drawRect(QRectF(3.5, 1.5, 10, 13));
        p.fillRect(QRectF(5, 2, 1, 12), C(P.AccentPressed));
    }));
    part.Pictures.push_back(tree("BookOpen.png", [=](QPainter& p, qreal) {
        p.setPen(QPen(C(P.AccentPressed), 1));
        p.setBrush(C(P.AccentTint));
        p.drawPolygon(QPolygonF({QPointF(0.5, 3.5), QPointF(7.5, 4.5), QPointF(7.5, 14.5), QPointF(0.5, 13.5)}));
        p.drawPolygon(QPolygonF({QPointF(15.5, 3.5), QPointF(8.5, 4.5), QPointF(8.5, 14.5), QPointF(15.5, 13.5)}));
    }));
    return part;
}

// The photo book's question for several dropped photos: the header icon (photos spread over
// pages), the OK icon, the "don't show again" check box in the bottom row's muted text, and its
// Forms.dat entry keeping the two buttons at the bottom right (anchored there, so left and top
// count from the right and bottom edges of the 440 x 229 client).
TLookPart DragDropQueryPage()
{
    TLookPart part;
    part.Comment = "the photo book's question for dropped photos";
    part.Styles = {
        {"check_box", "Bottom_Text", {{"font", "Muted"}, {"font_dis", "Disabled"}}},
    };
    const QColor accent = C(P.Accent), white = C(P.Surface);
    part.Pictures.push_back(Icon("Dialog_DragDrop", kHeaderIconSize, [=](QPainter& p, qreal s) {
        // Two small pages with a photo each: photos spread over pages.
        Badge(p, s, accent, [&](QPainter& q, qreal t) {
            q.setPen(IconPen(white, t / 12));
            q.setBrush(Qt::NoBrush);
            q.drawRect(QRectF(t * 0.18, t * 0.3, t * 0.28, t * 0.4));
            q.drawRect(QRectF(t * 0.54, t * 0.3, t * 0.28, t * 0.4));
            q.setBrush(white);
            q.drawRect(QRectF(t * 0.24, t * 0.38, t * 0.16, t * 0.12));
            q.drawRect(QRectF(t * 0.6, t * 0.38, t * 0.16, t * 0.12));
        });
    }));
    part.Pictures.push_back(Icon("OK", kIconSize, [=](QPainter& p, qreal s) { Tick(p, s, accent); }));
    part.Forms = {{"TDragDropQueryForm",
                   {{"width", "440"}, {"height", "229"}},
                   {{"OKButton", {{"left", "196"}, {"top", "43"}, {"anchors", "BR"}}},
                    {"CancelButton", {{"left", "100"}, {"top", "43"}, {"anchors", "BR"}}}}}};
    return part;
}

// The prints page's item frames and option panels, and the prints wizard: the panels' ground
// and links, the problem marker's two icons, the wizard's list icons and the thin line that
// separates stacked option panels.
TLookPart PrintsWizardPage()
{
    TLookPart part;
    part.Comment = "the prints page's item frames and option panels, and the prints wizard";
    part.Styles = {
        {"panel", "PrintsOptionPanel", {{"color", P.Surface}}},
        {"panel", "PrinteditorPrintbox", {{"master", "PopupFrame"}}},
        {"label", "PrintRowText", {{"transparent", "true"}, {"align", "left"}, {"font", "Small"}, {"font_dis", "Disabled"}}},
        // The small buttons of a print's frame and of the option panels: a grid step of border,
        // as low as the fields beside them.
        {"button",
         "PrintsStepButton",
         {{"master", "Grey"},
          {"image_id_mask", "Skins\\Buttons\\%s\\Small.png"},
          {"border_top", "2"},
          {"border_bottom", "2"},
          {"border_right", N(kGrid)},
          {"border_left", N(kGrid)},
          {"bg_border_right", N(kGrid)},
          {"bg_border_left", N(kGrid)},
          {"inner_spacing", N(kGrid)},
          {"minimum_width", N(5 * kGrid)},
          {"minimum_height", N(5 * kGrid)},
          {"dyn_resize_direction", "none"}}},
        {"button", "PrintsPanelLink", {{"master", "PrintsStepButton"}, {"font", "Link"}, {"font_dis", "Disabled"}}},
        {"button",
         "PrintProblem",
         {{"master", "PrintsStepButton"},
          {"indiv_path", "Skins\\Icons\\%s.png"},
          {"indiv_image_usage", "iconleft"},
          {"fill_space", "center"}}},
        {"radio_button", "BG01_Text", {{"font", "Small"}, {"font_dis", "Disabled"}}},
    };
    // The small buttons' faces: the plain button's colours, five grid steps high.
    const TButtonColours small[] = {
        {P.Surface, P.Line},      {P.Surface, P.Accent},       {P.Window, P.LineStrong},
        {P.Raised, P.LineStrong}, {P.AccentTint, P.Accent},    {P.Window, P.LineSoft},
    };
    for (int i = 0; i < 6; ++i) {
        const std::string state = kButtonStates[i];
        TPicture face = ButtonPicture("Small", kButtonStates[i], small[i], state == "Focus", state == "Press" || state == "Down");
        face.Height = 5 * kGrid;
        part.Pictures.push_back(face);
    }
    const QColor warning("#E08A00"), muted(C(P.TextDisabled)), white(Qt::white), error("#C62828");
    const int side = 4 * kGrid;
    part.Pictures.push_back(Icon("ImageProblem", side, [=](QPainter& p, qreal s) {
        Badge(p, s, warning, [&](QPainter& q, qreal t) { Exclamation(q, t, white); });
    }));
    part.Pictures.push_back(Icon("ImageProblemIgnored", side, [=](QPainter& p, qreal s) {
        Badge(p, s, muted, [&](QPainter& q, qreal t) { Exclamation(q, t, white); });
    }));
    // The wizard's list: a low-resolution print (a coarse grid) and a print of the wrong shape
    // (a picture frame cut by a dashed format).
    part.Pictures.push_back({"Images\\optimizer_icon_quality-problem.png", 6 * kGrid, 6 * kGrid, [=](QPainter& p, QSize s) {
                                 p.setRenderHint(QPainter::Antialiasing, false);
                                 const int cell = s.width() / 4;
                                 for (int y = 0; y < 4; ++y)
                                     for (int x = 0; x < 4; ++x)
                                         p.fillRect(QRect(x * cell, y * cell, cell, cell),
                                                    (x + y) % 2 ? C(P.LineStrong) : C(P.Raised));
                                 p.setRenderHint(QPainter::Antialiasing);
                                 Badge(p, s.width() / 2.0, error, [&](QPainter& q, qreal t) { Exclamation(q, t, white); });
                             }});
    part.Pictures.push_back({"Images\\optimizer_icon_format-problem.png", 6 * kGrid, 6 * kGrid, [=](QPainter& p, QSize s) {
                                 p.setRenderHint(QPainter::Antialiasing);
                                 p.setPen(QPen(C(P.LineStrong), 2));
                                 p.setBrush(C(P.Raised));
                                 p.drawRect(QRectF(2, 6, s.width() - 4, s.height() - 12));
                                 p.setPen(QPen(warning, 2, Qt::DashLine));
                                 p.setBrush(Qt::NoBrush);
                                 p.drawRect(QRectF(8, 2, s.width() - 16, s.height() - 4));
                             }});
    // One pixel column, stretched along a panel's lower edge.
    part.Pictures.push_back({"Images\\printeditor_separator.png", 8, 2, [](QPainter& p, QSize s) {
                                 p.fillRect(QRect(0, 0, s.width(), 1), C(P.LineSoft));
                                 p.fillRect(QRect(0, 1, s.width(), 1), C(P.Surface));
                             }});
    part.Forms = {
        {"TPrintsWizardDialog",
         {{"width", "842"}, {"height", "600"}},
         {{"IssuesRemainingLabel", {{"style", "BG01_Text_Bold"}}},
          {"OriginalFormatLabel", {{"style", "Title"}}},
          {"ApplyButton", {{"style", "Bottom_Arrow-right"}}}}},
        {"TFrameItemPrints",
         {{"width", "211"}, {"height", "123"}},
         {{"ItemPrintPanel", {{"style", "PrinteditorPrintbox"}}}, {"PrintHasProblemButton", {{"style", "PrintProblem"}}}}},
        {"TPrintsOptionPanels",
         {},
         {{"KandrosaButton", {{"style", "PrintsPanelLink"}}},
          {"IndexCaptionInfoButton", {{"style", "PrintsPanelLink"}}},
          {"ImageDVDSettingsButton", {{"style", "PrintsPanelLink"}}}}},
    };
    return part;
}

// The prints page's picture side: a raised band around the folder and thumbnail pages that
// holds the source and grouping buttons and the zoom slider above, the count and "Add
// pictures" below.
TLookPart PrintsSetupPage()
{
    TLookPart part;
    part.Comment = "the prints page's picture side";
    part.Styles = {
        {"panel", "PrintsSourcePanel", {{"color", P.Raised}}},
    };
    part.Forms = {
        {"TFrameSetupPrints",
         {},
         {{"SelectionContent", {{"style", "PrintsSourcePanel"}}},
          {"ZoomSlider", {{"style", "SliderTrack"}}},
          {"Splitter", {{"style", "Standard"}}}}},
    };
    return part;
}

TLookPart SettingsAndImportPages()
{
    TLookPart part;
    part.Comment = "the header pictures of the settings page and the picture import page";
    const QColor accent = C(P.Accent), white(Qt::white);
    const int h = kHeaderIconSize;
    part.Pictures.push_back(Icon("Settings", h, [=](QPainter& p, qreal s) {
        // A cog wheel: eight teeth around a ring.
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        const QPointF centre(s / 2, s / 2);
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(centre);
            p.rotate(i * 45.0);
            p.drawRect(QRectF(-s * 0.08, -s * 0.46, s * 0.16, s * 0.2));
            p.restore();
        }
        p.drawEllipse(centre, s * 0.32, s * 0.32);
        p.setBrush(white);
        p.drawEllipse(centre, s * 0.13, s * 0.13);
    }));
    part.Pictures.push_back(Icon("ImageImport", h, [=](QPainter& p, qreal s) {
        // A memory card with an arrow out of it.
        QPainterPath card;
        card.moveTo(s * 0.12, s * 0.08);
        card.lineTo(s * 0.46, s * 0.08);
        card.lineTo(s * 0.58, s * 0.2);
        card.lineTo(s * 0.58, s * 0.72);
        card.lineTo(s * 0.12, s * 0.72);
        card.closeSubpath();
        p.setPen(QPen(accent, s / 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(accent);
        p.drawPath(card);
        p.setPen(QPen(white, s / 20));
        for (qreal x : {0.22, 0.32, 0.42})
            p.drawLine(QPointF(s * x, s * 0.14), QPointF(s * x, s * 0.26));
        p.setPen(QPen(accent, s / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(s * 0.52, s * 0.86), QPointF(s * 0.88, s * 0.86));
        p.drawLine(QPointF(s * 0.88, s * 0.86), QPointF(s * 0.76, s * 0.74));
        p.drawLine(QPointF(s * 0.88, s * 0.86), QPointF(s * 0.76, s * 0.98));
    }));
    return part;
}

// Every part in writing order: a style's master and fonts come before it.
// The organizer: the organizing page's panels, its action and keyword tab buttons, the keyword
// labels (bold while selected pictures carry the keyword), and the slide show's black window
// with the control bar along its bottom.
TLookPart OrganizerPages()
{
    TLookPart part;
    part.Comment = "the organizing page and the slide show";
    part.Styles = {
        {"panel", "Manager", {{"color", P.Raised}}},
        {"panel", "ImageviewManager", {{"color", P.Window}}},
        {"panel", "ManagerKeywords", {{"color", P.Surface}}},
        {"button", "BG02_ManagerActions", {{"master", "Grey"}}},
        {"button", "TabKeywords", {{"master", "Grey"}}},
        {"label", "KeywordList", {{"transparent", "true"}, {"align", "left"}, {"font", "Standard"}, {"font_dis", "Disabled"}}},
        {"label", "KeywordListSel", {{"transparent", "true"}, {"align", "left"}, {"font", "Bold"}, {"font_dis", "Disabled"}}},
    };
    part.Forms = {{"TSlideShowForm", {{"width", "1280"}, {"height", "800"}}, {{"BottomPanel", {{"height", "48"}}}}}};
    return part;
}

// Home printing's dialog: its titled panels, the copies' step buttons, the preview's frame and its
// page buttons; the photo book wizard's header pictures, one per page, on a book badge.
TLookPart DirectPrintAndWizardPages()
{
    TLookPart part;
    part.Comment = "the home-printing dialog and the photo book wizard's header pictures";
    part.Styles = {
        {"panel", "DirectPrintPanel", {{"master", "PopupFrame"}}},
        {"panel", "MediaInfo", {{"master", "PopupFrame"}, {"color", P.Raised}}},
        {"label", "DirectPrint_Title", {{"transparent", "true"}, {"align", "left"}, {"font", "Bold"}, {"font_dis", "Disabled"}}},
        {"button", "IncreaseDecrease", {{"master", "ImageeditorTool"}}}, // small square buttons beside the copies
    };
    const QColor ink = C(P.Text), accent = C(P.Accent), white(Qt::white);
    const int b = kIconSize, h = kHeaderIconSize;
    const auto printer = [=](QPainter& p, qreal s) {
        Badge(p, s, accent, [&](QPainter& q, qreal t) {
            q.setPen(IconPen(white, t / 14));
            q.setBrush(Qt::NoBrush);
            q.drawRect(QRectF(t * 0.34, t * 0.2, t * 0.32, t * 0.18));
            q.drawRoundedRect(QRectF(t * 0.2, t * 0.38, t * 0.6, t * 0.28), t * 0.05, t * 0.05);
            q.setBrush(accent);
            q.drawRect(QRectF(t * 0.34, t * 0.56, t * 0.32, t * 0.24));
        });
    };
    part.Pictures.push_back(Icon("DirectPrint", h, printer));
    part.Pictures.push_back(Icon("Increase", b, [=](QPainter& p, qreal s) {
        p.setPen(IconPen(ink, s / 8));
        p.drawLine(QPointF(s * 0.24, s / 2), QPointF(s * 0.76, s / 2));
        p.drawLine(QPointF(s / 2, s * 0.24), QPointF(s / 2, s * 0.76));
    }));
    part.Pictures.push_back(Icon("Decrease", b, [=](QPainter& p, qreal s) {
        p.setPen(IconPen(ink, s / 8));
        p.drawLine(QPointF(s * 0.24, s / 2), QPointF(s * 0.76, s / 2));
    }));
    const auto chevron = [=](bool forward) {
        return [=](QPainter& p, qreal s) {
            p.setPen(IconPen(ink, s / 8));
            p.setBrush(Qt::NoBrush);
            QPainterPath path;
            const qreal tip = forward ? 0.66 : 0.34, back = forward ? 0.38 : 0.62;
            path.moveTo(s * back, s * 0.22);
            path.lineTo(s * tip, s / 2);
            path.lineTo(s * back, s * 0.78);
            p.drawPath(path);
        };
    };
    part.Pictures.push_back(Icon("Slideshow_previous", b, chevron(false)));
    part.Pictures.push_back(Icon("Slideshow_next", b, chevron(true)));

    // The wizard: an open book on the badge, with the page's own mark on its right side.
    const auto book = [=](std::function<void(QPainter&, qreal)> mark) {
        return [=](QPainter& p, qreal s) {
            Badge(p, s, accent, [&](QPainter& q, qreal t) {
                q.setPen(IconPen(white, t / 16));
                q.setBrush(Qt::NoBrush);
                q.drawRect(QRectF(t * 0.2, t * 0.28, t * 0.3, t * 0.44));
                q.drawRect(QRectF(t * 0.5, t * 0.28, t * 0.3, t * 0.44));
                mark(q, t);
            });
        };
    };
    const QPen thin = IconPen(white, h / 16.0);
    const std::pair<const char*, std::function<void(QPainter&, qreal)>> wizard[] = {
        {"WizardIntroduction", [=](QPainter& q, qreal t) {
             q.setPen(thin);
             q.drawLine(QPointF(t * 0.65, t * 0.44), QPointF(t * 0.65, t * 0.62));
             q.drawPoint(QPointF(t * 0.65, t * 0.36));
         }},
        {"WizardFormatSelection", [=](QPainter& q, qreal t) {
             q.setPen(thin);
             q.drawRect(QRectF(t * 0.56, t * 0.36, t * 0.1, t * 0.1));
             q.drawRect(QRectF(t * 0.56, t * 0.52, t * 0.18, t * 0.12));
         }},
        {"WizardPictures", [=](QPainter& q, qreal t) {
             q.setPen(Qt::NoPen);
             q.setBrush(white);
             q.drawPolygon(QPolygonF({QPointF(t * 0.55, t * 0.64), QPointF(t * 0.64, t * 0.44), QPointF(t * 0.75, t * 0.64)}));
         }},
        {"WizardCoverPicture", [=](QPainter& q, qreal t) {
             q.setPen(thin);
             q.drawLine(QPointF(t * 0.56, t * 0.38), QPointF(t * 0.74, t * 0.38));
             q.drawLine(QPointF(t * 0.65, t * 0.38), QPointF(t * 0.65, t * 0.62));
         }},
        {"WizardFinishPage", [=](QPainter& q, qreal t) {
             q.setPen(thin);
             QPainterPath tick;
             tick.moveTo(t * 0.55, t * 0.5);
             tick.lineTo(t * 0.62, t * 0.58);
             tick.lineTo(t * 0.75, t * 0.4);
             q.drawPath(tick);
         }},
    };
    for (const auto& [name, mark] : wizard)
        part.Pictures.push_back(Icon(name, h, book(mark)));
    return part;
}

std::string* FindAttr(TAttrs& attrs, const char* name)
{
    for (TAttr& attr : attrs)
        if (attr.Name == name)
            return &attr.Value;
    return nullptr;
}

// A disabled page dims its texts and keeps their fonts: a heading stays a bold 16-point heading
// in the disabled colour instead of falling back to small grey text. Every label, check box and
// radio button, and every control whose disabled font was the plain one, gets its own font
// dimmed ("Header" -> "HeaderDis", a font of the same face, size and weight in the disabled
// colour, written right after its font); "Standard" dims to "Disabled".
void DimDisabledTexts(std::vector<TLookPart>& parts)
{
    const auto dimmed = [](const std::string& font) {
        if (font == "Standard")
            return std::string("Disabled");
        if (font == "Disabled" || (font.size() > 3 && font.compare(font.size() - 3, 3, "Dis") == 0))
            return font;
        return font + "Dis";
    };
    std::set<std::string> fonts, wanted;
    for (const TLookPart& part : parts)
        for (const TStyle& style : part.Styles)
            if (style.Kind == "font")
                fonts.insert(style.Name);
    for (TLookPart& part : parts)
        for (TStyle& style : part.Styles) {
            const std::string* font = FindAttr(style.Attrs, "font");
            if (style.Kind == "font" || font == nullptr || fonts.count(*font) == 0)
                continue;
            const bool text = style.Kind == "label" || style.Kind == "check_box" || style.Kind == "radio_button";
            std::string* disabled = FindAttr(style.Attrs, "font_dis");
            if (!(disabled ? *disabled == "Disabled" : text))
                continue;
            const std::string dim = dimmed(*font);
            if (disabled != nullptr)
                *disabled = dim;
            else
                style.Attrs.push_back({"font_dis", dim});
            if (fonts.count(dim) == 0)
                wanted.insert(dim);
        }
    for (TLookPart& part : parts)
        for (size_t i = 0; i < part.Styles.size(); ++i) {
            if (part.Styles[i].Kind != "font" || wanted.count(part.Styles[i].Name + "Dis") == 0)
                continue;
            const std::string name = part.Styles[i].Name;
            wanted.erase(name + "Dis");
            part.Styles.insert(part.Styles.begin() + std::ptrdiff_t(i) + 1,
                               TStyle("font", name + "Dis", {{"master", name}, {"color", P.TextDisabled}}));
            ++i;
        }
}

// Tabs over a page (the settings window's): joined to the page below them, the chosen one in
// the page's own colour with an accent line on top, the others lighter and closed off by the
// page's border line along their foot.
TPicture PageTabPicture(const std::string& family, const char* state, bool chosen)
{
    TPicture picture;
    picture.Name = "Skins\\Buttons\\" + std::string(state) + "\\" + family + ".png";
    picture.Width = kButtonPictureWidth;
    picture.Height = kButtonHeight;
    const std::string name = state;
    // By state: the face, the outline, the accent line on top (none: empty) and whether the
    // page's border closes the tab off at its foot. Every state looks its own.
    struct TTabFace {
        const char* Fill;
        const char* Edge;
        const char* Accent;
        bool Foot;
    };
    TTabFace face{P.Window, P.Line, nullptr, true};
    if (chosen) {
        face = {P.Raised, P.Line, P.Accent, false};
        if (name == "High")
            face.Fill = P.Surface;
        else if (name == "Press")
            face.Accent = P.AccentPressed;
        else if (name == "Down")
            face.Accent = P.AccentDown, face.Edge = P.LineStrong;
        else if (name == "Dis")
            face = {P.Raised, P.LineSoft, P.LineStrong, false};
    } else if (name == "High") {
        face.Fill = P.Surface;
    } else if (name == "Press") {
        face.Fill = P.Raised;
    } else if (name == "Down") {
        face = {P.Raised, P.Line, nullptr, false};
    } else if (name == "Dis") {
        face.Edge = P.LineSoft;
    }
    picture.Draw = [face, name](QPainter& p, QSize size) {
        const qreal w = size.width(), h = size.height();
        QPainterPath shape;
        shape.moveTo(0.5, h);
        shape.lineTo(0.5, kRadius + 0.5);
        shape.quadTo(0.5, 0.5, kRadius + 0.5, 0.5);
        shape.lineTo(w - kRadius - 0.5, 0.5);
        shape.quadTo(w - 0.5, 0.5, w - 0.5, kRadius + 0.5);
        shape.lineTo(w - 0.5, h);
        p.setPen(QPen(C(face.Edge), 1));
        p.setBrush(C(face.Fill));
        p.drawPath(shape);
        if (face.Accent != nullptr) {
            p.setPen(Qt::NoPen);
            p.setBrush(C(face.Accent));
            p.drawRect(QRectF(kRadius / 2.0, 0, w - kRadius, 3));
        }
        if (face.Foot) {
            p.setPen(QPen(C(P.Line), 1));
            p.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
        }
        if (name == "Focus")
            FocusRing(p, QRectF(0, 0, w, h), kRadius);
    };
    return picture;
}

TLookPart PageTabs()
{
    TLookPart part;
    part.Comment = "tabs over a page: PageTab, and PageTabActive for the page shown";
    part.Styles = {
        {"button", "PageTab", {{"master", "Grey"}, {"image_id_mask", "Skins\\Buttons\\%s\\PageTab.png"},
                               {"press_offset_x", "0"}, {"press_offset_y", "0"}}},
        {"button", "PageTabActive", {{"master", "Grey"}, {"image_id_mask", "Skins\\Buttons\\%s\\PageTabActive.png"},
                                     {"press_offset_x", "0"}, {"press_offset_y", "0"}, {"font", "Bold"},
                                     {"cursor", "arrow"}}},
    };
    for (const char* state : kButtonStates) {
        part.Pictures.push_back(PageTabPicture("PageTab", state, false));
        part.Pictures.push_back(PageTabPicture("PageTabActive", state, true));
    }
    return part;
}

TLookPart WizardPhotoButtons()
{
    TLookPart part;
    // "Add all" and "Remove all" (or the selection's pair) and the pair for the chosen or all
    // photos; a third button that adds all photos again is one too many.
    part.Comment = "the photo book wizard's photo buttons: no second way to add all photos";
    part.Forms = {{"TPhotobookWizard3", {}, {{"AddAllPicturesButton", {{"visible", "false"}}}}}};
    return part;
}

// The photo book page's tool column and bottom buttons: a raised column and the icons of its
// buttons (edit, text frame, redo, move, zoom, font size, delete, effect, layout modes, cart).
TLookPart PhotoBookToolsPage()
{
    TLookPart part;
    part.Comment = "the photo book page's tool column";
    part.Styles = {
        {"panel", "PBToolColumn", {{"color", P.Raised}}},
        {"panel", "PBObjectPage", {{"color", P.Surface}}},
    };
    const QColor ink = C(P.Text), accent = C(P.Accent), red("#C62828");
    auto pencil = [=](QPainter& p, qreal s) {
        p.setPen(IconPen(ink, s / 10));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(s * 0.22, s * 0.78), QPointF(s * 0.74, s * 0.26));
        p.drawLine(QPointF(s * 0.16, s * 0.84), QPointF(s * 0.26, s * 0.80));
        p.drawLine(QPointF(s * 0.64, s * 0.18), QPointF(s * 0.82, s * 0.36));
    };
    auto letter = [=](QPainter& p, qreal s) {
        // A "T" in a dashed frame: a new text frame.
        p.setPen(QPen(ink, s / 14, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        p.setPen(IconPen(ink, s / 9));
        p.drawLine(QPointF(s * 0.3, s * 0.3), QPointF(s * 0.7, s * 0.3));
        p.drawLine(QPointF(s * 0.5, s * 0.3), QPointF(s * 0.5, s * 0.72));
    };
    // A curved arrow turning back (undo) or on (redo).
    auto turn = [=](bool back) {
        return [=](QPainter& p, qreal s) {
            if (back)
                p.setTransform(QTransform(-1, 0, 0, 1, s, 0), true);
            p.setPen(IconPen(ink, s / 9));
            p.setBrush(Qt::NoBrush);
            QPainterPath path;
            path.moveTo(s * 0.2, s * 0.78);
            path.cubicTo(s * 0.2, s * 0.36, s * 0.5, s * 0.3, s * 0.78, s * 0.34);
            p.drawPath(path);
            QPainterPath head;
            head.moveTo(s * 0.58, s * 0.14);
            head.lineTo(s * 0.80, s * 0.34);
            head.lineTo(s * 0.58, s * 0.54);
            p.drawPath(head);
        };
    };
    auto lens = [=](bool plus) {
        return [=](QPainter& p, qreal s) {
            p.setPen(IconPen(ink, s / 10));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.52, s * 0.52));
            p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.86, s * 0.86));
            p.drawLine(QPointF(s * 0.26, s * 0.38), QPointF(s * 0.50, s * 0.38));
            if (plus)
                p.drawLine(QPointF(s * 0.38, s * 0.26), QPointF(s * 0.38, s * 0.50));
        };
    };
    auto fontSize = [=](bool bigger) {
        return [=](QPainter& p, qreal s) {
            // An "A" with a small triangle pointing up or down.
            p.setPen(IconPen(ink, s / 10));
            p.setBrush(Qt::NoBrush);
            QPainterPath a;
            a.moveTo(s * 0.1, s * 0.86);
            a.lineTo(s * 0.34, s * 0.16);
            a.lineTo(s * 0.58, s * 0.86);
            p.drawPath(a);
            p.drawLine(QPointF(s * 0.2, s * 0.6), QPointF(s * 0.48, s * 0.6));
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            QPainterPath head;
            if (bigger) {
                head.moveTo(s * 0.66, s * 0.46);
                head.lineTo(s * 0.94, s * 0.46);
                head.lineTo(s * 0.80, s * 0.22);
            } else {
                head.moveTo(s * 0.66, s * 0.26);
                head.lineTo(s * 0.94, s * 0.26);
                head.lineTo(s * 0.80, s * 0.50);
            }
            p.drawPath(head);
        };
    };
    auto bin = [=](QPainter& p, qreal s) {
        p.setPen(IconPen(red, s / 10));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(s * 0.16, s * 0.24), QPointF(s * 0.84, s * 0.24));
        p.drawLine(QPointF(s * 0.40, s * 0.12), QPointF(s * 0.60, s * 0.12));
        QPainterPath can;
        can.moveTo(s * 0.24, s * 0.24);
        can.lineTo(s * 0.30, s * 0.88);
        can.lineTo(s * 0.70, s * 0.88);
        can.lineTo(s * 0.76, s * 0.24);
        p.drawPath(can);
    };
    auto noEffect = [=](QPainter& p, qreal s) {
        // A soft-edged frame, struck through.
        p.setPen(IconPen(ink, s / 10));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.14, s * 0.2, s * 0.72, s * 0.6));
        p.setPen(IconPen(red, s / 9));
        p.drawLine(QPointF(s * 0.16, s * 0.86), QPointF(s * 0.84, s * 0.14));
    };
    auto tiles = [=](bool automatic) {
        return [=](QPainter& p, qreal s) {
            p.setPen(IconPen(ink, s / 12));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(s * 0.1, s * 0.1, s * 0.46, s * 0.5));
            p.drawRect(QRectF(s * 0.62, s * 0.1, s * 0.28, s * 0.22));
            p.drawRect(QRectF(s * 0.62, s * 0.38, s * 0.28, s * 0.22));
            if (automatic) {
                Tick(p, s, accent);
            } else {
                p.drawRect(QRectF(s * 0.1, s * 0.66, s * 0.8, s * 0.24));
            }
        };
    };
    auto basket = [=](QPainter& p, qreal s) {
        p.setPen(IconPen(ink, s / 10));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(s * 0.08, s * 0.2);
        path.lineTo(s * 0.22, s * 0.2);
        path.lineTo(s * 0.32, s * 0.66);
        path.lineTo(s * 0.80, s * 0.66);
        path.lineTo(s * 0.88, s * 0.34);
        path.lineTo(s * 0.26, s * 0.34);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(s * 0.38, s * 0.82), s / 14, s / 14);
        p.drawEllipse(QPointF(s * 0.74, s * 0.82), s / 14, s / 14);
    };
    const std::pair<const char*, TIconDraw> icons[] = {
        {"PBEdit", pencil},           {"PBInsertText", letter},         {"PBUndo", turn(true)},
        {"PBRedo", turn(false)},
        {"PBZoomIn", lens(true)},     {"PBZoomOut", lens(false)},       {"PBFontBigger", fontSize(true)},
        {"PBFontSmaller", fontSize(false)}, {"PBRemoveObject", bin},    {"PBRemoveEffect", noEffect},
        {"PBAutoLayout", tiles(true)}, {"PBCollage", tiles(false)},     {"PBCart", basket},
    };
    for (const auto& [name, draw] : icons)
        part.Pictures.push_back(Icon(name, kIconSize, draw));
    return part;
}

std::vector<TLookPart> Parts()
{
    std::vector<TLookPart> parts = {
        Fonts(), Buttons(), Labels(), Panels(), Bars(), Sliders(), Tables(), TextAndListControls(),
        Views(), ProductDesigner(), MainFormPage(), XnfPages(), ShellWindows(),
        GroupHeaderPage(), EditPictureDialogPage(), OrderMainPage(), ImageViewLook(), OrderRoadPages(),
        PhotobookGaugePage(), RotationBarAndHelpPages(), OrderRoadEndPages(), DragDropQueryPage(),
        PrintsWizardPage(), PrintsSetupPage(), SettingsAndImportPages(), OrganizerPages(),
        DirectPrintAndWizardPages(), PhotoBookToolsPage(), PageTabs(), WizardPhotoButtons()};
    DimDisabledTexts(parts);
    return parts;
}

// ---- Writing -----------------------------------------------------------------------------------

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// One element on as many lines as its attributes need (at most about 110 columns), continued
// lines aligned under the first attribute.
std::string Element(const std::string& indent, const std::string& head, const TAttrs& attrs, const std::vector<std::string>& inner,
                    const std::string& name)
{
    std::string out = indent + "<" + head;
    const std::string continuation = indent + std::string(name.size() + 2, ' ');
    std::size_t lineStart = 0;
    for (const TAttr& a : attrs) {
        const std::string item = a.Name + "=\"" + Escape(a.Value) + "\"";
        if (out.size() - lineStart + 1 + item.size() > 110) {
            out += "\n";
            lineStart = out.size();
            out += continuation + item;
        } else {
            out += " " + item;
        }
    }
    if (inner.empty())
        return out + "/>\n";
    out += ">\n";
    for (const std::string& line : inner)
        out += indent + "  " + line + "\n";
    return out + indent + "</" + name + ">\n";
}

std::string DesignText(const std::vector<TLookPart>& parts)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!-- The demo lab's look, written by tools/make_look: do not edit by hand.\n"
                      "     Light neutral surfaces, one green accent, Arial of at least 9 points, a 4-pixel grid. -->\n"
                      "<design>\n"
                      "  <resource_manager_config>\n"
                      "    <button_state_ids up=\"Up\" up_focused=\"Focus\" up_highlight=\"High\" up_pressed=\"Press\"\n"
                      "                      down=\"Down\" down_focused=\"Down\" down_highlight=\"Down\" down_pressed=\"Press\" disabled=\"Dis\"/>\n"
                      "  </resource_manager_config>\n";
    for (const TLookPart& part : parts) {
        if (part.Styles.empty())
            continue;
        out += "\n  <!-- " + part.Comment + " -->\n";
        for (const TStyle& s : part.Styles) {
            TAttrs attrs = {{"style", s.Name}};
            attrs.insert(attrs.end(), s.Attrs.begin(), s.Attrs.end());
            out += Element("  ", s.Kind, attrs, s.Inner, s.Kind);
        }
    }
    return out + "</design>\n";
}

std::string FormsText(const std::vector<TLookPart>& parts)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!-- Layout changes of the demo lab's edition, written by tools/make_look: do not edit by hand. -->\n"
                      "<FormConfig>\n";
    for (const TLookPart& part : parts) {
        for (const TFormEntry& form : part.Forms) {
            out += "  <!-- " + part.Comment + " -->\n";
            TAttrs attrs = {{"name", form.Name}};
            attrs.insert(attrs.end(), form.Attrs.begin(), form.Attrs.end());
            std::vector<std::string> controls;
            for (const TControlEntry& control : form.Controls) {
                TAttrs c = {{"name", control.Name}};
                c.insert(c.end(), control.Attrs.begin(), control.Attrs.end());
                std::string line = Element("", "control", c, {}, "control");
                line.pop_back(); // Element ends with a line break; the form adds its own
                // continued lines of a control keep their alignment under the form's indent
                std::string indented;
                for (char ch : line) {
                    indented += ch;
                    if (ch == '\n')
                        indented += "    ";
                }
                controls.push_back(indented);
            }
            out += Element("  ", "form", attrs, controls, "form");
        }
    }
    return out + "</FormConfig>\n";
}

bool WriteText(const QString& path, const std::string& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

bool WritePicture(const QString& dataFolder, const TPicture& picture)
{
    QImage image(picture.Width, picture.Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        picture.Draw(painter, image.size());
    }
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Fixed metadata: 96 dots per inch, no text, no gamma; the same writer settings every run.
    out.setDotsPerMeterX(3780);
    out.setDotsPerMeterY(3780);
    const QString path = dataFolder + "/" + QString::fromStdString(picture.Name).replace('\\', '/');
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Photos (the layout placeholder) are JPEG files on white, at a fixed quality.
    if (path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) {
        QImage flat(out.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, out);
        flat.setDotsPerMeterX(3780);
        flat.setDotsPerMeterY(3780);
        QImageWriter jpeg(path, "jpeg");
        jpeg.setQuality(85);
        return jpeg.write(flat);
    }
    QImageWriter writer(path, "png");
    writer.setQuality(0); // strongest compression
    return writer.write(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_look <data folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    const std::vector<TLookPart> parts = Parts();
    if (!WriteText(folder + "/Design.dat", DesignText(parts)) || !WriteText(folder + "/Forms.dat", FormsText(parts))) {
        std::fprintf(stderr, "cannot write the data files into %s\n", argv[1]);
        return 1;
    }
    for (const TLookPart& part : parts)
        for (const TPicture& picture : part.Pictures)
            if (!WritePicture(folder, picture)) {
                std::fprintf(stderr, "cannot write %s\n", picture.Name.c_str());
                return 1;
            }
    return 0;
}
