#include "operations/Resave.h"

#include "operations/FunctionalCopy.h"
#include "operations/MapListLoad.h"
#include "operations/NotLoadedRows.h"
#include "operations/WriteGuard.h"
#ifdef VELMORA_HAVE_GEO
#include "operations/geo/CornerResave.h"
#endif

#include <exception>

#include <optional>

namespace velmora {

TResave::TResave(TMapRows& rows, TOziApi& api, TResaveSettings settings, IResaveWindow& window,
                 ICommandHost& host)
    : rows_(rows), api_(api), settings_(settings), window_(window), host_(host) {}

bool TResave::FindOzi(int& result) {
    try {
        result = api_.FindOzi();
        return true;
    } catch (const std::exception&) {
        host_.Log("Problems with finding OziExplorer.");
        return false;
    }
}

bool TResave::ViewerPresent() const {
    return api_.IsLoaded();
}

platform::Result<void> TResave::mnuResaveInOziClick() {
    if (rows_.empty() || state_ == TState::Resaving)
        return {};
    SkipRowsNotLoaded(rows_, host_);
    if (!RequireMarkedCorrect(rows_, host_))
        return {};
#ifdef VELMORA_HAVE_GEO
    if (!ViewerPresent())
        return ResaveWithoutViewer(rows_, host_, settings_.MaxFitPixels);
#endif
    int found = 0;
    if (!FindOzi(found))
        return {};
    if (found == 0) {
        host_.Log("OziExplorer is running, will use it.");
        ResaveMarkedMaps();
        return {};
    }
    host_.Log("OziExplorer is not running, start it, please. Waiting...");
    state_ = TState::Waiting;
    window_.SetWaitTimer(true);
    return {};
}

void TResave::tmrWaitTimer() {
    if (state_ != TState::Waiting)
        return;
    int found = 0;
    if (!FindOzi(found)) {
        // An API that fails while we wait will not start working by itself: stop waiting.
        window_.SetWaitTimer(false);
        state_ = TState::Idle;
        return;
    }
    if (found != 0) {
        host_.Log("Waiting...");
        window_.ProcessMessages();
        return;
    }
    host_.Log("OziExplorer is running, will wait " + std::to_string(settings_.WaitForOzi / 1000) +
              " seconds and use it...");
    window_.SetWaitTimer(false);
    state_ = TState::Pausing;
    window_.SetPauseTimer(true);
}

void TResave::tmrPauseTimer() {
    window_.SetPauseTimer(false);
    if (state_ != TState::Pausing)
        return;
    ResaveMarkedMaps();
}

void TResave::ResaveMarkedMaps() {
    SkipRowsNotLoaded(rows_, host_); // the user may have ticked one while the resave waited
    // A click during the wait may have found OziExplorer first: this run replaces the pending one.
    window_.SetWaitTimer(false);
    window_.SetPauseTimer(false);
    state_ = TState::Resaving;
    struct BackToIdle {
        TState& state;
        ~BackToIdle() { state = TState::Idle; }
    } backToIdle{state_};

    host_.Log("Starting with OziExplorer...");
    window_.ProcessMessages();
    int proceeded = 0;
    // The viewer writes the files itself: they are reached here only to be kept in the journal first.
    std::optional<TWriteGuard> guard;
    if (host_.Journal())
        guard.emplace(MarkedMapFolders(rows_), host_);
    // Rows are visited by index with the count read anew: the events let through between the steps may
    // change marks, or the list itself.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!rows_[i]->Checked)
            continue;
        const int index = static_cast<int>(i);
        const std::string path = rows_[i]->Data.MapFileName;
        window_.SelectRow(index, true);
        window_.ProcessMessages();
        api_.APIsetTimeout(settings_.OziCommandTimeout);
        if (int result = api_.LoadMap(path); result != 0) {
            host_.Log(path + " - not loaded. Error code = " + std::to_string(result));
            continue;
        }
        host_.Log(path + " - loaded");
        window_.ProcessMessages();
        std::optional<TFilePlace> kept;
        if (guard) {
            platform::Result<TFilePlace> place = guard->Place(path);
            platform::Result<void> before = place ? guard->BeforeChange(place.value()) : place.error();
            if (!before) {
                host_.Log(path + " - not saved: " + before.error().Text);
                host_.Failed(path, before.error().Text);
                continue;
            }
            kept = place.value();
        }
        api_.APIsetTimeout(settings_.OziCommandTimeout);
        const int result = api_.SaveMap(path);
        if (kept)
            guard->AfterChange(*kept);
        if (result != 0) {
            host_.Log(path + " - not saved. Error code = " + std::to_string(result));
            continue;
        }
        host_.Log(path + " - saved");
        window_.SelectRow(index, false);
        window_.ProcessMessages();
        ++proceeded;
    }
    RereadRows(rows_, true, host_);
    host_.Log("Maps proceeded: " + std::to_string(proceeded));
}

} // namespace velmora
