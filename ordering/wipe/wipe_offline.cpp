// TWIPE's offline orders: the order files of every sequence written into the order folder, a
// numbered folder of a memory card or a plain folder, and for a disc order the declaration on the
// server, the order id stamped into each order.xml and the folder written onto the disc.
#include "ordering/wipe/wipe_offline.h"

#include "app/cart/cart.h"
#include "app/core/app_services.h"
#include "app/core/disc_recorder_port.h"
#include "app/core/language_texts.h"
#include "app/order/protocol_host.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/log.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/wipe/order_xml_generator.h"
#include "ordering/wipe/wipe_protocol.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <mutex>

namespace woc {

namespace {

constexpr char kOfflineTag[] = "WIPE.TWIPE.CreateOPTOrderOffline";
constexpr char kDataOnDiskTag[] = "WIPE.TWIPE.CreateOrderDataOnDisk";
constexpr char kWriteOnCDTag[] = "WIPE.TWIPE.WriteOrderOnCD";
// The space assumed for a picture that could not be saved when its file is unknown.
constexpr int64_t kMinimumPictureBytes = 10240;

// Guards g_diskFreeQuery for both the setter and the call. DiskFreeBytes holds it while the
// installed query runs, so a query must not call SetOfflineDiskFreeQuery itself: the mutex is not
// recursive and the thread would wait for itself.
std::mutex g_diskFreeLock;
TDiskFreeQuery g_diskFreeQuery;

int64_t DiskFreeBytes(const QString& path)
{
    std::lock_guard guard(g_diskFreeLock);
    return g_diskFreeQuery ? g_diskFreeQuery(path) : GetDiskFreeBytes(path);
}

// Null without a host, without a recorder, or when the host's recorder is not an IDiscRecorder.
// Callers decide what that means: burning throws, while status reports and folder renames are
// skipped.
IDiscRecorder* GetOrderDiscRecorder(const IProtocolHost* host)
{
    return host ? dynamic_cast<IDiscRecorder*>(host->DiscRecorder()) : nullptr;
}

int32_t SequenceCountOf(const TWOCOrder& order)
{
    // A cart never priced names no sequences; its items form the one sequence.
    return std::max(1, order.Cart ? order.Cart->SequenceCount : 0);
}

void MakeFolder(const QString& folder, const char* detail, const char* tag)
{
    // An existing folder is accepted as it is. mkdir makes just the last level, so the parent must
    // exist already; a missing parent or a plain file of the same name ends in the exception.
    if (QFileInfo(folder).isDir() || QDir().mkdir(folder))
        return;
    throw EWOCException::CreateCode(kErrorGeneral, tag, {}, QString::fromLatin1(detail) + QStringLiteral(": ") + folder);
}

// AddFolderToDisc with a record of the files already added, so a file matched by two extensions
// goes to the disc once.
void AddFolderFiles(IDiscRecorder& recorder, const QString& base, const QString& sub, const QString& discBase,
                    bool recursive, const QString& extension, QSet<QString>* added)
{
    const QString local = IncludeTrailingSlash(IncludeTrailingSlash(base) + sub);
    // discBase must be empty or end with a slash, because names are appended to it directly. From
    // the order folder itself, disc is empty and files land in the disc's root; for its subfolder
    // "01" it is "01/", and for "pics" below that "01/pics/".
    const QString disc = sub.isEmpty() ? discBase : discBase + sub + QLatin1Char('/');
    const QDir folder(local);
    // Hidden and system files are asked for explicitly, since QDir leaves them out otherwise. The
    // name filter ignores letter case, so "*.jpg" also finds "A.JPG".
    const QStringList files = folder.entryList({QLatin1Char('*') + extension},
                                               QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& file : files) {
        const QString source = local + file;
        if (added) {
            // Keyed by the full local path, so files of the same name in two subfolders both go to
            // the disc. The set is shared by the recursion and by the caller's runs for the other
            // extensions.
            if (added->contains(source))
                continue;
            added->insert(source);
        }
        LogWide(QStringLiteral("AddToDiscRecoder LocalPath: %1 CDPath: %2").arg(source, disc));
        recorder.AddFile(source, disc + file);
    }
    if (!recursive)
        return;
    // Each subfolder is entered with the current local and disc paths as its bases, so both paths
    // grow by the same name and the disc mirrors the folder tree.
    const QStringList folders = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : folders)
        AddFolderFiles(recorder, local, name, disc, recursive, extension, added);
}

} // namespace

void SetOfflineDiskFreeQuery(TDiskFreeQuery query)
{
    std::lock_guard guard(g_diskFreeLock);
    g_diskFreeQuery = std::move(query);
}

