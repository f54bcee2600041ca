// The page list of a document: inserting and removing entries, numbering and captions, and the
// walk from one print area to the next in reading order.

#include "foundation/errors/woc_error.h"
#include "foundation/resources/ec_resource_manager.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "imaging/fonts/woc_font.h"

#include <algorithm>

namespace woc {

namespace {

QString Translated(const QByteArray& text) { return GetResourceManager().TranslateText(text); }

} // namespace

// Lays out only the labels that SyncTemplateLabels copied in, since their text can depend on the
// page's place; a page's own labels are left alone. A negative start means the first page, one
// past the end does nothing.
void TMultiPageDef::RelayoutDocumentLabels(int fromPage)
{
    for (int p = std::max(fromPage, 0); p < Pages.Count(); ++p) {
        TPageDef* page = Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            for (int l = 0; l < area->LabelDefs.Count(); ++l) {
                TLabelDef* label = area->LabelDefs.GetItem(l);
                if (label->TemplateCopy)
                    label->Relayout();
            }
        }
    }
}

int TMultiPageDef::InsertPage(std::unique_ptr<TPageDef> page, int index)
{
    page->Owner = this;
    TPageDef* inserted = page.get();
    // An appended page moves no other page, so the labels of the existing pages need no new
    // layout.
    const bool append = index < 0 || index >= Pages.Count();
    const int at = Pages.Insert(std::move(page), append ? -1 : index);
    // Page numbers of this and every later page move on by one.
    if (!append)
        RelayoutDocumentLabels(at);
    // The new page gets its document-wide labels only now, when it has its owner and its place in
    // the list.
    for (int a = 0; a < inserted->PrintDefs.Count(); ++a)
        inserted->PrintDefs.GetItem(a)->SyncTemplateLabels();
    if (OnChange)
        OnChange(this);
    return at;
}

void TMultiPageDef::DeletePage(int index)
{
    if (!IsValidPageIndex(index))
        return;
    Pages.Delete(index);
    if (OnChange)
        OnChange(this);
    // After the deletion this index belongs to the page that followed, the first one whose number
    // changed.
    RelayoutDocumentLabels(index);
}

// A last entry that is a spread is itself an inner page; otherwise it is the closing single page
// and the one before it counts. Below two entries the answer is -1.
int TMultiPageDef::GetLastInnerPageIndex() const
{
    const int count = Pages.Count();
    if (count < 2)
        return -1;
    return Pages.GetItem(count - 1)->IsDoublePage() ? count - 1 : count - 2;
}

int TMultiPageDef::GetPageKind(int index) const
{
    const int count = Pages.Count();
    if (index < 0 || index >= count)
        return 5;
    if (count == 1)
        return 4;
    if (index == 0)
        return 0;
    // Tested before the last entry, so in a document of two entries the second is the first page
    // (1), not the last page (2).
    if (index == 1)
        return 1;
    if (index == count - 1)
        return 2;
    return 3;
}

int TMultiPageDef::GetPageCount() const { return PageNumberToIndex(Pages.Count()); }

int TMultiPageDef::EntryCountToPageCount(int entries) const { return SinglePrintDef ? entries : 2 * entries - 4; }

// Rounds an odd page count up to a whole entry: with spreads, 6 pages need (6 + 1) / 2 + 2 = 5
// entries, and so do 5 pages. EntryCountToPageCount turns 5 entries back into 6 pages.
int TMultiPageDef::PageCountToEntryCount(int pages) const { return SinglePrintDef ? pages : (pages + 1) / 2 + 2; }

// The words carry their own trailing space, so a caption is joined without a separator and comes
// out as bare numbers when the words are left out.
void TMultiPageDef::GetPageWords(bool withWords, QString& singular, QString& plural)
{
    if (withWords) {
        singular = Translated("Page") + u' ';
        plural = Translated("Pages") + u' ';
    } else {
        singular.clear();
        plural.clear();
    }
}

