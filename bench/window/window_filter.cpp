// Types into the main window's filter field over a loaded tree of calibration files, one keystroke at a
// time (letters added, then taken away again, then other words), and prints the time each keystroke
// takes until the list is painted again. The baseline, measured in the same run, is one read of the
// searched cells of every row through the list's model: what any search over the texts shown must do.
//
//   bench_window_filter DIR
//
// Output lines are "name value" pairs for window_filter.sh.

#include "gui/catalogue/FilterBar.h"
#include "gui/catalogue/ListFilter.h"
#include "gui/catalogue/MainWindow.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

template <class F> double Seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_window_filter DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    velmora::TMainForm::TOptions options;
    options.OziApiLibrary = "/nonexistent/liboziapi.so";
    velmora::TMainForm form(options);
    form.show();
    form.OpenDirectory(argv[1], true);
    form.WaitForLoad();
    QApplication::processEvents();
    QAbstractItemModel& model = *form.Model;

    const double baseline = Seconds([&] {
        qsizetype chars = 0;
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c : velmora::TListFilter::Columns)
                chars += model.data(model.index(r, c), Qt::DisplayRole).toString().size();
        std::printf("baseline_chars %lld\n", static_cast<long long>(chars));
    });
    // Taking the keyboard to the field gathers the searched texts once.
    const double prepare = Seconds([&] {
        form.FilterBar->Focus();
        form.FilterBar->Filter().Prepare();
    });

    const std::vector<std::string> keystrokes = {"s",
                                                 "sh",
                                                 "she",
                                                 "shee",
                                                 "sheet",
                                                 "sheet-",
                                                 "sheet-1",
                                                 "sheet-12",
                                                 "sheet-123",
                                                 "sheet-12",
                                                 "sheet-1",
                                                 "sheet-",
                                                 "sheet",
                                                 "",
                                                 "p",
                                                 "pu",
                                                 "pulkovo",
                                                 "pulkovo r",
                                                 "pulkovo region-1",
                                                 "pulkovo region-17",
                                                 "pulkovo region-1",
                                                 "pulkovo region-",
                                                 "",
                                                 "1",
                                                 "17",
                                                 "177"};
    std::vector<double> times;
    times.reserve(keystrokes.size());
    for (const std::string& text : keystrokes) {
        times.push_back(Seconds([&] {
            form.FilterBar->edFilter->setText(QString::fromStdString(text));
            form.lvMaps->viewport()->repaint();
            QApplication::processEvents();
        }));
        std::printf("keystroke %.4f %d \"%s\"\n", times.back(), form.FilterBar->Filter().ShownCount(),
                    text.c_str());
    }
    double total = 0;
    for (double t : times)
        total += t;
    std::printf("rows %d\n", model.rowCount());
    std::printf("baseline_seconds %.4f\n", baseline);
    std::printf("prepare_seconds %.4f\n", prepare);
    std::printf("keystroke_mean_seconds %.4f\n", total / static_cast<double>(times.size()));
    std::printf("keystroke_max_seconds %.4f\n", *std::max_element(times.begin(), times.end()));
    form.close();
    return model.rowCount() > 0 ? 0 : 1;
}
