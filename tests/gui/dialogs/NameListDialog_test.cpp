/*
 * Checks the name list form by pressing its buttons and typing into its fields, then comparing the
 * lines it holds. Four tests build the form directly; the generating and editing ones give it maps
 * first and press a button found by its object name. A slot ending in _data feeds the slot of the
 * same name, one run per row. The last two tests go through the modal dialog, where a timer queued
 * before Execute does the pressing, because Execute returns only once the form is closed.
 */
#include "gui/catalogue/NameListDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using velmora::TCustomListForm;

namespace {

// The three texts of a map differ, so a test can tell which one a button took: "a" gives the file
// a.map, the name a and the image a.jpg.
std::vector<mapfiles::TSingleMap> Maps(const QStringList& names) {
    std::vector<mapfiles::TSingleMap> maps;
    for (const auto& n : names)
        maps.push_back({n.toStdString() + ".map", n.toStdString(), n.toStdString() + ".jpg"});
    return maps;
}

} // namespace

class CustomListFormTest : public QObject {
    Q_OBJECT
private slots:
    void startsAsTheDesignHasIt() {
        TCustomListForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Custom list"));
        QCOMPARE(form.Label1->text(),
                 QStringLiteral(
                     "You can generate list and modify it as you like, including using outer text editors"));
        QVERIFY(form.meList->toPlainText().isEmpty());
        // With no lines and no typed string there is nothing to shorten, prepend or append.
        QVERIFY(!form.btnRemIdent->isEnabled());
        QVERIFY(!form.btnPrepend->isEnabled());
        QVERIFY(!form.btnAppend->isEnabled());
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(form.size(), QSize(762, 470));
        // Later tests look buttons up by these object names, so a renamed button fails here with
        // its name instead of as a click on a null widget.
        for (const char* name :
             {"btnNames", "btnFiles", "btnImg", "btnRemoveExt", "btnCutLeft", "btnCutRight", "btnRemIdent",
              "btnPrepend", "btnAppend", "btnOk", "btnCancel"})
            QVERIFY2(form.findChild<QPushButton*>(QString::fromLatin1(name)), name);
    }

