// The styled text and list controls: byte-string texts, the paste check, the combo box that
// ignores the wheel, the list box's row colours and the check box face taken from the parent.
#include "controls/base/ec_text_controls.h"

#include "controls/base/ec_control.h"

#include "skin_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

namespace woc::test {
namespace {

// Bytes that start with the UTF-8 mark are read as UTF-8, others as ANSI. On the way back plain
// ASCII comes without the mark and anything else with it, so the bytes may differ while the text
// is the same: the single byte 80 is the euro sign and returns as the mark plus E2 82 AC.
TEST(TextControls, ByteStringsRoundTripThroughWideText)
{
    // Some literals are cut in two after an escape because C++ takes every hex digit that follows:
    // in "\xBF" "B" the B would otherwise become part of the number.
    struct Case {
        const char* name;
        QByteArray bytes;
        QString wide;
        QByteArray back;
    } cases[] = {
        {"ascii", "Photo 10x15", QStringLiteral("Photo 10x15"), "Photo 10x15"},
        {"marked utf-8", "\xEF\xBB\xBF" "B\xC3\xA4r", QStringLiteral("B\u00E4r"), "\xEF\xBB\xBF" "B\xC3\xA4r"},
        // Unmarked bytes are ANSI; read back they come as marked UTF-8.
        {"ansi byte", "B\xE4r", QStringLiteral("B\u00E4r"), "\xEF\xBB\xBF" "B\xC3\xA4r"},
        {"ansi euro", "\x80", QStringLiteral("\u20AC"), "\xEF\xBB\xBF\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the bytes, then reads the wide text the control holds and the bytes it gives back.
        const auto expectRoundTrip = [&c](auto& control, auto set, auto wide, auto back) {
            (control.*set)(c.bytes);
            EXPECT_EQ((control.*wide)(), c.wide);
            EXPECT_EQ((control.*back)(), c.back);
        };
        TECEdit edit;
        expectRoundTrip(edit, &TECEdit::SetText, &TECEdit::WideText, &TECEdit::Text);
        TECMemo memo;
        expectRoundTrip(memo, &TECMemo::SetText, &TECMemo::WideText, &TECMemo::Text);
        TECCheckBox check;
        expectRoundTrip(check, &TECCheckBox::SetCaption, &TECCheckBox::text, &TECCheckBox::Caption);
        TECRadioButton radio;
        expectRoundTrip(radio, &TECRadioButton::SetCaption, &TECRadioButton::text, &TECRadioButton::Caption);
        TECComboBox combo;
        // Without this a combo box shows only the text of its items, and this one has none.
        combo.setEditable(true);
        combo.SetText(c.bytes);
        EXPECT_EQ(combo.Text(), c.back);
    }
}

TEST(TextControls, LoadedDecodesMarkedCaptionsStoredAsAnsi)
{
    // A form stores the caption's bytes; read as ANSI the mark shows as three characters.
    const QString stored = AnsiToWide("\xEF\xBB\xBF" "K\xC3\xBC" "che");
    TECCheckBox check;
    // Qt's own setText puts the characters in as they are, the way a loaded form would; decoding
    // is left to Loaded.
    check.setText(stored);
    check.Loaded();
    EXPECT_EQ(check.text(), QStringLiteral("K\u00FCche"));

    // The columns are decoded one by one: a marked heading changes while the plain one beside it
    // stays as it is.
    TECListView view;
    view.setHeaderLabels({stored, QStringLiteral("Plain")});
    view.Loaded();
    EXPECT_EQ(view.headerItem()->text(0), QStringLiteral("K\u00FCche"));
    EXPECT_EQ(view.headerItem()->text(1), QStringLiteral("Plain"));
}

// PreventPaste comes before the handler: in the last case OnPaste would accept, but is not asked.
// Otherwise the handler's answer decides, and the text it is offered is in the byte form, marked
// UTF-8 for the single character here.
TEST(TextControls, PasteGoesThroughTheCheck)
{
    struct Case {
        const char* name;
        bool prevent;
        bool accept;
        bool asked;
        QString after;
    } cases[] = {
        {"accepted", false, true, true, QStringLiteral("ab\u00E4")},
        {"refused by OnPaste", false, false, true, QStringLiteral("ab")},
        {"prevented", true, true, false, QStringLiteral("ab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setText(QStringLiteral("\u00E4"));
        TECEdit edit;
        // The pasted character is expected behind this text, so "ab" becomes three characters when
        // accepted and stays when not.
        edit.SetText("ab");
        edit.PreventPaste = c.prevent;
        QByteArray offered;
        bool asked = false;
        edit.OnPaste = [&](QObject* sender, const QByteArray& text, bool& accept) {
            EXPECT_EQ(sender, &edit);
            asked = true;
            offered = text;
            accept = c.accept;
        };
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.WideText(), c.after);
        EXPECT_EQ(asked, c.asked);
        if (c.asked) {
            // Checked only when the handler ran, as `offered` is empty otherwise.
            EXPECT_EQ(offered, QByteArray("\xEF\xBB\xBF\xC3\xA4"));
        }
    }
}

TEST(TextControls, WideKeyPressCanChangeOrDropTheKey)
{
    TECEdit edit;
    edit.OnWideKeyPress = [](QObject*, char16_t& key) {
        if (key == u'a')
            key = u'\u00E4';
        else if (key == u'x')
            key = 0;
    };
    QTest::keyClicks(&edit, QStringLiteral("axb"));
    EXPECT_EQ(edit.WideText(), QStringLiteral("\u00E4b"));
}

TEST(TextControls, TheWheelLeavesTheComboItem)
{
    TECComboBox combo;
    combo.AssignWideItems({QStringLiteral("one"), QStringLiteral("zw\u00F6lf"), QStringLiteral("three")});
    // The middle item, so that a turn in either direction would have somewhere to go.
    combo.setCurrentIndex(1);
    combo.resize(120, 24);
    combo.show();
    for (int delta : {-120, 120}) {
        // One notch of the wheel is 120 in Qt's units; the sign gives the direction.
        QWheelEvent wheel(QPointF(10, 10), combo.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&combo, &wheel);
        EXPECT_EQ(combo.currentIndex(), 1);
    }
    EXPECT_EQ(combo.Items().Get(1), QByteArray("\xEF\xBB\xBFzw\xC3\xB6lf"));
}

// One mark at the front covers the whole text, yet the items come back marked one by one, and only
// where they are not plain ASCII. Commas inside quotes do not split, a doubled quote stands for
// one, and a comma at the end adds an empty item.
TEST(TextControls, ComboCommaTextIsSplitStrictlyWhenMarked)
{
    struct Case {
        const char* name;
        QByteArray text;
        QList<QByteArray> items;
    } cases[] = {
        {"marked, spaces kept", "\xEF\xBB\xBF" "a b,\xC3\xA4", {"a b", "\xEF\xBB\xBF\xC3\xA4"}},
        {"quoted comma", "\xEF\xBB\xBF\"x,y\",z", {"x,y", "z"}},
        {"doubled quote", "\xEF\xBB\xBF\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"trailing comma", "\xEF\xBB\xBF" "a,", {"a", ""}},
        {"ansi", "K\xE4se,Brot", {"\xEF\xBB\xBFK\xC3\xA4se", "Brot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TECComboBox combo;
        // Must be gone afterwards: the new list replaces the items instead of adding to them.
        combo.addItem(QStringLiteral("old"));
        combo.SetItemsCommaText(c.text);
        QList<QByteArray> items;
        for (int i = 0; i < combo.Items().GetCount(); ++i)
            items << combo.Items().Get(i);
        EXPECT_EQ(items, c.items);
    }
}

class TextControlsSkin : public SkinTest {};

// Even rows take bg_color and odd rows bg_color_change, counted from 0. Row 5 would be green by
// that rule, but it is selected, and the active colour wins.
TEST_F(TextControlsSkin, ListBoxRowsAlternateAndTheSelectedRowIsActive)
{
    ReadSheet(R"(<list_box style="L" bg_color="#FF0000" bg_color_change="#00FF00" bg_color_active="#0000FF"
                 font_color="#000000" font_color_active="#FFFFFF"/>)");
    TECListBox list;
    list.SetECStyle("L");
    // The rows have no text, so a sampled pixel cannot hit a letter.
    for (int i = 0; i < 6; ++i)
        list.addItem(QString());
    list.setCurrentRow(5);
    list.resize(100, 200);
    list.show();
    const QImage image = Render(list);
    const auto rowColour = [&](int row) {
        // visualItemRect counts from the viewport, while the image shows the whole list, so the
        // viewport's offset is added.
        const QRect r = list.visualItemRect(list.item(row)).translated(list.viewport()->pos());
        return QColor(image.pixel(r.right() - 2, r.center().y()));
    };
    EXPECT_EQ(rowColour(3), QColor(Qt::green));
    EXPECT_EQ(rowColour(4), QColor(Qt::red));
    EXPECT_EQ(rowColour(0), QColor(Qt::red));
    EXPECT_EQ(rowColour(5), QColor(Qt::blue));
}

// Every font-styled kind, named through its property as a form sets it: the enabled font while
// enabled, the disabled one while disabled, and the style read again on a design reload.
TEST_F(TextControlsSkin, FontsFollowTheEnabledStateAndTheDesign)
{
    const QByteArray sheet = R"(<font style="On" name="Arial" size="%1"/><font style="Off" name="Arial" size="%2"/>
        <edit style="S" font="On" font_dis="Off"/><memo style="S" font="On" font_dis="Off"/>
        <combo_box style="S" font="On" font_dis="Off"/><check_box style="S" font="On" font_dis="Off"/>
        <radio_button style="S" font="On" font_dis="Off"/>)";
    const auto readSizes = [&](int on, int off) {
        ReadSheet(QString::fromLatin1(sheet).arg(on).arg(off).toLatin1());
    };
    // Looks the style up on each call, so after a reload it gives the font of the new sheet.
    const auto fontOf = [](const char* name) { return GetStyleDataAs<TStyleSheetFontStyle>("font", name)->ToQFont(); };
    readSizes(10, 20);

    // The reload reaches the controls of a window.
    QWidget form;
    auto* edit = new TECEdit(&form);
    const struct {
        QWidget* control;
        const char* property;
    } cases[] = {{edit, "Style"},
                 {new TECMemo(&form), "Style"},
                 {new TECComboBox(&form), "ECStyle"},
                 {new TECCheckBox(&form), "Style"},
                 {new TECRadioButton(&form), "Style"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control->metaObject()->className());
        // setProperty returns false for a property the class does not declare, so this also proves
        // that a form can set the style by that name.
        ASSERT_TRUE(c.control->setProperty(c.property, QByteArray("S")));
        EXPECT_EQ(c.control->property(c.property).toByteArray(), QByteArray("S"));
        EXPECT_EQ(c.control->font(), fontOf("On"));
        c.control->setEnabled(false);
        EXPECT_EQ(c.control->font(), fontOf("Off"));
        c.control->setEnabled(true);
        EXPECT_EQ(c.control->font(), fontOf("On"));
    }
    EXPECT_EQ(edit->DisabledIndex(), 0);
    // Left disabled on purpose: the reload has to give this control the new disabled font, while
    // the others get the enabled one.
    edit->setEnabled(false);
    EXPECT_EQ(edit->DisabledIndex(), 1);

    readSizes(30, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control->metaObject()->className());
        EXPECT_EQ(c.control->font(), fontOf(c.control == edit ? "Off" : "On"));
    }
    // Were the two fonts equal, the comparisons above could not tell the states apart.
    EXPECT_NE(fontOf("On"), fontOf("Off"));
}

// A buffered skinned parent painting a known colour.
class TBufferedPanel : public TECControl {
public:
    // The test also passes bmNone, so the same panel serves as the unbuffered parent.
    explicit TBufferedPanel(TBufferMethod method) { SetBufferMethod(method); }
    void ApplyStyle() override {}
    void PaintBackground(QPainter& painter) override { painter.fillRect(rect(), QColor(10, 120, 200)); }
};

TEST_F(TextControlsSkin, CheckBoxFaceComesFromABufferedParentOnly)
{
    for (TBufferMethod method : {bmBuffer, bmNone}) {
        SCOPED_TRACE(method == bmBuffer ? "buffered" : "unbuffered");
        TBufferedPanel panel(method);
        panel.resize(100, 60);
        auto* check = new TECCheckBox(&panel);
        check->setGeometry(10, 10, 80, 20);
        // Read before the first painting; it is the colour expected where the parent has no buffer
        // to take one from.
        const QColor buttonFace = check->palette().color(QPalette::Button);
        panel.show();
        // The face is expected to be taken by the time the parent has been painted with the check
        // box on it.
        Render(panel);
        ASSERT_TRUE(check->Face().Taken());
        const uint32_t expected = method == bmBuffer ? SkinColorValue(QColor(10, 120, 200)) : SkinColorValue(buttonFace);
        EXPECT_EQ(check->Face().Color(), expected);
        // Taken once: a later repaint of the parent keeps it.
        panel.RefreshAll();
        Render(panel);
        EXPECT_EQ(check->Face().Color(), expected);
    }
}

} // namespace
} // namespace woc::test
