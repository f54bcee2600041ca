// The prints wizard's model on a small catalogue (a fixed 2:3, a fixed 3:4 and a variable-length
// format): which candidates a print gets, how they rate and sort, which solution and products
// the customer's choices select, similar problems, the issue counts and the debug lines.
#include "ui/products/prints/prints_problem.h"

#include "prints_wizard_fixture.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <numeric>

namespace woc::test {
namespace {

// "id/fitting/target" of every solution, in the list's order.
QStringList Describe(const TPrintsProblem& problem)
{
    QStringList list;
    for (const auto& s : problem.Solutions())
        list << QStringLiteral("%1/%2/%3")
                    .arg(QString::fromUtf8(s->Product()->Id))
                    .arg(int(s->Candidate->GetFittingMode()))
                    .arg(s->Candidate->TargetRatio, 0, 'f', 2);
    return list;
}

// A null product becomes "none", so a failed expectation prints a readable difference and
// dereferences nothing. The full id carries the group, as in "Prints.Pano", while Describe shows
// the bare "Pano".
QByteArray IdOf(const TProductItem* product)
{
    return product ? product->GetFullId() : QByteArray("none");
}

class PrintsProblemTest : public ::testing::Test {
protected:
    // Both settings have to be on before the problem is built, since its solutions are ready as
    // soon as Problem returns. Tests that skip this call get cut candidates for 2:3 and the
    // variable length only.
    void AllowAllKinds()
    {
        App.Settings.SetValue("printfitting_cut43_enabled", "true");
        App.Settings.SetValue("printfitting_addborders_enabled", "true");
    }
    std::unique_ptr<TPrintsProblem> Problem(TPrintCartItemData* print)
    {
        // The second argument is the quality threshold, half the wanted resolution. Init comes
        // before any read of the solutions, here and in the tests that build a problem themselves.
        // The print goes in as a plain pointer, so the tests keep it alive longer than the
        // problem.
        auto problem = std::make_unique<TPrintsProblem>(print, 0.5f);
        problem->Init(150, 100);
        return problem;
    }

