/*
 * Builds the XML request that tells the update server which files are installed, with their MD5
 * digests, and turns the server's answer into update groups, direct files and information files.
 * BuildUpdateRequest takes the file list from the cache file when there is one, else it scans the
 * folders and writes the cache. For an answer, ParseUpdateAnswer comes first and gives the
 * document and the result code; ReadUpdateLists then fills the lists from that document through
 * ParseUpdateGroups and ParseUpdateFileList. Preview pictures fetched on the way belong to
 * TUpdateGroupList, which deletes them from disk when it is destroyed.
 */
#include "ordering/shared/update_exchange.h"

#include "app/core/language_texts.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/md5.h"
#include "foundation/text/string_utils.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <limits>

namespace woc {

namespace {

constexpr char kAnswerTag[] = "OnlineUpdate.TUpdateThread.SendRequest";
constexpr char kBuildTag[] = "OnlineUpdate.TUpdateThread.BuildRequest";

bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load();
}

// A failure while reading the answer's lists.
[[noreturn]] void RaiseListError(const QByteArray& detail)
{
    throw EWOCException::CreateCode(kErrorUpdateAnswerLists, kAnswerTag, detail);
}

} // namespace

// ---- TUpdateGroupList ----

TUpdateGroupList::~TUpdateGroupList()
{
    // The list owns the preview pictures on disk: groups copied out by GetGroup hold only the
    // paths, which go stale here.
    for (const TUpdateGroup& group : m_groups) {
        for (const TUpdateItemInfo& item : group.Items) {
            if (!item.PreviewFile.isEmpty() && QFileInfo(item.PreviewFile).isFile())
                QFile::remove(item.PreviewFile);
        }
    }
    // Pictures of groups removed by Clear.
    for (const QString& file : m_previews) {
        if (QFileInfo(file).isFile())
            QFile::remove(file);
    }
}

void TUpdateGroupList::Add(const TUpdateGroup& group)
{
    m_groups.push_back(group);
}

void TUpdateGroupList::GetGroup(int index, TUpdateGroup& group) const
{
    // at() throws std::out_of_range for a bad index; a negative one turns into a huge size_t and
    // is caught the same way.
    group = m_groups.at(static_cast<size_t>(index));
}

int TUpdateGroupList::IndexOfApplicationUpdate() const
{
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].Id == kApplicationUpdateGroupId)
            return static_cast<int>(i);
    }
    return -1;
}

bool TUpdateGroupList::AnySelected() const
{
    for (const TUpdateGroup& group : m_groups) {
        for (const TUpdateItemInfo& item : group.Items) {
            // Any value but 0 counts, so the application update, which is entered with 2, makes
            // this true until ClearSelection runs.
            if (item.Selected != 0)
                return true;
        }
    }
    return false;
}

void TUpdateGroupList::ClearSelection()
{
    for (TUpdateGroup& group : m_groups) {
        for (TUpdateItemInfo& item : group.Items)
            item.Selected = 0;
    }
}

void TUpdateGroupList::Clear()
{
    // Only the paths move to m_previews, the files stay until the destructor; without this step
    // clearing the groups would lose track of them.
    for (const TUpdateGroup& group : m_groups) {
        for (const TUpdateItemInfo& item : group.Items) {
            if (!item.PreviewFile.isEmpty())
                m_previews.push_back(item.PreviewFile);
        }
    }
    m_groups.clear();
}

// ---- The request ----

QString LanguageFolderKey(const QString& languageFolder)
{
    const qsizetype at = languageFolder.indexOf(QStringLiteral("Data."));
    // Everything before the first "Data." goes, then the last character, taken to be the closing
    // separator: "C:/App/Data.en/" gives "Data.en". A path without that separator would lose the
    // last letter of its name.
    const QString key = at < 0 ? languageFolder : languageFolder.mid(at);
    return key.left(key.size() - 1);
}

