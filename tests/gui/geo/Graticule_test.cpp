// The graticule of the coverage map: its step follows the zoom, and its labels never run into each other,
// from the whole world in a small window to a few minutes of arc.

#include "gui/geo/CoverageRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTest>

using namespace velmora::geoview;

class GraticuleTest : public QObject {
    Q_OBJECT

private slots:
    void stepLeavesTheSpacingAsked_data() {
        QTest::addColumn<double>("pixelsPerDegree");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("step");
        QTest::newRow("world, small window") << 0.5 << 70.0 << 90.0; // nothing fits: the largest step
        QTest::newRow("world") << 2.0 << 70.0 << 45.0;
        QTest::newRow("continent") << 8.0 << 70.0 << 10.0;
        QTest::newRow("exactly the spacing") << 14.0 << 70.0 << 5.0;
        QTest::newRow("region") << 100.0 << 70.0 << 1.0;
        QTest::newRow("sheet") << 600.0 << 70.0 << 10.0 / 60;
        QTest::newRow("street") << 1e6 << 70.0 << 1.0 / 60;
    }
    void stepLeavesTheSpacingAsked() {
        QFETCH(double, pixelsPerDegree);
        QFETCH(double, spacing);
        QFETCH(double, step);
        QCOMPARE(GraticuleStep(pixelsPerDegree, spacing), step);
    }

    void labelsNeverOverlap() {
        const QFontMetricsF metrics{QFont()};
        const QSize sizes[] = {{200, 150}, {480, 320}, {1400, 900}};
        const geo::TLonLat centres[] = {{0, 20}, {37.6, 62}, {179.9, -75}};
        for (QSize size : sizes)
            for (const auto& centre : centres)
                for (double ppd : {0.5, 1.0, 2.0, 3.0, 7.0, 25.0, 130.0, 900.0, 5000.0, 40000.0}) {
                    const TGraticule g = Graticule(TViewport(centre, ppd, size), metrics);
                    const QString where = QString("%1x%2 at %3,%4, %5 px/deg, step %6")
                                              .arg(size.width())
                                              .arg(size.height())
                                              .arg(centre.Lon)
                                              .arg(centre.Lat)
                                              .arg(ppd)
                                              .arg(g.Step);
                    QVERIFY2(!g.Labels.empty(), qPrintable(where));
                    for (size_t i = 0; i < g.Labels.size(); ++i)
                        for (size_t j = i + 1; j < g.Labels.size(); ++j)
                            QVERIFY2(
                                !g.Labels[i].Box.intersects(g.Labels[j].Box),
                                qPrintable(where + ": " + g.Labels[i].Text + " and " + g.Labels[j].Text));
                }
    }

    void labelsNameTheirLines() {
        // A view of a few minutes: lines on whole minutes, labelled with degrees and minutes.
        const TGraticule g = Graticule(TViewport({37.5, 55.5}, 6000, {800, 600}), QFontMetricsF(QFont()));
        QVERIFY2(g.Step <= 5.0 / 60, qPrintable(QString::number(g.Step * 60) + " minutes"));
        QStringList texts;
        for (const auto& l : g.Labels)
            texts << l.Text;
        QVERIFY2(texts.contains(QString("55") + QChar(0x00B0) + "30'N"), qPrintable(texts.join(' ')));
        QVERIFY2(texts.contains(QString("37") + QChar(0x00B0) + "30'E"), qPrintable(texts.join(' ')));
    }
};

QTEST_MAIN(GraticuleTest)
#include "Graticule_test.moc"
