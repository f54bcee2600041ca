/*
 * Finds cart prints with a ratio or quality problem and works out which other format or fitting
 * would suit them. A problem is constructed first, then Init builds one rated solution per
 * permitted pairing of format and fitting and sorts them best first. The customer's two choices
 * are turned into criteria, and the getters search the sorted list with them, loosening the
 * criteria when nothing fits. Choices touch only the working copy here; the cart print is read but
 * not changed. The counting and debug functions at the end read finished problems.
 */
#include "ui/products/prints/prints_problem.h"

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/current_settings.h"
#include "app/core/woc_app.h"
#include "foundation/log/debug_config.h"
#include "imaging/files/resolution_percent.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"

#include <QFile>
#include <QRect>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// "at least x": 0, within 0.01 of x, or above it.
bool AtLeast(double r, double x)
{
    // A rating of 0 passes any minimum, so a solution without a photo to rate is not filtered out.
    // The tolerance lets 0.84 pass a minimum of 0.85.
    return r == 0 || std::fabs(r - x) <= 0.01 || r > x;
}

// A 0 on either side means "no particular ratio" and matches. This is what lets cut-paper
// solutions, made with target ratio 0, pass whatever target is asked for.
bool TargetMatches(double candidate, double x)
{
    return x == 0 || std::fabs(candidate) <= 1e-6 || std::fabs(candidate - x) <= 0.01;
}

bool Near(double a, double b)
{
    return std::fabs(a - b) < 0.02;
}

// The smaller of two sizes over the larger; 0 when both are 0.
double SizeRatio(double a, double b)
{
    const double larger = std::max(a, b);
    return larger > 0 ? std::min(a, b) / larger : 0.0;
}

// A maximum width of 0 marks a product whose width does not vary. A missing product counts as not
// fixed.
bool IsFixedWidth(const TProductItem* product)
{
    return product && std::fabs(product->GetMaxWidthMM()) <= 1e-6;
}

// Null when there is no application object; the readers below then fall back to their defaults.
const TSettingsList* Settings()
{
    const TWOCApp* app = GetWOCApp();
    return app ? &app->Settings : nullptr;
}

double FloatSetting(const QByteArray& key, double def)
{
    const TSettingsList* settings = Settings();
    return settings ? ReadFloatSetting(*settings, key, def) : def;
}

// "kelvo" and "zun" rate in fixed steps and need the plain resolution; else a number.
double QualityFactor()
{
    // Named values have to be caught before the numeric read at the end; both count as factor 1,
    // as does a missing application.
    const TSettingsList* settings = Settings();
    if (!settings)
        return 1.0;
    const QByteArray value = settings->Value("quality_factor");
    if (value.compare("kelvo", Qt::CaseInsensitive) == 0 || value.compare("zun", Qt::CaseInsensitive) == 0)
        return 1.0;
    return ReadFloatSetting(*settings, "quality_factor", 1.0);
}

