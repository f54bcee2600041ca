/*
 * Carries one update run from the posted request to unpacked archives. Execute sends the request,
 * and the answer fills the group, direct and info lists, which are then worked off as info,
 * groups, direct, because the info texts are shown before the choice of packages.
 * GetAndProcessFiles serves all three lists: download, digest check, unpacking and, for a staged
 * target, copying and diffs. Stopping is cooperative: Terminated is tested between the steps, and
 * an exception that arrives after a stop is not reported from the request or the downloads. Other
 * failures end in the handler of Execute, which passes them to the controller.
 */
#include "ordering/update/update_thread.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/md5.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/net/ina.h"
#include "foundation/text/string_utils.h"
#include "ordering/update/update_class.h"
#include "ordering/update/update_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace woc {

namespace {

constexpr char kSendTag[] = "OnlineUpdate.TUpdateThread.SendRequest";
constexpr char kDownloadTag[] = "OnlineUpdate.TUpdateThread.DownloadFile";
constexpr char kFilesTag[] = "OnlineUpdate.TUpdateThread.GetAndProcessFiles";

// The largest update archive or preview picture taken from the server (whatever the answer
// declares; the free space of the temporary folder bounds it further).
constexpr int64_t kMaxUpdateDownloadBytes = int64_t(2) * 1024 * 1024 * 1024;

// Update addresses must be HTTPS (their downloads become program files); plain HTTP only with
// the debug switch.
bool IsAllowedUpdateAddress(const QByteArray& address)
{
    const QUrl url(QString::fromUtf8(address));
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == u"https" || (scheme == u"http" && IsHttpUpdateAllowed()));
}

} // namespace

TUpdateThread::TUpdateThread(TUpdateClass& controller, const QString& languageFolderKey, bool background, bool silent)
    : TWOCThread(false, "TUpdateThread")
    , m_controller(controller)
    , m_updateURL(controller.Environment().UpdateURL)
    , m_languageFolderKey(languageFolderKey)
    , m_silent(silent)
    , m_background(background)
{
    const TUpdateEnvironment& env = controller.Environment();
    const int32_t operatorID = env.OperatorID ? env.OperatorID() : 0;
    // Operator 7 with the temporary folder "T" gives "T/7new/", and without an operator callback
    // it is "T/0new/". The closing slash matters, since root names are appended directly.
    m_stagingFolder = env.TempFolder + u'/' + QString::number(operatorID) + QStringLiteral("new/");
    // Whole folder trees are copied from here into the target, so leftovers of an earlier run
    // would travel along with the new files.
    QDir(m_stagingFolder).removeRecursively();
    SetFreeOnTerminate(true);
}

TUpdateThread::~TUpdateThread()
{
    // Called in this destructor because the lists and folder names Execute works on are destroyed
    // as soon as its body ends.
    EndBeforeDestruction();
}

void TUpdateThread::Cancel()
{
    // The order counts: the abort can make the running transfer fail, and that failure is dropped
    // only where Terminated is already set. Aborting first could report a cancelled run as a
    // download error.
    m_controller.Interrupted = true;
    Terminate();
    GetINA()->AbortTransfers();
}

// Answers whether the run has to end. It also acts: a stop with a State other than 0 blocks
// ordering, so call it only where the caller returns on true.
bool TUpdateThread::CheckStop()
{
    if (!Terminated())
        return false;
    if (m_controller.State != 0)
        m_controller.BlockOrdering();
    return true;
}

