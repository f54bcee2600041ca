// The XTCI price data: the two price lists of every key account downloaded into cache files of
// the data folder, the article models built from them, the matching of the catalogue's exchange
// articles with the server's articles, and the price queries answered from the models.
//
//   {Data}/al<K>.dat   the article list answer of key account K, whole
//   {Data}/tl<K>.dat   the transfer (shipping cost) list answer of key account K, whole
//
// Both are stored scrambled (plain under DisableEncrypting) and not re-indented. A program
// without network prices from the last download; the age check then reports code 214.
#include "ordering/xtci/xtci_protocol.h"

#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/settings_source.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/shared/html_price_list_generator.h"
#include "ordering/shared/price_list_texts.h"
#include "ordering/xtci/xtci_exchange.h"
#include "ordering/xtci/xtci_request.h"
#include "ordering/xtci/xtci_response.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>

namespace woc {

namespace {

// Prices are floats, so CanGroup compares with this margin in price units instead of testing for
// equality: 0.19 and 0.1905 differ by 0.0005 and count as the same price, 0.19 and 0.20 do not.
constexpr double kPriceCompareTolerance = 0.001;

// The present moment in the same day count that ReadCacheFile takes from the file dates, so that
// subtracting one from the other gives an age in days.
double NowDays()
{
    return DateTimeToDays(QDateTime::currentDateTime());
}

// The kind letter stands before a fixed "l": kind 'a' with key account 17 gives {Data}/al17.dat,
// kind 't' gives {Data}/tl17.dat. Download and load both build the name here, so they meet at the
// same file.
QString CacheFile(char kind, const QByteArray& keyAccountId)
{
    return ExpandPathMacros(QStringLiteral("{Data}/") + QLatin1Char(kind) + QStringLiteral("l")
                            + QString::fromLatin1(keyAccountId) + QStringLiteral(".dat"));
}

// Price models are found by product group, and the group is the topmost product, so this climbs
// Parent until there is none. The product must not be null. The result refers into the catalogue
// tree and is valid as long as the root product lives.
const QByteArray& RootIdOf(const TProductItem* product)
{
    const TProductItem* root = product;
    while (root->Parent)
        root = root->Parent;
    return root->Id;
}

// Looks at the product's own pointer, whereas GetProductPrices goes through GetXchg(). The price
// list needs this stricter test to decide which products get a row of their own.
bool HasOwnArticle(const TProductItem* item)
{
    return item->Xchg != nullptr;
}

// The catalogue keeps its own article objects: the models are rebuilt by every full load, and the
// products must not point into a freed model meanwhile.
std::unique_ptr<TXTCIArticle> CloneArticle(const TXTCIArticle& source)
{
    // Copied field by field: a field added to TXTCIArticle reaches the catalogue's articles once
    // it is added here as well. CouponProperties is not among the copied fields.
    auto copy = std::make_unique<TXTCIArticle>();
    copy->Type = source.Type;
    copy->Id = source.Id;
    copy->GroupId = source.GroupId;
    copy->Width = source.Width;
    copy->WidthRangeMax = source.WidthRangeMax;
    copy->WidthRangeMin = source.WidthRangeMin;
    copy->Height = source.Height;
    copy->DotsPerMM = source.DotsPerMM;
    copy->DeliveryPeriod = source.DeliveryPeriod;
    copy->MinBookPages = source.MinBookPages;
    copy->MaxBookPages = source.MaxBookPages;
    copy->SpineWidth = source.SpineWidth;
    copy->MaxSpineFontHeight = source.MaxSpineFontHeight;
    copy->VisibleName = source.VisibleName;
    copy->ArticleDescription = source.ArticleDescription;
    copy->FormatId = source.FormatId;
    copy->PriceInfos = source.PriceInfos;
    copy->OrderTxtInfo = source.OrderTxtInfo;
    copy->PlumevarInfo = source.PlumevarInfo;
    copy->CurrentPriceInfo = source.CurrentPriceInfo;
    copy->KeyAccountId = source.KeyAccountId;
    return copy;
}

// Reads a cache file; its date lowers the price data date.
std::unique_ptr<TXTCIResponse> ReadCacheFile(const QString& fileName, double& priceDataDate)
{
    std::unique_ptr<TXTCIResponse> response = TXTCIResponse::CreateFromDocument(ReadXMLDocumentFromFile(fileName));
    const double fileDate = DateTimeToDays(QFileInfo(fileName).lastModified());
    // The date can sink but not rise here, so after several files it is that of the oldest one:
    // starting at day 45000 and reading files of day 44990 and 44995 leaves 44990. A file date of
    // 0 or less is passed over.
    if (fileDate > 0 && fileDate < priceDataDate)
        priceDataDate = fileDate;
    return response;
}

// The answer document itself is written, not the articles read from it. A later load therefore
// runs the same Read methods on the file as the download ran on the fresh answer.
void SaveCacheFile(const TXTCIResponse& response, const QString& fileName)
{
    SaveXMLDocument(*response.Document, fileName, !IsEncryptingDisabled(), false, false);
}

// Joins the group ids with '|' and searches the text once, so a single group such as
// "PrintTeaser1" marks the whole key account. The search is case-sensitive.
bool IsTeaserAccount(const TXTCIKeyAccount& account)
{
    return account.GroupIds.join('|').contains("Teaser");
}

} // namespace

// ---- Downloads ----

void TXTCI::DownloadPriceData(bool download, const QByteArray& productGroupId, bool progress)
{
    // The present moment is the starting value that ReadCacheFile then lowers to the oldest file's
    // date. It is set without a download too; otherwise the date of an earlier, older set of files
    // would stay, since loading cannot raise it.
    m_priceDataDate = NowDays();
    // The group id serves as a switch here: when it is not empty, the lists are fetched for the
    // key account selected at that moment and no other account is visited.
    if (download)
        DownloadKeyAccPriceLists(!productGroupId.isEmpty(), progress);
}

// Fetches the transfer list and then the article list, for the selected key account or for the
// configured ones in turn. The full run has to select each account first, because the requests and
// the cache file names go by CurrentKeyAccount. A cancel is looked for before each download, so
// files already replaced stay and the rest keep their old content.
void TXTCI::DownloadKeyAccPriceLists(bool onlyCurrent, bool showProgress)
{
    try {
        if (onlyCurrent) {
            if (!IsAborted())
                DownloadTransferList(showProgress);
            if (!IsAborted())
                DownloadArticleList(showProgress);
            return;
        }
        // Kept so that the selection can be put back on both ways out of the loop, the normal one
        // and the exception. Otherwise later requests and sessions would belong to the account at
        // which the loop stopped.
        const QByteArray remembered = XtciConfig->CurrentKeyAccount.Id;
        try {
            // The loop runs over a copy, because the transfer list handler writes the discount
            // flag into XtciConfig->KeyAccounts while the loop is under way.
            const TXTCIKeyAccountList accounts = XtciConfig->KeyAccounts;
            for (const TXTCIKeyAccount& account : accounts) {
                if (IsAborted())
                    break;
                XtciConfig->SelectKeyAccount(account.Id);
                DownloadTransferList(showProgress);
                if (IsAborted())
                    break;
                DownloadArticleList(showProgress);
            }
        } catch (...) {
            XtciConfig->SelectKeyAccount(remembered);
            throw;
        }
        XtciConfig->SelectKeyAccount(remembered);
    } catch (...) {
        ReraiseTagged("XTCI.TXTCI.DownloadKeyAccPriceLists");
    }
}

// Asks for the shipping cost list of the current key account, takes over its discount flag and
// stores the answer. The models are not touched: LoadTransferList builds them from the file
// afterwards.
void TXTCI::DownloadTransferList(bool showProgress)
{
    XTCIExchange<TXTCITransferListRequest>(
        *this, {"XTCI.TXTCI.DownloadKeyAccPriceLists.DownloadTransferList", TXTCISessionUse::Open, showProgress},
        [](TXTCITransferListRequest& request) {
            request.SetOrderTxt(true);
            request.SetDiscountWanted(true);
        },
        [&](TXTCIResponse& response) {
            // Copied once and then used for both the search in the account list and the file name,
            // so the flag and the cache file go to the same account.
            const QByteArray current = XtciConfig->CurrentKeyAccount.Id;
            const int32_t discounted = response.ReadTransferDiscounted() ? 1 : 0;
            for (TXTCIKeyAccount& account : XtciConfig->KeyAccounts)
                if (account.Id == current)
                    account.Discounted = discounted;
            // The selected account exists as a record of its own beside the entry in the list;
            // both are set so that they agree.
            XtciConfig->CurrentKeyAccount.Discounted = discounted;
            // A list with an invalid price is refused before it replaces the cached one.
            response.ReadTransferArticle();
            SaveCacheFile(response, CacheFile('t', current));
        });
}

// Stores the article list of the current key account. As with the transfer list, nothing reaches
// the price queries until InitializeArticleModel reads the file.
void TXTCI::DownloadArticleList(bool showProgress)
{
    XTCIExchange<TXTCIArticleListRequest>(
        *this, {"XTCI.TXTCI.DownloadKeyAccPriceLists.DownloadArticleList", TXTCISessionUse::Open, showProgress},
        [](TXTCIArticleListRequest& request) {
            request.SetOrderTxt(true);
            request.SetAdvanced(true);
            request.SetNonPrint(true);
        },
        [&](TXTCIResponse& response) {
            // A list with an invalid price is refused before it replaces the cached one.
            response.ReadArticles();
            SaveCacheFile(response, CacheFile('a', XtciConfig->CurrentKeyAccount.Id));
        });
}

// ---- Models ----

void TXTCI::LoadArticleList(TXTCIArticleModel& model)
{
    // The model's KeyAccountId must be set before this call, since it names the file to read. The
    // articles are moved out of the returned list, so the model owns them when the response is
    // gone.
    const auto response = ReadCacheFile(CacheFile('a', model.KeyAccountId), m_priceDataDate);
    for (std::unique_ptr<TXTCIArticle>& article : response->ReadArticles())
        model.AddArticle(std::move(article));
}

// Fills the shipping side of a model from the cached answer: the order value threshold, the
// quantity levels and the transfer article. KeyAccountId must be set beforehand, as for
// LoadArticleList.
void TXTCI::LoadTransferList(TXTCIArticleModel& model)
{
    const auto response = ReadCacheFile(CacheFile('t', model.KeyAccountId), m_priceDataDate);
    model.OrderValueThreshold = response->ReadThreshold();
    // Emptied first, so that quantity levels from an earlier load cannot mix with those of this
    // file.
    model.DiscountLevels.clear();
    response->ReadHomogMinList(model.DiscountLevels);
    model.SetTransferArticle(response->ReadTransferArticle());
    // The discount flag is taken from the cached list again, so a program that starts without a
    // download has it too.
    const int32_t discounted = response->ReadTransferDiscounted() ? 1 : 0;
    for (TXTCIKeyAccount& account : XtciConfig->KeyAccounts)
        if (account.Id == model.KeyAccountId) {
            account.Discounted = discounted;
            XtciConfig->CurrentKeyAccount.Discounted = discounted;
        }
}

// Builds the models from the cache files, without network. With a group id it builds one model,
// that of the group's key account, and swaps it in; without one it drops the loaded models and
// builds one per configured account. Pointers into the old models, such as the Article handed out
// by GetArticleModel, must not be used after a rebuild.
void TXTCI::InitializeArticleModel(const QByteArray& productGroupId)
{
    if (!productGroupId.isEmpty()) {
        TXTCIKeyAccount account;
        XtciConfig->GetKeyAccountOfGroup(productGroupId, account);
        // Built aside and swapped in last: a cancel or a failure while reading leaves the model
        // that was there before in use.
        auto model = std::make_unique<TXTCIArticleModel>();
        model->MaxOrderItems = account.MaxOrderItems;
        model->KeyAccountId = account.Id;
        if (!IsAborted())
            LoadArticleList(*model);
        if (!IsAborted())
            LoadTransferList(*model);
        if (!IsAborted()) {
            model->Teaser = IsTeaserAccount(account);
            ReplaceArticleModel(std::move(model));
        }
    } else {
        // Here the old models go first, so after a cancel or a failure the accounts not reached
        // have no model. ModelOfGroup then throws for their groups, while GetArticleList skips
        // them.
        ClearArticleModels();
        const QByteArray remembered = XtciConfig->CurrentKeyAccount.Id;
        try {
            if (!IsAborted()) {
                const TXTCIKeyAccountList accounts = XtciConfig->KeyAccounts;
                for (const TXTCIKeyAccount& account : accounts) {
                    auto model = std::make_unique<TXTCIArticleModel>();
                    model->MaxOrderItems = account.MaxOrderItems;
                    model->KeyAccountId = account.Id;
                    model->Teaser = IsTeaserAccount(account);
                    LoadArticleList(*model);
                    LoadTransferList(*model);
                    XtciConfig->SelectKeyAccount(account.Id);
                    RegisterArticleModel(std::move(model));
                }
            }
        } catch (...) {
            XtciConfig->SelectKeyAccount(remembered);
            throw;
        }
        XtciConfig->SelectKeyAccount(remembered);
    }
    // After a cancel some files may not have been read, so the price data date is not complete
    // enough to judge the age. Otherwise, with PriceCheckDays at 14, an oldest file of 20 days is
    // reported and one of 10 days is not; 0 or less switches the check off. Prices that are recent
    // enough remove just the outdated-prices error and leave other errors standing.
    if (IsAborted())
        return;
    // Old prices are only reported: the error table asks whether to update them now.
    if (PriceCheckDays > 0 && NowDays() - m_priceDataDate > PriceCheckDays)
        SetLastWOCError(kErrorPricesOutdated, "XTCI.TXCTI.InitializeArticleModel");
    else if (GetLastWOCError().Code == kErrorPricesOutdated)
        ClearLastWOCError();
}

// The order matters: the models are built from the cache files, so the download has to replace
// these first. The first call is needed with download off as well, because it resets the price
// data date.
void TXTCI::ReloadPriceData(bool download, const QByteArray& productGroupId, bool showProgress)
{
    DownloadPriceData(download, productGroupId, showProgress);
    InitializeArticleModel(productGroupId);
}

// The date of the oldest cache file read since the last DownloadPriceData, or the moment of that
// call when no file has lowered it.
double TXTCI::GetPriceDataDate()
{
    return m_priceDataDate;
}

// Takes the articles of the exchange settings and replaces the list with copies of the matching
// server articles. Entries of another type, and entries whose format the server does not offer for
// their account, drop out. The result is ordered by key account first and by the settings' order
// within it. A reload here reads the cache files again and downloads nothing.
void TXTCI::GetArticleList(TXchgList& articles, bool reload, bool, const QByteArray& productGroupId)
{
    if (reload || !ArticleModelsExist())
        InitializeArticleModel(productGroupId);
    TXchgList result;
    for (const TXTCIKeyAccount& account : XtciConfig->KeyAccounts) {
        const TXTCIArticleModel* model = FindArticleModel(account.Id);
        if (!model)
            continue; // a missing model must not stop the other accounts
        // The list holds pointers to the model's own articles, so the assignments further down
        // change the model itself and not a copy.
        const TXTCIArticleList modelArticles = model->GetArticles();
        for (const std::shared_ptr<TXchg>& entry : articles) {
            if (entry->Type.compare("xtci", Qt::CaseInsensitive) != 0)
                continue;
            const auto* exchange = dynamic_cast<const TXTCIArticle*>(entry.get());
            if (!exchange)
                continue;
            // The format id alone is not enough, as two key accounts can offer the same one. The
            // entry's product group decides which account's article is meant: format 12 of a group
            // belonging to account 17 matches the article of account 17 only.
            const QByteArray accountOfGroup = XtciConfig->GetKeyAccountIdOfGroup(entry->GroupId);
            for (TXTCIArticle* article : modelArticles) {
                if (article->FormatId != exchange->FormatId || article->KeyAccountId != accountOfGroup)
                    continue;
                // The exchange settings name the product; the server's size and resolution stay.
                article->Id = entry->Id;
                article->GroupId = entry->GroupId;
                article->Type = entry->Type;
                article->MinBookPages = entry->MinBookPages;
                article->MaxBookPages = entry->MaxBookPages;
                article->SpineWidth = entry->SpineWidth;
                article->WidthRangeMax = entry->WidthRangeMax;
                article->WidthRangeMin = entry->WidthRangeMin;
                article->MaxSpineFontHeight = entry->MaxSpineFontHeight;
                // Copied directly after the overwriting. Two entries sharing one server article
                // therefore get a copy each with their own ids, while the article in the model
                // keeps those of the later entry.
                result.push_back(CloneArticle(*article));
                break;
            }
        }
    }
    // Replaced at the end, because the loops above still read the incoming entries from this list.
    articles = std::move(result);
}

// Hands out the shipping article of the group with its current price and delivery type. With
// reload the lists of the configured accounts are downloaded; without it, missing models are built
// from the cache files alone.
void TXTCI::GetArticleModel(TWOCShippingCharges& shipping, const QByteArray& productGroupId, bool reload)
{
    if (reload || !ArticleModelsExist())
        ReloadPriceData(reload, QByteArray(), true);
    const TXTCIArticleModel& model = ModelOfGroup(productGroupId);
    // Reset first, so a model without a transfer article gives default charges and no leftovers of
    // an earlier group.
    shipping = TWOCShippingCharges{};
    if (!model.TransferArticle)
        return;
    // The pointer stays the model's property; it ends with the next rebuild of the models.
    shipping.Article = model.TransferArticle.get();
    shipping.DeliveryType = XtciToDeliveryType(model.TransferArticle->CurrentPriceInfo.DeliveryType);
    shipping.Price = model.TransferArticle->CurrentPriceInfo.Price;
}

// Goes from a server format id to a catalogue product in three steps: the id is looked up in the
// models, the article found is matched with an exchange entry of the same format and account, and
// that entry's full id finds the product. The id has to be a number: "12" is looked up, "A12"
// gives null.
const TProductItem* TXTCI::GetProductForArticleID(const QByteArray& articleId, const TProductItemList& products,
                                                  bool specialOfferOnly, const TXchgList& articles)
{
    bool ok = false;
    const int32_t formatId = articleId.trimmed().toInt(&ok);
    if (!ok)
        return nullptr;
    const TXTCIArticle* found = nullptr;
    for (const TXTCIKeyAccount& account : XtciConfig->KeyAccounts) {
        const TXTCIArticleModel* model = FindArticleModel(account.Id);
        if (!model || (specialOfferOnly && !model->Teaser))
            continue;
        // The first account in configuration order that knows the format wins. With
        // specialOfferOnly just the models marked Teaser are asked.
        found = model->FindArticleByFormatId(formatId);
        if (found)
            break;
    }
    if (!found)
        return nullptr;
    for (const std::shared_ptr<TXchg>& entry : articles) {
        const auto* article = dynamic_cast<const TXTCIArticle*>(entry.get());
        if (!article || article->FormatId != found->FormatId || article->KeyAccountId != found->KeyAccountId)
            continue;
        TProductItem* product = nullptr;
        // The first matching entry decides: if its product is not in the given list the answer is
        // null, and later entries are not tried.
        return products.FindByFullId(article->Id, product) ? product : nullptr;
    }
    return nullptr;
}

// ---- Price queries ----

void TXTCI::GetEffectivePriceList(const TProductItem* product, TPriceList& list)
{
    const TXTCIArticleModel& model = ModelOfGroup(RootIdOf(product));
    TPriceList prices;
    GetPriceList(product, prices);
    if (model.Teaser && !prices.empty()) {
        // The package: the whole pack of prints plus its postage.
        const float first = prices.empty() ? 0.0f : prices.front();
        // Without a transfer article the package is priced without postage.
        const float postage = model.TransferArticle ? model.TransferArticle->CurrentPriceInfo.Price : 0.0f;
        // For example, 50 prints at 0.10 plus 1.99 postage give the one price 6.99. The quantity
        // prices are dropped, so the list has a single element.
        list = {static_cast<float>(model.MaxOrderItems) * first + postage};
        return;
    }
    list = prices;
}

// Gives the shipping costs in ascending level order, starting with level 0. What the further
// prices mean depends on the model: with an order value threshold there is one more, for orders
// from that value on; otherwise there is one per further transfer row. GetShippingCostThresholds
// returns the limits that go with them.
void TXTCI::GetShippingCostPrices(const QByteArray& productGroupId, TPriceList& list)
{
    const TXTCIArticleModel& model = ModelOfGroup(productGroupId);
    list.clear();
    if (!model.TransferArticle)
        return;
    const TXTCIArticle& transfer = *model.TransferArticle;
    TXTCIArtPriceInfo row; // a missing level repeats the last price found
    transfer.FindPriceInfoForLevel(0, row);
    list.push_back(row.Price);
    if (model.OrderValueThreshold > 0) {
        transfer.FindPriceInfoForLevel(1, row);
        list.push_back(row.Price);
        return;
    }
    const TXTCIArtPriceInfoList& rows = transfer.PriceInfos;
    if (rows.size() <= 1)
        return;
    // Rows that differ in input source or delivery type are alternative ways of ordering and not
    // steps of one price, so just the first price is given for them.
    const bool uniform = std::all_of(rows.begin(), rows.end(), [&](const TXTCIArtPriceInfo& r) {
        return r.InputSource == rows.front().InputSource && r.DeliveryType == rows.front().DeliveryType;
    });
    if (!uniform)
        return;
    // The rows are asked for by level number and not by position: three rows ask for levels 1 and
    // 2. A gap in the numbering repeats the price before it, which keeps the list as long as the
    // rows.
    for (size_t level = 1; level < rows.size(); ++level) {
        transfer.FindPriceInfoForLevel(static_cast<int32_t>(level), row);
        list.push_back(row.Price);
    }
}

// An empty group id asks whether some key account has quantity prices. This form needs a model for
// each configured account: the loop runs to its end even after a hit, so a missing model raises
// the error in any case.
bool TXTCI::HasPriceDiscount(const QByteArray& productGroupId)
{
    if (!productGroupId.isEmpty())
        return ModelOfGroup(productGroupId).HasDiscountLevels();
    bool any = false;
    for (const TXTCIKeyAccount& account : XtciConfig->KeyAccounts) {
        const TXTCIArticleModel* model = FindArticleModel(account.Id);
        if (!model)
            throw EWOCException::CreateCode(kErrorGeneral, "XTCI.TXTCI",
                                            "Can not find XTCIArticleModel for ProductGroupID: ");
        any = any || model->HasDiscountLevels();
    }
    return any;
}

// Works like HasPriceDiscount, but goes by the order value threshold. Shipping costs that are
// stepped by quantity alone therefore do not count here.
bool TXTCI::HasShippingCostDiscount(const QByteArray& productGroupId)
{
    if (!productGroupId.isEmpty())
        return ModelOfGroup(productGroupId).OrderValueThreshold > 0;
    bool any = false;
    for (const TXTCIKeyAccount& account : XtciConfig->KeyAccounts) {
        const TXTCIArticleModel* model = FindArticleModel(account.Id);
        if (!model)
            throw EWOCException::CreateCode(kErrorGeneral, "XTCI.TXTCI",
                                            "Can not find XTCIArticleModel for ProductGroupID: ");
        any = any || model->OrderValueThreshold > 0;
    }
    return any;
}

// Finds the highest level whose minimum quantity is reached and returns the price at that index.
// With level 1 from 50 and level 2 from 100, a quantity of 70 takes index 1 and a quantity of 20
// the normal price at index 0. The loop stops at the first level not reached, so the levels must
// be sorted by quantity, and their numbers must match the positions in the price list.
bool TXTCI::GetQuantityPrice(const TProductItem* product, int32_t quantity, float& price)
{
    TPriceList prices;
    GetEffectivePriceList(product, prices);
    TDiscountLevelList levels;
    GetDiscountLevels(RootIdOf(product), levels);
    int32_t index = 0;
    for (const TDiscountLevel& level : levels) {
        if (quantity < level.MinQuantity)
            break;
        index = level.Level;
    }
    // An index beyond the prices gives false and a price of 0, so the caller must look at the
    // result before using the price. A teaser package has one price, at index 0.
    if (index >= 0 && static_cast<size_t>(index) < prices.size()) {
        price = prices[static_cast<size_t>(index)];
        return true;
    }
    price = 0;
    return false;
}

// The list holds either one order value or one quantity per transfer row. The caller can tell
// which by HasShippingCostDiscount, which is true in the first case.
void TXTCI::GetShippingCostThresholds(const QByteArray& productGroupId, TPriceList& list)
{
    const TXTCIArticleModel& model = ModelOfGroup(productGroupId);
    list.clear();
    if (model.OrderValueThreshold > 0) {
        list.push_back(model.OrderValueThreshold);
        return;
    }
    if (!model.TransferArticle || model.TransferArticle->PriceInfos.empty() || model.DiscountLevels.empty())
        return;
    // A row of level n starts at the quantity of the discount level numbered n, as the quantity
    // prices pair them (level n prices from that level's minimum quantity).
    for (const TXTCIArtPriceInfo& row : model.TransferArticle->PriceInfos) {
        // Level 0 and a level without a counterpart start at 0. Rows of levels 0, 1 and 2 with
        // discount levels from 50 and from 100 pieces give 0, 50 and 100.
        float threshold = 0;
        if (row.DiscountLevel > 0)
            for (const TXTCIHomogMin& level : model.DiscountLevels)
                if (level.Level == row.DiscountLevel) {
                    threshold = static_cast<float>(level.MinQuantity);
                    break;
                }
        list.push_back(threshold);
    }
}

// ---- The price list ----

namespace {

// Turns a product tree into the rows of the price list by walking down from a group. It keeps a
// reference to the protocol and must not outlive it.
struct TPriceListBuilder {
    TXTCI& Protocol;

