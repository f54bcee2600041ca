/*
 * Takes pictures from a device or drive into a folder of the user's choice by copying or moving,
 * or leaves them where they are and shows them there. Three panels follow one another: the choice,
 * the wait while files are copied, and a closing page. The refresh message fills the choice page
 * and starts a background scan that supplies the count, the total size and the previews; OK then
 * hands a request to the import source, whose callback decides between the closing page and a
 * return to the choice. The scan thread does not touch the widgets but posts calls to the page,
 * and those are dropped unless their generation is still the current one. A running scan must
 * therefore be stopped before another starts or the page goes away.
 */
#include "ui/pages/image_import_page.h"

#include "app/core/app_message_box.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/core/xnf_viewer_port.h"
#include "browser/devices/dev_check_handler.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "controls/xnf/xnf_viewer.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/log.h"
#include "foundation/messages/handover.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "imaging/formats/picture_budget.h"
#include "imaging/server/scan_hd_thread.h"
#include "ui/pages/image_import_rules.h"
#include "ui/pages/settings_page.h"
#include "ui/shell/shell_styles.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStorageInfo>

#include <cmath>
#include <mutex>

namespace woc {

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 430;
constexpr int kPreviewSide = 88;
constexpr int kInset = 10; // the choice page's margin

// For handlers called by Qt or from queued calls: a standard exception is logged with the
// handler's name and goes no further.
template <class F>
void Guarded(const char* where, F&& act)
{
    try {
        act();
    } catch (const std::exception& e) {
        LogMessage(QByteArray(where) + ": " + e.what());
    }
}

// The application's device check handler as the page's source.
class TDevCheckImportSource : public IImageImportSource {
public:
    // The handler is only referenced, so it has to outlive the page that uses this source.
    explicit TDevCheckImportSource(TDevCheckHandler& handler) : m_handler(handler) {}
    // Trimmed so that a path of blanks counts as no drive.
    QString DrivePath() const override { return Utf8ToWide(m_handler.DeviceRecord.DrivePath).trimmed(); }
    QStringList FileTypes() const override { return m_handler.GetFileTypes(); }
    QString SourceName() override { return m_handler.GetSourceName(); }
    int32_t State() const override { return m_handler.State; }
    void SetActive(int32_t state) override { m_handler.SetActive(state); }
    void StartCopy(const TFileCopyInfo& info, std::function<void(bool success)> onDone) override
    {
        // Set before the copy starts, so that even a copy ending at once finds its callback. It
        // replaces the previous callback, which makes this a source for one copy at a time.
        m_handler.OnCopyDone = std::move(onDone);
        m_handler.StartCopy(info);
    }

private:
    TDevCheckHandler& m_handler;
};

// Lets a name be appended directly: "D:" becomes "D:/", while "D:/" stays as it is.
QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The picture drawn to cover a control of `side` size; a null image when it cannot be decoded.
QImage CoveringPreview(const QString& file, QSize side)
{
    QImageReader reader(file);
    // Asks for the size without decoding the picture. A file that reports none is given up here.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    const QRectF target = ImportPreviewRect(side, size);
    // Decoding at the drawn size is enough, and spares decoding a whole camera picture.
    const QSize decoded(std::max(1, int(std::ceil(target.width()))), std::max(1, int(std::ceil(target.height()))));
    // Only ever scales down, and only if both sides shrink. A target of 117.3 x 88 for a 4000 x
    // 3000 picture rounds up to 118 x 88; a picture smaller than its target is decoded at its own
    // size and enlarged when drawn.
    if (decoded.width() < size.width() && decoded.height() < size.height())
        reader.setScaledSize(decoded);
    const QImage picture = ReadPictureWithinBudget(reader);
    if (picture.isNull())
        return {};
    QImage preview(side, QImage::Format_RGB888);
    // The preview has no alpha channel, so white is what shows through transparent parts.
    preview.fill(Qt::white);
    QPainter painter(&preview);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, picture);
    return preview;
}

} // namespace

