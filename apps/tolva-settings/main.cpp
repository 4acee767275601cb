// TolvaSettings: the editor of the copy engine's settings file tolva.ini.

#include "ProgramArgs.h"
#include "gui/settings/SettingsWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    velmora::args::TProgram program;
    program.Name = "TolvaSettings";
    program.Usage = "TolvaSettings";
    program.About = "Edits the settings of the Tolva copy engine, tolva.ini, shared with Velmora: fifteen\n"
                    "values, written when Ok is pressed.";
    program.PassedOn = velmora::args::QtOptions();
    velmora::args::TArgs given;
    if (auto exit = ParseProgramArgs(program, {argv + 1, argv + argc}, given))
        return *exit;
    if (!given.Positional.empty())
        return velmora::args::ReportUsageError(program, "unexpected argument '" + given.Positional[0] + "'");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TolvaSettings"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmora.TolvaSettings"));
    TmForm form;
    form.exec();
    return 0;
}