void TMultiPageDef::GetPageCaption(int index, QString& caption, bool withWords)
{
    QString singular, plural;
    GetPageWords(withWords, singular, plural);
    switch (GetPageKind(index)) {
    case 0:
        caption = Translated("Cover");
        break;
    case 1:
        caption = plural + u'1';
        break;
    case 2:
        caption = plural + QString::number(2 * (index - 1));
        break;
    case 3:
        // Entry 1 holds page 1 alone, so entry 2 is captioned 2 + 3 and entry 3 is 4 + 5. With
        // five entries the last one (index 4) is page 6. The only entry of a document and an
        // invalid index get an empty caption.
        caption = singular + QString::number(2 * (index - 1)) + u" + " + QString::number(2 * index - 1);
        break;
    default:
        caption.clear();
    }
}

int TMultiPageDef::PositionToSide(int position) const
{
    if (SinglePrintDef)
        return 1;
    // The row is the reading direction, the column the position. Right to left swaps 0 and 1 and
    // keeps 2, so applying the table twice gives the position back.
    static const int kSides[2][3] = {{0, 1, 2}, {1, 0, 2}};
    if (ReadDirection > 1)
        throw EWOCException::CreateCode(kErrorGeneral, "PDPTIO", "uhc");
    return position >= 0 && position < 3 ? kSides[ReadDirection][position] : position;
}

// Stricter than PositionToSide: a position outside 0 to 2 raises instead of passing through, and
// the single area lies on side 0 when reading right to left, where PositionToSide answers 1.
int TMultiPageDef::PositionToPageSide(int position) const
{
    if (ReadDirection > 1)
        throw EWOCException::CreateCode(kErrorGeneral, SinglePrintDef ? "TPD.RPPD" : "TPD.RPPD-3", "invalid mode");
    if (SinglePrintDef)
        return ReadDirection == 0 ? 1 : 0;
    if (position < 0 || position > 2)
        throw EWOCException::CreateCode(kErrorGeneral, ReadDirection == 0 ? "TPD.RPPD-1" : "TPD.RPPD-2",
                                        "invalid mode");
    static const int kSides[2][3] = {{0, 1, 2}, {1, 0, 2}};
    return kSides[ReadDirection][position];
}

// Steps within the page first, then to the next page. Reading right to left walks each page's area
// list from its end to its start, so a new page is entered at its last area. Null after the last
// area of the document; an area that is not on one of these pages raises.
TPrintDef* TMultiPageDef::GetNextPrintDef(TPrintDef* printArea)
{
    TPageDef* page = printArea ? printArea->GetOwnerPage() : nullptr;
    const int pageIndex = page ? Pages.IndexOf(page) : -1;
    if (pageIndex < 0)
        throw EWOCException::CreateCode(kErrorGeneral, "MPDNPD", "print area of another document");
    const int last = Pages.Count() - 1;
    const int areaIndex = page->PrintDefs.IndexOf(printArea);
    if (SinglePrintDef && ReadDirection == 0 && pageIndex != last)
        return Pages.GetItem(pageIndex + 1)->PrintDefs.GetItem(0);
    if (ReadDirection == 0 && areaIndex < page->PrintDefs.Count() - 1)
        return page->PrintDefs.GetItem(areaIndex + 1);
    if (ReadDirection == 1 && areaIndex > 0)
        return page->PrintDefs.GetItem(areaIndex - 1);
    if (pageIndex == last)
        return nullptr;
    const TPageDef* next = Pages.GetItem(pageIndex + 1);
    if (ReadDirection == 0)
        return next->PrintDefs.GetItem(0);
    if (ReadDirection == 1)
        return next->PrintDefs.GetItem(next->PrintDefs.Count() - 1);
    return nullptr;
}