    // App has to stay above Catalogue: members are built in order of declaration, and the
    // catalogue is constructed from the app.
    TWOCApp App;
    TWizardCatalogue Catalogue{App};
};

// A print is a problem if its shape or its pixel count does not suit the format, and the two are
// reported separately. The search takes its group from the start print: starting from the matte
// one finds only that print, and a null start finds nothing.
TEST_F(PrintsProblemTest, ProblemsAreThePrintsOfTheStartGroupThatDoNotSuit)
{
    TPrintCartItemData* wide = Catalogue.AddPrint("Prints.10", 4000, 3000);  // 3:4 photo on 2:3 paper
    Catalogue.AddPrint("Prints.Four", 4000, 3000);                            // suits
    TPrintCartItemData* small = Catalogue.AddPrint("Prints.10", 300, 200);    // shape suits, too few pixels
    TPrintCartItemData* matte = Catalogue.AddPrint("Matte.10", 4000, 3000);   // another group
    EXPECT_TRUE(IsPrintsProblem(*wide));
    EXPECT_TRUE(IsPrintsProblem(*small));
    // The result keeps cart order. The start print sets the group but does not move to the front,
    // so wide comes before small.
    EXPECT_EQ(FindProblemPrints(*App.Cart, small), (std::vector<TPrintCartItemData*>{wide, small}));
    EXPECT_EQ(FindProblemPrints(*App.Cart, matte), (std::vector<TPrintCartItemData*>{matte}));
    EXPECT_TRUE(FindProblemPrints(*App.Cart, nullptr).empty());

    auto wideProblem = Problem(wide);
    EXPECT_TRUE(wideProblem->HasRatioProblem());
    EXPECT_FALSE(wideProblem->HasQualityProblem());
    auto smallProblem = Problem(small);
    EXPECT_FALSE(smallProblem->HasRatioProblem());
    EXPECT_TRUE(smallProblem->HasQualityProblem());
}

TEST_F(PrintsProblemTest, CandidatesFollowTheAllowedKindsAndTheFormatShapes)
{
    struct Row {
        const char* name;
        bool cut43, borders;
        bool explicitFitting, fillIn, fitIn, classic, digital;
        QStringList expected; // in generation order
    };
    // The middle number is the fitting mode: 2 cuts, 1 adds borders, and 3 is the variable length
    // with target ratio 0.00. The last two rows set the product's own explicit flags, which
    // replace the settings in both directions. In the final row fit-in is allowed too, but without
    // the classic entry no 1.50 candidate appears, the one with borders included.
    const std::vector<Row> rows = {
        {"settings: cutting only", false, false, false, false, false, false, false,
         {"10/2/1.50", "Pano/2/1.50", "Pano/3/0.00"}},
        {"settings: every kind", true, true, false, false, false, false, false,
         {"10/2/1.50", "10/1/1.50", "Four/2/1.33", "Pano/2/1.50", "Pano/2/1.33", "Pano/1/1.50", "Pano/3/0.00"}},
        {"product: fit-in only, settings ignored", true, true, true, false, true, true, true,
         {"10/1/1.50", "Pano/1/1.50", "Pano/3/0.00"}},
        {"product: fill-in with the digital menu entry only", false, false, true, true, true, false, true,
         {"Four/2/1.33", "Pano/2/1.33", "Pano/3/0.00"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both settings and all five product flags are written in each row, because the app and
        // the catalogue live for the whole test and a leftover value would change the next row's
        // candidates.
        App.Settings.SetValue("printfitting_cut43_enabled", row.cut43 ? "true" : "false");
        App.Settings.SetValue("printfitting_addborders_enabled", row.borders ? "true" : "false");
        TProductItem* product = Catalogue.Find("Prints.10");
        product->FittingExplicit = row.explicitFitting;
        product->FillInSupport = row.fillIn;
        product->FitInSupport = row.fitIn;
        product->ClassicFormatMenuItem = row.classic;
        product->DigitalFormatMenuItem = row.digital;
        auto print = Catalogue.MakePrint("Prints.10", 4000, 3000);
        auto problem = Problem(print.get());
        EXPECT_TRUE(problem->VariableAllowed);
        QStringList generated = Describe(*problem);
        QStringList expected = row.expected;
        // Solutions come best first while the rows are written in generation order. Sorting both
        // sides limits this test to which candidates exist; their order is checked in a test of
        // its own.
        generated.sort();
        expected.sort();
        EXPECT_EQ(generated, expected);
    }
}

// This test builds its own app and catalogue because the fixture's catalogue lacks the odd format.
// With no sides there is no shape to rule a kind out, so the format gets all three fixed kinds.
TEST(PrintsProblemShapesTest, AFormatWithoutSidesTakesEveryKindAndRatesZeroNotNaN)
{
    TWOCApp app;
    TWizardCatalogue catalogue(app, kWizardCatalogueWithOdd);
    app.Settings.SetValue("printfitting_cut43_enabled", "true");
    app.Settings.SetValue("printfitting_addborders_enabled", "true");
    auto print = catalogue.MakePrint("Prints.10", 4000, 3000);
    TPrintsProblem problem(print.get(), 0.5f);
    problem.Init(150, 100);
    int odd = 0;
    for (const auto& s : problem.Solutions()) {
        // Every solution is checked, not just the odd one. A zero side can lead to 0/0, and a NaN
        // compares false with any number, which would make the order by rating meaningless.
        for (double r : {s->RatioRating, s->QualityRating, s->FormatSizeRating, s->GetOverallRating()})
            EXPECT_FALSE(std::isnan(r)) << s->Product()->Id.constData();
        if (s->Product()->Id != "Odd")
            continue;
        ++odd;
        EXPECT_EQ(s->FormatSizeRating, 0);
        EXPECT_EQ(s->RatioRating, 0); // no paper and no photo area
    }
    EXPECT_EQ(odd, 3); // 2:3 cut, 3:4 cut, borders; no variable length
}

// A hidden product beside the formats (the image DVD of the demo catalogue) is no format for a
// print: the wizard offers nothing of it, whatever its shape would allow.
TEST(PrintsProblemShapesTest, HiddenProductsAreNoCandidates)
{
    TWOCApp app;
    TWizardCatalogue catalogue(app, kWizardCatalogueWithOdd);
    app.Settings.SetValue("printfitting_cut43_enabled", "true");
    app.Settings.SetValue("printfitting_addborders_enabled", "true");
    catalogue.Find("Prints.Odd")->Hidden = true;
    auto print = catalogue.MakePrint("Prints.10", 4000, 3000);
    TPrintsProblem problem(print.get(), 0.5f);
    problem.Init(150, 100);
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(problem.Solutions().empty());
    for (const auto& s : problem.Solutions())
        EXPECT_NE(s->Product()->Id, "Odd");
}

// The overall rating is a plain weighted sum. In the second row quality 0.5 adds 0.2 and size 1
// adds 0.2 from default weights, ratio adds 0.5 and the descriptor 1, in all 1.9. So the sum is
// not scaled back to 1 when the weights exceed it, and "0,5" reads as 0.5.
TEST_F(PrintsProblemTest, OverallRatingWeighsTheFiveRatings)
{
    struct Row {
        const char* name;
        std::vector<std::pair<QByteArray, QByteArray>> settings;
        double ratio, quality, size, fit, descriptor;
        double expected;
    };
    const std::vector<Row> rows = {
        {"default weights", {}, 1, 0.5, 1, 1, 1, 0.8},
        {"weights with a decimal comma",
         {{"pwiz_ratio_rating_weight", "0,5"}, {"pwiz_printfit_rating_weight", "0.25"},
          {"pwiz_properties_descriptor_weight", "1"}},
         1, 0.5, 1, 0, 1, 0.5 + 0.2 + 0.2 + 0 + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Settings stay in the app from row to row, so the row for the default weights has to come
        // first.
        for (const auto& [key, value] : row.settings)
            App.Settings.SetValue(key, value);
        auto print = Catalogue.MakePrint("Prints.10", 4000, 3000);
        TSolution solution(*print, 0.5f);
        solution.RatioRating = row.ratio;
        solution.QualityRating = row.quality;
        solution.FormatSizeRating = row.size;
        solution.PrintFitRating = row.fit;
        solution.DescriptorRating = row.descriptor;
        EXPECT_NEAR(solution.GetOverallRating(), row.expected, 1e-9);
    }
}

// The expected values fit the difference b - a in hundredths, rounded up: 0.801 against 0.805 is
// 0.4 and gives 1, the reverse is -0.4 and gives 0, and 0.82 against 0.80 gives -2. Only a
// positive result means that b belongs before a.
TEST(PrintsSolutionOrderTest, ComparisonAndTheTolerantSort)
{
    struct Pair {
        double a, b;
        int expected;
    };
    for (const Pair& p : std::vector<Pair>{{0.805, 0.801, 0}, {0.801, 0.805, 1}, {0.82, 0.80, -2}, {0.8, 0.8, 0},
                                           {0.3, 0.1 + 0.2, 0} /* summing noise is no advantage */}) {
        SCOPED_TRACE(testing::Message() << p.a << " vs " << p.b);
        EXPECT_EQ(CompareOverallRatings(p.a, p.b), p.expected);
    }

    // 0.805 and 0.801 compare equal one way round, not the other; equals keep their order.
    struct Item {
        double rating;
        int id;
    };
    std::vector<Item> items = {{0.801, 0}, {0.805, 1}, {0.801, 2}, {0.82, 3}, {0.805, 4}, {0.80, 5}};
    // Traced: item 1 passes item 0, item 2 stays behind its equal, and item 3 goes to the front.
    // Item 4 passes 2 and 0 but stops at its equal, item 1. Item 5 stays last, as 0.80 is no
    // better than 0.801. This gives 3, 1, 4, 0, 2, 5.
    StableInsertionSort(items, [](const Item& a, const Item& b) { return CompareOverallRatings(a.rating, b.rating); });
    std::vector<int> order;
    for (const Item& item : items)
        order.push_back(item.id);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 0, 2, 5}));

    // A comparison with a cycle (rock, paper, scissors) still ends with every element once.
    std::vector<int> cycle = {0, 1, 2, 0, 1, 2, 2, 1, 0};
    // Here 1 beats 0, 2 beats 1 and 0 beats 2, so no order satisfies the comparison, and std::sort
    // would have undefined behaviour with it. Adding 3 keeps the remainder from going negative: a
    // = 2, b = 0 gives 1. Only the counts are checked, since no particular order is right.
    StableInsertionSort(cycle, [](int a, int b) { return (b - a + 3) % 3 == 1 ? 1 : 0; });
    std::vector<int> counts(3);
    for (int v : cycle)
        ++counts[size_t(v)];
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 3}));
}

