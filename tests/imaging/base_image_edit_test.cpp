/*
 * Runs the image edit engine against a stub dialog, a stub slider, fixed settings and fake photos,
 * and checks what the engine does to them. SetUp builds the engine, publishes it through g_engine
 * and installs the hooks, and RunEditDialog then creates the registered dialog, whose constructor
 * binds its controls to that engine. What a test does inside the dialog stands in the static
 * Script, which runs once the dialog's event loop has started. A dialog ends by done, called from
 * the script, on the engine's close message or by a time limit. TearDown removes the hooks before
 * the engine and the server are destroyed.
 */
#include "imaging/editor/base_image_edit.h"

#include "common/test_util.h"
#include "editor_test_support.h"
#include "foundation/log/program_folders.h"
#include "foundation/messages/messages.h"
#include "imaging/editor/ec_slider_port.h"
#include "imaging/editor/zoom_image.h"
#include "imaging/server/image_server.h"
#include "picture_fixtures.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace woc::test {
namespace {

// A plain slider standing in for the styled one.
class TTestSlider final : public QSlider, public IECSlider {
    Q_INTERFACES(woc::IECSlider)
public:
    explicit TTestSlider(QWidget* parent) : QSlider(parent)
    {
        // Qt sends valueChanged only when the value really differs, so setting the same position
        // again does not call the handler. The handler may be unset.
        connect(this, &QSlider::valueChanged, this, [this] {
            if (m_onChange)
                m_onChange(*this);
        });
    }
    // Updates are not grouped: each new position is reported at once, even between these two
    // calls.
    void BeginUpdate() override {}
    void EndUpdate() override {}
    int Min() const override { return minimum(); }
    void SetMin(int v) override { setMinimum(v); }
    int Max() const override { return maximum(); }
    void SetMax(int v) override { setMaximum(v); }
    int Position() const override { return value(); }
    void SetPosition(int v) override { setValue(v); }
    int DefaultPosition() const override { return m_default; }
    void SetDefaultPosition(int v) override { m_default = v; }
    void SetToDefaultOnDblClick(bool) override {}
    void SetStyle(const QByteArray&) override {}
    void SetHint(const QString& hint) override { setToolTip(hint); }
    bool Enabled() const override { return isEnabled(); }
    void SetEnabled(bool v) override { setEnabled(v); }
    int Tag() const override { return m_tag; }
    void SetTag(int v) override { m_tag = v; }
    void SetOnChange(TChangeEvent handler) override { m_onChange = std::move(handler); }

private:
    int m_default = 0;
    int m_tag = 0;
    TChangeEvent m_onChange;
};

// The dialog's constructor gets only its owner, so it finds the engine under test here. SetUp has
// to set this before a dialog is created.
TBaseImageEdit* g_engine = nullptr;

// The least dialog that binds its controls to the engine in the engine's order and answers
// the messages 1129 and 1167.
class TTestEditDialog final : public QDialog {
public:
    // Static because the dialog is created inside RunEditDialog, where a test cannot reach it
    // beforehand. It has to be set before the run.
    static inline std::function<void(TTestEditDialog&)> Script;
    // Static so that it can still be read after the dialog has gone. SetUp sets it back to 0.
    static inline int CloseMessages = 0;

    explicit TTestEditDialog(QWidget* owner) : QDialog(owner)
    {
        resize(400, 300);
        Zoom = new TZoomImage(this);
        Zoom->resize(300, 200);
        Slider = new TTestSlider(this);
        Slider->setRange(0, 100);
        Selector = new QComboBox(this);
        Gauge = new QProgressBar(this);
        Choices = new QComboBox(this);
        Angle = new QLineEdit(this);
        CropPanel = new QWidget(this);
        // Each radio button has a label whose tag is lower by 10, so 11 goes with 1, 12 with 2 and
        // 13 with 3.
        for (int tag : {11, 12, 13}) {
            auto* radio = new QRadioButton(CropPanel);
            radio->setProperty("Tag", tag);
            Radios.push_back(radio);
            auto* label = new QLabel(CropPanel);
            label->setProperty("Tag", tag - 10);
        }
        g_engine->SetZoomImage(Zoom);
        g_engine->SetZoomSlider(Slider);
        g_engine->SetEnhancementPanel(nullptr);
        g_engine->SetEffectSelector(Selector);
        for (int i = 0; i < 3; ++i) {
            auto* panel = new QWidget(this);
            new TTestSlider(panel);
            new QLabel(panel);
            g_engine->AddEffectPanel(panel);
        }
        g_engine->SetProgressGauge(Gauge);
        g_engine->DialogWindow = this;
        g_engine->CropFormatPanel = CropPanel;
        g_engine->SetSaveChoiceBox(Choices);
        g_engine->SetRotationAngleEdit(Angle);
        // Scripts wait for this flag before they work on the picture.
        g_engine->OnOriginalLoaded = [this] { Loaded = true; };
    }

