/*
 * Shows a picture with a step line while the program starts, then removes itself by polling. The
 * constructor sizes the window to the picture and starts the timer. Each tick compares the clock
 * with the window's tag, which stays 0 until the start-up sets it. The closing tick hands input
 * back to the main window and schedules the deletion, so the form has to be created with new and
 * must not be used afterwards.
 */
#include "ui/shell/splash_window.h"

#include "app/core/woc_app.h"
#include "app/main/startup_steps.h"
#include "controls/base/ec_label.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/ui/form_utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace woc {

TSplashForm::TSplashForm(TPageServices services, TClock clock)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_services(services),
      m_clock(clock ? std::move(clock) : TClock(SystemMilliseconds))
{
    setObjectName(QStringLiteral("SplashForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(406, 226);

    SplashImage = new TECImage(this);
    SplashImage->setObjectName(QStringLiteral("SplashImage"));
    SplashImage->SetAutoSize(true);
    SplashImage->SetResourceID("Images/splashscreen.png");
    SplashImage->move(0, 0);

    StepLabel = new TSplashStepLabel(this);
    StepLabel->setObjectName(QStringLiteral("StepLabel"));
    StepLabel->SetStyle("Standard");
    StepLabel->SetLabelCaption("Produktdaten werden geladen...");
    // Explicitly hidden, so showing the splash does not bring the line up with it; it needs its
    // own show call.
    StepLabel->hide();

    const TECPictureResource* picture = SplashImage->Picture();
    if (picture != nullptr && !picture->Picture.IsEmpty()) {
        const QSize size(picture->Picture.Width(), picture->Picture.Height());
        SplashImage->resize(size);
        resize(size);
        // The line sits 10 px above the bottom edge: a picture of 406 x 226 gives a label at (16,
        // 198), 374 wide and 18 high.
        StepLabel->setGeometry(16, size.height() - 28, size.width() - 32, 18);
        // Centring uses rect(), so it has to follow the resize to the picture.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    } else {
        // No picture, no splash: the start-up shows none of width 0.
        resize(0, 0);
    }

    SplashTimer = new QTimer(this);
    SplashTimer->setInterval(kTimerInterval);
    connect(SplashTimer, &QTimer::timeout, this, &TSplashForm::SplashTimerTimer);
    SplashTimer->start();
}

void TSplashForm::SplashTimerTimer()
{
    const int tag = GetControlTag(this);
    // A tag of 0 means no end time is set yet. m_finished stops a second pass between deleteLater
    // and the actual deletion.
    if (m_finished || tag == 0)
        return;
    // A question once the start-up is through (an interrupted order to resume) is the customer's
    // next step: the splash does not stay over it, nor over what the answer starts.
    if (m_clock() < tag && QApplication::activeModalWidget() == nullptr)
        return;
    m_finished = true;
    SplashTimer->stop();
    if (TWOCApp* app = m_services.App(); app && app->MainForm)
        app->MainForm->setEnabled(true);
    hide();
    // This slot runs from a timer that is a child of the window, so an immediate delete would
    // destroy the sender during its own signal.
    deleteLater();
}

void TSplashForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

} // namespace woc
