#include "shell/errors/ErrorReport.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/ServerNames.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/errors/WindowPicture.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/net/Transfers.h"
#include "shell/platform/DialogHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QWidget>
#include <cstdlib>

namespace {

const QString kLf = QStringLiteral("\n");
const QString kCrLf = QStringLiteral("\r\n");

int& PlatformErrorCode()
{
    static int code = 0;
    return code;
}

std::function<void()>& ProgramEnd()
{
    // A missing component leaves nothing worth saving: the program stops where it stands.
    static std::function<void()> end = [] { std::_Exit(0); };
    return end;
}

QString NowStamp()
{
    return ShellNow().toString(QStringLiteral("yyMMddHHmmss"));
}

// The reporter's own names in its own folder: twelve digits of time stamp first, then ".err" or
// ".jpg". A name of that shape is no proof of a report: a camera or a phone names its pictures so,
// and the folder stands in plain sight in the data folder, where the keeper drops files.
const QRegularExpression& PendingPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\d{12}[A-Za-z0-9 _.-]*\\.(err|jpg)$"));
    return re;
}

// The reporter's list of the reports and captures it wrote and has not sent yet, one name a line, in
// the order written. Only a name on it is ever sent or removed: whatever else stands in the folder,
// whatever its name, is the keeper's.
QString OwnListPath()
{
    return ErrorReportFolder() + QStringLiteral("/.pelvarion-rapports");
}

// The list is the reporter's own file where it stands: a link under its name is not followed, and a
// pipe there is not waited on; either reads as an empty list.
QStringList OwnReports()
{
    QStringList names;
    QByteArray bytes;
    if (!ReadOwnRegularFile(OwnListPath(), bytes))
        return names;
    for (const QString& line : ReadAnsiLines(bytes))
        if (PendingPattern().match(line).hasMatch() && !names.contains(line))
            names << line;
    return names;
}

// An empty list leaves no file behind: a folder with nothing waiting is empty. What else stands under
// the list's name (a link, a pipe) reads as an empty list already, and is not the reporter's to remove.
bool WriteOwnReports(const QStringList& names)
{
    if (names.isEmpty())
        return RemoveOwnFile(OwnListPath(), OwnRegularFileAt(OwnListPath())) ||
               !OwnRegularFileAt(OwnListPath()).regular;
    return WriteAnsiLines(OwnListPath(), names);
}

bool RememberOwnReport(const QString& name)
{
    QStringList names = OwnReports();
    if (names.contains(name))
        return true;
    names << name;
    return WriteOwnReports(names);
}

void ForgetOwnReport(const QString& name)
{
    QStringList names = OwnReports();
    if (names.removeAll(name) > 0)
        WriteOwnReports(names);
}

// The path a report or capture named `name` is written to, its folder made first (a folder that
// cannot be made leaves the write to fail, as on a read-only data folder). Empty before the data
// folder is known: a folder of the file system's root is no place of ours.
QString ReportPath(const QString& name)
{
    if (G_DataPath.isEmpty())
        return {};
    Files::MakeFolder(ErrorReportFolder());
    return ErrorReportFolder() + u'/' + name;
}

// Sends one of the reporter's own files to the server's "Error/" under its own name. Once sent it
// leaves the disk and the list. One that could not go on the list is removed after the attempt
// whatever its outcome: nothing would ever tell it from a keeper's file again. Only the regular file
// written is ever sent or removed: a link put under its name since (a sync tool's) is left alone.
bool SendOwnReport(const QString& name, bool listed)
{
    const QString path = ErrorReportFolder() + u'/' + name;
    OwnFile read;
    const bool sent = UploadOwnFile(path, QStringLiteral("Error/") + name, &read);
    const bool tooLarge = !sent && UploadStatus() == kTooLargeStatus;
    QCoreApplication::processEvents();
    if (sent || !listed)
        RemoveOwnFile(path, read);
    if (sent && listed)
        ForgetOwnReport(name);
    // Refused for its size, it would be refused at every closing: it stops waiting, and the keeper
    // hears of it once. The file stays where it is, theirs to send another way or remove.
    if (tooLarge && listed) {
        ForgetOwnReport(name);
        MsgBoxLogged(
            QStringLiteral("Le rapport d'erreur ") + path +
                QStringLiteral(" est trop volumineux pour être reçu par le serveur : il ne sera plus "
                               "envoyé. Il reste sur ce PC, vous pouvez le supprimer."),
            vbExclamation, QString());
    }
    return sent;
}

// A report or capture just written: listed first, so that if it cannot leave now it waits for the
// next closing.
void SendNewReport(const QString& path)
{
    const QString name = PathText::FileName(path);
    SendOwnReport(name, RememberOwnReport(name));
}

