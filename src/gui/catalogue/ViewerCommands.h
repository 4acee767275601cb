#pragma once

// The commands that depend on the map viewer (OziExplorer) when it is not there: a command that cannot
// work without it is disabled and says why in its tooltip, and an edit that leaves maps for the viewer to
// finish is followed in the status log by the list of maps that still need a resave.

#include "operations/MapList.h"

#include <string>
#include <vector>

namespace velmora {

class ICommandHost;
class TMainForm;

/// The map files of the rows whose moving-map border has points but no geographic corners ("MMPLL"
/// lines): the viewer computes those when it resaves a map.
std::vector<std::string> MapsNeedingResave(const TMapRows& rows);

/// Logs the maps that still need a resave, with what to do when the resave command cannot run here.
void LogMapsNeedingResave(const TMapRows& rows, bool resaveAvailable, ICommandHost& host);

/// Gives the disabled viewer commands their reason and follows "Default borders" with the list above
/// where that command leaves the corners to the viewer. Call once the menu's commands are connected.
void ExplainViewerCommands(TMainForm& form);

} // namespace velmora