QString NextMemoryCardFolder(const QString& cardFolder)
{
    const QString base = IncludeTrailingSlash(BackslashToSlash(cardFolder));
    // Counting starts at 1 each time, so a gap is filled: with 01 and 03 present the result is 02.
    // A plain file with such a name also counts as taken. After 99 comes 100, as two digits are a
    // minimum width.
    for (int n = 1;; ++n) {
        const QString candidate = base + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QList<QPair<QString, QString>> PlanSequenceFolderRenames(const QStringList& subfolders, const QStringList& discNames)
{
    QSet<QString> onDisc;
    for (const QString& name : discNames)
        onDisc.insert(name.toLower());
    // A new name must clash neither with the disc nor with a folder still waiting to be looked at,
    // so the search starts from both sets, all in lower case.
    QSet<QString> taken = onDisc;
    for (const QString& name : subfolders)
        taken.insert(name.toLower());
    QList<QPair<QString, QString>> renames;
    for (const QString& name : subfolders) {
        if (!onDisc.contains(name.toLower()))
            continue;
        // With subfolders 01, 02 and CD-order1 and a disc holding 01 and 02, folder 01 becomes
        // CD-order2, since 1 is taken, and 02 becomes CD-order3. CD-order1 is not on the disc and
        // keeps its name.
        int n = 1;
        while (taken.contains(QStringLiteral("cd-order%1").arg(n)))
            ++n;
        const QString target = QStringLiteral("CD-order%1").arg(n);
        // Recorded at once, or the next clashing folder would get the same target.
        taken.insert(target.toLower());
        renames.append({name, target});
    }
    return renames;
}

// ---- TWIPE ----

void TWIPE::WriteOrderOnCD(TWOCOrder& order, bool toMemoryCard)
{
    // The flag turns the run into a declared disc order: CreateOrderDataOnDisk then calls
    // CreateOnlineOrder and stamps the id, and CreateOnlineOrder leaves out the upload.
    WritingCD = true;
    try {
        CreateOPTOrderOfflineTo(order, toMemoryCard ? kOfflineTargetMemoryCard : kOfflineTargetOrderFolder, true);
    } catch (...) {
        // Reset on failure too; otherwise the next plain offline order would be declared on the
        // server as a disc order.
        WritingCD = false;
        throw;
    }
    WritingCD = false;
}

void TWIPE::CreateOPTOrderOffline(TWOCOrder& order, bool toMemoryCard, bool toDisc)
{
    // WritingCD is not set here, so even with toDisc the files are burnt without a declaration on
    // the server and without a stamped order id.
    CreateOPTOrderOfflineTo(order, toMemoryCard ? kOfflineTargetMemoryCard : kOfflineTargetOrderFolder, toDisc);
}

void TWIPE::CreateOPTOrderOfflineTo(TWOCOrder& order, uint8_t target, bool writeDisc)
{
    try {
        if (target == kOfflineTargetMemoryCard) {
            IDiscRecorder* recorder = GetOrderDiscRecorder(Host());
            try {
                CreateOrderDataOnDisk(target, order);
                if (recorder)
                    recorder->ReportStatus(TranslateText("The order has been successfully written to the memory card."),
                                           kDiscStatusSuccess);
            } catch (...) {
                // The status display tells the customer; the order interface reports the failure too.
                if (recorder)
                    recorder->ReportStatus(
                        TranslateText("The order could not be written to the memory card. The process failed."),
                        kDiscStatusMemoryCardFailed);
                throw;
            }
        } else {
            CreateOrderDataOnDisk(target, order);
        }
        // Burning starts after all files are complete in the order folder. A memory card order
        // never gets here, whatever writeDisc says.
        if (target == kOfflineTargetOrderFolder && writeDisc) {
            IProtocolHost* host = Host();
            if (!host || !host->WaitForBlankCD())
                throw EWOCException::CreateCode(kErrorDiscNotBurnt, kOfflineTag, {}, QStringLiteral("Can't write to CD"));
            BurnOrderCD(order);
        }
    } catch (const EWOCException& e) {
        // A picture that could not be saved may mean a full drive. The error detail is tried as
        // the picture's path: for a file of 3,000,000 bytes with 2,000,000 free the error becomes
        // "insufficient space"; without a usable path, less than 10240 free bytes has the same
        // effect.
        if (e.Code() == kErrorSaveImage) {
            int64_t needed = kMinimumPictureBytes;
            const QString file = e.Error().WideDetail;
            if (!file.isEmpty() && QFileInfo(file).isFile())
                needed = GetFileSize64(file);
            if (DiskFreeBytes(order.OrderFolder) < needed)
                throw EWOCException::CreateCode(kErrorInsufficientSpace, "CreateOPTOrderOffline");
        }
        throw EWOCException::CreateFromException(e, kOfflineTag);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, kOfflineTag);
    }
}

void TWIPE::CreateOrderDataOnDisk(uint8_t target, TWOCOrder& order)
{
    try {
        SetCancelled(false);
        // A disc order works with the sequences the cart already has; its calculation follows in
        // CreateOnlineOrder, once per sequence.
        if (!WritingCD)
            CalculateCart(order);
        order.OrderId.clear();
        PrepareOrderFolder(target, order);
        const int32_t count = SequenceCountOf(order);
        for (int32_t i = 0; i < count; ++i) {
            // The sequence is chosen before its charges are picked by its groups.
            order.SequenceIndex = i;
            SelectSequenceCharges(order);
            TOrderXMLGenerator generator(GetOperatorID(), *this);
            generator.Generate(order, ProgressCounter, WritingCD, false);
            float counter = 0.0001f;
            generator.Generate(order, counter, WritingCD, true);
        }
        // The id exists only after the server has finished the order, while the files are
        // generated before that. So the declaration comes after generation, and the id is added to
        // the finished files afterwards.
        if (WritingCD) {
            CreateOnlineOrder(order);
            StampOrderID(order.OrderId, order);
        } else {
            order.OrderId.clear();
        }
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, kDataOnDiskTag);
    }
}

