#pragma once

// The background check of a finished image copy: does each map file of the copy now find its image?
// It runs on a thread of its own so that the window stays responsive, and reports exactly once, as
// its last act, through the callback it was given; the window posts that on to its own thread as
// WM_MAPCHECK_DONE.

#include <functional>
#include <string>
#include <vector>

namespace velmora {

/// The message number the window's handler of a finished check is known by.
constexpr int WM_MAPCHECK_DONE = 0x0414;

/// The result of a check: the copy's index and how many of its map files find their image.
/// Called on the checking thread: it must only hand the values to the main thread (a queued call),
/// never touch the window or the list itself.
using TMapCheckDone = std::function<void(int TaskIndex, int Found)>;

class TCheckMapsThread {
public:
    /// Starts the check at once and returns; the caller keeps no reference and never waits.
    /// The thread works on its own copy of MapFiles, so the caller's list may go at any time.
    static void Start(std::vector<std::string> MapFiles, int TaskIndex, TMapCheckDone Done);

    /// The check itself: the number of map files whose image line (the third line) names a file that
    /// exists, taken as it stands (a relative path from the current directory) or else from the map
    /// file's own directory. A path that names a directory does not count, and then the map's own
    /// directory is not searched. A map file that cannot be read or is shorter than three lines does
    /// not count either.
    static int CountMapsWithImage(const std::vector<std::string>& MapFiles);
};

} // namespace velmora
