#include "editor_sweep.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/cart/document_files.h"
#include "app/core/woc_app.h"
#include "common/hang_guard.h"
#include "common/test_util.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "browser/folders/ec_image_view.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "ui/products/photobook/frame_photobook.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include <cmath>
#include <csignal>
#include <cstdio>

#include <iostream>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace woc::test {

namespace {

// ---- What the sweep does not drive, and why ----

struct TNotDriven {
    const char* Key;    // an action's object name, or the object name of a menu entry
    const char* Reason;
};

// Steps whose undo the sweep does not check: after one the document is opened again instead of
// undone. Free and fixed layout are undo steps with a test of their own (the redo gives the pages
// the flags the step set), but each lays out every page anew: their undo and redo at every place
// took minutes of a document's sweep under the sanitizers.
const TNotDriven kNotUndoable[] = {
    {"ActionLayoutFree", "switches every page between free and fixed layout; its undo is tested on its own"},
    {"ActionLayoutFixed", "the same handler as ActionLayoutFree"},
};

// Steps the sweep leaves out, each with its reason.
const TNotDriven kNotDriven[] = {
    {"ActionINTERNALQSRenderToBitmap", "a debug-mode render of the page into JPEG files chosen in a file dialog; it "
                                       "changes nothing in the document"},
};

// TEMPORARY: faults the sweep found that are not mended yet. The step is left out at that
// document (the suite's name) and the fault printed; each entry goes when its fault is mended.
struct TOpenFault {
    const char* Suite;
    const char* Key;
    const char* Fault;
};
const std::vector<TOpenFault> kOpenFaults = {};

// ---- The step under way, told when the process dies in it (a crash ends the test without its
// failure messages) ----

std::string& CurrentStep()
{
    static std::string step;
    return step;
}

void TellCurrentStep()
{
    if (!CurrentStep().empty())
        std::fprintf(stderr, "\nThe editor sweep died in: %s\n", CurrentStep().c_str());
}

// A hang ends the test by its guard's abort: the step under way is told then too.
void TellCurrentStepOnAbort(int signal)
{
    TellCurrentStep();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class TCurrentStep {
public:
    explicit TCurrentStep(const std::string& step) : m_outer(CurrentStep()) { CurrentStep() = step; }
    ~TCurrentStep() { CurrentStep() = m_outer; }
    TCurrentStep(const TCurrentStep&) = delete;
    TCurrentStep& operator=(const TCurrentStep&) = delete;

private:
    std::string m_outer;
};

// ---- Where the time goes (printed at the end of a pass) ----

struct TSweepClock {
    qint64 Steps = 0, Checks = 0;
    qint64 RunMs = 0, XmlMs = 0, InvariantMs = 0, UndoMs = 0, PlacesMs = 0;
    std::multimap<qint64, std::string> Slowest;
};
TSweepClock& Clock()
{
    static TSweepClock clock;
    return clock;
}
class TTimed {
public:
    explicit TTimed(qint64& total) : m_total(total) { m_timer.start(); }
    ~TTimed() { m_total += m_timer.elapsed(); }
    TTimed(const TTimed&) = delete;
    TTimed& operator=(const TTimed&) = delete;

private:
    qint64& m_total;
    QElapsedTimer m_timer;
};

// ---- Failures the handlers log (none may cross the event dispatch, so they are only logged) ----

QStringList& LoggedFailures()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler g_previousHandler = nullptr;

void CatchLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (context.category != nullptr && qstrcmp(context.category, "woc.debugoutput") == 0) {
        // "<what> failed: <reason>" and "Editor action <name>: <reason>" are the guards' lines.
        if (text.contains(QLatin1String(" failed: ")) || text.contains(QLatin1String("Editor action ")))
            LoggedFailures() << text;
        return;
    }
    if (g_previousHandler != nullptr)
        g_previousHandler(type, context, text);
}

// The first line where the two texts differ, with its neighbours, for a failure message.
std::string FirstDifference(const QByteArray& expected, const QByteArray& actual)
{
    const QList<QByteArray> a = expected.split('\n');
    const QList<QByteArray> b = actual.split('\n');
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    std::string text = "first difference at line " + std::to_string(i + 1) + ":\n";
    for (qsizetype k = std::max<qsizetype>(0, i - 2); k < std::min(i + 3, std::max(a.size(), b.size())); ++k) {
        if (k < a.size())
            text += "  was: " + a[k].trimmed().left(300).toStdString() + "\n";
        if (k < b.size())
            text += "  now: " + b[k].trimmed().left(300).toStdString() + "\n";
    }
    return text;
}

// The document as its file holds it: written for a picture folder (so that what a file leaves
// out is left out here), without copying a picture there.
// The file writes every measure with two decimals, and a photo placed by its fit mode is placed
// again when it is read: a measure may come back one hundredth of a millimetre off. Equal but for
// such measures (and nothing else).
bool SameUpToLastDigit(const QByteArray& expected, const QByteArray& actual)
{
    if (expected == actual)
        return true;
    const QList<QByteArray> a = expected.split('\n');
    const QList<QByteArray> b = actual.split('\n');
    if (a.size() != b.size())
        return false;
    static const QRegularExpression attribute(QStringLiteral("([\\w:]+)=\"([^\"]*)\""));
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        const QString left = QString::fromUtf8(a[i]);
        const QString right = QString::fromUtf8(b[i]);
        QString leftShape = left, rightShape = right;
        leftShape.replace(attribute, QStringLiteral("\\1=#"));
        rightShape.replace(attribute, QStringLiteral("\\1=#"));
        if (leftShape != rightShape)
            return false;
        auto l = attribute.globalMatch(left);
        auto r = attribute.globalMatch(right);
        while (l.hasNext() && r.hasNext()) {
            const QString x = l.next().captured(2);
            const QString y = r.next().captured(2);
            if (x == y)
                continue;
            bool okX = false, okY = false;
            const double dx = x.toDouble(&okX);
            const double dy = y.toDouble(&okY);
            if (!okX || !okY || std::abs(dx - dy) > 0.0101)
                return false;
        }
    }
    return true;
}

