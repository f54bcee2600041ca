/*
 * Turns the settings into four switches and passes the cache one on to the image server.
 */
#include "app/core/patent_restrictions.h"

#include "imaging/server/image_server.h"

namespace woc {

TPatentRestrictions::TPatentRestrictions(const TSettingsList& settings)
{
    if (ReadBoolSetting(settings, "deselect_images_after_drop", false))
        DeselectImagesAfterDrop = true;
    if (ReadBoolSetting(settings, "disable_pagethumbview_dragdrop", false))
        DisablePageThumbViewDragDrop = true;
    if (ReadBoolSetting(settings, "disable_static_layouts", false))
        DisableStaticLayouts = true;
    if (ReadBoolSetting(settings, "one_resolution_cache", false))
        OneResolutionCache = true;
    // Read after the single switches, so it wins over any of them set to false.
    if (ReadBoolSetting(settings, "japanese_market", false))
        SetAll();
    // Has to come last to include what SetAll changed; SetAll by itself sets the fields without
    // telling the image server.
    SetOneResolutionCache(OneResolutionCache);
}

void TPatentRestrictions::SetAll()
{
    OneResolutionCache = true;
    DisableStaticLayouts = true;
    DisablePageThumbViewDragDrop = true;
    DeselectImagesAfterDrop = true;
}

} // namespace woc
