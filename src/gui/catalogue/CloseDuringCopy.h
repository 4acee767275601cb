#pragma once

// Closing the main window while the copy engine works: the user is asked first, and a close that goes
// ahead stops the copies the way their Cancel buttons do, so that every map whose image did not arrive
// gets its former image line back before the window goes.

#include <chrono>

namespace velmora {

class TCopyHandOff;

/// Whether a copy has a panel that has not finished, or is still being checked.
bool CopyInProgress(const TCopyHandOff& handOff);

/// Removes the waiting panels, stops the running ones and waits (handling events) until every copy has
/// completed as a cancelled one, or the time is up. False when the time ran out first.
bool CancelCopies(TCopyHandOff& handOff, std::chrono::milliseconds patience = std::chrono::seconds(30));

} // namespace velmora
