// Velmora: the main window over a collection of calibrated maps.
//
//   velmora [--recursive] [--quit-after-load] [--dir DIR | DIR]
//
// With a folder the window opens with its map files listed, as "Choose single" (or, with
// --recursive, "Choose with subdirs") would list them. --quit-after-load writes the status log to
// standard output and closes the window once the folder is listed; it needs no display
// (QT_QPA_PLATFORM=offscreen) and answers no dialog: an error goes to standard error and the exit
// code is 1.

#include "catalogue/MainFormUnti.h"
#include "catalogue/WindowHost.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class TUnattendedHost : public velmora::TWindowHost {
public:
    using TWindowHost::TWindowHost;
    bool Failed = false;

    bool AskYesNo(const std::string&) override { return false; }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return {}; }
    void ShowError(const std::string& text) override {
        Failed = true;
        std::fprintf(stderr, "%s\n", text.c_str());
    }
};

int Usage(const char* why) {
    std::fprintf(stderr, "velmora: %s\nusage: velmora [--recursive] [--quit-after-load] [--dir DIR | DIR]\n",
                 why);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velmora");
    QApplication::setApplicationDisplayName("Velmora");

    std::string dir;
    bool recursive = false;
    bool quitAfterLoad = false;
    // Arguments as the bytes the system gave, so that any folder name works.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--recursive") == 0)
            recursive = true;
        else if (std::strcmp(argv[i], "--quit-after-load") == 0)
            quitAfterLoad = true;
        else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
            dir = argv[++i];
        else if (std::strcmp(argv[i], "--help") == 0)
            return Usage("the map list window"), 0;
        else if (argv[i][0] != '-' && dir.empty())
            dir = argv[i];
        else
            return Usage((std::string("unknown argument ") + argv[i]).c_str());
    }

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

    if (!dir.empty())
        form.OpenDirectory(dir, recursive);
    if (quitAfterLoad) {
        form.close();
        return unattended->Failed ? 1 : 0;
    }
    return app.exec();
}