void TUpdateThread::Execute()
{
    if (Terminated())
        return;
    const TUpdateEnvironment& env = m_controller.Environment();
    const auto& folders = m_controller.Folders();
    try {
        m_controller.PostUpdateProgress(3, "Preparing update.");
        QFile::remove(m_controller.MarkerFile());
        const QByteArray request = BuildRequest();
        if (CheckStop())
            return;
        // An exception after a stop is taken as the result of the broken-off transfer and dropped;
        // the CheckStop below then ends the run. The same check ends it when SendRequest found no
        // connection and terminated the thread itself.
        try {
            SendRequest(request);
        } catch (...) {
            if (!Terminated())
                throw;
        }
        if (CheckStop())
            return;
        // The texts the server ships for the "info" folder are in place before anything is asked.
        if (!m_infoFiles.empty())
            GetAndProcessFiles(m_infoFiles, {}, false, true, {});
        if (CheckStop())
            return;

        // DirectOnly passes over the groups alone; the direct archives further down still come.
        if (m_groups.Count() > 0 && !m_controller.DirectOnly) {
            const int index = m_groups.IndexOfApplicationUpdate();
            QByteArray text;
            int height = 0;
            int width = 0;
            if (index != -1) {
                // State starts at 3 for an application update and rises to 4 when critical.txt was
                // shown. If nothing is selected afterwards, 3 becomes 1 and 4 becomes 2.
                m_controller.State = 3;
                bool found = false;
                Synchronize([&] {
                    found = m_controller.ShowServerTextFile(folders.at(kUpdateRootInfo) + QStringLiteral("critical.txt"),
                                                            "MD5Critical", text, height, width);
                });
                TUpdateGroup& group = m_groups.Group(index);
                if (found) {
                    m_controller.State = 4;
                    // The value 2 is not 0, so GetAndProcessGroupFiles fetches this item unless
                    // the choice below clears it.
                    if (!group.Items.empty())
                        group.Items.front().Selected = 2;
                } else {
                    // update.txt is tried only when there was no critical text, so text holds at
                    // most one of the two.
                    Synchronize([&] {
                        found = m_controller.ShowServerTextFile(folders.at(kUpdateRootInfo) + QStringLiteral("update.txt"),
                                                                "MD5Update", text, height, width);
                    });
                }
                // Set before ChooseGroups receives the groups, so that the description is there
                // when the choice is made.
                if (found && !group.Items.empty())
                    group.Items.front().Description = text;
            }
            m_controller.PostUpdateProgress(1, {});
            // In silent and unattended runs, or without the callback, the selection stays as the
            // answer and the step above left it.
            if (!m_controller.Silent && !m_controller.Unattended && env.ChooseGroups)
                Synchronize([&] { env.ChooseGroups(m_groups); });
            const bool chosen = m_groups.AnySelected();
            if (!chosen && index != -1) {
                // Must run before State changes below, because the registry name is picked by
                // State: 3 clears "MD5Update", 4 clears "MD5Critical".
                Synchronize([&] {
                    if (env.WriteRegistryText)
                        env.WriteRegistryText(m_controller.State == 3 ? "MD5Update" : "MD5Critical", {});
                });
                m_controller.Staged = false;
                m_controller.State = m_controller.State == 4 ? 2 : 1;
            }
            if (CheckStop())
                return;
            m_controller.ProgramUpdateDeclined = !chosen;
            if (chosen || m_controller.Unattended) {
                if (m_controller.IsAdmin) {
                    GetAndProcessGroupFiles(folders.at(kUpdateRootApp) + QStringLiteral("new/"), false,
                                            "Downloading new program version.");
                    // Checked before Staged is set, so a run cancelled halfway through its
                    // downloads does not count as staged.
                    if (CheckStop())
                        return;
                    m_controller.Staged = true;
                    QFile::remove(m_controller.MarkerFile());
                    // An empty setting counts as "never". State 4 becomes 6 with "critical" or
                    // "always", State 3 only with "always"; with "never" both stay as they are.
                    const QByteArray behaviour = env.RestartBehaviour.isEmpty() ? QByteArray("never")
                                                                                : env.RestartBehaviour.toLower();
                    if (m_controller.State == 4 && behaviour == "critical")
                        m_controller.State = 6;
                    else if ((m_controller.State == 3 || m_controller.State == 4) && behaviour == "always")
                        m_controller.State = 6;
                    const QString stagedShopIni = folders.at(kUpdateRootApp) + QStringLiteral("new/data/ShopIni.dat");
                    // In shop update mode the staged ShopIni.dat is also copied into the data
                    // folder during this run. A package without that file is passed over; only a
                    // failed copy raises.
                    if (env.ShopUpdateMode && QFileInfo::exists(stagedShopIni)
                        && !CopyFileReplacing(stagedShopIni, folders.at(kUpdateRootData) + QStringLiteral("ShopIni.dat")))
                        throw EWOCException::CreateCode(kErrorUpdateShopIni, "OnlineUpdate.Execute");
                } else {
                    // Without administrator rights nothing is downloaded for the groups. The
                    // notice appears either way, but ordering is blocked only for State 4.
                    Synchronize([&] {
                        if (env.Notice)
                            env.Notice(2, {});
                    });
                    if (m_controller.State == 4)
                        m_controller.BlockOrdering();
                }
            } else if (m_controller.State == 2 || (m_controller.State == 1 && m_controller.RestartBehaviour == 2)) {
                // Reached when nothing was selected in a run that is not unattended. State 2
                // blocks ordering in every case, State 1 only with the controller's
                // RestartBehaviour at 2.
                m_controller.Staged = false;
                m_controller.BlockOrdering();
            }
        }
        if (!m_directFiles.empty() && !Terminated())
            GetAndProcessFiles(m_directFiles, {}, false, false, {});
        // Has to follow the last archive, since m_delivered collects the info and the direct
        // files. Staged files are not in that list, so empty ones among them stay for now.
        if (!Terminated())
            DeleteEmptyFiles(m_delivered);
        if (Terminated() && m_controller.State != 0)
            m_controller.BlockOrdering();
    } catch (...) {
        // Catches everything, so no exception leaves the thread body. The error is converted
        // first, because Fail needs it.
        const TWOCError error = SetLastWOCErrorFromException(std::current_exception(), "OnlineUpdate.TUpdateThread.Execute");
        m_controller.PostUpdateProgress(1, {});
        m_controller.Fail(error);
    }
}

