/*
 * Runs ReportError and WriteErrorFile against a fresh test environment with a set clock, then
 * checks everything an error leaves behind: the message box, the one-line record, the .err report,
 * the .jpg capture and the state of the window. A test that expects a box queues its answer with
 * Dialogs::Answer before the call, and afterwards reads the box from the Dialogs lists. The error
 * number decides the path: silent, notice only, closing of the window, or end of the program.
 * Later tests cover what goes into a report and what becomes of reports that wait, are refused or
 * are sent.
 */
#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Log.h"
#include "shell/core/RunError.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/errors/ErrorReport.h"
#include "shell/launcher/Main.h"
#include "shell/tool/ToolForm.h"
#include "support/ChildRun.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestServer.h"

namespace {

// The clock given to the program under test. It makes stamps predictable: file names start with
// 240502140307 and the first line of a report with 240502:240502:140307:.
const QDateTime kWhen(QDate(2024, 5, 2), QTime(14, 3, 7));

// A tool that keeps one value in its parameter file, so a test can see whether the file was saved.
class KeepingTool : public ToolForm {
public:
    KeepingTool() : ToolForm(QStringLiteral("Luxmetre"), QStringLiteral("Luxmètre")) {}
    QString value = QStringLiteral("1");

protected:
    // Takes the next item from the reader only once the key has matched; for an unknown key it
    // returns false and leaves the reader where it was.
    bool ReadParameter(const QString& key, ListReader& in) override
    {
        if (key != QStringLiteral("Value"))
            return false;
        value = in.Next();
        return true;
    }
    // Writes the key and its value on one line, the pair ReadParameter takes back. The tests look
    // for the value between double quotes in the saved file.
    void WriteParameters(LineWriter& out) override
    {
        out.Text(QStringLiteral("Value")).Text(value).EndLine();
    }
};

// A tool that is drawing: its closing is refused until the drawing's busy mode ends.
class DrawingTool : public ToolForm, public BusyModeWindow {
public:
    DrawingTool() : ToolForm(QStringLiteral("Angles"), QStringLiteral("Angles")) {}
    bool busy = true;
    // Remembers whether the tool was still loaded when the busy mode ended, since the final state
    // alone could not show which of the two came first.
    bool endedWhileLoaded = false;
    void EndBusyMode() override
    {
        // Sampled at the moment of the call: if the tool were unloaded first, this would be false
        // and the order check would fail.
        endedWhileLoaded = IsLoaded();
        busy = false;
    }
};

// The reports and captures the reporter keeps, in its own folder.
QStringList FilesEndingWith(const QString& suffix)
{
    // The list is sorted by name, so it can be compared whole with an expected list. A folder that
    // does not exist gives an empty list, which suits the tests that expect no report at all.
    QStringList out;
    for (const QString& name : QDir(ErrorReportFolder()).entryList(QDir::Files, QDir::Name))
        if (name.endsWith(suffix))
            out << name;
    return out;
}

QStringList ReportLines(const QString& name)
{
    // Decodes through the program's own ANSI reader, so that accented text such as "Accès refusé"
    // can be compared as a QString.
    return ReadAnsiLines(TestEnv::ReadBytes(ErrorReportFolder() + u'/' + name));
}

// Every caption a window takes, in order.
class Captions : public QObject {
public:
    // Installs itself on the window at once, so captions are noted from here on; the one the
    // window already has is not in the list. It keeps a plain pointer, so declare it after the
    // window it watches.
    explicit Captions(QWidget* window) : window_(window) { window->installEventFilter(this); }
    QStringList taken;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends this event after the title has changed, so windowTitle() already gives the new
        // caption.
        if (watched == window_ && event->type() == QEvent::WindowTitleChange)
            taken << window_->windowTitle();
        // False lets the event go on to the window, which then behaves as it does without the
        // watcher.
        return false;
    }

private:
    QWidget* window_;
};

// Builds an error with its own source and line, for tests that compare a whole message and so
// cannot depend on where the reporting statement stands.
CurrentError Error(int number, const QString& description, const QString& source, int line)
{
    CurrentError e;
    e.number = number;
    e.description = description;
    e.source = source;
    e.line = line;
    return e;
}

} // namespace

