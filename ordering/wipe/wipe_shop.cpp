// The WIPE shop model's download and cache file: "getShopModel" writes "{Data}\WSM.dat" (the
// server's TShopModel element, protected unless DisableEncrypting), reading it replaces the
// current shop model and runs the price age check.
#include "ordering/wipe/wipe_protocol.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/text/date_format.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/wipe/swp_serializer.h"
#include "ordering/wipe/wipe_shop_model.h"

#include <QDateTime>
#include <QFileInfo>

namespace woc {

namespace {

constexpr char kDownloadTag[] = "WIPE.TWIPE.DownloadShopModelFromServerToLocalFiles";
constexpr char kReadTag[] = "WIPE.TWIPE.ReadShopModelFile";

} // namespace

// Fetches the model and replaces the cache file only; the current model in memory changes when
// ReadShopModelFile runs. A failed remote call is swallowed by the inner try, while a failure to
// create the session, parse or save reaches the outer one and is raised again under this method's
// tag.
void TWIPE::DownloadShopModelFromServerToLocalFiles(bool showProgress)
{
    try {
        if (!GetCurrentWIPESession())
            CreateSession(false, showProgress);
        // Fetched again because CreateSession may just have made it. If there is still none, no
        // call is made and the empty answer ends the method below.
        const std::shared_ptr<wipe::TSession> session = GetCurrentWIPESession();
        TWIPEContainerPtr answer;
        try {
            if (session)
                answer = InvokeRemoteMethod("getShopModel", *session, "Updating prices and products.", showProgress);
        } catch (const std::exception&) {
            // The cache file stays as it was; the age check of the next read tells how old it is.
            return;
        }
        // Checked after the call, so an abort during the transfer leaves the cache file untouched.
        if (!answer || IsAborted())
            return;
        // The type is checked before saving, so an answer of another kind cannot replace a usable
        // cache file.
        if (!std::dynamic_pointer_cast<wipe::TShopModel>(answer))
            throw EWOCException::CreateCode(kErrorCommunication, kDownloadTag,
                                            "Unexpected answer container " + answer->ClassInfo().ClassName);
        std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(answer->XmlText);
        SaveXMLDocument(*document, ExpandPathMacros(QString::fromLatin1(kWIPEShopModelFile)), !IsEncryptingDisabled(),
                        true, false);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, kDownloadTag);
    }
}

// The model is read from the file even right after a download, so when the remote call fails the
// earlier cache file still serves.
void TWIPE::GetShopModel(bool download, bool showProgress)
{
    if (IsAborted())
        return;
    if (download && !IsOnlineUpdateDisabled())
        DownloadShopModelFromServerToLocalFiles(showProgress);
    ReadShopModelFile();
}

// The new model is built completely before it is made current, so a missing, empty or unreadable
// file raises an error and leaves the previous model in place.
void TWIPE::ReadShopModelFile()
{
    const QString fileName = ExpandPathMacros(QString::fromLatin1(kWIPEShopModelFile));
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
    const TXMLNode root = document ? document->DocumentElement() : TXMLNode();
    if (root.IsNull())
        throw EWOCException::CreateCode(kErrorIncompleteProduct, kReadTag, "The shop model file is empty");
    std::shared_ptr<wipe::TShopModel> model;
    try {
        model = TSWPDeserializer(root).ResultAs<wipe::TShopModel>();
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, kReadTag);
    }
    if (!model)
        throw EWOCException::CreateCode(kErrorIncompleteProduct, kReadTag, "The shop model file holds no TShopModel");
    // It must be owned by a shared pointer, because FindProduct ties its results to the snapshot
    // through weak_from_this.
    SetCurrentWIPEShopModel(std::make_shared<const TWIPEXchgShopModel>(std::move(model)));

    // The file's modification time serves as the price date, so each successful save makes the
    // prices count as fresh.
    const double written = DateTimeToDays(QFileInfo(fileName).lastModified());
    PriceDataDate = written;

    const TWOCError last = GetLastWOCError();
    // With PriceCheckDays at 30, a file 30.5 days old is stale and one exactly 30 days old is not.
    // Zero or less turns the check off, which also lets a standing outdated error be cleared
    // below.
    const bool stale = PriceCheckDays > 0 && DateTimeToDays(QDateTime::currentDateTime()) - written > PriceCheckDays;
    if (stale) {
        if (last.Code != kErrorPricesOutdated)
            SetLastWOCError(kErrorPricesOutdated, kReadTag);
    } else if (last.Code == kErrorPricesOutdated) {
        // Only the outdated error is cleared, so an unrelated last error survives a good read.
        ClearLastWOCError();
    }
}

std::shared_ptr<const TWIPEXchgShopModel> TWIPE::RequireShopModel()
{
    TWIPEShopModelPtr model = GetCurrentWIPEShopModel();
    if (!model) {
        // Loads from the cache file without a download. GetShopModel returns early on an abort, so
        // the model can still be missing afterwards and is checked again.
        GetShopModel(false, true);
        model = GetCurrentWIPEShopModel();
    }
    if (!model)
        throw EWOCException::CreateCode(kErrorIncompleteProduct, "WIPE.TWIPE.GetShopModel", "No shop model");
    return model;
}

// Does not read the file back: the current model and PriceDataDate stay as they are until the next
// read.
void TWIPE::DownloadPriceData(bool download, const QByteArray&, bool progress)
{
    if (download)
        DownloadShopModelFromServerToLocalFiles(progress);
}

double TWIPE::GetPriceDataDate() { return PriceDataDate; }

} // namespace woc
