// The positions of a WIPE order and the files they name: every cart item of the order sequence
// becomes one position (product, quantity, options, files), and its picture and definition files
// are prepared in the order folder for the upload or the disc. File names in positions are
// relative to the order folder with "/" as separator.
#include "ordering/wipe/wipe_protocol.h"

#include "app/cart/cart.h"
#include "app/cart/document_files.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/product_options.h"
#include "app/core/app_settings.h"
#include "app/core/settings_source.h"
#include "app/order/protocol_host.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/program_folders.h"
#include "foundation/messages/progress.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "ordering/wipe/order_xml_generator.h"
#include "ordering/wipe/wipe_helpers.h"
#include "ordering/wipe/wipe_xchg_article.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace woc {

namespace {

// Posted by ProcessPbRefOrderItem together with kSavingChangesText before a document is saved, and
// followed by kAppProgressHide once the save has ended or failed.
constexpr uint8_t kAppProgressSavingDocument = 5;
// The German text the lab's staff reads in the order's error report.
constexpr char kPictureNotLoadedText[] =
    "Das Bild %1 konnte nicht korrekt geladen werden. Bitte \xC3\xBC" "berpr\xC3\xBC" "fen Sie das Produkt %2 auf "
    "fehlende Bilder.";
constexpr char kSavingChangesText[] = "Saving changes. \r\n\r\nPlease wait a moment...";

// A photo counts as an image here if it exists, is marked valid and names a file. The loops below
// use this to pass over empty frames, so code behind it may dereference the photo.
bool HasImage(const TPhotoDef* photo) { return photo && photo->Valid && !photo->File.isEmpty(); }

bool OnlinePriceModel(const TWOCOrder& order) { return order.ShippingCharges.PriceModelKind == kPriceModelOnline; }

// QDir::filePath joins without looking at the disk, and returns an absolute name unchanged;
// callers therefore pass bare file or folder names.
QString InFolder(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// The size field holds 32 bits, so larger sizes keep their low half: a file of 4294967306 bytes
// gives 10. A negative result from GetFileSize64 becomes 0 instead of wrapping to a huge number.
uint32_t LowSize(const QString& file)
{
    const int64_t size = GetFileSize64(file);
    return size < 0 ? 0u : static_cast<uint32_t>(size & 0xFFFFFFFF);
}

// The product number lives in the WIPE kind of exchange article. A product that carries another
// kind gets 0.
int32_t ArticleProductID(const TProductItem& product)
{
    const auto* article = dynamic_cast<const TWIPEXchgArticle*>(&product.GetXchg());
    return article ? article->ProductID : 0;
}

// A new position with the product, the quantity and (unless left for later) the product's options.
std::shared_ptr<wipe::TOrderPosition> NewPosition(const TCartItemData& item, const TProductItem& product)
{
    // The options are not added here. The four item methods call AddProductOptions themselves, so
    // a new caller has to do the same.
    auto position = std::make_shared<wipe::TOrderPosition>();
    position->quantity = item.Quantity;
    position->productID = ArticleProductID(product);
    return position;
}

// CollectOptions may return null; the position then simply gets no option parameters.
void AddProductOptions(wipe::TOrderPosition& position, const TProductItem& product)
{
    if (const std::unique_ptr<TOptionList> options = product.CollectOptions())
        AddOptionParams(position, *options);
}

std::shared_ptr<wipe::TFile> NewFile(const QString& name)
{
    auto file = std::make_shared<wipe::TFile>();
    file->name = name;
    return file;
}

// An existing folder is accepted, since both passes may ask for the same one. QDir::mkdir creates
// a single level, so the parent folder has to be there already; a failure is raised under the
// caller's tag.
void MakeFolder(const QString& folder, const char* tag)
{
    if (QDir(folder).exists())
        return;
    if (!QDir().mkdir(folder))
        throw EWOCException::CreateCode(kErrorGeneral, tag, {}, QStringLiteral("Can't Create Dir"));
}

// The files of the folder matching the pattern, sorted by name.
QStringList FolderFiles(const QString& folder, const QString& pattern)
{
    // The result holds bare names without the folder, and is empty if the folder does not exist.
    // QDir matches the pattern without regard to case unless told otherwise, so "*.jpg" also finds
    // "A.JPG".
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The product's sizes and mode as the picture preparation takes them.
TCalculatePictureParams PictureParams(const TProductItem& product, uint8_t renderChoice, bool optimize,
                                      uint8_t defaultFitMode, bool flag)
{
    TCalculatePictureParams params;
    params.RenderChoice = renderChoice;
    params.Optimize = optimize;
    params.DefaultFitMode = defaultFitMode;
    params.FitMode = product.DimensionCalculationMode;
    // Size1MM takes the height and Size2MM the width. The definition writers below are also given
    // height before width, while SaveMultiPageDef gets width first, so check the order when moving
    // these values around.
    params.Size1MM = product.GetHeightMM();
    params.Size2MM = product.GetWidthMM();
    params.Flag = flag;
    params.Real = product.GetDotsPerMM();
    return params;
}

// Pages without picture files are left out: a document of 24 pages with pictures on 20 of them
// gives 20. ProcessPbRefOrderItem stores the result as the item's page count.
int CountPagesWithPhotos(const TMultiPageDef& document)
{
    int count = 0;
    for (int i = 0; i < document.Pages.Count(); ++i)
        if (document.Pages.GetItem(i)->CountPictureFiles() > 0)
            ++count;
    return count;
}

} // namespace

// The scratch folder is set only while CreateCartOrder runs for a disc order. The item methods ask
// here for the folder instead of using OrderFolder directly, so one code path serves both upload
// and disc.
QString TWIPE::PreparedFolder(const TWOCOrder& order) const
{
    return m_scratchFolder.isEmpty() ? order.OrderFolder : m_scratchFolder;
}

// Walks the cart and lets the method for the item's class prepare its files and, where the pass
// calls for it, build its position. An upload order gets its positions in pass 1, the other pass
// being for preparation and checks; a disc order gets them in the pass that is not 1. The counter
// belongs to the caller and runs on over the items.
void TWIPE::CreateCartOrder(wipe::TOrderPositionArray& positions, TWOCOrder& order, int pass, float& counter)
{
    // A disc order has its positions from the earlier pass. Returning before positions.clear()
    // keeps them; running on would throw them away and prepare the pictures again.
    if (pass == 1 && WritingCD)
        return;
    // Declared before scratchEnd, so it is destroyed after it: first the member forgets the path,
    // then QTemporaryDir deletes the folder with its pictures. What outlives this call for a disc
    // order is the positions, not the scratch files.
    std::unique_ptr<QTemporaryDir> scratch;
    if (WritingCD) {
        scratch = std::make_unique<QTemporaryDir>(GetTempFolder() + QStringLiteral("disc-positions-XXXXXX"));
        if (!scratch->isValid())
            throw EWOCException::CreateCode(kErrorGeneral, "WIPE.TWIPE.CreateCartOrder", {},
                                            QStringLiteral("Can't Create Dir"));
        m_scratchFolder = scratch->path();
    }
    // Clears the member on a return and on an exception alike. A path left behind would send a
    // later call of PreparedFolder to a deleted folder.
    struct TScratchEnd {
        QString& Folder;
        ~TScratchEnd() { Folder.clear(); }
    } scratchEnd{m_scratchFolder};
    // Both counters go into document names, so they restart here; otherwise the numbering would
    // run on from an earlier call.
    PhotoBookCount = 0;
    CalendarCount = 0;
    positions.clear();
    m_fittingStatistics = std::make_unique<wipe::TPrintFittingStatistics>();
    // Handed by reference to the item methods, which raise it for the files they add. Prints and
    // single-page products form picture names from it, so restarting it per item would give two
    // items the same name.
    int32_t fileNumber = 0;
    // Remembers the item in work, because the handler below names its product in the error text.
    TCartItemData* current = nullptr;
    try {
        TCart* cart = order.Cart;
        if (!cart)
            throw EWOCException::CreateCode(kErrorGeneral, "WIPE.TWIPE.CreateCartOrder", "The order has no cart");
        // Without a split the order takes the whole cart. With one, an order of SequenceIndex 2
        // takes just the items whose OrderSequence is 2 and leaves the others to their own orders.
        const bool split = cart->SplitsIntoOrderSequences();
        for (int i = 0; i < cart->Count(); ++i) {
            TCartItemData* item = cart->GetItem(i);
            if (!item || (split && item->OrderSequence != order.SequenceIndex))
                continue;
            current = item;
            // Stays null if the pass builds no positions, if the item has no product, if a book
            // was cancelled, or if the item's class matches none of the branches below. Such an
            // item adds nothing to the list.
            std::shared_ptr<wipe::TOrderPosition> position;
            if (auto* print = dynamic_cast<TPrintCartItemData*>(item))
                ProcessPrintOrderItem(position, order, pass, counter, fileNumber, *print);
            else if (auto* product = dynamic_cast<TProductCartItemData*>(item))
                ProcessProductOrderItem(position, order, pass, counter, fileNumber, *product);
            else if (dynamic_cast<TPhotoBookRefCartItemData*>(item))
                ProcessPbRefOrderItem(position, order, pass, counter, fileNumber, *item);
            if (position)
                positions.push_back(std::move(position));
        }
        // The statistics are counted by ProcessPrintOrderItem while it builds positions, so the
        // text is complete only after the loop. It is appended to whatever PictureErrors already
        // holds.
        if (pass == 1)
            order.PictureErrors += " " + m_fittingStatistics->AsText();
        m_fittingStatistics.reset();
    } catch (const EWOCException& e) {
        m_fittingStatistics.reset();
        // Only a picture that failed to load gets the German text; other errors leave unchanged,
        // with their own code and tag.
        if (e.Code() != kErrorLoadImage)
            throw;
        QString productName;
        // The name comes from the product at level 1 of its tree. If there is no item, product or
        // such level, the text goes out with an empty name.
        if (current && current->GetProduct())
            if (const TProductItem* top = current->GetProduct()->GetAtLevel(1))
                productName = top->DisplayName;
        // Both values go into one arg() call, which replaces them in a single pass. With two
        // chained calls, a "%2" inside a file name would itself be taken for a placeholder.
        const QString detail = QString::fromUtf8(kPictureNotLoadedText)
                                   .arg(QString::fromUtf8(e.Error().Detail), productName);
        // Works on a copy of the error, so the code and the remaining fields survive. The narrow
        // and the wide detail are both replaced to keep them in step.
        TWOCError error = e.Error();
        error.Detail = detail.toUtf8();
        error.WideDetail = detail;
        throw EWOCException::CreateFromError(error);
    } catch (const std::exception& e) {
        m_fittingStatistics.reset();
        throw EWOCException::CreateFromException(e, "WIPE.TWIPE.CreateCartOrder");
    }
}

void TWIPE::ProcessPrintOrderItem(std::shared_ptr<wipe::TOrderPosition>& position, TWOCOrder& order, int pass,
                                  float& counter, int32_t& fileNumber, TPrintCartItemData& item)
{
    // The tag has always been the XTCI one; the lab's error reports know it by that.
    RunTagged("XTCI.TXTCIOrderdeclarationRequest.CreatePrintOrder", [&] {
        // An item without a product is passed over silently, whereas a print without a picture
        // element is an error further down.
        TProductItem* product = item.GetProduct();
        if (!product)
            return;
        const TPrintFittingOption fitting = item.GetFittingMode();
        TPictureDef* frame = item.GetFirstPictureDef();
        // The lab does the fitting: the whole picture goes, in a frame of its own aspect.
        if (fitting == pfoBackend && !item.ExtendedEditingMode && frame && frame->Photo) {
            TPhotoDef& photo = *frame->Photo;
            // The short side of the product becomes the short side of the frame, and the long side
            // follows the photo. On a 100 x 150 mm product a photo of 3000 x 2000 pixels gets a
            // frame 150 wide and 100 high; one of 6000 x 2000 gets 300 x 100. A square photo takes
            // the second branch and gets 100 x 100.
            const double side = std::max(0.0, static_cast<double>(std::min(product->GetWidthMM(), product->GetHeightMM())));
            // Photos with no known pixel size keep their frame as it is, which also rules out a
            // division by zero.
            if (photo.PixelWidth > 0 && photo.PixelHeight > 0) {
                if (photo.PixelHeight < photo.PixelWidth) {
                    frame->SetVSize(side);
                    frame->SetHSize(side * photo.PixelWidth / photo.PixelHeight);
                } else {
                    frame->SetHSize(side);
                    frame->SetVSize(side * photo.PixelHeight / photo.PixelWidth);
                }
            }
            photo.ApplyPosAlign(paInsideDefault);
        }

        TAreaDef* element = item.GetPictureDef();
        if (!element)
            throw EWOCException::CreateCode(kErrorGeneral, "WIPE.TWIPE.ProcessPrintOrderItem", "The print has no picture");
        QString name = PictureFileName(fileNumber, order.Jpeg2000Transfer);
        const IProtocolHost* host = Host();
        // Without a protocol host the optimisation is off. The last argument is set only for
        // pfoAddBorders.
        TCalculatePictureParams params = PictureParams(*product, kPictureRenderAsArea,
                                                       host && host->IsPrintTransferOptimized(), 1,
                                                       fitting == pfoAddBorders);
        params.OnCancel = [this](QObject* sender) { CancelOrderCallback(sender); };
        params.ReportProgress = pass == 1;
        params.ProgressCounter = static_cast<int32_t>(counter);
        params.ProgressTotal = static_cast<int32_t>(ProgressCounter);
        TWOCError error;
        // In extended editing there is no frame: the print area holds the picture.
        const TPhotoDef* photo = frame ? frame->Photo.get() : element->Photo.get();
        name = WrittenPictureName(CalculatePicture(*this, order, *element, InFolder(PreparedFolder(order), name), error,
                                                   params),
                                  photo ? photo->File : QString(), "WIPE.TWIPE.ProcessPrintOrderItem");
        // Built anew from the name WrittenPictureName returned, since that replaces the proposed
        // one. The size below would otherwise be read from the wrong path if the two differ.
        const QString path = InFolder(PreparedFolder(order), name);
        // Counts prepared pictures, so it moves on in a pass without positions too, ahead of the
        // return below.
        counter += 1;

        if (pass != 1 && !WritingCD)
            return;
        if (m_fittingStatistics)
            m_fittingStatistics->Count(fitting);
        position = NewPosition(item, *product);
        // The paper type is read from the product's Id, ignoring case, so "Matt" gives "matt".
        // With another Id the field stays as the new position had it.
        if (product->Id.compare("matt", Qt::CaseInsensitive) == 0)
            position->paperType = "matt";
        else if (product->Id.compare("glossy", Qt::CaseInsensitive) == 0)
            position->paperType = "glossy";
        AddProductOptions(*position, *product);
        QByteArray crop;
        // CropFlagText decides whether this fitting mode has a crop value at all; if it returns
        // false, no parameter is written.
        if (CropFlagText(fitting, crop))
            AddAdditionalParam(*position, "crop", crop);

        auto file = NewFile(name);
        // Under the online price model the lab gets the file size; otherwise the field keeps its
        // initial value.
        if (OnlinePriceModel(order))
            file->filesize = LowSize(path);
        file->intoAlbum = item.SaveInAlbum;
        if (photo) {
            file->orgFilename = photo->OriginalFileName;
            file->optimize = photo->GetBackendImageOptimization();
        }
        position->pictures.push_back(std::move(file));
        ++fileNumber;
    });
}

void TWIPE::ProcessProductOrderItem(std::shared_ptr<wipe::TOrderPosition>& position, TWOCOrder& order, int pass,
                                    float& counter, int32_t& fileNumber, TProductCartItemData& item)
{
    TProductItem* product = item.GetProduct();
    if (!product)
        return;
    // Sorts the item by kind. Multi-page documents go to ProcessPbRefOrderItem and calendar pages
    // to ProcessProductOrderCalendar; the rest are single-page products handled here. The document
    // class is tested first, so a multi-page product goes that way whatever its first page is.
    if (DocumentClassInheritsFrom(product->GetDocumentClass(), TDocumentClass::CustomMultiPageDocument)) {
        ProcessPbRefOrderItem(position, order, pass, counter, fileNumber, item);
        return;
    }
    TPageDef* page = item.GetFirstPage();
    // A dynamic_cast of a null page gives null, so the missing page can wait for the check that
    // follows.
    if (const auto* productPage = dynamic_cast<const TProductPageDef*>(page); productPage && productPage->IsCalendarPage) {
        ProcessProductOrderCalendar(position, order, pass, counter, fileNumber, item);
        return;
    }
    if (!page)
        return;
    // Decides between two ways of sending the product. If set, a definition file goes out together
    // with the page's own pictures; if not, finished pictures are calculated from the frames and
    // there is no definition file.
    const bool complete = product->TransferCompleteDefFile;
    // Done before a file or folder is created, and in both passes, so a missing picture stops the
    // order early.
    if (complete && page->CollectMissingFiles(nullptr))
        throw EWOCException::CreateCode(kErrorMissingPicture, "W.OXG.PPOI");

    const bool build = pass == 1 || WritingCD;
    const QString orderFolder = PreparedFolder(order);
    QString pictureFolder = orderFolder;
    QString relativeFolder;
    // The definition writer switches the page's photos to the order folder's copies, which go
    // with the order: the item gets its own photos back, whatever happens, so that its cart can
    // be ordered again or saved.
    std::unique_ptr<TPageDef> kept;
    // Declared after kept, so it runs while the copy still exists. If no definition is written,
    // kept stays null and nothing is put back.
    const auto restore = qScopeGuard([&] {
        if (kept)
            page->Assign(kept.get(), 3);
    });
    if (build) {
        position = NewPosition(item, *product);
        AddProductOptions(*position, *product);
        if (complete) {
            const QString definition = FreeItemConfName(orderFolder);
            // With the common folder, pictures lie beside the definition and go by their bare
            // names. Otherwise they get a folder derived from the definition's name, and the
            // positions carry that folder's name and a slash as prefix.
            const bool commonDir = Settings().BoolSetting("store_product_pictures_in_common_dir_at_order", false);
            if (!commonDir) {
                pictureFolder = GetDocumentFilesFolder(InFolder(orderFolder, definition), true);
                MakeFolder(pictureFolder, "TWIPE.ProcessProductOrderItem");
                relativeFolder = QFileInfo(pictureFolder).fileName() + QLatin1Char('/');
            }
            const QString definitionPath = InFolder(orderFolder, definition);
            // The copy has to be taken before WriteProductDefinition, which changes the photos.
            // The loop over the areas then relies on the changed paths, so putting the photos back
            // any earlier would give it the wrong names.
            kept = page->CreateCopy(nullptr);
            kept->Assign(page, 3);
            product->WriteProductDefinition(definitionPath, pictureFolder, 3, product->DimensionCalculationMode,
                                            product->GetHeightMM(), product->GetWidthMM(), false, true, page);
            auto file = NewFile(definition);
            file->filesize = LowSize(definitionPath);
            position->metaInfFile = std::move(file);
        }
    }

    // Writes into the position without testing it, so it may be called only where build is true;
    // outside that the pointer is null.
    const auto addPicture = [&](const QString& name, const TPhotoDef& photo) {
        auto file = NewFile(BackslashToSlash(relativeFolder + name));
        if (OnlinePriceModel(order))
            file->filesize = LowSize(InFolder(pictureFolder, name));
        file->intoAlbum = item.SaveInAlbum;
        file->orgFilename = photo.OriginalFileName;
        file->optimize = photo.GetBackendImageOptimization();
        position->pictures.push_back(std::move(file));
        ++fileNumber;
    };

    for (int a = 0; a < page->PrintDefs.Count(); ++a) {
        TPrintDef* area = page->PrintDefs.GetItem(a);
        // A picture belonging to the area itself is added before those of its frames, and only
        // along with a definition file. Area pictures that are not the user's own are left out.
        if (complete && build && HasImage(area->Photo.get()) && area->Photo->IsUserImage())
            addPicture(QFileInfo(area->Photo->File).fileName(), *area->Photo);
        // Set once the area has been rendered as one picture. It ends the frame loop, as the
        // remaining frames are already part of that picture.
        bool areaDone = false;
        for (int f = 0; f < area->PictureDefs.Count() && !areaDone; ++f) {
            TPictureDef* frame = area->PictureDefs.GetItem(f);
            // Frames lying wholly outside the print area, or without an image, use up neither a
            // name nor a progress step.
            if (!frame->IntersectsPrintArea() || !HasImage(frame->Photo.get()))
                continue;
            QString name;
            if (complete) {
                // The definition writer has already dealt with this file, so its name is taken
                // over and no picture is calculated.
                name = QFileInfo(frame->Photo->File).fileName();
            } else {
                name = PictureFileName(fileNumber, order.Jpeg2000Transfer);
                TAreaDef* element = frame;
                uint8_t choice = kPictureExtract;
                // The first usable frame stands for the whole area: three frames then yield one
                // picture, which carries the original name of the first frame's photo.
                if (item.IsAreaTransferredWhole(*area)) {
                    element = area;
                    choice = kPictureRender;
                    areaDone = true;
                }
                TCalculatePictureParams params = PictureParams(*product, choice, true, 3, false);
                params.OnCancel = [this](QObject* sender) { CancelOrderCallback(sender); };
                params.ReportProgress = pass == 1;
                params.ProgressCounter = static_cast<int32_t>(counter);
                params.ProgressTotal = static_cast<int32_t>(ProgressCounter);
                TWOCError error;
                name = WrittenPictureName(
                    CalculatePicture(*this, order, *element, InFolder(orderFolder, name), error, params),
                    frame->Photo->File, "WIPE.TWIPE.ProcessProductOrderItem");
                counter += 1;
            }
            if (build)
                addPicture(name, *frame->Photo);
        }
    }
}

void TWIPE::ProcessProductOrderCalendar(std::shared_ptr<wipe::TOrderPosition>& position, TWOCOrder& order, int pass,
                                        float& counter, int32_t& fileNumber, TProductCartItemData& item)
{
    RunTagged("WIPE.TWIPE.ProcessProductOrderCalendar", [&] {
        TProductItem* product = item.GetProduct();
        TPageDef* page = item.GetFirstPage();
        if (!product || !page)
            return;
        const bool complete = product->TransferCompleteDefFile;
        // Comes before the counter, the folder and the definition, so an incomplete calendar
        // leaves none of them behind.
        if (complete && page->CollectMissingFiles(nullptr))
            throw EWOCException::CreateCode(kErrorMissingPicture, "W.OXG.PPOC");
        const bool build = pass == 1 || WritingCD;
        // Raised before the names are formed, so the first calendar built is "calendar1.pcf" with
        // its pictures in "calendar1-files".
        if (build)
            ++CalendarCount;

        const QString baseName = QStringLiteral("calendar%1").arg(CalendarCount);
        const QString folderName = baseName + QStringLiteral("-files");
        const QString pictureFolder = InFolder(PreparedFolder(order), folderName);
        // Pass 0 prepares the pictures too, so the folder must be there in both passes.
        MakeFolder(pictureFolder, "WIPE.TWIPE.ProcessProductOrderCalendar");
        const QString relativeFolder = folderName + QLatin1Char('/');
        const QString definition = baseName + QStringLiteral(".pcf");

        std::unique_ptr<TPageDef> copy;
        if (build) {
            // The definition writer switches the photos to their copies: the item keeps its own.
            copy = page->CreateCopy(nullptr);
            const QString definitionPath = InFolder(PreparedFolder(order), definition);
            // Has to precede the picture handling below: with a complete definition, the pictures
            // sent are those found in the folder afterwards.
            product->WriteCalendarDefinition(definitionPath, pictureFolder, 2, product->DimensionCalculationMode,
                                             product->GetHeightMM(), product->GetWidthMM(), false, true, page);
            position = NewPosition(item, *product);
            auto file = NewFile(definition);
            if (OnlinePriceModel(order))
                file->filesize = LowSize(definitionPath);
            position->metaInfFile = std::move(file);
            AddProductOptions(*position, *product);
            ++fileNumber;
        }

        // The original name is a separate argument because the photo may be null. Like its
        // namesake in ProcessProductOrderItem it needs an existing position.
        const auto addPicture = [&](const QString& name, const TPhotoDef* photo, const QString& originalName) {
            auto file = NewFile(BackslashToSlash(relativeFolder + name));
            file->filesize = LowSize(InFolder(pictureFolder, name));
            file->intoAlbum = item.SaveInAlbum;
            file->orgFilename = originalName;
            file->optimize = photo && photo->GetBackendImageOptimization();
            position->pictures.push_back(std::move(file));
            ++fileNumber;
        };

        if (complete) {
            if (build) {
                // Looks for the one format the order transfers, so files of another type in the
                // folder are not listed.
                const QString pattern = order.Jpeg2000Transfer ? QStringLiteral("*.jp2") : QStringLiteral("*.jpg");
                for (const QString& name : FolderFiles(pictureFolder, pattern)) {
                    // The search goes by the path of the copy in the order folder. It can succeed
                    // only while the page's photos still point there, which is why they are put
                    // back at the very end.
                    const TPhotoDef* photo = page->FindPhotoByFileName(InFolder(pictureFolder, name));
                    // For an upload, a file that no photo of the page refers to is left out. For a
                    // disc it is listed all the same, with an empty original name.
                    if (photo || WritingCD)
                        addPicture(name, photo, photo ? photo->OriginalFileName : QString());
                }
            }
        } else {
            // Counts the pictures of this calendar instead of using fileNumber, because they lie
            // in a folder of their own and their numbers tell the month.
            int index = 0;
            for (int a = 0; a < page->PrintDefs.Count(); ++a) {
                TPrintDef* area = page->PrintDefs.GetItem(a);
                bool areaDone = false;
                for (int f = 0; f < area->PictureDefs.Count() && !areaDone; ++f) {
                    TPictureDef* frame = area->PictureDefs.GetItem(f);
                    if (!frame->IntersectsPrintArea() || !HasImage(frame->Photo.get()))
                        continue;
                    // Twelve months are File_1 to File_12; the thirteenth picture (the cover) File_0.
                    QString name = PictureFileName(index == 12 ? 0 : index + 1, order.Jpeg2000Transfer);
                    TAreaDef* element = frame;
                    // In extended editing the area is rendered as a whole, so it gives one picture
                    // however many frames it has.
                    if (item.ExtendedEditingMode) {
                        element = area;
                        areaDone = true;
                    }
                    TCalculatePictureParams params = PictureParams(*product, kPictureRenderAsArea, true, 2, false);
                    params.OnCancel = [this](QObject* sender) { CancelOrderCallback(sender); };
                    params.ReportProgress = pass == 1;
                    params.ProgressCounter = static_cast<int32_t>(counter);
                    params.ProgressTotal = static_cast<int32_t>(ProgressCounter);
                    TWOCError error;
                    name = WrittenPictureName(
                        CalculatePicture(*this, order, *element, InFolder(pictureFolder, name), error, params),
                        frame->Photo->File, "WIPE.TWIPE.ProcessProductOrderCalendar");
                    counter += 1;
                    if (build)
                        addPicture(name, frame->Photo.get(), QFileInfo(frame->Photo->OriginalFileName).fileName());
                    ++index;
                }
            }
        }
        // Also after a disc order's pass: its copies lie in the scratch folder, which goes.
        if (copy)
            page->Assign(copy.get(), 2);
    });
}

void TWIPE::ProcessPbRefOrderItem(std::shared_ptr<wipe::TOrderPosition>& position, TWOCOrder& order, int pass,
                                  float&, int32_t& fileNumber, TCartItemData& item)
{
    // Loads or copies the document, checks it, saves it for the order in pass 1 and then turns the
    // saved files into a position. The checks run in both passes, so a faulty book is found before
    // the saving starts. The caller's progress counter is left alone.
    RunTagged("WIPE.TWIPE.ProcessPbRefOrderItem", [&] {
        TProductItem* product = item.GetProduct();
        if (!product)
            return;
        std::unique_ptr<TMultiPageDef> document;
        if (!item.DocumentFileName.isEmpty()) {
            // A document file named by the item takes precedence over a document held in memory.
            document = LoadMultiPageDef(item.DocumentFileName, TXMLNode(), TDocumentClass::PhotoBookDef, 0, 0, false);
        } else if (item.Document) {
            // A document kept in the cart file: the order works on a copy, since saving it for
            // the order moves its photos to the order folder's copies.
            document = NewDocumentOfClass(product->GetDocumentClass());
            if (document)
                document->Assign(item.Document.get(), 3);
        }
        // Reached with null if the item has neither a file nor a document, or if the product's
        // class could not be created.
        if (!document)
            throw EWOCException::CreateCode(kErrorReadDocument, "WIPE.TWIPE.ProcessPbRefOrderItem",
                                            item.DocumentFileName.toUtf8());
        item.SetPageCount(CountPagesWithPhotos(*document));

        // These two checks belong to photo book references. Products sent here by
        // ProcessProductOrderItem for their document class pass over them.
        if (auto* book = dynamic_cast<TPhotoBookRefCartItemData*>(&item)) {
            if (!book->CheckDefinition())
                throw EWOCException::CreateCode(kErrorPhotoBookCheck, "W.PPROI.VPDS");
            QStringList problems;
            if (!book->ListDefinitionProblems(false, problems))
                throw EWOCException::CreateCode(kErrorPhotoBookPageCount, "W.PPROI.VPC");
        }
        if (document->CollectMissingFiles(nullptr))
            throw EWOCException::CreateCode(kErrorMissingPicture, "W.PPOI");

        const QString name = NameDocumentForTransfer(*document, item, Host(), CalendarCount, PhotoBookCount);
        // A disc order's document lies where the order file writer saved it: in the sequence
        // folder.
        const QString documentFolder =
            WritingCD ? OrderSequenceFolder(Settings(), order, order.SequenceIndex) : order.OrderFolder;
        const QString path = InFolder(documentFolder, name);
        const QString pictureFolder = GetDocumentFilesFolder(path, true);
        // Just the last part of the path and without a slash, which is added when the picture
        // names are formed.
        const QString relativeFolder = QFileInfo(pictureFolder).fileName();

        // Only uploads get here, as CreateCartOrder leaves at once in pass 1 of a disc order.
        if (pass == 1) {
            const TNotifyEvent onCancel = [this](QObject* sender) { CancelOrderCallback(sender); };
            PostAppProgress(kAppProgressSavingDocument, kSavingChangesText, onCancel, 0);
            // Lets the save ask whether the order was cancelled, so that a long save can stop
            // partway.
            document->SetOnQueryAbort([this](void*, bool& abort) { abort = IsOrderCancelled(); });
            try {
                SaveMultiPageDef(document.get(), path, TXMLNode(), product->GetDotsPerMM(), {}, 0, 1, true,
                                 order.Jpeg2000Transfer, false, true, product->GetWidthMM(), product->GetHeightMM(),
                                 product->DimensionCalculationMode, 1);
            } catch (...) {
                // The progress display is taken down on failure as well, and the exception then
                // travels on unchanged.
                PostAppProgress(kAppProgressHide, {}, {}, -1);
                throw;
            }
            PostAppProgress(kAppProgressHide, {}, {}, -1);
        }

        // After a cancel the saved files may be incomplete, so no position is made and
        // CreateCartOrder adds none for this item.
        if ((pass != 1 && !WritingCD) || Cancelled.load())
            return;
        position = NewPosition(item, *product);
        auto metaInf = NewFile(name);
        if (OnlinePriceModel(order))
            metaInf->filesize = LowSize(path);
        position->metaInfFile = std::move(metaInf);

        QByteArray coverColor;
        // The colour is the TransferId of the first area with an image on the first page. The
        // search stops at that area even if its id is empty; the page's own photo is then the
        // second choice. If that gives nothing either, the parameter is left out.
        if (const TPageDef* first = document->Pages.GetItem(0)) {
            for (int a = 0; a < first->PrintDefs.Count() && coverColor.isEmpty(); ++a) {
                const TPrintDef* area = first->PrintDefs.GetItem(a);
                if (HasImage(area->Photo.get())) {
                    coverColor = area->Photo->TransferId;
                    break;
                }
            }
            if (coverColor.isEmpty() && first->Photo)
                coverColor = first->Photo->TransferId;
        }
        if (!coverColor.isEmpty())
            AddAdditionalParam(*position, "CoverColor", coverColor);
        // Sent in either case, as the word "True" or "False".
        AddAdditionalParam(*position, "CoverText", document->HasCoverTexts() ? "True" : "False");
        AddProductOptions(*position, *product);
        ++fileNumber;

        // JPEG 2000 pictures first, then JPEG ones, leaving out the thumbnails of the JPEG 2000
        // pictures.
        QStringList names = FolderFiles(pictureFolder, QStringLiteral("*.jp2"));
        // A fixed copy to compare with, as names grows in the loop below.
        const QStringList jp2Names = names;
        for (const QString& jpeg : FolderFiles(pictureFolder, QStringLiteral("*.jpg"))) {
            // With "a.jp2" in the folder, "a_tmb.jpg" is its thumbnail and is left out. Without
            // "a.jp2" the same file is taken as a picture and sent.
            if (jpeg.contains(QStringLiteral("_tmb.jpg"))) {
                QString original = jpeg;
                original.replace(QStringLiteral("_tmb.jpg"), QStringLiteral(".jp2"));
                if (jp2Names.contains(original))
                    continue;
            }
            names << jpeg;
        }
        for (const QString& picture : names) {
            const QString picturePath = InFolder(pictureFolder, picture);
            const TPhotoDef* photo = document->FindPhotoByFileName(picturePath);
            auto file = NewFile(BackslashToSlash(relativeFolder + QLatin1Char('/') + picture));
            if (OnlinePriceModel(order))
                file->filesize = LowSize(picturePath);
            file->intoAlbum = item.SaveInAlbum;
            // Saved for the order, each photo of the book was rendered into a picture of its own,
            // which keeps no chosen name: a book's pictures reach the lab without original names.
            if (photo) {
                file->optimize = photo->GetBackendImageOptimization();
                file->orgFilename = photo->OriginalFileName;
            }
            position->pictures.push_back(std::move(file));
            ++fileNumber;
        }
    });
}

} // namespace woc