    bool event(QEvent* e) override
    {
        // Counting the message lets a test tell a close asked for by the engine from one made by
        // its script. The result 0 makes the run count as cancelled.
        if (AsWOCMessage(e, kCloseDialogMessage)) {
            ++CloseMessages;
            done(0);
            return true;
        }
        if (AsWOCMessage(e, kReturnToStartPageMessage))
            return true;
        return QDialog::event(e);
    }

    int exec() override
    {
        // A timer of 0 fires only once the event loop is running, so the script finds the dialog
        // open and its done call has a loop to end.
        QTimer::singleShot(0, this, [this] {
            if (Script)
                Script(*this);
        });
        // The dialog is the timer's context object, so the call is dropped if the dialog has
        // already been destroyed.
        QTimer::singleShot(15000, this, [this] { done(0); }); // a hang fails instead of blocking
        return QDialog::exec();
    }

    TZoomImage* Zoom;
    TTestSlider* Slider;
    QComboBox* Selector;
    QProgressBar* Gauge;
    QComboBox* Choices;
    QLineEdit* Angle;
    QWidget* CropPanel;
    std::vector<QRadioButton*> Radios;
    bool Loaded = false;
};

class TTestSettings final : public IImageEditSettings {
public:
    // The one setting a test can change; all others return the default passed in. With -1 the
    // starter's own crop format stays in force.
    int CropFormat = -1;
    bool ReadBool(const QByteArray&, bool d) const override { return d; }
    int32_t ReadInteger(const QByteArray& name, int32_t d) const override
    {
        return name == "edit_pic_default_crop_format" ? CropFormat : d;
    }
    int32_t UndoLevels() const override { return 5; }
};

// A product photo as the model would keep it.
struct TFakePhoto {
    QString File;
    QSize Size;
    bool Optimise = true;
    // From here on the fields record what the SetPhotoFile hook received.
    QString SetFile;
    bool SetTemporary = false;
    QString SetTransfer;
    int SetCalls = 0;
};
// The pointer is only a handle: the hooks in SetUp turn it back into a TFakePhoto. Reading it as a
// real TPhotoDef would be invalid.
TFakePhoto* AsFake(TPhotoDef* p) { return reinterpret_cast<TFakePhoto*>(p); }
TPhotoDef* AsPhoto(TFakePhoto& p) { return reinterpret_cast<TPhotoDef*>(&p); }

class BaseImageEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        library = MakeEditorTestLibrary();
        server = std::make_unique<TImageServer>(false, 100000000, false);
        engine = std::make_unique<TBaseImageEdit>(nullptr, library.get(), server.get());
        g_engine = engine.get();
        // Collects each message and returns the prepared answer, so no message box can block a
        // test.
        engine->OnMessage = [this](const QString& text, bool) {
            messages << text;
            return answer;
        };
        SetImageEditSettings(&settings);
        TPhotoDefAccess access;
        // The handle is ignored and browserFile is returned, so a test sets browserFile before it
        // starts the run.
        access.ImageInfoFileName = [this](TImageInfo*) { return browserFile; };
        access.FileName = [](TPhotoDef* p) { return AsFake(p)->File; };
        access.OriginalFileName = [](TPhotoDef* p) { return AsFake(p)->File; };
        access.PixelSize = [](TPhotoDef* p) { return AsFake(p)->Size; };
        access.TransferName = [](TPhotoDef*) { return QStringLiteral("transfer_1"); };
        access.DeterminePosAlign = [](TPhotoDef*) { return paInside; };
        access.SetPhotoFile = [](TPhotoDef* p, const QString& f, const QString&, bool, TPosAlign, const QString& t,
                                 bool temporary) {
            AsFake(p)->SetFile = f;
            AsFake(p)->SetTemporary = temporary;
            AsFake(p)->SetTransfer = t;
            ++AsFake(p)->SetCalls;
        };
        access.BackendImageOptimization = [](TPhotoDef* p) { return AsFake(p)->Optimise; };
        access.SetBackendImageOptimization = [](TPhotoDef* p, bool v) { AsFake(p)->Optimise = v; };
        SetPhotoDefAccess(access);
        dialogClass = RegisterEditDialogClass("TTestEditDialog", [](QWidget* o) { return new TTestEditDialog(o); });
        TTestEditDialog::CloseMessages = 0;
        InstallImageEditEngine(engine.get());
    }
    void TearDown() override
    {
        // The engine is taken out of use before it is destroyed. The script is cleared because it
        // may hold references to locals of the test that has just ended.
        InstallImageEditEngine(nullptr);
        TTestEditDialog::Script = {};
        SetImageEditSettings(nullptr);
        // The hooks include one that captures this fixture, so they must not outlive it.
        SetPhotoDefAccess({});
        // The engine was given plain pointers to the library and the server, so it has to go
        // first.
        engine.reset();
        server.reset();
    }
    QString Picture(const QString& name, int w = 120, int h = 80)
    {
        return SaveImage(Photo(w, h), dir.filePath(name), "JPEG");
    }
    TImageEditDialogStarter Starter()
    {
        // The test still has to set ImageInfo or PhotoDef, which decides whether the run is for a
        // browser picture or a product photo.
        TImageEditDialogStarter s;
        s.DialogClass = dialogClass;
        return s;
    }

    QTemporaryDir dir;
    std::unique_ptr<TEffectLibrary> library;
    std::unique_ptr<TImageServer> server;
    std::unique_ptr<TBaseImageEdit> engine;
    TTestSettings settings;
    TEditDialogClassRef dialogClass = nullptr;
    QStringList messages;
    bool answer = true;
    QString browserFile;
    int browserCookie = 0;
    // The address only has to be a valid pointer that is not null. No hook reads what it points
    // to.
    TImageInfo* BrowserPicture() { return reinterpret_cast<TImageInfo*>(&browserCookie); }
};

