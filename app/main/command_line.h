#pragma once
// The program's command line after start-up (message 1140): switches and document files become
// action calls; a list file (-F) hands picture files to the prints page, products of the
// "Mirelune" group or the external picture list. Document files handed over by a second start
// become action calls the same way, and pictures handed over by other programs (as a command on
// the start-up gate's owner-only socket) are collected in the external picture list, which the
// picture views show as their "Clipboard" source.
//
// Every text placed between "|" quotes in a call text has its "|" doubled, so a file name that
// holds "|", ";", ")" or blanks stays one argument.
//
// Main thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace woc {

class TWOCApp;
class TXMLNode;

// What the command line needs of the rest of the program; the program entry implements it over
// the application object and the folder tree. Main thread.
class ICommandLineHost {
public:
    virtual ~ICommandLineHost() = default;
    // Runs an action call text ("Name(arguments)"); true when it ran.
    virtual bool ExecuteActionText(const QString& callText) = 0;
    // Runs the action of the number with its argument text; true when it ran.
    virtual bool ExecuteAction(int32_t action, const QString& arguments) = 0;
    // Refreshes the folder tree's sources (the picture source changed).
    virtual void RefreshFolderTree() = 0;
};
// The host (not owned) until another one or none is installed. Without one the application
// object's ExecuteActionText and ExecuteAction run the calls and no folder tree is refreshed.
void SetCommandLineHost(ICommandLineHost* host);

// A picture view as the external picture list uses it; the picture views implement it.
class IExternalPictureView {
public:
    virtual ~IExternalPictureView() = default;
    // The file names of the selected items that are picture files.
    virtual QStringList SelectedPictureFiles() const = 0;
    // Shows the files as the view's picture set (an empty list clears the view).
    virtual void SetPictureFiles(const QStringList& files) = 0;
    // Marks the grouping for regrouping and regroups.
    virtual void Regroup() = 0;
};

// The external picture list: none until the first hand-over.
const QStringList* GetExternalPictureList();
// Replaces the list by a new empty one.
void ResetExternalPictureList();
// Forgets the list (end of the program; tests).
void FreeExternalPictureList();
// Appends each file the list does not hold yet, in the given order (pictures dropped on a
// clipboard view); makes the list when there is none.
void AddToExternalPictureList(const QStringList& files);

// Runs the program's own arguments (QCoreApplication::arguments()).
bool ProcessCommandLine(TWOCApp& app);
// The same for a given argument vector; arguments[0] is the program.
bool ProcessCommandLine(TWOCApp& app, const QStringList& arguments);
// Replaces the action text by the call that opens the document file (by its extension: PBF,
// PCF, PPD, PSC); any other file leaves it as it is. The current folder is left alone.
void FileToActionText(const QString& fileName, bool commandLineCall, QString& actionText);
// Appends the pictures of the entries (files as they are; folders read for picture files, the
// subfolders after asking, with a "Yes to all").
void ImportPictureList(TWOCApp& app, const QStringList& entries);
// An XML image list: any root, holding "Imagelist", holding "Image" elements with a path each.
void ImportImageListXml(TWOCApp& app, const TXMLNode& root);
// What the main window does with a hand-off from the start-up gate: a second start's command
// line (kind 0) becomes the call of its document file, marked as a command-line call, and runs;
// a picture list (kind 1, one path a line) goes to the external picture list. True when the
// text was taken.
bool HandleHandOff(TWOCApp& app, uint32_t kind, const QString& text);
// A start that names only picture files (as a file manager opens them with the program): those
// files, which a running instance takes as a picture list; empty when any argument is a switch,
// a document, a folder or a relative name.
QStringList PictureFileArguments(const QStringList& arguments);
// The side of another program: hands picture files to the running instance behind the socket.
bool HandPicturesToRunningInstance(const QString& serverName, const QStringList& files, int timeoutMs = 10000);
bool IsImageClipboardAvailable(const TWOCApp& app);
void RemoveSelectedExternalPictures(IExternalPictureView& view);
void ShowExternalPictures(IExternalPictureView& view);
void RemoveSelectedAndShowExternalPictures(IExternalPictureView& view);

} // namespace woc