QByteArray UpdateOperatorText(const TUpdateRequestInfo& info)
{
    // A given operator text wins whole; otherwise id 12 with software "abc" gives "12_abc", and
    // without software just "12".
    if (!info.UpdateOperator.isEmpty())
        return info.UpdateOperator;
    QByteArray text = QByteArray::number(info.OperatorID);
    if (!info.UpdateSoftware.isEmpty())
        text += '_' + info.UpdateSoftware;
    return text;
}

// Adds one "dir" per folder with listed entries, all under the same root key. A subfolder is
// scanned before its own entry is listed, so a top folder holding "x.txt" and a "sub" with a file
// in it yields the "dir" named "sub" first, then its own without a name, listing both "sub" and
// "x.txt".
void ScanUpdateFolder(TXMLNode& parent, const QString& folder, const QString& key, bool recurse,
                      const QString& relativePath, const std::atomic<bool>* stop)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || Stopped(stop))
        return;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    TXMLNode dir;
    for (const QFileInfo& entry : entries) {
        // Checked before each entry, as each may cost the digest of a whole file; what was added
        // so far stays in `parent`.
        if (Stopped(stop))
            return;
        if (entry.isDir()) {
            if (!recurse)
                continue;
            // A linked folder is listed but not entered: links may lead in circles.
            if (!entry.isSymLink()) {
                // Joined with a backslash whatever the platform: "b" inside "a" becomes "a\b".
                const QString inner = relativePath.isEmpty() ? entry.fileName() : relativePath + u'\\' + entry.fileName();
                ScanUpdateFolder(parent, entry.absoluteFilePath(), key, recurse, inner, stop);
            }
        }
        // Made at the first listed entry, so an empty folder, or one with nothing but subfolders
        // when `recurse` is off, leaves no "dir".
        if (dir.IsNull()) {
            dir = parent.AddChild("dir");
            dir.SetAttribute("root", key);
            if (!relativePath.isEmpty())
                dir.SetAttribute("name", relativePath);
        }
        TXMLNode file = dir.AddChild("file");
        file.SetAttribute("name", entry.fileName());
        // The file itself, wherever its folder lies (a folder gives the digest of no data).
        file.SetAttribute("md5", QString::fromLatin1(MD5DigestToHex(MD5OfFile(entry.absoluteFilePath()))));
    }
}

bool ReadUpdateCache(TXMLNode& root, const QString& cacheFile)
{
    if (cacheFile.isEmpty() || !QFileInfo(cacheFile).isFile())
        return false;
    std::unique_ptr<TXMLDocument> cache;
    try {
        cache = ReadXMLDocumentFromFile(cacheFile);
    } catch (...) {
        // Only a download removes the cache otherwise, and no request gets that far while it
        // stays: the next request scans the folders again.
        QFile::remove(cacheFile);
        throw;
    }
    const TXMLNode cached = cache->DocumentElement();
    if (cached) {
        for (const TXMLNode& child : cached.ChildNodes()) {
            if (child.NodeName() == "dir")
                root.AppendClone(child);
        }
    }
    // True even when the file held no "dir" at all: a cache that parses replaces the scan,
    // whatever it lists.
    return true;
}

void WriteUpdateCache(const TXMLNode& root, const QString& cacheFile)
{
    TXMLDocument cache;
    TXMLNode list = cache.AddChild("CachedFileList");
    // Only the "dir" nodes are kept; the operator, versions and shop id are written afresh into
    // each request.
    for (const TXMLNode& child : root.ChildNodes()) {
        if (child.NodeName() == "dir")
            list.AppendClone(child);
    }
    SaveXMLDocument(cache, cacheFile, false, true, false);
}

QString GetUpdateCacheFileName(const QString& appTitle, int32_t operatorID)
{
    return GetAppDataSubFolder(appTitle, true) + QStringLiteral("qrwupdtcche%1.xml").arg(operatorID);
}

