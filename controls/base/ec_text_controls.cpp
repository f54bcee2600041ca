/*
 * Puts named styles and byte-string text on top of Qt's edit, button, list and tree widgets. A
 * style name is resolved to a style record, whose font and text colour are copied onto the widget;
 * the list box instead keeps the record, and its delegate reads the colours while painting. The
 * font-styled controls share one template, which applies the style again when the enabled state
 * flips or when StyledControlEvent calls back. Text enters through Utf8ToWide and leaves through
 * WideToUtf8, and the Loaded methods decode captions that arrived as raw bytes. In the edit, typed
 * characters and pasted text pass through handlers that may refuse them.
 */
#include "controls/base/ec_text_controls.h"

#include "controls/base/ec_control.h"
#include "controls/styles/style_registry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/text/utf8_text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QWheelEvent>

namespace woc {

namespace {

// The style's font for the disabled index when the name is set and the style has one.
template <class Style>
void ApplyFontOfIndex(QWidget* widget, const QByteArray& name, Style*& style, const char* kind, int disabledIndex)
{
    // `style` is the caller's member by reference, so the record is refreshed even when the test
    // below leaves the font alone. With an empty name, or no font at this index, the widget keeps
    // the font it had.
    style = GetStyleDataAs<Style>(kind, name);
    if (!name.isEmpty() && style && style->FontStyle(disabledIndex))
        ApplyStyleFont(widget, style->Fonts[size_t(disabledIndex)]);
    widget->update();
}

} // namespace

void ApplyStyleFont(QWidget* widget, const TStyleFontRef& font)
{
    if (!font.Style)
        return;
    widget->setFont(font.Style->ToQFont());
    const QColor color = SkinColor(font.Style->Font.GetColor());
    // Font and colour are independent: without a valid colour the new font still applies and the
    // palette stays as it was.
    if (color.isValid()) {
        QPalette palette = widget->palette();
        // Widgets draw their text with different roles: edits and lists use Text, check boxes and
        // labels WindowText, push buttons ButtonText. Setting all three lets one function serve
        // them all.
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            palette.setColor(role, color);
        widget->setPalette(palette);
    }
}

// Scans once from left to right, one item per turn of the outer loop. Blanks are kept, since only
// commas separate. An empty text gives no items, while a single comma gives two empty ones. For
// example, "x""y"z,w gives the items x"yz and w.
QStringList SplitStrictCommaText(const QString& text)
{
    QStringList items;
    if (text.isEmpty())
        return items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        QString item;
        if (i < n && text[i] == u'"') {
            ++i;
            // Commas inside the quotes are plain text here. If the closing quote is missing, the
            // item runs to the end of the text.
            while (i < n) {
                if (text[i] == u'"') {
                    // Two quotes in a row stand for one and the item goes on; a single quote
                    // closes it. The look-ahead needs the bound check because the quote may be the
                    // last character.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Anything between the closing quote and the next comma belongs to the item.
            while (i < n && text[i] != u',')
                item += text[i++];
        } else {
            while (i < n && text[i] != u',')
                item += text[i++];
        }
        items << item;
        if (i >= n)
            break;
        ++i; // the comma
        // A comma at the very end still opens an item: "a," gives "a" and an empty one. Without
        // this step the loop would have to read past the end to notice it.
        if (i == n) {
            items << QString();
            break;
        }
    }
    return items;
}

// ---------------------------------------------------------------------------------------------
// The font-styled controls' shared part

template <class Widget, class StyleKind>
void TECStyledWidget<Widget, StyleKind>::SetStyle(const QByteArray& name)
{
    ChangeStyleName(m_styleName, name, [this] { ApplyStyle(); });
}

// Also called again by event() and changeEvent(), so it reads the current name and font slot from
// the members instead of taking them as arguments.
template <class Widget, class StyleKind>
void TECStyledWidget<Widget, StyleKind>::ApplyStyle()
{
    ApplyFontOfIndex(this, m_styleName, m_style, StyleKind::kKind, m_disabledIndex);
}

// Hands StyledControlEvent two callbacks: one applies the style again, the other runs the Qt
// class's own handling of the same event.
template <class Widget, class StyleKind>
bool TECStyledWidget<Widget, StyleKind>::event(QEvent* event)
{
    return StyledControlEvent(
        event, m_where, [this] { ApplyStyle(); }, [this, event] { return Widget::event(event); });
}

template <class Widget, class StyleKind>
void TECStyledWidget<Widget, StyleKind>::changeEvent(QEvent* event)
{
    Widget::changeEvent(event);
    // Qt sends this also when a parent is enabled or disabled, and isEnabled() reports the
    // effective state, so the font slot follows the whole parent chain. The slot must be set
    // before ApplyStyle reads it.
    if (event->type() == QEvent::EnabledChange) {
        m_disabledIndex = this->isEnabled() ? 0 : 1;
        ApplyStyle();
    }
}

// The controls that use it; the members above are defined here only.
template class TECStyledWidget<QLineEdit, TECEditStyle>;
// The template's members are compiled for the listed pairs alone. A control built on another Qt
// class or style kind needs its own line here, or it fails to link.
template class TECStyledWidget<QPlainTextEdit, TECMemoStyle>;
template class TECStyledWidget<QComboBox, TECComboBoxStyle>;
template class TECStyledWidget<QCheckBox, TECCheckBoxStyle>;
template class TECStyledWidget<QRadioButton, TECRadioButtonStyle>;

// ---------------------------------------------------------------------------------------------
// TECEdit

TECEdit::TECEdit(QWidget* parent) : TECStyledWidget(parent, "TECEdit") {}

QByteArray TECEdit::Text() const
{
    return WideToUtf8(text());
}

void TECEdit::SetText(const QByteArray& value)
{
    setText(Utf8ToWide(value));
}

void TECEdit::PasteFromClipboard()
{
    // Checked before the clipboard is read, so OnPaste is not asked about a paste that cannot
    // happen.
    if (PreventPaste || isReadOnly())
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Without text on the clipboard the handler is skipped and paste() decides by itself what to
    // do.
    if (data && data->hasText()) {
        bool accept = true;
        if (OnPaste)
            OnPaste(this, WideToUtf8(data->text()), accept);
        if (!accept)
            return;
    }
    paste();
}

void TECEdit::keyPressEvent(QKeyEvent* event)
{
    // Caught before QLineEdit sees the shortcut, whose own paste would bypass PreventPaste and
    // OnPaste.
    if (event->matches(QKeySequence::Paste)) {
        PasteFromClipboard();
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Only a single printable UTF-16 unit goes to the handler. Control keys, and characters made
    // of a surrogate pair (size 2), go straight to QLineEdit.
    if (OnWideKeyPress && typed.size() == 1 && typed[0].isPrint()) {
        char16_t key = typed[0].unicode();
        OnWideKeyPress(this, key);
        // The handler has dropped the key. Accepting the event keeps it from travelling on to the
        // parent widget.
        if (key == 0) {
            event->accept();
            return;
        }
        // For example, a handler that turns 'a' into 'A' ends up here, and insert() replaces the
        // selection just as typing would. An unchanged key falls through to QLineEdit with the
        // original event.
        if (key != typed[0].unicode()) {
            // A key event cannot be changed in place: type the changed character ourselves.
            if (!isReadOnly())
                insert(QString(QChar(key)));
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TECEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // createStandardContextMenu() passes ownership to the caller. exec() below blocks until the
    // menu closes, so the menu lives long enough.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The menu's paste goes through the same check as the keyboard's.
    // Older Qt versions give the menu's actions no object names: the paste entry is then known by
    // the line edit's own caption for it.
    const QString pasteCaption = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        // The action's text can carry the shortcut after a tab, as in "&Paste", tab, "Ctrl+V";
        // section() keeps the part before the tab for the comparison.
        if (action->objectName() == QLatin1String("edit-paste") ||
            (action->objectName().isEmpty() && action->text().section(QLatin1Char('\t'), 0, 0) == pasteCaption)) {
            // Qt's own paste connection has to go first, or a click would run the unchecked paste
            // as well.
            action->disconnect();
            connect(action, &QAction::triggered, this, &TECEdit::PasteFromClipboard);
        }
    }
    menu->exec(event->globalPos());
}

// ---------------------------------------------------------------------------------------------
// TECMemo

TECMemo::TECMemo(QWidget* parent) : TECStyledWidget(parent, "TECMemo") {}

QByteArray TECMemo::Text() const
{
    return WideToUtf8(toPlainText());
}

void TECMemo::SetText(const QByteArray& value)
{
    setPlainText(Utf8ToWide(value));
}

// ---------------------------------------------------------------------------------------------
// TECComboBox

TECComboBox::TECComboBox(QWidget* parent) : TECStyledWidget(parent, "TECComboBox"), m_items(this)
{
    // This ApplyStyle is the template's and not virtual, so calling it from the constructor is
    // well defined. The style name is still empty here, so the record is looked up but no font is
    // set.
    ApplyStyle();
}

QByteArray TECComboBox::Text() const
{
    return WideToUtf8(isEditable() ? lineEdit()->text() : currentText());
}

void TECComboBox::SetText(const QByteArray& value)
{
    const QString text = Utf8ToWide(value);
    if (isEditable()) {
        setEditText(text);
        return;
    }
    // MatchFixedString compares whole texts without regard to case. When nothing matches, findText
    // gives -1, which leaves the combo box with no current item.
    setCurrentIndex(findText(text, Qt::MatchFixedString));
}

void TECComboBox::AssignWideItems(const QStringList& items, const QList<intptr_t>& objects)
{
    m_items.Clear();
    AddWideItems(items, objects);
}

void TECComboBox::AddWideItems(const QStringList& items, const QList<intptr_t>& objects)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The object goes to the index Add returns, not to i, because the combo box may already
        // hold items. With three items and two objects, the third item gets no object; surplus
        // objects are ignored.
        const int index = m_items.Add(WideToUtf8(items[i]));
        if (i < objects.size())
            m_items.PutObject(index, objects[i]);
    }
}

void TECComboBox::SetItemsCommaText(const QByteArray& text)
{
    QStringList wide;
    // The mark at the front covers the whole text, so it is decoded once and then split. Otherwise
    // each item is turned back into its bytes after the split and decoded separately.
    if (HasUtf8Bom(text)) {
        wide = SplitStrictCommaText(Utf8ToWide(text));
    } else {
        // The plain comma text of byte strings: split the same way on the bytes read as ANSI.
        for (const QString& item : SplitStrictCommaText(AnsiToWide(text)))
            wide << Utf8ToWide(WideToAnsi(item));
    }
    m_items.Clear();
    AddWideItems(wide);
}

void TECComboBox::wheelEvent(QWheelEvent* event)
{
    // Accepting without calling QComboBox also stops the event here, so a scrolling parent does
    // not move while the mouse is over the combo box.
    event->accept();
}

void TECComboBox::keyPressEvent(QKeyEvent* event)
{
    if (AutoCompleteKey(event))
        return;
    QComboBox::keyPressEvent(event);
}

bool TECComboBox::AutoCompleteKey(QKeyEvent* event)
{
    const QString typed = event->text();
    if (typed.size() != 1 || !isEditable())
        return false;
    // A property that was never set reads as an invalid QVariant, which counts as on; only a value
    // that converts to false turns the completion off.
    const QVariant enabled = property(kAutoCompleteProperty);
    if (enabled.isValid() && !enabled.toBool())
        return false;
    char16_t key = typed[0].unicode();
    // The key goes in by reference, and 0 on return means the completion has dealt with it.
    // Otherwise the caller passes the original event on to QComboBox.
    ComboBoxAutoCompleteKey(this, m_items, key, AutoCompleteUniqueOnly, AutoCompleteKeepTypedCase);
    if (key == 0) {
        event->accept();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Check and radio buttons

void TECButtonFace::TakeOnce(QWidget* button)
{
    // The face is sampled once, so later changes of the parent's buffer do not reach it. This runs
    // inside a paint, and the setPalette below can request another one, which then stops here.
    if (m_taken)
        return;
    m_taken = true;
    QColor face = button->palette().color(QPalette::Button);
    const auto* parent = qobject_cast<const TECControl*>(button->parentWidget());
    if (parent && parent->BufferMethod() == bmBuffer && parent->HasBuffer()) {
        // geometry() is in the parent's coordinates, the ones the buffer is read with. A button at
        // (10, 20) sized 80 by 16 samples the pixel at (50, 28).
        const QRect r = button->geometry();
        const QPoint centre(r.left() + r.width() / 2, r.top() + r.height() / 2);
        const QImage& buffer = parent->BufferImage();
        // The centre must lie inside both the parent and the buffer image, whose size is checked
        // separately; otherwise the palette's button colour stays.
        if (centre.x() >= 0 && centre.y() >= 0 && centre.x() < parent->width() && centre.y() < parent->height() &&
            buffer.rect().contains(centre))
            face = buffer.pixelColor(centre);
    }
    m_color = SkinColorValue(face);
    QPalette palette = button->palette();
    // With auto-fill on, Qt fills the button's background from the Window role, so the sampled
    // colour hides the seam between button and parent.
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Button, face);
    button->setPalette(palette);
    button->setAutoFillBackground(true);
}

template <class Widget, class StyleKind>
QByteArray TECFacedButton<Widget, StyleKind>::Caption() const
{
    return WideToUtf8(this->text());
}

template <class Widget, class StyleKind>
void TECFacedButton<Widget, StyleKind>::SetCaption(const QByteArray& value)
{
    this->setText(Utf8ToWide(value));
}

// Expects a caption whose bytes were widened one by one as ANSI: WideToAnsi recovers the bytes and
// SetCaption decodes them properly.
template <class Widget, class StyleKind>
void TECFacedButton<Widget, StyleKind>::Loaded()
{
    SetCaption(WideToAnsi(this->text()));
}

// The face is taken here and not in the constructor, where the button has neither its final
// geometry nor a painted parent behind it. It must come before the base paint, which uses the new
// palette.
template <class Widget, class StyleKind>
void TECFacedButton<Widget, StyleKind>::paintEvent(QPaintEvent* event)
{
    m_face.TakeOnce(this);
    Widget::paintEvent(event);
}

template class TECFacedButton<QCheckBox, TECCheckBoxStyle>;
template class TECFacedButton<QRadioButton, TECRadioButtonStyle>;

TECCheckBox::TECCheckBox(QWidget* parent) : TECFacedButton(parent, "TECCheckBox") {}

TECRadioButton::TECRadioButton(QWidget* parent) : TECFacedButton(parent, "TECRadioButton") {}

// ---------------------------------------------------------------------------------------------
// List box

TECListBoxDelegate::TECListBoxDelegate(TECListBox* listBox) : QStyledItemDelegate(listBox), m_listBox(listBox) {}

// With a style, the row is just a filled rectangle and its text: icons, check marks and focus
// frames are not drawn, and option.font is used without the item's own font role. Without a style,
// Qt paints the row as usual.
void TECListBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TECListBoxStyle* style = m_listBox->ListStyle();
    if (!style) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const QColor background = SkinColor(style->ItemBackground(index.row(), selected));
    // The view uses one painter for all its rows, so pen, brush and font must be put back
    // afterwards.
    painter->save();
    painter->setPen(background);
    painter->setBrush(background);
    painter->fillRect(option.rect, background);
    painter->setFont(option.font);
    painter->setPen(SkinColor(style->ItemTextColor(selected)));
    // Only the left edge moves: a row from 0 to 100 gets its text between 8 and 100.
    painter->drawText(option.rect.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

TECListBox::TECListBox(QWidget* parent) : QListWidget(parent)
{
    // A view does not take ownership of its delegate; the delegate's constructor makes the list
    // box its parent, which deletes it.
    setItemDelegate(new TECListBoxDelegate(this));
    ApplyStyle();
}

void TECListBox::SetECStyle(const QByteArray& name)
{
    ChangeStyleName(m_styleName, name, [this] { ApplyStyle(); });
}

void TECListBox::ApplyStyle()
{
    m_style = GetStyleDataAs<TECListBoxStyle>("list_box", m_styleName);
    // Rows are drawn on the viewport, so updating the list box itself would not repaint them.
    viewport()->update();
}

bool TECListBox::event(QEvent* event)
{
    return StyledControlEvent(
        event, "TECListBox", [this] { ApplyStyle(); },
        [this, event] { return QListWidget::event(event); });
}

// ---------------------------------------------------------------------------------------------
// Check list, trees and the report view

TECCheckListBox::TECCheckListBox(QWidget* parent) : QListWidget(parent) {}

void TECCheckListBox::SetECStyle(const QByteArray& name)
{
    m_styleName = name;
    // The record is read on the spot and not kept; only the name is stored.
    const auto* style = GetStyleDataAs<TECCheckListBoxStyle>(TECCheckListBoxStyle::kKind, name);
    if (style && style->FontStyle(0))
        ApplyStyleFont(this, style->Fonts[0]);
}

QListWidgetItem* TECCheckListBox::AddCheckItem(const QString& text, bool checked)
{
    // Passing the list as parent appends the item and makes the list its owner, so the returned
    // pointer is valid only while the row exists.
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

bool TECCheckListBox::Checked(int row) const
{
    const QListWidgetItem* it = item(row);
    // item() gives null for a row out of range, which counts as unchecked; SetChecked ignores such
    // a row.
    return it && it->checkState() == Qt::Checked;
}

void TECCheckListBox::SetChecked(int row, bool checked)
{
    if (QListWidgetItem* it = item(row))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

TECSimpleTreeView::TECSimpleTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    // Unlike ApplyFontOfIndex, SetStyle does not skip an empty name, so a record found for it sets
    // the font right from construction.
    SetStyle(QByteArray());
}

void TECSimpleTreeView::SetStyle(const QByteArray& name)
{
    m_styleName = name;
    const auto* style = GetStyleDataAs<TECTreeViewStyle>(TECTreeViewStyle::kKind, name);
    if (style && style->FontStyle(0))
        ApplyStyleFont(this, style->Fonts[0]);
}

TECListView::TECListView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
}

// Works like the buttons' Loaded, column by column: the widened bytes are recovered and then
// decoded.
void TECListView::Loaded()
{
    QTreeWidgetItem* header = headerItem();
    for (int column = 0; column < header->columnCount(); ++column)
        header->setText(column, Utf8ToWide(WideToAnsi(header->text(column))));
}

} // namespace woc
