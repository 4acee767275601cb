#pragma once

namespace tolva {

/// Panel states, as a panel's GetState returns them.
enum TPanelState : int {
    psWaiting = 0,     // created and given its task, not started
    psRunning = 1,     // Start was called; the workers run
    psFinished = 2,    // the task ended: completed, cancelled or failed
    psTerminating = 3, // the user pressed the button while running (block panel only)
    psFlushing = 4,    // all files written, the flusher runs (small-files panel only)
};

} // namespace tolva
