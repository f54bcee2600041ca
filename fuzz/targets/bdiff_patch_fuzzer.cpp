// Binary patches of the online update, applied to a fixed source file.
#include "fuzz/fuzz_target.h"

#include "foundation/files/bdiff_patch.h"

#include <QFile>

#include <exception>

namespace {

// True only when every byte was taken, so a short write counts as a failure. The file closes on
// return, before the patch code opens it by name.
bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

WOC_FUZZ_TARGET(bdiff_patch)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString folder = woc::fuzz::ScratchFolder();
    const QString source = folder + QStringLiteral("/bdiff_source.bin");
    const QString patch = folder + QStringLiteral("/bdiff_patch.bin");
    const QString result = folder + QStringLiteral("/bdiff_result.bin");
    static const bool sourceWritten = [&source] {
        QByteArray bytes;
        // The odd step 31 modulo 256 gives 7, 38, 69 and so on, meeting each byte value once in
        // 256 bytes, so 16 times in the source.
        for (int i = 0; i < 4096; ++i)
            bytes += char((i * 31 + 7) & 0xFF);
        return WriteFile(source, bytes);
    }();
    if (!sourceWritten || !WriteFile(patch, woc::fuzz::InputBytes(data, size)))
        return 0;
    try {
        woc::ApplyBinaryDiff(source, patch, result);
    } catch (const std::exception&) {
        // EBinaryDiffError for every damaged patch
    }
    return 0;
}