QByteArray TUpdateThread::BuildRequest()
{
    const TUpdateEnvironment& env = m_controller.Environment();
    TUpdateRequestInfo info;
    // Only the gathering of the information runs in the main thread; the request itself is built
    // in this thread, so the window is not held up by it.
    Synchronize([&] {
        if (env.RequestInfo)
            info = env.RequestInfo();
    });
    std::atomic<bool> stop{false};
    return BuildUpdateRequest(info, &stop);
}

void TUpdateThread::SendRequest(const QByteArray& request)
{
    const TUpdateEnvironment& env = m_controller.Environment();
    bool connected = false;
    // Without a check callback the connection is taken as present.
    Synchronize([&] { connected = !env.CheckInternetConnection || env.CheckInternetConnection(m_silent || m_background); });
    if (!connected) {
        // Returning alone would let Execute go on with empty lists; terminating makes its next
        // CheckStop end the run.
        Terminate();
        // The connection check recorded why.
        m_controller.Fail(GetLastWOCError());
        return;
    }
    LogMessage(request);
    m_controller.PostUpdateProgress(3, "Searching for updates on the server.");
    // Checked before posting, so the request is not sent to an address that is refused.
    if (!IsAllowedUpdateAddress(m_updateURL))
        throw EWOCException::CreateCode(kErrorUpdatePost, kSendTag, {},
                                        QStringLiteral("not an HTTPS address: ") + QString::fromUtf8(m_updateURL));
    std::unique_ptr<QBuffer> answer;
    try {
        answer = GetINA()->PostXML(m_updateURL, request);
    } catch (const std::exception& e) {
        throw EWOCException::CreateCode(kErrorUpdatePost, {}, QByteArray(e.what()));
    }
    // A missing answer is treated like an empty one, and both raise the same error.
    const QByteArray text = answer ? answer->data() : QByteArray();
    LogMessage(text);
    if (text.isEmpty())
        throw EWOCException::CreateCode(kErrorUpdateEmptyAnswer, kSendTag);
    TUpdateResult result;
    const std::unique_ptr<TXMLDocument> document = ParseUpdateAnswer(text, result);
    // Outside debug mode the codes 1 and 2004 end the request quietly: the lists stay empty and
    // the run finishes without downloads. Other codes except 0 raise with the server's text.
    // Before an order the code is not looked at and the lists are read regardless.
    if (!m_controller.BeforeOrder && result.Code != 0) {
        if ((result.Code == 1 || result.Code == 2004) && !IsDebugMode())
            return;
        throw EWOCException::CreateCode(kErrorUpdateServer, "OnlineUpdate.SendRequest", {}, result.Text);
    }
    const QString temp = m_controller.Environment().TempFolder;
    ReadUpdateLists(*document, m_groups, m_directFiles, m_infoFiles, [this](const QString& url, const QString& name) {
        // A refused address yields an empty path instead of an exception, so it does not end the
        // run. A failing download still raises.
        if (!IsAllowedUpdateAddress(url.toUtf8()))
            return QString();
        return DownloadFile(url.toUtf8(), name, false);
    });
}