// What the program gives a document again when it opens it, and a copy read back here without its
// product and files lacks: the styles a vector graphic's elements take from the drawing style its
// product names (written for the lab's renderer), and the pixel sizes of the photos.
void RemoveWhatOpeningRestores(const TXMLNode& node, bool inGraphic)
{
    for (const TXMLNode& child : node.ChildNodes()) {
        if (!child.IsElement())
            continue;
        const QByteArray name = child.NodeName();
        // A photo's pixel size is taken from its file when the program opens the document (the
        // copy read back here looks at no file).
        if (name == "file") {
            TXMLNode(child).RemoveAttribute("width");
            TXMLNode(child).RemoveAttribute("height");
        }
        if (inGraphic && name.endsWith("_style")) {
            TXMLNode(node).RemoveChild(child);
            continue;
        }
        // A text's font for the lab is its style's; without one it names none.
        if (inGraphic) {
            TXMLNode(child).RemoveAttribute("pdf_fontname");
            TXMLNode(child).RemoveAttribute("pdf_fontsize");
        }
        RemoveWhatOpeningRestores(child, inGraphic || name == "vector_graphic");
    }
}

QByteArray CanonicalXml(TMultiPageDef& document, bool withDrawingStyles = true)
{
    static const QString folder = QDir::temp().filePath(QStringLiteral("woc-editor-sweep-pictures"));
    TXMLDocument xml;
    const TXMLNode root = xml.AddChild("product_def");
    TSaveParams params;
    params.PictureFolder = folder;
    document.SaveTo(root, params);
    if (!withDrawingStyles)
        RemoveWhatOpeningRestores(root, false);
    RemoveEmptyXMLNodes(root);
    // A step redone makes its work photo anew (a rotated copy): under another unique name.
    static const QRegularExpression unique(QStringLiteral("\\{[0-9A-Fa-f-]{36}\\}"));
    QByteArray text = xml.Save(true);
    if (!text.contains('{'))
        return text;
    return QString::fromUtf8(text).replace(unique, QStringLiteral("{work photo}")).toUtf8();
}

// The action behind a menu entry: the designer's merged menus hold copies named as the action.
QAction* FindEntry(QMenu* menu, const QString& name)
{
    for (QAction* action : menu->actions()) {
        if (action->objectName() == name && action->isVisible())
            return action;
    }
    return nullptr;
}

void CollectEntries(QMenu* menu, const QStringList& path, std::vector<QStringList>& entries)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled() || action->objectName().isEmpty())
            continue;
        const QStringList here = path + QStringList{action->objectName()};
        if (QMenu* sub = action->menu())
            CollectEntries(sub, here, entries);
        else
            entries.push_back(here);
    }
}

// A click on the entry, as the customer's mouse gives it.
void ClickEntry(QMenu* menu, QAction* action)
{
    const QRect box = menu->actionGeometry(action);
    QTest::mouseMove(menu, box.center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, box.center());
}

// The pages whose places the sweep gathers: all in the wide run; in CI the cover and the first
// pages, one from the middle and the last two (where the page count's limits and the cover's
// links bite), so that a long book costs no more than a short one.
std::vector<int> SweptPages(int count, bool wide)
{
    std::vector<int> pages;
    for (int page = 0; page < count; ++page) {
        if (wide || page < 2 || page == count / 2 || page >= count - 2)
            pages.push_back(page);
    }
    return pages;
}

} // namespace

// ---- Targets and steps ----

std::string TSweepTarget::Describe() const
{
    std::string text = "page " + std::to_string(Page) + ", ";
    switch (Kind) {
    case Element: {
        static const char* const kinds[] = {"text", "picture frame", "vector panel"};
        text += std::string(kinds[ElementKind < 3 ? ElementKind : 0]) + " " + std::to_string(ElementIndex) + " of print area " +
                std::to_string(Print);
        break;
    }
    case EmptySpot:
        text += "an empty spot of print area " + std::to_string(Print);
        break;
    case PageArea:
        text += "the page area around the print areas";
        break;
    case Strip:
        text += "its thumb in the page strip";
        break;
    }
    return text;
}

std::string TSweepStep::Describe() const
{
    std::string text = Action.isEmpty() ? "menu entry " + MenuPath.join(QStringLiteral(" > ")).toStdString()
                                        : "action " + Action.toStdString();
    text += " at " + Target.Describe();
    if (Answer > 0)
        text += ", questions answered with button " + std::to_string(Answer + 1);
    return text;
}

