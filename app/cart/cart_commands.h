#pragma once
// The cart's load and save commands as the customer meets them: the open and save dialogs, the
// question about temporary documents, the checks that the chosen place is writable and has room,
// the question before a file is replaced, and the messages when something fails. The program
// installs the platform's file dialogs; tests install scripted ones. The free-space query is
// installable too.
//
// Main thread.

#include "app/core/woc_app.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace woc {

class TCart;

// The open and save dialogs of cart files. `filter` is a Qt name filter; true with the chosen file.
class ICartFileChooser {
public:
    virtual ~ICartFileChooser() = default;
    virtual bool ChooseOpenFile(const QString& filter, const QString& defaultExtension, QString& fileName) = 0;
    virtual bool ChooseSaveFile(const QString& filter, const QString& defaultExtension, QString& fileName) = 0;
};
// None: no dialog is shown and every choice counts as cancelled.
void SetCartFileChooser(std::shared_ptr<ICartFileChooser> chooser);
// Installs the platform's file dialogs as the cart's chooser.
void InstallCartFileDialogs();

// A file type the open dialog also offers, handed to its handler instead of being loaded.
using TAlternativeFileHandler = std::function<void(const QString& fileName)>;
// The extension without the point; an empty handler or extension: none.
void SetAlternativeFileHandler(TAlternativeFileHandler handler, const QByteArray& extension);

// Free bytes on the volume of the path; none: the volume's own answer.
void SetDiskFreeBytesSource(std::function<int64_t(const QString& path)> source);
// Fills the save dialog seam of designed products (SetProductSaveDialog) with the platform's
// file dialog for the product's proposal.
void InstallProductSaveFileDialog();
// Free bytes on the volume of the path, through the installed source.
int64_t DiskFreeBytes(const QString& path);

// Replaces the cart by a new one and loads the file (chosen in the open dialog when none is
// given). True only when the open dialog was used and a file chosen. `read`, when given, tells
// whether the file was read whole (no failure and no message about it).
bool LoadCartWithDialog(TOwnedPtr<TCart>& cart, const QString& fileName, bool* read = nullptr);
// True when the cart was saved.
bool SaveCartWithDialog(TCart& cart);
// Tells the customer that a file of theirs (`what`: "cart", "photo book") could not be loaded,
// naming the file and the reason, and offers to keep a copy of the damaged file aside
// (DamagedFileAsideName), so a later save cannot overwrite what may still be rescued. The file
// itself stays unchanged.
void ReportDamagedFile(const QString& what, const QString& fileName, const QString& reason);
// What is wrong with a file, from the exception its reader raised: the detail of a program
// exception (the reader's own words; empty when it has none), else the exception's message.
QString DamagedFileReason(const std::exception& e);
// "<file>.damaged", or "<file>.damaged<n>" with the first n that is free.
QString DamagedFileAsideName(const QString& fileName);
// 0 all kept, 1 declined, 2 nothing to ask, 3 keeping one failed, 4 cancelled.
int AskSaveTemporaryFiles(TCart& cart);
void DiscardTemporaryFiles(TCart& cart);
// The cart fits on the volume of the file.
bool HasEnoughDiskSpace(TCart& cart, const QString& fileName);

} // namespace woc
