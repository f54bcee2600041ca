#pragma once
// The prints wizard's model: prints whose picture does not suit their format (the picture's side
// ratio differs from the format's, or it has too few pixels for it), the candidate solutions of
// each (a copy of the print in another format with another fitting), their ratings, and the
// solution the customer's two choices select.
//
// A problem keeps a working copy of its cart print; every choice goes to that copy, which the
// wizard writes back to the cart print only when the customer applies it. A solution is a copy
// of the working copy with its candidate's format, target ratio and fitting, rated once when it
// is made; weights and thresholds come from the settings at that time, so a changed setting
// takes effect at the next wizard start.
//
// Solutions are sorted best first by a comparison that is not a strict weak ordering (a small
// advantage of the earlier one counts as equal, any advantage of the later one does not): the
// sort is a stable insertion sort that tolerates it, never std::sort.
//
// Main thread (the solutions lay out their copies through the product model).

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class TCart;
class TPrintCartItemData;
class TProductItem;

// The two marks a print keeps of the customer's decisions in the wizard (WizardFlags).
constexpr int kRatioAcceptedFlag = 0;
constexpr int kQualityAcceptedFlag = 1;

// Ratio choices (also the ratio kinds of solutions) and quality choices.
enum TRatioChoice : uint8_t { rcCrop = 0, rcBorders = 1, rcMatching = 2, rcVariable = 3 };
enum TQualityChoice : uint8_t { qcKeep = 0, qcSmaller = 1, qcRemove = 2 };

// The print has a problem the wizard deals with: a ratio mismatch or low quality.
bool IsPrintsProblem(const TPrintCartItemData& print);
// The prints of the cart, in cart order, that have a problem and belong to the group of `start`;
// none without a start print.
std::vector<TPrintCartItemData*> FindProblemPrints(const TCart& cart, const TPrintCartItemData* start);

// A copy of the print with its document, product, fitting and the two accepted marks.
std::unique_ptr<TPrintCartItemData> CopyPrintForWizard(const TPrintCartItemData& print);

// The comparison of two solutions' overall ratings: ceiling(100 × b − 100 × a); positive puts b
// first, 0 is equal.
int CompareOverallRatings(double a, double b);
// Moves an element before its neighbour only when the comparison of (neighbour, element) is
// positive: always in range, equal elements keep their order, whatever the comparison does.
template <class T, class Compare>
void StableInsertionSort(std::vector<T>& list, Compare compare)
{
    for (size_t i = 1; i < list.size(); ++i) {
        for (size_t j = i; j > 0 && compare(list[j - 1], list[j]) > 0; --j)
            std::swap(list[j - 1], list[j]);
    }
}

// One candidate for a problem.
class TSolution {
public:
    // Copies the working copy, keeps its fitting as the starting fitting and reads the weights.
    TSolution(const TPrintCartItemData& workingCopy, float smallerFormatQuality);
    ~TSolution();
    TSolution(const TSolution&) = delete;
    TSolution& operator=(const TSolution&) = delete;

    // Computes the five ratings from the candidate's layout.
    void Rate();
    double GetOverallRating() const;
    // 3 variable, 2 matching (no loss), 1 borders, 0 crop: the ratio choice this solution is.
    uint8_t GetRatioKind() const;
    // The quality rating reaches the smaller-format quality.
    bool IsQualitySufficient() const;
    // The three lines of the weighting debug file, numbered `index`; every decimal with two
    // places and ".", whatever the locale.
    void WriteDebugLines(QStringList& lines, int index) const;

    TProductItem* Product() const;

    std::unique_ptr<TPrintCartItemData> Candidate;
    uint8_t StartingFitting = 0;
    double CartWidth = 0;  // mm, of the cart print's product
    double CartHeight = 0; // mm
    QByteArray TargetDescriptor;
    double RatioRating = 0;
    double QualityRating = 0;
    double FormatSizeRating = 0;
    double PrintFitRating = 0;
    double DescriptorRating = 0;
    double RatioWeight = 0.4;
    double QualityWeight = 0.4;
    double FormatSizeWeight = 0.2;
    double PrintFitWeight = 0;
    double DescriptorWeight = 0;
    float SmallerFormatQuality = 0.5f;
};
using TSolutionsList = std::vector<std::unique_ptr<TSolution>>;

