#pragma once

// What the main window gets from the geography: the coverage map and the preview as docks, and the menu item
// that writes the footprints for GIS. The window calls AttachGeoDocks once, after its list and menu exist.

#include "operations/CommandHost.h"
#include "operations/MapList.h"

#include <functional>
#include <string>

class QAbstractItemModel;
class QItemSelectionModel;
class QMainWindow;

namespace velmora::geoview {

class TCoverageDock;
class TPreviewDock;

struct TGeoDocks {
    TCoverageDock* Coverage = nullptr;
    TPreviewDock* Preview = nullptr;
};

/// Adds both docks to the window, hidden (the coverage map on the right, the preview below it), and a menu of
/// their own before the menu bar's last menu (mnuGeo): the items that show and hide them (mnuCoverageMap,
/// mnuMapPreview), "Export footprints..." (mnuExportFootprints) and "Export maps..." (mnuExportMaps), whose
/// dialog exports the marked maps and writes its closing line to the host's log. host gives the window's
/// command host at the time of the command; maxFitPixels is the program's vlMaxFitPixels.
TGeoDocks AttachGeoDocks(QMainWindow& window, TMapRows& rows, QAbstractItemModel& model,
                         QItemSelectionModel& selection, const std::function<ICommandHost&()>& host,
                         int maxFitPixels);

/// The export command after its file dialog: writes the list's footprints to path and logs the outcome.
void ExportFootprintsTo(TCoverageDock& coverage, const std::string& path, ICommandHost& host);

} // namespace velmora::geoview