TSweepSettings TSweepSettings::FromEnvironment(std::vector<uint32_t> ciSeeds, int ciSteps)
{
    TSweepSettings settings;
    settings.Wide = qEnvironmentVariableIntValue("WOC_EDITOR_SWEEP_WIDE") != 0;
    settings.Steps = ciSteps;
    settings.Seeds = std::move(ciSeeds);
    bool ok = false;
    const int steps = qEnvironmentVariableIntValue("WOC_EDITOR_SWEEP_STEPS", &ok);
    if (ok && steps > 0)
        settings.Steps = steps;
    const int seeds = qEnvironmentVariableIntValue("WOC_EDITOR_SWEEP_SEEDS", &ok);
    if (ok && seeds > 0) {
        const uint32_t first = settings.Seeds.empty() ? 1 : settings.Seeds.front();
        settings.Seeds.clear();
        for (int i = 0; i < seeds; ++i)
            settings.Seeds.push_back(first + uint32_t(i));
    }
    if (qEnvironmentVariableIsSet("WOC_EDITOR_SWEEP_SEED"))
        settings.Seeds = {uint32_t(qEnvironmentVariable("WOC_EDITOR_SWEEP_SEED").toULong())};
    return settings;
}

// ---- The sweep ----

TEditorSweep::TEditorSweep(TWOCApp& app, TFramePhotoBook& page, std::function<void()> reopen,
                           std::vector<TAskedDialog>& outerAsked)
    : m_app(app), m_page(page), m_reopen(std::move(reopen)), m_outerAsked(outerAsked)
{
    LoggedFailures().clear();
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(&TellCurrentStep);
#endif
    std::signal(SIGABRT, &TellCurrentStepOnAbort);
    QLoggingCategory::setFilterRules(QStringLiteral("woc.debugoutput.debug=true"));
    g_previousHandler = qInstallMessageHandler(&CatchLog);
    // Each question is answered with the button the running step names.
    InstallChoosingDialogs(m_app, m_asked, [this](const TAskedDialog& dialog) {
        const std::vector<int> offered = OfferedAnswers(dialog);
        if (offered.empty())
            return 1;
        return offered[size_t(std::min<int>(m_answer, int(offered.size()) - 1))];
    });
    m_initialPages = Editor().FDocument ? Editor().FDocument->Pages.Count() : 0;
    BrowsePages();
}

TEditorSweep::~TEditorSweep()
{
    CloseMenus();
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    std::signal(SIGABRT, SIG_DFL);
    QLoggingCategory::setFilterRules(QString());
    // Not into this sweep's list: the next document opened asks its questions after it is gone.
    InstallScriptedDialogs(m_app, m_outerAsked, {1});
}

TPhotoBookBase& TEditorSweep::Editor() const
{
    return *m_page.Editor();
}

int TEditorSweep::PageCount() const
{
    return Editor().FDocument ? Editor().FDocument->Pages.Count() : 0;
}

void TEditorSweep::Reopen()
{
    CloseMenus();
    m_reopen();
    m_initialPages = PageCount();
    BrowsePages();
}

void TEditorSweep::BrowsePages()
{
    // A page shown for the first time takes its layout mode from its template (the designer
    // sets its collage flag): every page is looked at once before the document is compared.
    for (int page = 0; page < PageCount(); ++page)
        ShowPage(page);
    ShowPage(0);
}

bool TEditorSweep::ShowPage(int index)
{
    TAreaThumbView* strip = m_page.PageThumbView;
    if (strip == nullptr || index < 0 || index >= strip->count())
        return false;
    QListWidgetItem* item = strip->item(index);
    strip->scrollToItem(item);
    const QRect box = strip->visualItemRect(item);
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, box.center());
    QCoreApplication::processEvents();
    return Editor().GetCurrentPageIndex() == index;
}

std::optional<TEditorSweep::TPlace> TEditorSweep::PlaceOf(const TSweepTarget& target)
{
    TProductDesigner* designer = m_page.ProductDesigner;
    if (target.Kind == TSweepTarget::Strip) {
        TAreaThumbView* strip = m_page.PageThumbView;
        if (strip == nullptr || target.Page >= strip->count())
            return std::nullopt;
        strip->scrollToItem(strip->item(target.Page));
        return TPlace{strip->viewport(), strip->visualItemRect(strip->item(target.Page)).center()};
    }
    if (designer == nullptr || designer->isHidden() || designer->GetPageArea() == nullptr)
        return std::nullopt;
    TPageArea* pageArea = designer->GetPageArea();
    const auto& prints = pageArea->PrintAreas();
    if (target.Kind == TSweepTarget::PageArea) {
        const QRect all = pageArea->rect();
        for (int y = 1; y < 16; ++y) {
            for (int x = 1; x < 16; ++x) {
                const QPoint at(all.left() + all.width() * x / 16, all.top() + all.height() * y / 16);
                bool inPrint = false;
                for (const auto& print : prints)
                    inPrint = inPrint || print->geometry().contains(at);
                if (!inPrint)
                    return TPlace{pageArea, at};
            }
        }
        return std::nullopt;
    }
    if (target.Print < 0 || target.Print >= int(prints.size()))
        return std::nullopt;
    TPrintArea* print = prints[size_t(target.Print)].get();
    if (target.Kind == TSweepTarget::EmptySpot) {
        const QRect all = print->rect();
        for (int y = 1; y < 16; ++y) {
            for (int x = 1; x < 16; ++x) {
                const QPoint at(all.left() + all.width() * x / 16, all.top() + all.height() * y / 16);
                if (print->GraphicChildAt(at) == nullptr && print->GraphicFrameAt(at) == nullptr)
                    return TPlace{print, at};
            }
        }
        return std::nullopt;
    }
    TGraphicArea* area = nullptr;
    if (target.ElementKind == 1 && target.ElementIndex < int(print->PictureAreas().size()))
        area = print->PictureAreas()[size_t(target.ElementIndex)].get();
    else if (target.ElementKind == 0 && target.ElementIndex < int(print->LabelAreas().size()))
        area = print->LabelAreas()[size_t(target.ElementIndex)].get();
    else if (target.ElementKind == 2)
        area = print->VectorPanelArea();
    if (area == nullptr)
        return std::nullopt;
    const QRect box = area->GetBounds().adjusted(2, 2, -2, -2);
    for (int y = 1; y < 8; ++y) {
        for (int x = 1; x < 8; ++x) {
            const QPoint at(box.left() + box.width() * x / 8, box.top() + box.height() * y / 8);
            if (print->GraphicChildAt(at) == area && print->GraphicFrameAt(at) == nullptr)
                return TPlace{print, at};
        }
    }
    return std::nullopt;
}