TEST(BaseImageEditPure, AngleBoxAndNewFileNames)
{
    // The box shows the turn in the opposite direction: 360 - 350 = 10. Both 0 and 360 give 0, so
    // a full turn is never shown as 360.
    EXPECT_EQ(AngleBoxValueOf(350), 10);
    EXPECT_EQ(AngleBoxValueOf(0), 0);
    EXPECT_EQ(AngleBoxValueOf(360), 0);
    EXPECT_EQ(NormaliseAngleText(QStringLiteral("370")), QStringLiteral("10"));
    // An empty text stays empty, so the field can be cleared while typing.
    EXPECT_EQ(NormaliseAngleText(QString()), QString());

    QTemporaryDir dir;
    // Opening for writing creates the file, and the temporary object closes it at the end of the
    // statement. With number 1 taken, the next free one is 2.
    QFile(dir.filePath("New_1_a.jpg")).open(QIODevice::WriteOnly);
    EXPECT_EQ(ProposeNewFileName(dir.path(), "a.jpg"), QStringLiteral("New_2_a.jpg"));
    for (int n = 2; n <= 100; ++n)
        QFile(dir.filePath(QStringLiteral("New_%1_a.jpg").arg(n))).open(QIODevice::WriteOnly);
    // Numbers 1 to 100 are taken now, so the search has to go on past two digits.
    EXPECT_EQ(ProposeNewFileName(dir.path(), "a.jpg"), QStringLiteral("New_101_a.jpg"));
}

TEST_F(BaseImageEditTest, ActionsAreBuiltWithTheirCaptions)
{
    const auto actions = engine->Actions();
    ASSERT_EQ(actions.size(), 22u);
    for (QAction* a : actions)
        EXPECT_NE(a, nullptr);
    EXPECT_EQ(engine->SaveImageAction->text(), QStringLiteral("Save and Close"));
    EXPECT_EQ(engine->MoveRectNorthAction->toolTip(), QStringLiteral("Move the rectangle to the top."));
}

