#pragma once
// The automatic-layout engine behind the library's exports (exports.cpp).
//
// A calculation reads the request record (photos with their aspect ratios and identifiers, the
// print area's size and side, the layout database path), takes every layout of the database
// with exactly that many picture frames for that side, assigns the photos to the frames with
// the least loss (Hungarian method over a cost of empty slot area, reading order and the photos'
// given positions), shrinks each frame to its photo's aspect ratio inside its slot, and ranks
// the layouts by that cost (smaller is better). The best one goes into the request's layout
// record; the ranked list stays under the calculation's identifier for the count and select
// calls.
//
// Threads: every entry point may be called from any thread; calculations run in the caller's
// thread and may run side by side. One mutex guards the database cache, one the result store and
// the running calculations; neither is held while a calculation evaluates layouts.

#include "layout_database.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace woc::quillmar {

inline constexpr int32_t kVersionMajor = 1;
inline constexpr int32_t kVersionMinor = 40;
// Alternatives kept per calculation (the best ones).
inline constexpr std::size_t kMaxAlternatives = 100;
// Finished calculations whose alternatives stay selectable: the latest of each request record,
// up to this many records.
inline constexpr std::size_t kKeptCalculations = 1024;

// The database at a path: a database file, or a folder holding "AutoLayouts.qdb" (any letter
// case). Backslashes count as folder separators. Parsed once per file version; null when
// there is none or it cannot be read. A path that led to a database is looked at on the disk
// again at most once a second: a database replaced meanwhile serves from the next check on.
std::shared_ptr<const TLayoutDatabase> OpenLayoutDatabase(const char* path);
// Puts a database in memory under a name that requests can give as their path (tests, fuzzing);
// a null database removes the name.
void RegisterLayoutDatabase(const std::string& name, std::shared_ptr<const TLayoutDatabase> database);

// Runs a calculation on a request of kRequestSize bytes; returns false when the request could
// not be read (the record then holds no layout and the result is the no-layout score).
bool StartLayoutCalculation(uint8_t* request);
bool StopCalculation(int32_t calculationId);
void StopAllCalculations();
void SetCurrentlySelectedLayout(uint8_t* request, int32_t index);
int32_t GetFoundLayoutCount(const uint8_t* request);
int32_t LayoutDatabaseHasLayoutWithPictureCount(const char* path, int32_t count, bool doublePage);
int32_t LayoutDatabaseMaxPictureCount(const char* path, bool doublePage);
int32_t LayoutFilesExist(const char* path);
bool Equal(float a, float b);

// Called before each layout is evaluated, with the calculation id and the layout's position in
// the database; tests use it to stop a calculation while it runs. Not for the shipped library.
void SetEvaluationHook(std::function<void(int32_t calculationId, std::size_t layoutIndex)> hook);
// Number of layouts the last calculation of this thread evaluated (tests).
std::size_t LastEvaluatedLayoutCount();

// Entry point for a fuzz target: runs a calculation on any bytes taken as a request (padded or
// cut to the request size) and checks the record it answers.
int FuzzLayoutRequest(const uint8_t* data, std::size_t size);

} // namespace woc::quillmar
