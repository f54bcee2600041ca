#pragma once
// The theme page of a DVD slide show: the DVD's title texts, the theme chosen from the lab's
// options file with its still picture and preview video, the effect and transition style (kept
// hidden by the form), and the timing, picture count and running time the theme gives the show.
// Registered as the page editor "TDVDThemeEditor" by InstallDVDShowEditors.
// Main thread.

#include "editor/photobook/dvd_show_options.h"
#include "editor/photobook/page_editor.h"
#include "ui/products/dvd/preview_player.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class QLabel;

namespace woc {

class TDVDShowDocument;
class TECButton;
class TECComboBox;
class TECEdit;
class TECImage;
class TECLabel;
class TECPanel;

class TDVDThemeEditor : public TPageEditor {
public:
    // Reads its own copy of the options file (display names as written).
    explicit TDVDThemeEditor(TPageDef* page);
    // The previews play through the players `makePlayer` makes (none: MakePreviewPlayer's).
    TDVDThemeEditor(TPageDef* page, TDVDShowOptions options, TPreviewPlayerMaker makePlayer = {});
    ~TDVDThemeEditor() override;

    // The base behaviour, then the data object gets the show.
    void SetData(std::shared_ptr<TPageEditorData> data) override;
    TDataFactory GetDataClass() const override;
    // Binds the frame's controls and fills them (once).
    void FrameAssigned() override;
    bool SaveToDocument(TLeave leave) override;
    void Activate(int reason) override;
    // Checks the parameter values against the options.
    void DataAssigned() override;

    TDVDThemeEditorData* EditorData() const;

    // Over the editor's options, parameters before options, in file order; text tags expanded.
    QString DisplayNameOf(const QByteArray& internalName) const;
    QByteArray InternalNameOf(const QString& displayName) const;
    // Of the option a display name names: the video and still picture with placeholders
    // expanded, the warning; empty when none.
    QString PreviewVideoOf(const QString& displayName) const;
    QString StillImageOf(const QString& displayName) const;
    QString WarningOf(const QString& displayName) const;

    void ThemeChange();
    void EffectChange();
    void TransitionChange();
    void TitleChange();
    void AuthorChange();
    void SubtitleChange();
    enum TArea { aTheme = 0, aEffect = 1, aTransition = 2 };
    // Stops a playing preview, else plays the area's video (when it has one) with a new player.
    void PlayClick(TArea area);
    bool IsPlaying(TArea area) const { return m_areas[area].Playing; }
    // Running time, picture count and the two times.
    void RefreshTexts();

    // Called on activation: the photo book page hides its DVD controls panel.
    std::function<void()> OnHideDVDControls;

    TDVDShowDocument* Show = nullptr; // the page's owner
    TDVDShowOptions Options;
    bool Loaded = false;

    // The frame's controls (the frame's own).
    TECEdit* TitleEdit = nullptr;
    TECEdit* AuthorEdit = nullptr;
    TECEdit* SubtitleEdit = nullptr;
    TECEdit* TimePerImageEdit = nullptr;
    TECEdit* TransitionTimeEdit = nullptr;
    TECComboBox* ThemeCombo = nullptr;
    TECComboBox* TransitionCombo = nullptr;
    TECComboBox* EffectCombo = nullptr;
    TECLabel* EstimatedTimeLabel = nullptr;
    TECLabel* PictureCountLabel = nullptr;
    TECImage* WarningImage = nullptr;
    struct TPreviewArea {
        QString Video;
        QString Still;
        std::unique_ptr<IPreviewPlayer> Player;
        bool Playing = false;
        QWidget* Panel = nullptr;
        QLabel* Image = nullptr;
        TECButton* Button = nullptr;
    };
    TPreviewArea& Area(TArea area) { return m_areas[area]; }

private:
    void LoadControls();
    void ShowStill(TArea area);
    void PlayerCompleted(TArea area);

    std::array<TPreviewArea, 3> m_areas;
    TPreviewPlayerMaker m_makePlayer;
};

// The editor's frame: the form's controls, handed to the editor when it is attached.
class TDVDThemeEditorFrame : public TPageEditorFrame {
public:
    explicit TDVDThemeEditorFrame(QWidget* owner);

    TECPanel* BackgroundPanel = nullptr;
    TECPanel* ContentPanel = nullptr;
    TECPanel* ThemeScreen = nullptr;
    TECEdit* DVDTitleEdit = nullptr;
    TECEdit* DVDAuthorEdit = nullptr;
    TECEdit* DVDSubtitleEdit = nullptr;
    TECComboBox* ThemeComboBox = nullptr;
    TECButton* ThemePlayButton = nullptr;
    QWidget* ThemePreviewPanel = nullptr;
    QLabel* ThemeImage = nullptr;
    TECEdit* TimePerImageEdit = nullptr;
    TECEdit* TransitionTimeEdit = nullptr;
    TECLabel* EstimatedTimeLabel = nullptr;
    TECLabel* PictureCountLabel = nullptr;
    TECPanel* EffectScreen = nullptr;
    TECComboBox* EffectComboBox = nullptr;
    TECButton* EffectPlayButton = nullptr;
    QWidget* EffectPreviewPanel = nullptr;
    QLabel* EffectImage = nullptr;
    TECImage* PanZoomWarningImage = nullptr;
    TECPanel* TransitionScreen = nullptr;
    TECComboBox* TransitionStyleComboBox = nullptr;
    TECButton* TransitionPlayButton = nullptr;
    QWidget* TransitionPreviewPanel = nullptr;
    QLabel* TransitionImage = nullptr;

protected:
    void ConnectEditor() override;
    // The theme's column: full beside the texts, or narrowed to the page's width.
    void ArrangeThemeColumn();
    void resizeEvent(QResizeEvent* event) override;

private:
    void CenterContents();
};

// Registers the DVD show's page editors (once; a second call does nothing).
void InstallDVDShowEditors();

// The show's running time as the pages show it: the show's text with a blank between each
// number and its unit ("1 hr, 2 min, 5 sec").
QString RunningTimeCaption(const QString& runningTimeText);

} // namespace woc