// The window a failure closes: the failing window itself, never the launcher.
QWidget* FailingWindow(QWidget* window)
{
    return window ? window->window() : QApplication::activeWindow();
}

bool WindowCloses(QWidget* w)
{
    auto* reported = dynamic_cast<ReportedWindow*>(w);
    return w && !(reported && reported->StaysOpenAfterFailure());
}

void CloseFailingWindow(QWidget* w)
{
    if (!WindowCloses(w))
        return;
    auto* reported = dynamic_cast<ReportedWindow*>(w);
    if (auto* busy = dynamic_cast<BusyModeWindow*>(w))
        busy->EndBusyMode();
    if (reported) {
        reported->CloseAfterFailure();
    } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
        dialog->reject();
    } else {
        w->close();
    }
}

// The folder a file error concerns: that of the file the program was last about to read or write.
QString RefusingFolder()
{
    return G_ParFile.isEmpty() ? G_DataPath : PathText::AbsoluteFolderOf(G_ParFile);
}

// The notice of a file that could not be read or written. It names the folder that refused: the
// program's own folder only when that is the one, as the data folder and "MyFiles" are elsewhere.
// The program goes on; only the failing window closes.
QString FolderNotice(bool windowCloses)
{
    const QString program = PathText::Clean(ProgramFolder());
    const QString refusing = PathText::Clean(RefusingFolder());
    const bool inProgram =
        !program.isEmpty() && (refusing == program || refusing.startsWith(program + u'/'));
    const QString folder = PathText::Native(inProgram ? program : refusing);
    QString text;
    if (inProgram)
        text = QStringLiteral("Vous avez installé le logiciel dans le répertoire ") + folder + kLf;
    else
        text = QStringLiteral("Le répertoire ") + folder + QStringLiteral(" a refusé l'accès") +
               (G_ParFile.isEmpty() ? QString()
                                    : QStringLiteral(" au fichier ") + PathText::FileName(G_ParFile)) +
               u'.' + kLf;
    text += QStringLiteral("- soit ce répertoire est bloqué par une autre application : fermez les autres "
                           "applications qui pourraient utiliser ce répertoire;") +
            kLf;
    if (inProgram)
        text += QStringLiteral("- soit vous n'avez pas la permission d'accéder à ce répertoire : créez un "
                               "répertoire dédié, par exemple '") +
                kLf + QStringLiteral("/opt/pelvarion") + kLf + QStringLiteral("et déplacez-y ") + kLf + folder +
                QStringLiteral("/pelvarion");
    else
        text += QStringLiteral("- soit vous n'avez pas la permission d'accéder à ce répertoire : donnez-vous le "
                               "droit d'y lire et d'y écrire.");
    if (windowCloses)
        text += kLf + kLf + QStringLiteral("La fenêtre va se fermer.");
    return text;
}

} // namespace

// The keeper's own files live in the data folder itself, named as a phone or a camera names them
// (digits, ".jpg"): a report kept beside them could not be told from them. The reports an earlier
// version left there are left alone for the same reason.
QString ErrorReportFolder()
{
    return G_DataPath + QStringLiteral("/Error");
}

QString ErrorNumberText(int number)
{
    if (number < 0)
        return QStringLiteral("0x") + QString::number(quint32(number), 16).toUpper();
    return QString::number(number);
}

QString ErrorBaseMessage(const CurrentError& error, const QString& location)
{
    return QStringLiteral("Erreur ") + ErrorNumberText(error.number) + QStringLiteral(" (") +
           error.description + QStringLiteral(") de ") + error.source + kLf + QStringLiteral(" ligne ") +
           QString::number(error.line) + QStringLiteral(" procédure ") + location;
}

QString UserRecordPart()
{
    return RemoveAccentsE(G_UserID.trimmed());
}

QString ErrorRecordText(const CurrentError& error, const QString& location)
{
    QString place = location;
    place.replace(QStringLiteral(" dans "), QStringLiteral(":"));
    return UserRecordPart() + u':' + ErrorNumberText(error.number) + u':' + error.description + u':' +
           QString::number(error.line) + u':' + place;
}

int LastPlatformError()
{
    return PlatformErrorCode();
}
void SetLastPlatformError(int code)
{
    PlatformErrorCode() = code;
}

QString SysErrText(int code)
{
    QString text = qt_error_string(code);
    if (text.size() > 1 && text.endsWith(kCrLf))
        text.chop(2);
    return text;
}

void SetProgramEnd(std::function<void()> end)
{
    ProgramEnd() = std::move(end);
}

