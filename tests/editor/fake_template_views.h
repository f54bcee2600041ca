#pragma once
// The photo book page's template views as the editor tests stand them in: what the controller
// shows is kept and written into a call list (the test's own, to see the order among its other
// records; with `Only` given, just those calls), and the selection is what the test puts into the
// public fields. Selecting a cover colour makes it the selection, as the page's view does.

#include "editor/photobook/template_views.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace woc::test {

class TFakeTemplateViews : public IEditorTemplateViews {
    QStringList m_own;

public:
    explicit TFakeTemplateViews(QStringList* calls = nullptr) : Calls(calls != nullptr ? *calls : m_own) {}

    void ShowLayouts(const std::vector<TPrintDef*>& layouts) override
    {
        ShownLayouts.emplace_back(layouts.begin(), layouts.end());
        Record(QStringLiteral("layouts %1").arg(layouts.size()));
    }
    void ShowCoverLayouts(const std::vector<std::unique_ptr<TPageDef>>& covers) override
    {
        Record(QStringLiteral("cover layouts %1").arg(covers.size()));
    }
    void ShowCoverColors(const std::vector<std::unique_ptr<TPageDef>>& covers) override
    {
        Record(QStringLiteral("colours %1").arg(covers.size()));
    }
    void ShowDecoPreviews(const std::vector<TPageDef*>& pages) override
    {
        DecoPreviews = pages;
        ++DecoFills;
        Record(QStringLiteral("decos %1").arg(pages.size()));
    }
    void ShowBackgrounds(const QStringList& files, int cellWidth, int cellHeight) override
    {
        Backgrounds = files;
        CellSize = QSize(cellWidth, cellHeight);
        Record(QStringLiteral("backgrounds %1").arg(files.size()));
    }
    void FillActivatedViews(bool multiSelect) override { Record(QStringLiteral("views %1").arg(multiSelect ? 1 : 0)); }
    void ClearViewImages() override { Record(QStringLiteral("clear views")); }

    const TPictureMask* SelectedDeco() const override { return Deco; }
    int SelectedCoverColor() const override { return CoverColor; }
    std::vector<TPrintDef*> SelectedLayouts() const override { return Layouts; }
    std::vector<TPageDef*> SelectedCoverLayouts() const override { return CoverLayouts; }
    QStringList SelectedBackgroundFiles() const override { return BackgroundFiles; }
    void SelectCoverColor(int index) override
    {
        CoverColor = index;
        Record(QStringLiteral("select colour %1").arg(index));
    }
    void SelectLayout(int index) override { LayoutSelections.push_back(index); }
    void SelectCoverLayout(int index) override { CoverLayoutSelections.push_back(index); }

    int Count(const QString& call) const { return int(Calls.count(call)); }

    QStringList& Calls;
    QStringList Only;
    // The selection the controller finds.
    const TPictureMask* Deco = nullptr;
    int CoverColor = -1;
    std::vector<TPrintDef*> Layouts;
    std::vector<TPageDef*> CoverLayouts;
    QStringList BackgroundFiles;
    // What the controller showed last (every layout list in order).
    std::vector<std::vector<const TPrintDef*>> ShownLayouts;
    std::vector<TPageDef*> DecoPreviews;
    int DecoFills = 0;
    QStringList Backgrounds;
    QSize CellSize;
    // The layout and cover layout entries the controller selected, in order.
    std::vector<int> LayoutSelections;
    std::vector<int> CoverLayoutSelections;

private:
    void Record(const QString& call)
    {
        if (Only.isEmpty() || Only.contains(call))
            Calls << call;
    }
};

} // namespace woc::test