std::vector<TSweepTarget> TEditorSweep::TargetsOnPage(int page)
{
    const TTimed timed(Clock().PlacesMs);
    std::vector<TSweepTarget> targets;
    if (!ShowPage(page))
        return targets;
    TProductDesigner* designer = m_page.ProductDesigner;
    if (designer != nullptr && !designer->isHidden() && designer->GetPageArea() != nullptr) {
        // Nothing selected: every element shows its own face, no edit frame covers another.
        designer->ClearSelection();
        const auto& prints = designer->GetPageArea()->PrintAreas();
        for (int i = 0; i < int(prints.size()); ++i) {
            const TPrintArea* print = prints[size_t(i)].get();
            const auto add = [&](uint8_t kind, int count) {
                for (int j = 0; j < count; ++j) {
                    TSweepTarget target{TSweepTarget::Element, page, i, kind, j};
                    if (PlaceOf(target))
                        targets.push_back(target);
                }
            };
            add(1, int(print->PictureAreas().size()));
            add(0, int(print->LabelAreas().size()));
            add(2, print->VectorPanelArea() != nullptr ? 1 : 0);
            TSweepTarget spot{TSweepTarget::EmptySpot, page, i};
            if (PlaceOf(spot))
                targets.push_back(spot);
        }
        TSweepTarget around{TSweepTarget::PageArea, page};
        if (PlaceOf(around))
            targets.push_back(around);
    }
    targets.push_back(TSweepTarget{TSweepTarget::Strip, page});
    return targets;
}

void TEditorSweep::ChooseTemplates()
{
    // The customer's choice beside the page: a layout, a background, a cover layout, a cover
    // colour and a decoration, so that the actions applying one are there to run.
    for (TECImageView* view : {m_page.LayoutImageView, m_page.BKImageView, m_page.CoverLayoutImageView,
                               m_page.CoverBkImageView, m_page.DecoImageView}) {
        if (view != nullptr && view->GetImageCount() > 0 && view->GetSelectedCount() == 0)
            view->SelectImage(0, false);
    }
}

bool TEditorSweep::Reach(const TSweepTarget& target)
{
    CloseMenus();
    TProductDesigner* designer = m_page.ProductDesigner;
    // Nothing stays selected from the step before: the click lands on the element's own face,
    // not on an edit frame of another, and the strip's page shows with nothing chosen on it.
    if (designer != nullptr)
        designer->ClearSelection();
    if (Editor().GetCurrentPageIndex() != target.Page || target.Kind == TSweepTarget::Strip) {
        if (!ShowPage(target.Page))
            return false;
    }
    ChooseTemplates();
    if (target.Kind == TSweepTarget::Strip)
        return true;
    const std::optional<TPlace> place = PlaceOf(target);
    if (!place)
        return false;
    QTest::mouseClick(place->Widget, Qt::LeftButton, {}, place->At);
    QCoreApplication::processEvents();
    return true;
}

void TEditorSweep::CloseMenus()
{
    for (int i = 0; i < 8 && QApplication::activePopupWidget() != nullptr; ++i)
        QApplication::activePopupWidget()->close();
}

