// Every tool that keeps a parameter file, fed damaged copies of the file it wrote itself through its
// real reader (opening the window): whatever the damage, the window opens without reaching the error
// reporter, closes, and the file it writes then reads back to itself. PELVARION_PARAMETER_ROUNDS in
// the environment makes the long run; PELVARION_PARAMETER_TOOL limits it to one tool.

#include "app/RegisterAllTools.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QPointer>
#include <random>

namespace {

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// One to three kinds of damage a file meets: cut short, a byte changed, a quote or a line end
// added, a figure out of range, a line lost or doubled, a key left without its values.
QByteArray Damage(QByteArray bytes, std::mt19937& rng)
{
    auto pick = [&rng](qsizetype n) {
        return std::uniform_int_distribution<qsizetype>(0, qMax<qsizetype>(0, n))(rng);
    };
    static const QList<QByteArray> items = {
        "1e999", "-1e999", "",   "-",    "&H",      "1.#INF", "99999999999999999999",
        "0",     "-0",     "\"", ",,,,", "\xff\xfe"};
    const int steps = 1 + int(pick(2));
    for (int s = 0; s < steps; ++s) {
        const qsizetype at = pick(bytes.size());
        switch (pick(8)) {
        case 0: bytes.truncate(at); break;
        case 1:
            if (at < bytes.size())
                bytes[at] = char(pick(255));
            break;
        case 2: bytes.insert(at, '"'); break;
        case 3: bytes.insert(at, items[pick(items.size() - 1)]); break;
        case 4:
        case 5: {
            const qsizetype start = bytes.lastIndexOf('\n', qMax<qsizetype>(0, at - 1)) + 1;
            qsizetype end = bytes.indexOf('\n', at);
            end = end < 0 ? bytes.size() : end + 1;
            const QByteArray line = bytes.mid(start, end - start);
            if (pick(1))
                bytes.remove(start, end - start);
            else
                bytes.insert(start, line);
            break;
        }
        case 6: {
            const qsizetype comma = bytes.indexOf(',', at);
            const qsizetype eol = bytes.indexOf('\r', at);
            if (comma >= 0 && (eol < 0 || comma < eol))
                bytes.truncate(comma), bytes += "\r\n";
            break;
        }
        case 7: bytes.insert(at, pick(1) ? QByteArray("\r") : QByteArray(1, '\0')); break;
        default: bytes.insert(at, "\n"); break;
        }
    }
    return bytes;
}

} // namespace

class TestDamagedParameters : public QObject {
    Q_OBJECT
    std::mt19937 rng_;
    QString reporterText_;

    // Opens and closes the window; false, with the reason, when it went wrong.
    QString OpenAndClose(ToolForm* w)
    {
        w->LoadForm();
        if (!reporterText_.isEmpty())
            return QStringLiteral("the error reporter was reached at load: ") + reporterText_;
        if (!w->IsLoaded())
            return QStringLiteral("the window closed at load");
        w->UnloadForm();
        if (!reporterText_.isEmpty())
            return QStringLiteral("the error reporter was reached at closing: ") + reporterText_;
        return {};
    }

private slots:
    void initTestCase() { RegisterAllTools(); }

    void init()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        reporterText_.clear();
        // A question is answered with its first button; no file, no printer.
        Dialogs::HandleAll([this](DialogCall& call) -> QVariant {
            if ((call.kind == DialogKind::MessageBox || call.kind == DialogKind::MessageBoxEx) &&
                TestEnv::IsReporterMessage(call.text) && reporterText_.isEmpty())
                reporterText_ = call.text;
            switch (call.kind) {
            case DialogKind::MessageBox: {
                const int buttons = call.style & 7;
                return buttons == vbYesNo || buttons == vbYesNoCancel ? vbYes : vbOK;
            }
            case DialogKind::MessageBoxEx: return 1;
            case DialogKind::OpenFile:
            case DialogKind::SaveFile: return QString();
            case DialogKind::Printer: return false;
            case DialogKind::OpenUrl: return true;
            case DialogKind::Modal: return 0;
            }
            return QVariant();
        });
    }

    void cleanup()
    {
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
    }

    void readsDamagedCopiesOfItsOwnFile_data()
    {
        QTest::addColumn<int>("index");
        const QString only = qEnvironmentVariable("PELVARION_PARAMETER_TOOL");
        for (const ToolEntry& e : ToolTable())
            if (only.isEmpty() || only == e.formName)
                QTest::newRow(qPrintable(e.formName)) << e.index;
    }
    void readsDamagedCopiesOfItsOwnFile()
    {
        QFETCH(int, index);
        rng_.seed(std::uint32_t(EnvInt("PELVARION_PARAMETER_SEED", 20240502) + 7919 * index));
        QPointer<ToolForm> w = ToolWindow(index);
        QVERIFY(w);
        QString trouble = OpenAndClose(w);
        if (!w->IsLoaded() && trouble == QStringLiteral("the window closed at load"))
            QSKIP("the window closes itself at load");
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
        const QString path = w->ToolParameterFile();
        const QByteArray own = TestEnv::ReadBytes(path);
        if (own.isEmpty())
            QSKIP("the tool keeps no parameter file");

        const int rounds = qMax(1, EnvInt("PELVARION_PARAMETER_ROUNDS", 1)) * 24;
        for (int round = 0; round < rounds; ++round) {
            const QByteArray damaged = Damage(own, rng_);
            TestEnv::WriteBytes(path, damaged);
            trouble = OpenAndClose(w);
            QVERIFY2(trouble.isEmpty(),
                     qPrintable(trouble + QStringLiteral("\nfile: ") +
                                QString::fromLatin1(damaged.toPercentEncoding(" ,\"\r\n"))));
            // What the window wrote reads back to itself.
            const QByteArray written = TestEnv::ReadBytes(path);
            trouble = OpenAndClose(w);
            QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
            QVERIFY2(TestEnv::ReadBytes(path) == written,
                     qPrintable(QStringLiteral("written:\n%1\nthen:\n%2\nfrom damaged:\n%3")
                                    .arg(QString::fromLatin1(written),
                                         QString::fromLatin1(TestEnv::ReadBytes(path)),
                                         QString::fromLatin1(damaged.toPercentEncoding(" ,\"\r\n")))));
        }
    }
};

PELVARION_TEST_MAIN(TestDamagedParameters)
#include "test_damagedparameters.moc"