// A stop raises nothing: the text still comes back, with the file list cut short, so the caller
// has to look at the flag itself.
QByteArray BuildUpdateRequest(const TUpdateRequestInfo& info, const std::atomic<bool>* stop, bool* fromCache)
{
    try {
        TXMLDocument document;
        TXMLNode root = document.AddChild("update_request");
        root.SetAttribute("version", QStringLiteral("2.2"));
        if (!info.ResourceLanguage.isEmpty())
            root.SetAttribute("locale", info.ResourceLanguage);
        const auto add = [&root](const char* name, const QByteArray& text) {
            root.AddChild(name).SetText(Utf8ToWide(text));
        };
        add("operator", UpdateOperatorText(info));
        if (!info.Locale.isEmpty())
            add("locale", info.Locale);
        add("software", "deprecated");
        add("version", "deprecated");
        const bool override = info.DebugMode && !info.TestOverrideVersion.isEmpty();
        add("product_version", override ? info.TestOverrideVersion : info.ProductVersion);
        add("program_version", override ? info.TestOverrideVersion : info.FileVersion);
        if (!info.ExternalStoreId.isEmpty() && info.ExternalStoreId != "-1")
            add("shop_id", info.ExternalStoreId);
        if (!info.AffiliateID.isEmpty())
            add("affiliate_id", info.AffiliateID);

        const bool cached = ReadUpdateCache(root, info.CacheFile);
        // Set before any scan; a cache that fails to read throws first and leaves the caller's
        // flag as it was.
        if (fromCache)
            *fromCache = cached;
        if (!cached) {
            const QString languageKey = info.LanguageFolder.isEmpty() ? QString() : LanguageFolderKey(info.LanguageFolder);
            if (!languageKey.isEmpty())
                ScanUpdateFolder(root, info.LanguageFolder, languageKey, true, {}, stop);
            ScanUpdateFolder(root, info.DataFolder, QString::fromLatin1(kUpdateRootData), true, {}, stop);
            // Only the files lying directly in the program folder count; its subfolders are
            // neither entered nor listed.
            ScanUpdateFolder(root, info.ProgramFolder, QString::fromLatin1(kUpdateRootApp), false, {}, stop);
            // A list cut short by a stop is not kept.
            if (!info.CacheFile.isEmpty() && !Stopped(stop))
                WriteUpdateCache(root, info.CacheFile);
        }

        QByteArray text = document.SaveAs("ISO-8859-1", true);
        QByteArray dtd = info.UpdateDtd;
        // A quote in the name would end the quoted system identifier early.
        dtd.replace('"', QByteArray());
        const QByteArray doctype = "<!DOCTYPE update_request SYSTEM \"" + dtd + "\">\n";
        // XML wants the DOCTYPE after the declaration and before the root element, so it goes in
        // behind the first line.
        const qsizetype lineEnd = text.indexOf('\n');
        text.insert(lineEnd < 0 ? text.size() : lineEnd + 1, doctype);
        return text;
    } catch (const EWOCException& e) {
        throw EWOCException::CreateCode(kErrorUpdateRequest, kBuildTag, e.Message());
    } catch (const std::exception& e) {
        throw EWOCException::CreateCode(kErrorUpdateRequest, kBuildTag, QByteArray(e.what()));
    }
}

// ---- The answer ----

QString UpdateResultText(int32_t code)
{
    // Code 0 is success and has no text; -1, which ParseUpdateAnswer sets for an unreadable code,
    // falls to the default.
    switch (code) {
    case 0:
        return {};
    case 1:
    case 2004:
        return QStringLiteral("Unknown Update-Operator. Please check your configuration.");
    case 1000:
        return QStringLiteral("Internal server error.");
    case 1002:
        return QStringLiteral("Internal server exception occured.");
    default:
        return QStringLiteral("General Error");
    }
}