QString WriteErrorFile(const QString& record)
{
    G_TimeStamp = NowStamp();
    const QString path = ReportPath(ServerNames::ErrorReport(G_TimeStamp, G_UserID));

    QString text =
        G_Version + u':' + G_TimeStamp.left(6) + u':' + G_TimeStamp.right(6) + u':' + record + kCrLf;
    text += QStringLiteral("App.Path : ") + PathText::Native(ProgramFolder()) + kCrLf;
    text += QStringLiteral("DataPath : ") + G_DataPath + kCrLf;
    text += QStringLiteral("ParFile : ") + G_ParFile + kCrLf;
    if (LastPlatformError() != 0)
        text += QStringLiteral("Last DLL error : ") + QString::number(LastPlatformError()) +
                QStringLiteral(" : ") + SysErrText(LastPlatformError()) + kCrLf;
    // The log exists from start-up on; a missing one only leaves its part of the report empty, and so
    // does whatever else stands under its name (a link to someone's file, a pipe that would wait).
    if (QByteArray log; ReadOwnRegularFile(LogFilePath(), log))
        text += LogForReport(log);
    TraceFlush(text);
    if (path.isEmpty() || !Files::Write(path, ToAnsi(text)).Done())
        return {};
    SendNewReport(path);
    return path;
}

void ReportError(QWidget* window, const QString& location, int number, const QString& description, int line)
{
    CurrentError error;
    error.number = number;
    error.description = description;
    error.line = line;
    ReportError(window, location, error);
}

void ReportError(QWidget* window, const QString& location, int number, const QString& description,
                 SourceLine where)
{
    ReportError(window, location, number, description, int(where.line()));
}

void ReportError(QWidget* window, const QString& location, const CurrentError& error)
{
    if (error.number == 32755)
        return;
    // A fault shows at once, even while the keeper types: the window may close on it.
    const Typing::Urgent urgent;
    // A drawing or an upload may have left the busy pointer: the message must be answerable.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();

    const QString base = ErrorBaseMessage(error, location);
    const int n = error.number;
    if (n == 339 || n == 713) {
        MsgBoxLogged(
            base + kLf + QStringLiteral("Fichier manquant dans votre configuration Windows.") + kLf + kLf +
                QStringLiteral(
                    "Le programme va se terminer puis le mode d'emploi du logiciel va s'ouvrir :") +
                kLf +
                QStringLiteral("vous y trouverez la solution dans la section 'Si vous rencontrez une "
                               "erreur ...'") +
                kLf +
                QStringLiteral("Merci de lire attentivement le mode d'emploi avant d'utiliser les "
                               "logiciels !"),
            16, QString());
        ShellOpen(ServerRoot() + QStringLiteral("/Dudidure/PLVN/PLVN.php"));
        ProgramEnd()();
        return;
    }
    if (n >= 482 && n <= 484) {
        MsgBoxLogged(
            base + kLf + kLf +
                QStringLiteral("Il n'est pas possible d'imprimer sur l'imprimante par défaut du système."),
            16, QString());
        return;
    }
    if (n >= 70 && n <= 79)
        MsgBoxLogged(base + kLf + kLf + FolderNotice(WindowCloses(FailingWindow(window))), 48, QString());
    else
        MsgBoxLogged(
            QStringLiteral("Erreur fatale !") + kLf + base + kLf + kLf +
                QStringLiteral("Le rapport d'erreur et une capture de la fenêtre du logiciel vont être "
                               "envoyés sur le serveur."),
            16, QString());

    const QString record = ErrorRecordText(error, location);
    WriteErrorFile(record);

    QWidget* w = FailingWindow(window);
    if (!w)
        return;
    const QString caption = w->windowTitle();
    w->setWindowTitle(G_Version + u' ' + record);
    const QString capture = ReportPath(ServerNames::ErrorCapture(G_TimeStamp, G_UserID));
    if (!capture.isEmpty() && SaveCaptureJpeg(CaptureForm(w), capture).Done())
        SendNewReport(capture);
    // The record is for the capture only: the window's boxes, those its closing still raises and those
    // of its next opening, are titled with its caption, as the launcher's are for the rest of the run.
    w->setWindowTitle(caption);
    CloseFailingWindow(w);
}

QStringList PendingReportFiles()
{
    QStringList out;
    for (const QString& name : OwnReports())
        if (OwnRegularFileAt(ErrorReportFolder() + u'/' + name).regular)
            out << name;
    return out;
}

int ResendPendingReports()
{
    // A report the keeper removed by hand is no longer waited for.
    const QStringList waiting = PendingReportFiles();
    if (waiting != OwnReports())
        WriteOwnReports(waiting);
    int sent = 0;
    for (const QString& name : waiting) {
        if (SendOwnReport(name, true)) {
            ++sent;
            continue;
        }
        // A file the server answered and refused waits alone (one refused for its size no longer
        // waits): the others may still go. A server out of reach takes none of them: they all wait
        // for the next closing.
        if (!UploadAnswered())
            break;
    }
    return sent;
}
