// bench_coverage_dock [N]: shows the coverage map over a list of N maps (200000 by default, made in memory
// from the real fixture files) and prints
//   shown     how long showing the dock holds the window (the list's lines copied for the worker);
//   frame     until its first frame is drawn (the world and "computing footprints… N of M");
//   all       until every footprint is computed, indexed and drawn;
//   stall     the longest the window's event loop waited meanwhile (a timer of 10 ms ticking on it).

#include "FixtureMaps.h"
#include "gui/geo/CoverageDock.h"
#include "operations/PlacingSettings.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The list as the dock sees it: rows, and a model that only counts them.
class TRowsModel : public QAbstractTableModel {
public:
    explicit TRowsModel(const velmora::TMapRows& rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    const velmora::TMapRows& rows_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200000;
    if (count <= 0) {
        std::fprintf(stderr, "Usage: bench_coverage_dock [N]\n");
        return 2;
    }
    velmora::TMapRows rows;
    for (auto& item : benchmaps::MakeMaps(count)) {
        rows.push_back(std::make_unique<velmora::TMapRow>());
        rows.back()->Data = std::move(item);
        rows.back()->Data.Correct = true;
    }
    TRowsModel model(rows);
    QItemSelectionModel selection(&model);
    velmora::geoview::TCoverageDock dock(rows, model, selection, velmora::DefaultMaxFitPixels);
    dock.resize(1280, 800);

    bool ready = false;
    QObject::connect(&dock, &velmora::geoview::TCoverageDock::FootprintsReady, [&] { ready = true; });
    double stall = 0;
    Clock::time_point lastTick;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        stall = std::max(stall, Seconds(lastTick, now));
        lastTick = now;
    });

    const auto start = Clock::now();
    dock.show();
    const auto shown = Clock::now();
    dock.Canvas()->grab();
    const auto frame = Clock::now();
    lastTick = frame;
    ticks.start();
    while (!ready)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    dock.Canvas()->grab();
    const auto all = Clock::now();
    ticks.stop();

    std::printf("%ld maps: shown %.3f s, frame %.3f s, all %.3f s, stall %.3f s\n", count,
                Seconds(start, shown), Seconds(start, frame), Seconds(start, all), stall);
    return 0;
}