bool IsOpticalDiscPath(const QString& path)
{
    const QStorageInfo storage(path);
    // A path without a valid volume counts as not optical. The type is compared in lower case
    // because systems spell it differently.
    if (!storage.isValid())
        return false;
    const QByteArray type = storage.fileSystemType().toLower();
    return type == "iso9660" || type == "udf";
}

// The running scan. Its thread reports through the sink, which forwards to the page while the
// page still listens; a generation number drops what an earlier scan had queued already.
struct TImageImportFrame::TScan {
    // Shared by the page's side and the thread's callbacks. The lock covers the page pointer, so
    // StopScan cannot detach the page while a callback is in the middle of posting to it.
    struct TSink {
        std::mutex Lock;
        TImageImportFrame* Page = nullptr;
    };
    std::shared_ptr<TSink> Sink = std::make_shared<TSink>();
    std::unique_ptr<TScanHDThread> Thread;
    // 0 stands for a stopped scan; StartScan does not hand out this number.
    uint32_t Generation = 0;
    bool Finished = false;
};

TImageImportFrame::TImageImportFrame(TPageServices services, QWidget* parent, IImageImportSource* source)
    : QWidget(parent)
    , m_services(services)
    , m_source(source)
{
    setObjectName(QStringLiteral("ImageImportFrame"));
    MarkAsFrame(this, QStringLiteral("TImageImportFrame"));
    resize(kWidth, kHeight);
    // Held by pointer so that it can be ended before the final refresh of the button looks instead
    // of at the end of the constructor.
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = MakeBackgroundPanel(this);
    HeaderButton = MakeHeaderButton(BackgroundPanel, "ImageImport", kImportCaption);

    const auto button = [this](const char* name, const char* style, const char* caption, const QRect& bounds) {
        return MakeButton(BackgroundPanel, name, style, caption, bounds, "Grey");
    };
    const int bottom = kHeight - 46;
    HelpButton = button("HelpButton", "Bottom_Blank", "Help", QRect(10, bottom, 100, 34));
    // Laid out from the right edge: 560 - 10 - 100 - 8 - 150 = 292, so the button ends at 442, 8
    // pixels before Cancel at 450.
    OKButton = button("OKButton", "Bottom_Blank", "Copy pictures", QRect(kWidth - 10 - 100 - 8 - 150, bottom, 150, 34));
    OKButton->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
    OKButton->SetDefault(true);
    CancelButton = button("CancelButton", "Bottom_Blank", "Cancel", QRect(kWidth - 10 - 100, bottom, 100, 34));
    CancelButton->SetCancel(true);
    HelpButton->OnClick = [this](QObject*) {
        Guarded("TImageImportFrame.HelpButtonClick", [this] {
            if (TWOCApp* app = m_services.App())
                app->ExecuteAction(kActHelp, QStringLiteral("29"));
        });
    };
    OKButton->OnClick = [this](QObject*) { Guarded("TImageImportFrame.OKButtonClick", [this] { OKButtonClick(); }); };
    CancelButton->OnClick = [this](QObject*) { CancelButtonClick(); };

    const auto page = [this](const char* name) {
        auto* p = new TECPanel(BackgroundPanel);
        p->setObjectName(QString::fromLatin1(name));
        p->SetStyle(PickStyle("panel", "Box", "Standard"));
        // The three panels lie on top of each other, 540 x 326 at (10, 48), and end 10 pixels
        // above the buttons at y = 384. ShowPageIndex makes one of them visible.
        SetBounds(p, QRect(10, 48, kWidth - 20, kHeight - 48 - 56));
        return p;
    };
    ImportTypeSelectPage = page("ImportTypeSelectPage");
    PleaseWaitPage = page("PleaseWaitPage");
    XNFSelectorPage = page("XNFSelectorPage");

    const auto label = [](QWidget* parent, const char* name, const char* caption, const QRect& bounds) {
        return MakeLabel(parent, name, "Standard", caption, bounds);
    };
    QWidget* choose = ImportTypeSelectPage;
    ImportProcedureLabel = label(choose, "ImportProcedureLabel", "", QRect(kInset, 6, kWidth - 20 - 2 * kInset, 36));
    ImportProcedureLabel->WordWrap = true;
    for (int i = 0; i < 4; ++i) {
        PreviewImage[i] = new QLabel(choose);
        PreviewImage[i]->setObjectName(QStringLiteral("PreviewImage%1").arg(i + 1));
        // The places are 96 pixels apart, 88 for the picture and 8 for the gap, so they start at
        // 10, 106, 202 and 298.
        PreviewImage[i]->setGeometry(kInset + i * (kPreviewSide + 8), 44, kPreviewSide, kPreviewSide);
    }
    PreviewImage[3]->hide();
    ImageCountLabel = label(choose, "ImageCountLabel", "", QRect(kInset, 138, 320, 20));

    const auto radio = [choose](const char* name, const char* caption, int top) {
        auto* r = new TECRadioButton(choose);
        r->setObjectName(QString::fromLatin1(name));
        r->SetStyle("Standard");
        r->SetCaption(caption);
        SetBounds(r, QRect(kInset, top, 260, 20));
        return r;
    };
    UseImagesFromSourceCheckbox = radio("UseImagesFromSourceCheckbox", "Use from source", 162);
    MoveImagesCheckbox = radio("MoveImagesCheckbox", "Move to Target Folder", 184);
    CopyImagesCheckbox = radio("CopyImagesCheckbox", "Copy to Target Folder", 206);
    // Copying is the preset because it leaves the source untouched.
    CopyImagesCheckbox->setChecked(true);
    // Connected to clicked rather than toggled: a change of choice toggles two radio buttons but
    // is one click, and setting a button from code does not run the handler.
    for (TECRadioButton* r : {UseImagesFromSourceCheckbox, MoveImagesCheckbox, CopyImagesCheckbox})
        connect(r, &QRadioButton::clicked, this, [this, r] {
            Guarded("TImageImportFrame.CopyImagesCheckboxClick",
                    [this, r] { CopyImagesCheckboxClick(r == UseImagesFromSourceCheckbox); });
        });

    BaseFolderLabel = label(choose, "BaseFolderLabel", "Base Folder:", QRect(kInset, 236, 110, 20));
    BaseFolderEdit = new TECEdit(choose);
    BaseFolderEdit->setObjectName(QStringLiteral("BaseFolderEdit"));
    BaseFolderEdit->SetStyle("Standard");
    // Read-only, so the base folder changes only through the folder dialog or OnShow and not by
    // typing.
    BaseFolderEdit->setReadOnly(true);
    SetBounds(BaseFolderEdit, QRect(kInset + 116, 234, 290, 24));
    ChangeFolderButton = new TECButton(choose);
    ChangeFolderButton->setObjectName(QStringLiteral("ChangeFolderButton"));
    ChangeFolderButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    ChangeFolderButton->SetCaption("Search");
    SetBounds(ChangeFolderButton, QRect(kInset + 414, 232, 96, 28));
    ChangeFolderButton->OnClick = [this](QObject*) {
        Guarded("TImageImportFrame.ChangeFolderButtonClick", [this] { ChangeFolderButtonClick(); });
    };
    TargetFolderLabel = label(choose, "TargetFolderLabel", "Target Folder:", QRect(kInset, 268, 110, 20));
    TargetFolderCombo = new TECComboBox(choose);
    TargetFolderCombo->setObjectName(QStringLiteral("TargetFolderCombo"));
    TargetFolderCombo->SetStyle("Standard");
    // Editable, so the user may type a new folder name; OKButtonClick cleans it before use.
    TargetFolderCombo->setEditable(true);
    SetBounds(TargetFolderCombo, QRect(kInset + 116, 266, 290, 24));
    SupressFormCheckBox = new TECCheckBox(choose);
    SupressFormCheckBox->setObjectName(QStringLiteral("SupressFormCheckBox"));
    SupressFormCheckBox->SetStyle("Standard");
    SupressFormCheckBox->SetCaption("Do not show this window again.");
    SetBounds(SupressFormCheckBox, QRect(kInset, 298, 400, 20));
    connect(SupressFormCheckBox, &QCheckBox::clicked, this,
            [this] { Guarded("TImageImportFrame.SupressFormCheckBoxClick", [this] { SupressFormCheckBoxClick(); }); });

    PleaseWaitLabel = label(PleaseWaitPage, "PleaseWaitLabel", "Please wait while files are being copied...",
                            QRect(0, 120, kWidth - 20, 24));

    XNFViewer = MakeXNFViewer(XNFSelectorPage);
    QWidget* viewer = XNFViewer->Widget();
    viewer->setObjectName(QStringLiteral("XNFViewer"));
    // The viewer may be some other kind of widget, so its frame is removed only if it has one.
    if (auto* frame = qobject_cast<QFrame*>(viewer))
        frame->setFrameShape(QFrame::NoFrame);
    SetBounds(viewer, QRect(0, 0, kWidth - 20, kHeight - 48 - 56));
    // A link of the closing page runs its action, and the import is over.
    XNFViewer->SetNavigateHandler([this](const QByteArray& actionText) {
        if (TWOCApp* app = m_services.App())
            app->ExecuteActionTextA(actionText);
        CancelButtonClick();
    });
    // Texts of the closing page pass through the application's expansion; without an application
    // they stay as they are.
    XNFViewer->SetTextHook([this](const QByteArray& text) {
        const TWOCApp* app = m_services.App();
        return app ? app->ExpandViewerText(text) : text;
    });

    // Kept as a function so that the program is looked up when the setting is stored, not while
    // the page is built.
    DetectorProgram = [] { return DefaultDevCheckEndpoints().DetectorProgram; };
    ShowPageIndex(0);
    UpdateCountLabel();
    // The build guard has to end before the buttons' looks are refreshed.
    building.reset();
    RefreshButtonLooks(this);
}

