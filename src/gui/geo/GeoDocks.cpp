#include "gui/geo/GeoDocks.h"

#include "gui/geo/CoverageDock.h"
#include "gui/geo/ExportDialog.h"
#include "gui/geo/PreviewDock.h"
#include "gui/text/DisplayText.h"

#include <QAction>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace velmora::geoview {

TGeoDocks AttachGeoDocks(QMainWindow& window, TMapRows& rows, QAbstractItemModel& model,
                         QItemSelectionModel& selection, const std::function<ICommandHost&()>& host,
                         int maxFitPixels) {
    TGeoDocks docks;
    docks.Coverage = new TCoverageDock(rows, model, selection, maxFitPixels, &window);
    docks.Preview = new TPreviewDock(rows, model, selection, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, docks.Coverage);
    window.addDockWidget(Qt::RightDockWidgetArea, docks.Preview);
    window.splitDockWidget(docks.Coverage, docks.Preview, Qt::Vertical);
    // Shown at the user's wish: the window's own layout stays as it was.
    docks.Coverage->hide();
    docks.Preview->hide();

    auto* menu = new QMenu("&Geography", &window);
    menu->setObjectName("mnuGeo");
    menu->menuAction()->setObjectName("mnuGeo");
    QMenuBar* bar = window.menuBar();
    const auto menus = bar->actions();
    bar->insertMenu(menus.isEmpty() ? nullptr : menus.back(), menu);
    QAction* showCoverage = docks.Coverage->toggleViewAction();
    showCoverage->setObjectName("mnuCoverageMap");
    showCoverage->setText("&Coverage map");
    menu->addAction(showCoverage);
    QAction* showPreview = docks.Preview->toggleViewAction();
    showPreview->setObjectName("mnuMapPreview");
    showPreview->setText("Map &preview");
    menu->addAction(showPreview);
    menu->addSeparator();
    QAction* exportAction = menu->addAction("&Export footprints...");
    exportAction->setObjectName("mnuExportFootprints");
    TCoverageDock* coverage = docks.Coverage;
    QObject::connect(exportAction, &QAction::triggered, &window, [&window, coverage, host] {
        const QString path = QFileDialog::getSaveFileName(&window, "Export footprints", "footprints.geojson",
                                                          "GeoJSON (*.geojson *.json);;GeoPackage (*.gpkg)");
        if (!path.isEmpty())
            ExportFootprintsTo(*coverage, FileSystemBytes(path), host());
    });
    QAction* exportMaps = menu->addAction("Export &maps...");
    exportMaps->setObjectName("mnuExportMaps");
    QObject::connect(exportMaps, &QAction::triggered, &window, [&window, &rows, maxFitPixels, host] {
        auto* dialog = new TExportDialog(rows, maxFitPixels, &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &TExportDialog::Finished, &window,
                         [host](const QString& summary) { host().Log(summary.toStdString()); });
        dialog->open();
    });
    return docks;
}

void ExportFootprintsTo(TCoverageDock& coverage, const std::string& path, ICommandHost& host) {
    const TCollectionFootprints& footprints = coverage.Footprints();
    if (auto written = ExportFootprints(footprints, path); !written) {
        host.Log("Footprints not written: " + written.error().Text);
        host.Failed(path, written.error().Text);
        return;
    }
    size_t placed = 0;
    for (const auto& f : footprints.Footprints)
        placed += f.ok() ? 1 : 0;
    host.Log("Footprints written to " + path + ": " + std::to_string(footprints.Rows.size()) + " maps, " +
             std::to_string(placed) + " with footprints");
}

} // namespace velmora::geoview