// Mirror of GetNextPrintDef: it leaves a page at the end where the other enters it, and enters the
// previous page at that page's last area in reading order. Null before the first area.
TPrintDef* TMultiPageDef::GetPreviousPrintDef(TPrintDef* printArea)
{
    TPageDef* page = printArea ? printArea->GetOwnerPage() : nullptr;
    const int pageIndex = page ? Pages.IndexOf(page) : -1;
    if (pageIndex < 0)
        throw EWOCException::CreateCode(kErrorGeneral, "MPDPPD", "print area of another document");
    const int areaIndex = page->PrintDefs.IndexOf(printArea);
    if (SinglePrintDef && pageIndex != 0)
        return Pages.GetItem(pageIndex - 1)->PrintDefs.GetItem(0);
    if (ReadDirection == 0 && areaIndex > 0)
        return page->PrintDefs.GetItem(areaIndex - 1);
    if (ReadDirection == 1 && areaIndex < page->PrintDefs.Count() - 1)
        return page->PrintDefs.GetItem(areaIndex + 1);
    if (pageIndex == 0)
        return nullptr;
    const TPageDef* previous = Pages.GetItem(pageIndex - 1);
    if (ReadDirection == 0)
        return previous->PrintDefs.GetItem(previous->PrintDefs.Count() - 1);
    if (ReadDirection == 1)
        return previous->PrintDefs.GetItem(0);
    return nullptr;
}

// Counts both ends: the same area gives 1, direct neighbours give 2. The walk only goes forward,
// so when `to` is not ahead of `from` the result is the count up to the end of the document plus
// one.
int TMultiPageDef::GetPageDistance(TPrintDef* from, TPrintDef* to)
{
    int distance = 1;
    for (TPrintDef* area = from; area && area != to; area = GetNextPrintDef(area))
        ++distance;
    return from == to ? 1 : distance;
}

// Starts at 1 to leave the cover out, and passes over pages with a fixed layout.
void TMultiPageDef::SetOstrevoEnabledForAll(bool flag)
{
    for (int p = 1; p < Pages.Count(); ++p) {
        TPageDef* page = Pages.GetItem(p);
        if (page->FixedLayout)
            continue;
        for (int a = 0; a < page->PrintDefs.Count(); ++a)
            page->PrintDefs.GetItem(a)->SetOstrevoEnabled(flag);
    }
}

// Counts the areas behind the cover, including those on fixed layout pages that
// SetOstrevoEnabledForAll passes over, so the state can still be mixed after a call to it.
uint8_t TMultiPageDef::GetOstrevoEnabledState() const
{
    int on = 0, off = 0;
    for (int p = 1; p < Pages.Count(); ++p) {
        const TPageDef* page = Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a)
            (page->PrintDefs.GetItem(a)->IsOstrevoEnabled() ? on : off)++;
    }
    if (on > 0 && off > 0)
        return 2;
    return on > 0 ? 1 : 0;
}

// Any end outside the list, not just -1, means the last page, and a negative start means the
// first; callers may pass an index they have not checked.
void TMultiPageDef::RefreshPrintAreaSides(int from, int to)
{
    if (to < 0 || to >= Pages.Count())
        to = Pages.Count() - 1;
    for (int p = std::max(from, 0); p <= to; ++p) {
        TPageDef* page = Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a)
            page->PrintDefs.GetItem(a)->ClassifyPagePosition();
    }
}

void TMultiPageDef::FitBackgroundPhotosFrom(int from, int to)
{
    if (to < 0 || to >= Pages.Count())
        to = Pages.Count() - 1;
    for (int p = std::max(from, 0); p <= to; ++p)
        Pages.GetItem(p)->FitBackgroundPhotos();
}

} // namespace woc