TImageImportFrame::~TImageImportFrame()
{
    // The thread must be finished before the members it reports to are destroyed.
    StopScan();
}

// A source passed to the constructor takes precedence. Otherwise the device handler's adapter is
// made on first use and owned by the page; without an application the result is null and the next
// call tries again.
IImageImportSource* TImageImportFrame::Source()
{
    if (m_source == nullptr) {
        if (TWOCApp* app = m_services.App()) {
            m_ownSource = std::make_unique<TDevCheckImportSource>(*GetDevCheckHandler(*app));
            m_source = m_ownSource.get();
        }
    }
    return m_source;
}

// The disabled state of the page doubles as the mark of a running copy: OKButtonClick sets it,
// GetResultAfterCopying lifts it, and in between the page answers 1 to the question whether it may
// be left.
bool TImageImportFrame::event(QEvent* e)
{
    if (AsWOCMessage(e, kPageRefreshMessage)) {
        Guarded("TImageImportFrame.OnShow", [this] { OnShow(); });
        return true;
    }
    if (TWOCMessage* message = AsWOCMessage(e, kCanLeavePageMessage)) {
        // Not while the copy runs.
        message->Result = isEnabled() ? 0 : 1;
        return true;
    }
    return QWidget::event(e);
}

void TImageImportFrame::ShowPageIndex(int index)
{
    // Remembered because OnShow and OKButtonClick act only on the choice page, index 0.
    m_page = index;
    ImportTypeSelectPage->setVisible(index == 0);
    PleaseWaitPage->setVisible(index == 1);
    XNFSelectorPage->setVisible(index == 2);
}

