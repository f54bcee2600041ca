#pragma once
// A controllable effect for the photo editor's tests, and a small effect library that knows it.
//
// The test effect sets the blue channel of every pixel to its option's value, row by row,
// reporting progress after each row (a cancel keeps the rows done so far, as some real effects
// do). In a worker thread it first waits at a gate that the test opens, asking its progress
// handler meanwhile whether to stop; it can be told to report "not applied".

#include "imaging/effects/abstract_image_effect.h"
#include "imaging/effects/effect_library.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>

#include <atomic>
#include <memory>

namespace woc::test {

struct TTestEffectControl {
    std::atomic<bool> GateOpen{true}; // worker threads wait while it is closed
    std::atomic<bool> Fail{false};    // the run reports "not applied"
    std::atomic<int> SleepMs{0};      // extra time per run, so that a measurement is above 0
    std::atomic<int> Runs{0};
    std::atomic<int> Active{0};       // runs in progress
    std::atomic<int> WorkerRuns{0};

    void Reset()
    {
        GateOpen = true;
        Fail = false;
        SleepMs = 0;
        Runs = 0;
        WorkerRuns = 0;
    }
};

inline TTestEffectControl& TestEffectControl()
{
    static TTestEffectControl control;
    return control;
}

inline bool InMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

class TTestBlueEffect final : public TBitmapEffect {
    WOC_EFFECT_CLASS(TTestBlueEffect, EffectFlagContent)
public:
    void InitOptions() override
    {
        TBitmapEffect::InitOptions();
        AddOption(QStringLiteral("Blue"), 255, 0, 255, 100).PreviewValue = 77;
    }

protected:
    void Apply() override
    {
        TTestEffectControl& control = TestEffectControl();
        ++control.Runs;
        ++control.Active;
        struct TLeave {
            ~TLeave() { --TestEffectControl().Active; }
        } leave;
        TImageProgress record;
        if (!InMainThread()) {
            ++control.WorkerRuns;
            while (!control.GateOpen.load()) {
                RelayProgress(record);
                if (Cancelled)
                    return;
                QThread::msleep(1);
            }
        }
        if (control.SleepMs > 0)
            QThread::msleep(static_cast<unsigned long>(control.SleepMs.load()));
        if (control.Fail) {
            Bitmap = QImage();
            return;
        }
        QImage out = Bitmap.convertToFormat(QImage::Format_RGB32);
        const int blue = Options[0].Value;
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                line[x] = qRgb(qRed(line[x]), qGreen(line[x]), blue);
            record.Percent = (y + 1) * 100 / out.height();
            RelayProgress(record);
            if (Cancelled)
                break;
        }
        Bitmap = std::move(out);
    }
};

inline constexpr char kTestBlueKey[] = "{7E57B1E0-0000-4000-8000-000000000001}";

// The fixed effect kinds plus the test effect.
inline std::unique_ptr<TEffectLibrary> MakeEditorTestLibrary()
{
    auto library = std::make_unique<TEffectLibrary>();
    RegisterStandardEffectClasses(*library);
    library->RegisterEffectClass(kTestBlueKey, EffectClassOf<TTestBlueEffect>());
    return library;
}

// Whether every pixel has the blue value.
inline bool AllBlue(const QImage& image, int blue)
{
    if (image.isNull())
        return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qBlue(image.pixel(x, y)) != blue)
                return false;
    return true;
}

} // namespace woc::test
