#pragma once
// The mark that the program has begun to end (its message loop returned, or it was asked to end
// by a signal). While the main thread then waits for a worker, it runs the worker's queued calls;
// a question such a call would put to the customer (a save dialog, a message box) would open
// during the end and hold it for ever. Questions of workers check the mark and answer as the
// customer's cancel instead.
//
// Any thread; the mark is only ever set (tests clear it).

namespace woc {

void MarkProgramEnding();
bool IsProgramEnding();
// Tests only: the state of a fresh process.
void ClearProgramEndingForTests();

} // namespace woc
