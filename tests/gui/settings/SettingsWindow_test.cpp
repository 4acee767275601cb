/*
 * Checks the settings window as a user meets it: fields are found by object name, typed into with
 * key events and confirmed or left by button, key or close, and the result is read back from the
 * ini file on disk. Each test gets an empty folder, which an environment variable names as the
 * configuration folder, and the C locale; both must be in place before a form is constructed.
 * Error texts are collected in a list instead of being shown. Many tests open a second form on the
 * written file to prove that values survive the round trip.
 */
#include "gui/settings/SettingsWindow.h"

#include "engine/progress/ProgressTexts.h"
#include "support/DefaultTolvaIni.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using testsupport::ReadBytes;

namespace {

// The window with its error box replaced by a list of the texts it would show.
class RecordingForm : public TmForm {
public:
    using TmForm::TmForm;
    // Holds the texts in the order they came. Tests compare the whole list, so an extra or
    // repeated error fails as well.
    QStringList errors;

protected:
    // Returns at once, so a click on btnOk comes back to the test with the error recorded and
    // nothing waits for an answer.
    void ShowError(const QString& text) override { errors << text; }
};

// Combo boxes are tried first, then line edits. A missing field gives a marker text instead of a
// crash, so the compare in the caller fails and prints the name.
QString FieldText(const QWidget& form, const QString& name) {
    if (auto* combo = form.findChild<QComboBox*>(name))
        return combo->currentText();
    if (auto* edit = form.findChild<QLineEdit*>(name))
        return edit->text();
    return QStringLiteral("<no field %1>").arg(name);
}

// Types into a field as the user does: select all, delete, then the new text.
void Type(QWidget& form, const QString& name, const QString& text) {
    // An editable combo box keeps its text in an inner line edit, and that is what gets the keys.
    // A combo box that is not editable, such as cmbPlanner, has none and fails the check below.
    QLineEdit* edit = form.findChild<QLineEdit*>(name);
    if (auto* combo = form.findChild<QComboBox*>(name))
        edit = combo->lineEdit();
    QVERIFY2(edit, qPrintable(name));
    edit->selectAll();
    // With everything selected, one Backspace empties the field. If the new text is empty, no
    // further key is sent and the field stays blank, which the rows for empty values rely on.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// The button's handler runs inside the click, so callers can check the file and the errors on the
// next line.
void Click(QWidget& form, const char* button) {
    QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
}

} // namespace

// QtTest calls init before and cleanup after each test function, and again for each data row, so
// no row sees a file written by another.
class TmFormTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::TempDir> dir_;
    // Valid only between init and cleanup, as dir_ is null outside them.
    std::string iniPath() const { return dir_->file("tolva.ini"); }

private slots:
    void init() {
        dir_ = std::make_unique<testsupport::TempDir>();
        // A form constructed without a path takes its tolva.ini from this folder, so the variable
        // must be set before the first form.
        qputenv("VELMORA_CONFIG_DIR", QByteArray::fromStdString(dir_->str()));
        // Fixes the decimal separator to a point whatever the machine uses, and undoes the German
        // locale that one of the tests leaves behind.
        QLocale::setDefault(QLocale::c());
    }
    void cleanup() {
        // The variable goes before the folder does, so it never names a deleted one.
        qunsetenv("VELMORA_CONFIG_DIR");
        dir_.reset();
    }