std::unique_ptr<TXMLDocument> ParseUpdateAnswer(const QByteArray& answer, TUpdateResult& result)
{
    std::unique_ptr<TXMLDocument> document;
    try {
        document = TXMLDocument::Parse(answer);
    } catch (const std::exception& e) {
        throw EWOCException::CreateCode(kErrorUpdateInvalidAnswer, kAnswerTag, QByteArray(e.what()));
    }
    const TXMLNode root = document->DocumentElement();
    const TXMLNode resultNode = root ? root.FindChild("result") : TXMLNode();
    if (!resultNode)
        throw EWOCException::CreateCode(kErrorUpdateInvalidAnswer, kAnswerTag);
    int32_t code = 0;
    const QString codeText = resultNode.GetAttribute("code");
    // A missing or empty code keeps the 0 and so counts as success.
    if (!codeText.isEmpty() && !TryStrToInt32(codeText, code))
        code = -1; // no number: a general error
    // A code other than 0 raises nothing; the caller learns of it from `result` alone.
    result.Code = code;
    result.Text = UpdateResultText(code);
    return document;
}

QString PreviewFileName(const QString& url)
{
    QString name = QString::fromUtf8(ExtractLastUrlSegment(url.toUtf8()));
    const qsizetype query = name.indexOf(u'?');
    if (query >= 0)
        name.truncate(query);
    const qsizetype fragment = name.indexOf(u'#');
    if (fragment >= 0)
        name.truncate(fragment);
    // Decoded after the cuts, so an encoded "%3F" stays part of the name, and before the checks,
    // so "..%2Fx.png" turns into "../x.png" and is refused.
    name = QUrl::fromPercentEncoding(name.toUtf8());
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/')
        || name.contains(u'\\') || name.contains(QChar(0)))
        return {};
    return name;
}

void ParseUpdateFileList(TUpdateItemInfo& item, const TXMLNode& element, int32_t& sizeSum, TUpdateFileList& infoFiles)
{
    item.Files.clear();
    // Summed in 64 bits so the bound can be checked before narrowing: 2000000000 plus 200000000
    // gives 2200000000, above 2147483647, and raises. The sum starts from the caller's value,
    // which stays untouched on failure.
    int64_t sum = sizeSum;
    for (const TXMLNode& child : element.ChildNodes()) {
        if (!child.IsElement())
            continue;
        TUpdateFile file;
        file.Root = child.GetAttribute("root");
        file.Name = child.GetAttribute("name");
        int32_t size = 0;
        if (!TryStrToInt32(child.GetAttribute("size"), size) || size < 0)
            RaiseListError("size \"" + child.GetAttribute("size").toUtf8() + "\" of " + file.Name.toUtf8());
        file.Size = size;
        file.MD5 = child.GetAttribute("md5").toLatin1();
        file.Type = child.GetAttribute("type").toUtf8();
        sum += size;
        if (sum > std::numeric_limits<int32_t>::max())
            RaiseListError("the sizes add up beyond 2 GB");
        // Information files go to the shared list, which is only appended to here; their sizes
        // have been added to the sum all the same.
        if (file.Root == QLatin1String(kUpdateRootInfo))
            infoFiles.push_back(std::move(file));
        else
            item.Files.push_back(std::move(file));
    }
    sizeSum = static_cast<int32_t>(sum);
}

namespace {

// The items of one optional group.
void ReadUpdateGroup(TUpdateGroup& group, const TXMLNode& groupNode, TUpdateFileList& infoFiles,
                     const TPreviewFetcher& fetch)
{
    group.Id = WideToUtf8(groupNode.GetAttribute("id"));
    group.Description = WideToUtf8(groupNode.GetAttribute("description"));
    for (const TXMLNode& itemNode : groupNode.ChildNodes()) {
        if (!itemNode.IsElement())
            continue;
        TUpdateItemInfo item;
        item.Title = WideToUtf8(itemNode.GetAttribute("title"));
        item.Description = WideToUtf8(itemNode.GetAttribute("description"));
        int32_t selected = 0;
        if (!TryStrToInt32(itemNode.GetAttribute("selected"), selected))
            RaiseListError("selected of " + item.Title);
        item.Selected = static_cast<uint8_t>(selected);
        // The files first: an item that does not read fetches no picture that would be left
        // behind.
        ParseUpdateFileList(item, itemNode, item.SizeSum, infoFiles);
        const QString previewUrl = itemNode.GetAttribute("preview_url");
        const QString previewName = PreviewFileName(previewUrl);
        if (fetch && !previewName.isEmpty()) {
            try {
                item.PreviewFile = fetch(previewUrl, previewName);
            } catch (...) {
                // Only the picture is missing.
                item.PreviewFile.clear();
                // The failure ends here, so its record goes too and cannot be taken later for the
                // error of another step.
                ClearLastWOCError();
            }
        }
        // Items enter the caller's group one by one, so when a later item fails the caller finds
        // the pictures fetched so far and can delete them.
        group.Items.push_back(std::move(item));
    }
}

} // namespace