void TWIPE::PrepareOrderFolder(uint8_t target, TWOCOrder& order)
{
    if (target == kOfflineTargetOrderFolder) {
        MakeFolder(order.OrderFolder, "Can't Create Dir", kOfflineTag);
    } else if (target == kOfflineTargetMemoryCard) {
        // The order's folder is replaced by the new numbered one, and all later steps use that.
        // OrderFolder must therefore name the card's folder on entry: "E:/" becomes "E:/01", and a
        // second call with the same order would give "E:/01/01".
        order.OrderFolder = NextMemoryCardFolder(order.OrderFolder);
        MakeFolder(order.OrderFolder, "Can't Create Dir", kOfflineTag);
    }
}

void TWIPE::StampOrderID(const QByteArray& orderId, TWOCOrder& order)
{
    const int32_t count = SequenceCountOf(order);
    for (int32_t i = 0; i < count; ++i) {
        const QString file = OrderSequenceFolder(Settings(), order, i) + QStringLiteral("order.xml");
        const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(file);
        const TXMLNode root = document->DocumentElement();
        // An id that is already there is kept, and a file with another root element gets none.
        if (!orderId.isEmpty() && root && root.NodeName() == "order" && !root.HasAttribute("id"))
            SetAttrStr(root, "id", orderId);
        SaveXMLDocument(*document, file, false, true, false);
    }
}

int32_t TWIPE::BurnOrderCD(TWOCOrder& order)
{
    IDiscRecorder* recorder = GetOrderDiscRecorder(Host());
    if (!recorder)
        throw EWOCException::CreateCode(kErrorGeneral, kWriteOnCDTag, {}, QStringLiteral("No CD Writer"));
    MakeFolder(order.OrderFolder, "Can't create Dir", kWriteOnCDTag);
    // The medium is read anew first, so the state below belongs to the disc now in the drive. That
    // one state decides both about clearing the file list and about appending.
    recorder->RefreshMedium();
    const int32_t state = recorder->GetMediumState();
    if (!recorder->IsIsoImageMode() && state != kDiscMediumAppendable)
        recorder->ClearFiles();
    // Must come before the files are collected, because their disc paths are built from the folder
    // names found on the drive.
    RenameSequenceFolders(order.OrderFolder);

    QStringList extensions;
    const IProtocolHost* host = Host();
    for (const QByteArray& extension : (host ? host->ImageFormatSet() : QByteArray(".jpg,.jpeg")).split(','))
        extensions << QString::fromLatin1(extension.trimmed());
    extensions << QStringLiteral(".pbf") << QStringLiteral(".xml") << QStringLiteral(".pcf");
    QSet<QString> added;
    // An empty entry, as from a doubled comma in the host's list, is skipped: its filter would be
    // "*" and would put every file on the disc.
    for (const QString& extension : extensions)
        if (!extension.isEmpty())
            AddFolderFiles(*recorder, order.OrderFolder, QString(), QString(), true, extension, &added);

    return recorder->StartWrite(state == kDiscMediumAppendable, true, TranslateText("Quelmo order CD"));
}

void TWIPE::AddFolderToDisc(const QString& base, const QString& sub, const QString& discBase, bool recursive,
                            const QString& extension)
{
    IDiscRecorder* recorder = GetOrderDiscRecorder(Host());
    if (!recorder)
        throw EWOCException::CreateCode(kErrorGeneral, kWriteOnCDTag, {}, QStringLiteral("No CD Writer"));
    // No record of added files is needed for a single extension, as one run lists each file once.
    AddFolderFiles(*recorder, base, sub, discBase.isEmpty() ? QString() : IncludeTrailingSlash(discBase), recursive, extension,
                   nullptr);
}

void TWIPE::RenameSequenceFolders(const QString& orderFolder)
{
    IDiscRecorder* recorder = GetOrderDiscRecorder(Host());
    if (!recorder)
        return;
    QStringList names;
    recorder->GetContentNames(names);
    LogWide(QStringLiteral("Disc content: ") + names.join(QStringLiteral(", ")));
    QDir folder(orderFolder);
    const QStringList subfolders = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    // The folders are renamed on the drive itself. Whatever finds a sequence by its original
    // folder name, as StampOrderID does, has to run before this.
    for (const auto& [from, to] : PlanSequenceFolderRenames(subfolders, names)) {
        // A folder that cannot be renamed keeps its name; the writer then reports the clash.
        if (!folder.rename(from, to))
            LogWide(QStringLiteral("Could not rename ") + from + QStringLiteral(" to ") + to);
    }
}

} // namespace woc
