// Velmora: the main window over a collection of calibrated maps.
//
//   velmora [--recursive] [--coverage-map] [--quit-after-load] [--dir DIR | DIR]
//
// With a folder the window opens with its map files listed, as "Choose single" (or, with
// --recursive, "Choose with subdirs") would list them. --quit-after-load writes the status log to
// standard output and closes the window once the folder is listed; it needs no display
// (QT_QPA_PLATFORM=offscreen) and answers no dialog: an error goes to standard error and the exit
// code is 1.

#include "ProgramArgs.h"
#include "gui/catalogue/MainWindow.h"
#include "gui/catalogue/WindowHost.h"

#include <QApplication>
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

class TUnattendedHost : public velmora::TWindowHost {
public:
    using TWindowHost::TWindowHost;
    bool AnyFailed = false;

    bool AskYesNo(const std::string&) override { return false; }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return {}; }
    void ShowError(const std::string& text) override {
        AnyFailed = true;
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    // A map file that could not be read: the log has its line, the exit code says so.
    void Failed(const std::string&, const std::string&) override { AnyFailed = true; }
};

velmora::args::TProgram Program() {
    velmora::args::TProgram p;
    p.Name = "velmora";
    p.Usage = "velmora [--recursive] [--coverage-map] [--quit-after-load] [--dir DIR | DIR]";
    p.About = "The map list window of Velmora, over a collection of OziExplorer-calibrated maps. With a\n"
              "folder the window opens with its map files listed.";
    p.Options = {{"--recursive", "", "", "list the map files of DIR and of every folder below it"},
                 {"--coverage-map", "", "", "show the coverage map beside the list at start"},
                 {"--quit-after-load", "", "",
                  "print the status log once DIR is listed and close; needs no display "
                  "(QT_QPA_PLATFORM=offscreen), answers no dialog, exit code 1 on an error"},
                 {"--dir", "", "DIR", "the folder to open (the same as giving DIR)"}};
    p.PassedOn = velmora::args::QtOptions();
    return p;
}

} // namespace

int main(int argc, char* argv[]) {
    // The command line is read before the application object, which needs a display.
    const velmora::args::TProgram program = Program();
    velmora::args::TArgs given;
    if (auto exit = ParseProgramArgs(program, {argv + 1, argv + argc}, given))
        return *exit;
    std::string dir = given.Value("--dir");
    for (const auto& a : given.Positional) {
        if (!dir.empty())
            return velmora::args::ReportUsageError(program, "one folder at most, not also '" + a + "'");
        dir = a;
    }
    const bool recursive = given.Has("--recursive");
    const bool quitAfterLoad = given.Has("--quit-after-load");
    const bool coverageMap = given.Has("--coverage-map");

    QApplication app(argc, argv);
    QApplication::setApplicationName("Velmora");
    QApplication::setApplicationDisplayName("Velmora");
    // Lets Wayland desktops match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName("org.velmora.Velmora");

    velmora::TMainForm form;
    TUnattendedHost* unattended = nullptr;
    if (quitAfterLoad) {
        auto host = std::make_unique<TUnattendedHost>(form.meRes, &form);
        host->EchoToStdout = true;
        // What the start-up wrote before the host took over.
        if (const QString startLog = form.meRes->toPlainText(); !startLog.isEmpty())
            std::printf("%s\n", startLog.toLocal8Bit().constData());
        unattended = host.get();
        form.SetHost(std::move(host));
    }
    form.show();
    if (coverageMap)
        if (auto* coverage = form.findChild<QDockWidget*>("dkCoverage"))
            coverage->show();

    if (!dir.empty())
        form.OpenDirectory(dir, recursive);
    else if (!quitAfterLoad)
        form.ReopenLast();
    if (quitAfterLoad)
        form.WaitForLoad();
    if (quitAfterLoad) {
        form.close();
        return unattended->AnyFailed ? 1 : 0;
    }
    return app.exec();
}
