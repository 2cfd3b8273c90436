// A tool's own file kept aside at closings ("Balling non enregistré <date-heure>.par") goes back into
// it at the tool's next opening where the file answers: the latest kept values win, every kept file of
// it leaves once they are in, a keeper's file of another shape stays, and one box says so. A link whose
// file is not there takes nothing, and the kept files wait.

#include "app/RegisterAllTools.h"
#include "chemistry/Balling.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/OwnFilesAside.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {

QByteArray Values(const char* volume)
{
    return JoinAnsiLines({QStringLiteral("\"VolTot\",\"%1\"").arg(QString::fromLatin1(volume))});
}

QStringList KeptNames()
{
    return QDir(G_DataPath).entryList({QStringLiteral("Balling non enregistré*")}, QDir::Files);
}

} // namespace

class TestKeptOwnFiles : public QObject {
    Q_OBJECT
    QStringList told_;

private slots:
    void initTestCase() { RegisterAllTools(); }
    void init()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        told_.clear();
        Dialogs::HandleAll([this](DialogCall& call) {
            told_ << call.text;
            return QVariant(int(vbOK));
        });
    }
    void cleanup()
    {
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
    }

    void theLatestKeptValuesComeBackAtTheOpening_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("file in the data folder") << false;
        QTest::newRow("a link whose file is not there") << true;
    }
    void theLatestKeptValuesComeBackAtTheOpening()
    {
        QFETCH(bool, dangling);
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        // The file as a first closing wrote it, then read for its shape.
        w->LoadForm();
        Ui::Type(w->VolTot, QStringLiteral("300"));
        w->UnloadForm();
        const QString path = w->ToolParameterFile();
        const QByteArray before = TestEnv::ReadBytes(path);
        QVERIFY(before.contains("300"));
        const QString older = QStringLiteral("Balling non enregistré 20261216-170102.par");
        const QString sameSecond = QStringLiteral("Balling non enregistré 20261216-170102 (2).par");
        const QString keepers = QStringLiteral("Balling non enregistré - mes notes.par");
        TestEnv::WriteBytes(G_DataPath + u'/' + older, QByteArray(before).replace("300", "500"));
        TestEnv::WriteBytes(G_DataPath + u'/' + sameSecond, QByteArray(before).replace("300", "650"));
        TestEnv::WriteBytes(G_DataPath + u'/' + keepers, "mes notes");
        QCOMPARE(KeptOwnFiles(path),
                 (QStringList{G_DataPath + u'/' + older, G_DataPath + u'/' + sameSecond}));
        if (dangling) {
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(TestEnv::Root() + QStringLiteral("/nas/Balling.par"), path));
        }
        told_.clear();

        w->LoadForm();
        if (dangling) {
            QCOMPARE(KeptNames(), (QStringList{keepers, sameSecond, older}));
            QVERIFY(!QFile::exists(TestEnv::Root() + QStringLiteral("/nas/Balling.par")));
            QVERIFY2(told_.isEmpty(), qPrintable(told_.join(u'\n')));
            return;
        }
        QCOMPARE(w->VolTot->text(), QStringLiteral("650"));
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray(before).replace("300", "650"));
        QCOMPARE(KeptNames(), QStringList{keepers});
        QVERIFY2(told_.size() == 1 &&
                     told_.front().contains(QDir::toNativeSeparators(G_DataPath + u'/' + sameSecond)) &&
                     told_.front().contains(QStringLiteral("sont supprimés")),
                 qPrintable(told_.join(u'\n')));
        // Told once: the next opening finds nothing kept.
        w->UnloadForm();
        told_.clear();
        w->LoadForm();
        QVERIFY2(told_.isEmpty(), qPrintable(told_.join(u'\n')));
        QCOMPARE(w->VolTot->text(), QStringLiteral("650"));
    }
};

PELVARION_TEST_MAIN(TestKeptOwnFiles)
#include "test_keptownfiles.moc"
