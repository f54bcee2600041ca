#pragma once
// The picture copies of one save. A writer (the cart, a document file) keeps a scope on its stack
// while it saves: the photos saved on this thread then continue each folder's "File_NNN"
// numbering from the last name the scope gave, instead of trying every number from 1 for every
// picture, and copy without a sync each; the writer calls Flush once, after the last copy and
// before it replaces the file that names the copies. Without a scope a photo numbers from 1 and
// syncs its own copy.
//
// A number is taken only when no file of that name exists with any of the extensions asked for,
// and the copy is created exclusively: an existing file is never overwritten, whoever made it
// and whenever. Scopes nest (the innermost serves; what it left unsynced passes to the one around
// it). A scope belongs to the thread that made it.

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>

namespace woc {

class TPictureTransferScope {
public:
    TPictureTransferScope();
    // The outermost scope syncs what no Flush did, unless an exception is leaving the save.
    ~TPictureTransferScope();
    TPictureTransferScope(const TPictureTransferScope&) = delete;
    TPictureTransferScope& operator=(const TPictureTransferScope&) = delete;

    // Puts every copy made in the scope so far on the disk: one sync per file system written to.
    // False when a sync failed (the caller then must not name the copies as saved).
    bool Flush();

    // The scope this thread saves in, or null.
    static TPictureTransferScope* Current();

private:
    friend QString NextTransferName(const QString& folder, const QStringList& extensions);
    friend bool CopyTransferPicture(const QString& source, const QString& folder, const QString& extension,
                                    QString& target);
    // The first number from `number` on whose name is free with every extension; this thread's
    // scope, when there is one, continues after it next time.
    static int FreeNumber(const QString& base, const QStringList& extensions, int number);
    // Where the search for a free number in the folder starts.
    static int FirstCandidate(const QString& base);

    TPictureTransferScope* m_outer;
    int m_exceptions;
    std::map<QString, int> m_nextNumber;  // by folder (with a trailing slash)
    QSet<QString> m_unsynced;             // folders copied into since the last Flush
};

// The first "File_NNN" name (three digits at least) in the folder for which no file exists with
// any of the extensions, carrying the first extension. Inside a scope the search starts after
// the last number the scope gave in that folder.
QString NextTransferName(const QString& folder, const QStringList& extensions);

// Copies the source into the folder under the next transfer name with the extension; a name that
// another writer takes meanwhile is passed over. Synced at once outside a scope, else left to the
// scope's Flush. Answers the name in `target`; false when the copy failed.
bool CopyTransferPicture(const QString& source, const QString& folder, const QString& extension, QString& target);

} // namespace woc