class TestErrorReport : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, and before each row of those with data, so the
    // clock, the platform error and the end counter start anew every time.
    void init()
    {
        TestEnv::Fresh();
        SetShellClockForTests(kWhen);
        // With 0 a report has no "Last DLL error" line; a number left by an earlier test would add
        // one and shift the lines after it.
        SetLastPlatformError(0);
        programEnded_ = 0;
        // A counter takes the place of the real end of the program, so a test can go on after the
        // end was asked for and check how often that happened.
        SetProgramEnd([this] { ++programEnded_; });
    }
    void cleanup()
    {
        // Qt Test calls this even when a check failed and the test returned early, so tool windows
        // do not pass into the next test.
        TestEnv::DeleteToolWindows();
    }

    void numberText_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        // A negative number is shown as its 32 bits in hexadecimal: 4294967296 - 2147024891 =
        // 2147942405, which is 0x80070005.
        QTest::newRow("access denied") << -2147024891 << "0x80070005";
        QTest::newRow("minus one") << -1 << "0xFFFFFFFF";
        // The lowest int has no positive counterpart in an int, so a conversion that negated the
        // number first would fail on this row.
        QTest::newRow("lowest") << int(0x80000000) << "0x80000000";
        // Zero is on the decimal side of the limit: only numbers below it take the 0x form.
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("division by zero") << 11 << "11";
        QTest::newRow("large positive") << 32755 << "32755";
    }
    void numberText()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(ErrorNumberText(number), text);
    }

    void cancelledFileDialogLeavesNoTrace()
    {
        KeepingTool tool;
        tool.LoadForm();
        ReportError(&tool, QStringLiteral("Ouvrir_Click dans Luxmetre"), RunErrors::CancelError,
                    QStringLiteral("Annulé"));
        // No answer was queued, because no box may appear. The journal, the report and the closing
        // are checked too: a cancelled choice has to return before any of them.
        QVERIFY(Dialogs::ShownList().empty());
        QVERIFY(!QFile::exists(LogFilePath()));
        QVERIFY(FilesEndingWith(QStringLiteral(".err")).isEmpty());
        QVERIFY(tool.IsLoaded());
    }

    void fatalErrorMessageRecordAndClosing()
    {
        G_UserID = QStringLiteral("u1");
        KeepingTool tool;
        tool.LoadForm();
        // The value differs from the initial one, so a save during the closing would leave a
        // parameter file for the check below to find.
        tool.value = QStringLiteral("changed in the window");
        const QString caption = tool.windowTitle();
        const Captions captions(&tool);
        // The answer has to be queued before the call, since ReportError raises its box before it
        // returns.
        Dialogs::Answer(vbOK);
        ReportError(&tool, QStringLiteral("Calcul_Click dans Luxmetre"),
                    Error(5, QStringLiteral("D"), QStringLiteral("S"), 2300));

        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        const Dialogs::Shown& shown = Dialogs::ShownList().front();
        QCOMPARE(shown.style, 16);
        QCOMPARE(shown.title, QString());
        QCOMPARE(shown.text,
                 QStringLiteral("Erreur fatale !\nErreur 5 (D) de S\n ligne 2300 procédure Calcul_Click dans "
                                "Luxmetre\n\nLe rapport d'erreur et une capture de la fenêtre du logiciel "
                                "vont être envoyés sur le serveur."));
        // The record joins user, number, description, line, procedure and tool with colons.
        // "Calcul_Click dans Luxmetre" is cut at " dans " into its last two fields, and the source
        // "S" appears only in the message.
        const QString record = QStringLiteral("u1:5:D:2300:Calcul_Click:Luxmetre");
        QCOMPARE(ErrorRecordText(Error(5, QStringLiteral("D"), QStringLiteral("S"), 2300),
                                 QStringLiteral("Calcul_Click dans Luxmetre")),
                 record);
        // The failing tool is closed without saving; the caption carried the record for the capture
        // only, and the boxes its closing still raises carry the window's own caption.
        QVERIFY(!tool.IsLoaded());
        QVERIFY(!tool.isVisible());
        // The closing skipped the save, yet the flag must be down again afterwards, or later
        // closings of other tools would be affected too.
        QVERIFY(!G_SkipSave);
        QVERIFY(!QFile::exists(tool.ToolParameterFile()));
        // The whole list is compared: exactly two changes, first the version with the record, then
        // the former caption.
        QCOMPARE(captions.taken, (QStringList{G_Version + u' ' + record, caption}));
        QCOMPARE(tool.windowTitle(), caption);
        // Nothing could be sent: the report and the capture wait in the data folder.
        QCOMPARE(FilesEndingWith(QStringLiteral(".err")), QStringList{QStringLiteral("240502140307u1.err")});
        // Report and capture share stamp and user, 240502140307 and u1, so the two files of one
        // error can be matched by name.
        QCOMPARE(FilesEndingWith(QStringLiteral(".jpg")), QStringList{QStringLiteral("240502140307u1.jpg")});
        QCOMPARE(ReportLines(QStringLiteral("240502140307u1.err")).first(),
                 QStringLiteral("240502:240502:140307:") + record);
    }

    void errorThroughToolHandlerClosesOnlyThatTool()
    {
        G_UserID = QStringLiteral("u1");
        KeepingTool tool;
        tool.LoadForm();
        const QString caption = tool.windowTitle();
        const Captions captions(&tool);
        Dialogs::Answer(vbOK);
        // Stays false only if control leaves the guarded block at RaiseError, without coming back
        // to the statement after it.
        bool after = false;
        int raisedAt = 0;
        tool.Guarded(QStringLiteral("Calcul_Click"), [&] {
            // This assignment must stand directly above the RaiseError line: __LINE__ + 1 names
            // the line that follows, so anything inserted between the two, even a comment, makes
            // the expected number wrong.
            raisedAt = __LINE__ + 1;
            RaiseError(RunErrors::DivisionByZero, QStringLiteral("Division by zero"));
            after = true;
        });
        QVERIFY(!after);
        QVERIFY(!tool.IsLoaded());
        // The message, the record and the report give the line of the raising statement.
        QVERIFY(raisedAt > 0);
        // The handler was given only "Calcul_Click"; the message shows that it added the tool's
        // name, and took "Pelvarion" as the source.
        QVERIFY2(Dialogs::LastText().contains(
                     QStringLiteral("Erreur 11 (Division by zero) de Pelvarion\n ligne %1 "
                                    "procédure Calcul_Click dans Luxmetre")
                         .arg(raisedAt)),
                 qPrintable(Dialogs::LastText()));
        const QString record =
            QStringLiteral("u1:11:Division by zero:%1:Calcul_Click:Luxmetre").arg(raisedAt);
        QCOMPARE(captions.taken, (QStringList{G_Version + u' ' + record, caption}));
        // With no report, value(0) gives an empty string and the comparison fails with a readable
        // message, where first() on an empty list would be undefined.
        QCOMPARE(ReportLines(FilesEndingWith(QStringLiteral(".err")).value(0)).value(0),
                 QStringLiteral("240502:240502:140307:") + record);
        // The next normal closing of the tool saves again.
        tool.LoadForm();
        // The same object is loaded again, which also shows that the error closed the tool without
        // destroying it.
        tool.value = QStringLiteral("2");
        tool.UnloadForm();
        QVERIFY(TestEnv::ReadBytes(tool.ToolParameterFile()).contains("\"2\""));
    }

    void launcherIsNeverClosed()
    {
        Main& launcher = MainWindow();
        // A known caption, so the check after the report can tell whether the one lent to the
        // capture was taken back.
        launcher.setWindowTitle(QStringLiteral("Pelvarion 240502"));
        launcher.show();
        Dialogs::Answer(vbOK);
        ReportError(&launcher, QStringLiteral("Programme_Click dans Main"), 5, QStringLiteral("D"));
        QVERIFY(launcher.isVisible());
        QCOMPARE(launcher.windowTitle(), QStringLiteral("Pelvarion 240502"));
        // The launcher gets the same report and capture as a tool; only the closing is left out.
        QCOMPARE(FilesEndingWith(QStringLiteral(".jpg")).size(), qsizetype(1));
        QVERIFY(!G_SkipSave);
        QCOMPARE(FilesEndingWith(QStringLiteral(".err")).size(), qsizetype(1));
        // The launcher is held by reference and outlives this test, so it is hidden again here.
        launcher.hide();
    }

    void busyDrawingIsEndedBeforeClosing()
    {
        DrawingTool tool;
        tool.LoadForm();
        // Stands for the cursor a drawing sets. The report must clear it as well, and
        // overrideCursor() is null only when no override is left on Qt's stack.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        Dialogs::Answer(vbOK);
        ReportError(&tool, QStringLiteral("Dessiner dans Angles"), 6, QStringLiteral("Overflow"));
        // Ending the busy mode has to come first, since the closing is refused while it lasts. The
        // flag shows that order; the checks after it show that the closing then went through.
        QVERIFY(tool.endedWhileLoaded);
        QVERIFY(!tool.busy);
        QVERIFY(!tool.IsLoaded());
        QVERIFY(!tool.isVisible());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void printerErrorOnlyShows_data()
    {
        // The three numbers must give the same notice, so the row holds only the number and the
        // expected text is built from it.
        QTest::addColumn<int>("number");
        QTest::newRow("482") << 482;
        QTest::newRow("483") << 483;
        QTest::newRow("484") << 484;
    }
    void printerErrorOnlyShows()
    {
        QFETCH(int, number);
        KeepingTool tool;
        tool.LoadForm();
        Dialogs::Answer(vbOK);
        // An error the procedure detects itself is reported at the line of the report.
        const QString location = QStringLiteral("Imprimer_Click dans Luxmetre");
        // Like any use of __LINE__ + 1, this needs the ReportError call on the very next line,
        // with nothing in between. No line is passed to the call, so its own position is what the
        // message must show.
        const int line = __LINE__ + 1;
        ReportError(&tool, location, number, QStringLiteral("Printer error"));
        QCOMPARE(Dialogs::ShownList().back().style, 16);
        QCOMPARE(Dialogs::LastText(),
                 QStringLiteral(
                     "Erreur %1 (Printer error) de Pelvarion\n ligne %2 procédure Imprimer_Click dans "
                     "Luxmetre\n\nIl n'est pas possible d'imprimer sur l'imprimante par défaut du système.")
                     .arg(number)
                     .arg(line));
        // A printer error does not cost the user the window: the tool stays open, and neither
        // report nor capture is written.
        QVERIFY(tool.IsLoaded());
        QVERIFY(tool.isVisible());
        QVERIFY(FilesEndingWith(QStringLiteral(".err")).isEmpty());
        QVERIFY(FilesEndingWith(QStringLiteral(".jpg")).isEmpty());
        // A changed value followed by a normal closing shows that saving was not left switched off
        // by the error.
        tool.value = QStringLiteral("saved");
        tool.UnloadForm();
        QVERIFY(TestEnv::ReadBytes(tool.ToolParameterFile()).contains("\"saved\""));
    }

    // A file that could not be read or written: the notice names the folder of that file (the one the
    // program was about to read or write), the program's own folder only when it is that one, and
    // says that the window closes; the program goes on.
    void fileAccessErrorsNameTheFolderThatRefused_data()
    {
        QTest::addColumn<int>("number");
        // Placeholders are needed because Qt Test calls this data function before init, so the
        // folders of the row's own environment are not yet known here.
        QTest::addColumn<QString>("parFile"); // <data>, <program>: those folders
        QTest::addColumn<QString>("notice");  // its first line
        QTest::newRow("75 in MyFiles") << 75 << "<data>/MyFiles/salon.par"
                                       << "Le répertoire <data>/MyFiles a refusé l'accès au fichier salon.par.";
        QTest::newRow("70 a parameter file")
            << 70 << "<data>/Luxmètre.par" << "Le répertoire <data> a refusé l'accès au fichier Luxmètre.par.";
        // With no file known, the notice falls back to the data folder and its sentence ends
        // without a file name.
        QTest::newRow("79 no file known") << 79 << "" << "Le répertoire <data> a refusé l'accès.";
        // A path in the program's own folder changes the sentence itself: it speaks of where the
        // program was installed and names no file.
        QTest::newRow("76 in the program's folder")
            << 76 << "<program>/Tanks.key" << "Vous avez installé le logiciel dans le répertoire <program>";
    }
    void fileAccessErrorsNameTheFolderThatRefused()
    {
        QFETCH(int, number);
        QFETCH(QString, parFile);
        QFETCH(QString, notice);
        // Takes its text by value because replace changes the string in place. The program folder
        // is put through cleanPath to match the form used in the notice.
        const auto place = [](QString text) {
            return text.replace(QStringLiteral("<data>"), G_DataPath)
                .replace(QStringLiteral("<program>"), QDir::cleanPath(ProgramFolder()));
        };
        KeepingTool tool;
        tool.LoadForm();
        // The reporter learns which file was refused from this global, not from an argument, so it
        // has to be set before the call.
        G_ParFile = place(parFile);
        Dialogs::Answer(vbOK);
        ReportError(&tool, QStringLiteral("Save_Click dans Luxmetre"), number,
                    QStringLiteral("Path/File access error"));
        const Dialogs::Shown& shown = Dialogs::ShownList().back();
        // Style 48, where the fatal and printer errors use 16.
        QCOMPARE(shown.style, 48);
        QVERIFY(shown.text.startsWith(QStringLiteral("Erreur %1 (Path/File access error)").arg(number)));
        // The line breaks on both sides make this a check of the whole line. Without the last one,
        // "a refusé l'accès" followed by a file name could go unnoticed.
        QVERIFY2(shown.text.contains(QStringLiteral("\n\n") + place(notice) + QStringLiteral("\n")),
                 qPrintable(shown.text));
        QVERIFY(shown.text.contains(QStringLiteral("\n- soit ce répertoire est bloqué par une autre application")));
        QVERIFY2(shown.text.endsWith(QStringLiteral("\n\nLa fenêtre va se fermer.")), qPrintable(shown.text));
        QVERIFY(!shown.text.contains(QStringLiteral("Le logiciel va s'arrêter")));
        // parFile still holds its placeholder here, so its start tells which kind of row this is:
        // the sentence on the installation must appear for <program> and for no other.
        QCOMPARE(shown.text.contains(QStringLiteral("Vous avez installé")), parFile.startsWith("<program>"));
        QVERIFY(!tool.IsLoaded());
        QCOMPARE(FilesEndingWith(QStringLiteral(".err")).size(), qsizetype(1));
        // The window closes and a report is written, but the program itself must not be ended.
        QCOMPARE(programEnded_, 0);
    }

    // The launcher stays open after a file error: its notice says nothing of a closing.
    void fileErrorInTheLauncherClosesNothing()
    {
        // The notice must name the folder of this file, the data folder followed by /Stats, and
        // not the data folder alone.
        G_ParFile = G_DataPath + QStringLiteral("/Stats/record.txt");
        Main& launcher = MainWindow();
        launcher.show();
        Dialogs::Answer(vbOK);
        ReportError(&launcher, QStringLiteral("Usage dans Routines"), 75, QStringLiteral("Path/File access error"));
        const QString text = Dialogs::LastText();
        // For a tool the text goes on to say that the window will close. Here it must stop at the
        // sentence on access rights, since the launcher stays open.
        QVERIFY2(text.endsWith(QStringLiteral("droit d'y lire et d'y écrire.")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Le répertoire ") + G_DataPath + QStringLiteral("/Stats a refusé")));
        QVERIFY(launcher.isVisible());
        QCOMPARE(programEnded_, 0);
        launcher.hide();
    }

    void missingComponentOpensManualAndEnds_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("339") << 339;
        QTest::newRow("713") << 713;
    }
    void missingComponentOpensManualAndEnds()
    {
        QFETCH(int, number);
        Dialogs::Answer(vbOK);
        // There is no window to capture or close; the path goes from the message to the manual and
        // the end of the program.
        ReportError(nullptr, QStringLiteral("Form_Load dans Main"), number,
                    QStringLiteral("Component missing"));
        QCOMPARE(Dialogs::ShownList().front().style, 16);
        QVERIFY(Dialogs::Texts().first().contains(
            QStringLiteral("\nFichier manquant dans votre configuration Windows.\n\n")));
        QCOMPARE(Dialogs::OpenedUrls(),
                 QStringList{ServerRoot() + QStringLiteral("/Dudidure/PLVN/PLVN.php")});
        // Exactly one end, counted by the callback set in init, and no report is left for this
        // kind of error.
        QCOMPARE(programEnded_, 1);
        QVERIFY(FilesEndingWith(QStringLiteral(".err")).isEmpty());
    }

    void negativeNumberAsHexEverywhere()
    {
        G_UserID = QStringLiteral("u1");
        Dialogs::Answer(vbOK);
        // The explicit 120 replaces the line of the call, and the test finds it again as a field
        // of the record.
        ReportError(nullptr, QStringLiteral("Upload dans Main"), -2147024891, QStringLiteral("Accès refusé"),
                    120);
        QVERIFY(
            Dialogs::LastText().contains(QStringLiteral("Erreur 0x80070005 (Accès refusé) de Pelvarion")));
        const QStringList lines = ReportLines(FilesEndingWith(QStringLiteral(".err")).value(0));
        // The record uses the same hexadecimal text as the message, so one error can be found
        // under one number in both.
        QCOMPARE(lines.value(0),
                 QStringLiteral("240502:240502:140307:u1:0x80070005:Accès refusé:120:Upload:Main"));
    }

    void userIdInNames_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("recordStart");
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<QString>("captureName");
        // Letters, digits, an underscore and a hyphen are accepted, so this identifier goes
        // unchanged into the record and both file names.
        QTest::newRow("identifier") << QStringLiteral("Marc_2-b") << QStringLiteral("Marc_2-b:")
                                    << QStringLiteral("240502140307Marc_2-b.err")
                                    << QStringLiteral("240502140307Marc_2-b.jpg");
        // Without an identifier the report takes NEW in its name, while the capture has the stamp
        // alone.
        QTest::newRow("empty") << QString() << QStringLiteral(":") << QStringLiteral("240502140307NEW.err")
                               << QStringLiteral("240502140307.jpg");
        // An identifier breaking the rule names the files as none does; the record keeps it.
        QTest::newRow("blanks and accent")
            << QStringLiteral("  équipe ") << QStringLiteral("equipe:")
            << QStringLiteral("240502140307NEW.err") << QStringLiteral("240502140307.jpg");
        // In the record, outer blanks are dropped and accented letters made plain: "  équipe "
        // gives "equipe", and the four forms here each give "e". File names do not use that
        // result; they fall back to NEW or to nothing.
        QTest::newRow("all four accents")
            << QStringLiteral("éèêë") << QStringLiteral("eeee:") << QStringLiteral("240502140307NEW.err")
            << QStringLiteral("240502140307.jpg");
        // Dots and slashes in a file name could lead out of the report folder, and a colon or
        // backslash is not valid in names on some systems. The record is only text, so it takes
        // them as they are.
        QTest::newRow("path characters")
            << QStringLiteral("../x\\y:z") << QStringLiteral("../x\\y:z:")
            << QStringLiteral("240502140307NEW.err") << QStringLiteral("240502140307.jpg");
    }
    void userIdInNames()
    {
        QFETCH(QString, user);
        QFETCH(QString, recordStart);
        QFETCH(QString, reportName);
        QFETCH(QString, captureName);
        G_UserID = user;
        KeepingTool tool;
        tool.LoadForm();
        Dialogs::Answer(vbOK);
        ReportError(&tool, QStringLiteral("Calcul_Click dans Luxmetre"), 5, QStringLiteral("D"));
        // Comparing the whole list proves both the name and that one error leaves one report and
        // one capture.
        QCOMPARE(FilesEndingWith(QStringLiteral(".err")), QStringList{reportName});
        QCOMPARE(FilesEndingWith(QStringLiteral(".jpg")), QStringList{captureName});
        QVERIFY(ReportLines(reportName)
                    .first()
                    .startsWith(QStringLiteral("240502:240502:140307:") + recordStart));
        // Nothing leaked outside the data folder, and nothing stands beside the keeper's own files.
        QCOMPARE(QDir(G_DataPath + QStringLiteral("/..")).entryList(QDir::Files), QStringList());
        // The data folder itself must hold no report or capture either: they belong in
        // ErrorReportFolder().
        QCOMPARE(QDir(G_DataPath).entryList({QStringLiteral("*.err"), QStringLiteral("*.jpg")}, QDir::Files),
                 QStringList());
    }

    // A link under the journal's name names someone else's file, which no report carries: the
    // report is written and sent without a journal part.
    void aLinkedJournalStaysOutOfTheReport()
    {
        G_UserID = QStringLiteral("u1");
        const QString named = TestEnv::Root() + QStringLiteral("/nas/bac2/Data.par");
        // "mon bac" is the marker: it exists only in the linked file, so finding it in the report
        // would mean that the link was followed.
        TestEnv::WriteBytes(named, "1/2/2024 420 1300 8 mon bac\r\n");
        QVERIFY(QFile::link(named, LogFilePath()));
        const QString path = WriteErrorFile(QStringLiteral("u1:5:D:10:Calcul_Click:Luxmetre"));
        // An empty path would mean that no report was written, and the search below would then
        // prove nothing.
        QVERIFY(!path.isEmpty());
        QVERIFY(!TestEnv::ReadBytes(path).contains("mon bac"));
    }

    // A pipe under the journal's name is no journal either. With no other end, the report is written
    // without waiting for one (run in a child process, which fails the test when it hangs); with an
    // end open and a line written into it, that line stays out of the report. The pipe stays.
    void aPipedJournalStaysOutOfTheReport_data()
    {
        QTest::addColumn<bool>("otherEnd");
        QTest::newRow("no other end") << false;
        QTest::newRow("an end open, a line in it") << true;
    }
    void aPipedJournalStaysOutOfTheReport()
    {
        QFETCH(bool, otherEnd);
        // Opening a pipe for reading can wait forever when nobody holds the other end. The parent
        // therefore only starts a child and checks its result; in the child InChild() is true and
        // the body below runs.
        if (!otherEnd && !ChildRun::InChild()) {
            QVERIFY(ChildRun::Passes());
            return;
        }
        G_UserID = QStringLiteral("u1");
        const QByteArray pipe = QFile::encodeName(LogFilePath());
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        // O_RDWR holds both ends at once, so on Linux the open does not wait and the line written
        // later stays in the pipe. In the row without another end, -1 marks that nothing was
        // opened.
        const int end = otherEnd ? ::open(pipe.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
        // A failed QVERIFY or QCOMPARE returns from the function at once, so the descriptor is
        // closed by a guard and not by a last statement.
        const auto closeEnd = qScopeGuard([end] {
            if (end >= 0)
                ::close(end);
        });
        if (otherEnd) {
            const QByteArray line = "1/2/2024 420 1300 8 mon bac\r\n";
            QVERIFY(end >= 0);
            QCOMPARE(::write(end, line.constData(), size_t(line.size())), ssize_t(line.size()));
        }
        const QString path = WriteErrorFile(QStringLiteral("u1:5:D:10:Calcul_Click:Luxmetre"));
        QVERIFY(!path.isEmpty());
        // A positive check first: the record did reach the file, so the absence of "mon bac" is
        // not just that of an empty report.
        QVERIFY(TestEnv::ReadBytes(path).contains("Calcul_Click"));
        QVERIFY(!TestEnv::ReadBytes(path).contains("mon bac"));
        struct stat still {};
        // lstat looks at the name itself without opening it or following a link, so it can tell
        // that the pipe was neither removed nor replaced by a file.
        QCOMPARE(::lstat(pipe.constData(), &still), 0);
        QVERIFY(S_ISFIFO(still.st_mode));
    }

    void reportLinesInOrder()
    {
        G_UserID = QStringLiteral("u1");
        G_ParFile = G_DataPath + QStringLiteral("/Luxmètre.par");
        // The journal, the trace and the platform error are filled beforehand so that each
        // optional part of the report has something to show.
        LogEntry(QStringLiteral("Start Log"), QString(), QStringLiteral("première ligne"));
        LogEntry(QStringLiteral("Start Luxmètre"), QStringLiteral("OK"), QString());
        TraceAdd(QStringLiteral("Calcul_Click dans Luxmetre"));
        SetLastPlatformError(2);
        // The journal is read before the report is written, to give the lines expected from index
        // 5 on.
        const QStringList logLines = ReadAnsiLines(TestEnv::ReadBytes(LogFilePath()));

        const QString path = WriteErrorFile(QStringLiteral("u1:5:D:10:Calcul_Click:Luxmetre"));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("240502140307u1.err"));
        const QByteArray bytes = TestEnv::ReadBytes(path);
        // A doubled carriage return would mean that line ends already made of CR LF were converted
        // once more when the journal was copied.
        QVERIFY(!bytes.contains("\r\r"));
        const QStringList lines = ReadAnsiLines(bytes);
        QCOMPARE(lines.value(0), QStringLiteral("240502:240502:140307:u1:5:D:10:Calcul_Click:Luxmetre"));
        QCOMPARE(lines.value(1), QStringLiteral("App.Path : ") + QDir::toNativeSeparators(ProgramFolder()));
        QCOMPARE(lines.value(2), QStringLiteral("DataPath : ") + G_DataPath);
        QCOMPARE(lines.value(3), QStringLiteral("ParFile : ") + G_ParFile);
        QCOMPARE(lines.value(4), QStringLiteral("Last DLL error : 2 : ") + SysErrText(2));
        // Without this, an empty system text on both sides would let the comparison above pass.
        QVERIFY(!SysErrText(2).isEmpty());
        QCOMPARE(lines.mid(5, logLines.size()), logLines);
        // The pending trace closes the report, and it is gone from the buffer.
        QCOMPARE(lines.last(), QStringLiteral("========== 24/05/02 14:03:07 Calcul_Click dans Luxmetre"));
        // -1 means an empty trace buffer, so the next report does not repeat this trace.
        QCOMPARE(G_TraceIndex, -1);
        QCOMPARE(G_TimeStamp, QStringLiteral("240502140307"));
    }

    void noPlatformErrorNoDllLine()
    {
        // With no journal, trace or platform error, only the four leading lines remain: record,
        // App.Path, DataPath and ParFile. value(4) is then past the end and gives an empty string.
        const QString path = WriteErrorFile(QStringLiteral("r"));
        const QStringList lines = ReadAnsiLines(TestEnv::ReadBytes(path));
        QVERIFY(!lines.value(4).startsWith(QStringLiteral("Last DLL error")));
        QCOMPARE(lines.size(), 4);
    }

    void noActiveWindowReportsWithoutCaptureOrClosing()
    {
        // Set by hand so that the check at the end speaks only of this call.
        G_SkipSave = false;
        // A precondition of the case: neither the argument nor the application may offer a window.
        QCOMPARE(QApplication::activeWindow(), nullptr);
        Dialogs::Answer(vbOK);
        ReportError(nullptr, QStringLiteral("Form_Load dans Main"), 5, QStringLiteral("D"));
        QCOMPARE(FilesEndingWith(QStringLiteral(".err")).size(), qsizetype(1));
        QVERIFY(FilesEndingWith(QStringLiteral(".jpg")).isEmpty());
        QVERIFY(!G_SkipSave);
    }

    void captureIsRealJpeg()
    {
        KeepingTool tool;
        tool.resize(300, 200);
        tool.LoadForm();
        Dialogs::Answer(vbOK);
        ReportError(&tool, QStringLiteral("Calcul_Click dans Luxmetre"), 5, QStringLiteral("D"));
        const QString name = FilesEndingWith(QStringLiteral(".jpg")).value(0);
        const QByteArray bytes = TestEnv::ReadBytes(ErrorReportFolder() + u'/' + name);
        // FF D8 FF are the first bytes of a JPEG file. The decoding below goes further and shows
        // that the content is a complete picture.
        QVERIFY(bytes.startsWith("\xFF\xD8\xFF"));
        QImage picture;
        QVERIFY(picture.loadFromData(bytes, "JPEG"));
        QCOMPARE(picture.width(), 300);
        // The capture is as wide as the window but higher than the 200 given to resize, so it
        // holds more than the client area.
        QVERIFY(picture.height() > 200);
    }

    // Only what the reporter wrote waits: a keeper's file in its folder or in the data folder is no
    // report, even named as one.
    void unsentReportsWaitAndAreListed()
    {
        G_UserID = QStringLiteral("u1");
        QVERIFY(!WriteErrorFile(QStringLiteral("r1")).isEmpty());
        // One second later gives the second report its own stamp, 240502140308, and so its own
        // name and its place after the first.
        SetShellClockForTests(kWhen.addSecs(1));
        QVERIFY(!WriteErrorFile(QStringLiteral("r2")).isEmpty());
        const QStringList own = {QStringLiteral("240502140307u1.err"), QStringLiteral("240502140308u1.err")};
        // The first two names follow the reporter's own pattern, stamp and user included, so a
        // choice made by name alone would wrongly take them.
        const QStringList keepers = {QStringLiteral("240501101010u1.err"),
                                     QStringLiteral("240501101010u1.jpg"),
                                     QStringLiteral("1701423045123.jpg"), QStringLiteral("photo.jpg"),
                                     QStringLiteral("Notes.err.~pelvarion-AbCd12")};
        for (const QString& name : keepers)
            TestEnv::WriteBytes(ErrorReportFolder() + u'/' + name, "x");
        for (const QString& name : {QStringLiteral("240501101011u1.err"), QStringLiteral("1701423045123.jpg"),
                                    QStringLiteral("Luxmètre.par")})
            TestEnv::WriteBytes(G_DataPath + u'/' + name, "x");
        QCOMPARE(PendingReportFiles(), own);
        // The server is out of reach: the first failure stops, nothing is deleted.
        QCOMPARE(ResendPendingReports(), 0);
        // A failed sending must leave the waiting list exactly as it was, so the reports can be
        // tried again later.
        QCOMPARE(PendingReportFiles(), own);
        for (const QString& name : keepers)
            QCOMPARE(TestEnv::ReadBytes(ErrorReportFolder() + u'/' + name), QByteArray("x"));
        QVERIFY(QFile::exists(G_DataPath + QStringLiteral("/240501101011u1.err")));
        // One the keeper removed by hand is no longer waited for.
        QVERIFY(QFile::remove(ErrorReportFolder() + u'/' + own[0]));
        QCOMPARE(PendingReportFiles(), QStringList{own[1]});
    }

    // A report the server refuses for its size (too large for its folder) does not hold back those
    // after it; the keeper is told once, and it is not sent again at every closing: the server would
    // refuse it again. It stays on this computer.
    void aRefusedReportDoesNotHoldBackTheOthers()
    {
        G_UserID = QStringLiteral("u1");
        const QString large = WriteErrorFile(QStringLiteral("r1"));
        QVERIFY(!large.isEmpty());
        // Appending keeps the real report at the start of the file. 64 * 1024 = 65536 more bytes
        // put it above the 32768 set for the server's folder below, while the second report stays
        // under.
        QFile grown(large);
        QVERIFY(grown.open(QIODevice::Append));
        QVERIFY(grown.write(QByteArray(64 * 1024, 'x')) == 64 * 1024);
        // Closing writes out what is still buffered; the size on disk has to be complete before
        // the report is sent.
        grown.close();
        // The later stamp puts the small report after the large one, so it is sent only if the
        // refusal does not stop the run.
        SetShellClockForTests(kWhen.addSecs(1));
        const QString small = WriteErrorFile(QStringLiteral("r2"));
        QVERIFY(!small.isEmpty());
        QCOMPARE(PendingReportFiles().size(), qsizetype(2));

        TestServer stand;
        QVERIFY(stand.Start());
        stand.server.setFolderLimit(QStringLiteral("Error"), 32 * 1024);
        Dialogs::Answer(vbOK);
        // The result counts what was received: the small report alone.
        QCOMPARE(ResendPendingReports(), 1);
        // The queued answer was used, so the notice did appear.
        QCOMPARE(Dialogs::Pending(), 0);
        QCOMPARE(stand.Stored(QStringLiteral("Error")), QStringList{QFileInfo(small).fileName()});
        QVERIFY(!QFile::exists(small));
        QCOMPARE(Dialogs::Texts(),
                 QStringList{"Le rapport d'erreur " + large +
                             " est trop volumineux pour être reçu par le serveur : il ne "
                             "sera plus envoyé. Il reste sur ce PC, vous pouvez le supprimer."});
        QVERIFY(PendingReportFiles().isEmpty());
        QVERIFY(QFile::exists(large));

        // Later closings send it no more, and say nothing.
        const int asked = int(stand.server.requests().size());
        QCOMPARE(ResendPendingReports(), 0);
        QCOMPARE(ResendPendingReports(), 0);
        QCOMPARE(int(stand.server.requests().size()), asked);
        QCOMPARE(Dialogs::Texts().size(), 1);
        // Hidden files are listed as well, so the refusal must be remembered without leaving an
        // extra file beside the report.
        QCOMPARE(QDir(ErrorReportFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(large).fileName()});
    }

    void reportAndCaptureReachErrorFolderThenGo()
    {
        TestServer stand;
        // The server must be running before the error is reported, since the sending happens
        // within ReportError itself.
        QVERIFY(stand.Start());
        StandInServer& server = stand.server;
        G_UserID = QStringLiteral("equipe");
        KeepingTool tool;
        tool.LoadForm();
        Dialogs::Answer(vbOK);
        ReportError(&tool, QStringLiteral("Calcul_Click dans Luxmetre"), 5, QStringLiteral("D"), 2300);
        // The files are looked for in the server's own store, which shows that they arrived, and
        // under the names they had on this computer.
        QCOMPARE(QDir(server.store() + QStringLiteral("/Error")).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("240502140307equipe.err"),
                              QStringLiteral("240502140307equipe.jpg")}));
        const QStringList sent = ReadAnsiLines(
            TestEnv::ReadBytes(server.store() + QStringLiteral("/Error/240502140307equipe.err")));
        QCOMPARE(sent.value(0), QStringLiteral("240502:240502:140307:equipe:5:D:2300:Calcul_Click:Luxmetre"));
        QVERIFY(TestEnv::ReadBytes(server.store() + QStringLiteral("/Error/240502140307equipe.jpg"))
                    .startsWith("\xFF\xD8"));
        // What was sent is not kept.
        QVERIFY(PendingReportFiles().isEmpty());
        // A successful sending changes nothing for the window: the failing tool is closed just as
        // when the report has to wait.
        QVERIFY(!tool.IsLoaded());
    }

private:
    // Raised by the callback set in init, which captures this object.
    int programEnded_ = 0;
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// after it, in the same translation unit.
PELVARION_TEST_MAIN(TestErrorReport)
#include "test_errorreport.moc"