QMenu* TEditorSweep::OpenMenu(const TSweepTarget& target)
{
    if (!Reach(target))
        return nullptr;
    const std::optional<TPlace> place = PlaceOf(target);
    if (!place)
        return nullptr;
    // The right button, then the menu request the window system sends with it.
    QTest::mousePress(place->Widget, Qt::RightButton, {}, place->At);
    QTest::mouseRelease(place->Widget, Qt::RightButton, {}, place->At);
    QContextMenuEvent request(QContextMenuEvent::Mouse, place->At, place->Widget->mapToGlobal(place->At));
    QApplication::sendEvent(place->Widget, &request);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

std::vector<TSweepStep> TEditorSweep::StepsAt(const TSweepTarget& target)
{
    const TTimed timed(Clock().PlacesMs);
    std::vector<TSweepStep> steps;
    if (!Reach(target))
        return steps;
    TPhotoBookBase& editor = Editor();
    editor.UpdateActions();
    TEditorActions& actions = editor.Actions();
    for (int i = 0; i < kEditorActionCount; ++i) {
        QAction* action = actions.Action(TEditorAction(i));
        if (action != nullptr && action->isEnabled() && action->isVisible())
            steps.push_back(TSweepStep{target, action->objectName(), {}, 0});
    }
    if (QMenu* menu = OpenMenu(target)) {
        std::vector<QStringList> entries;
        CollectEntries(menu, {}, entries);
        for (const QStringList& entry : entries)
            steps.push_back(TSweepStep{target, QString(), entry, 0});
    }
    CloseMenus();
    return steps;
}

std::optional<QString> TEditorSweep::NotDriven(const TSweepStep& step, const TPhotoBookBase&)
{
    const QString key = step.Action.isEmpty() ? step.MenuPath.value(step.MenuPath.size() - 1) : step.Action;
    for (const TNotDriven& entry : kNotDriven) {
        if (key == QLatin1String(entry.Key))
            return QString::fromUtf8(entry.Reason);
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QLatin1String suite(test != nullptr ? test->test_suite_name() : "");
    for (const TOpenFault& open : kOpenFaults) {
        if (key == QLatin1String(open.Key) && suite == QLatin1String(open.Suite))
            return QStringLiteral("OPEN FAULT, not mended yet: ") + QString::fromUtf8(open.Fault);
    }
    return std::nullopt;
}

std::optional<QString> TEditorSweep::NotUndoable(const TSweepStep& step)
{
    const QString key = step.Action.isEmpty() ? step.MenuPath.value(step.MenuPath.size() - 1) : step.Action;
    for (const TNotDriven& entry : kNotUndoable) {
        if (key == QLatin1String(entry.Key))
            return QString::fromUtf8(entry.Reason);
    }
    return std::nullopt;
}

TStepRun TEditorSweep::Run(const TSweepStep& step)
{
    const TTimed timed(Clock().RunMs);
    ++Clock().Steps;
    const TCurrentStep current(step.Describe());
    // The test's hang guard watches each step, not the whole sweep: a loaded machine makes the
    // sweep slow, only a step that does not end is a hang.
    woc::test::ReportTestProgress();
    TStepRun run;
    m_asked.clear();
    m_answer = step.Answer;
    LoggedFailures().clear();
    // Windows of their own (a text or picture dialog) are answered as the message questions:
    // the first way accepts them, any other closes them.
    QStringList modals;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        modals << QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(' ') + modal->objectName();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            step.Answer == 0 ? dialog->accept() : dialog->reject();
        else
            modal->close();
    });
    watch.start();
    if (step.Action.isEmpty()) {
        QMenu* menu = OpenMenu(step.Target);
        for (int i = 0; menu != nullptr && i < step.MenuPath.size(); ++i) {
            QAction* entry = FindEntry(menu, step.MenuPath[i]);
            if (entry == nullptr || !entry->isEnabled()) {
                menu = nullptr;
                break;
            }
            if (i + 1 < step.MenuPath.size()) {
                ClickEntry(menu, entry);
                menu = entry->menu();
                if (menu != nullptr && !menu->isVisible())
                    menu->popup(QCursor::pos());
                continue;
            }
            ClickEntry(menu, entry);
            run.Ran = true;
        }
    } else if (Reach(step.Target)) {
        Editor().UpdateActions();
        QAction* action = Editor().Actions().FindAction(step.Action);
        if (action != nullptr && action->isEnabled() && action->isVisible()) {
            action->trigger();
            run.Ran = true;
        }
    }
    // What the step posted to itself (the designer's deferred questions) runs now.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    CloseMenus();
    watch.stop();
    run.Questions = int(m_asked.size()) + int(modals.size());
    for (const TAskedDialog& asked : m_asked)
        run.MostButtons = std::max(run.MostButtons, int(OfferedAnswers(asked).size()));
    if (!modals.isEmpty())
        run.MostButtons = std::max(run.MostButtons, 2);
    run.Failures = LoggedFailures();
    LoggedFailures().clear();
    return run;
}

// ---- Checks ----

QByteArray TEditorSweep::DocumentXml() const
{
    const TTimed timed(Clock().XmlMs);
    TMultiPageDef* document = Editor().FDocument.get();
    return document != nullptr ? CanonicalXml(*document) : QByteArray();
}

