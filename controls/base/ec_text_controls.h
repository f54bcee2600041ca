#pragma once
// The styled text and list controls: Qt's own edit, memo, combo box, check and radio buttons,
// list box, check list, trees and report view, each with a style name whose style gives its
// font (the list box: its item colours), and text properties that carry the program's byte
// strings (marked UTF-8 or ANSI) while the widget holds wide text.
//
// The fonts follow the enabled state: slot 0 (`font`) while enabled, slot 1 (`font_dis`) while
// disabled, for the kinds that have two. Every control re-applies its style on the
// design-changed broadcast. Main thread only.

#include "controls/styles/control_styles.h"
#include "foundation/ui/unicode_combo_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace woc {

// Sets the widget's font and text colour from a style font; nothing without a font style.
void ApplyStyleFont(QWidget* widget, const TStyleFontRef& font);

// A wide comma text with strict delimiters: items split at every comma only; an item that
// starts with a double quote runs to the closing quote, a doubled quote standing for one.
QStringList SplitStrictCommaText(const QString& text);

// Sender, key (by reference: change it, or set it to 0 to drop it).
using TWideKeyPressEvent = std::function<void(QObject* sender, char16_t& key)>;
// Sender, the clipboard text as a byte string, Accept (true on entry).
using TPasteEvent = std::function<void(QObject* sender, const QByteArray& text, bool& accept)>;

// The part every font-styled control shares: the style name and its record, the font slot
// that follows the enabled state, and re-applying the style on the design-changed broadcast.
// Widget is the Qt class the control extends, StyleKind its font-only style kind.
template <class Widget, class StyleKind>
class TECStyledWidget : public Widget {
public:
    QByteArray Style() const { return m_styleName; }
    void SetStyle(const QByteArray& name);
    void ApplyStyle();
    int DisabledIndex() const { return m_disabledIndex; }

protected:
    // `where` names the control in reports of a handler's exception.
    TECStyledWidget(QWidget* parent, const char* where) : Widget(parent), m_where(where) {}

    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const char* m_where;
    QByteArray m_styleName;
    StyleKind* m_style = nullptr;
    int m_disabledIndex = 0;
};

class TECEdit : public TECStyledWidget<QLineEdit, TECEditStyle> {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)
    Q_PROPERTY(QByteArray Text READ Text WRITE SetText)
    Q_PROPERTY(bool PreventPaste MEMBER PreventPaste)
    Q_PROPERTY(bool AvailableInDesignMode MEMBER AvailableInDesignMode)

public:
    explicit TECEdit(QWidget* parent = nullptr);

    // Encoded with WideToUtf8 / decoded with Utf8ToWide.
    QByteArray Text() const;
    void SetText(const QByteArray& value);
    QString WideText() const { return text(); }
    void SetWideText(const QString& value) { setText(value); }

    // Paste as the keyboard and the context menu do: refused with PreventPaste, else through
    // OnPaste when the clipboard holds text.
    void PasteFromClipboard();

    bool PreventPaste = false;
    bool AvailableInDesignMode = true;
    TWideKeyPressEvent OnWideKeyPress;
    TPasteEvent OnPaste;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class TECMemo : public TECStyledWidget<QPlainTextEdit, TECMemoStyle> {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)
    Q_PROPERTY(QByteArray Text READ Text WRITE SetText)

public:
    explicit TECMemo(QWidget* parent = nullptr);

    QByteArray Text() const;
    void SetText(const QByteArray& value);
    QString WideText() const { return toPlainText(); }
    void SetWideText(const QString& value) { setPlainText(value); }
};

class TECComboBox : public TECStyledWidget<QComboBox, TECComboBoxStyle> {
    Q_OBJECT
    Q_PROPERTY(QByteArray ECStyle READ ECStyle WRITE SetECStyle)
    Q_PROPERTY(QByteArray Text READ Text WRITE SetText)

public:
    explicit TECComboBox(QWidget* parent = nullptr);

    QByteArray ECStyle() const { return Style(); }
    void SetECStyle(const QByteArray& name) { SetStyle(name); }
    // The edit text (editable) or the current item's text, as a byte string.
    QByteArray Text() const;
    void SetText(const QByteArray& value);
    TUnicodeComboBoxStrings& Items() { return m_items; }

