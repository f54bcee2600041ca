// The plain settings text beside the program ("AppIni.txt"): name=value lines.
#include "fuzz/fuzz_target.h"

#include "app/core/app_settings.h"

WOC_FUZZ_TARGET(app_settings_lines)
{
    woc::TSettingsList settings;
    woc::AppendSettingsLines(settings, reinterpret_cast<const char*>(data), size);
    // A second pass over the same text may add nothing: a name already present keeps its value.
    const qsizetype count = settings.Count();
    woc::AppendSettingsLines(settings, reinterpret_cast<const char*>(data), size);
    if (settings.Count() != count)
        __builtin_trap();
    return 0;
}