QStringList TEditorSweep::BrokenInvariants(const QByteArray& known) const
{
    const TTimed timed(Clock().InvariantMs);
    QStringList broken;
    TMultiPageDef* document = Editor().FDocument.get();
    if (document == nullptr)
        return {QStringLiteral("the editor holds no document")};
    // Every element in a print area of a page of the document, and in its rectangle.
    for (int p = 0; p < document->Pages.Count(); ++p) {
        TPageDef* page = document->Pages.GetItem(p);
        if (page->Owner != document)
            broken << QStringLiteral("page %1 belongs to no document").arg(p);
        for (int i = 0; i < page->PrintDefs.Count(); ++i) {
            TPrintDef* print = page->PrintDefs.GetItem(i);
            if (print->Owner != page)
                broken << QStringLiteral("print area %1 of page %2 belongs to another page").arg(i).arg(p);
            const auto check = [&](TGraphicDef* element, const char* kind, int j) {
                if (element->Owner != print)
                    broken << QStringLiteral("%1 %2 of print area %3 of page %4 belongs to another area")
                                  .arg(QLatin1String(kind)).arg(j).arg(i).arg(p);
                else if (!element->IntersectsPrintArea())
                    broken << QStringLiteral("%1 %2 of print area %3 of page %4 lies outside its print area")
                                  .arg(QLatin1String(kind)).arg(j).arg(i).arg(p);
            };
            for (int j = 0; j < print->PictureDefs.Count(); ++j)
                check(print->PictureDefs.GetItem(j), "picture frame", j);
            for (int j = 0; j < print->LabelDefs.Count(); ++j)
                check(print->LabelDefs.GetItem(j), "text", j);
            if (print->VectorPanel && print->VectorPanel->Owner != print)
                broken << QStringLiteral("the vector panel of print area %1 of page %2 belongs to another area").arg(i).arg(p);
        }
    }
    // Every picture link names a frame that lies in a print area of a page of the document (the
    // frames are looked up, never read through the link: it may name a freed one).
    std::set<const TPictureDef*> frames;
    for (int p = 0; p < document->Pages.Count(); ++p) {
        const TPageDef* page = document->Pages.GetItem(p);
        for (int i = 0; i < page->PrintDefs.Count(); ++i) {
            const TPrintDef* print = page->PrintDefs.GetItem(i);
            for (int j = 0; j < print->PictureDefs.Count(); ++j)
                frames.insert(print->PictureDefs.GetItem(j));
        }
    }
    for (const TPictureReference* reference : document->PictureReferences) {
        if (reference->IsLocked())
            broken << QStringLiteral("a picture link stays locked");
        else if (reference->Picture != nullptr && frames.count(reference->Picture) == 0)
            broken << QStringLiteral("a picture link names a frame in no print area of the document");
    }
    // The page count in the product's range.
    if (auto* book = Editor().GetPhotoBookDef()) {
        int least = 0, most = 0;
        if (const TPhotobookSizeList* sizes = Editor().GetSizeList(); sizes != nullptr && sizes->Count() > 0) {
            least = sizes->GetItem(0)->MinPageCount;
            for (int i = 0; i < sizes->Count(); ++i)
                most = std::max(most, sizes->GetItem(i)->MaxPageCount);
        }
        if (most > 0 && (book->GetPageCount() < least || book->GetPageCount() > most))
            broken << QStringLiteral("the book has %1 pages, the product %2 to %3").arg(book->GetPageCount()).arg(least).arg(most);
    } else if (document->Pages.Count() != m_initialPages) {
        broken << QStringLiteral("the document has %1 pages instead of %2").arg(document->Pages.Count()).arg(m_initialPages);
    }
    // The designer shows every element of its page and nothing else.
    TProductDesigner* designer = m_page.ProductDesigner;
    TPageDef* shown = designer != nullptr ? designer->GetCurrentPageDef() : nullptr;
    if (shown != nullptr && designer->GetPageArea() != nullptr) {
        if (document->Pages.IndexOf(shown) < 0) {
            broken << QStringLiteral("the designer shows a page that is not in the document");
        } else {
            const auto& prints = designer->GetPageArea()->PrintAreas();
            if (int(prints.size()) != shown->PrintDefs.Count())
                broken << QStringLiteral("the designer shows %1 print areas of %2").arg(prints.size()).arg(shown->PrintDefs.Count());
            for (int i = 0; i < std::min(int(prints.size()), shown->PrintDefs.Count()); ++i) {
                const TPrintArea* area = prints[size_t(i)].get();
                const TPrintDef* print = shown->PrintDefs.GetItem(i);
                if (area->GetPrintDef() != print)
                    broken << QStringLiteral("the designer's print area %1 shows another definition").arg(i);
                if (int(area->PictureAreas().size()) != print->PictureDefs.Count()
                    || int(area->LabelAreas().size()) != print->LabelDefs.Count())
                    broken << QStringLiteral("the designer's print area %1 shows %2 frames and %3 texts of %4 and %5")
                                  .arg(i).arg(area->PictureAreas().size()).arg(area->LabelAreas().size())
                                  .arg(print->PictureDefs.Count()).arg(print->LabelDefs.Count());
            }
        }
    }
    // Saved and read back, the document is the same (a state read back once is not read again:
    // it is known by its XML, which the caller mostly holds already).
    if (!m_readBack.insert(qHash(known.isEmpty() ? DocumentXml() : known)).second)
        return broken;
    const QByteArray xml = CanonicalXml(*document, false);
    // Of the class the program reads it as: its product's, else the one the file names.
    TDocumentClass documentClass = FindDocumentClass(document->GetDocumentClass());
    TProductItem* product = nullptr;
    if (m_app.Products && m_app.Products->FindByFullId(document->ProductId, product) && product != nullptr
        && product->GetDocumentClass() != TDocumentClass::None)
        documentClass = product->GetDocumentClass();
    std::unique_ptr<TMultiPageDef> copy = NewDocumentOfClass(documentClass);
    if (copy == nullptr) {
        broken << QStringLiteral("no document class %1").arg(QString::fromUtf8(document->GetDocumentClass()));
    } else {
        const std::unique_ptr<TXMLDocument> parsed = TXMLDocument::Parse(xml);
        int64_t version = 10000;
        try {
            copy->LoadFrom(copy->FindRootNode(*parsed), {}, version, -1, -1, {});
            const QByteArray again = CanonicalXml(*copy, false);
            if (!SameUpToLastDigit(xml, again))
                broken << QStringLiteral("the document reads back differently: %1")
                              .arg(QString::fromStdString(FirstDifference(xml, again)));
        } catch (const std::exception& e) {
            broken << QStringLiteral("the saved document does not read back: %1").arg(QString::fromUtf8(e.what()));
        }
    }
    return broken;
}