    // Each caption beside its field, the left column above the planner, the right column beside it, in
    // the desktop's font at any size: nothing cut, nothing over anything else, all inside the window.
    void windowLayout_data() {
        QTest::addColumn<int>("pointSize");
        // 0 stands for leaving the application font as it is; it is not a real size.
        QTest::newRow("desktop font") << 0;
        QTest::newRow("8 pt") << 8;
        QTest::newRow("16 pt") << 16;
    }
    void windowLayout() {
        QFETCH(int, pointSize);
        QFont font = QApplication::font();
        const QFont desktop = font;
        if (pointSize > 0)
            font.setPointSize(pointSize);
        QApplication::setFont(font);
        // Failed checks return early from the test, so the font is restored by a scope guard.
        // Without it the next tests would run with a changed font.
        const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });

        RecordingForm form;
        form.show();
        // Geometry is read only after the window is really on screen, when the layout has been
        // applied.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tolva settings"));
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.font().family(), font.family());

        // Each table lists its column from top to bottom, and row i of one stands beside row i of
        // the other. A new row must be added at its place on screen, and the loop below counts 8
        // rows in each.
        const struct {
            const char* field;
            const char* label;
            const char* caption;
        } left[] =
            {
                {"cmbMinRAM", "lbMinRAM", "ctMinRAM"},
                {"cmbMaxRAM", "lbMaxRAM", "ctMaxRAM"},
                {"edMinBlocks", "lbMinBlocks", "ctMinBlocks"},
                {"edMaxBlocks", "lbMaxBlocks", "ctMaxBlocks"},
                {"cmbMaxBlockSizeLocal", "lbMaxBlockSizeLocal", "ctMaxBlockSizeLocal"},
                {"cmbMaxBlockSizeLAN", "lbMaxBlockSizeLAN", "ctMaxBlockSizeLAN"},
                {"cmbSupposedSectorSize", "lbSupposedSectorSize", "ctSupposedSectorSize"},
                {"cmbPlanner", "lbPlanner", "ctPlanner"},
            },
          right[] = {
              {"edLowWeight", "lbLowWeight", "ctLowWeight"},
              {"edHighWeight", "lbHighWeight", "ctHighWeight"},
              {"edBlockSizeToTotalSize", "lbBlockSizeToTotalSize", "ctBlockSizeToTotalSize"},
              {"edFileSizeOnCreate", "lbFileSizeOnCreate", "ctFileSizeOnCreate (-1, 0, 1)"},
              {"edMemAllocNoCache", "lbMemAllocNoCache", "ctMemAllocNoCache (0/1)"},
              {"cmbDontLessThan", "lbDontLessThan", "ctDontLessThan"},
              {"edMultiThreadM2", "lbMultiThreadM2", "ctMultiThreadM2 (-1, 0, 1)"},
              {"edMinM2Weight", "lbMinM2Weight", "ctMinM2Weight"},
          };
        QList<QWidget*> shown;
        // The arrays decay to pointers here, which is why the column is recognised by comparing
        // addresses and the row count has to be written out.
        for (const auto* column : {left, right}) {
            const bool isRight = column == right;
            // Starts above the window, so a first field at y = 0 still passes the test for being
            // lower than the one before.
            int previousBottom = -1;
            for (int i = 0; i < 8; ++i) {
                const auto& row = column[i];
                auto* control = form.findChild<QWidget*>(row.field);
                auto* lb = form.findChild<QLabel*>(row.label);
                QVERIFY2(control && lb, row.field);
                QCOMPARE(lb->text(), QString::fromLatin1(row.caption));
                // The buddy is the field that gets the focus from the caption's shortcut, so this
                // also ties each caption to the right control.
                QCOMPARE(lb->buddy(), control);
                QVERIFY(lb->alignment() & Qt::AlignRight);
                // The size hint is the room the text needs; a label narrower than that would cut
                // it.
                QVERIFY2(lb->sizeHint().width() <= lb->width(), row.label);
                // The caption to the left of its field, on its line; the rows top to bottom.
                QVERIFY2(lb->geometry().right() < control->geometry().left(), row.label);
                // Two pixels of play allow for rounding when label and field differ in height.
                QVERIFY2(qAbs(lb->geometry().center().y() - control->geometry().center().y()) <= 2,
                         row.label);
                QVERIFY2(control->geometry().top() > previousBottom, row.field);
                previousBottom = control->geometry().bottom();
                // The longest value of the lists shows in full in every field.
                QVERIFY2(control->width() >=
                             form.fontMetrics().horizontalAdvance(QStringLiteral("1 073 741 824")),
                         row.field);
                // Compares with the left field of the same row: for i = 7, lbMinM2Weight must
                // begin to the right of cmbPlanner.
                if (isRight)
                    QVERIFY2(lb->geometry().left() >
                                 form.findChild<QWidget*>(left[i].field)->geometry().right(),
                             row.label);
                shown << control << lb;
            }
        }
        auto* ok = form.findChild<QPushButton*>("btnOk");
        auto* cancel = form.findChild<QPushButton*>("btnCancel");
        auto* ver = form.findChild<QLabel*>("lbVer");
        // cmbPlanner is the last row on the left, so the button row lies below it, in the order
        // version, Ok, Cancel.
        QVERIFY(ok->geometry().top() > form.findChild<QWidget*>("cmbPlanner")->geometry().bottom());
        QVERIFY(ok->geometry().right() < cancel->geometry().left());
        QVERIFY(ver->geometry().right() < ok->geometry().left());
        QVERIFY(ver->sizeHint().width() <= ver->width());
        shown << ok << cancel << ver;

        // 32 widgets from the rows plus 3 from the bottom line are compared pair by pair.
        // geometry() is relative to the parent, so these comparisons hold only while the widgets
        // are direct children of the form.
        for (QWidget* w : shown) {
            QVERIFY2(form.rect().contains(w->geometry()), qPrintable(w->objectName()));
            for (QWidget* other : shown)
                if (other != w)
                    QVERIFY2(!w->geometry().intersects(other->geometry()),
                             qPrintable(w->objectName() + QStringLiteral(" / ") + other->objectName()));
        }
    }

    void buttonsVersionAndLists() {
        RecordingForm form;
        auto* ok = form.findChild<QPushButton*>("btnOk");
        auto* cancel = form.findChild<QPushButton*>("btnCancel");
        QVERIFY(ok && cancel);
        QCOMPARE(ok->text(), QStringLiteral("Ok"));
        QVERIFY(ok->isDefault());
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        auto* ver = form.findChild<QLabel*>("lbVer");
        QCOMPARE(ver->text(), QStringLiteral("Tolva v. 0.0.1.3"));

        // A missing combo box yields an empty list, so the compare fails instead of dereferencing
        // null.
        auto items = [&](const char* name) {
            QStringList list;
            auto* combo = form.findChild<QComboBox*>(name);
            for (int i = 0; combo && i < combo->count(); ++i)
                list << combo->itemText(i);
            return list;
        };
        // a holds the powers of two from 2^14 to 2^30, which makes 17 entries; b puts 8 192 in
        // front of them, which makes 18. The 64-bit counter lets the last doubling reach 2^31 and
        // end the loop without overflow.
        QStringList a, b{QStringLiteral("8 192")};
        for (qint64 v = 16384; v <= 1073741824; v *= 2)
            a << QString::fromStdString(tolva::FormatCount(v));
        b << a;
        QCOMPARE(a.first(), QStringLiteral("16 384"));
        QCOMPARE(a.last(), QStringLiteral("1 073 741 824"));
        for (const char* name : {"cmbMinRAM", "cmbMaxRAM", "cmbMaxBlockSizeLocal", "cmbMaxBlockSizeLAN"})
            QCOMPARE(items(name), a);
        for (const char* name : {"cmbSupposedSectorSize", "cmbDontLessThan"})
            QCOMPARE(items(name), b);
        // These must also take values that are not in their lists, as the tests that type into
        // them need.
        for (const char* name : {"cmbMinRAM", "cmbSupposedSectorSize", "cmbDontLessThan"})
            QVERIFY(form.findChild<QComboBox*>(name)->isEditable());
    }

    void fieldsWithoutFile_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // The long fractions are 32-bit floats shown with 15 significant digits: the float nearest
        // 0.01 prints as 0.00999999977648258. 0.0625 is a power of two, so it is exact and stays
        // short.
        const char* rows[][2] = {
            {"cmbMinRAM", "2 097 152"},
            {"cmbMaxRAM", "536 870 912"},
            {"edMinBlocks", "4"},
            {"edMaxBlocks", "64"},
            {"cmbMaxBlockSizeLocal", "67 108 864"},
            {"cmbMaxBlockSizeLAN", "16 777 216"},
            {"cmbSupposedSectorSize", "65 536"},
            {"edLowWeight", "0.00999999977648258"},
            {"edHighWeight", "0.0500000007450581"},
            {"edBlockSizeToTotalSize", "0.0625"},
            {"edFileSizeOnCreate", "1"},
            {"edMemAllocNoCache", "0"},
            {"cmbDontLessThan", "131 072"},
            {"edMultiThreadM2", "-1"},
            {"edMinM2Weight", "0.300000011920929"},
            {"cmbPlanner", "auto"},
        };
        // The field name doubles as the row name, so a failure report says which default is wrong.
        for (const auto& r : rows)
            QTest::newRow(r[0]) << r[0] << r[1];
    }
    void fieldsWithoutFile() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        RecordingForm form;
        QCOMPARE(FieldText(form, field), text);
        // Opening the window only reads; the file may come into being with Ok but not before.
        QVERIFY(!QFile::exists(QString::fromStdString(iniPath())));
    }

    void okRightAfterOpeningWritesTheFifteenPlainValues() {
        RecordingForm form;
        form.show();
        Click(form, "btnOk");
        QVERIFY(form.errors.isEmpty());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.isVisible());
        // Compares the whole file byte by byte, so the order of keys, the line ends and the number
        // format are all fixed by this test.
        QCOMPARE(ReadBytes(iniPath()), std::string(testsupport::kDefaultTolvaIni));
    }

    // The planner offers its two names only; a file with another text shows the default.
    void plannerIsChosenFromItsNamesAndWrittenOnOk() {
        dir_->write("tolva.ini", "[ct]\nctPlanner=fast\n");
        RecordingForm form;
        auto* planner = form.findChild<QComboBox*>("cmbPlanner");
        QVERIFY(planner && !planner->isEditable());
        QCOMPARE(planner->count(), 2);
        // "fast" is not one of the two names, so the window falls back to "auto" without reporting
        // an error.
        QCOMPARE(planner->currentText(), QStringLiteral("auto"));
        planner->setCurrentText(QStringLiteral("classic"));
        Click(form, "btnOk");
        QCOMPARE(form.errors, QStringList());
        QVERIFY(ReadBytes(iniPath()).find("ctPlanner=classic") != std::string::npos);
        // The first form is still alive, so the second one has to get "classic" from the file.
        RecordingForm again;
        QCOMPARE(FieldText(again, "cmbPlanner"), QStringLiteral("classic"));
    }

    void spacedNumbersAreWrittenPlainAndShownGroupedAgain() {
        {
            // The inner scope ends the first window before the file is examined and opened again.
            RecordingForm form;
            Type(form, "edMaxBlocks", "1 000");
            // A typed combo value that is not in the list is written with its digits, without the blanks.
            Type(form, "cmbMaxRAM", "3 000 000");
            // Typed without blanks on purpose: the file gets 100000 either way, and the next
            // window shows it grouped as "100 000".
            Type(form, "cmbDontLessThan", "100000");
            Click(form, "btnOk");
            QCOMPARE(form.errors, QStringList());
        }
        const std::string written = ReadBytes(iniPath());
        // The line end is part of the search, so a longer number such as 10000 would not pass for
        // 1000.
        QVERIFY(written.find("ctMaxBlocks=1000\r\n") != std::string::npos);
        QVERIFY(written.find("ctMaxRAM=3000000\r\n") != std::string::npos);
        QVERIFY(written.find("ctDontLessThan=100000\r\n") != std::string::npos);

        RecordingForm again;
        QCOMPARE(FieldText(again, "edMaxBlocks"), QStringLiteral("1 000"));
        QCOMPARE(FieldText(again, "cmbMaxRAM"), QStringLiteral("3 000 000"));
        QCOMPARE(FieldText(again, "cmbDontLessThan"), QStringLiteral("100 000"));
        Click(again, "btnOk");
        QCOMPARE(again.errors, QStringList());
        // Saving what was just loaded must not change a byte, although the fields hold grouped
        // text and the file plain digits.
        QCOMPARE(ReadBytes(iniPath()), written);
    }

    // Each row gives a bad text, the exact message it must cause and a good value for the same
    // field. Texts that do not convert are quoted as typed; numbers that convert but do not fit
    // are printed without quotes.
    void valuesThatDoNotConvertOrFitStopOkAndWriteNothing_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("mended");
        QTest::newRow("letters in a spaced field") << "edMinBlocks"
                                                   << "abc"
                                                   << "ctMinBlocks: 'abc' is not a valid integer value"
                                                   << "1";
        // 4 294 967 296 is 2^32, one more than 32 bits can hold. The mended 65 536 lies below the
        // 2 097 152 shown for cmbMinRAM, so this row also expects no check of the two fields
        // against each other.
        QTest::newRow("too large for 32 bits") << "cmbMaxRAM"
                                               << "4 294 967 296"
                                               << "ctMaxRAM: '4 294 967 296' is not a valid integer value"
                                               << "65 536";
        // Blanks are accepted as digit grouping in the count fields only; in this one a blank
        // makes the text invalid.
        QTest::newRow("blank in a plain integer field")
            << "edMultiThreadM2"
            << "- 1"
            << "ctMultiThreadM2: '- 1' is not a valid integer value"
            << "1";
        QTest::newRow("empty integer") << "edMemAllocNoCache"
                                       << ""
                                       << "ctMemAllocNoCache: '' is not a valid integer value"
                                       << "1";
        QTest::newRow("comma in a point locale") << "edHighWeight"
                                                 << "0,5"
                                                 << "ctHighWeight: '0,5' is not a valid floating point value"
                                                 << "1";
        QTest::newRow("empty float") << "edMinM2Weight"
                                     << ""
                                     << "ctMinM2Weight: '' is not a valid floating point value"
                                     << "1";
        // Values that convert but that the engine cannot mean.
        QTest::newRow("5 for a switch of 0 and 1") << "edMemAllocNoCache"
                                                   << "5"
                                                   << "ctMemAllocNoCache: 5 is not one of 0, 1"
                                                   << "1";
        QTest::newRow("2 for a switch of -1, 0 and 1") << "edFileSizeOnCreate"
                                                       << "2"
                                                       << "ctFileSizeOnCreate: 2 is not one of -1, 0, 1"
                                                       << "1";
        QTest::newRow("a share above the whole") << "edHighWeight"
                                                 << "1.5"
                                                 << "ctHighWeight: 1.5 is not between 0 and 1"
                                                 << "1";
        QTest::newRow("no blocks") << "edMinBlocks"
                                   << "0"
                                   << "ctMinBlocks: 0 is not between 1 and 1024"
                                   << "1";
        // -1 converts without trouble, so it is the range check and not the conversion that must
        // stop it.
        QTest::newRow("negative memory") << "cmbMinRAM"
                                         << "-1"
                                         << "ctMinRAM: -1 is not between 65536 and 2147483647"
                                         << "65 536";
    }
    void valuesThatDoNotConvertOrFitStopOkAndWriteNothing() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, mended);
        // The file starts with one key, a foreign section and bare line feeds, so a rewrite of any
        // kind would show.
        const std::string before = "[ct]\nctMinBlocks=8\n[other]\nkeep=1\n";
        dir_->write("tolva.ini", before);
        RecordingForm form;
        form.show();
        Type(form, field, text);
        Click(form, "btnOk");
        // Exactly one message is expected, as the other fields still hold valid values.
        QCOMPARE(form.errors, QStringList{message});
        QVERIFY(form.isVisible());
        // The valid fields must not have been saved either: one bad field blocks the whole write.
        QCOMPARE(ReadBytes(iniPath()), before);

        // Mended, the same window writes all fields.
        Type(form, field, mended);
        Click(form, "btnOk");
        // Still the one error from the first try; the second click added none.
        QCOMPARE(form.errors.size(), 1);
        QVERIFY(!form.isVisible());
        const std::string after = ReadBytes(iniPath());
        // The foreign section keeps its content and its bare line feeds.
        QVERIFY(after.find("[other]\nkeep=1\n") != std::string::npos);
        // This key was not in the file before, so finding it shows that fields the user never
        // touched are written too.
        QVERIFY(after.find("ctMinM2Weight=") != std::string::npos);
    }

    void leavingWithoutOkWritesNothing_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    void leavingWithoutOkWritesNothing() {
        QFETCH(int, how);
        const std::string before = "[ct]\r\nctMaxBlocks=32\r\n";
        dir_->write("tolva.ini", before);
        RecordingForm form;
        form.show();
        // Makes sure that the file was read, so the edits below really differ from what is stored.
        QCOMPARE(FieldText(form, "edMaxBlocks"), QStringLiteral("32"));
        Type(form, "edMaxBlocks", "99");
        Type(form, "cmbMinRAM", "65 536");
        // Three ways out, chosen by the number in the row. Esc is sent to the field last worked on
        // as text, from which the dialog has to receive it.
        if (how == 0)
            Click(form, "btnCancel");
        else if (how == 1)
            QTest::keyClick(form.findChild<QLineEdit*>("edMaxBlocks"), Qt::Key_Escape);
        else
            form.close();
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // The two edits are dropped and the file is byte for byte what it was.
        QCOMPARE(ReadBytes(iniPath()), before);
    }

    void enterPressesOk_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("edit") << "edLowWeight";
        QTest::newRow("combo box") << "cmbMaxBlockSizeLAN";
    }
    void enterPressesOk() {
        QFETCH(QString, field);
        RecordingForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // An edit in a different field, so that the file can prove that Enter saved the whole
        // window and did not just close it.
        Type(form, "edMinBlocks", "5");
        // The same lookup as in Type: for a combo box the key must go to its inner line edit,
        // where a user's cursor would be.
        QWidget* target = form.findChild<QLineEdit*>(field);
        if (auto* combo = form.findChild<QComboBox*>(field))
            target = combo->lineEdit();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QVERIFY(!form.isVisible());
        QVERIFY(ReadBytes(iniPath()).find("ctMinBlocks=5\r\n") != std::string::npos);
        // The combo box did not take the typed text into its list.
        QCOMPARE(form.findChild<QComboBox*>("cmbMaxBlockSizeLAN")->count(), 17);
    }

    void commaLocaleWritesAndReadsBack() {
        // Set before the form is constructed, because its fields are filled with text in the
        // constructor.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        {
            RecordingForm form;
            QCOMPARE(FieldText(form, "edLowWeight"), QStringLiteral("0,00999999977648258"));
            Type(form, "edLowWeight", "0,25");
            // 0.0015 has no exact 32-bit float; the nearest one, printed with 15 significant
            // digits, is the 0,00150000001303852 expected below. The exponent is accepted on input
            // but not written.
            Type(form, "edHighWeight", "1,5E-3");
            Click(form, "btnOk");
            QCOMPARE(form.errors, QStringList());
        }
        const std::string written = ReadBytes(iniPath());
        // The file stores floats with the separator of the locale, so 0,25 is found there with its
        // comma.
        QVERIFY(written.find("ctLowWeight=0,25\r\n") != std::string::npos);
        QVERIFY(written.find("ctHighWeight=0,00150000001303852\r\n") != std::string::npos);
        {
            // A second window under the same locale must read the comma values back unchanged.
            RecordingForm form;
            QCOMPARE(FieldText(form, "edLowWeight"), QStringLiteral("0,25"));
            QCOMPARE(FieldText(form, "edHighWeight"), QStringLiteral("0,00150000001303852"));
            // A point is no decimal separator here.
            Type(form, "edMinM2Weight", "0.5");
            Click(form, "btnOk");
            QCOMPARE(form.errors,
                     QStringList{QStringLiteral("ctMinM2Weight: '0.5' is not a valid floating point value")});
        }
        // Where the separator is a point, the file's floats are not numbers: their defaults show.
        QLocale::setDefault(QLocale::c());
        RecordingForm pointForm;
        QCOMPARE(FieldText(pointForm, "edLowWeight"), QStringLiteral("0.00999999977648258"));
    }

    void fileThatCannotBeWrittenIsReportedAndTheWindowStays() {
        // The folder does not exist, so the file cannot be opened for writing. The path is passed
        // straight to the constructor and the configuration folder plays no part.
        const std::string missing = dir_->file("no-such-folder/tolva.ini");
        RecordingForm form(missing);
        form.show();
        Click(form, "btnOk");
        QCOMPARE(form.errors.size(), 1);
        // Only the path is looked for, as the rest of the message may differ between systems.
        QVERIFY2(form.errors.first().contains(QString::fromStdString(missing)),
                 qPrintable(form.errors.first()));
        // The window stays open, so the values entered are not lost when saving fails.
        QVERIFY(form.isVisible());
    }
};

// The moc include has to follow the class, whose definition it needs.
QTEST_MAIN(TmFormTest)
#include "SettingsWindow_test.moc"
