// The DVD show document: timing style, running time, label texts and the automatic filling of
// the label and inlay frames.

#include "model/documents/dvd_show_document.h"

#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/photo_file_data.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace woc {

namespace {

// The page numbers are zero-based indexes into Pages.
constexpr int kPicturesPage = 1;
constexpr int kLabelPage = 2;
constexpr int kInlayPage = 3;
// The one OnConfirm answer that lets the automatic filling go on.
constexpr int kConfirmYes = 6;

// Seconds as stored: fixed point with four decimals (a style file's absurd values are held to
// about three years either way).
int64_t ToFixed4(double seconds)
{
    constexpr double kLimit = 1e8;
    // Has to precede the clamp, which lets NaN through; converting NaN to an integer is undefined.
    if (!std::isfinite(seconds))
        return 0;
    // The limit keeps the result within 1e12, far inside int64_t. 2.5 seconds become 25000.
    return int64_t(std::nearbyint(std::clamp(seconds, -kLimit, kLimit) * 10000.0));
}

TPrintDef* FirstArea(const TMultiPageDef& document, int pageIndex)
{
    const TPageDef* page = document.Pages.GetItem(pageIndex);
    return page ? page->PrintDefs.GetItem(0) : nullptr;
}

void SetLabelText(TPrintDef* area, int labelIndex, const QString& text)
{
    TLabelDef* label = area ? area->LabelDefs.GetItem(labelIndex) : nullptr;
    if (!label)
        return;
    label->Text->Clear();
    label->Text->AddWide(text);
    label->Relayout();
}

// The frames of the first area of a page, in order.
void AppendFrames(const TMultiPageDef& document, int pageIndex, std::vector<TPictureDef*>& frames)
{
    // Appends to what frames already holds, so the order of the calls decides which page's frames
    // come first.
    const TPrintDef* area = FirstArea(document, pageIndex);
    if (!area)
        return;
    for (int i = 0; i < area->PictureDefs.Count(); ++i)
        frames.push_back(area->PictureDefs.GetItem(i));
}

bool HasPhotoFile(const TPictureDef* frame)
{
    // Goes by the file name and not by Valid, so a frame whose photo is not valid still counts as
    // taken.
    return frame->Photo && !frame->Photo->File.isEmpty();
}

} // namespace

TDVDShowDocument::TDVDShowDocument() = default;
TDVDShowDocument::~TDVDShowDocument() = default;

void TDVDShowDocument::ReadXML(const TXMLNode& node, int64_t& version)
{
    TMultiPageDef::ReadXML(node, version);
    try {
        // An absent attribute leaves the limit as it was, while LoadStyle sets it to 0.
        if (node.HasAttribute("imgmax"))
            MaxImages = GetAttrIntDef(node, "imgmax", 0);
        if (node.HasAttribute("imgmin"))
            MinImages = GetAttrIntDef(node, "imgmin", 0);
    } catch (const std::exception& e) {
        throw EWOCException::CreateCode(kErrorReadDocument, "ProductDef.TDVDShowDocument.ReadXML",
                                        QByteArray(e.what()));
    }
}

void TDVDShowDocument::WriteXML(const TXMLNode& node, bool writeVersion)
{
    TMultiPageDef::WriteXML(node, writeVersion);
    try {
        SetAttrInt(node, "imgmin", MinImages, true);
        SetAttrInt(node, "imgmax", MaxImages, true);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TDVDShowDocument.WriteXML");
    }
}

bool TDVDShowDocument::SaveTo(const QString& fileName, const TSaveParams& params, bool strongProtection)
{
    const bool saved = TMultiPageDef::SaveTo(fileName, params, strongProtection);
    // A stopped save leaves the file as it was: the show is not stored under the new name.
    if (saved)
        SavedFileName = fileName;
    return saved;
}

void TDVDShowDocument::SetTitle(const QString& text)
{
    Title = text;
    WriteTexts();
}

void TDVDShowDocument::SetSubtitle(const QString& text)
{
    Subtitle = text;
    WriteTexts();
}

void TDVDShowDocument::SetAuthor(const QString& text)
{
    Author = text;
    WriteTexts();
}

