#pragma once
// Error codes the product model raises (their user messages live in the error-code table of
// foundation/errors). One place, so callers and tests name them instead of repeating numbers.

#include <cstdint>

namespace woc {

// Guards and model inconsistencies (an unknown cut type, a page with too many print areas).
inline constexpr int32_t WOC_ERR_MODEL_GUARD = 1;
// A foreign exception wrapped by EWOCException::CreateFromException.
inline constexpr int32_t WOC_ERR_MODEL_FOREIGN = 2;
// Calendar parameters out of range.
inline constexpr int32_t WOC_ERR_CALENDAR_PARAMS = 208;
// Saving an edited picture.
inline constexpr int32_t WOC_ERR_SAVE_EDITED_PICTURE = 250;
inline constexpr int32_t WOC_ERR_SAVE_EDITED_PICTURE_2 = 251;
// Colour effect of a frame that could not be applied ("Failed to apply colorize effect").
inline constexpr int32_t WOC_ERR_COLORIZE = 610;
// Vector graphics.
inline constexpr int32_t WOC_ERR_VECTOR_GRAPHIC = 649;
// Area rendering and picture extraction (650 to 653).
inline constexpr int32_t WOC_ERR_AREA_RENDER_FIRST = 650;
inline constexpr int32_t WOC_ERR_AREA_RENDER_LAST = 653;
// Photo clustering for the automatic layout.
inline constexpr int32_t WOC_ERR_CLUSTERING = 704;
// The line and rectangle geometry (a zero-length segment, a degenerate overlap).
inline constexpr int32_t WOC_ERR_GEOMETRY = 801;
// A picture file of a document is missing while loading or saving.
inline constexpr int32_t WOC_ERR_MISSING_PICTURE = 99997;

} // namespace woc
