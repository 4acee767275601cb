// The map list: the sort arrows, header clicks, the comparison of rows, and the model's cells.

#include "gui/catalogue/MainWindow.h"
#include "gui/catalogue/SortListViews.h"
#include "gui/text/DisplayText.h"
#include "operations/MapListLoad.h"

#include "ScriptedHost.h"
#include "support/TempDir.h"

#include <QHeaderView>
#include <QIcon>
#include <QtTest>

#include <memory>

using namespace testsupport;
using velmora::TMainForm;
using velmora::TSortListView;

namespace {

struct RowSpec {
    const char* mapFile; // text 1, and the row's identity in the checks
    const char* iwh;     // text 12
    float scale;
    int mmpnum;
};

/// The rows' texts 1 from top to bottom.
QStringList Order(const TMainForm& form) {
    QStringList order;
    for (const auto& row : form.Rows)
        order << QString::fromStdString(row->Texts[1]);
    return order;
}

bool IsGrey(const QImage& image, int x, int y) {
    return image.pixel(x, y) == (0xFF000000u | velmora::SortArrowGrey);
}

} // namespace

class TestMapList : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir;
    std::unique_ptr<TMainForm> form;

    void fill(const std::vector<RowSpec>& specs) {
        velmora::TMapListModel::ResetGuard reset(*form->Model);
        for (const auto& s : specs) {
            auto& row = velmora::AddMapItem(form->Rows, std::string("/maps/") + s.mapFile, false);
            row.Texts[1] = s.mapFile;
            row.Texts[12] = s.iwh;
            row.Texts[10] = std::to_string(s.scale);
            row.Data.Scale = s.scale;
            row.Data.MMPNum = s.mmpnum;
        }
    }

    void clickHeader(int column) {
        QHeaderView* header = form->lvMaps->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }

    QIcon headerIcon(int column) const {
        return form->Model->headerData(column, Qt::Horizontal, Qt::DecorationRole).value<QIcon>();
    }