// One print with a problem.
class TPrintsProblem {
public:
    // Keeps the print (not owned), makes the working copy and the thumbnail, and fixes which
    // kinds of solution are allowed.
    TPrintsProblem(TPrintCartItemData* cartPrint, float smallerFormatQuality);
    ~TPrintsProblem();
    TPrintsProblem(const TPrintsProblem&) = delete;
    TPrintsProblem& operator=(const TPrintsProblem&) = delete;

    // Builds, rates and sorts the solutions (sizes in mm of the cart print's product) and sets
    // the initial choices.
    void Init(double cartWidthMM, double cartHeightMM);

    bool HasRatioProblem() const;
    bool HasQualityProblem() const;
    // Each also sets the working copy's accepted mark: on for 0 and 1, off otherwise.
    void SetRatioChoice(uint8_t choice);
    void SetQualityChoice(uint8_t choice);
    uint8_t GetRatioChoice() const { return m_ratioChoice; }
    uint8_t GetQualityChoice() const { return m_qualityChoice; }

    // The solution the choices select; nullptr when there is none.
    TSolution* GetCurrentSolution() const;
    // The product of the respective solution, or nullptr (the smaller format only when it differs
    // from the cart print's product).
    TProductItem* GetSmallerFormatProduct() const;
    TProductItem* GetMatchingProduct() const;
    TProductItem* GetVariableProduct() const;
    // A new working copy and the initial choices.
    void Reset();

    TPrintCartItemData* CartPrint() const { return m_cartPrint; }
    TPrintCartItemData* WorkingCopy() const { return m_workingCopy.get(); }
    const TSolutionsList& Solutions() const { return m_solutions; }
    const QImage& Thumbnail() const { return m_thumbnail; }
    float SmallerFormatQuality() const { return m_smallerFormatQuality; }

    bool ClassicalAllowed = false;
    bool Allowed43 = false;
    bool FitInAllowed = false;
    bool VariableAllowed = false;

private:
    struct TCriteria;
    static bool Qualifies(const TSolution& solution, const TCriteria& criteria);
    TSolution* Find(const TCriteria& criteria) const;
    std::vector<TSolution*> Filter(const TCriteria& criteria) const;
    TCriteria ChoiceCriteria() const;
    void AddSolution(TProductItem* product, uint8_t fitting, float targetRatio, double w0, double h0);
    void SetInitialChoices();

    TPrintCartItemData* m_cartPrint;
    std::unique_ptr<TPrintCartItemData> m_workingCopy;
    TSolutionsList m_solutions;
    QImage m_thumbnail;
    float m_smallerFormatQuality;
    uint8_t m_ratioChoice = 0;
    uint8_t m_qualityChoice = 0;
};
using TPrintsProblemList = std::vector<std::unique_ptr<TPrintsProblem>>;

// The first solution of a list with the highest quality rating; nullptr for an empty list.
TSolution* BestQuality(const std::vector<TSolution*>& list);

// Two different problems whose best solutions are of one kind and rate alike.
bool AreSimilarProblems(const TPrintsProblem& a, const TPrintsProblem& b);
// Ratio problems plus quality problems.
int CountIssues(const TPrintsProblemList& problems);
// The problems the customer's choices accept as they are.
int CountIgnoredIssues(const TPrintsProblemList& problems);
// The debug lines of every solution of the problem, in sorted order.
QStringList WeightingDebugLines(const TPrintsProblem& problem);
// Writes them to the file, one line each with "\n"; false when the file cannot be written.
bool WriteWeightingDebugFile(const TPrintsProblem& problem, const QString& fileName);

} // namespace woc