// Both leading candidates cut to 4:3 and keep the whole photo, so size decides between them. The
// fixed paper rates 13300 / 15000, about 0.887, against 1 for the variable one. At a size weight
// of 0.2 that is more than two hundredths, enough for the tolerant comparison to see.
TEST_F(PrintsProblemTest, SolutionsSortBestFirstWithEqualsInGenerationOrder)
{
    AllowAllKinds();
    auto print = Catalogue.MakePrint("Prints.10", 4000, 3000);
    auto problem = Problem(print.get());
    // The 3:4 candidates lose nothing of the photo; the variable format's height equals the
    // cart print's, so it beats the smaller fixed 3:4 paper. The rest rate alike.
    EXPECT_EQ(Describe(*problem), (QStringList{"Pano/2/1.33", "Four/2/1.33", "10/2/1.50", "10/1/1.50", "Pano/2/1.50",
                                               "Pano/1/1.50", "Pano/3/0.00"}));
    const TSolution& best = *problem->Solutions().front();
    EXPECT_NEAR(best.RatioRating, 1, 0.01);
    EXPECT_EQ(best.QualityRating, 1);
    EXPECT_EQ(best.GetRatioKind(), rcMatching);
    const TSolution& cut = *problem->Solutions()[2];
    EXPECT_NEAR(cut.RatioRating, 15000.0 / 16875.0, 1e-6); // 150 x 100 of a 150 x 112.5 photo
    EXPECT_EQ(cut.GetRatioKind(), rcCrop);
    EXPECT_EQ(problem->Solutions()[3]->GetRatioKind(), rcBorders);
    EXPECT_EQ(problem->Solutions()[6]->GetRatioKind(), rcVariable);
    EXPECT_NEAR(problem->Solutions()[1]->FormatSizeRating, 133.0 * 100 / (150.0 * 100), 1e-6);
}