QString Decimal(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// ---- Free functions ----

bool IsPrintsProblem(const TPrintCartItemData& print)
{
    return print.HasRatioMismatch() || print.HasLowQuality();
}

std::vector<TPrintCartItemData*> FindProblemPrints(const TCart& cart, const TPrintCartItemData* start)
{
    std::vector<TPrintCartItemData*> list;
    if (!start)
        return list;
    // Cart items of other kinds fail the cast and are skipped. The start print itself is listed
    // only if it has a problem.
    for (TCartItemData* item : cart.Items()) {
        auto* print = dynamic_cast<TPrintCartItemData*>(item);
        if (print && print->OrderSequenceKey == start->OrderSequenceKey && IsPrintsProblem(*print))
            list.push_back(print);
    }
    return list;
}

std::unique_ptr<TPrintCartItemData> CopyPrintForWizard(const TPrintCartItemData& print)
{
    auto copy = TPrintCartItemData::CreateCopy(print);
    // These fields are set explicitly after the copy, so the result carries them whatever
    // CreateCopy takes over. Of the wizard flags, just the two accepted marks are handled here.
    copy->ProductFullId = print.ProductFullId;
    copy->DisplayName = print.DisplayName;
    copy->WizardFlags[kRatioAcceptedFlag] = print.WizardFlags[kRatioAcceptedFlag];
    copy->WizardFlags[kQualityAcceptedFlag] = print.WizardFlags[kQualityAcceptedFlag];
    return copy;
}

int CompareOverallRatings(double a, double b)
{
    // Ratings summed in another order differ in the last bits; such noise is no advantage, or
    // equal solutions would leave their generation order.
    const double difference = 100 * b - 100 * a;
    // Rounding up makes the result lopsided: a = 0.80 and b = 0.805 give 0.5, so 1 and b moves
    // ahead, while a = 0.80 and b = 0.795 give -0.5, so 0 and the order stays.
    return std::fabs(difference) < 1e-9 ? 0 : int(std::ceil(difference));
}

TSolution* BestQuality(const std::vector<TSolution*>& list)
{
    TSolution* best = nullptr;
    for (TSolution* s : list) {
        // The strict comparison keeps the earlier solution on a tie, which in a sorted list is the
        // one with the better overall rating.
        if (!best || s->QualityRating > best->QualityRating)
            best = s;
    }
    return best;
}

// ---- TSolution ----

TSolution::TSolution(const TPrintCartItemData& workingCopy, float smallerFormatQuality)
    : Candidate(CopyPrintForWizard(workingCopy)),
      StartingFitting(Candidate->GetFittingMode()),
      RatioWeight(FloatSetting("pwiz_ratio_rating_weight", 0.4)),
      QualityWeight(FloatSetting("pwiz_quality_rating_weight", 0.4)),
      FormatSizeWeight(FloatSetting("pwiz_formatsize_rating_weight", 0.2)),
      PrintFitWeight(FloatSetting("pwiz_printfit_rating_weight", 0)),
      DescriptorWeight(FloatSetting("pwiz_properties_descriptor_weight", 0)),
      SmallerFormatQuality(smallerFormatQuality)
{
}

TSolution::~TSolution() = default;

TProductItem* TSolution::Product() const
{
    return Candidate->GetProduct();
}

void TSolution::Rate()
{
    // Starts from zero, so a rating that cannot be computed stays 0. Without a photo, the ratio
    // and quality ratings remain 0, which the criteria accept but IsQualitySufficient rejects for
    // a threshold clearly above 0.
    RatioRating = QualityRating = FormatSizeRating = PrintFitRating = DescriptorRating = 0;
    const TProductItem* product = Product();
    const TPictureDef* frame = Candidate->GetFirstPictureDef();
    if (frame && frame->Photo) {
        const TPhotoDef& photo = *frame->Photo;
        // Compares the area of the frame with that of the laid-out photo: a 100 × 150 frame over a
        // 112.5 × 150 photo gives 15000 / 16875, about 0.89. The rating is 1 when the areas are
        // equal, and falls whichever of them is larger.
        RatioRating = SizeRatio(frame->HSize * frame->VSize, photo.HSize * photo.VSize);
        if (product) {
            const double resolution =
                double(product->GetDotsPerMM()) * QualityFactor() * product->QualityCorrectionFactor;
            QualityRating = CalcResolutionPercent(int(std::ceil(frame->HSize)), int(std::ceil(frame->VSize)),
                                                  photo.PixelWidth, photo.PixelHeight, resolution) /
                            100.0;
        }
    }
    if (product) {
        // Fixed formats compare areas: 100 × 150 in the cart against 130 × 180 gives 15000 /
        // 23400, about 0.64. Where the width can vary, only the heights are compared. Larger and
        // smaller formats lose alike, as the ratio is always smaller over larger.
        if (IsFixedWidth(product))
            FormatSizeRating = SizeRatio(CartWidth * CartHeight,
                                         double(product->GetHeightMM()) * double(float(product->GetWidthMM())));
        else
            FormatSizeRating = SizeRatio(CartHeight, product->GetHeightMM());
        DescriptorRating =
            QString::fromUtf8(product->PropertiesDescriptor)
                        .compare(QString::fromUtf8(TargetDescriptor), Qt::CaseInsensitive) == 0
                ? 1
                : 0;
    }
    // StartingFitting was taken in the constructor, before AddSolution gave the candidate its own
    // fitting, so this rewards keeping the fitting the print had.
    PrintFitRating = Candidate->GetFittingMode() == StartingFitting ? 1 : 0;
}

double TSolution::GetOverallRating() const
{
    // The weights are used as read and not normalised. With the defaults, ratings of 1 for ratio,
    // 0.5 for quality and 0.5 for format size give 0.4 + 0.2 + 0.1 = 0.7; the other two weights
    // default to 0 and have no effect.
    return RatioWeight * RatioRating + QualityWeight * QualityRating + FormatSizeWeight * FormatSizeRating +
           PrintFitWeight * PrintFitRating + DescriptorWeight * DescriptorRating;
}

uint8_t TSolution::GetRatioKind() const
{
    const uint8_t fitting = Candidate->GetFittingMode();
    if (fitting == pfoCutPaper)
        return rcVariable;
    // A rating of 0 means the ratio was not rated, and is treated as no loss. Cut paper was
    // already answered above, so it is variable even when the areas agree.
    if (RatioRating == 0 || std::fabs(RatioRating - 1) <= 0.01)
        return rcMatching;
    return fitting == pfoAddBorders ? rcBorders : rcCrop;
}

bool TSolution::IsQualitySufficient() const
{
    // The threshold is single precision: widened, 0.3f lies above 0.3, and a rating of exactly
    // the threshold must count.
    return QualityRating >= double(SmallerFormatQuality) - 1e-6;
}

void TSolution::WriteDebugLines(QStringList& lines, int index) const
{
    const TProductItem* product = Product();
    const TPictureDef* frame = Candidate->GetFirstPictureDef();
    const TPhotoDef* photo = frame ? frame->Photo.get() : nullptr;
    lines << QStringLiteral("Solution %1:").arg(index);
    // The values are passed to a single arg call, which fills the placeholders in one pass; a
    // percent sign inside the product id is then not taken for a placeholder.
    lines << QStringLiteral("Format=%1 Ratio=%2 PrintFitting=%3 ImageWidthPx=%4 ImageHeightPx=%5 PaperWidthMM=%6 "
                            "PaperHeightMM=%7")
                 .arg(product ? QString::fromUtf8(product->GetFullId()) : QString(), Decimal(Candidate->TargetRatio),
                      QString::fromLatin1(GetPrintFittingOptionName(Candidate->GetFittingMode())),
                      QString::number(photo ? photo->PixelWidth : 0), QString::number(photo ? photo->PixelHeight : 0),
                      Decimal(frame ? frame->HSize : 0), Decimal(frame ? frame->VSize : 0));
    lines << QStringLiteral("FormatSizeRating=%1 QualityRating=%2 RatioRating=%3 PrintFitrating=%4 "
                            "PropertiesDescriptorRating=%5 OverallRating=%6")
                 .arg(Decimal(FormatSizeRating), Decimal(QualityRating), Decimal(RatioRating), Decimal(PrintFitRating),
                      Decimal(DescriptorRating), Decimal(GetOverallRating()));
}

// ---- TPrintsProblem ----

struct TPrintsProblem::TCriteria {
    uint8_t Fitting = pfoCut;
    // When set, Fitting is ignored.
    bool AnyFitting = false;
    // Excludes products with a width range.
    bool NoVariable = false;
    // Target side ratio, long side over short; 0 accepts any.
    double Target = 0;
    double MinQuality = 0;
    // 0 switches the ratio test off.
    double MinRatio = 0;
};

// The cart print must not be null and must outlive the problem, which keeps the bare pointer and
// goes on asking it for its product, fitting and problem state.
TPrintsProblem::TPrintsProblem(TPrintCartItemData* cartPrint, float smallerFormatQuality)
    : m_cartPrint(cartPrint), m_workingCopy(CopyPrintForWizard(*cartPrint)), m_smallerFormatQuality(smallerFormatQuality)
{
    // The thumbnail is decoration: a print whose preview cannot be drawn still has its problem.
    try {
        // Drawing happens on a throwaway copy, so neither the cart print nor the working copy is
        // touched by it.
        auto preview = CopyPrintForWizard(*cartPrint);
        if (preview->DrawPreview(QRect(0, 0, 74, 50), 0x1FFFFFFF, false, false))
            m_thumbnail = preview->PreviewBitmap;
    } catch (const std::exception&) {
        m_thumbnail = QImage();
    }
    VariableAllowed = cartPrint->GroupHasVariableLengthFormats();
    const TProductItem* product = cartPrint->GetProduct();
    // A product with explicit fittings decides by its own flags; otherwise the application
    // settings do. Init reads these switches, so changing them later has no effect until it runs
    // again.
    if (product && product->FittingExplicit) {
        ClassicalAllowed = product->FillInSupport && product->ClassicFormatMenuItem;
        Allowed43 = product->FillInSupport && product->DigitalFormatMenuItem;
        FitInAllowed = product->FitInSupport && product->ClassicFormatMenuItem;
    } else {
        ClassicalAllowed = AppBoolSetting("printfitting_cut_enabled", true);
        Allowed43 = AppBoolSetting("printfitting_cut43_enabled", false);
        FitInAllowed = AppBoolSetting("printfitting_addborders_enabled", false);
    }
}

TPrintsProblem::~TPrintsProblem() = default;

bool TPrintsProblem::HasRatioProblem() const
{
    return m_cartPrint->HasRatioMismatch();
}

bool TPrintsProblem::HasQualityProblem() const
{
    return m_cartPrint->HasLowQuality();
}

void TPrintsProblem::AddSolution(TProductItem* product, uint8_t fitting, float targetRatio, double w0, double h0)
{
    // The candidate gets its product, ratio and fitting, and the solution its cart sizes and
    // descriptor, before Rate is called. Rate reads all of these and is not run again, so anything
    // set afterwards would leave the ratings stale.
    auto solution = std::make_unique<TSolution>(*m_workingCopy, m_smallerFormatQuality);
    TPrintCartItemData& candidate = *solution->Candidate;
    candidate.SetProduct(product);
    candidate.SetTargetRatio(targetRatio);
    candidate.SetFittingKeepProduct(TPrintFittingOption(fitting));
    solution->CartWidth = w0;
    solution->CartHeight = h0;
    const TProductItem* own = m_cartPrint->GetProduct();
    if (own) {
        // A preferred descriptor that is empty or only blanks falls back to the product's own.
        solution->TargetDescriptor = own->PreferredTargetPropertiesDescriptor.trimmed().isEmpty()
                                         ? own->PropertiesDescriptor
                                         : own->PreferredTargetPropertiesDescriptor;
    }
    solution->Rate();
    m_solutions.push_back(std::move(solution));
}

void TPrintsProblem::Init(double cartWidthMM, double cartHeightMM)
{
    // Destroys earlier solutions, so pointers obtained from the getters before a new Init must not
    // be used any more.
    m_solutions.clear();
    TProductItem* own = m_cartPrint->GetProduct();
    // Candidates are the children of the root product, so the print's own format can be among
    // them. Without a product or without children the list stays empty.
    TProductItem* main = own ? RootOf(own) : nullptr;
    if (main && main->HasChildren()) {
        const QByteArray formatId = own->GetFullId();
        for (int i = 0; i < main->Children->GetCount(); ++i) {
            // Hidden products (the image DVD beside the formats) are no format a print can take.
            TProductItem* child = main->Children->GetItem(i);
            if (!child || child->Hidden)
                continue;
            TProductItem* p = TProductItem::ResolveProduct(child, formatId);
            if (!p || p->Hidden)
                continue;
            const double ar = p->GetAspectRatio();
            const bool range = p->HasWidthRange();
            // GetAspectRatio is short over long here, the inverse of the target ratios below: 2/3
            // goes with 1.5 and 3/4 with 1.333. An unknown ratio (0) or a width range fits both,
            // so one product can yield up to four solutions, while a fixed 3/4 format yields at
            // most one.
            const bool is23 = ar == 0 || std::fabs(ar - 0.6666666666666666) <= 0.01 || range;
            const bool is34 = ar == 0 || std::fabs(ar - 0.75) <= 0.01 || range;
            if (ClassicalAllowed && is23)
                AddSolution(p, pfoCut, 1.5f, cartWidthMM, cartHeightMM);
            if (Allowed43 && is34)
                AddSolution(p, pfoCut, float(1.3333333333333333), cartWidthMM, cartHeightMM);
            if (FitInAllowed && is23)
                AddSolution(p, pfoAddBorders, 1.5f, cartWidthMM, cartHeightMM);
            if (VariableAllowed && range)
                AddSolution(p, pfoCutPaper, 0, cartWidthMM, cartHeightMM);
        }
    }
    // The message is only informative: sorting the empty list and setting the choices still
    // follow, and the getters then return nullptr.
    if (m_solutions.empty() && IsDebugMode()) {
        if (TWOCApp* app = GetWOCApp())
            app->ShowMessageDialogW(QStringLiteral("Debug: The prints wizard was not able to find solutions for this "
                                                   "problem. This is not necessary an error but may be an invalid "
                                                   "configuration."),
                                    mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
    }
    // The order matters beyond display: Find returns the first match, and AreSimilarProblems takes
    // the front as the best solution.
    StableInsertionSort(m_solutions, [](const std::unique_ptr<TSolution>& a, const std::unique_ptr<TSolution>& b) {
        return CompareOverallRatings(a->GetOverallRating(), b->GetOverallRating());
    });
    SetInitialChoices();
}

void TPrintsProblem::SetInitialChoices()
{
    switch (m_cartPrint->GetFittingMode()) {
    case pfoAddBorders:
        SetRatioChoice(rcBorders);
        break;
    case pfoCut:
        SetRatioChoice(rcCrop);
        break;
    case pfoCutPaper:
        SetRatioChoice(rcVariable);
        break;
    default:
        // Assigned directly because SetRatioChoice would switch the mark on for rcCrop.
        m_ratioChoice = rcCrop; // the stored accepted mark stays
        break;
    }
    SetQualityChoice(qcKeep);
}

void TPrintsProblem::SetRatioChoice(uint8_t choice)
{
    m_ratioChoice = choice;
    // Cropping and borders accept the print's ratio as it is; matching and variable ask for
    // another format, so the mark goes off.
    m_workingCopy->WizardFlags[kRatioAcceptedFlag] = choice <= rcBorders;
}

void TPrintsProblem::SetQualityChoice(uint8_t choice)
{
    m_qualityChoice = choice;
    m_workingCopy->WizardFlags[kQualityAcceptedFlag] = choice <= qcSmaller;
}

void TPrintsProblem::Reset()
{
    // Replaces the working copy, so pointers from WorkingCopy() become invalid. The solutions are
    // kept, since they hold copies of their own.
    m_workingCopy = CopyPrintForWizard(*m_cartPrint);
    SetInitialChoices();
}

bool TPrintsProblem::Qualifies(const TSolution& s, const TCriteria& c)
{
    const TPrintCartItemData& candidate = *s.Candidate;
    // The conditions must hold together. A minimum ratio of 0 skips its test, and a minimum
    // quality of 0 passes as well because ratings do not fall below 0.
    return (c.MinRatio == 0 || AtLeast(s.RatioRating, c.MinRatio)) && AtLeast(s.QualityRating, c.MinQuality) &&
           (c.AnyFitting || candidate.GetFittingMode() == c.Fitting) && TargetMatches(candidate.TargetRatio, c.Target) &&
           !(c.NoVariable && s.Product() && s.Product()->HasWidthRange());
}

TSolution* TPrintsProblem::Find(const TCriteria& criteria) const
{
    // The list is sorted, so the first match is also the one with the best overall rating.
    for (const auto& s : m_solutions) {
        if (Qualifies(*s, criteria))
            return s.get();
    }
    return nullptr;
}

std::vector<TSolution*> TPrintsProblem::Filter(const TCriteria& criteria) const
{
    std::vector<TSolution*> list;
    for (const auto& s : m_solutions) {
        if (Qualifies(*s, criteria))
            list.push_back(s.get());
    }
    return list;
}

TPrintsProblem::TCriteria TPrintsProblem::ChoiceCriteria() const
{
    TCriteria c;
    switch (m_ratioChoice) {
    case rcBorders:
        c.Fitting = pfoAddBorders;
        break;
    case rcVariable:
        c.Fitting = pfoCutPaper;
        break;
    case rcCrop:
    case rcMatching:
        c.Fitting = pfoCut;
        break;
    default:
        c.Fitting = m_cartPrint->GetFittingMode();
        break;
    }
    const TProductItem* own = m_cartPrint->GetProduct();
    // Variable-width products are also kept out when the print has only a quality problem and its
    // own format has a fixed width, so that print is not moved to a variable one.
    c.NoVariable = m_ratioChoice == rcMatching || (!HasRatioProblem() && IsFixedWidth(own));
    if (m_ratioChoice == rcCrop) {
        const double ar = own ? own->GetAspectRatio() : 0;
        // Turns the product's ratio into a target ratio: 0.75 becomes 1.333, which selects the 4:3
        // crop solutions over the 3:2 ones. An unknown ratio leaves the target open.
        c.Target = ar != 0 ? 1 / ar : 0;
    } else if (m_ratioChoice == rcBorders) {
        c.Target = 1.5;
    } else if (m_ratioChoice > 3 && m_cartPrint->TargetRatio != 0) {
        c.Target = m_cartPrint->TargetRatio;
    }
    c.MinQuality = m_qualityChoice == qcSmaller ? double(m_smallerFormatQuality) : 0;
    // Matching demands practically no loss, cropping and borders allow about 15 percent, and
    // variable sets no limit.
    c.MinRatio = m_ratioChoice == rcMatching ? 1 : m_ratioChoice >= rcVariable ? 0 : 0.85;
    return c;
}

TSolution* TPrintsProblem::GetCurrentSolution() const
{
    TCriteria c = ChoiceCriteria();
    if (TSolution* found = Find(c))
        return found;
    // Nothing reaches the wanted quality, so the minimum is dropped and the best quality wins
    // instead of the best overall rating.
    c.MinQuality = 0;
    std::vector<TSolution*> list = Filter(c);
    if (list.empty()) {
        c.NoVariable = true;
        // For the crop, borders and matching choices this loosens the ratio limit; fitting and
        // target ratio still have to match. If that finds nothing either, the result is nullptr.
        c.MinRatio = 0.25;
        list = Filter(c);
    }
    return BestQuality(list);
}

TProductItem* TPrintsProblem::GetSmallerFormatProduct() const
{
    TCriteria c = ChoiceCriteria();
    // Applied whatever the quality choice is, so the page can name the smaller format before the
    // customer picks it.
    c.MinQuality = m_smallerFormatQuality;
    TSolution* found = Find(c);
    if (!found) {
        c.MinQuality = 0;
        std::vector<TSolution*> list = Filter(c);
        if (list.empty()) {
            c.NoVariable = true;
            c.MinRatio = 0;
            list = Filter(c);
        }
        found = BestQuality(list);
    }
    TProductItem* product = found ? found->Product() : nullptr;
    // Compares pointers: a result that is the print's current product is no alternative and gives
    // nullptr.
    return product != m_cartPrint->GetProduct() ? product : nullptr;
}

TProductItem* TPrintsProblem::GetMatchingProduct() const
{
    TCriteria c;
    c.Fitting = pfoCut;
    c.AnyFitting = true;
    c.MinQuality = ChoiceCriteria().MinQuality;
    // With the tolerance, ratings from 0.99 up count as matching, and so does an unrated 0. Any
    // fitting and any target ratio will do.
    c.MinRatio = 1;
    TSolution* found = Find(c);
    return found ? found->Product() : nullptr;
}

TProductItem* TPrintsProblem::GetVariableProduct() const
{
    TCriteria c;
    c.Fitting = pfoCutPaper;
    c.MinQuality = ChoiceCriteria().MinQuality;
    TSolution* found = Find(c);
    if (!found) {
        // Second try without a quality minimum, so a variable format is still offered when none is
        // sharp enough.
        c.MinQuality = 0;
        found = BestQuality(Filter(c));
    }
    return found ? found->Product() : nullptr;
}

// ---- Over problems ----

bool AreSimilarProblems(const TPrintsProblem& a, const TPrintsProblem& b)
{
    // A problem is not similar to itself, and one without solutions is similar to none, which also
    // protects the front() calls below.
    if (&a == &b || a.Solutions().empty() || b.Solutions().empty())
        return false;
    const TSolution& x = *a.Solutions().front();
    const TSolution& y = *b.Solutions().front();
    // Ratings must differ by less than 0.02: 0.90 and 0.91 are alike, 0.90 and 0.93 are not.
    return x.IsQualitySufficient() == y.IsQualitySufficient() && x.GetRatioKind() == y.GetRatioKind() &&
           Near(x.RatioRating, y.RatioRating) && Near(x.QualityRating, y.QualityRating);
}

int CountIssues(const TPrintsProblemList& problems)
{
    int count = 0;
    // A print with both problems counts twice.
    for (const auto& p : problems)
        count += int(p->HasRatioProblem()) + int(p->HasQualityProblem());
    return count;
}

int CountIgnoredIssues(const TPrintsProblemList& problems)
{
    int count = 0;
    for (const auto& p : problems) {
        const TPrintCartItemData& copy = *p->WorkingCopy();
        // The choice or the mark is enough, and an issue is counted only if the print really has
        // that problem. A print can add two, as in CountIssues, so the two counts can be compared.
        if (p->HasQualityProblem() &&
            (p->GetQualityChoice() == qcKeep || copy.WizardFlags[kQualityAcceptedFlag]))
            ++count;
        if (p->HasRatioProblem() && (p->GetRatioChoice() <= rcBorders || copy.WizardFlags[kRatioAcceptedFlag]))
            ++count;
    }
    return count;
}

QStringList WeightingDebugLines(const TPrintsProblem& problem)
{
    QStringList lines;
    int index = 0;
    for (const auto& s : problem.Solutions())
        s->WriteDebugLines(lines, index++);
    return lines;
}

bool WriteWeightingDebugFile(const TPrintsProblem& problem, const QString& fileName)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an existing file as it was. Write errors are not checked in the loop because commit
    // reports them.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString& line : WeightingDebugLines(problem))
        file.write(line.toUtf8() + '\n');
    return file.commit();
}

} // namespace woc
