#pragma once

// "Resave map files in OziExplorer": a running OziExplorer loads each marked calibration file and saves it
// again, which recomputes the geographic data that other edits (default borders above all) leave out.
// When OziExplorer is not running the command waits for it, polling every 2 seconds, and once it is found
// gives it a pause to finish starting before the first file is sent.
//
// The states: idle -> (not found) waiting -> (found) pausing -> resaving -> idle, or idle -> (found at
// once) resaving -> idle. The window's two timers drive the waits: tmrWait calls tmrWaitTimer on every
// tick, tmrPause calls tmrPauseTimer once. Everything runs on the main thread. A marked row whose map file
// failed to load is skipped, at the click and again when the resave starts, and named in the log
// (SkipRowsNotLoaded): the map viewer never gets it.

#include "operations/CommandHost.h"
#include "operations/MapList.h"
#include "operations/OziApi.h"
#include "operations/PlacingSettings.h"

namespace velmora {

struct TResaveSettings {
    int OziCommandTimeout = 2000; // vlOziCommandTimeout: handed to the API before every load and save
    int WaitForOzi =
        10000; // vlWaitForOzi: the pause in milliseconds between finding OziExplorer and starting
    int MaxFitPixels = DefaultMaxFitPixels; // vlMaxFitPixels: for the corners computed without OziExplorer
};

/// What the resave needs of the window besides the status log.
class IResaveWindow {
public:
    virtual ~IResaveWindow() = default;
    /// Starts or stops tmrWait (interval 2000 ms).
    virtual void SetWaitTimer(bool enabled) = 0;
    /// Starts or stops tmrPause (interval WaitForOzi); it is stopped again by tmrPauseTimer.
    virtual void SetPauseTimer(bool enabled) = 0;
    /// Highlights a row (index in list order) or takes the highlight off.
    virtual void SelectRow(int index, bool selected) = 0;
    /// Lets pending window events run, so that the log shows progress while OziExplorer works.
    virtual void ProcessMessages() = 0;
};

class TResave {
public:
    enum class TState { Idle, Waiting, Pausing, Resaving };

    TResave(TMapRows& rows, TOziApi& api, TResaveSettings settings, IResaveWindow& window,
            ICommandHost& host);

    TState State() const { return state_; }

    /// The menu command. Refuses when a marked map is not correct; resaves at once when OziExplorer runs,
    /// else logs the waiting line and starts tmrWait (again, when already waiting). Ignored while the
    /// resave itself runs, as its steps let menu clicks through. Where the API library is missing and the
    /// program has its geography, the corners are computed here instead (ResaveWithoutViewer) and nothing
    /// waits.
    platform::Result<void> mnuResaveInOziClick();
    /// A tick of tmrWait: logs "Waiting..." until OziExplorer is found, then starts the pause.
    void tmrWaitTimer();
    /// The tick of tmrPause: the resave starts.
    void tmrPauseTimer();
    /// Loads and saves every marked map in list order, then rereads the marked rows and logs the count.
    /// A failed map stays highlighted. An error of the API ends the resave (and goes to the error box).
    void ResaveMarkedMaps();

    /// Whether the map viewer's API library is there; without it OziExplorer can never be found.
    bool ViewerPresent() const;

private:
    /// oziFindOzi; on an error of the API logs "Problems with finding OziExplorer." and gives no value.
    bool FindOzi(int& result);

    TMapRows& rows_;
    TOziApi& api_;
    TResaveSettings settings_;
    IResaveWindow& window_;
    ICommandHost& host_;
    TState state_ = TState::Idle;
};

} // namespace velmora