// A print fitted by pfoBackend starts as a crop and keeps its stored mark. An explicit fitting
// decides the mark itself: cut and borders set it, while the variable length clears even a stored
// one.
TEST_F(PrintsProblemTest, InitialChoicesFollowTheCartPrintsFitting)
{
    struct Row {
        TPrintFittingOption fitting;
        bool storedFlag;
        uint8_t choice;
        bool flag;
    };
    const std::vector<Row> rows = {
        {pfoBackend, false, rcCrop, false}, {pfoBackend, true, rcCrop, true},   // the stored mark stays
        {pfoAddBorders, false, rcBorders, true}, {pfoCut, false, rcCrop, true},
        {pfoCutPaper, true, rcVariable, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.fitting) << " stored " << row.storedFlag);
        auto print = Catalogue.MakePrint("Prints.10", 4000, 3000, row.fitting);
        print->WizardFlags[kRatioAcceptedFlag] = row.storedFlag;
        // Stored as false on purpose: the starting choice qcKeep has to set the quality mark in
        // the working copy by itself.
        print->WizardFlags[kQualityAcceptedFlag] = false;
        auto problem = Problem(print.get());
        EXPECT_EQ(problem->GetRatioChoice(), row.choice);
        EXPECT_EQ(problem->WorkingCopy()->WizardFlags[kRatioAcceptedFlag], row.flag);
        EXPECT_EQ(problem->GetQualityChoice(), qcKeep);
        EXPECT_TRUE(problem->WorkingCopy()->WizardFlags[kQualityAcceptedFlag]);
        // The cart print itself is not touched before the customer applies a choice.
        EXPECT_EQ(print->WizardFlags[kRatioAcceptedFlag], row.storedFlag);

        // Both choices are moved away from their start first, so that Reset has something to undo.
        // It has to bring back the mark in the working copy along with the ratio choice.
        problem->SetRatioChoice(rcMatching);
        problem->SetQualityChoice(qcRemove);
        problem->Reset();
        EXPECT_EQ(problem->GetRatioChoice(), row.choice);
        EXPECT_EQ(problem->WorkingCopy()->WizardFlags[kRatioAcceptedFlag], row.flag);
    }
}