void TImageImportFrame::OnShow()
{
    // A refresh during the copy or on the closing page must not reset what is shown there.
    if (m_page != 0)
        return;
    UpdateCountLabel();
    TWOCApp* app = m_services.App();
    QString base = app && app->RegConfig ? app->RegConfig->GetElementW("ImageImportPath", QString()) : QString();
    // The remembered folder may be gone, on a drive no longer attached for instance; the pictures
    // folder then takes its place.
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = GetPicturesFolder();
    BaseFolderEdit->setText(base);

    IImageImportSource* source = Source();
    const QString drive = source ? source->DrivePath() : QString();
    QString root;
    // Using pictures in place needs a drive to show.
    UseImagesFromSourceCheckbox->setEnabled(!drive.isEmpty());
    if (!drive.isEmpty()) {
        root = WithSlash(drive);
        // Moving would have to delete from the source, which an optical disc does not allow.
        // Without a check function the drive counts as movable.
        MoveImagesCheckbox->setEnabled(!(IsOpticalDisc && IsOpticalDisc(root)));
    }
    // Stop first, then reset: waiting for the old thread serves queued calls, and none of its
    // finds may count towards the new scan.
    StopScan();
    ResetPreviews();
    // A source without a scan shows its zero at once, not the count of the page's last visit.
    UpdateCountLabel();
    // A drive path that is not a readable folder, such as an empty card reader, starts no scan,
    // and the count stays at zero.
    if (!root.isEmpty() && QFileInfo(root).isDir())
        StartScan(root);
    const QString sourceName = source ? source->SourceName().trimmed() : QString();
    ImportProcedureLabel->SetWideCaption(sourceName.isEmpty()
                                             ? TranslateText(kImportProcedureNoSourceText)
                                             : TranslateText(kImportProcedureText).arg(sourceName));
    // Needs the base folder set above, since the proposed names depend on it.
    FillTargetFolders();
    CopyImagesCheckboxClick(false);
}

