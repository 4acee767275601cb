#include "gui/catalogue/ViewerCommands.h"

#include "gui/catalogue/MainWindow.h"
#include "operations/CommandHost.h"

#include <QAction>
#include <QMenu>

namespace velmora {

std::vector<std::string> MapsNeedingResave(const TMapRows& rows) {
    std::vector<std::string> maps;
    for (const auto& row : rows) {
        const auto& data = row->Data;
        if (data.MMPNum > 0 && !data.HasCorners)
            maps.push_back(data.MapFileName);
    }
    return maps;
}

void LogMapsNeedingResave(const TMapRows& rows, bool resaveAvailable, ICommandHost& host) {
    const std::vector<std::string> maps = MapsNeedingResave(rows);
    if (maps.empty())
        return;
    host.Log("");
    host.Log("Maps that still need a resave: " + std::to_string(maps.size()));
    for (const auto& map : maps)
        host.Log(map);
    if (!resaveAvailable)
        host.Log("The OziExplorer API is not available here: open these maps in OziExplorer and save them "
                 "there to complete operation.");
}

void ExplainViewerCommands(TMainForm& form) {
    QAction* resave = form.MenuItem("mnuResaveInOzi");
    if (resave && !resave->isEnabled())
        resave->setToolTip(QStringLiteral(
            "Needs the OziExplorer API library (oziapi), which did not answer when the program started"));
    for (QMenu* menu : form.findChildren<QMenu*>())
        menu->setToolTipsVisible(true);

        // Where the corners are computed here, "Default borders" leaves nothing for the viewer to do.
#ifdef VELMORA_HAVE_GEO
    const bool cornersLeftToViewer = form.OziApi.IsLoaded();
#else
    const bool cornersLeftToViewer = true;
#endif
    // The line of the start-up probe says "some functions": these are they.
    if (resave && !resave->isEnabled())
        form.Host().Log(
            cornersLeftToViewer
                ? "Not available without it: \"Resave map files in OziExplorer\"; \"Default borders\" "
                  "leaves the map corners for OziExplorer to fill in. Everything else works."
                : "Not available without it: \"Resave map files in OziExplorer\". \"Default borders\" "
                  "computes the map corners itself; everything else works.");
    QAction* borders = form.MenuItem("mnuDefaultBorders");
    if (!borders || !cornersLeftToViewer)
        return;
    // Connected after the command itself, so this runs once the command has ended.
    TMainForm* f = &form;
    QObject::connect(borders, &QAction::triggered, &form, [f] {
        const QAction* resaveItem = f->MenuItem("mnuResaveInOzi");
        LogMapsNeedingResave(f->Rows, resaveItem && resaveItem->isEnabled(), f->Host());
    });
}

} // namespace velmora