TEST_F(PrintsProblemTest, ChoicesSelectSolutionAndProducts)
{
    AllowAllKinds();
    auto print = Catalogue.MakePrint("Prints.10", 4000, 3000);
    auto problem = Problem(print.get());
    struct Row {
        uint8_t ratio;
        const char* current;
        bool flag;
    };
    // Crop and borders leave the shape problem in place, so choosing them marks it as accepted. A
    // matching or variable format removes the problem, and the mark is cleared again.
    for (const Row& row : std::vector<Row>{{rcCrop, "10/2/1.50", true},
                                           {rcBorders, "10/1/1.50", true},
                                           {rcMatching, "Four/2/1.33", false}, // fixed widths only
                                           {rcVariable, "Pano/3/0.00", false}}) {
        SCOPED_TRACE(int(row.ratio));
        problem->SetRatioChoice(row.ratio);
        EXPECT_EQ(problem->WorkingCopy()->WizardFlags[kRatioAcceptedFlag], row.flag);
        TSolution* current = problem->GetCurrentSolution();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(QStringLiteral("%1/%2/%3")
                      .arg(QString::fromUtf8(current->Product()->Id))
                      .arg(int(current->Candidate->GetFittingMode()))
                      .arg(current->Candidate->TargetRatio, 0, 'f', 2),
                  QString::fromLatin1(row.current));
    }
    // The matching product is not limited to fixed widths: it is the panorama, whose 4:3 cut leads
    // the list, while the current solution for rcMatching was the fixed "Four". The loop ended on
    // rcVariable, so the lookup does not depend on the ratio choice being rcMatching.
    EXPECT_EQ(IdOf(problem->GetMatchingProduct()), "Prints.Pano");
    EXPECT_EQ(IdOf(problem->GetVariableProduct()), "Prints.Pano");
    problem->SetRatioChoice(rcCrop);
    // The best cut is the print's own format: no smaller format to offer.
    EXPECT_EQ(problem->GetSmallerFormatProduct(), nullptr);
}

TEST_F(PrintsProblemTest, MatchingChoiceWithoutMatchFallsBackToTheBestFixedCut)
{
    // Cutting only: no candidate keeps the whole 3:4 photo.
    auto print = Catalogue.MakePrint("Prints.10", 4000, 3000);
    auto problem = Problem(print.get());
    // The two lookups differ when nothing matches: the product is null, so there is no matching
    // format to name, but the current solution still falls back to a usable one.
    EXPECT_EQ(problem->GetMatchingProduct(), nullptr);
    problem->SetRatioChoice(rcMatching);
    TSolution* current = problem->GetCurrentSolution();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(IdOf(current->Product()), "Prints.10"); // the panorama's cut has variable length
    EXPECT_EQ(current->Candidate->GetFittingMode(), pfoCut);
}

// The print's own format is the panorama, so the best cut, "Prints.10", is a different product and
// can be offered as the smaller format. It is offered although its quality stays below the
// threshold too.
TEST_F(PrintsProblemTest, SmallerFormatForALowResolutionPrint)
{
    AllowAllKinds();
    auto print = Catalogue.MakePrint("Prints.Pano", 400, 300, pfoCutPaper);
    auto problem = Problem(print.get());
    ASSERT_TRUE(problem->HasQualityProblem());
    problem->SetQualityChoice(qcSmaller);
    // No candidate reaches half the resolution: the best quality of the ratio choice's cuts.
    problem->SetRatioChoice(rcCrop);
    TSolution* current = problem->GetCurrentSolution();
    ASSERT_NE(current, nullptr);
    EXPECT_LT(current->QualityRating, 0.5);
    EXPECT_FALSE(current->IsQualitySufficient());
    EXPECT_EQ(IdOf(problem->GetSmallerFormatProduct()), "Prints.10");
}

TEST_F(PrintsProblemTest, QualityAtTheThresholdIsSufficient)
{
    auto print = Catalogue.MakePrint("Prints.10", 4000, 3000);
    struct Row {
        float threshold;
        double quality;
        bool sufficient;
    };
    for (const Row& row : std::vector<Row>{{0.5f, 0.5, true}, {0.5f, 0.49, false}, {0.5f, 0.51, true},
                                           {0.3f, 0.3, true}, {0.3f, 0.29, false}}) {
        SCOPED_TRACE(testing::Message() << row.threshold << " " << row.quality);
        TSolution solution(*print, row.threshold);
        solution.QualityRating = row.quality;
        EXPECT_EQ(solution.IsQualitySufficient(), row.sufficient);
    }
}

