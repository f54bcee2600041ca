#pragma once
// The byte-string item list of the styled combo box, auto-completion of typed text, and two
// character and drive helpers.
//
// Item texts are handed over as the program's byte strings (marked UTF-8 or ANSI) and kept
// in the combo box as wide text, so items keep any character.

#include <QByteArray>
#include <QComboBox>
#include <QPointer>
#include <QString>

#include <cstdint>

namespace woc {

// Dynamic properties of a combo box that the auto-completion reads: "AutoComplete" (on unless
// set false) and "AutoDropDown" (off unless set true).
extern const char* const kAutoCompleteProperty;
extern const char* const kAutoDropDownProperty;

class TUnicodeComboBoxStrings {
public:
    explicit TUnicodeComboBoxStrings(QComboBox* comboBox);

    QComboBox* ComboBox() const { return m_combo.data(); }

    // 0 without a combo box.
    int GetCount() const;
    // The item as a byte string (WideToUtf8); empty for a bad index.
    QByteArray Get(int index) const;
    // The text decoded with Utf8ToWide. A combo box that refuses the item (full, or gone)
    // raises std::length_error ("Unable to insert a line").
    int Add(const QByteArray& text);
    void Insert(int index, const QByteArray& text);
    void Delete(int index);
    // Removes the items but keeps the edit text.
    void Clear();
    // The item's data; a bad index raises std::out_of_range ("List index out of bounds (%d)").
    intptr_t GetObject(int index) const;
    void PutObject(int index, intptr_t value);
    // The item equal to the text ignoring case, from the start; -1 when none.
    int IndexOf(const QByteArray& text) const;

private:
    QPointer<QComboBox> m_combo;
};

// The first item after `startIndex` (wrapping round; -1 searches all from the start) that
// begins with the text, ignoring case; -1 when none.
int ComboFindString(const QComboBox* comboBox, int startIndex, const QString& text);
// The only item that begins with the text, -1 when none or more than one does.
int ComboFindUniquePrefix(const QComboBox* comboBox, const QString& text);
// Makes the matching item current and completes the edit text (with `keepTypedCase` the typed
// part stays as typed), selecting the completed rest; emits activated/textActivated when the
// choice changed. False when nothing matches.
bool ComboSelectMatch(QComboBox* comboBox, const TUnicodeComboBoxStrings& items, const QString& text,
                      bool uniqueOnly, bool keepTypedCase);
// Key handling of auto-completion: backspace and escape pass; tab closes an auto-dropped
// list; another key drops the list down (auto drop-down) and, when the selection reaches the
// end of the edit text, completes the text before it plus the key; a completed key becomes 0.
void ComboBoxAutoCompleteKey(QComboBox* comboBox, const TUnicodeComboBoxStrings& items, char16_t& key,
                             bool uniqueOnly, bool keepTypedCase);
// Every combo box handles wide text here: nothing to do.
void MakeComboBoxHandlesUnicode(QComboBox* comboBox);

// A letter or a digit of any script.
bool IsAlphaNumericChar(QChar c);

// Volume kinds (the shell's drive types).
enum : int {
    kDRIVE_UNKNOWN = 0,
    kDRIVE_NO_ROOT_DIR = 1,
    kDRIVE_REMOVABLE = 2,
    kDRIVE_FIXED = 3,
    kDRIVE_REMOTE = 4,
    kDRIVE_CDROM = 5,
    kDRIVE_RAMDISK = 6,
};
// The kind of the volume holding the path; kDRIVE_NO_ROOT_DIR when there is none.
int GetDriveTypeWide(const QString& rootPath);

} // namespace woc