TEST_F(BaseImageEditTest, SaveChoicesForBrowserAndProductPhoto)
{
    browserFile = Picture("b.jpg");
    QStringList browserItems, productItems;
    TTestEditDialog::Script = [&](TTestEditDialog& d) {
        // The script runs twice. The first run finds browserItems empty and fills it, so the
        // second writes to productItems.
        QStringList& items = browserItems.isEmpty() ? browserItems : productItems;
        for (int i = 0; i < d.Choices->count(); ++i)
            items << d.Choices->itemText(i) + ":" + d.Choices->itemData(i).toString();
        d.done(0);
    };
    auto s = Starter();
    s.ImageInfo = BrowserPicture();
    EXPECT_FALSE(RunEditDialog(s));
    TFakePhoto photo;
    photo.File = browserFile;
    photo.Size = {120, 80};
    auto p = Starter();
    p.PhotoDef = AsPhoto(photo);
    EXPECT_FALSE(RunEditDialog(p));
    EXPECT_EQ(browserItems, QStringList({"As new file:1", "Overwrite file:2"}));
    EXPECT_EQ(productItems, QStringList({"Only for ordering:0", "As new file:1", "Overwrite file:2"}));
}

TEST_F(BaseImageEditTest, ZoomSliderAngleBoxAndAllowCut)
{
    browserFile = Picture("z.jpg");
    TTestEditDialog::Script = [&](TTestEditDialog& d) {
        EXPECT_EQ(d.Zoom->MaxZoomLevel, 100);
        // The slider passes its new position to the engine through its change handler, and the
        // engine sets the zoom level.
        d.Slider->SetPosition(50);
        EXPECT_EQ(d.Zoom->ZoomLevel(), 50);
        EXPECT_GT(d.Zoom->ZoomFactor(), 1.0f);
        engine->SetEditMode(2); // crop page: zooms to fit, slider off
        EXPECT_EQ(d.Zoom->ZoomLevel(), 0);
        EXPECT_FALSE(d.Slider->isEnabled());
        // The text 370 is first brought down to 10. The frame then gets the opposite turn, 360 -
        // 10 = 350.
        d.Angle->setText("370");
        EXPECT_EQ(d.Angle->text(), QStringLiteral("10"));
        EXPECT_EQ(d.Zoom->Selection->Rect.GetAngle(), 350);
        d.Angle->setText("");
        // An empty box means no turn. The remainder accepts both 0 and 360 for that.
        EXPECT_EQ(d.Zoom->Selection->Rect.GetAngle() % 360, 0);
        d.Zoom->SetAllowCut(false);
        // The changed permission reaches the crop action when the actions are updated.
        engine->UpdateActions();
        EXPECT_FALSE(engine->CropSelectedAreaAction->isEnabled());
        engine->CancelSideStepExecute();
        engine->SetEditMode(0);
        EXPECT_EQ(d.Zoom->ZoomLevel(), 50); // restored
        d.done(0);
    };
    auto s = Starter();
    s.ImageInfo = BrowserPicture();
    RunEditDialog(s);
}

TEST_F(BaseImageEditTest, CropFormatPanelInitialisationAndOverride)
{
    browserFile = Picture("c.jpg");
    struct TCase {
        double second;
        uint8_t format;
        int setting;
        int checked; // index of the checked radio, -1 none
        bool panelShown;
    };
    // A second ratio of 0 leaves nothing to choose between, so the panel is hidden and the first
    // button is checked whatever the format or the setting says.
    const TCase cases[] = {
        {1.33, cfCropRatio, -1, 0, true},
        {1.33, cfSecondCropRatio, -1, 1, true},
        {0, cfSecondCropRatio, -1, 0, false}, // hidden choice falls back to the first ratio
        {1.33, cfCropRatio, 1, 1, true},      // the setting overrides
        {0, cfCropRatio, 1, 0, false},        // ... only for a visible choice
    };
    for (const TCase& c : cases) {
        settings.CropFormat = c.setting;
        // The value -2 would remain if the script never ran, which keeps that apart from -1 for no
        // checked button.
        int checked = -2;
        bool shown = false;
        TTestEditDialog::Script = [&](TTestEditDialog& d) {
            checked = -1;
            for (int i = 0; i < 3; ++i)
                if (d.Radios[size_t(i)]->isChecked())
                    checked = i;
            // isHidden reports the panel's own state. isVisible would also depend on whether the
            // dialog around it is shown.
            shown = !d.CropPanel->isHidden();
            d.done(0);
        };
        auto s = Starter();
        s.ImageInfo = BrowserPicture();
        s.SetSecondCropRatio(c.second);
        s.CropFormat = c.format;
        RunEditDialog(s);
        EXPECT_EQ(checked, c.checked) << c.second << " " << int(c.format) << " " << c.setting;
        EXPECT_EQ(shown, c.panelShown);
    }
}