// The caller must have stopped the previous scan, because its record is replaced here, and the
// source must exist. The thread is resumed last: its callbacks can arrive at once and need the
// record, the sink and the settings complete.
void TImageImportFrame::StartScan(const QString& root)
{
    // Never 0, never repeated: a stopped scan's queued finds match no later scan.
    static uint32_t lastGeneration = 0;
    // The second increment skips 0 when the counter wraps: after 4294967295 comes 1.
    const uint32_t generation = ++lastGeneration == 0 ? ++lastGeneration : lastGeneration;
    m_scan = std::make_unique<TScan>();
    m_scan->Generation = generation;
    m_scan->Sink->Page = this;
    auto thread = std::make_unique<TScanHDThread>("FImageNumberScanThread");
    QStringList extensions;
    // The scan wants one text with dots and commas, so the types "jpg" and "png" become
    // ".jpg,.png".
    for (const QString& type : Source()->FileTypes())
        extensions << QLatin1Char('.') + type;
    thread->SetExtensions(extensions.join(QLatin1Char(',')));
    thread->RootFolder = root;
    thread->Recursive = true;
    thread->SetShowProgress(false);
    thread->PostEndProgress = false;
    // The callbacks hold the sink only weakly, so the thread does not keep it alive once the scan
    // record is gone.
    std::weak_ptr<TScan::TSink> sink = m_scan->Sink;
    // Runs on the scan thread, so it only posts. Name, folder and size travel as copies, and the
    // generation is compared when the call runs, as the scan may have been stopped or replaced by
    // then.
    thread->OnFileFound = [sink, generation](const QString& folder, const QString& name, int64_t size, double) {
        const auto held = sink.lock();
        if (!held)
            return;
        std::lock_guard guard(held->Lock);
        if (TImageImportFrame* page = held->Page)
            PostCall(page, [page, generation, folder, name, size] {
                if (page->m_scan && page->m_scan->Generation == generation)
                    Guarded("TImageImportFrame.FileFound", [&] { page->FileFound(folder, name, size); });
            });
    };
    // Posted like the finds, so the end of the scan is also recorded on the page's own thread.
    thread->OnScanDone = [sink, generation](TScanHDThread*) {
        const auto held = sink.lock();
        if (!held)
            return;
        std::lock_guard guard(held->Lock);
        if (TImageImportFrame* page = held->Page)
            PostCall(page, [page, generation] {
                if (page->m_scan && page->m_scan->Generation == generation)
                    page->ScanFinished();
            });
    };
    m_scan->Thread = std::move(thread);
    m_scan->Thread->Resume();
}