TEST_F(PrintsProblemTest, SimilarProblemsAndTheIssueCounts)
{
    AllowAllKinds();
    TPrintCartItemData* first = Catalogue.AddPrint("Prints.10", 4000, 3000, pfoCut, QStringLiteral("/p/1.jpg"));
    TPrintCartItemData* second = Catalogue.AddPrint("Prints.10", 4000, 3000, pfoCut, QStringLiteral("/p/2.jpg"));
    TPrintCartItemData* small = Catalogue.AddPrint("Prints.10", 400, 300, pfoCut, QStringLiteral("/p/3.jpg"));
    TPrintsProblemList problems;
    for (TPrintCartItemData* print : {first, second, small})
        problems.push_back(Problem(print));
    EXPECT_TRUE(AreSimilarProblems(*problems[0], *problems[1]));
    // A problem is not similar to itself, so a search through the whole list for similar ones does
    // not return the problem it started from.
    EXPECT_FALSE(AreSimilarProblems(*problems[0], *problems[0]));
    EXPECT_FALSE(AreSimilarProblems(*problems[0], *problems[2])); // quality differs

    // The first two prints have the wrong shape only; the third has that and too few pixels.
    EXPECT_EQ(CountIssues(problems), 1 + 1 + 2);
    struct Row {
        const char* name;
        uint8_t ratio0, ratio2, quality2;
        int ignored;
    };
    // The second print is never changed and adds 1 to each row as an accepted crop. At the start
    // the third adds 2, for its crop and its kept quality, making 4. With everything else changed
    // only the second print's 1 is left. In the last row borders on the first print count, and
    // qcSmaller still counts on the third, making 3.
    for (const Row& row : std::vector<Row>{{"as they start", rcCrop, rcCrop, qcKeep, 4},
                                           {"everything changed", rcMatching, rcVariable, qcRemove, 1},
                                           {"borders and smaller", rcBorders, rcMatching, qcSmaller, 3}}) {
        SCOPED_TRACE(row.name);
        problems[0]->SetRatioChoice(row.ratio0);
        problems[2]->SetRatioChoice(row.ratio2);
        problems[2]->SetQualityChoice(row.quality2);
        EXPECT_EQ(CountIgnoredIssues(problems), row.ignored);
    }
}

// Both Qt's default locale and the C library's number format are switched to German, since either
// could put a decimal comma into the lines.
TEST_F(PrintsProblemTest, DebugLinesUseTwoDecimalsWithAPointUnderAnyLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The name is copied into a string because a later setlocale call may overwrite the buffer
    // behind the returned pointer.
    const std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // where the system has it
    App.Settings.SetValue("printfitting_cut43_enabled", "true");
    auto print = Catalogue.MakePrint("Prints.10", 4000, 3000);
    Catalogue.Find("Prints.10")->PropertiesDescriptor = "glossy";
    auto problem = Problem(print.get());
    const QStringList lines = WeightingDebugLines(*problem);
    // Both locales are restored before the first ASSERT, which leaves the test at once on failure
    // and would otherwise pass the German formats on to later tests in the same process.
    QLocale::setDefault(before);
    std::setlocale(LC_NUMERIC, cBefore.c_str());

    // Each solution takes three lines: a heading, the format with its sizes, and the ratings. That
    // is why the second solution starts at index 3.
    ASSERT_EQ(lines.size(), 3 * int(problem->Solutions().size()));
    EXPECT_EQ(lines[0], QStringLiteral("Solution 0:"));
    // The paper width follows from the photo's shape: 100 mm of height times 4000 / 3000 gives
    // 133.33.
    EXPECT_EQ(lines[1], QStringLiteral("Format=Prints.Pano Ratio=1.33 PrintFitting=pfoCut ImageWidthPx=4000 "
                                       "ImageHeightPx=3000 PaperWidthMM=133.33 PaperHeightMM=100.00"));
    // The descriptor was set on "Prints.10" only, so the panorama rates 0.00 for it. The overall
    // rating still reaches 1.00, because the other four ratings are full and carry the default
    // weights.
    EXPECT_EQ(lines[2], QStringLiteral("FormatSizeRating=1.00 QualityRating=1.00 RatioRating=1.00 PrintFitrating=1.00 "
                                       "PropertiesDescriptorRating=0.00 OverallRating=1.00"));
    EXPECT_EQ(lines[3], QStringLiteral("Solution 1:"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("weights.txt"));
    ASSERT_TRUE(WriteWeightingDebugFile(*problem, file));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the bytes are compared as written: UTF-8, a bare
    // line feed after each line and one after the last.
    EXPECT_EQ(in.readAll(), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // A directory that does not exist is not created; the writer reports failure through its
    // return value.
    EXPECT_FALSE(WriteWeightingDebugFile(*problem, dir.filePath(QStringLiteral("missing/weights.txt"))));
}

} // namespace
} // namespace woc::test