TEST_F(BaseImageEditTest, CmykQuestionCancelsTheRun)
{
    // Enough of a JPEG for its header: SOI and a frame header with four components.
    QByteArray bytes = QByteArray::fromHex("FFD8FFC00014080010001004");
    for (int i = 1; i <= 4; ++i)
        bytes += char(i), bytes += char(0x11), bytes += char(0);
    bytes += QByteArray::fromHex("FFD9");
    browserFile = dir.filePath("cmyk.jpg");
    WriteBytes(browserFile, bytes);
    // The test file is checked first, so a bad fixture is not mistaken for an engine error.
    ASSERT_TRUE(IsCmykImageFile(browserFile));
    EXPECT_FALSE(IsCmykImageFile(Picture("rgb.jpg")));
    // Declining the question has to end the run before the dialog executes its script.
    answer = false;
    bool shown = false;
    TTestEditDialog::Script = [&](TTestEditDialog& d) {
        shown = true;
        d.done(0);
    };
    auto s = Starter();
    s.ImageInfo = BrowserPicture();
    EXPECT_FALSE(RunEditDialog(s));
    EXPECT_FALSE(shown);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.first().contains("is in CMYK color space"));
    EXPECT_TRUE(messages.first().contains(browserFile));
}

TEST_F(BaseImageEditTest, LoadFailureClosesTheDialog)
{
    // This file is never written. The script does nothing, so the dialog has to be closed by the
    // engine's message. If only the time limit closed it, the message count would stay 0.
    browserFile = dir.filePath("missing.jpg");
    TTestEditDialog::Script = [](TTestEditDialog&) {};
    auto s = Starter();
    s.ImageInfo = BrowserPicture();
    EXPECT_FALSE(RunEditDialog(s));
    EXPECT_EQ(TTestEditDialog::CloseMessages, 1);
}

TEST_F(BaseImageEditTest, OnlyForOrderingWritesATemporaryCopy)
{
    const QString original = Picture("p.jpg");
    // The bytes are kept to prove at the end that saving did not touch the original.
    const QByteArray before = [&] { QFile f(original); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    TFakePhoto photo;
    photo.File = original;
    photo.Size = {120, 80};
    bool autoApplied = false;
    TTestEditDialog::Script = [&](TTestEditDialog& d) {
        // The picture loads in the background. If it is not there after 10 seconds, the script
        // gives up, the dialog's 15-second limit closes it and autoApplied stays false.
        if (!WaitUntil([&] { return d.Loaded; }, 10000))
            return;
        library->GetEffect(EffectKeys::AutoContrast)->Context = ecContrast;
        engine->AutoContrastActionExecute();
        autoApplied = true;
        // For a product photo the first choice is "Only for ordering".
        d.Choices->setCurrentIndex(0);
        // Saving also closes the dialog, so this script makes no done call, and the run returns
        // true.
        engine->SaveImageAction->trigger();
    };
    auto s = Starter();
    s.PhotoDef = AsPhoto(photo);
    EXPECT_TRUE(RunEditDialog(s));
    EXPECT_TRUE(autoApplied);
    EXPECT_EQ(photo.SetCalls, 1);
    EXPECT_TRUE(photo.SetTemporary);
    EXPECT_EQ(photo.SetTransfer, QStringLiteral("transfer_1"));
    const QFileInfo saved(photo.SetFile);
    EXPECT_TRUE(saved.exists());
    // The temp folder's path ends in a slash and absolutePath has none, so one is added for the
    // comparison.
    EXPECT_EQ(saved.absolutePath() + "/", QFileInfo(GetTempFolder()).absoluteFilePath());
    // The name is a GUID in braces: 32 hex digits and 4 hyphens make the 36 characters.
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-Fa-f-]{36}\\}\\.jpg$").match(saved.fileName()).hasMatch())
        << saved.fileName().toStdString();
    QFile f(original);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(photo.Optimise); // content was edited
    // The copy lies in the program's temp folder and not in the test's own directory, so it would
    // stay behind.
    QFile::remove(photo.SetFile);
}

} // namespace
} // namespace woc::test
