/*
 * Runs one settings form modally and returns 0 whatever its result.
 */
#include "u1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TolvaSettings"));
    TmForm form;
    form.exec();
    return 0;
}