namespace woc {

namespace {

constexpr char kRemoveSideTag[] = "RSPPDARPRPD";

// Translates the mode of the flow operations into a position: spread 2, left 0, right 1.
int ModeToPosition(int mode)
{
    switch (mode) {
    case 0:
        return 2;
    case 1:
        return 0;
    case 2:
        return 1;
    default:
        throw EWOCException::CreateCode(kErrorGeneral, "TMPD.RPMTPDP", "uhc");
    }
}

void EmptyPage(TPageDef* page) { page->ClearPhoto(true); }

// Whatever a flow operation did, the sides, backgrounds and listeners are brought up to date
// from the page on.
class TFlowRefresh {
public:
    TFlowRefresh(TMultiPageDef* document, int from) : m_document(document), m_from(from) {}
    ~TFlowRefresh()
    {
        // This also runs while an exception unwinds the stack, where a second one leaving the
        // destructor would end the program. A failed refresh is therefore dropped and the
        // listeners are still told.
        try {
            m_document->RefreshPrintAreaSides(m_from, -1);
            m_document->FitBackgroundPhotosFrom(m_from, -1);
        } catch (const std::exception&) {
        }
        if (m_document->OnChange)
            m_document->OnChange(m_document);
    }
    TFlowRefresh(const TFlowRefresh&) = delete;
    TFlowRefresh& operator=(const TFlowRefresh&) = delete;

private:
    TMultiPageDef* m_document;
    int m_from;
};

// The target takes over the source's content and keeps its own place on the page.
void AssignKeepingPlace(TPrintDef* target, const TPrintDef* source)
{
    // Tag and geometry are read before Assign, which would otherwise replace them with those of
    // the source; they are what ties the area to its half of the page.
    const int32_t tag = target->Tag;
    const double hc = target->HCenter, vc = target->VCenter, w = target->HSize, h = target->VSize;
    target->Assign(source, 3);
    target->Tag = tag;
    target->SetHSize(w);
    target->SetVSize(h);
    target->SetHCenter(hc);
    target->SetVCenter(vc);
}

// The page's left and right areas together (not a spread area).
bool CoversBothHalves(const TPageDef* page)
{
    if (page->PrintDefs.Count() != 2)
        return false;
    const TPrintDef* a = page->PrintDefs.GetItem(0);
    const TPrintDef* b = page->PrintDefs.GetItem(1);
    return ((a->IsLeftPage() && b->IsRightPage()) || (a->IsRightPage() && b->IsLeftPage())) && !a->IsDoublePage()
           && !b->IsDoublePage();
}

} // namespace

void TMultiPageDef::MoveLastInnerPageTo(int index)
{
    const int last = GetLastInnerPageIndex();
    if (index < 0 || index >= last)
        return;
    // The last inner page stands behind the index, so taking it out does not shift the place it
    // goes to. The pages from the index on move back by one.
    Pages.Insert(Pages.Extract(last), index);
    if (OnChange)
        OnChange(this);
}

void TMultiPageDef::EmptyPageAndMoveToEnd(int index)
{
    if (!IsValidPageIndex(index))
        return;
    EmptyPage(Pages.GetItem(index));
    // Worked out before the page is taken out. With six entries and a single last page the last
    // inner index is 4 and the target 5; taking out entry 2 shifts the rest down, so the page goes
    // in at 4, just before the last page.
    const int target = GetLastInnerPageIndex() + 1;
    auto page = Pages.Extract(index);
    Pages.Insert(std::move(page), target > index ? target - 1 : target);
    if (OnChange)
        OnChange(this);
}

void TMultiPageDef::RemoveSidePrintDef(int position, int pageIndex)
{
    if (!IsValidPageIndex(pageIndex))
        return;
    TPageDef* page = Pages.GetItem(pageIndex);
    const int side = PositionToPageSide(SinglePrintDef ? 1 : position);
    if (page->HasOneDoublePageArea() || position == 2)
        throw EWOCException::CreateCode(kErrorGeneral, kRemoveSideTag, "dp");
    if (page->PrintDefs.Count() == 0)
        throw EWOCException::CreateCode(kErrorGeneral, kRemoveSideTag, "no pd");
    // Side 0 is tag bit 1, side 1 is tag bit 2.
    const int32_t bit = 1 << side;
    int found = -1;
    for (int a = 0; a < page->PrintDefs.Count() && found < 0; ++a) {
        if (page->PrintDefs.GetItem(a)->Tag & bit)
            found = a;
    }
    if (found < 0)
        throw EWOCException::CreateCode(kErrorGeneral, kRemoveSideTag, "no pd found");
    page->DeletePrintDef(found);
    // The deletion left one area, which may now stand on the wrong half. Side 0 is preferred when
    // the page has it; a page with neither side raises, and by then the area is already deleted.
    if (page->PrintDefs.Count() == 1) {
        TPrintDef* remaining = page->PrintDefs.GetItem(0);
        int newSide = -1;
        if (page->PageHasSide(0))
            newSide = 0;
        else if (page->PageHasSide(1))
            newSide = 1;
        else
            throw EWOCException::CreateCode(kErrorGeneral, kRemoveSideTag, "no pd req");
        // The area moves to that half, so the following halves can flow in behind it.
        if (newSide == 0)
            remaining->MakeLeftHalf();
        else
            remaining->MakeRightHalf();
    }
}

// Derives page and mode from the area itself. The area may be deleted by the reflow, so the caller
// must not use it afterwards.
void TMultiPageDef::ReflowFrom(TPrintDef* printArea)
{
    TPageDef* page = printArea ? printArea->GetOwnerPage() : nullptr;
    const int index = page ? Pages.IndexOf(page) : -1;
    if (index < 0)
        throw EWOCException::CreateCode(kErrorGeneral, "COSSPD", "invalid tag");
    if (printArea->IsLeftPage())
        ReflowPrintDefs(1, index);
    else if (printArea->IsRightPage())
        ReflowPrintDefs(2, index);
    else
        throw EWOCException::CreateCode(kErrorGeneral, "COSSPD", "invalid tag");
}

void TMultiPageDef::ReflowPrintDefs(int mode, int pageIndex)
{
    // Declared first so that it is destroyed last, after every change and on each way out, early
    // returns and exceptions included.
    const TFlowRefresh refresh(this, pageIndex);
    if (!IsValidPageIndex(pageIndex))
        return;
    TPageDef* page = Pages.GetItem(pageIndex);
    if (mode == 0) {
        if (!page->HasOneDoublePageArea())
            throw EWOCException::CreateCode(kErrorGeneral, "EDSMITEOMPD", "no dp");
        const int count = Pages.Count();
        // Taken from the count before the extraction. With six entries and a single last page the
        // target is 4, and the emptied spread lands just before that page; when the last page is a
        // spread itself, it goes to the very end.
        const int target = Pages.GetItem(count - 1)->IsDoublePage() ? count - 1 : count - 2;
        auto moved = Pages.Extract(pageIndex);
        EmptyPage(moved.get());
        Pages.Insert(std::move(moved), target);
        return;
    }
    if (mode != 1 && mode != 2)
        throw EWOCException::CreateCode(kErrorGeneral, "TMPD.RP", "uhc");
    // RemoveSidePrintDef refuses a page with one double area, so a spread is cut into halves
    // first.
    if (page->HasOneDoublePageArea())
        page->SplitDoublePage();
    // Reading right to left, PositionToSide swaps the halves and RemoveSidePrintDef swaps them
    // again through PositionToPageSide. Mode 2 thus removes the right half in either direction: 1
    // becomes 0 and then 1 again.
    RemoveSidePrintDef(PositionToSide(ModeToPosition(mode)), pageIndex);
    page->AddMissingHalfAreas();
    // Each step fills a page from the one after it, hence the end at the last but one. A page with
    // one double area stops the flow, and the pages from there on stay as they are.
    for (int g = pageIndex; g <= Pages.Count() - 2; ++g) {
        TPageDef* next = Pages.GetItem(g + 1);
        if (!next || next->HasOneDoublePageArea())
            break;
        TPrintDef* target = Pages.GetItem(g)->GetPrintDefAt(1, true);
        TPrintDef* source = next->GetPrintDefAt(SinglePrintDef ? 1 : 0, true);
        // The content moves; the half keeps its place on the page.
        if (target && source)
            AssignKeepingPlace(target, source);
        // The half was copied, not moved, so the original has to go, and the page is completed
        // again before the next step reads from it.
        if (source)
            next->DeletePrintDef(next->PrintDefs.IndexOf(source));
        next->AddMissingHalfAreas();
    }
}

TPrintDef* TMultiPageDef::FindLastAreaFromEnd() const
{
    for (int p = Pages.Count() - 1; p >= 0; --p) {
        if (TPrintDef* area = Pages.GetItem(p)->GetPreferredPrintDef(true))
            return area;
    }
    return nullptr;
}

void TMultiPageDef::InsertPrintDefAt(int mode, int pageIndex, TPrintDef* printArea)
{
    // Fires OnChange once at the end. MoveLastInnerPageTo and ReflowFrom, used below, fire it on
    // their own too, so listeners can be called several times, also while the pages are still half
    // rearranged.
    const TFlowRefresh refresh(this, pageIndex);
    constexpr char kCheckTag[] = "APEIC";
    TPageDef* page = IsValidPageIndex(pageIndex) ? Pages.GetItem(pageIndex) : nullptr;
    // The mode follows the kind of area that is put in.
    if (mode == 0 && (printArea->IsLeftPage() || printArea->IsRightPage())) {
        // A spread on the page is split so that the half has a place to go; it then goes in as the
        // first half, whichever side it came from.
        if (page)
            page->SplitIfDoublePage();
        mode = 1;
    } else if ((mode == 1 || mode == 2) && printArea->IsDoublePage()) {
        // The right half's frames and labels go into the left one, which becomes the spread.
        if (page && CoversBothHalves(page))
            page->JoinDoublePage();
        mode = 0;
    }
    if (mode == 0 && !printArea->IsDoublePage())
        throw EWOCException::CreateCode(kErrorGeneral, kCheckTag, "rpmd-nds");
    if ((mode == 1 || mode == 2) && !printArea->IsLeftPage() && !printArea->IsRightPage())
        throw EWOCException::CreateCode(kErrorGeneral, kCheckTag, "rpmlr-nlrs");

    const int count = Pages.Count();
    const TPageDef* last = count > 0 ? Pages.GetItem(count - 1) : nullptr;
    // The last page can be used up only when it is empty; a lone entry counts only if it is a
    // spread.
    const bool spare = last && last->IsEmpty(true) && (last->IsDoublePage() || count > 1);
    // With a valid index this is true when there is a spare page other than the target. Without
    // one, the new area overwrites what is there. An invalid index ends in a return below with
    // nothing inserted.
    const bool displaces = !page || (spare && pageIndex != count - 1);

    if (mode == 0) {
        if (displaces && (!page || page->PrintDefs.Count() == 0 || !page->PrintDefs.GetItem(0)->IsEmpty(true))) {
            MoveLastInnerPageTo(pageIndex);
            // The move may have put another page at this index, so the old pointer no longer names
            // the page to fill.
            page = IsValidPageIndex(pageIndex) ? Pages.GetItem(pageIndex) : nullptr;
        }
        if (!page)
            return;
        page->ClearPrintDefs(false);
        auto spread = std::make_unique<TPrintDef>(page);
        spread->Assign(printArea, 3);
        TPrintDef* added = spread.get();
        page->InsertPrintDef(std::move(spread), -1);
        added->MakeFullPage();
        return;
    }
    if (!page)
        return;
    // Positions here are in reading order, 0 for the first half and 1 for the second.
    const int position = mode == 1 ? 0 : 1;
    TPrintDef* target = page->GetPrintDefAt(position, true);
    if (displaces && (!target || !target->IsEmpty(true))) {
        // The spare page follows the page and takes its second half; the halves after it move
        // on by one.
        TPageDef* sparePage = Pages.GetItem(count - 1);
        // The spare page is not the target, so it lies behind it and taking it out leaves the
        // target's index unchanged. With six entries and index 2, entry 5 becomes entry 3 and the
        // old 3 and 4 become 4 and 5. Both page pointers stay usable, as only ownership passes
        // through the list.
        Pages.Insert(Pages.Extract(count - 1), pageIndex + 1);
        sparePage->ClearPrintDefs(false);
        // Copied to the spare page before anything on the target page is overwritten. Starting
        // from halves A and B, X put in first gives X, A and then B; put in second it gives A, X
        // and then B.
        const TPrintDef* second = page->GetPrintDefAt(1, true);
        auto moved = std::make_unique<TPrintDef>(sparePage);
        if (second)
            moved->Assign(second, 3);
        TPrintDef* first = moved.get();
        sparePage->InsertPrintDef(std::move(moved), -1);
        sparePage->PlacePrintDef(0, SinglePrintDef ? 1 : 0);
        if (sparePage->AddMissingHalfAreas() > 0 && sparePage->PrintDefs.Count() >= 2) {
            if (sparePage->PrintDefs.Count() > 2)
                throw EWOCException::CreateCode(kErrorGeneral, "APISSPD", "more than two areas");
            // The list order of the two areas is not relied on: the one that is not the copy is
            // the half just added, and the reflow from there closes that gap with the halves that
            // follow.
            TPrintDef* other = sparePage->PrintDefs.GetItem(0) == first ? sparePage->PrintDefs.GetItem(1)
                                                                         : sparePage->PrintDefs.GetItem(0);
            if (other == first)
                throw EWOCException::CreateCode(kErrorGeneral, "APISSPD", "uec");
            ReflowFrom(other);
        }
        if (target && position == 0) {
            TPrintDef* right = page->GetPrintDefAt(1, true);
            if (!right)
                throw EWOCException::CreateCode(kErrorGeneral, "APIPDADLPDII-1", "nopd");
            // The first half moves to the second before the new area overwrites it below; in the
            // other order its content would be lost.
            AssignKeepingPlace(right, target);
        }
        if (!target)
            throw EWOCException::CreateCode(kErrorGeneral, "APIPDADLPDII-2", "nopd");
        AssignKeepingPlace(target, printArea);
        return;
    }
    if (!target)
        throw EWOCException::CreateCode(kErrorGeneral, "APRPDBSSPD", "ntpd");
    AssignKeepingPlace(target, printArea);
}

// ---- Labels and their fonts ----

void TMultiPageDef::RefreshFirstPageLabels()
{
    const TPageDef* page = Pages.GetItem(0);
    for (int a = 0; page && a < page->PrintDefs.Count(); ++a) {
        const TPrintDef* area = page->PrintDefs.GetItem(a);
        for (int l = 0; l < area->LabelDefs.Count(); ++l)
            area->LabelDefs.GetItem(l)->Relayout();
    }
}

// The pointers refer to labels inside the document and are good only until those labels or their
// pages are deleted. A label without a font is returned only when no name is asked for.
TLabelDefRefs TMultiPageDef::CollectLabels(const QByteArray& fontName) const
{
    TLabelDefRefs labels;
    for (int p = 0; p < Pages.Count(); ++p) {
        const TPageDef* page = Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            const TPrintDef* area = page->PrintDefs.GetItem(a);
            for (int l = 0; l < area->LabelDefs.Count(); ++l) {
                TLabelDef* label = area->LabelDefs.GetItem(l);
                if (fontName.isEmpty() || (label->Font && label->Font->GetName() == fontName))
                    labels.push_back(label);
            }
        }
    }
    return labels;
}