// Rewrites all the texts whichever one changed, so text typed directly into one of these labels is
// replaced at the next SetTitle, SetSubtitle or SetAuthor. SetLabelText skips a page, area or
// label that isn't there.
void TDVDShowDocument::WriteTexts()
{
    TPrintDef* label = FirstArea(*this, kLabelPage);
    SetLabelText(label, 0, Title);
    SetLabelText(label, 5, Title);
    SetLabelText(label, 1, Author);
    SetLabelText(label, 6, Author);
    SetLabelText(label, 2, Subtitle);
    SetLabelText(FirstArea(*this, kInlayPage), 1, Title);
}

void TDVDShowDocument::LoadStyle(const QString& fileName)
{
    StyleFile = fileName;
    // Without a style file the limits and times in force stay.
    if (fileName.isEmpty())
        return;
    std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
    if (!document)
        throw EWOCException::CreateCode(kErrorGeneral, "ProductDef.TDVDShowDocument.LoadStyle",
                                        "Style file not readable", fileName);
    const TXMLNode style = document->DocumentNode().FindChild("style");
    // Attributes missing from the style become 0, so nothing is carried over from the style loaded
    // before.
    MaxImages = GetAttrIntDef(style, "imgmax", 0);
    MinImages = GetAttrIntDef(style, "imgmin", 0);
    BlendTime = ToFixed4(GetAttrFloatDef(style, "blendtime", 0));
    ImageTime = ToFixed4(GetAttrFloatDef(style, "imagetime", 0));
}

int TDVDShowDocument::UpdateImageCount()
{
    // Counts the frames of the first area, whether or not they hold a photo.
    const TPrintDef* area = FirstArea(*this, kPicturesPage);
    ImageCount = area ? area->PictureDefs.Count() : 0;
    return ImageCount;
}

bool TDVDShowDocument::HasTooManyImages()
{
    // Also refreshes ImageCount. A limit of 0 is taken literally, so a single frame exceeds it.
    return MaxImages < UpdateImageCount();
}

bool TDVDShowDocument::HasTooFewImages()
{
    return UpdateImageCount() < MinImages;
}

// Uses ImageCount as UpdateImageCount last stored it, so that has to run first after frames were
// added or removed. Three images with 1.5 s blend and 5 s image time give 195000, which is 19.5 s
// and rounds to 20.
void TDVDShowDocument::GetRunningTime(int& hours, int& minutes, int& seconds) const
{
    // In ten-thousandths of a second, rounded to whole seconds with halves to the even one.
    const __int128 total = __int128(ImageCount) * BlendTime + __int128(ImageCount) * ImageTime;
    const bool negative = total < 0;
    // Rounding works on the magnitude, so negative totals round like positive ones; the sign is
    // put back afterwards.
    const __int128 magnitude = negative ? -total : total;
    __int128 whole = magnitude / 10000;
    const __int128 rest = magnitude % 10000;
    if (rest > 5000 || (rest == 5000 && whole % 2 != 0))
        ++whole;
    const int64_t s = int64_t(negative ? -whole : whole);
    hours = int(s / 3600);
    minutes = int((s % 3600) / 60);
    seconds = int(s % 60);
}

// Parts that are zero are left out: 3725 seconds give "1 hr, 2min, 5sec", and a running time of
// zero gives an empty text.
QString TDVDShowDocument::GetRunningTimeText() const
{
    int hours = 0, minutes = 0, seconds = 0;
    GetRunningTime(hours, minutes, seconds);
    QString text;
    if (hours == 1)
        text = QStringLiteral("1 hr");
    else if (hours != 0)
        text = QString::number(hours) + QStringLiteral(" hrs");
    if (minutes > 0) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += QString::number(minutes) + QStringLiteral("min");
    }
    if (seconds > 0) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += QString::number(seconds) + QStringLiteral("sec");
    }
    return text;
}

void TDVDShowDocument::AddAutoFilledPhoto(const QString& name)
{
    if (!AutoFilledPhotos)
        AutoFilledPhotos = std::make_unique<QStringList>();
    AutoFilledPhotos->append(name);
}

