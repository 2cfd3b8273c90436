// The typing robot: every tool the launcher can open is opened offscreen and fed random and hostile
// texts in every box a user can type into, every dialog answered by the script. A tool fails when a
// keystroke takes more than a second, when its window closes, or when the error reporter is reached.
// The window is then closed and opened again, so that what its parameter file kept is read back.
//
// The run is short by default. PELVARION_ROBOT_ROUNDS=n types n times as many random texts (a long
// run: 50 or more); PELVARION_ROBOT_SEED changes the seeds; PELVARION_ROBOT_TOOL=<form name> runs
// one tool only.

#include "app/RegisterAllTools.h"
#include "shell/core/Globals.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <random>
#include <set>

namespace {

// Texts that broke windows before, or that a keeper types by mistake.
QStringList NastyTexts()
{
    QStringList t = {
        QString(),
        "0",
        "-0",
        "1",
        "-1",
        "0.5",
        ",5",
        "1,5",
        "1.5.5",
        "-.",
        ".",
        "-",
        "+",
        "1E400",
        "-1E400",
        "1e-400",
        "1D308",
        "1E308",
        "-1E308",
        "1.7976931348623157E308",
        "4.9E-324",
        "NaN",
        "nan",
        "Inf",
        "-Inf",
        "infinity",
        "100000",
        "32767",
        "32768",
        "65536",
        "2147483648",
        "-2147483649",
        "9223372036854775808",
        "99999999999999999999",
        "0.0000000001",
        "1E",
        "E5",
        "--5",
        "5-",
        "1 000",
        "1e5e5",
        "0x1F",
        "1/0",
        "12:30",
        "31/12/1999",
        "   ",
        "\"",
        "\"\"",
        "a\"b,c",
        "..",
        "../..",
        QStringLiteral("éèêëàçù°µ²"),
        QStringLiteral("Ω€œ"),
        "%",
        "1;2;3",
        "\\",
        "=1+1",
    };
    t << QStringLiteral("1") + QString(39, u'0'); // a goal so large that n - 1 == n
    t << QStringLiteral("-") + QString(45, u'9');
    t << QString(310, u'9'); // beyond the double range without an exponent
    t << QString(300, u'x');
    QString mixed;
    for (int i = 0; i < 300; ++i)
        mixed += QStringLiteral("9.,-eE é\"")[i % 10];
    t << mixed;
    return t;
}

// Texts longer than this go in as one key event (as a paste does), so the run stays short.
constexpr int kTypedOneByOne = 40;

QString RandomText(std::mt19937& rng)
{
    static const QString digits = QStringLiteral("0123456789");
    static const QString marks = QStringLiteral(".,-+eEdD ");
    static const QString other = QStringLiteral("aZ%/:;\"'\\éè°µ€ ");
    std::uniform_int_distribution<int> length(0, 14);
    std::uniform_int_distribution<int> kind(0, 9);
    const int n = length(rng);
    QString out;
    for (int i = 0; i < n; ++i) {
        const int k = kind(rng);
        const QString& from = k < 6 ? digits : k < 9 ? marks : other;
        out += from[std::uniform_int_distribution<int>(0, int(from.size()) - 1)(rng)];
    }
    return out;
}

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// What a user would call the box: its name when it has one, else the label on its left, with its
// place in the window.
QString Describe(QLineEdit* box, QWidget* window)
{
    const QPoint at = box->mapTo(window, QPoint(0, 0));
    QString name = box->objectName();
    if (name.isEmpty() && box->parentWidget()) {
        const QRect g = box->geometry();
        int best = INT_MAX;
        for (QLabel* label : box->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            const QRect l = label->geometry();
            if (!label->isVisible() || label->text().isEmpty() || l.right() > g.left() + 4)
                continue;
            if (l.bottom() < g.top() - 4 || l.top() > g.bottom() + 4)
                continue;
            const int gap = g.left() - l.right();
            if (gap < best) {
                best = gap;
                name = QStringLiteral("«") + label->text().simplified() + QStringLiteral("»");
            }
        }
    }
    if (name.isEmpty())
        name = QStringLiteral("sans nom");
    return QStringLiteral("box %1 at (%2,%3)").arg(name).arg(at.x()).arg(at.y());
}

QString Shown(const QString& text)
{
    QString s = text;
    if (s.size() > 60)
        s = s.left(40) + QStringLiteral("…(%1 characters)").arg(text.size());
    return QStringLiteral("\"") + s + QStringLiteral("\"");
}

// The program's own files as a first start leaves them: the program folder and every catalogue.
void CopyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

bool IsReporterMessage(const QString& text)
{
    static const QRegularExpression base(QStringLiteral("^(Erreur fatale !\\n)?Erreur -?(0x)?[0-9A-F]+ \\("));
    return base.match(text).hasMatch();
}

} // namespace

