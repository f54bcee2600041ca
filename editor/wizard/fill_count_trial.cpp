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
        for (int p = 0; p < book.Pages.Count(); ++p) {
            const TPageDef* page = book.Pages.GetItem(p);
            for (int a = 0; page && a < page->PrintDefs.Count(); ++a) {
                if (p >= options.FirstPageIndex)
                    m_run.push_back(page->PrintDefs.GetItem(a));
                else
                    ++m_outside;
            }
        }
    }

    int RunAreaCount() const override { return int(m_run.size()); }
    int AreasOutsideRun() const override { return m_outside; }
    bool RunEndsTheBook() const override { return true; }
    // The trial book was sized for the format's largest size before it was copied.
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
    void Progress(int, int, int, bool) override
    {
        if (m_aborted())
            throw TTrialAborted();
    }
    void PostProgress(int) override {}

private:
    TPhotoBookDef& m_book;
    const TTrialOptions& m_options;
    const std::function<bool()>& m_aborted;
    std::vector<TPrintDef*> m_run;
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
        if (!copy || count == 0)
            return 0;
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
        TOstrevoArranger arranger(run, std::max(1, options.MinPictures),
                                  std::max(std::max(1, options.MinPictures), options.MaxPictures));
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
        filled = run.RunAreaCount() > 0 && arranger.Result.Count() >= run.RunAreaCount();
        return std::max(0, count - placed);
    };
}

} // namespace woc
