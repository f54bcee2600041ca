#include "editor/wizard/fill_count_trial.h"

#include "editor/commands/auto_layout_command.h"
#include "editor/photobook/ostrevo_arrangement.h"
#include "editor/photobook/photobook_editor.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/photo_clustering.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace woc {

namespace {

// Thrown through the arrangement when a newer request overtook the pass.
struct TTrialAborted {};

class TTrialRun : public IArrangementTarget {
public:
    TTrialRun(TPhotoBookDef& book, const TTrialOptions& options, const std::function<bool()>& aborted)
        : m_book(book), m_options(options), m_aborted(aborted)
    {
        const auto addPage = [this](const TPageDef* page) {
            m_pagePrints.push_back(page->PrintDefs.Count());
            for (int a = 0; a < page->PrintDefs.Count(); ++a) {
                m_run.push_back(page->PrintDefs.GetItem(a));
                m_runPage.push_back(int(m_pagePrints.size()) - 1);
            }
        };
        for (int p = 0; p < book.Pages.Count(); ++p) {
            const TPageDef* page = book.Pages.GetItem(p);
            if (!page)
                continue;
            if (p >= options.FirstPageIndex)
                addPage(page);
            else
                m_outside += page->PrintDefs.Count();
        }
        m_bookAreas = int(m_run.size());
        // The book counts as sized for the format's largest size: the pages it lacks for that
        // are counted like its last inner page (the last page may be the back cover's inside).
        if (options.MaxPageCount > 0 && book.Pages.Count() > options.FirstPageIndex) {
            const int last = book.Pages.Count() - 1;
            const TPageDef* pattern = book.Pages.GetItem(last - 1 >= options.FirstPageIndex ? last - 1 : last);
            const int entries = book.PageCountToEntryCount(options.MaxPageCount);
            for (int p = book.Pages.Count(); p < entries && pattern && pattern->PrintDefs.Count() > 0; ++p)
                addPage(pattern);
        }
    }

    int RunAreaCount() const override { return int(m_run.size()); }
    // The run's print areas of the book as it is (without the pages counted for the largest size).
    int BookAreaCount() const { return m_bookAreas; }
    int AreasOutsideRun() const override { return m_outside; }
    bool RunEndsTheBook() const override { return true; }
    // The run already spans the format's largest size.
    int GrowBook() override { return 0; }
    int SidesOf(int areas) const override
    {
        int sides = 0;
        for (int i = 0; i < areas; ++i)
            sides += i < int(m_run.size()) && m_run[size_t(i)]->IsDoublePage() ? 2 : 1;
        return sides;
    }
    bool ScorePage(const TPhotoFileListEx& photos, float& score) override
    {
        if (m_aborted())
            throw TTrialAborted();
        if (m_options.ScorePage)
            return m_options.ScorePage(photos.Count(), score);
        if (!m_scratch && !m_run.empty()) {
            TPrintDef* first = m_run.front();
            std::unique_ptr<TSizeDef> copy = first->Create(first->GetPageDef());
            m_scratch.reset(static_cast<TPrintDef*>(copy.release()));
            m_scratch->Assign(first, 3);
            m_scratch->ClearPictureDefs(false);
            m_scratch->ClearLabelDefs();
        }
        if (!m_scratch)
            return false;
        TPhotoFileList list;
        list.Assign(photos);
        TLayoutOutcome outcome;
        if (!LayoutPrintAreaCalculateOnly(&list, m_scratch.get(), TLayoutPreferences(), false, true, outcome,
                                          TLayoutParamBlocks{}, m_book.LayoutDatabasePath))
            return false;
        score = float(outcome.ResultValue);
        return true;
    }
    std::vector<std::pair<int, int>> BookSizes() const override { return {}; }
    void Progress(int done, int expected, int unplaced, bool final) override
    {
        if (m_aborted())
            throw TTrialAborted();
        if (m_options.Progress)
            m_options.Progress(Shown(done), Shown(expected), unplaced, final);
    }
    // The pages the wizard shows for the run's first print areas covering `sides` page sides.
    int Shown(int sides) const
    {
        int areas = 0;
        while (areas < int(m_run.size()) && SidesOf(areas) < sides)
            ++areas;
        std::vector<int> printCounts;
        int lastPage = -1;
        for (int i = 0; i < areas; ++i)
            if (m_runPage[size_t(i)] != lastPage) {
                lastPage = m_runPage[size_t(i)];
                printCounts.push_back(m_pagePrints[size_t(lastPage)]);
            }
        return ShownPageCount(areas, m_options.FirstPageIndex, m_book.SinglePrintDef, printCounts);
    }
    void PostProgress(int) override {}

private:
    TPhotoBookDef& m_book;
    const TTrialOptions& m_options;
    const std::function<bool()>& m_aborted;
    std::vector<TPrintDef*> m_run;
    std::vector<int> m_runPage; // per print area of the run: its page among m_pagePrints
    std::vector<int> m_pagePrints; // per page of the run: its print areas
    int m_bookAreas = 0;
    int m_outside = 0;
    std::unique_ptr<TPrintDef> m_scratch;
};

} // namespace