private slots:
    void init() {
        dir = std::make_unique<TempDir>();
        qputenv("VELMORA_CONFIG_DIR", QByteArray::fromStdString(dir->str()));
        TMainForm::TOptions options;
        options.OziApiLibrary = dir->file("none.so");
        form = std::make_unique<TMainForm>(options);
        Script(*form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() {
        form.reset();
        dir.reset();
        qunsetenv("VELMORA_CONFIG_DIR");
    }

    void sortArrowPictures() {
        const QImage up = velmora::SortUpBitmap(), down = velmora::SortDownBitmap();
        QCOMPARE(up.size(), QSize(9, 6));
        QCOMPARE(up.format(), QImage::Format_RGB888);
        // Grey pixels per row, from the top; the rest is fuchsia.
        const int upRows[6] = {1, 3, 5, 7, 9, 0}, downRows[6] = {0, 9, 7, 5, 3, 1};
        for (int y = 0; y < 6; ++y) {
            int greyUp = 0, greyDown = 0;
            for (int x = 0; x < 9; ++x) {
                greyUp += IsGrey(up, x, y);
                greyDown += IsGrey(down, x, y);
                QVERIFY(IsGrey(up, x, y) || up.pixel(x, y) == (0xFF000000u | velmora::SortArrowTransparent));
            }
            QCOMPARE(greyUp, upRows[y]);
            QCOMPARE(greyDown, downRows[y]);
            QCOMPARE(IsGrey(up, 4, y), upRows[y] > 0); // centred
        }
    }

    void buildSortImagesCentresTheArrowsOnTransparency() {
        velmora::TImageList images(16, 16);
        TSortListView* view = form->lvMaps;
        view->BuildSortImages(images);
        QCOMPARE(images.Count(), 3);
        QCOMPARE(view->UpImage, 1);
        QCOMPARE(view->DownImage, 2);

        auto opaque = [](const QImage& i) {
            QList<QPoint> points;
            for (int y = 0; y < i.height(); ++y)
                for (int x = 0; x < i.width(); ++x)
                    if (qAlpha(i.pixel(x, y)) != 0)
                        points << QPoint(x, y);
            return points;
        };
        QVERIFY(opaque(images.Image(0)).isEmpty());
        // The 9 by 6 arrow sits at (3, 5) in a 16 by 16 picture.
        const QList<QPoint> up = opaque(images.Image(1)), down = opaque(images.Image(2));
        QCOMPARE(up.size(), 25);
        QCOMPARE(up.first(), QPoint(7, 5)); // the tip
        QCOMPARE(up.last(), QPoint(11, 9)); // the base's right end
        QCOMPARE(down.first(), QPoint(3, 6));
        QCOMPARE(down.last(), QPoint(7, 10));
        QCOMPARE(images.Image(1).pixel(7, 5), 0xFF000000u | velmora::SortArrowGrey);

        // The view's own list was built the same way when the window started.
        QVERIFY(view->OwnImages);
        QCOMPARE(view->OwnImages->Count(), 3);
        QCOMPARE(view->OwnImages->Image(2), images.Image(2));
    }

    void headerClicksSortAndMoveTheArrow() {
        fill({{"b.map", "", 1, 0}, {"C.map", "", 1, 0}, {"a.map", "", 1, 0}});
        TSortListView* view = form->lvMaps;
        QCOMPARE(view->SortColumn, -1);

        clickHeader(1);
        QCOMPARE(view->SortColumn, 1);
        QVERIFY(view->SortAscending);
        QCOMPARE(Order(*form), QStringList({"a.map", "b.map", "C.map"}));
        QCOMPARE(headerIcon(1).pixmap(16, 16).toImage().pixel(7, 5), 0xFF000000u | velmora::SortArrowGrey);

        clickHeader(1);
        QVERIFY(!view->SortAscending);
        QCOMPARE(Order(*form), QStringList({"C.map", "b.map", "a.map"}));
        QCOMPARE(headerIcon(1).pixmap(16, 16).toImage().pixel(7, 10), 0xFF000000u | velmora::SortArrowGrey);

        clickHeader(12);
        QCOMPARE(view->SortColumn, 12);
        QVERIFY(view->SortAscending);
        QVERIFY(headerIcon(1).isNull());
        QVERIFY(!headerIcon(12).isNull());

        // Clearing the list keeps the sort state and the arrow.
        {
            velmora::TMapListModel::ResetGuard reset(*form->Model);
            form->Rows.clear();
        }
        QCOMPARE(view->SortColumn, 12);
        QVERIFY(!headerIcon(12).isNull());
    }

    void rowComparison_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        QTest::addColumn<QStringList>("descending");

        // Rows in list order: 1.map, 2.map, 3.map, 4.map (see rowComparison).
        QTest::newRow("scale as numbers") << 10 << QStringList({"3.map", "1.map", "4.map", "2.map"})
                                          << QStringList({"2.map", "1.map", "4.map", "3.map"});
        QTest::newRow("MMPNUM as numbers") << 11 << QStringList({"2.map", "3.map", "4.map", "1.map"})
                                           << QStringList({"1.map", "3.map", "4.map", "2.map"});
        QTest::newRow("IWH as texts") << 12 << QStringList({"2.map", "4.map", "1.map", "3.map"})
                                      << QStringList({"3.map", "1.map", "2.map", "4.map"});
    }

    void rowComparison() {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        QFETCH(QStringList, descending);
        // Scales 2, 10, 0.5 and 2 again; MMPNUM 12, 4, 5, 5; IWH texts with letter case differences.
        // Equal values keep their list order in either direction.
        fill({{"1.map", "9000x600", 2, 12},
              {"2.map", "10000X800", 10, 4},
              {"3.map", "9000x800", 0.5f, 5},
              {"4.map", "10000x800", 2, 5}});
        form->lvMaps->ColumnClick(column);
        QCOMPARE(Order(*form), ascending);
        form->lvMaps->ColumnClick(column);
        QCOMPARE(Order(*form), descending);
    }

    void textSortComparesBytesUnsignedAndPrefixesFirst() {
        // Map names (column 2): a byte above 0x7F sorts after every ASCII letter; "b" and "B" are equal.
        fill({{"1", "", 0, 0}, {"2", "", 0, 0}, {"3", "", 0, 0}, {"4", "", 0, 0}, {"5", "", 0, 0}});
        const char* names[] = {"b", "\xe0", "B", "ab", "a"};
        for (size_t i = 0; i < 5; ++i)
            form->Rows[i]->Texts[2] = names[i];
        form->lvMaps->ColumnClick(2);
        QCOMPARE(Order(*form), QStringList({"5", "4", "1", "3", "2"}));
        form->lvMaps->ColumnClick(2);
        QCOMPARE(Order(*form), QStringList({"2", "1", "3", "4", "5"}));
    }

    void notANumberScaleKeepsAValidOrder() {
        fill({{"a", "", 3, 0},
              {"n1", "", std::numeric_limits<float>::quiet_NaN(), 0},
              {"b", "", 1, 0},
              {"n2", "", std::numeric_limits<float>::quiet_NaN(), 0}});
        form->lvMaps->ColumnClick(10);
        QCOMPARE(Order(*form), QStringList({"n1", "n2", "b", "a"}));
    }

    void selectionAndMarksStayWithTheirRows() {
        fill({{"c", "", 3, 0}, {"a", "", 1, 0}, {"b", "", 2, 0}});
        form->Rows[0]->Checked = true;
        form->lvMaps->SetSelectedRows({true, false, false});
        form->lvMaps->ColumnClick(10);
        QCOMPARE(Order(*form), QStringList({"a", "b", "c"}));
        QCOMPARE(form->lvMaps->SelectedRows(), std::vector<bool>({false, false, true}));
        QCOMPARE(form->Model->data(form->Model->index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    void textsAreShownDecodedAndKeptAsBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("N-37-122") << QString("N-37-122");
        QTest::newRow("utf-8") << QByteArray("\xd0\x9a\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0")
                               << QString::fromUtf8("Карта");
        QTest::newRow("cp1251") << QByteArray("\xca\xe0\xf0\xf2\xe0 \xb9 5")
                                << QString::fromUtf8("Карта № 5");
        QTest::newRow("cp1251 that looks half like utf-8")
            << QByteArray("\xd0\xee\xf1") << QString::fromUtf8("Рос");
        QTest::newRow("overlong utf-8 is not utf-8") << QByteArray("\xc0\xaf") << QString::fromUtf8("АЇ");
    }

    void textsAreShownDecodedAndKeptAsBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(velmora::DisplayText(bytes.toStdString()), shown);

        fill({{"x.map", "", 1, 0}});
        form->Rows[0]->Texts[2] = bytes.toStdString();
        QCOMPARE(form->Model->data(form->Model->index(0, 2), Qt::DisplayRole).toString(), shown);
        QCOMPARE(QByteArray::fromStdString(form->Rows[0]->Texts[2]), bytes);
    }
};

QTEST_MAIN(TestMapList)
#include "MapList_test.moc"