void TUpdateThread::GetAndProcessGroupFiles(const QString& target, bool allowInfo, const QByteArray& caption)
{
    for (int g = 0; g < m_groups.Count(); ++g) {
        const TUpdateGroup& group = m_groups.Group(g);
        for (const TUpdateItemInfo& item : group.Items) {
            // Only what the user (or the server, unattended) ticked is fetched.
            if (item.Selected == 0)
                continue;
            // Each ticked item is a call of its own, so the staging folder is emptied and the
            // diffs are applied once per item.
            GetAndProcessFiles(item.Files, target, true, allowInfo, caption);
            if (Terminated())
                return;
        }
    }
}

void TUpdateThread::GetAndProcessFiles(const TUpdateFileList& files, const QString& target, bool withCaption,
                                       bool allowInfo, const QByteArray& caption)
{
    const TUpdateEnvironment& env = m_controller.Environment();
    const auto& folders = m_controller.Folders();
    if (env.RequestInfo) {
        // Downloaded archives change the installed files: the next request scans again.
        QString cacheFile;
        Synchronize([&] { cacheFile = env.RequestInfo().CacheFile; });
        if (!cacheFile.isEmpty())
            QFile::remove(cacheFile);
    }
    m_controller.PostUpdateProgress(withCaption ? 13 : 3, withCaption ? caption : QByteArray());
    const QByteArray separator = m_updateURL.endsWith('/') ? QByteArray() : QByteArray("/");
    try {
        for (const TUpdateFile& file : files) {
            const auto folder = folders.find(file.Root);
            const bool known = folder != folders.end() && QFileInfo(folder->second).isDir();
            // A file whose root is unknown or has no folder on disk is skipped without an error.
            // The info root may lack its folder, which is created before unpacking, but it still
            // needs an entry in the map because folder->second is read later.
            if (!known && !(allowInfo && file.Root == QLatin1String(kUpdateRootInfo) && folder != folders.end()))
                continue;
            QByteArray address;
            QString localName;
            // "sub/a.zip" is fetched below the update address and stored as "a.zip". A ".."
            // segment empties the local name, leaving the entry to the check below.
            if (!file.Name.contains(QStringLiteral("://"))) {
                address = m_updateURL + separator + file.Name.toUtf8();
                localName = file.Name.section(u'/', -1);
                if (file.Name.split(u'/').contains(QStringLiteral("..")))
                    localName.clear();
            } else {
                address = file.Name.toUtf8();
                localName = QUrl(file.Name).path().section(u'/', -1);
            }
            if (!IsPlainUpdateFileName(localName) || !IsAllowedUpdateAddress(address))
                throw EWOCException::CreateCode(kErrorUpdateDownload, kDownloadTag, {}, QString::fromUtf8(address));
            QString path;
            if (!Terminated()) {
                try {
                    path = DownloadFile(address, localName, withCaption, file.Size);
                } catch (...) {
                    if (!Terminated())
                        throw;
                }
            }
            // Leaving the loop instead of returning lets the cleanup of the staging folder at the
            // end still run.
            if (Terminated()) {
                if (!path.isEmpty())
                    QFile::remove(path);
                break;
            }
            // The digest is compared before unpacking, and a file that does not fit is deleted on
            // both ways out.
            if (MD5DigestToHex(MD5OfFile(path)) != file.MD5) {
                LogWide(QStringLiteral("OnlineUpdate.TUpdateThread.GetAndProcessFiles-> MD5 does not fit for ") + path);
                QFile::remove(path);
                // An archive that goes straight into its folder stands alone: the others still
                // come, and the next run offers the damaged one again. A staged program version
                // is all or nothing: part of it would start a program of two versions.
                if (target.isEmpty())
                    continue;
                throw EWOCException::CreateCode(kErrorUpdateDownload, kFilesTag, {}, QString::fromUtf8(address));
            }
            QString unpackFolder;
            QString copyTarget;
            // Staged archives take two steps, first into the private staging folder and then into
            // the target. With the root "data" that is "T/7new/data/" and then "data/" below the
            // target, while the application root uses both folders directly.
            if (!target.isEmpty()) {
                QDir().mkpath(target);
                unpackFolder = m_stagingFolder;
                copyTarget = target;
                if (file.Root != QLatin1String(kUpdateRootApp)) {
                    unpackFolder += file.Root + u'/';
                    copyTarget += file.Root + u'/';
                    QDir().mkpath(copyTarget);
                }
                QDir().mkpath(unpackFolder);
            } else {
                // copyTarget stays empty on this route, which is how the code after unpacking
                // recognises it.
                unpackFolder = folder->second;
                QDir().mkpath(unpackFolder);
            }
            QStringList written;
            try {
                written = UnpackUpdateArchive(path, unpackFolder);
            } catch (...) {
                // The archive is deleted whether unpacking succeeds or fails, so none remains in
                // the temporary folder.
                QFile::remove(path);
                throw;
            }
            QFile::remove(path);
            if (copyTarget.isEmpty()) {
                m_delivered += written;
            } else if (!CopyFolderTree(unpackFolder, copyTarget)) {
                throw EWOCException::CreateCode(kErrorUpdateWrite, kFilesTag, {}, copyTarget);
            }
        }
        // Runs once after the last archive of the call, so that a diff and the files it belongs
        // with may come in different archives. A stopped run skips it.
        if (!target.isEmpty() && !Terminated())
            ApplyStagedDiffs(folders.at(kUpdateRootApp) + QStringLiteral("new"), folders.at(kUpdateRootApp));
    } catch (...) {
        QDir(m_stagingFolder).removeRecursively();
        throw;
    }
    if (withCaption && m_background)
        m_controller.PostUpdateProgress(3, {});
    QDir(m_stagingFolder).removeRecursively();
}