// The order counts: the page is detached under the lock, the generation is voided, and only then
// is the thread stopped and awaited. The lock is released before the wait, because a callback
// waiting for it would otherwise keep the thread from ending. Calling this again does no harm; the
// record stays, but without a thread.
void TImageImportFrame::StopScan()
{
    if (!m_scan)
        return;
    {
        std::lock_guard guard(m_scan->Sink->Lock);
        m_scan->Sink->Page = nullptr;
    }
    // Before the wait, which serves queued calls: what the scan had queued finds no page now.
    m_scan->Generation = 0;
    m_scan->Finished = true;
    if (m_scan->Thread) {
        m_scan->Thread->StopScan();
        m_scan->Thread->WaitFor();
        m_scan->Thread.reset();
    }
}

// Unlike StopScan, this lets the scan run to its end and keeps the page attached, so its finds
// still count.
void TImageImportFrame::WaitForScanThread()
{
    if (m_scan && m_scan->Thread)
        m_scan->Thread->WaitFor();
}

// Stays true until ScanFinished has run on the page, which can be a little after the thread itself
// has ended.
bool TImageImportFrame::IsScanning() const
{
    return m_scan && !m_scan->Finished;
}

void TImageImportFrame::ResetPreviews()
{
    FoundCount = 0;
    FoundBytes = 0;
    for (int i = 0; i < 4; ++i) {
        // A null image marks a free place, which is what FileFound looks for.
        m_previews[i] = QImage();
        PreviewImage[i]->clear();
    }
}

void TImageImportFrame::FileFound(const QString& folder, const QString& name, int64_t size)
{
    ++FoundCount;
    // An unknown, negative size counts as 0; cast directly to unsigned it would add a huge number.
    FoundBytes += static_cast<uint64_t>(std::max<int64_t>(size, 0));
    // Only the first free place is tried, so a file is decoded at most once. If the first file
    // fails, the second gets place 0; once all places are filled, files are merely counted.
    for (int i = 0; i < 4; ++i) {
        if (!m_previews[i].isNull())
            continue;
        // A picture that cannot be decoded leaves the place to the next one.
        m_previews[i] = CoveringPreview(WithSlash(folder) + name, PreviewImage[i]->size());
        if (!m_previews[i].isNull())
            PreviewImage[i]->setPixmap(QPixmap::fromImage(m_previews[i]));
        break;
    }
    // Updating at every tenth file keeps a large scan cheap. With 23 files the label changes at 10
    // and 20, and ScanFinished brings it to 23.
    if (FoundCount % 10 == 0)
        UpdateCountLabel();
}

void TImageImportFrame::ScanFinished()
{
    if (m_scan)
        m_scan->Finished = true;
    UpdateCountLabel();
}

void TImageImportFrame::UpdateCountLabel()
{
    ImageCountLabel->SetWideCaption(ImportCountText(FoundCount, FoundBytes));
}

