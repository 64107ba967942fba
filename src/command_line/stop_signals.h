#pragma once

namespace pulsegram {

// Ctrl-C (or a TERM) asks every wait to end at once (RequestStop), so that a run ends with its
// summary; a second one ends the process.
void StopOnSignals();

// The signal that asked to stop, 0 for none: a run it ended exits with 128 and its number.
int StopSignal();

}  // namespace pulsegram
