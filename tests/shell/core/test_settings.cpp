#include "shell/core/Settings.h"
#include "support/TestEnv.h"

#include <QSettings>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }

    void valuesReadBackUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("read");
        QTest::newRow("user id") << "UserID" << "Jérôme Récif" << "Jérôme Récif";
        QTest::newRow("version") << "InfoVer" << "240502" << "240502";
        QTest::newRow("program folder") << "AppPath" << "/opt/pelvarion" << "/opt/pelvarion";
        QTest::newRow("forum") << "LeForumTirvane" << "240502" << "240502";
        QTest::newRow("euro and oe") << "Templates" << "œ€" << "œ€";
        QTest::newRow("outside the code page") << "UserID" << "Ωmega" << "?mega";
        QTest::newRow("blanks kept") << "UserID" << " a b " << " a b ";
        QTest::newRow("empty reads empty") << "InfoVer" << "" << "";
        QTest::newRow("1024 characters whole") << "UserID" << QString(1024, u'x') << QString(1024, u'x');
        QTest::newRow("1025 characters read as missing") << "UserID" << QString(1025, u'x') << "";
    }
    void valuesReadBackUnchanged()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, read);
        QVERIFY(SetKeyDataValue(name, value));
        QCOMPARE(GetKeyDataValue(name), read);
    }

    void valueOutlivesTheRun()
    {
        QVERIFY(SetKeyDataValue(QStringLiteral("UserID"), QStringLiteral("Noël")));
        // What another run reads: the file on disk, under the organisation and application name.
        QSettings other(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
        QVERIFY(QFile::exists(other.fileName()));
        QVERIFY(other.fileName().startsWith(TestEnv::Root()));
        QCOMPARE(other.value(QStringLiteral("UserID")).toString(), QStringLiteral("Noël"));
    }

    void missingValuesAndKeyReadEmpty()
    {
        QCOMPARE(GetKeyDataValue(QStringLiteral("UserID")), QString());
        QSettings settings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
        QVERIFY(!QFile::exists(settings.fileName())); // reading never creates the settings
        QVERIFY(SetKeyDataValue(QStringLiteral("InfoVer"), QStringLiteral("240101")));
        QCOMPARE(GetKeyDataValue(QStringLiteral("LeForumTirvane")), QString());
    }

    void valuesThatAreNotTextReadEmpty_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")});
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02"));
        QTest::newRow("size") << QVariant(QSize(3, 4));
    }
    void valuesThatAreNotTextReadEmpty()
    {
        QFETCH(QVariant, stored);
        {
            QSettings settings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
            settings.setValue(QStringLiteral("UserID"), stored);
        }
        QCOMPARE(GetKeyDataValue(QStringLiteral("UserID")), QString());
    }

    void unwritableSettingsAnswerFalse()
    {
        // The settings folder is a plain file: nothing can be created below it.
        const QString blocked = TestEnv::Root() + QStringLiteral("/blocked");
        TestEnv::WriteBytes(blocked, "x");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked);
        QVERIFY(!SetKeyDataValue(QStringLiteral("LeForumTirvane"), QStringLiteral("240502")));
    }
};

PELVARION_TEST_MAIN(TestSettings)
#include "test_settings.moc"