void TImageImportFrame::FillTargetFolders()
{
    const QStringList names = FillTargetFolderNames(BaseFolderEdit->text(), ImportDateName(QDate::currentDate()));
    // Clearing also drops a name the user typed; the first proposal is selected afterwards.
    TargetFolderCombo->clear();
    TargetFolderCombo->addItems(names);
    TargetFolderCombo->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

// Using the pictures in place needs no target, so the folder fields are switched off and the
// folder tree goes to the source drive at once. For copying and moving they are switched on again.
void TImageImportFrame::CopyImagesCheckboxClick(bool fromSource)
{
    if (fromSource) {
        OKButton->SetCaption("Next");
        const QString drive = Source() ? Source()->DrivePath() : QString();
        if (TWOCApp* app = m_services.App(); app && !drive.isEmpty())
            app->ShowFolderInTree(drive);
    } else {
        OKButton->SetCaption("Import");
    }
    BaseFolderEdit->setEnabled(!fromSource);
    TargetFolderCombo->setEnabled(!fromSource);
    ChangeFolderButton->setEnabled(!fromSource);
    RefreshButtonLooks(this);
}

void TImageImportFrame::ChangeFolderButtonClick()
{
    const QString folder = ShowFolderDialog(this, QString::fromLatin1(kImportBaseFolderTitle), BaseFolderEdit->text());
    // An empty result means the dialog was cancelled, and the old folder stays.
    if (folder.isEmpty())
        return;
    BaseFolderEdit->setText(folder);
    FillTargetFolders();
    setFocus();
}

void TImageImportFrame::OKButtonClick()
{
    // Keeps a second press from starting another copy while one is running or done.
    if (m_page != 0)
        return;
    if (UseImagesFromSourceCheckbox->isChecked()) {
        StopScan();
        // Nothing is copied, so this counts as an immediate success. ShowFolder is not set on this
        // path, as the tree was sent to the drive when the choice was clicked.
        GetResultAfterCopying(true);
        return;
    }
    IImageImportSource* source = Source();
    if (source == nullptr)
        return;
    QString target = CleanTargetName(TargetFolderCombo->currentText());
    // A name with nothing left after cleaning falls back to today's date.
    if (target.isEmpty())
        target = ImportDateName(QDate::currentDate());
    // Ends in a slash: base "D:/Pictures" and name "Trip" give "D:/Pictures/Trip/".
    ImportFolder = WithSlash(WithSlash(BaseFolderEdit->text()) + target);
    ShowFolder = ImportFolder;
    if (TWOCApp* app = m_services.App(); app && app->RegConfig)
        app->RegConfig->WriteElementW("ImageImportPath", BaseFolderEdit->text());

    TFileCopyInfo info;
    info.Target = ImportFolder;
    info.Masks = source->FileTypes();
    info.Depth = 99;
    info.ShellFlags = 136;
    // 2 asks for a copy, 1 for a move.
    info.Operation = CopyImagesCheckbox->isChecked() ? 2 : 1;
    // Disabled before the copy starts, because the callback that enables the page again may come
    // before StartCopy returns.
    setEnabled(false);
    OKButton->setEnabled(false);
    OKButton->hide();
    ShowPageIndex(1);
    // The page may be destroyed before the copy ends; the callback then does nothing.
    QPointer<TImageImportFrame> self(this);
    source->StartCopy(info, [self](bool success) {
        if (self)
            Guarded("TImageImportFrame.GetResultAfterCopying", [&] { self->GetResultAfterCopying(success); });
    });
}

// Both ways through OKButtonClick end here. The page is enabled first whatever the outcome, or it
// could never be left. A failure brings back the choice page with its entries, so the user can try
// again.
void TImageImportFrame::GetResultAfterCopying(bool success)
{
    setEnabled(true);
    if (!success) {
        OKButton->setEnabled(true);
        OKButton->show();
        ShowPageIndex(0);
        return;
    }
    OKButton->setEnabled(false);
    OKButton->hide();
    XNFViewer->SetXNFFile(QString::fromLatin1(kImportLastPage));
    ShowPageIndex(2);
    if (TWOCApp* app = m_services.App(); app && !ShowFolder.isEmpty())
        app->ShowFolderInTree(ShowFolder);
}

void TImageImportFrame::SupressFormCheckBoxClick()
{
    IImageImportSource* source = Source();
    if (source == nullptr)
        return;
    if (SupressFormCheckBox->isChecked()) {
        // The state before switching off is kept, so that clearing the box brings back exactly
        // that one.
        SavedState = source->State();
        source->SetActive(0);
    } else {
        source->SetActive(SavedState);
    }
    // Reads the state back from the source after the change, so the stored start setting follows
    // what the source now reports.
    if (TWOCApp* app = m_services.App(); app && app->RegConfig)
        StoreDeviceDetectionStart(*app->RegConfig, source->State(), DetectorProgram ? DetectorProgram() : QString());
}

void TImageImportFrame::CancelButtonClick()
{
    // The scan has to end first, or it would go on reading the drive for a page nobody sees. The
    // closing page's links come through here too, when the scan may already have stopped.
    StopScan();
    // Inside a dialog the window closes with result 2; a page embedded elsewhere just hides.
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->done(2);
    else
        hide();
}

} // namespace woc