int TEditorSweep::UndoPosition() const
{
    return Editor().FUndoBuffer ? Editor().FUndoBuffer->GetPosition() : -1;
}

bool TEditorSweep::Undo()
{
    const TTimed timed(Clock().UndoMs);
    CloseMenus();
    Editor().UpdateActions();
    QAction* undo = Editor().Actions().Action(TEditorAction::ActionUndo);
    if (!undo->isEnabled())
        return false;
    LoggedFailures().clear();
    undo->trigger();
    QCoreApplication::processEvents();
    return LoggedFailures().isEmpty();
}

bool TEditorSweep::Redo()
{
    const TTimed timed(Clock().UndoMs);
    CloseMenus();
    Editor().UpdateActions();
    QAction* redo = Editor().Actions().Action(TEditorAction::ActionRedo);
    if (!redo->isEnabled())
        return false;
    LoggedFailures().clear();
    redo->trigger();
    QCoreApplication::processEvents();
    return LoggedFailures().isEmpty();
}

bool TEditorSweep::CheckStep(const TSweepStep& step, const QByteArray& before, TStepRun* ran)
{
    const std::string what = step.Describe();
    QElapsedTimer stepTimer;
    stepTimer.start();
    const auto noteTime = qScopeGuard([&] {
        Clock().Slowest.emplace(stepTimer.elapsed(), what);
        if (Clock().Slowest.size() > 8)
            Clock().Slowest.erase(Clock().Slowest.begin());
    });
    const TCurrentStep current(what + " (or its undo and redo)");
    const int position = UndoPosition();
    const QFileInfo file(ActiveProductInfo().DocumentFile);
    const QDateTime written = file.exists() ? file.lastModified() : QDateTime();
    const TStepRun run = Run(step);
    if (ran != nullptr)
        *ran = run;
    for (const QString& failure : run.Failures)
        ADD_FAILURE() << what << ": " << failure.toStdString();
    const QByteArray after = DocumentXml();
    for (const QString& line : BrokenInvariants(after))
        ADD_FAILURE() << what << ": " << line.toStdString();
    // One gesture, one undo step: undo gives back the document before it, redo the one after.
    // (A layout or background for both halves is one step per half.)
    const int made = UndoPosition() - position;
    if (made >= 1) {
        for (int i = 0; i < made; ++i) {
            if (!Undo())
                ADD_FAILURE() << what << ": undo failed " << LoggedFailures().join(u'|').toStdString();
        }
        const QByteArray undone = DocumentXml();
        if (undone != before)
            ADD_FAILURE() << what << ": undo does not give back the document, " << FirstDifference(before, undone);
        for (const QString& broken : BrokenInvariants(undone))
            ADD_FAILURE() << what << ", undone: " << broken.toStdString();
        for (int i = 0; i < made; ++i) {
            if (!Redo())
                ADD_FAILURE() << what << ": redo failed " << LoggedFailures().join(u'|').toStdString();
        }
        const QByteArray redone = DocumentXml();
        if (redone != after)
            ADD_FAILURE() << what << ": redo does not give the document after the step, " << FirstDifference(after, redone);
        for (const QString& broken : BrokenInvariants(redone))
            ADD_FAILURE() << what << ", redone: " << broken.toStdString();
        for (int i = 0; i < made; ++i)
            Undo();
        return DocumentXml() == before;
    }
    if (made < 0) {
        ADD_FAILURE() << what << ": the undo position went back from " << position << " to " << UndoPosition();
        return false;
    }
    if (after != before) {
        // Saved: the photos now are the copies in the document's own folder.
        const QFileInfo now(ActiveProductInfo().DocumentFile);
        if (now.exists() && (!written.isValid() || now.lastModified() != written))
            return false;
        if (const std::optional<QString> reason = NotUndoable(step)) {
            // Made so on purpose: the document is opened again for the next step.
            return false;
        }
        ADD_FAILURE() << what << ": the document changed without an undo step, " << FirstDifference(before, after);
        return false;
    }
    return true;
}

// ---- The passes ----