class TestTypingRobot : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyBoxOfEveryTool_data();
    void everyBoxOfEveryTool();

private:
    // Empty while all is well; else what went wrong, for the failure message.
    QString Trouble(ToolForm* w) const;
    bool TypeInto(ToolForm* w, QLineEdit* box, const QString& text, QString& failure);
    std::mt19937 rng_;
    QString reporterText_;
    QString lastTyped_;
};

void TestTypingRobot::initTestCase()
{
    RegisterAllTools();
}

void TestTypingRobot::init()
{
    TestEnv::Fresh();
    CopyTree(QStringLiteral(PELVARION_SOURCE_DIR "/data/program"), G_DataPath);
    QDir server(QStringLiteral(PELVARION_BINARY_DIR "/server-root"));
    for (const QString& key : server.entryList({QStringLiteral("*.key")}, QDir::Files))
        QFile::copy(server.filePath(key), G_DataPath + u'/' + key);
    reporterText_.clear();
    // Every dialog gets an answer a user might give: any of its buttons, no file, no printer.
    Dialogs::HandleAll([this](DialogCall& call) -> QVariant {
        if ((call.kind == DialogKind::MessageBox || call.kind == DialogKind::MessageBoxEx) &&
            IsReporterMessage(call.text) && reporterText_.isEmpty())
            reporterText_ = call.text;
        switch (call.kind) {
        case DialogKind::MessageBox: {
            const int buttons = call.style & 7;
            QList<int> codes = {vbOK};
            if (buttons == vbOKCancel)
                codes = {vbOK, vbCancel};
            else if (buttons == vbYesNo)
                codes = {vbYes, vbNo};
            else if (buttons == vbYesNoCancel)
                codes = {vbYes, vbNo, vbCancel};
            return codes[std::uniform_int_distribution<int>(0, int(codes.size()) - 1)(rng_)];
        }
        case DialogKind::MessageBoxEx: return std::uniform_int_distribution<int>(1, 3)(rng_);
        case DialogKind::OpenFile:
        case DialogKind::SaveFile: return QString();
        case DialogKind::Printer: return false;
        case DialogKind::OpenUrl: return true;
        case DialogKind::Modal: return 0;
        }
        return QVariant();
    });
}

void TestTypingRobot::cleanup()
{
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
}

QString TestTypingRobot::Trouble(ToolForm* w) const
{
    if (!reporterText_.isEmpty())
        return QStringLiteral("the error reporter was reached: ") + reporterText_;
    if (!w)
        return QStringLiteral("its window was deleted");
    if (!w->IsLoaded() || !w->isVisible())
        return QStringLiteral("its window closed");
    return {};
}

// Types `text` into `box` as a user replaces its contents. False with `failure` set when a key took
// more than a second or left the window in trouble.
bool TestTypingRobot::TypeInto(ToolForm* w, QLineEdit* box, const QString& text, QString& failure)
{
    const QString tool = w->FormName();
    QPointer<ToolForm> held(w);
    QPointer<QLineEdit> target(box);
    const QString where = Describe(box, w);
    auto check = [&](const QString& key, qint64 ms) {
        if (ms > 1000)
            failure = QStringLiteral("key %1 took %2 ms").arg(key).arg(ms);
        else
            failure = Trouble(held);
        if (!failure.isEmpty())
            failure = QStringLiteral("%1, %2, typing %3 (after %4): %5")
                          .arg(tool, where, Shown(text), lastTyped_, failure);
        return failure.isEmpty();
    };
    QElapsedTimer clock;
    // An exception out of a handler would end the program: it counts as a failure of the key.
    auto press = [&](const QString& key, const std::function<void()>& send) {
        clock.start();
        QString escaped;
        try {
            send();
        } catch (const RunError& e) {
            escaped =
                QStringLiteral("run-time error %1 (%2) escaped its handler").arg(e.number).arg(e.description);
        } catch (const std::exception& e) {
            escaped = QStringLiteral("exception escaped its handler: ") + QString::fromUtf8(e.what());
        } catch (...) {
            escaped = QStringLiteral("unknown exception escaped its handler");
        }
        if (!escaped.isEmpty()) {
            failure = QStringLiteral("%1, %2, typing %3 (after %4): key %5: %6")
                          .arg(tool, where, Shown(text), lastTyped_, key, escaped);
            return false;
        }
        return check(key, clock.elapsed());
    };
    box->setFocus();
    box->selectAll();
    if (!press(QStringLiteral("Suppr"), [&] { QTest::keyClick(box, Qt::Key_Delete); }))
        return false;
    if (text.size() > kTypedOneByOne)
        return press(QStringLiteral("(the whole text at once)"),
                     [&] { QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text, Qt::NoModifier); });
    for (const QChar c : text) {
        if (!target || !target->isEnabled() || !target->isVisible())
            break; // the box went away under the typing: what was typed so far counts
        const bool ok = press(QStringLiteral("'") + c + u'\'', [&] {
            if (c.unicode() < 128)
                QTest::keyClick(target, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        });
        if (!ok)
            return false;
    }
    lastTyped_ = where + QStringLiteral(" ← ") + Shown(text);
    return true;
}

