#pragma once
// Temporary stand-ins for foundation helpers that are not in the tree yet (the status names, the
// debug fault points and the debug switch of the errors/log unit, and the reader of protected
// picture files). Each unit pulls them in with using-declarations inside its own anonymous
// namespace, so the real functions can replace these without touching the callers' code.
// Delete this header once the real ones are merged.

#include "imaging/files/gp_status.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>

namespace woc::imaging_standin {

// The name of a status value as the error texts spell it; "Unknown" beyond the table.
inline QByteArray GPStatusToText(int status)
{
    static const char* const names[] = {
        "Ok", "GenericError", "InvalidParameter", "OutOfMemory", "ObjectBusy", "InsufficientBuffer",
        "NotImplemented", "Win32Error", "WrongState", "Aborted", "FileNotFound", "ValueOverflow",
        "AccessDenied", "UnknownImageFormat", "FontFamilyNotFound", "FontStyleNotFound", "NotTrueTypeFont",
        "UnsupportedGdiplusVersion", "GdiplusNotInitialized", "PropertyNotFound", "PropertyNotSupported",
    };
    if (status < 0 || status > 20)
        return "Unknown";
    return names[status];
}

// Debug fault point: raises when Debug.cfg selects the point; the stand-in never does.
inline void DebugCall(int /*point*/, int32_t /*code*/, const QByteArray& /*sourceTag*/) {}

inline bool IsDebugMode()
{
    return false;
}

// The plain content of a picture shipped with the program (the protected-file reader undoes the
// stored protection); none when the file does not exist. The stand-in reads the file as it is.
inline std::optional<QByteArray> ReadProtectedPictureStream(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace woc::imaging_standin
