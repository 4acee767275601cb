#pragma once

// Where the main window was and how it was divided when it last closed: its own section "window" of
// vlm.ini, beside the program settings of section "main", which it leaves as they are. A value that
// is missing or makes no sense reads as not stored, and the window keeps its default for it.

#include "platform/Result.h"

#include <QByteArray>
#include <QRect>

#include <string>
#include <vector>

namespace velmora {

struct TWindowState {
    QRect Geometry; // the window's normal (not maximized) place; null: not stored
    bool Maximized = false;
    int LogHeight = 0;             // height of the status log; 0: not stored
    int PanelColumnWidth = 0;      // width of the copy panel column when it shows; 0: not stored
    std::vector<int> ColumnWidths; // the map list's columns in order; empty: not stored
    int SortColumn = -1;           // the column the list was last sorted by; -1: none
    bool SortAscending = true;
    QByteArray Docks; // which docks show, where and how large (QMainWindow::saveState); empty: not stored
};

TWindowState ReadWindowState(const std::string& fileName);
/// Writes section "window"; every other section and key of the file stays as it was.
platform::Result<void> WriteWindowState(const std::string& fileName, const TWindowState& state);

} // namespace velmora