// Works in two passes: first it empties the frames whose automatically placed picture has left the
// show, then it puts unused show pictures into the free frames, label before inlay. The result
// tells whether either pass changed a frame.
bool TDVDShowDocument::AutoFillLabelAndInlay(const TAbstractImageList& pictures)
{
    // The passes below read the list directly, so it must exist even when nothing was ever filled
    // in.
    if (!AutoFilledPhotos)
        AutoFilledPhotos = std::make_unique<QStringList>();
    std::vector<TPictureDef*> frames;
    AppendFrames(*this, kLabelPage, frames);
    AppendFrames(*this, kInlayPage, frames);

    QStringList showFiles;
    for (int i = 0; i < pictures.Count(); ++i)
        showFiles << pictures.GetItem(i)->GetName();

    bool changed = false;
    // A picture the filling put in that has left the show goes; the user's own pictures stay,
    // whether or not they are among the show's.
    for (TPictureDef* frame : frames) {
        if (!HasPhotoFile(frame))
            continue;
        const QString name = frame->Photo->OriginalFileName;
        if (showFiles.contains(name) || !AutoFilledPhotos->contains(name))
            continue;
        // A fresh photo without a file makes the frame free for the second pass.
        frame->Photo = std::make_unique<TPhotoDef>(frame);
        AutoFilledPhotos->removeAll(name);
        changed = true;
    }

    // Pictures already on the label or the inlay are not used again.
    QStringList used = *AutoFilledPhotos;
    for (const TPictureDef* frame : frames) {
        if (HasPhotoFile(frame))
            used << frame->Photo->OriginalFileName;
    }

    bool asked = false;
    int k = 0;
    for (TPictureDef* frame : frames) {
        QString candidate;
        // k only moves forward, and a taken frame does not use up its candidate. With show
        // pictures A, B and C, and A already in the first of three frames, B is found there but
        // goes into the second frame, and C into the third.
        for (;;) {
            candidate = k < showFiles.size() ? showFiles[k] : QString();
            if (candidate.isEmpty() || !used.contains(candidate))
                break;
            ++k;
        }
        if (HasPhotoFile(frame) || candidate.isEmpty())
            continue;
        // The question comes once, and only when a free frame and an unused picture have both been
        // found. Without a handler the filling goes ahead.
        if (!asked) {
            asked = true;
            if (OnConfirm
                && OnConfirm(this, QStringLiteral("Would you like the DVD's label and inlay to be automatically filled "
                                                  "with photos from the DVD's contents?"))
                       != kConfirmYes)
                return changed;
        }
        if (!frame->Photo)
            frame->Photo = std::make_unique<TPhotoDef>(frame);
        // The show's name also serves as the original file name, which is what the first pass and
        // CollectAutoFilledPhotos compare.
        frame->Photo->SetPhotoFile(candidate, candidate, false, candidate, paOutsideDefault, false);
        frame->Photo->ApplyPosAlign(paInsideDefault);
        AddAutoFilledPhoto(candidate);
        // Keeps a picture that occurs twice in the show from being placed twice.
        used << candidate;
        ++k;
        changed = true;
    }
    return changed;
}

// Adds to the list those names that a label or inlay frame really holds, so that
// AutoFillLabelAndInlay can tell them from the user's own pictures. A name held by two frames is
// added twice, which is harmless as removal takes out all its entries.
void TDVDShowDocument::CollectAutoFilledPhotos(const QStringList& names)
{
    std::vector<TPictureDef*> frames;
    AppendFrames(*this, kInlayPage, frames);
    AppendFrames(*this, kLabelPage, frames);
    for (const TPictureDef* frame : frames) {
        if (frame->Photo && names.contains(frame->Photo->OriginalFileName))
            AddAutoFilledPhoto(frame->Photo->OriginalFileName);
    }
}

int TDVDShowDocument::CheckPhotoFiles(const TPhotoFileList& files)
{
    // Without a handler the result is 1; otherwise the handler's answer is passed on unchanged.
    if (!OnCheckPhotoFiles)
        return 1;
    QStringList names;
    for (int i = 0; i < files.Count(); ++i)
        names << files.GetItem(i)->FileName;
    return OnCheckPhotoFiles(this, names);
}

} // namespace woc
