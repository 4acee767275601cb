// The progress panels in a column of any width: every control inside its panel, none over another,
// fixed captions and buttons never cut, and a new layout when the column changes width. Run at
// several scale factors (QT_SCALE_FACTOR, set by the test's registration).

#include "gui/panels/PanelLabel.h"
#include "gui/panels/SimpleController.h"
#include "gui/panels/ThreadController.h"

#include "engine/ScriptedCopiers.h"

#include <QApplication>
#include <QGridLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace tolva;
using testsupport::MakeTask;
using testsupport::ScriptedCopiers;

namespace {

enum class Kind { Blocks, SingleThread, SmallFiles };

// The longest texts a running copy of a large collection puts into the labels.
const std::pair<const char*, const char*> RunningTexts[] = {
    {"lbInfo", "Files: 12345 of 67890 done"},
    {"lbSpeed", "Speed: 123.45 MB/s"},
    {"lbETE", "Time left: more than 1 h 23 min"},
    {"lbETA", "ETA: 12:34:56"},
    {"lbReads", "Reads: 123 456"},
    {"lbWrites", "Writes: 123 456"},
    {"lbWholeSize", "123.45 GB of 456.78 GB"},
    {"lbUsingBlocks", "64 of 64"},
    {"lbWholeBlocks", "12 345"},
    {"lbBlockSize", "16.00 MB"},
    {"lbSInfo", "12345 files done"},
    {"lbSSpeed", "Speed: 123.45 MB/s"},
    {"lbSWholeSize", "123.45 GB of 456.78 GB"},
};

std::unique_ptr<TController> MakePanel(Kind kind, QWidget& column, ScriptedCopiers& copiers) {
    std::unique_ptr<TController> panel;
    if (kind == Kind::SmallFiles)
        panel = std::make_unique<TSimpleController>(&column, QPoint(), copiers, PANELS_LAYOUT_FILE);
    else
        panel = std::make_unique<TThreadController>(&column, QPoint(), copiers, PANELS_LAYOUT_FILE);
    auto task = MakeTask({1 << 20, 3 << 20}, kind == Kind::SingleThread ? 0 : 1, kind == Kind::SmallFiles);
    task.SourceRoot = "/media/archive/maps/Topographic 1-50000/Northern region/sheets";
    task.DestRoot = "/home/user/Maps/Topographic 1-50000/Northern region/sheets";
    panel->SetTask(task);
    panel->SetCaption("Task 12");
    for (const auto& [name, text] : RunningTexts)
        if (auto* label = panel->findChild<QLabel*>(QString::fromLatin1(name));
            label && label->isVisibleTo(panel.get()))
            label->setText(QString::fromLatin1(text));
    return panel;
}

bool MayShrink(const QWidget* w) {
    auto* label = qobject_cast<const TPanelLabel*>(w);
    return label && label->MayShrink();
}

QString Name(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

} // namespace

class PanelFitTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlShowsInFull_data();
    void everyControlShowsInFull();
    void panelsFollowTheColumnWidth();
};

void PanelFitTest::everyControlShowsInFull_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pointSize"); // 0: the platform's font
    const char* kinds[] = {"blocks", "single thread", "small files"};
    for (int kind = 0; kind < 3; ++kind)
        for (int width : {240, 263, 280, 400, 600})
            for (int pointSize : {0, 11}) {
                // A large desktop font needs the column a little wider than the narrowest.
                if (pointSize && width < 280)
                    continue;
                QTest::addRow("%s, %d px, %s", kinds[kind], width, pointSize ? "11 pt" : "platform font")
                    << kind << width << pointSize;
            }
}

void PanelFitTest::everyControlShowsInFull() {
    QFETCH(int, kind);
    QFETCH(int, width);
    QFETCH(int, pointSize);
    ScriptedCopiers copiers;
    QWidget column;
    if (pointSize) {
        QFont f = column.font();
        f.setPointSize(pointSize);
        column.setFont(f);
    }
    column.resize(width, 800);
    column.show();
    auto panel = MakePanel(static_cast<Kind>(kind), column, copiers);
    panel->layout()->activate();
    QVERIFY(!panel->grab().isNull());

    QCOMPARE(panel->width(), width);
    QVERIFY(QRect(QPoint(), column.size()).contains(panel->geometry()));
    const QRect inside(QPoint(), panel->size());
    QList<QWidget*> shown;
    for (QWidget* c : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisibleTo(panel.get()))
            shown << c;
    QVERIFY(shown.size() >= 6);
    for (QWidget* c : shown) {
        QVERIFY2(inside.contains(c->geometry()), qPrintable(Name(c) + " is cut by its panel"));
        QVERIFY2(c->height() >= c->minimumSizeHint().height(), qPrintable(Name(c) + " is too low"));
        if (auto* button = qobject_cast<QPushButton*>(c))
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(Name(c) + " is cut"));
        if (auto* label = qobject_cast<QLabel*>(c); label && !MayShrink(label))
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(Name(c) + " shows part of \"" + label->text() + "\""));
        // In a wide column the running texts show whole; only paths may still be too long.
        if (auto* label = qobject_cast<TPanelLabel*>(c);
            label && width >= 400 && !pointSize && !Name(c).endsWith("Info"))
            QVERIFY2(!label->Elided(), qPrintable(Name(c) + " cuts \"" + label->text() + "\""));
        for (QWidget* other : shown)
            if (other != c)
                QVERIFY2(!c->geometry().intersects(other->geometry()),
                         qPrintable(Name(c) + " overlaps " + Name(other)));
    }
}

void PanelFitTest::panelsFollowTheColumnWidth() {
    ScriptedCopiers copiers;
    QWidget column;
    column.resize(240, 800);
    column.show();
    auto block = MakePanel(Kind::Blocks, column, copiers);
    auto simple = MakePanel(Kind::SmallFiles, column, copiers);
    const int blockHeight = block->height();
    for (int width : {400, 260, 520}) {
        column.resize(width, 800);
        for (TController* panel : {block.get(), simple.get()}) {
            QCOMPARE(panel->width(), width);
            panel->layout()->activate();
            // The button keeps to the right edge: the children were laid out again.
            auto* button = panel->findChild<QPushButton*>();
            QVERIFY(button->geometry().right() > width - button->width() / 2 - 16);
            QVERIFY(QRect(QPoint(), panel->size()).contains(button->geometry()));
        }
        // The height depends on the font only, so the stacked panels never need moving.
        QCOMPARE(block->height(), blockHeight);
    }
    // The whole source path is at hand when its label is cut.
    column.resize(240, 800);
    block->layout()->activate();
    auto* from = block->findChild<TPanelLabel*>("lbFromInfo");
    QVERIFY(from->Elided());
}

QTEST_MAIN(PanelFitTest)
#include "PanelFit_test.moc"
