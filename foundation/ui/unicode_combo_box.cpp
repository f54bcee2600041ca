/*
 * Keeps a combo box's items readable and writable as byte strings, completes typed text from those
 * items, and classifies the volume behind a path. ComboBoxAutoCompleteKey is the entry for a key
 * press: it builds a candidate text and hands it to ComboSelectMatch, which searches with
 * ComboFindString or ComboFindUniquePrefix and then updates the selection. The list object passed
 * along must wrap the same combo box, because an index found in one is used to read the other.
 * GetDriveTypeWide stands apart and works from the file system type first, then from what sysfs
 * says about the disk.
 */
#include "foundation/ui/unicode_combo_box.h"

#include "foundation/text/utf8_text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStorageInfo>

#include <stdexcept>

namespace woc {

const char* const kAutoCompleteProperty = "AutoComplete";
const char* const kAutoDropDownProperty = "AutoDropDown";

namespace {

bool BoolProperty(const QComboBox* combo, const char* name, bool absent)
{
    const QVariant value = combo->property(name);
    // A property that was never set comes back as an invalid QVariant, which is how unset is told
    // apart from an explicit false.
    return value.isValid() ? value.toBool() : absent;
}

std::out_of_range ListIndexError(int index)
{
    return std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
}

} // namespace

// TUnicodeComboBoxStrings ---------------------------------------------------------------------------

TUnicodeComboBoxStrings::TUnicodeComboBoxStrings(QComboBox* comboBox) : m_combo(comboBox) {}

int TUnicodeComboBoxStrings::GetCount() const
{
    // m_combo is a QPointer, so it turns null by itself when the widget is destroyed; the list
    // then behaves as empty.
    return m_combo ? m_combo->count() : 0;
}

QByteArray TUnicodeComboBoxStrings::Get(int index) const
{
    if (!m_combo || index < 0 || index >= m_combo->count())
        return {};
    return WideToUtf8(m_combo->itemText(index));
}

int TUnicodeComboBoxStrings::Add(const QByteArray& text)
{
    const int index = GetCount();
    Insert(index, text);
    return index;
}

void TUnicodeComboBoxStrings::Insert(int index, const QByteArray& text)
{
    // insertItem returns nothing, so comparing the count before and after is how a refused item is
    // noticed. Without a combo box both counts are 0, which raises the same error.
    const int before = GetCount();
    if (m_combo)
        m_combo->insertItem(index, Utf8ToWide(text));
    if (GetCount() != before + 1)
        throw std::length_error("Unable to insert a line");
}

void TUnicodeComboBoxStrings::Delete(int index)
{
    if (m_combo)
        m_combo->removeItem(index);
}

void TUnicodeComboBoxStrings::Clear()
{
    if (!m_combo)
        return;
    // Emptying an editable combo box also empties its edit field, so the text is saved first and
    // put back afterwards.
    const QString text = m_combo->currentText();
    m_combo->clear();
    if (m_combo->isEditable())
        m_combo->setEditText(text);
    m_combo->update();
}

intptr_t TUnicodeComboBoxStrings::GetObject(int index) const
{
    if (!m_combo || index < 0 || index >= m_combo->count())
        throw ListIndexError(index);
    // An item that never had data gives an invalid QVariant, which converts to 0.
    return static_cast<intptr_t>(m_combo->itemData(index).toLongLong());
}

// Unlike GetObject, a bad index is ignored here without an exception.
void TUnicodeComboBoxStrings::PutObject(int index, intptr_t value)
{
    if (m_combo && index >= 0 && index < m_combo->count())
        m_combo->setItemData(index, QVariant::fromValue<qlonglong>(value));
}

int TUnicodeComboBoxStrings::IndexOf(const QByteArray& text) const
{
    if (!m_combo)
        return -1;
    const QString wide = Utf8ToWide(text);
    for (int i = 0; i < m_combo->count(); ++i) {
        if (m_combo->itemText(i).compare(wide, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Combo box helpers -----------------------------------------------------------------------------------

int ComboFindString(const QComboBox* comboBox, int startIndex, const QString& text)
{
    if (!comboBox)
        return -1;
    const int n = comboBox->count();
    if (n == 0)
        return -1;
    // With 5 items and startIndex 2 the order is 3, 4, 0, 1, 2: the start item itself is tested
    // last. ComboFindUniquePrefix depends on that. A start at the last item gives begin = 5, which
    // the modulo turns into 0.
    const int begin = (startIndex < 0 || startIndex >= n) ? 0 : startIndex + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (begin + k) % n;
        if (comboBox->itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

// Searches once from the top and once more from behind the hit. With "Anna", "Anton" and "Bea",
// the text "an" finds 0 and then 1, so it is ambiguous; "b" finds 2 and wraps round to 2 again, so
// it is unique.
int ComboFindUniquePrefix(const QComboBox* comboBox, const QString& text)
{
    const int first = ComboFindString(comboBox, -1, text);
    if (first < 0)
        return -1;
    return ComboFindString(comboBox, first, text) == first ? first : -1;
}

bool ComboSelectMatch(QComboBox* comboBox, const TUnicodeComboBoxStrings& items, const QString& text,
                      bool uniqueOnly, bool keepTypedCase)
{
    if (!comboBox)
        return false;
    const int index = uniqueOnly ? ComboFindUniquePrefix(comboBox, text) : ComboFindString(comboBox, -1, text);
    if (index < 0)
        return false;
    const QString itemText = Utf8ToWide(items.Get(index));
    const bool editable = comboBox->isEditable();
    // Must be worked out before setCurrentIndex, which overwrites both the current index and the
    // edit text.
    const bool changed = editable ? comboBox->currentText() != itemText : index != comboBox->currentIndex();

    comboBox->setCurrentIndex(index);
    if (editable) {
        // Typing "an" against the item "Anton" shows "anton" with keepTypedCase and "Anton"
        // without. Either way the selection starts at 2 and is 3 long, so the next key replaces
        // the completed rest.
        const QString shown = keepTypedCase ? text + itemText.mid(text.size()) : itemText;
        comboBox->setEditText(shown);
        if (QLineEdit* edit = comboBox->lineEdit())
            edit->setSelection(static_cast<int>(text.size()), static_cast<int>(shown.size() - text.size()));
    }
    // Qt emits these signals only for a choice made by the user, not for setCurrentIndex, so they
    // are sent by hand to make a completion count as a choice.
    if (changed) {
        Q_EMIT comboBox->activated(index);
        Q_EMIT comboBox->textActivated(comboBox->currentText());
    }
    return true;
}

// The key is passed by reference: 0 on return tells the caller that the key was used up, and any
// other value still has to be handled as normal input.
void ComboBoxAutoCompleteKey(QComboBox* comboBox, const TUnicodeComboBoxStrings& items, char16_t& key,
                             bool uniqueOnly, bool keepTypedCase)
{
    if (!comboBox || !BoolProperty(comboBox, kAutoCompleteProperty, true))
        return;
    if (key == 8 || key == 27)
        return;
    const bool autoDropDown = BoolProperty(comboBox, kAutoDropDownProperty, false);
    const bool droppedDown = comboBox->view() && comboBox->view()->isVisible();
    if (key == 9) {
        if (autoDropDown && droppedDown)
            comboBox->hidePopup();
        return;
    }
    // The list opens before any matching is done, so it drops down even for a key that completes
    // nothing.
    if (autoDropDown && !droppedDown)
        comboBox->showPopup();

    QString text;
    int selStart = 0;
    int selLength = 0;
    if (QLineEdit* edit = comboBox->isEditable() ? comboBox->lineEdit() : nullptr) {
        text = edit->text();
        // selectionStart is -1 when nothing is selected, so the cursor position stands in as an
        // empty selection.
        selStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        selLength = static_cast<int>(edit->selectedText().size());
    } else {
        // Without an edit field the whole shown text counts as selected.
        text = comboBox->currentText();
        selLength = static_cast<int>(text.size());
    }
    // Completion only runs at the end of the text. In "Anton" with "ton" selected, 2 + 3 equals 5
    // and the key "t" gives the candidate "Ant"; with a bare cursor after "An", 2 + 0 is not 5 and
    // the key passes through. Without an edit field the candidate is just the key.
    if (selStart + selLength != text.size())
        return;
    const QString candidate = text.left(selStart) + QChar(key);
    if (ComboSelectMatch(comboBox, items, candidate, uniqueOnly, keepTypedCase))
        key = 0;
}

void MakeComboBoxHandlesUnicode(QComboBox*) {}

// Platform helpers -------------------------------------------------------------------------------------

bool IsAlphaNumericChar(QChar c)
{
    return c.isLetterOrNumber();
}

namespace {

QByteArray ReadSysFile(const QString& path)
{
    QFile file(path);
    // Sysfs values end in a line break, so without trimming the comparison with "1" would fail. A
    // file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The whole disk of a block device ("sdb" for "/dev/sdb1").
QString DiskOfDevice(const QByteArray& device)
{
    const QString name = QFileInfo(QFile::decodeName(device)).fileName();
    const QString sysPath = QStringLiteral("/sys/class/block/") + name;
    // The class entry is a link to a folder nested inside that of its disk, as in
    // ".../block/sdb/sdb1", so the parent folder's name is the disk. This also works for names
    // where cutting off trailing digits would not.
    if (QFileInfo::exists(sysPath + QStringLiteral("/partition")))
        return QFileInfo(QFileInfo(sysPath).canonicalFilePath()).dir().dirName();
    return name;
}

} // namespace

int GetDriveTypeWide(const QString& rootPath)
{
    const QString path = QString(rootPath).replace(u'\\', u'/');
    if (path.isEmpty() || !QFileInfo::exists(path))
        return kDRIVE_NO_ROOT_DIR;
    const QStorageInfo volume(path);
    if (!volume.isValid())
        return kDRIVE_NO_ROOT_DIR;
    const QByteArray type = volume.fileSystemType();
    // The prefix test for "nfs" also covers "nfs4".
    if (type.startsWith("nfs") || type == "cifs" || type == "smb3" || type == "smbfs" || type.startsWith("fuse.sshfs"))
        return kDRIVE_REMOTE;
    if (type == "tmpfs" || type == "ramfs")
        return kDRIVE_RAMDISK;
    if (type == "iso9660" || type == "udf")
        return kDRIVE_CDROM;
    const QByteArray device = volume.device();
    // A volume without a device node, such as one named after a storage pool, has no disk to look
    // up and counts as fixed.
    if (!device.startsWith("/dev/"))
        return kDRIVE_FIXED;
    const QString disk = DiskOfDevice(device);
    if (disk.startsWith(QLatin1String("sr")))
        return kDRIVE_CDROM;
    const QString sys = QStringLiteral("/sys/block/") + disk;
    // External USB hard disks often report 0 as their removable flag, so the resolved device path
    // is searched for a USB bus as well.
    if (ReadSysFile(sys + QStringLiteral("/removable")) == "1" ||
        QFileInfo(sys).canonicalFilePath().contains(QLatin1String("/usb")))
        return kDRIVE_REMOVABLE;
    return kDRIVE_FIXED;
}

} // namespace woc
