#pragma once

#include <iosfwd>

namespace lumora {

/// The headless command: `watch`, `scrape`, `try`, `check` and `history`. Rows go to out as
/// JSON Lines (UTF-8), messages to err. Returns the exit status: 0; 1 when
/// nothing could be read; 2 on bad usage or settings. SIGINT, SIGTERM and
/// SIGHUP end a watch cleanly; the caller blocks them in every thread before
/// calling (see BlockStopSignals).
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

/// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread and every thread it
/// starts later, so that the watch loop receives them synchronously, and
/// ignores SIGPIPE process-wide, so that a closed stdout ends a watch cleanly.
void BlockStopSignals();

}  // namespace lumora
