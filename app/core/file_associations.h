#pragma once
// The desktop registration of the program's three document types: photo books (.pbf), carts
// (.psc) and product files (.pcf), so that opening such a file starts this program with it.
//
// On the freedesktop desktops we run on, an association is three files of the user's XDG
// folders: a shared-mime-info package that gives each extension its type, a desktop entry whose
// Exec line starts this program file with the document, and the user's defaults in
// mimeapps.list. An association is "set" when all of them name this program path. The program
// path is quoted by the desktop-entry rules, so a path with blanks or shell signs can never be
// read as another program.
//
// Main thread; start-up and the maintenance switches.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace woc {

struct TFileAssociation {
    QString Extension; // without the point
    QString TypeName;  // the shown name of the file type
    QString MimeType;  // the type the package defines
};

// The three associations, in their order; `translate` gives the shown type names (none: English).
std::vector<TFileAssociation> GetFileAssociations(const std::function<QString(const QString&)>& translate = {});

// Where the registration lives for a program file (the user's XDG folders as they are now).
struct TFileAssociationPlaces {
    QString MimePackage;  // <data>/mime/packages/<id>.xml
    QString DesktopEntry; // <data>/applications/<id>.desktop
    QString MimeAppsList; // <config>/mimeapps.list
    QString DesktopId;    // <id>.desktop
    QString MimeFolder;   // <data>/mime
    QString ApplicationsFolder;
};
TFileAssociationPlaces GetFileAssociationPlaces(const QString& programPath);

// The Exec line's command for the program path: the quoted path, a blank and "%f".
QString FileAssociationExec(const QString& programPath);
// The arguments of an Exec value, undoing the desktop-entry escapes and quoting (field codes
// stay as words).
QStringList SplitDesktopExec(const QString& value);

bool AreFileAssociationsSet(const QString& programPath);
void RegisterFileAssociations(const QString& programPath);
void RemoveFileAssociations(const QString& programPath);

// "-SET_EXT_ASSOC" registers, "-REMOVE_EXT_ASSOC" removes when all three are set; both answer
// true (the program then ends). Any other first argument, none, or a failure: false.
bool HandleExtAssocSwitch(const QStringList& arguments, const QString& programPath);

// What tells the desktop that associations changed: by default update-mime-database and
// update-desktop-database by absolute path, when they are installed. Tests install their own.
using TAssociationChangeNotifier = std::function<void(const TFileAssociationPlaces& places)>;
void SetAssociationChangeNotifier(TAssociationChangeNotifier notifier);

} // namespace woc
