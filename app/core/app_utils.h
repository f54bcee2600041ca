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

class QComboBox;
class QLineEdit;
class QObject;
class QScrollArea;
class QWidget;

namespace woc {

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

// This year to this year + cc_years (default 15); none when negative. The selection is kept
// when still in range, else the first entry.
void FillCreditCardYears(QComboBox* comboBox, int32_t ccYears, int currentYear);

// Maximum length, upper case and the two handlers of an input field.
void SetupInputEdit(QLineEdit* edit, int maxLength, bool upperCase, std::function<void(const QString&)> onChange,
                    std::function<void(QChar&)> onKeyPress);

} // namespace woc
