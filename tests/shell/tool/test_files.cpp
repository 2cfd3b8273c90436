#include "shell/dialogs/MsgBox.h"
#include "shell/tool/Files.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QImage>
#include <QListWidget>

class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestEnv::Fresh();
        TestEnv::WriteBytes(TestEnv::DataPath() + QStringLiteral("/Salinite.par"), "x");
    }

    void existence_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << "Salinite.par" << true << false;
        QTest::newRow("folder") << "Stats" << false << true;
        QTest::newRow("missing") << "Pompes.par" << false << false;
        QTest::newRow("case matters") << "salinite.par" << false << false;
        QTest::newRow("below a file") << "Salinite.par/x" << false << false;
    }
    void existence()
    {
        QFETCH(QString, name);
        QFETCH(bool, file);
        QFETCH(bool, folder);
        const QString path = TestEnv::DataPath() + u'/' + name;
        QCOMPARE(FileExists(path), file);
        QCOMPARE(FolderExists(path), folder);
    }

    void emptyPathIsNeither()
    {
        QVERIFY(!FileExists(QString()));
        QVERIFY(!FolderExists(QString()));
    }

    void deleteExistingFile()
    {
        const QString path = TestEnv::DataPath() + QStringLiteral("/Salinite.par");
        QVERIFY(DeleteFile(path));
        QVERIFY(!QFile::exists(path));
        QVERIFY(Dialogs::ShownList().empty());
    }

    void deleteMissingFileOrFolderDoesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "Pompes.par";
        QTest::newRow("a folder is not a file") << "Stats";
    }
    void deleteMissingFileOrFolderDoesNothing()
    {
        QFETCH(QString, name);
        const QString path = TestEnv::DataPath() + u'/' + name;
        QVERIFY(!DeleteFile(path));
        QVERIFY(Dialogs::ShownList().empty());
        QCOMPARE(QFileInfo::exists(path), name == QStringLiteral("Stats"));
    }

    void readOnlyFileIsKeptAndReported()
    {
        const QString path = TestEnv::DataPath() + QStringLiteral("/Salinite.par");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        Dialogs::AnswerAll(vbOK);
        QVERIFY(DeleteFile(path));
        QVERIFY(QFile::exists(path));
        QVERIFY(Dialogs::Texts().join(u'\n').contains(QStringLiteral("DeleteFile dans Routines ") + path));
    }

    void imageDialog_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("chosen") << "/home/reef/photo.jpg";
        QTest::newRow("cancelled") << "";
    }
    void imageDialog()
    {
        QFETCH(QString, answer);
        Dialogs::Answer(answer);
        QCOMPARE(OpenImageDialog(), answer);
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        QCOMPARE(Dialogs::ShownList()[0].kind, DialogKind::OpenFile);
        QCOMPARE(Dialogs::ShownList()[0].text, ImageDialogFilter());
    }

    void stretchFillsTheWholeTarget()
    {
        QImage source(4, 2, QImage::Format_RGB32);
        source.fill(Qt::red);
        QImage target(40, 30, QImage::Format_RGB32);
        target.fill(Qt::blue);
        StretchPicture(source, target);
        QCOMPARE(target.size(), QSize(40, 30));
        for (QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 15), QPoint(0, 29)})
            QCOMPARE(target.pixelColor(p), QColor(Qt::red));
    }

    void stretchOfNothingClearsTheTarget()
    {
        QImage target(10, 10, QImage::Format_RGB32);
        target.fill(Qt::blue);
        StretchPicture(QImage(), target, Qt::white);
        QCOMPARE(target.pixelColor(5, 5), QColor(Qt::white));
    }

    void listItemHeightFitsTheText()
    {
        QListWidget list;
        const int empty = GetListItemHeight(&list);
        QVERIFY(empty >= list.fontMetrics().height());
        list.addItems({QStringLiteral("Pompe A"), QStringLiteral("Pompe B"), QStringLiteral("Pompe C")});
        const int h = GetListItemHeight(&list);
        QVERIFY(h >= list.fontMetrics().height());
        QVERIFY(h < 3 * list.fontMetrics().height());
    }
};

PELVARION_TEST_MAIN(TestFiles)
#include "test_files.moc"