    // Clears the items, then AddWideItems.
    void AssignWideItems(const QStringList& items, const QList<intptr_t>& objects = {});
    // Each item added as WideToUtf8 of it, with the object of the same index beside it.
    void AddWideItems(const QStringList& items, const QList<intptr_t>& objects = {});
    // A marked UTF-8 text is split as a strict wide comma text; any other text is the items'
    // plain comma text.
    void SetItemsCommaText(const QByteArray& text);

    // Auto-completion of typed keys (on unless the "AutoComplete" property is false).
    bool AutoCompleteUniqueOnly = false;
    bool AutoCompleteKeepTypedCase = false;

protected:
    // The wheel never changes the item.
    void wheelEvent(QWheelEvent* event) override;
    // The combo box hands the keys of its edit part on from here.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // True when the key was consumed by the completion.
    bool AutoCompleteKey(QKeyEvent* event);

    TUnicodeComboBoxStrings m_items;
};

// The button face of a check or radio button: at its first paint the colour of the parent's
// back buffer under the button's centre when the parent buffers, else the palette's button
// colour; once per control.
class TECButtonFace {
public:
    bool Taken() const { return m_taken; }
    uint32_t Color() const { return m_color; }
    void TakeOnce(QWidget* button);

private:
    bool m_taken = false;
    uint32_t m_color = 0;
};

// A check or radio button: its caption as a byte string and its face.
template <class Widget, class StyleKind>
class TECFacedButton : public TECStyledWidget<Widget, StyleKind> {
public:
    QByteArray Caption() const;
    void SetCaption(const QByteArray& value);
    // After the form built the control: a caption stored as a byte string is decoded again.
    void Loaded();
    // The face colour taken at the first paint (0x00BBGGRR).
    const TECButtonFace& Face() const { return m_face; }

    bool AvailableInDesignMode = true;

protected:
    using TECStyledWidget<Widget, StyleKind>::TECStyledWidget;

    void paintEvent(QPaintEvent* event) override;

private:
    TECButtonFace m_face;
};

class TECCheckBox : public TECFacedButton<QCheckBox, TECCheckBoxStyle> {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)
    Q_PROPERTY(QByteArray Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool AvailableInDesignMode MEMBER AvailableInDesignMode)

public:
    explicit TECCheckBox(QWidget* parent = nullptr);
};

class TECRadioButton : public TECFacedButton<QRadioButton, TECRadioButtonStyle> {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)
    Q_PROPERTY(QByteArray Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int GroupID MEMBER GroupID)
    Q_PROPERTY(bool AvailableInDesignMode MEMBER AvailableInDesignMode)

public:
    explicit TECRadioButton(QWidget* parent = nullptr);

    int GroupID = 0;
};

class TECListBox;

// Paints a list box row: the selected row in the active colours, odd rows in bg_color_change,
// even rows in bg_color; the text 8 pixels in.
class TECListBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TECListBoxDelegate(TECListBox* listBox);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TECListBox* m_listBox;
};

class TECListBox : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(QByteArray ECStyle READ ECStyle WRITE SetECStyle)

public:
    explicit TECListBox(QWidget* parent = nullptr);

    QByteArray ECStyle() const { return m_styleName; }
    void SetECStyle(const QByteArray& name);
    // Keeps the style record only; the rows read it when painted.
    void ApplyStyle();
    const TECListBoxStyle* ListStyle() const { return m_style; }

protected:
    bool event(QEvent* event) override;

private:
    QByteArray m_styleName;
    TECListBoxStyle* m_style = nullptr;
};

class TECCheckListBox : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(QByteArray ECStyle READ ECStyle WRITE SetECStyle)

public:
    explicit TECCheckListBox(QWidget* parent = nullptr);

    QByteArray ECStyle() const { return m_styleName; }
    void SetECStyle(const QByteArray& name);
    // Adds a row with a check box.
    QListWidgetItem* AddCheckItem(const QString& text, bool checked = false);
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);

private:
    QByteArray m_styleName;
};

class TECSimpleTreeView : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)

public:
    explicit TECSimpleTreeView(QWidget* parent = nullptr);

    QByteArray Style() const { return m_styleName; }
    void SetStyle(const QByteArray& name);

private:
    QByteArray m_styleName;
};

// The report view: a tree widget without branches whose columns carry captions.
class TECListView : public QTreeWidget {
    Q_OBJECT

public:
    explicit TECListView(QWidget* parent = nullptr);

    // After the form built the control: every column caption, stored as a byte string and
    // read as ANSI, is decoded again (a marked UTF-8 caption becomes its text).
    void Loaded();
};

} // namespace woc
