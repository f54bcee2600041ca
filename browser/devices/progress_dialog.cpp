/*
 * Shows how far some work has come and lets the user ask for it to end. Each setter stores its
 * value and calls ShowValues, which redraws everything from the stored state, so values may arrive
 * in any order, before or after Execute. The cancel button, Escape and the window's close button
 * all meet in Cancel, which acts once and leaves the window up; Stop takes it down. The Shown
 * flag, set by Execute and cleared by Stop, decides whether closing the window means cancelling.
 */
#include "browser/devices/progress_dialog.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <array>

namespace woc {

// The widgets are children of the dialog, which deletes them; the pointers here only refer to
// them.
struct TProgressDialog::Private {
    QString Title;
    std::array<QString, 3> Lines;
    std::array<QLabel*, 3> LineLabels{};
    QLabel* TimeLabel = nullptr;
    QProgressBar* Bar = nullptr;
    QPushButton* CancelButton = nullptr;
    QElapsedTimer Clock;
    bool Shown = false;
};

namespace {

constexpr int kMargin = 12;
constexpr int kLineHeight = 18;
constexpr int kBarHeight = 18;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;

} // namespace

TProgressDialog::TProgressDialog(QWidget* owner) : QDialog(owner), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("ProgressDialog"));
    for (int i = 0; i < 3; ++i) {
        d->LineLabels[static_cast<size_t>(i)] = new QLabel(this);
        d->LineLabels[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Line%1").arg(i + 1));
    }
    d->TimeLabel = new QLabel(this);
    d->TimeLabel->setObjectName(QStringLiteral("TimeLabel"));
    d->Bar = new QProgressBar(this);
    d->Bar->setObjectName(QStringLiteral("ProgressBar"));
    d->Bar->setTextVisible(false);
    d->CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    d->CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(d->CancelButton, &QPushButton::clicked, this, [this] { Cancel(); });
    // Three margins, four text lines, the bar and the button: 36 + 72 + 18 + 26 = 152 pixels,
    // shared out by resizeEvent.
    resize(420, kMargin * 3 + kLineHeight * 4 + kBarHeight + kButtonHeight);
}

// Defaulted here because unique_ptr needs the complete Private to delete it, and the header only
// declares it.
TProgressDialog::~TProgressDialog() = default;

void TProgressDialog::SetTitle(const QString& title)
{
    d->Title = title;
    ShowValues();
}

void TProgressDialog::SetLine1(const QString& text)
{
    d->Lines[0] = text;
    ShowValues();
}

void TProgressDialog::SetLine2(const QString& text)
{
    d->Lines[1] = text;
    ShowValues();
}

void TProgressDialog::SetLine3(const QString& text)
{
    d->Lines[2] = text;
    ShowValues();
}

void TProgressDialog::SetPosition(int32_t position)
{
    Position = position;
    ShowValues();
}

void TProgressDialog::SetTotal(int32_t total)
{
    Total = total;
    ShowValues();
}

QString TProgressDialog::Line(int number) const
{
    return number >= 1 && number <= 3 ? d->Lines[static_cast<size_t>(number - 1)] : QString();
}

void TProgressDialog::Execute()
{
    Qt::WindowFlags flags = windowFlags() | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags.setFlag(Qt::WindowMinimizeButtonHint, !NoMinimize);
    // Changing the flags hides a visible window, and a new modality takes effect at the next show,
    // so show() has to come last.
    setWindowFlags(flags);
    setWindowModality(Modal ? Qt::WindowModal : Qt::NonModal);
    d->Clock.start();
    d->Shown = true;
    ShowValues();
    show();
}

void TProgressDialog::Stop()
{
    d->Shown = false;
    hide();
}

void TProgressDialog::Cancel()
{
    // Only the first call gets through, so OnCancel runs at most once and already sees
    // IsCancelled() true. Nothing clears the flag again.
    if (Cancelled.exchange(true))
        return;
    d->CancelButton->setEnabled(false);
    if (!CancelMessage.isEmpty()) {
        d->Lines = {CancelMessage, QString(), QString()};
        ShowValues();
    }
    if (OnCancel)
        OnCancel();
}

void TProgressDialog::reject()
{
    // While shown, Escape cancels; the dialog stays until the work has stopped.
    if (d->Shown)
        Cancel();
    else
        QDialog::reject();
}

void TProgressDialog::closeEvent(QCloseEvent* event)
{
    // The window's close button cancels too; only Stop closes the dialog.
    if (d->Shown) {
        Cancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TProgressDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int w = width() - 2 * kMargin;
    int y = kMargin;
    for (QLabel* label : d->LineLabels) {
        label->setGeometry(kMargin, y, w, kLineHeight);
        y += kLineHeight;
    }
    d->Bar->setGeometry(kMargin, y + kMargin / 2, w, kBarHeight);
    y += kMargin / 2 + kBarHeight;
    d->TimeLabel->setGeometry(kMargin, y, w, kLineHeight);
    d->CancelButton->setGeometry(width() - kMargin - kButtonWidth, height() - kMargin - kButtonHeight, kButtonWidth,
                                 kButtonHeight);
    // The shortened texts depend on the label widths just set.
    ShowValues();
}

void TProgressDialog::ShowValues()
{
    setWindowTitle(d->Title);
    for (size_t i = 0; i < 3; ++i) {
        QLabel* label = d->LineLabels[i];
        // Paths are long and their ends say the most.
        label->setText(QFontMetrics(label->font()).elidedText(d->Lines[i], Qt::ElideMiddle, label->width()));
        label->setToolTip(d->Lines[i]);
    }
    // A range of 0 to 0 would turn the bar into a busy indicator, so without a total it gets 0 to
    // 1 and stays at 0.
    d->Bar->setRange(0, Total > 0 ? Total : 1);
    d->Bar->setValue(Total > 0 ? qBound(0, Position, Total) : 0);
    QString time;
    if (AutoTime && d->Shown && Total > 0 && Position > 0 && Position < Total && d->Clock.isValid()) {
        // Assumes an even pace: 10,000 ms for 25 of 100 gives 10,000 * 75 / 25 / 1000 = 30
        // seconds. The test for Position > 0 also guards this division.
        const qint64 left = d->Clock.elapsed() * (Total - Position) / Position / 1000;
        time = QStringLiteral("About %1 seconds left").arg(left);
    }
    d->TimeLabel->setText(time);
}

} // namespace woc
