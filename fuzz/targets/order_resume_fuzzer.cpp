// The resume file of an interrupted upload ("resume.dat") in any stored form.
#include "fuzz/fuzz_target.h"

#include "app/order/order_resume.h"

#include <QDir>
#include <QFile>

#include <exception>

WOC_FUZZ_TARGET(order_resume)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString folder = woc::fuzz::ScratchFolder() + QStringLiteral("/resume/");
    QFile::remove(folder + QLatin1String(woc::kResumeFileName));
    {
        QFile file(folder + QLatin1String(woc::kResumeFileName));
        if (!QFile::exists(folder))
            (void)QDir().mkpath(folder);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(woc::fuzz::InputBytes(data, size));
    }
    try {
        woc::TWOCOrderResume resume = woc::TWOCOrderResume::CreateFromFolder(folder);
        resume.Save();
    } catch (const std::exception&) {
        // refused files and types without a code are the reader's documented answers
    }
    return 0;
}