void TEditorSweep::SweepEverything()
{
    const TSweepSettings settings = TSweepSettings::FromEnvironment({}, 0);
    // Every step at every place, gathered from the document as opened.
    std::map<QString, std::vector<TSweepStep>> places;
    std::set<QString> notDriven;
    int placeCount = 0;
    for (const int page : SweptPages(PageCount(), settings.Wide)) {
        // CI asks one element of each kind in each print area for its steps: the others of its
        // kind offer the same ones.
        std::set<std::tuple<int, int, int>> kinds;
        for (const TSweepTarget& target : TargetsOnPage(page)) {
            if (!settings.Wide && !kinds.emplace(int(target.Kind), target.Print, int(target.ElementKind)).second)
                continue;
            ++placeCount;
            for (const TSweepStep& step : StepsAt(target)) {
                if (const std::optional<QString> reason = NotDriven(step, Editor()))
                    notDriven.insert(step.Key() + QStringLiteral(": ") + *reason);
                else
                    places[step.Key()].push_back(step);
            }
        }
    }
    // CI takes each step at one of its places, chosen by the step's name so that the places
    // spread over the pages and stay the same from run to run; the wide run takes them all.
    std::vector<TSweepStep> steps;
    for (const auto& [key, at] : places) {
        if (settings.Wide) {
            steps.insert(steps.end(), at.begin(), at.end());
            continue;
        }
        uint32_t hash = 2166136261u;
        for (const QChar c : key)
            hash = (hash ^ c.unicode()) * 16777619u;
        steps.push_back(at[hash % at.size()]);
    }
    QByteArray base = DocumentXml();
    for (TSweepStep& step : steps) {
        SCOPED_TRACE(step.Describe());
        // The questions answered each way the first run showed there are.
        int answers = 1;
        for (int answer = 0; answer < answers; ++answer) {
            step.Answer = answer;
            TStepRun run;
            if (!CheckStep(step, base, &run)) {
                Reopen();
                base = DocumentXml();
            }
            if (answer == 0)
                answers = std::max(1, run.MostButtons);
        }
    }
    for (const QString& line : notDriven)
        std::cout << "not driven: " << line.toStdString() << "\n";
    const TSweepClock& c = Clock();
    std::cout << "sweep: " << places.size() << " steps at " << placeCount << " places, " << c.Steps
              << " runs; ms: run " << c.RunMs << ", xml " << c.XmlMs << ", invariants " << c.InvariantMs
              << ", undo/redo " << c.UndoMs << ", places " << c.PlacesMs << "\n";
    for (const auto& [ms, what] : c.Slowest)
        std::cout << "  " << ms << " ms: " << what << "\n";
}

void TEditorSweep::RandomSequence(uint32_t seed, int steps)
{
    SCOPED_TRACE("seed " + std::to_string(seed) + " (WOC_EDITOR_SWEEP_SEED=" + std::to_string(seed) + " replays it)");
    std::mt19937 random(seed);
    const auto pick = [&random](int count) { return int(random() % uint32_t(std::max(1, count))); };
    // The document after each undo step of the history since tracking began.
    std::vector<QByteArray> states{DocumentXml()};
    int base = UndoPosition();
    for (int i = 0; i < steps; ++i) {
        QByteArray now;
        const int choice = pick(10);
        const int position = UndoPosition();
        if (choice < 2 && position > base) {
            if (!Undo())
                ADD_FAILURE() << "step " << i << ": undo failed " << LoggedFailures().join(u'|').toStdString();
            const QByteArray& expected = states[size_t(position - 1 - base)];
            now = DocumentXml();
            if (now != expected)
                ADD_FAILURE() << "step " << i << ": undo does not give back the document, " << FirstDifference(expected, now);
        } else if (choice < 4 && position - base + 1 < int(states.size())) {
            if (!Redo())
                ADD_FAILURE() << "step " << i << ": redo failed " << LoggedFailures().join(u'|').toStdString();
            const QByteArray& expected = states[size_t(position + 1 - base)];
            now = DocumentXml();
            if (now != expected)
                ADD_FAILURE() << "step " << i << ": redo does not give the document again, " << FirstDifference(expected, now);
        } else {
            const std::vector<TSweepTarget> targets = TargetsOnPage(pick(PageCount()));
            if (targets.empty())
                continue;
            std::vector<TSweepStep> choices = StepsAt(targets[size_t(pick(int(targets.size())))]);
            std::erase_if(choices, [this](const TSweepStep& s) { return NotDriven(s, Editor()).has_value(); });
            if (choices.empty())
                continue;
            TSweepStep step = choices[size_t(pick(int(choices.size())))];
            step.Answer = pick(2);
            const TCurrentStep current("seed " + std::to_string(seed) + ", step " + std::to_string(i) + ": " + step.Describe());
            SCOPED_TRACE("step " + std::to_string(i) + ": " + step.Describe());
            const QByteArray before = DocumentXml();
            const TStepRun run = Run(step);
            for (const QString& failure : run.Failures)
                ADD_FAILURE() << failure.toStdString();
            const QByteArray after = DocumentXml();
            now = after;
            if (UndoPosition() == position + 1) {
                states.resize(size_t(position + 1 - base));
                states.push_back(after);
            } else if (after != before) {
                // No undo step can give this back: the history starts again here.
                states = {after};
                base = UndoPosition();
            }
        }
        for (const QString& broken : BrokenInvariants(now))
            ADD_FAILURE() << "after step " << i << ": " << broken.toStdString();
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // The whole history back and forth.
    while (UndoPosition() > base) {
        if (!Undo()) {
            ADD_FAILURE() << "undo back to the start failed " << LoggedFailures().join(u'|').toStdString();
            return;
        }
    }
    if (DocumentXml() != states.front())
        ADD_FAILURE() << "undoing everything does not give back the start, " << FirstDifference(states.front(), DocumentXml());
    while (UndoPosition() - base + 1 < int(states.size())) {
        if (!Redo()) {
            ADD_FAILURE() << "redo to the end failed " << LoggedFailures().join(u'|').toStdString();
            return;
        }
    }
    if (DocumentXml() != states.back())
        ADD_FAILURE() << "redoing everything does not give the end again, " << FirstDifference(states.back(), DocumentXml());
}

} // namespace woc::test
