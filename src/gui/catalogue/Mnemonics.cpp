#include "gui/catalogue/Mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace velmora {
namespace {

// Marks the first letter (preferring the start of a word) that the menu does not use yet.
QString WithMnemonic(const QString& caption, QSet<QChar>& used) {
    if (caption.contains(QLatin1Char('&')))
        return caption;
    auto free = [&](qsizetype i) {
        return caption[i].isLetterOrNumber() && !used.contains(caption[i].toLower());
    };
    qsizetype pick = -1;
    for (qsizetype i = 0; i < caption.size() && pick < 0; ++i)
        if ((i == 0 || caption[i - 1].isSpace()) && free(i))
            pick = i;
    for (qsizetype i = 0; i < caption.size() && pick < 0; ++i)
        if (free(i))
            pick = i;
    if (pick < 0)
        return caption;
    used.insert(caption[pick].toLower());
    QString marked = caption;
    marked.insert(pick, QLatin1Char('&'));
    return marked;
}

void AddTo(const QList<QAction*>& actions) {
    QSet<QChar> used;
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        a->setText(WithMnemonic(a->text(), used));
        if (QMenu* sub = a->menu())
            AddTo(sub->actions());
    }
}

} // namespace

void AddMnemonics(QMenuBar& bar) {
    AddTo(bar.actions());
}

} // namespace velmora