QString TUpdateThread::DownloadFile(const QByteArray& address, const QString& localName, bool withProgress,
                                   int64_t declaredSize)
{
    QString name = localName.isEmpty() ? QString::fromUtf8(ExtractLastUrlSegment(address)) : localName;
    name = name.trimmed();
    // Checked here as well, because names handed in through the answer's download callback have
    // not passed the check in GetAndProcessFiles.
    if (!IsPlainUpdateFileName(name))
        throw EWOCException::CreateCode(kErrorUpdateDownload, kDownloadTag, {}, QString::fromUtf8(address));
    const QString folder = m_controller.Environment().TempFolder;
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    // Writing through a link would change the file it points to, so the link goes first and the
    // download makes a file of its own.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    // Also catches a folder that could not be created above.
    if (!QFileInfo(folder).isWritable())
        throw EWOCException::CreateCode(kErrorUpdateWrite, kDownloadTag, {}, path);
    // Streamed into the folder: an archive never sits whole in memory, and one larger than the
    // update list declared is refused while it comes.
    const int64_t limit = declaredSize > 0 ? std::min(declaredSize, kMaxUpdateDownloadBytes) : kMaxUpdateDownloadBytes;
    // A declared size of 5000000 is itself the limit; 0 or a declared 3 GiB gives the cap of 2
    // GiB.
    if (!GetINA()->DownloadToFile(address, path, !withProgress, limit)) {
        // A failure after a stop gives an empty path and no error; callers test Terminated before
        // using the path.
        if (Terminated())
            return {};
        throw EWOCException::CreateCode(kErrorUpdateDownload, kDownloadTag, {}, QString::fromUtf8(address));
    }
    // The stop may come just as the transfer completes, so the finished file is removed here.
    if (Terminated()) {
        QFile::remove(path);
        return {};
    }
    return path;
}

} // namespace woc
