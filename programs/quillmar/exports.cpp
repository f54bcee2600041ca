// The library's ten exports, looked up by name by the program's binding (model/layout). Plain C
// calling convention; records are the caller's byte buffers of the sizes in
// model/layout/quillmar_record_layout.h. Only these symbols are visible outside the library.

#include "layout_engine.h"

#include <cstdint>

#define QUILLMAR_EXPORT extern "C" __attribute__((visibility("default")))

namespace Q = woc::quillmar;

QUILLMAR_EXPORT void VersionInformation(int32_t* major, int32_t* minor)
{
    if (major)
        *major = Q::kVersionMajor;
    if (minor)
        *minor = Q::kVersionMinor;
}

QUILLMAR_EXPORT int32_t StartLayoutCalculation(uint8_t* request)
{
    return request && Q::StartLayoutCalculation(request) ? 1 : 0;
}

QUILLMAR_EXPORT int32_t StopCalculation(int32_t calculationId)
{
    return Q::StopCalculation(calculationId) ? 1 : 0;
}

QUILLMAR_EXPORT void StopAllCalculations()
{
    Q::StopAllCalculations();
}

QUILLMAR_EXPORT int32_t LayoutDatabaseHasLayoutWithPictureCount(const char* path, int32_t count, uint8_t doublePage)
{
    return Q::LayoutDatabaseHasLayoutWithPictureCount(path, count, doublePage != 0);
}

QUILLMAR_EXPORT int32_t LayoutDatabaseMaxPictureCount(const char* path, uint8_t doublePage)
{
    return Q::LayoutDatabaseMaxPictureCount(path, doublePage != 0);
}

QUILLMAR_EXPORT uint8_t Equal(float a, float b)
{
    return Q::Equal(a, b) ? 1 : 0;
}

QUILLMAR_EXPORT void SetCurrentlySelectedLayout(uint8_t* request, int32_t index)
{
    if (request)
        Q::SetCurrentlySelectedLayout(request, index);
}

QUILLMAR_EXPORT int32_t GetFoundLayoutCount(const uint8_t* request)
{
    return request ? Q::GetFoundLayoutCount(request) : 0;
}

QUILLMAR_EXPORT int32_t LayoutFilesExist(const char* path)
{
    return Q::LayoutFilesExist(path);
}