TComputeFillCountThread::TPass MakeTrialPass(const TPhotoBookBase& editor, const TTrialOptions& options)
{
    std::shared_ptr<TPhotoBookDef> copy;
    if (const TPhotoBookDef* book = editor.GetPhotoBookDef()) {
        copy = std::make_shared<TPhotoBookDef>();
        copy->Assign(book, 3);
        copy->LayoutDatabasePath = book->LayoutDatabasePath;
    }
    return [copy, options](const TWizardPhotoList& list, const std::function<bool()>& aborted, bool& filled) -> int {
        filled = false;
        TPhotoFileListEx photos(options.MetaData);
        for (const TWizardPhoto& photo : list)
            if (!photo.Name.isEmpty())
                photos.AddFile(photo.Name);
        const int count = photos.Count();
        if (!copy || count == 0) {
            if (options.Progress && !aborted())
                options.Progress(0, 0, 0, true);
            return 0;
        }
        int minimum = options.MinPictures;
        int maximum = options.MaxPictures;
        if (options.PhotoSize) {
            try {
                copy->EstimatePicturesPerPage(options.PhotoSize->load(), minimum, maximum);
            } catch (const std::exception&) {
                // A page without measures: the given range stands.
                minimum = options.MinPictures;
                maximum = options.MaxPictures;
            }
        }
        TPhotoFileListEx clustered(nullptr);
        {
            // The wizard's order stands: no sorting by date.
            TOstrevoClustering clustering(photos, 0, false, 1.0L, 0);
            clustered.CopyFrom(*clustering.Execute());
        }
        for (int i = 0; i < clustered.Count(); ++i) {
            TPhotoFileDataEx* entry = clustered.GetItem(i);
            entry->ListIndex = i;
            if (!std::isfinite(double(entry->GapRatio)))
                entry->GapRatio = 0;
        }
        TTrialRun run(*copy, options, aborted);
        // The gauge reads "calculating" until the pass is done.
        if (options.Progress && !aborted())
            options.Progress(run.Shown(0), run.Shown(0), -1, false);
        TOstrevoArranger arranger(run, std::max(1, minimum), std::max(std::max(1, minimum), maximum));
        try {
            arranger.Arrange(clustered, false, count);
        } catch (const TTrialAborted&) {
            return count; // overtaken: the count is not published
        } catch (const std::exception&) {
            return count; // the photos cannot be arranged: none finds a place
        }
        int placed = 0;
        const int pages = std::min(arranger.Result.Count(), run.RunAreaCount());
        for (int k = 0; k < pages; ++k)
            placed += arranger.Result.Item(k)->Count();
        // Filled: the photos take every page of the book as it is now.
        filled = run.BookAreaCount() > 0 && arranger.Result.Count() >= run.BookAreaCount();
        return std::max(0, count - placed);
    };
}

} // namespace woc
