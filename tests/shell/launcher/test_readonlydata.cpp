// A data folder that takes no file (another account's, a read-only share) is told once, at the start;
// after that the keeper opens, types in and closes every tool without one error report, and without
// being told to move the program out of its folder, which is not the cause. The test runs the tools
// with the rights of an ordinary account (root's own pass through every file mode: run as root, the
// files are opened as "nobody"), over a data folder and sub-folders that account cannot write.

#include "app/RegisterAllTools.h"
#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

void ChangeMode(const QString& path, mode_t mode)
{
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// Every folder under `root` (itself included).
QStringList Folders(const QString& root)
{
    QStringList out = {root};
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// The data folder and each of its folders shut to writing, this thread's files opened as an ordinary
// account; the keeper's own settings and runtime folders stay the keeper's.
class ReadOnlyDataFolder {
public:
    explicit ReadOnlyDataFolder(const QString& data) : data_(data)
    {
        const bool root = ::geteuid() == 0;
        ChangeMode(TestEnv::Root(), 0755);
        ChangeMode(TestEnv::Root() + QStringLiteral("/data"), 0755);
        for (const QString& folder : Folders(data_))
            ChangeMode(folder, 0555);
        if (!root)
            return;
        for (const char* own : {"/config", "/runtime"})
            for (const QString& folder : Folders(TestEnv::Root() + QString::fromLatin1(own))) {
                if (::chown(QFile::encodeName(folder).constData(), kNobody, kNobody) != 0)
                    qWarning("chown %s failed", qPrintable(folder));
                QDirIterator files(folder, QDir::Files | QDir::Hidden);
                while (files.hasNext())
                    (void)::chown(QFile::encodeName(files.next()).constData(), kNobody, kNobody);
            }
        ::setfsuid(kNobody);
        switched_ = true;
    }
    ~ReadOnlyDataFolder()
    {
        if (switched_)
            ::setfsuid(0);
        for (const QString& folder : Folders(data_))
            ChangeMode(folder, 0755);
    }
    ReadOnlyDataFolder(const ReadOnlyDataFolder&) = delete;
    ReadOnlyDataFolder& operator=(const ReadOnlyDataFolder&) = delete;

private:
    QString data_;
    bool switched_ = false;
};

// What the data folder holds, file by file, with its bytes.
QMap<QString, QByteArray> Contents(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(root).relativeFilePath(path), TestEnv::ReadBytes(path));
    }
    return out;
}

} // namespace

class TestReadOnlyData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllTools(); }
    void init()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
    }
    void cleanup()
    {
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        RegisterAllTools();
    }

    void everyToolOpensAndClosesWithoutAReport_data()
    {
        QTest::addColumn<int>("index");
        for (const ToolEntry& e : ToolTable())
            QTest::newRow(qPrintable(e.caption)) << e.index;
    }
    void everyToolOpensAndClosesWithoutAReport()
    {
        QFETCH(int, index);
        const QString data = G_DataPath;
        const QMap<QString, QByteArray> before = Contents(data);
        // The keeper answers what is asked as a keeper would: yes, no file, no printer.
        Dialogs::HandleAll([](DialogCall& call) -> QVariant {
            switch (call.kind) {
            case DialogKind::MessageBox: return (call.style & 7) == vbOKOnly ? int(vbOK) : int(vbYes);
            case DialogKind::MessageBoxEx: return 3;
            case DialogKind::OpenFile:
            case DialogKind::SaveFile: return QString();
            case DialogKind::Printer: return false;
            case DialogKind::OpenUrl: return true;
            case DialogKind::Modal: return 0;
            }
            return QVariant();
        });
        QPointer<ToolForm> w = ToolWindow(index);
        QVERIFY(w);
        const QString name = w->FormName();
        {
            ReadOnlyDataFolder keeper(data);
            // As the start found it, and told the keeper once.
            QVERIFY(!FolderTakesFiles(data));
            SetDataFolderWritable(false);
            w->LoadForm();
            if (w && w->IsLoaded()) {
                int typed = 0;
                for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
                    if (typed == 3 || !w || !w->IsLoaded())
                        break;
                    if (!box->isVisible() || !box->isEnabled() || box->isReadOnly())
                        continue;
                    Ui::Type(box, QStringLiteral("12"));
                    ++typed;
                }
            }
            if (w && w->IsLoaded())
                w->close();
        }
        QVERIFY2(w, qPrintable(name + QStringLiteral(" was deleted")));
        QVERIFY2(!w->IsLoaded(), qPrintable(name + QStringLiteral(" did not close")));
        for (const QString& text : Dialogs::Texts()) {
            QVERIFY2(!TestEnv::IsReporterMessage(text), qPrintable(name + QStringLiteral(": ") + text));
            QVERIFY2(!text.contains(QStringLiteral("Vous avez installé")),
                     qPrintable(name + QStringLiteral(": ") + text));
        }
        if (name == QStringLiteral("LogBook")) {
            // The tank's folder cannot be made: one sentence says so and names the data folder.
            QCOMPARE(Dialogs::Texts(),
                     QStringList({QStringLiteral("Le Log Book ne peut pas ouvrir le dossier de son bac (Log "
                                                 "Book 1) dans le dossier des données ") +
                                  data + u'.'}));
        }
        // Nothing could be kept, and nothing was changed.
        QCOMPARE(Contents(data), before);
    }
};

PELVARION_TEST_MAIN(TestReadOnlyData)
#include "test_readonlydata.moc"
