#pragma once
// Shared pieces of the WIPE order tests: a picture preparation that writes a small file per
// picture, as the render engine would.

#include "ordering/base/protocol.h"

#include <QFile>
#include <QStringList>

#include <stdexcept>

namespace woc::test {

// Writes a few bytes per picture, as the render engine would write the picture.
class TStubPreparer : public IPicturePreparer {
public:
    bool IsRenderedWhole(TAreaDef&) override { return false; }
    void RenderToJpegFile(TAreaDef&, const TRequest& request) override { Write(request.TargetFile); }
    void ExtractPictureTo(TAreaDef&, const TRequest& request, uint32_t) override { Write(request.TargetFile); }
    void Write(const QString& file)
    {
        Targets << file;
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(QByteArray(kSize, 'x')) != kSize)
            throw std::runtime_error("cannot write " + file.toStdString());
    }
    static constexpr int kSize = 321;
    QStringList Targets;
};

} // namespace woc::test
