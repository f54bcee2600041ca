#pragma once
// The progress window the main window drives from progress messages (1225) through its progress
// arbiter (progress_control.h): a kind picks the text and the controls (gauge, animations, the
// multi-order line), a value moves the gauge. Kind 14 (HTTP transfers) only moves the gauge of a
// window already shown: it changes neither the kind nor the texts. The user cannot close the window; Cancel runs the progress's own
// cancel callback, else the application's default cancel.
//
// The window's size per kind may come from the setting `progress_dialog_sizes_list`, such as
// "3(w400,h300);5(w500,h320)". Main thread.

#include "controls/base/unicode_form.h"
#include "foundation/messages/progress.h"
#include "ui/shell/page_services.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QMovie;

namespace woc {

class TECButton;
class TECGauge;
class TECLabel;
class TECPanel;

// The size the sizes list gives a kind: the first entry "<kind>(w<width>,h<height>)" whose number
// is the kind (an entry for 13 is not one for 3); a number that is none falls back to the
// designed one. No entry: the designed size. A broken entry: nullopt (the size stays).
std::optional<QSize> ProgressSizeFromList(const QString& list, int kind, QSize designed);

// What a kind shows.
struct TProgressKindView {
    bool TextOnly = false;     // DescriptionLabelTextOnly
    bool Animated = false;     // DescriptionLabelAnimate
    bool MultiOrder = false;   // MultiOrderLabel
    bool CopyAnimation = false;  // Animate
    bool Gauge = false;
    bool NetPanel = false;     // NetProgressPanel with the server animation
    bool Cancel = true;
    QString TextOnlyText;
    QString AnimatedText;
};

// The view of a kind that differs from the shown one (`shown` is what the window shows now, for
// kind 13, which keeps it). Kind 14 and 0 are no kinds of their own: they never reach this.
TProgressKindView ProgressKindView(uint8_t kind, const QByteArray& caption, const TProgressKindView& shown);

inline constexpr char kServerAnimationHtml[] = "<img src=\"Animations/Comm.gif\">";

class TProgressForm : public TUnicodeForm {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 380;
    static constexpr int kDesignHeight = 210;

    explicit TProgressForm(TPageServices services, QWidget* parent = nullptr);
    ~TProgressForm() override;

    // Takes caption and cancel callback from the process-wide progress data and applies the kind.
    void SetKind(uint8_t kind);
    // 0.0 .. 1.0 as 0 .. 100 per cent.
    void SetPosition(float value);
    // The cancel callback anew from the process-wide progress data.
    void RefreshCallback();
    void CancelButtonClick();

    uint8_t Kind() const { return m_kind; }
    const TProgressKindView& View() const { return m_view; }

    // The order sequences of a split cart (current from 1, count); none: one order.
    std::function<std::pair<int, int>()> OrderSequence;

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECGauge* Gauge = nullptr;
    TECLabel* DescriptionLabelTextOnly = nullptr;
    TECLabel* DescriptionLabelAnimate = nullptr;
    TECLabel* MultiOrderLabel = nullptr;
    TECButton* CancelButton = nullptr;
    QLabel* Animate = nullptr;
    TECPanel* NetProgressPanel = nullptr;
    QLabel* Animation = nullptr;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowView();
    void ApplySize();

    TPageServices m_services;
    uint8_t m_kind = 0;
    QByteArray m_caption;
    TNotifyEvent m_onCancel;
    TProgressKindView m_view;
    QSize m_designed{-1, -1};
    QMovie* m_copyMovie = nullptr;
    QMovie* m_netMovie = nullptr;
};

// Makes the progress form, made for the given services, the window the main window's progress
// control shows.
void InstallProgressForms(TPageServices services);

} // namespace woc