    // The button that removes the common part is expected to be enabled only when the generated
    // lines have one length: Sheet-001 and Sheet-002 have nine characters each, while A1 and A10
    // have two and three. A single line passes as well.
    void generateFillsOneLinePerMap_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("remIdentEnabled");
        QTest::newRow("map names of equal length") << "btnNames" << QStringList{"Sheet-001", "Sheet-002"}
                                                   << QStringList{"Sheet-001", "Sheet-002"} << true;
        QTest::newRow("map names of two lengths")
            << "btnNames" << QStringList{"A1", "A10"} << QStringList{"A1", "A10"} << false;
        QTest::newRow("map file names")
            << "btnFiles" << QStringList{"a", "b"} << QStringList{"a.map", "b.map"} << true;
        QTest::newRow("image names") << "btnImg" << QStringList{"a", "bb"} << QStringList{"a.jpg", "bb.jpg"}
                                     << false;
        QTest::newRow("one map") << "btnNames" << QStringList{"Only"} << QStringList{"Only"} << true;
    }
    void generateFillsOneLinePerMap() {
        QFETCH(QString, button);
        QFETCH(QStringList, names);
        QFETCH(QStringList, lines);
        QFETCH(bool, remIdentEnabled);
        TCustomListForm form;
        form.SetSingleMaps(Maps(names));
        // Text that is already there shows that generating replaces the list and does not add to
        // it.
        form.meList->setPlainText(QStringLiteral("replaced\nby the generated list"));
        QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(form.Lines(), lines);
        QCOMPARE(form.btnRemIdent->isEnabled(), remIdentEnabled);
    }

    // The column maps is how many maps the form is given, which need not equal the number of lines
    // in text. Removing extensions and trimming on the right stop after that many lines.
    void modifyButtons_data() {
        QTest::addColumn<int>("maps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("userString");
        QTest::addColumn<QStringList>("lines");
        // Two maps, three lines: C.png is past the second line and keeps its extension. In A.1\B
        // the dot stands before the backslash, in a folder's name, so it starts no extension.
        QTest::newRow("remove extensions, first N lines only")
            << 2 << "Sheet.tif\nA.1\\B\nC.png"
            << "btnRemoveExt"
            << "" << QStringList{"Sheet", "A.1\\B", "C.png"};
        QTest::newRow("remove extensions, fewer lines than maps") << 3 << "a.b"
                                                                  << "btnRemoveExt"
                                                                  << "" << QStringList{"a"};
        QTest::newRow("trim left keeps an empty line empty") << 3 << "abc\n\nxy"
                                                             << "btnCutLeft"
                                                             << "" << QStringList{"bc", "", "y"};
        QTest::newRow("trim right") << 1 << "abc\nxyz"
                                    << "btnCutRight"
                                    << "" << QStringList{"ab", "xyz"};
        // The lines share the leading Sheet-0, seven characters, which leaves 01, 02 and 13.
        QTest::newRow("remove all identic") << 3 << "Sheet-001\nSheet-002\nSheet-013"
                                            << "btnRemIdent"
                                            << "" << QStringList{"01", "02", "13"};
        // A single line has everything in common with itself, so nothing of it remains.
        QTest::newRow("remove all identic, one line") << 1 << "Sheet"
                                                      << "btnRemIdent"
                                                      << "" << QStringList{""};
        // The shortest line limits the common part: it is ab, and the third line, which is no
        // longer than that, becomes empty.
        QTest::newRow("remove all identic, a shorter line") << 3 << "ab-1\nab-2\nab"
                                                            << "btnRemIdent"
                                                            << "" << QStringList{"-1", "-2", ""};
        QTest::newRow("remove all identic, a longer line") << 2 << "ab1\nab2x"
                                                           << "btnRemIdent"
                                                           << "" << QStringList{"1", "2x"};
        // One map but three lines, and all three get the prefix: here the number of maps sets no
        // limit.
        QTest::newRow("prepend to every line, whatever the maps") << 1 << "a\nb\nc"
                                                                  << "btnPrepend"
                                                                  << "N-" << QStringList{"N-a", "N-b", "N-c"};
        // The line break at the end of the text does not make a third line holding only _x.
        QTest::newRow("append") << 2 << "a\nb\n"
                                << "btnAppend"
                                << "_x" << QStringList{"a_x", "b_x"};
    }
    void modifyButtons() {
        QFETCH(int, maps);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, userString);
        QFETCH(QStringList, lines);
        TCustomListForm form;
        QStringList names;
        // The names m0, m1 and so on do not matter, only their number does, since the text is set
        // by hand afterwards.
        for (int i = 0; i < maps; ++i)
            names << QStringLiteral("m%1").arg(i);
        form.SetSingleMaps(Maps(names));
        form.meList->setPlainText(text);
        form.btnRemIdent->setEnabled(true); // hand edits may leave it enabled over any list
        // Typing has to come before the click: the prepend and append buttons are disabled while
        // this field is empty, and a disabled button ignores clicks.
        QTest::keyClicks(form.edUserString, userString);
        QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(form.Lines(), lines);
    }

    void userStringEnablesPrependAndAppend() {
        TCustomListForm form;
        QTest::keyClicks(form.edUserString, QStringLiteral("x"));
        QVERIFY(form.btnPrepend->isEnabled());
        QVERIFY(form.btnAppend->isEnabled());
        // Emptying the field must disable both buttons again, not just leave them as the typing
        // set them.
        form.edUserString->clear();
        QVERIFY(!form.btnPrepend->isEnabled());
        QVERIFY(!form.btnAppend->isEnabled());
    }

    // The same word is eight bytes in UTF-8 and four in code page 1251. The dialog shows it as
    // text, and its result must be in the bytes the maps came with.
    void okGivesTheLinesAsBytesInTheMapsCodePage_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("ASCII") << QByteArray("Sheet");
        QTest::newRow("UTF-8") << QByteArray("\xD0\x9B\xD0\xB8\xD1\x81\xD1\x82"); // Лист
        QTest::newRow("code page 1251") << QByteArray("\xCB\xE8\xF1\xF2");        // Лист
    }
    void okGivesTheLinesAsBytesInTheMapsCodePage() {
        QFETCH(QByteArray, name);
        const std::string bytes = name.toStdString();
        std::vector<mapfiles::TSingleMap> maps{{"a.map", bytes, "a.jpg"}, {"b.map", bytes + "2", "b.jpg"}};
        QWidget parent;
        velmora::TCustomListDialog dialog(&parent);
        // Execute runs its own event loop until the form closes, so the answers are queued first
        // and run inside that loop. The form belongs to the dialog and is reached as the active
        // modal widget.
        QTimer::singleShot(0, [] {
            auto* form = qobject_cast<TCustomListForm*>(QApplication::activeModalWidget());
            QVERIFY(form);
            QCOMPARE(form->windowTitle(), QStringLiteral("New map name list"));
            QCOMPARE(form->Label1->text(),
                     QStringLiteral("You can generate and modify this list as you like"));
            form->btnNames->click();
            QTest::keyClicks(form->edUserString, QStringLiteral("N-"));
            form->btnPrepend->click();
            form->btnOk->click();
        });
        auto lines =
            dialog.Execute(maps, "New map name list", "You can generate and modify this list as you like");
        QVERIFY(lines);
        // Compared as raw bytes: N- is the same two bytes in all three encodings, so only the
        // name's own bytes could differ.
        QCOMPARE(*lines, (std::vector<std::string>{"N-" + bytes, "N-" + bytes + "2"}));
    }

    // Text typed before Cancel is dropped: the result is empty, not a list with that text.
    void cancelGivesNothing() {
        velmora::TCustomListDialog dialog(nullptr);
        QTimer::singleShot(0, [] {
            auto* form = qobject_cast<TCustomListForm*>(QApplication::activeModalWidget());
            QVERIFY(form);
            form->meList->setPlainText(QStringLiteral("typed"));
            form->btnCancel->click();
        });
        QVERIFY(!dialog.Execute(Maps({"a"}), "c", "l"));
    }
};

// The form needs a QApplication, which this main creates. The moc include follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(CustomListFormTest)
#include "NameListDialog_test.moc"