std::unique_ptr<TUsedFontList> TMultiPageDef::CollectUsedFonts(const TLabelDefRefs* labels) const
{
    // Stays empty when the caller brings a list; otherwise it has to outlive the loop that reads
    // from it.
    const TLabelDefRefs all = labels ? TLabelDefRefs() : CollectLabels();
    auto fonts = std::make_unique<TUsedFontList>();
    for (const TLabelDef* label : labels ? *labels : all) {
        if (!label || !label->Font)
            continue;
        const QByteArray& name = label->Font->GetName();
        // Finds either the entry of the same name or the place where a new one keeps the list
        // sorted, so one search serves both. After Arial, a label with arial is merged into that
        // entry and the spelling Arial stays.
        auto at = std::lower_bound(fonts->begin(), fonts->end(), name, [](const TUsedFont& entry, const QByteArray& n) {
            return entry.Name.compare(n, Qt::CaseInsensitive) < 0;
        });
        if (at != fonts->end() && at->Name.compare(name, Qt::CaseInsensitive) == 0)
            at->Attr.Merge(label->Font.get());
        else
            fonts->insert(at, TUsedFont{name, TUsedFontAttr(label->Font.get())});
    }
    if (fonts->empty())
        return nullptr;
    return fonts;
}

void TMultiPageDef::ReplaceFontName(const QByteArray& oldName, const QByteArray& newName, bool keepBold,
                                    bool keepItalic)
{
    // Takes all labels and compares here, because the filter of CollectLabels respects letter case
    // and would miss other spellings of the old name.
    for (TLabelDef* label : CollectLabels()) {
        if (!label->Font || label->Font->GetName().compare(oldName, Qt::CaseInsensitive) != 0)
            continue;
        label->Font->SetName(newName);
        TFontStyles style = label->Font->GetStyle();
        if (!keepBold)
            style &= ~fsBold;
        if (!keepItalic)
            style &= ~fsItalic;
        label->Font->SetStyle(style);
    }
}

} // namespace woc