void ParseUpdateGroups(TUpdateGroupList& list, const TXMLNode& element, TUpdateFileList& infoFiles,
                       const TPreviewFetcher& fetch)
{
    if (element.IsNull())
        return;
    // This element is itself one group with one item, unlike the other form, whose child elements
    // are the groups.
    if (element.NodeName() == "indirect") {
        TUpdateGroup group;
        group.Id = kApplicationUpdateGroupId;
        TUpdateItemInfo item;
        item.Title = WideToUtf8(TranslateText("Application update"));
        item.Description = WideToUtf8(TranslateText("A Software-Update is available."));
        item.Selected = 2;
        ParseUpdateFileList(item, element, item.SizeSum, infoFiles);
        // When all its files had the info root, nothing is left to offer and no group appears.
        if (!item.Files.empty()) {
            group.Items.push_back(std::move(item));
            list.Add(group);
        }
        return;
    }
    for (const TXMLNode& groupNode : element.ChildNodes()) {
        if (!groupNode.IsElement())
            continue;
        TUpdateGroup group;
        // The pictures of a group that fails half-way are not kept by any list: delete them here.
        const auto dropPictures = [&group] {
            for (const TUpdateItemInfo& item : group.Items) {
                if (!item.PreviewFile.isEmpty())
                    QFile::remove(item.PreviewFile);
            }
        };
        try {
            ReadUpdateGroup(group, groupNode, infoFiles, fetch);
        } catch (...) {
            dropPictures();
            throw;
        }
        list.Add(group);
    }
}

void ReadUpdateLists(const TXMLDocument& answer, TUpdateGroupList& groups, TUpdateFileList& directFiles,
                     TUpdateFileList& infoFiles, const TPreviewFetcher& fetch)
{
    try {
        groups.Clear();
        directFiles.clear();
        const TXMLNode root = answer.DocumentElement();
        if (!root)
            RaiseListError("no answer");
        // Goes first, so an application update takes index 0, ahead of the optional groups.
        ParseUpdateGroups(groups, root.FindChild("indirect"), infoFiles, fetch);
        const TXMLNode direct = root.FindChild("direct");
        if (direct) {
            TUpdateItemInfo item;
            // The total of the direct files is not passed on, but the 2 GB bound still applies to
            // them.
            int32_t discarded = 0;
            ParseUpdateFileList(item, direct, discarded, infoFiles);
            directFiles = std::move(item.Files);
        }
        ParseUpdateGroups(groups, root.FindChild("optional"), infoFiles, fetch);
    } catch (const EWOCException& e) {
        // Errors from RaiseListError already carry this code and pass on with their detail; other
        // EWOCExceptions and standard exceptions are wrapped, so the caller sees one code for them
        // all.
        if (e.Code() == kErrorUpdateAnswerLists)
            throw;
        throw EWOCException::CreateCode(kErrorUpdateAnswerLists, kAnswerTag, e.Message());
    } catch (const std::exception& e) {
        throw EWOCException::CreateCode(kErrorUpdateAnswerLists, kAnswerTag, QByteArray(e.what()));
    }
}

} // namespace woc
