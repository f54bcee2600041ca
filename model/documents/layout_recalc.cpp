// Fitting a print area that comes from elsewhere (a layout, a copy) to the matching print area of
// a page of another size or cut: the elements are split into the cut groups, each group is
// rescaled to its place in the target, and the area is put together again.

#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"

#include <cmath>
#include <mutex>

namespace woc {

namespace {

constexpr char kRecalcTag[] = "ProductDef.TMultiPageDef.RecalcLayoutIfNeeded";
// Serves both as the smallest cut that counts as set and as the smallest difference between two
// cuts that matters.
constexpr double kCutTolerance = 0.0001;

std::mutex g_modeLock;
QByteArray g_recalcMode;

// Touching an edge still counts as inside, with no tolerance.
struct TBounds {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Contains(const TSizeDef* element) const
    {
        const double w = element->GetHSize(), h = element->GetVSize();
        const double l = element->GetHCenter() - w / 2, t = element->GetVCenter() - h / 2;
        return l >= Left && l + w <= Right && t >= Top && t + h <= Bottom;
    }
};

// Compares the types for which both areas have a rectangle, and there only when each has at least
// one edge above the tolerance; a rectangle of zeros stands for no cut. Cuts 3,3,3,3 against
// 5,3,3,3 differ, 0,0,0,0 against 5,3,3,3 do not.
bool CutsDiffer(TPrintDef* source, TPrintDef* target)
{
    for (uint8_t type = 0; type < kCutTypeCount; ++type) {
        const TCutRect* a = source->GetCutRect(type);
        const TCutRect* b = target->GetCutRect(type);
        if (!a || !b)
            continue;
        const float av[4] = {a->CutLeft, a->CutTop, a->CutRight, a->CutBottom};
        const float bv[4] = {b->CutLeft, b->CutTop, b->CutRight, b->CutBottom};
        bool aSet = false, bSet = false, differ = false;
        for (int i = 0; i < 4; ++i) {
            aSet = aSet || av[i] > kCutTolerance;
            bSet = bSet || bv[i] > kCutTolerance;
            differ = differ || std::fabs(av[i] - bv[i]) > kCutTolerance;
        }
        if (aSet && bSet && differ)
            return true;
    }
    return false;
}

// Every element of the area that `keep` accepts, in a new area of the same size.
template <class Keep>
std::unique_ptr<TPrintDef> CopyWhere(const TPrintDef* area, Keep keep)
{
    auto copy = std::make_unique<TPrintDef>(nullptr);
    copy->HSize = area->HSize;
    copy->VSize = area->VSize;
    for (int i = 0; i < area->PictureDefs.Count(); ++i) {
        const TPictureDef* frame = area->PictureDefs.GetItem(i);
        if (!keep(frame))
            continue;
        auto element = std::make_unique<TPictureDef>(copy.get());
        element->Assign(frame, afSkipIdentity);
        copy->InsertPictureDef(std::move(element), -1);
    }
    for (int i = 0; i < area->LabelDefs.Count(); ++i) {
        const TLabelDef* label = area->LabelDefs.GetItem(i);
        if (!keep(label))
            continue;
        auto element = std::make_unique<TLabelDef>(copy.get());
        element->Assign(label, afSkipIdentity);
        copy->InsertLabelDef(std::move(element), -1);
    }
    return copy;
}

} // namespace

void SetLayoutRecalcMode(const QByteArray& mode)
{
    std::lock_guard lock(g_modeLock);
    g_recalcMode = mode;
}

QByteArray GetLayoutRecalcMode()
{
    std::lock_guard lock(g_modeLock);
    return g_recalcMode;
}

// Works on the area in place and answers true when it was rebuilt; the pointer itself is not
// changed. A missing page counts as having no print areas and raises for a book, which is why the
// code after the lookup of the target uses page without a test.
bool TMultiPageDef::RecalcLayoutIfNeeded(TPrintDef*& area, TPageDef* page, bool isLeft)
{
    TPrintDef* p = area;
    // Must come before the split: the elements return group by group, and RestoreElementOrder at
    // the end needs the order noted here.
    p->RecordElementOrder();
    const QByteArray mode = GetLayoutRecalcMode();
    // An empty or unknown mode is handled like "compatibility"; only the unknown one is logged.
    const bool whenever = mode == "whenever_necessary";
    if (!whenever && !mode.isEmpty() && mode != "compatibility")
        LogMessage("Warning! AppIni: Switch has invalid value: layout_recalc_mode");
    // Only a book's halves are fitted to the side they go to: the areas of another product's page
    // (a calendar's picture over its grid) are no halves, and its layout is taken as it is.
    auto* book = dynamic_cast<TPhotoBookDef*>(this);
    if (!book)
        return false;
    TPrintDef* t = nullptr;
    const int count = page ? page->PrintDefs.Count() : 0;
    if (count == 1) {
        t = page->PrintDefs.GetItem(0);
    } else if (count == 2) {
        for (int i = 0; i < 2 && !t; ++i) {
            TPrintDef* candidate = page->PrintDefs.GetItem(i);
            if ((isLeft && candidate->IsLeftPage()) || (!isLeft && candidate->IsRightPage()))
                t = candidate;
        }
        if (!t)
            throw EWOCException::CreateCode(kErrorGeneral, kRecalcTag, "Could not find matching printdef");
    } else {
        throw EWOCException::CreateCode(kErrorGeneral, kRecalcTag, "Pagedef has less than 1 or more than 2 Printdefs");
    }
    // The width the area will have, in terms of the side it fills: a double area going to a single
    // half of 200 gets 400, a single area going to a double area of 400 gets 200.
    double width = t->HSize;
    const double height = t->VSize;
    if (p->IsDoublePage() && !t->IsDoublePage())
        width *= 2;
    else if (t->IsDoublePage() && !p->IsDoublePage())
        width /= 2;

    const bool coverLocked = book->ConversionMode == 0;
    // An exact comparison, without the tolerance the cuts get.
    const bool sameSize = p->HSize == width && p->VSize == height;
    bool hasCut = false;
    for (uint8_t type = 0; type < kCutTypeCount; ++type)
        hasCut = hasCut || p->FindCutRect(type);
    // A different size is enough for a rebuild under "whenever_necessary"; otherwise the source
    // must also have a cut rectangle, else CutsDiffer decides. A ConversionMode of 0 rules out the
    // rebuild for covers in the first mode and for every page in the other.
    bool recalc = false;
    if (whenever)
        recalc = (page->IsCover && coverLocked) ? false : sameSize ? CutsDiffer(p, t) : true;
    else
        recalc = coverLocked ? false : (sameSize || !hasCut) ? CutsDiffer(p, t) : true;
    if (!recalc)
        return false;

    // Where the area's centre goes as a share of the page width: on a page 400 wide 200 for a
    // double area, 100 for a left and 300 for a right one.
    const double factor = p->IsDoublePage() ? 0.5 : isLeft ? 0.25 : 0.75;
    std::vector<uint8_t> types;
    if (page->IsCover) {
        if (p->FindCutRect(ctCoverSpine))
            types.push_back(ctCoverSpine);
        types.push_back(ctCoverFront);
        types.push_back(ctCoverBack);
    } else {
        if (isLeft || p->IsDoublePage())
            types.push_back(ctInnerLeft);
        if (p->IsDoublePage() || !isLeft)
            types.push_back(ctInnerRight);
    }

    // Which elements the cut groups take, so that none is lost on the way.
    std::vector<TBounds> groupBounds;
    // Measured in the source's coordinates. The filter below uses them to leave out what a cut
    // group takes, since such an element would otherwise come back twice.
    for (uint8_t type : types) {
        TBounds b;
        p->GetCutRect(type)->GetBounds(p, p->FindCutRect(ctCoverSpine), b.Left, b.Top, b.Right, b.Bottom);
        groupBounds.push_back(b);
    }
    std::vector<std::unique_ptr<TPrintDef>> parts;
    std::vector<QPointF> offsets;
    auto crossing = p->ExtractCutOverlaps();
    // An element that lies wholly in a cut margin belongs to no group: it is carried over like
    // the crossing elements instead of being dropped.
    auto rest = CopyWhere(p, [&](const TSizeDef* element) {
        const TBounds whole{0, 0, p->HSize, p->VSize};
        if (!whole.Contains(element))
            return false;
        for (const TBounds& b : groupBounds) {
            if (b.Contains(element))
                return false;
        }
        // Elements that cross a cut line are in the crossing group already.
        for (uint8_t type = 0; type < kCutTypeCount; ++type) {
            const TCutRect* rect = p->FindCutRect(type);
            if (!rect)
                continue;
            TBounds b;
            rect->GetBounds(p, p->FindCutRect(ctCoverSpine), b.Left, b.Top, b.Right, b.Bottom);
            const double l = element->GetHCenter() - element->GetHSize() / 2;
            const double r = l + element->GetHSize();
            const double top = element->GetVCenter() - element->GetVSize() / 2;
            const double bottom = top + element->GetVSize();
            if ((l < b.Left && r > b.Left) || (r > b.Right && l < b.Right) || top < b.Top || bottom > b.Bottom)
                return false;
        }
        return true;
    });
    // These two groups are scaled with the area as a whole, not to a cut rectangle, so their
    // offset is 0,0.
    for (auto* group : {crossing.get(), rest.get()}) {
        group->ResizeWithElements(true, esmPerAxis, width, height, false, -2);
        offsets.emplace_back(0, 0);
    }
    parts.push_back(std::move(crossing));
    parts.push_back(std::move(rest));

    // Zero cuts for a type the document has no rectangle for. One object serves every turn of the
    // loop, so its type is set before each use.
    TCutRect emptyRect(0);
    for (uint8_t type : types) {
        auto group = p->ExtractCutArea(type);
        const TCutRect* documentRect = GetCutRect(type);
        // The target area's own spine goes before the document's.
        if (type == ctCoverSpine && t->FindCutRect(ctCoverSpine))
            documentRect = t->FindCutRect(ctCoverSpine);
        if (!documentRect) {
            emptyRect.CutType = type;
            documentRect = &emptyRect;
        }
        TBounds b;
        documentRect->GetBounds(t, GetCutRect(ctCoverSpine), b.Left, b.Top, b.Right, b.Bottom);
        group->ResizeWithElements(true, esmPerAxis, b.Right - b.Left, b.Bottom - b.Top, false, -2);
        // For a double area fitted to a single half the right group starts after one full half: at
        // 200 when the target is 200 wide, whatever its left cut.
        double dx = b.Left;
        if (type == ctInnerRight && p->IsDoublePage() && !t->IsDoublePage())
            dx = t->HSize;
        offsets.emplace_back(dx, b.Top);
        parts.push_back(std::move(group));
    }

    // The new size is set after the last group is taken, because the filter and the cut bounds
    // above are measured against the old one.
    p->SetHSize(width);
    p->SetVSize(height);
    p->SetHCenter(page->HSize * factor);
    p->SetVCenter(page->VSize / 2);
    p->ClearPictureDefs(false);
    p->ClearLabelDefs();
    // parts and offsets run in step, so an addition to one needs its partner in the other.
    for (size_t i = 0; i < parts.size(); ++i)
        p->AppendElementsFrom(parts[i].get(), offsets[i].x(), offsets[i].y());
    p->RestoreElementOrder();
    return true;
}

} // namespace woc
