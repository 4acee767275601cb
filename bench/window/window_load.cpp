// Loads a tree of calibration files into the main window's list as "Choose with subdirs" does, then
// sorts the list once by scale and once by map name, and prints the times and the peak memory.
//
//   bench_window_load DIR
//
// Output lines are "name value" pairs for window_load.sh to compare with its baseline.

#include "gui/catalogue/MainWindow.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

/// Wall time and processor time of one step. On a shared machine the processor time tells what
/// the step costs when the wall time mostly shows waiting for a core.
struct TTimes {
    double Wall = 0;
    double Cpu = 0;
};

template <class F> TTimes Measure(F&& f) {
    auto start = std::chrono::steady_clock::now();
    const double cpu = CpuNow();
    f();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), CpuNow() - cpu};
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_window_load DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string dir = argv[1];

    std::uintmax_t mapBytes = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".map")
            mapBytes += e.file_size();

    velmora::TMainForm::TOptions options;
    options.OziApiLibrary = "/nonexistent/liboziapi.so";
    velmora::TMainForm form(options);
    form.show();
    QApplication::processEvents();
    const long baseKiB = PeakResidentKiB();

    // The load as the user sees it: the rows read, the view reset and painted once.
    const TTimes load = Measure([&] {
        form.OpenDirectory(dir, true);
        form.WaitForLoad();
        QApplication::processEvents();
    });
    const TTimes sortScale = Measure([&] { form.lvMaps->ColumnClick(10); });
    const TTimes sortName = Measure([&] { form.lvMaps->ColumnClick(2); });
    QApplication::processEvents();
    const long peakKiB = PeakResidentKiB();
    const auto rows = form.Rows.size();

    std::printf("rows %zu\n", rows);
    std::printf("map_bytes %ju\n", mapBytes);
    std::printf("load_seconds %.4f\nload_cpu_seconds %.4f\n", load.Wall, load.Cpu);
    std::printf("sort_scale_seconds %.4f\nsort_scale_cpu_seconds %.4f\n", sortScale.Wall, sortScale.Cpu);
    std::printf("sort_name_seconds %.4f\nsort_name_cpu_seconds %.4f\n", sortName.Wall, sortName.Cpu);
    std::printf("base_rss_kib %ld\n", baseKiB);
    std::printf("peak_rss_kib %ld\n", peakKiB);
    form.close();
    return rows > 0 ? 0 : 1;
}
