// The window's own settings: the Preferences dialog checks every value as TolvaSettings checks the
// engine's and writes vlm.ini only when all fit; a settings folder that is not there is made, and one
// that cannot be made is reported in the window.

#include "gui/catalogue/MainWindow.h"
#include "gui/catalogue/PreferencesDialog.h"
#include "platform/IniFile.h"

#include "ScriptedHost.h"
#include "WindowFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <filesystem>

using namespace testsupport;

namespace {

class TestedDialog : public velmora::TPreferencesDialog {
public:
    using TPreferencesDialog::TPreferencesDialog;
    QStringList Errors;

protected:
    void ShowError(const QString& text) override { Errors << text; }
};

} // namespace

class TestPreferences : public QObject, public WindowFixture {
    Q_OBJECT

private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void valuesAreCheckedBeforeAnyIsWritten_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error"); // empty: taken
        QTest::newRow("switch takes 1") << "vlUseTolva"
                                        << "1"
                                        << "";
        QTest::newRow("switch refuses 5") << "vlUseTolva"
                                          << "5"
                                          << "vlUseTolva: 5 is not one of 0, 1";
        QTest::newRow("not a number") << "vlWaitForOzi"
                                      << "10 s"
                                      << "vlWaitForOzi: '10 s' is not a valid integer";
        QTest::newRow("time of 0 refused") << "vlOziCommandTimeout"
                                           << "0"
                                           << "vlOziCommandTimeout: 0 is not between 1 and 600000";
        QTest::newRow("pause beyond ten minutes") << "vlWaitForOzi"
                                                  << "600001"
                                                  << "vlWaitForOzi: 600001 is not between 0 and 600000";
        QTest::newRow("drop asks") << "vlDropSubdirs"
                                   << "2"
                                   << "";
        QTest::newRow("drop refuses 3") << "vlDropSubdirs"
                                        << "3"
                                        << "vlDropSubdirs: 3 is not one of 0, 1, 2";
        QTest::newRow("catalogue off") << "vlUseCatalogue"
                                       << "0"
                                       << "";
        QTest::newRow("catalogue refuses 2") << "vlUseCatalogue"
                                             << "2"
                                             << "vlUseCatalogue: 2 is not one of 0, 1";
    }

    void valuesAreCheckedBeforeAnyIsWritten() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, error);
        const QByteArray before = "[main]\r\nvlWaitForOzi=2500\r\n[other]\r\nkept=1\r\n";
        dir->write("config/vlm.ini", before.toStdString());
        TestedDialog dialog(velmora::ReadProgramSettings(settingsFile()), settingsFile());
        QCOMPARE(dialog.Field("vlWaitForOzi")->text(), QString("2500"));
        dialog.Field("vlOziCommandTimeout")->setText("3000"); // a good value before the one tried
        dialog.Field(key.toLatin1().constData())->setText(text);
        const bool taken = dialog.Apply();
        QCOMPARE(taken, error.isEmpty());
        platform::IniFile ini(settingsFile());
        if (taken) {
            QVERIFY(dialog.Errors.isEmpty());
            QCOMPARE(QString::fromStdString(ini.ReadString("main", key.toStdString(), "")), text);
            QCOMPARE(ini.ReadInteger("main", "vlOziCommandTimeout", 0), 3000);
            QCOMPARE(ini.ReadInteger("other", "kept", 0), 1);
        } else {
            QCOMPARE(dialog.Errors.size(), 1);
            QVERIFY2(dialog.Errors.front().startsWith(error), qPrintable(dialog.Errors.front()));
            QCOMPARE(QByteArray::fromStdString(ReadBytes(settingsFile())), before);
            QCOMPARE(dialog.Settings().vlOziCommandTimeout, velmora::DefaultOziCommandTimeout);
        }
    }

    // Every setting shows what it is and its help, not only its key.
    void everySettingIsExplained() {
        TestedDialog dialog({}, settingsFile());
        for (const tolva::SettingMeaning& m : velmora::ProgramSettingMeanings()) {
            QVERIFY2(dialog.Field(m.key), m.key);
            QVERIFY(!QString::fromUtf8(m.caption).isEmpty() && !QString::fromUtf8(m.help).isEmpty());
            auto* help = dialog.findChild<QLabel*>(QStringLiteral("lbHelp_") + m.key);
            QVERIFY2(help && help->text() == QString::fromUtf8(m.help), m.key);
        }
    }

    // The window reads its maps through the map catalogue only while the setting is on: off, none is made.
    void catalogueIsMadeOnlyWhenTheSettingIsOn() {
        const std::string maps = copyMaps();
        const QByteArray cacheBefore = qgetenv("VELMORA_CACHE_DIR");
        qputenv("VELMORA_CACHE_DIR", QByteArray::fromStdString(dir->file("cache")));
        for (const bool on : {false, true}) {
            auto form = makeForm(false);
            form->Settings.vlUseCatalogue = on;
            form->OpenDirectory(maps, false);
            form->WaitForLoad();
            QCOMPARE(form->Rows.size(), std::size_t{3});
            QCOMPARE(std::filesystem::exists(dir->file("cache/map-catalogue.sqlite")), on);
            form->close();
        }
        qputenv("VELMORA_CACHE_DIR", cacheBefore);
    }

    void missingSettingsFolderIsMadeOrReported() {
        qputenv("VELMORA_CONFIG_DIR", QByteArray::fromStdString(dir->file("new/config")));
        {
            auto form = makeForm(false);
            QVERIFY(std::filesystem::is_directory(dir->file("new/config")));
            QVERIFY(!LogLines(*form).join('\n').contains("cannot be kept"));
            form->close();
        }
        QVERIFY(std::filesystem::exists(dir->file("new/config/vlm.ini")));

        dir->write("file", "not a folder");
        qputenv("VELMORA_CONFIG_DIR", QByteArray::fromStdString(dir->file("file/config")));
        auto form = makeForm(false);
        const QStringList log = LogLines(*form).filter("The settings cannot be kept: the folder ");
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.front().contains(QString::fromStdString(dir->file("file/config"))),
                 qPrintable(log.front()));
    }
};

QTEST_MAIN(TestPreferences)
#include "Preferences_test.moc"
