#pragma once
// Four switches that turn off editing features of the photo book editor and the picture cache,
// made once from the settings list at start-up and kept by the application object until the
// end. "japanese_market" turns all four on at once. Main thread.

#include "app/core/app_settings.h"

namespace woc {

class TPatentRestrictions {
public:
    // Reads "deselect_images_after_drop", "disable_pagethumbview_dragdrop",
    // "disable_static_layouts" and "one_resolution_cache" (Booleans, default false), then
    // "japanese_market"; gives OneResolutionCache to the image server's cache switch.
    explicit TPatentRestrictions(const TSettingsList& settings);
    void SetAll();

    bool OneResolutionCache = false;
    bool DisableStaticLayouts = false;
    bool DisablePageThumbViewDragDrop = false;
    bool DeselectImagesAfterDrop = false;
};

} // namespace woc