void TestTypingRobot::everyBoxOfEveryTool_data()
{
    QTest::addColumn<int>("index");
    const QString only = qEnvironmentVariable("PELVARION_ROBOT_TOOL");
    for (const ToolEntry& e : ToolTable())
        if (only.isEmpty() || only == e.formName)
            QTest::newRow(qPrintable(e.formName)) << e.index;
}

void TestTypingRobot::everyBoxOfEveryTool()
{
    QFETCH(int, index);
    const int rounds = std::max(1, EnvInt("PELVARION_ROBOT_ROUNDS", 1));
    rng_.seed(std::uint32_t(EnvInt("PELVARION_ROBOT_SEED", 20240502) + 7919 * index));
    lastTyped_ = QStringLiteral("nothing");

    QElapsedTimer spent;
    spent.start();
    QPointer<ToolForm> w = ToolWindow(index);
    QVERIFY(w);
    const QString name = w->FormName();
    w->LoadForm();
    if (!w->IsLoaded() && reporterText_.isEmpty())
        QSKIP(qPrintable(name + QStringLiteral(" closed itself at load (missing data?)")));
    QVERIFY2(Trouble(w).isEmpty(), qPrintable(name + QStringLiteral(" at load: ") + Trouble(w)));

    const QStringList nasty = NastyTexts();
    std::set<QLineEdit*> visited;
    QString failure;
    int typed = 0;
    // Boxes on every page of every tab: a page shows its boxes only while it is the current one.
    QList<std::pair<QTabWidget*, int>> pages = {{nullptr, 0}};
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>())
        for (int p = 0; p < tabs->count(); ++p)
            pages.append({tabs, p});
    for (const auto& [tabs, page] : pages) {
        if (tabs)
            tabs->setCurrentIndex(page);
        const QList<QLineEdit*> boxes = w->findChildren<QLineEdit*>();
        for (QLineEdit* box : boxes) {
            if (visited.count(box))
                continue;
            QPointer<QLineEdit> held(box);
            QStringList texts = nasty;
            for (int i = 0; i < 4 * rounds; ++i)
                texts << RandomText(rng_);
            std::shuffle(texts.begin(), texts.end(), rng_);
            bool reached = false;
            for (const QString& text : texts) {
                if (!held || !held->isVisible() || !held->isEnabled() || held->isReadOnly())
                    break;
                reached = true;
                if (!TypeInto(w, held, text, failure))
                    QFAIL(qPrintable(failure));
                ++typed;
            }
            if (reached)
                visited.insert(box);
        }
    }

    // What the parameter file kept of all that must read back without trouble.
    w->UnloadForm();
    QVERIFY2(reporterText_.isEmpty(), qPrintable(name + QStringLiteral(" at closing, last ") + lastTyped_ +
                                                 QStringLiteral(": ") + reporterText_));
    if (!w)
        QFAIL(qPrintable(name + QStringLiteral(" was deleted at closing")));
    w->LoadForm();
    QVERIFY2(Trouble(w).isEmpty(), qPrintable(name + QStringLiteral(" reopened after ") + lastTyped_ +
                                              QStringLiteral(": ") + Trouble(w)));
    qInfo("%s: %d texts in %d boxes, %d ms", qPrintable(name), typed, int(visited.size()),
          int(spent.elapsed()));
}

PELVARION_TEST_MAIN(TestTypingRobot)
#include "test_typingrobot.moc"
