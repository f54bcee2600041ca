/*
 * Holds one process-wide atomic flag, so a set in one thread is seen by readers in others.
 */
#include "foundation/threads/program_end.h"

#include <atomic>

namespace woc {

namespace {

std::atomic<bool> g_programEnding{false};

} // namespace

void MarkProgramEnding()
{
    g_programEnding = true;
}

bool IsProgramEnding()
{
    return g_programEnding;
}

void ClearProgramEndingForTests()
{
    g_programEnding = false;
}

} // namespace woc
