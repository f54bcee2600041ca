// An automatic-layout library of version 1.20 with no export but its version.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) void VersionInformation(int32_t* major, int32_t* minor)
{
    *major = 1;
    *minor = 20;
}
