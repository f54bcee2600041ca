#pragma once
// One run of the online update in its own thread: builds the update request and posts it, reads
// the answer, lets the main window ask which packages to take, downloads the archives, checks
// each archive's MD5 digest and unpacks it. "direct" archives and the "info" texts go straight
// into their folders; the program update and the chosen packages are staged below the program
// folder's "new" (the updater moves them into place at the next start) and diffs there are
// applied. Files this run delivered empty are deleted: that is how an update removes a file.
//
// Downloads are checked before anything of them is written into place: the address must be
// HTTPS (plain HTTP only with the debug switch AllowHttpUpdate), the local name is one plain
// file name in the private temporary folder, the digest must match (else the run fails), and
// no archive entry may leave its folder.
//
// Runs in its own thread; the controller's state fields are atomics. Frees itself when it ends;
// the controller's handler runs in the main thread after the body.

#include "foundation/threads/woc_thread.h"
#include "ordering/shared/update_exchange.h"

#include <QString>
#include <QStringList>

namespace woc {

class TUpdateClass;

class TUpdateThread : public TWOCThread {
    Q_OBJECT
public:
    TUpdateThread(TUpdateClass& controller, const QString& languageFolderKey, bool background, bool silent);
    ~TUpdateThread() override;

    // The progress window's cancel button: marks the run interrupted, stops the thread and
    // breaks off the running transfer.
    void Cancel();
    bool HasDirectFiles() const { return !m_directFiles.empty(); }
    bool HasGroups() const { return m_groups.Count() > 0; }
    const QString& StagingFolder() const { return m_stagingFolder; }

protected:
    void Execute() override;

private:
    bool CheckStop();
    QByteArray BuildRequest();
    void SendRequest(const QByteArray& request);
    void GetAndProcessFiles(const TUpdateFileList& files, const QString& target, bool withCaption, bool allowInfo,
                            const QByteArray& caption);
    void GetAndProcessGroupFiles(const QString& target, bool allowInfo, const QByteArray& caption);
    // Streams the file into the temporary folder; `declaredSize` (0: none) is the most it may be.
    QString DownloadFile(const QByteArray& address, const QString& localName, bool withProgress,
                         int64_t declaredSize = 0);

    TUpdateClass& m_controller;
    QByteArray m_updateURL;
    QString m_languageFolderKey;
    TUpdateGroupList m_groups;
    TUpdateFileList m_directFiles;
    TUpdateFileList m_infoFiles;
    bool m_silent = false;
    bool m_background = false;
    QString m_stagingFolder;
    QStringList m_delivered; // the files this run put in place, for the removal of empty ones
};

} // namespace woc