    // True when the children can share one row: there are at least two, each has an article of its
    // own, and their price lists agree in length and, within the tolerance, in each price. The
    // first child's list is the measure for the others. A child that merely groups further
    // products has no article and rules the shared row out.
    bool CanGroup(const TProductItem& item) const
    {
        if (!item.Children || item.Children->GetCount() < 2)
            return false;
        TPriceList first;
        for (int i = 0; i < item.Children->GetCount(); ++i) {
            const TProductItem* child = item.Children->GetItem(i);
            if (!HasOwnArticle(child))
                return false;
            TPriceList prices;
            Protocol.GetPriceList(child, prices);
            if (i == 0) {
                first = prices;
                continue;
            }
            if (prices.size() != first.size())
                return false;
            for (size_t k = 0; k < prices.size(); ++k)
                if (std::fabs(prices[k] - first[k]) > kPriceCompareTolerance)
                    return false;
        }
        return true;
    }

    TPriceInformation Row(const TPrices& prices, const QString& name, bool hidden,
                          const TDiscountLevelList& levels) const
    {
        TPriceInformation row;
        row.Prices = prices;
        row.Name = name;
        row.Hidden = hidden;
        row.Levels = levels;
        return row;
    }

    // Adds the rows of one product and, by calling itself, of those below it. The name is the
    // parent's display name passed down, or empty directly under a root. A product in a teaser
    // group becomes one package row; other products give a shared row or their children's rows,
    // then a row of their own if they have an article.
    void AddRows(const TProductItem& item, const QString& name, const TDiscountLevelList& levels,
                 TPriceInformationList& rows)
    {
        const TProductItem* parent = item.Parent;
        const bool packageCase = HasOwnArticle(&item) && parent && parent->Teaser;
        if (packageCase) {
            // The group's count, else the one the product names itself.
            const int32_t pack = parent->GetMaxProducts() >= 0 ? parent->GetMaxProducts() : item.GetMaxProducts();
            TPrices prices;
            Protocol.GetProductPrices(&item, prices);
            TPriceList shipping;
            Protocol.GetShippingCostPrices(RootIdOf(&item), shipping);
            const float price = static_cast<float>(pack) * (prices.empty() ? 0.0f : prices.front().Price)
                                + (shipping.empty() ? 0.0f : shipping.front());
            // The count is put in before the product name, so a "%d" that happens to be part of a
            // display name is left as it is.
            const QString rowName = TranslateText("%d Prints %s incl. postage")
                                        .replace(QLatin1String("%d"), QString::number(pack))
                                        .replace(QLatin1String("%s"), item.DisplayName);
            rows.push_back(Row({TPriceEntry{price, false}}, rowName, item.Hidden, levels));
            return;
        }
        if (item.HasChildren()) {
            const bool groupingAllowed = Protocol.Settings().BoolSetting("pricelist_productgrouping_allowed", true);
            if (groupingAllowed && CanGroup(item)) {
                const int n = item.Children->GetCount();
                const TProductItem* first = item.Children->GetItem(0);
                QString rowName = item.DisplayName + QStringLiteral(" (") + first->DisplayName;
                // Two children are both named, as in "10x15 (matte, glossy)"; of three or more
                // just the first and the last, joined by a dash. The dash is an HTML entity, since
                // the name ends up in the page.
                if (n == 2)
                    rowName += QStringLiteral(", ") + item.Children->GetItem(1)->DisplayName;
                else
                    rowName += QStringLiteral(" &ndash; ") + item.Children->GetItem(n - 1)->DisplayName;
                rowName += QLatin1Char(')');
                TPrices prices;
                Protocol.GetProductPrices(first, prices);
                // The first child's prices can stand for the whole group because CanGroup has
                // found them equal.
                rows.push_back(Row(prices, rowName, item.Hidden, levels));
            } else {
                // A root passes an empty name on, so its direct children appear under their own
                // display names without the group's name in front.
                const QString childName = item.Parent ? item.DisplayName : QString();
                for (int i = 0; i < item.Children->GetCount(); ++i)
                    AddRows(*item.Children->GetItem(i), childName, levels, rows);
            }
        }
        if (HasOwnArticle(&item)) {
            // With "10x15" passed down, a child "matte" that has siblings becomes "10x15 (matte)",
            // while an only child is listed as "10x15", since there is nothing to tell it apart
            // from.
            QString rowName;
            if (name.isEmpty())
                rowName = item.DisplayName;
            else if (!parent || !parent->Children || parent->Children->GetCount() < 2)
                rowName = name;
            else
                rowName = name + QStringLiteral(" (") + item.DisplayName + QLatin1Char(')');
            TPrices prices;
            Protocol.GetProductPrices(&item, prices);
            rows.push_back(Row(prices, rowName, item.Hidden, levels));
        }
    }
};

} // namespace

// Collects rows, quantity levels and delivery kinds per product group and hands them to the HTML
// generator. The models must be loaded: a group without one raises the error of ModelOfGroup and
// no page is made.
void TXTCI::GeneratePriceList(const TPriceListParams& params, QString& html)
{
    TPriceListProducts products;
    int32_t maxLevels = 0;
    TPriceListBuilder builder{*this};
    if (params.Products)
        for (int i = 0; i < params.Products->GetCount(); ++i) {
            const TProductItem& group = *params.Products->GetItem(i);
            TPriceListProduct product;
            product.DisplayName = group.DisplayName;
            product.SubgroupName = group.SubgroupName;
            product.Group.GroupId = Utf8ToWide(group.Id);
            product.Group.Description = Utf8ToWide(group.PriceListDescription);
            TDiscountLevelList levels;
            GetDiscountLevels(group.GetFullId(), levels);
            // The largest number of levels among the groups, which the page needs beside the
            // products themselves.
            maxLevels = std::max(maxLevels, static_cast<int32_t>(levels.size()));
            product.Tiered = !levels.empty(); // quantity prices
            builder.AddRows(group, QString(), levels, product.PriceRows);
            const TXTCIArticleModel& model = ModelOfGroup(group.Id);
            // A teaser's rows already contain the postage, so it gets no separate delivery
            // entries.
            if (!model.Teaser && model.TransferArticle) {
                TXTCIArticle& transfer = *model.TransferArticle;
                // The transfer article belongs to the model, and GetArticleModel and
                // GetEffectivePriceList read its current row. The row is changed during the loop
                // and has to be put back afterwards.
                const TXTCIArtPriceInfo saved = transfer.CurrentPriceInfo;
                const TXTCIArtPriceInfoList rows = transfer.PriceInfos;
                for (const TXTCIArtPriceInfo& row : rows) {
                    // A delivery kind is listed once, by its level 0 row. Rows of higher levels
                    // are price steps and appear in the prices and thresholds of the entry.
                    if (row.DiscountLevel != 0)
                        continue;
                    transfer.CurrentPriceInfo = row;
                    TDeliveryInformation delivery;
                    // A level 0 row for mail and online ordering gives "Mail - " followed by "
                    // Online-order"; the leading blank is part of the text handed to
                    // TranslateText.
                    delivery.Name = TranslateText(row.DeliveryType == kXTCIPickupAtStore ? "Branch location pickup"
                                                                                          : "Mail")
                                    + QStringLiteral(" - ")
                                    + TranslateText(row.InputSource == kXTCIInputOnline ? " Online-order"
                                                                                         : " CD order");
                    delivery.Online = row.InputSource == kXTCIInputOnline;
                    delivery.Visible = true;
                    GetShippingCostPrices(group.Id, delivery.Prices);
                    GetShippingCostThresholds(group.Id, delivery.Thresholds);
                    product.Deliveries.push_back(delivery);
                }
                transfer.CurrentPriceInfo = saved;
            }
            products.push_back(std::move(product));
        }

    THTMLPriceListGenerator generator(Settings());
    generator.SetRowColor(0, Utf8ToWide(Settings().SettingValue("price_list_row_color_1")));
    generator.SetRowColor(1, Utf8ToWide(Settings().SettingValue("price_list_row_color_2")));
    for (QString& color : generator.RowColors)
        if (color.isEmpty())
            color = QStringLiteral("#FFFFFF");
    // The prices page puts its own texts in place of the notice (and of the empty bottom text).
    QString header = XTCIPriceChangeNotice();
    QString bottom;
    GetPriceListTexts(header, bottom);
    generator.HeaderText = header;
    generator.BottomText = bottom;
    html = GeneratePriceListPage(generator, params, products, maxLevels);
}

} // namespace woc
