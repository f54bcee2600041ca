#pragma once
// The token with which the updater program starts the client, and the client the updater
// program. Both programs include this header, so they cannot disagree.

namespace woc {

// Four characters, lower-case letters and digits; compared case-sensitively.
inline constexpr char kUpdaterToken[] = "q7vz";
// The updater program beside the client.
inline constexpr char kUpdaterProgramName[] = "Loader";
// The client program beside the updater.
inline constexpr char kClientProgramName[] = "photoorder";

} // namespace woc
