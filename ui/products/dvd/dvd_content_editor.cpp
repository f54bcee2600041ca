#include "ui/products/dvd/dvd_content_editor.h"

#include "ui/products/dvd/dvd_theme_editor.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "browser/folders/ec_image_view.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "foundation/messages/messages.h"
#include "foundation/ui/file_usage_db.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/dvd_show_document.h"
#include "ui/shell/shell_styles.h"

#include <QFileInfo>

namespace woc {

namespace {

constexpr int kAnswerYes = 6;
constexpr double kDefaultDotsPerMM = 10.0;
constexpr char kCoverQuestion[] = "Some photos you added to the cover are not part of the DVD's contents. "
                                  "Would you like to add these photos to the show?";

double ProductDotsPerMM()
{
    const TProductItem* product = ActiveProductInfo().Product;
    const double dots = product != nullptr ? product->GetDotsPerMM() : 0.0;
    return dots > 0 ? dots : kDefaultDotsPerMM;
}

} // namespace

TDVDContentEditor::TDVDContentEditor(TPageDef* page) : TPageEditor(page)
{
    if (page != nullptr)
        Show = dynamic_cast<TDVDShowDocument*>(page->GetDocument());
    if (Show != nullptr) {
        Show->OnCheckPhotoFiles = [this](void*, const QStringList& files) { return CheckCoverPhotos(files); };
        Show->OnConfirm = [this](void*, const QString& question) { return ConfirmLabelFill(question); };
    }
}

TDVDContentEditor::~TDVDContentEditor()
{
    if (Show != nullptr) {
        Show->OnCheckPhotoFiles = nullptr;
        Show->OnConfirm = nullptr;
    }
    if (m_reporting)
        GetFileUsageDB()->SetDVDContentEditor(nullptr);
}

TPageEditor::TDataFactory TDVDContentEditor::GetDataClass() const
{
    return []() -> std::shared_ptr<TPageEditorData> { return std::make_shared<TDVDContentData>(); };
}

TDVDContentData* TDVDContentEditor::ContentData() const
{
    return dynamic_cast<TDVDContentData*>(Data.get());
}

void TDVDContentEditor::SetData(std::shared_ptr<TPageEditorData> data)
{
    if (!std::dynamic_pointer_cast<TDVDContentData>(data))
        data = std::make_shared<TDVDContentData>();
    auto* content = static_cast<TDVDContentData*>(data.get());
    content->ContentPage = Page;
    content->DotsPerMM = ProductDotsPerMM();
    content->PictureWidth = kPictureWidth;
    content->PictureHeight = kPictureHeight;
    TPageEditor::SetData(std::move(data));
}

void TDVDContentEditor::DataAssigned()
{
    LoadPictures();
}

void TDVDContentEditor::LoadPictures()
{
    TDVDContentData* data = ContentData();
    if (m_loaded || data == nullptr || View == nullptr)
        return;
    m_loaded = true;
    QStringList files;
    for (const TDVDContentPicture& picture : data->BuildImageList())
        files << picture.FileName;
    View->AddImageFiles(files, true, false);
    if (Show != nullptr) {
        Show->ImageCount = int32_t(files.size());
        Show->CollectAutoFilledPhotos(files);
    }
}

void TDVDContentEditor::FrameAssigned()
{
    if (View != nullptr) {
        View->OnBeforeDelete = [](TImageView*, bool& allow) { allow = true; };
        View->OnAfterDelete = [this](TImageView*) { AfterDelete(); };
        View->OnImagesReordered = [this](TImageView*, const TImageView::TMoveLog& log, int) {
            if (TDVDContentData* data = ContentData()) {
                for (const TImageView::TImageMove& move : log)
                    data->MovePicture(move.OldIndex, move.NewIndex);
            }
        };
    }
    GetFileUsageDB()->SetCurrentGroup(kDVDContentUsageGroup);
    GetFileUsageDB()->SetDVDContentEditor(this);
    m_reporting = true;
    LoadPictures();
}

bool TDVDContentEditor::SaveToDocument(TLeave leave)
{
    bool filled = false;
    if (Show != nullptr && View != nullptr && leave == TLeave::Customer) {
        const std::unique_ptr<TAbstractImageList> pictures = View->GetImageList(true);
        filled = Show->AutoFillLabelAndInlay(*pictures);
    }
    if (OnShowDVDControls)
        OnShowDVDControls(false);
    GetFileUsageDB()->SetDVDContentEditor(nullptr);
    m_reporting = false;
    return filled;
}

void TDVDContentEditor::Activate(int /*reason*/)
{
    if (OnShowDVDControls)
        OnShowDVDControls(true);
    RefreshTexts();
}

void TDVDContentEditor::RefreshTexts()
{
    if (Show == nullptr)
        return;
    const QString count = QString::number(Show->UpdateImageCount()) + QStringLiteral(" pictures");
    const QString time = RunningTimeCaption(Show->GetRunningTimeText());
    if (CountLabel != nullptr)
        CountLabel->SetWideCaption(count);
    if (TimeLabel != nullptr)
        TimeLabel->SetWideCaption(time);
}

void TDVDContentEditor::AfterDelete()
{
    // The page follows the view: the frames of the deleted pictures go too (the view keeps the
    // order of the others, so the first frames that match it stay).
    if (TDVDContentData* data = ContentData()) {
        const QStringList shown = ViewFiles();
        const std::vector<TDVDContentPicture> onPage = data->BuildImageList();
        int kept = 0;
        int index = 0;
        for (const TDVDContentPicture& picture : onPage) {
            if (kept < shown.size() && picture.FileName == shown[kept]) {
                ++kept;
                ++index;
            } else {
                data->DeletePicture(index);
            }
        }
    }
    UsageChanged();
    if (Show != nullptr && View != nullptr)
        Show->ImageCount = View->GetImageCount();
    RefreshTexts();
}

QStringList TDVDContentEditor::ViewFiles() const
{
    QStringList files;
    if (View == nullptr)
        return files;
    for (int i = 0; i < View->GetImageCount(); ++i) {
        if (const TAbstractImage* image = View->GetImage(i))
            files << image->GetName();
    }
    return files;
}

QStringList TDVDContentEditor::AddToPage(const QStringList& files)
{
    QStringList added;
    TDVDContentData* data = ContentData();
    for (const QString& file : files) {
        TDVDContentPicture picture;
        if (data == nullptr || !ReadDVDContentPicture(file, picture) || !data->AddPicture(picture)) {
            LogWide(QStringLiteral("DVD show: picture not added: ") + file);
            continue;
        }
        added << file;
    }
    return added;
}

bool TDVDContentEditor::AddPictureFiles(const QStringList& files)
{
    if (files.isEmpty())
        return false;
    const QStringList added = AddToPage(files);
    if (View != nullptr) {
        View->AddImageFiles(added, true, false);
        if (Show != nullptr)
            Show->ImageCount = View->GetImageCount();
    }
    RefreshTexts();
    UsageChanged();
    return true;
}

int TDVDContentEditor::CheckCoverPhotos(const QStringList& files)
{
    const QStringList shown = ViewFiles();
    QStringList missing;
    for (const QString& file : files) {
        if (!shown.contains(file) && !missing.contains(file))
            missing << file;
    }
    if (!missing.isEmpty()) {
        TWOCApp* app = GetWOCApp();
        const int answer = app != nullptr ? app->ShowMessageDialog(kCoverQuestion, mlLeft, mkConfirmation,
                                                                   {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0,
                                                                   {}, "DVDshouldAddFromCover")
                                          : 0;
        if (answer != kAnswerYes)
            return 0;
        const QStringList added = AddToPage(missing);
        if (Show != nullptr) {
            if (!Show->AutoFilledPhotos)
                Show->AutoFilledPhotos = std::make_unique<QStringList>();
            for (const QString& file : added)
                Show->AddAutoFilledPhoto(file);
        }
        if (View != nullptr)
            View->AddImageFiles(added, true, false);
    }
    if (Show != nullptr && View != nullptr)
        Show->ImageCount = View->GetImageCount();
    RefreshTexts();
    UsageChanged();
    return 1;
}

int TDVDContentEditor::ConfirmLabelFill(const QString& question)
{
    LogMessage("should show complete message");
    TWOCApp* app = GetWOCApp();
    return app != nullptr ? app->ShowMessageDialogW(question, mlLeft, mkConfirmation,
                                                    {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0, {},
                                                    "completeDVDCoverMsg")
                          : 0;
}

void TDVDContentEditor::UsageChanged()
{
    GetFileUsageDB()->InvalidateUsage();
}

bool TDVDContentEditor::event(QEvent* e)
{
    if (auto* message = AsWOCMessage(e, kFileUsageUpdateMessage)) {
        auto* registry = reinterpret_cast<TFileUsageDB*>(message->WParam);
        if (registry == nullptr)
            registry = GetFileUsageDB();
        TFileUsageEntry entry;
        entry.Group = kDVDContentUsageGroup;
        for (const QString& file : ViewFiles())
            registry->AddUsage(file, entry);
        return true;
    }
    return QObject::event(e);
}

// ---- Frame ----------------------------------------------------------------------------------

TDVDContentFrame::TDVDContentFrame(QWidget* owner) : TPageEditorFrame(owner, QStringLiteral("TDVDContentFrame"))
{
    setObjectName(QStringLiteral("DVDContentFrame"));
    resize(700, 480);
    auto building = std::make_unique<TFormBuildGuard>(this);
    ContentImageView = new TECImageView(this);
    ContentImageView->setObjectName(QStringLiteral("ContentImageView"));
    ContentImageView->SetStyle(PickStyle("imageview", "WizardSelectedPictures", "Standard"));
    ContentImageView->SortedDragDropObjects = true;
    ContentImageView->MayDeleteImages = true;
    SetBounds(ContentImageView, QRect(0, 0, 700, 450));
    SetAlign(ContentImageView, alClient);
    building.reset();
}

void TDVDContentFrame::ConnectEditor()
{
    if (auto* editor = dynamic_cast<TDVDContentEditor*>(Editor())) {
        editor->View = ContentImageView;
    }
}

namespace {

// The photos of a drag from another of the program's views; none for anything else.
const TPhotoFileDataObject* DraggedPhotos(TDragObject* source, const QWidget* ownView)
{
    const auto* photos = dynamic_cast<TPhotoFileDragObject*>(source);
    if (photos == nullptr || !photos->Data || photos->Data->IsFolder || photos->Data->FileNames.isEmpty()
        || photos->GetControl() == ownView)
        return nullptr;
    return photos->Data.get();
}

} // namespace

void TDVDContentFrame::DragOver(TDragObject* source, const QPoint& /*pos*/, TDragState state, bool& accept)
{
    accept = state != TDragState::Leave && DraggedPhotos(source, ContentImageView) != nullptr;
}

void TDVDContentFrame::DragDrop(TDragObject* source, const QPoint& /*pos*/)
{
    try {
        const TPhotoFileDataObject* photos = DraggedPhotos(source, ContentImageView);
        if (auto* editor = dynamic_cast<TDVDContentEditor*>(Editor()); editor != nullptr && photos != nullptr)
            editor->AddPictureFiles(photos->FileNames);
    } catch (...) {
        ReportHandlerException("TDVDContentFrame");
    }
}

void TDVDContentFrame::upButtonClick()
{
    ContentImageView->MoveSelectedUp(1);
}

void TDVDContentFrame::downButtonClick()
{
    ContentImageView->MoveSelectedDown(1);
}

} // namespace woc
