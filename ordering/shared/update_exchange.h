#pragma once
// The two documents of the online update and the records that hold its answer.
//
// The request names the operator and the program version and lists every installed file of the
// language data folder, the data folder and the program folder with its MD5 digest; the update
// server answers with the ZIP archives to fetch: "direct" ones that go into place at once, a
// program update ("indirect") and optional packages the user may choose. A cache file of the
// last file list spares the next request a scan; whoever downloads archives deletes it.
//
// Wire form of the file list: flat "dir" elements (root = folder key, name = the folder's path
// below it with "\" between parts), subfolders before the folder that holds them; a subfolder
// also appears as a "file" of its parent with the digest of no data. An empty folder has no
// "dir". Entries are listed by name, so two scans of the same tree give the same text.
//
// The request declares ISO-8859-1, as the update servers expect; characters beyond it are
// written as character references.

#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

// Folder keys of the archives.
inline constexpr char kUpdateRootApp[] = "app";
inline constexpr char kUpdateRootData[] = "data";
inline constexpr char kUpdateRootInfo[] = "info";
// The id of the program update's group.
inline constexpr char kApplicationUpdateGroupId[] = "application_update";

// One archive.
struct TUpdateFile {
    QString Name;    // relative to the update address, or a complete address with "://"
    QByteArray MD5;  // 32 lower-case hexadecimal digits
    QString Root;    // the folder key it is unpacked into
    int32_t Size = 0;
    QByteArray Type; // kept, unused
};
using TUpdateFileList = std::vector<TUpdateFile>;

// One package the user may choose.
struct TUpdateItemInfo {
    TUpdateFileList Files;
    QByteArray Title;
    QByteArray Description;
    QString PreviewFile; // local path of the downloaded preview picture; empty for none
    uint8_t Selected = 0; // 0 not chosen, 1 chosen, 2 required
    int32_t SizeSum = 0;
};
using TUpdateItemList = std::vector<TUpdateItemInfo>;

struct TUpdateGroup {
    TUpdateItemList Items;
    QByteArray Id;
    QByteArray Description;
};

// The groups of one answer, in the order they were read; the selection dialog edits them.
// Destruction deletes the preview pictures.
class TUpdateGroupList {
public:
    TUpdateGroupList() = default;
    ~TUpdateGroupList();
    TUpdateGroupList(const TUpdateGroupList&) = delete;
    TUpdateGroupList& operator=(const TUpdateGroupList&) = delete;

    void Add(const TUpdateGroup& group);
    int Count() const { return static_cast<int>(m_groups.size()); }
    void GetGroup(int index, TUpdateGroup& group) const;
    // The group itself, for the selection dialog's ticks.
    TUpdateGroup& Group(int index) { return m_groups.at(static_cast<size_t>(index)); }
    // The first group with the id "application_update" (exactly), or -1.
    int IndexOfApplicationUpdate() const;
    bool AnySelected() const;
    void ClearSelection();
    // Removes the groups (their preview pictures stay until destruction).
    void Clear();

private:
    std::vector<TUpdateGroup> m_groups;
    std::vector<QString> m_previews;
};

// ---- The request ----

// What the request is made of; the update worker fills it from the settings, the protocol and
// the application object.
struct TUpdateRequestInfo {
    QByteArray UpdateDtd;          // setting "updatedtd"
    QString ResourceLanguage;      // the resource manager's language extension; empty for none
    QByteArray UpdateOperator;     // setting "updateoperator"
    int32_t OperatorID = 0;        // the protocol's operator id
    QByteArray UpdateSoftware;     // setting "updatesoftware"
    QByteArray Locale;             // the protocol's locale
    QByteArray ProductVersion;
    QByteArray FileVersion;
    bool DebugMode = false;
    QByteArray TestOverrideVersion; // setting "update_test_override_version" (debug mode only)
    QByteArray ExternalStoreId;
    QByteArray AffiliateID;
    QString ProgramFolder;
    QString DataFolder;
    QString LanguageFolder; // the "{DataLng}" folder; empty for none
    QString CacheFile;      // GetUpdateCacheFileName
};

// The key of the language data folder: the path from its first "Data." on, without the last
// character (the trailing separator); the whole path without its last character when it holds
// no "Data.".
QString LanguageFolderKey(const QString& languageFolder);
// The "operator" text: the setting when given, else the operator id, with "_" and the software
// setting when that is given.
QByteArray UpdateOperatorText(const TUpdateRequestInfo& info);

// The request's whole text. The file list comes from the cache file when it exists (and
// `fromCache` says so), else from a scan of the folders, which is then cached. `stop` ends a
// scan early. Any failure raises EWOCException 1500.
QByteArray BuildUpdateRequest(const TUpdateRequestInfo& info, const std::atomic<bool>* stop = nullptr,
                              bool* fromCache = nullptr);

// Appends the "dir" and "file" elements of one folder (and, with `recurse`, of its subfolders)
// to `parent`; digests are of the files themselves. Nothing for a missing folder.
void ScanUpdateFolder(TXMLNode& parent, const QString& folder, const QString& key, bool recurse,
                      const QString& relativePath, const std::atomic<bool>* stop = nullptr);
// Appends the cached "dir" elements to `root`; false when there is no cache file. A cache file
// that does not read raises and is removed, so that the next request scans.
bool ReadUpdateCache(TXMLNode& root, const QString& cacheFile);
// Writes the "dir" children of `root` as the cache file.
void WriteUpdateCache(const TXMLNode& root, const QString& cacheFile);
// The cache file of an operator in the application-data folder named by the application title
// (made when missing).
QString GetUpdateCacheFileName(const QString& appTitle, int32_t operatorID);

// ---- The answer ----

// The server's verdict.
struct TUpdateResult {
    int32_t Code = 0;
    QString Text; // empty for success
};

// Reads the answer text; no "result" element (or no document at all) raises EWOCException
// 1503 tagged "OnlineUpdate.TUpdateThread.SendRequest".
std::unique_ptr<TXMLDocument> ParseUpdateAnswer(const QByteArray& answer, TUpdateResult& result);
// The text of a result code.
QString UpdateResultText(int32_t code);

// Downloads a preview picture to the local file name and answers its path; raises on failure.
using TPreviewFetcher = std::function<QString(const QString& url, const QString& localName)>;

// The plain file name a preview picture is stored under: the address's last path segment
// without query, or empty when that is no plain name (a separator, "." or "..").
QString PreviewFileName(const QString& url);

// Reads the file entries below `element` into the item; entries for the "info" folder go to
// `infoFiles` instead. A missing or non-numeric size (or a negative one, or a sum beyond 32 bits)
// raises EWOCException 1504.
void ParseUpdateFileList(TUpdateItemInfo& item, const TXMLNode& element, int32_t& sizeSum,
                         TUpdateFileList& infoFiles);
// Reads "indirect" (the program update, one required item) or "optional" (groups of items)
// into the list; nothing for a missing element. Preview pictures come through `fetch` (none
// without it); one that fails leaves its item without a picture.
void ParseUpdateGroups(TUpdateGroupList& list, const TXMLNode& element, TUpdateFileList& infoFiles,
                       const TPreviewFetcher& fetch = {});

// Clears the list and reads "indirect", "direct" and "optional" in that order. Any failure
// raises EWOCException 1504 tagged "OnlineUpdate.TUpdateThread.SendRequest".
void ReadUpdateLists(const TXMLDocument& answer, TUpdateGroupList& groups, TUpdateFileList& directFiles,
                     TUpdateFileList& infoFiles, const TPreviewFetcher& fetch = {});

} // namespace woc
