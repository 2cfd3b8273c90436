// The window's data kept in the data folder while its tank's folder does not answer (a share away),
// the closing that keeps it, and its return into the tank once the folder answers again.

#include "LogBook.h"

#include "datafile.h"
#include "keptrecords.h"
#include "shell/files/KeptReasons.h"
#include "norms.h"

#include "shell/core/Globals.h"
#include "shell/files/LinkedWork.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/FolderWait.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "shell/tool/OwnFilesAside.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <cmath>
#include <optional>
#include <utility>

using namespace Logbook;

namespace {

QString Count(qsizetype n, const QString& one, const QString& many)
{
    return QString::number(n) + u' ' + (n > 1 ? many : one);
}

} // namespace

QString LogBook::KeepWindowDataFile(const QString& why, const QString& reason)
{
    const QByteArray bytes = DataFileBytes(WindowData());
    // A closing that fails again (the return's save refused, then the closing's) keeps what a kept file
    // of the tank holds already: that file is the one, not a copy of it.
    QString kept;
    for (const QString& name : KeptFilesComingBack(G_DataPath, TankNr->text())) {
        QByteArray there;
        if (Files::Read(G_DataPath + u'/' + name, there).Done() && there == bytes) {
            kept = G_DataPath + u'/' + name;
            break;
        }
    }
    if (kept.isEmpty()) {
        // Two keepings in one second (the session's request, then its end) each have a name: the next
        // second's, which still sorts after the earlier.
        const QDateTime now = ShellNow();
        for (int second = 0; second < 60 && kept.isEmpty(); ++second) {
            const QString path = G_DataPath + u'/' + KeptFileName(TankNr->text(), now.addSecs(second));
            if (!Files::StandsAsLink(path) && !Files::Exists(path))
                kept = path;
        }
        if (kept.isEmpty() || !WriteDataFile(kept, bytes).Done())
            return {};
        LogEntry(QStringLiteral("Log Book"), QString(),
                 DataFile + why + QStringLiteral(" : données de la fenêtre conservées dans ") + kept);
    } else {
        LogEntry(QStringLiteral("Log Book"), QString(),
                 DataFile + why + QStringLiteral(" : données de la fenêtre déjà conservées dans ") + kept);
    }
    NoteKeptReason(G_DataPath, PathText::FileName(kept), reason);
    keptBytes_ = bytes;
    DropSessionKept(kept);
    return kept;
}

QString LogBook::AwayReason() const
{
    const QString linked = LinkedTankPath();
    return TankNr->text() == QStringLiteral("0") || (!linked.isEmpty() && linked == DataFile)
               ? QStringLiteral("pendant que le fichier des relevés ne répondait pas")
               : QStringLiteral("pendant que son dossier ne répondait pas");
}

void LogBook::DropSessionKept(const QString& unless)
{
    const QString path = std::exchange(sessionKept_, {});
    const QByteArray bytes = std::exchange(sessionKeptBytes_, {});
    if (path.isEmpty() || path == unless)
        return;
    // Only as the request wrote it: a file something wrote into since is no longer the window's.
    QByteArray there;
    if (!Files::Read(path, there).Done() || there != bytes || !Files::Remove(path).Done())
        return;
    ForgetGoneKeptReasons(G_DataPath);
    LogEntry(QStringLiteral("Log Book"), QString(),
             path + QStringLiteral(" supprimé : la session a continué, et les données de la fenêtre qu'il "
                                   "conservait ont été enregistrées, écartées ou conservées à nouveau"));
}

void LogBook::KeepForSessionEnd()
{
    // Records nobody saved: kept aside, without a box nobody would answer; the next start names them.
    // What an earlier request of the session kept already is not kept twice, and what the tank's file
    // holds as the window shows it (a save that landed, its publishing still asking) is no loss.
    if (!IsLoaded() || !FileSave->isEnabled() || tankAway_)
        return;
    const QByteArray bytes = DataFileBytes(WindowData());
    if (bytes == keptBytes_)
        return;
    if (readStamp_.existed && ReadStamp::Of(bytes) == readStamp_) {
        // Back to what the file holds: an earlier request's file holds what the keeper undid since.
        DropSessionKept();
        return;
    }
    const QString kept = KeepWindowDataFile(QStringLiteral(" non enregistré à la fin de la session"),
                                            QStringLiteral("à la fin de la session, avant d'avoir été "
                                                           "enregistrés"));
    if (kept.isEmpty())
        return;
    NoteKeptUntold(kept);
    // The session may go on (a logout cancelled): the file goes once the window's data move on.
    sessionKept_ = kept;
    sessionKeptBytes_ = bytes;
}

void LogBook::KeepWhileSaving()
{
    if (readFailed_ || Records->count() < recordFloor_ || !Files::LiesAway(DataFile))
        return;
    const QByteArray bytes = DataFileBytes(WindowData());
    if (bytes == keptBytes_ || (readStamp_.existed && ReadStamp::Of(bytes) == readStamp_))
        return;
    // A kept file holds them already (the save that puts it back into the tank): it is its return's,
    // which removes it once it is in, not this save's.
    for (const QString& name : KeptFilesComingBack(G_DataPath, TankNr->text())) {
        QByteArray there;
        if (Files::Read(G_DataPath + u'/' + name, there).Done() && there == bytes)
            return;
    }
    const QString kept = KeepWindowDataFile(
        QStringLiteral(" en cours d'enregistrement"),
        QStringLiteral("parce que le logiciel s'est arrêté pendant qu'il les enregistrait"));
    if (kept.isEmpty())
        return;
    NoteKeptUntold(kept);
    sessionKept_ = kept;
    sessionKeptBytes_ = bytes;
}

bool LogBook::KeepWindowData(const QString& failure, const QString& reason, const QString& remedy)
{
    const QString kept = KeepWindowDataFile(
        failure.isEmpty() ? QStringLiteral(" ne répond pas") : QStringLiteral(" non enregistré"),
        failure.isEmpty()   ? AwayReason()
        : !reason.isEmpty() ? reason
                            : QStringLiteral("parce que leur enregistrement avait échoué"));
    const bool written = !kept.isEmpty();
    // A tank that did not answer is named as such; a save that failed otherwise says why first.
    QString head = failure;
    if (head.isEmpty()) {
        QString named = TankNamed();
        named[0] = named.at(0).toUpper();
        head = NotAnsweringText(named);
    } else {
        head += u'\n';
    }
    const QString then =
        failure.isEmpty()
            ? QStringLiteral("Elles reviendront d'elles-mêmes dans le bac à la prochaine ouverture du Log Book "
                             "où il répondra : vous n'avez rien à faire.")
        : remedy.isEmpty()
            ? QStringLiteral("Elles reviendront d'elles-mêmes dans le bac à la prochaine ouverture du Log Book "
                             "où son fichier pourra être enregistré.")
            : RemedyText(remedy, QStringLiteral("reviennent dans le bac"),
                         QStringLiteral("la prochaine ouverture du Log Book"));
    MsgBoxLogged(head + (written
                             ? QStringLiteral("Les données de la fenêtre, qui n'ont pas pu y être "
                                              "enregistrées, sont conservées dans ") +
                                   PathText::Native(kept) +
                                   QStringLiteral(".\n") + then
                             : QStringLiteral("Les données de la fenêtre n'ont pas pu y être enregistrées, "
                                              "ni conservées dans le dossier des données ") +
                                   PathText::Native(G_DataPath) + u'.'),
                 vbExclamation, windowTitle());
    return written;
}

bool LogBook::ClosingTankAnswers()
{
    const QString linked = LinkedTankPath();
    return linked.isEmpty() ||
           WaitForFolder(
               linked, TankNamed(),
               QStringLiteral("Les modifications seront enregistrées et le Log Book fermé dès qu'il "
                              "répondra."),
               windowTitle(), this);
}

bool LogBook::SaveOnClosing()
{
    // A share still away at the end of the wait cannot take the save: the data is kept in the data
    // folder instead, to come back by itself.
    if (!ClosingTankAnswers())
        return KeepWindowData();
    if (!windowGoing_)
        return FileSave_Click();
    // The window goes whatever the save does: one that fails keeps the data aside, told once.
    goingFailure_.clear();
    goingReason_.clear();
    goingRemedy_.clear();
    if (FileSave_Click())
        return true;
    return KeepWindowData(std::exchange(goingFailure_, {}), std::exchange(goingReason_, {}),
                          std::exchange(goingRemedy_, {}));
}

bool LogBook::QueryUnload()
{
    askedOnClosing_ = true;
    // A tank whose folder did not answer took no record: nothing could be saved there, and a
    // question whose "Oui" cannot work is not asked.
    if (!FileSave->isEnabled() || tankAway_)
        return true;
    if (MsgBoxLogged(QStringLiteral("Voulez-vous sauver les modifications ?"), vbYesNo + vbQuestion,
                     windowTitle()) != vbYes) {
        // The keeper lets the window's data go: what the session's request kept of them goes too.
        DropSessionKept();
        return true;
    }
    // A save that failed keeps the window open: closing it would lose the records.
    askedOnClosing_ = SaveOnClosing();
    return askedOnClosing_;
}

void LogBook::OnUnload()
{
    // Closed without its close box (the launcher closing its tools): the question is asked all the
    // same, so that the records typed since the last save are not lost without a word. The window
    // goes whatever the answer: a save that does not land keeps the data aside.
    if (!askedOnClosing_ && FileSave->isEnabled() && !tankAway_) {
        if (MsgBoxLogged(QStringLiteral("Voulez-vous sauver les modifications ?"), vbYesNo + vbQuestion,
                         windowTitle()) == vbYes) {
            windowGoing_ = true;
            SaveOnClosing();
            windowGoing_ = false;
        } else {
            DropSessionKept();
        }
    }
    askedOnClosing_ = false;
    // The copies a save kept for want of a lease go with the window, once nothing wrote into them.
    // Through a link they may lie on a share that went away since: a look there could hold the
    // closing for as long as it stays away, so they are left for the next start, which settles them
    // on a thread of its own.
    if (!DataFile.isEmpty() && !tankAway_ && LinkedTankPath().isEmpty())
        RemoveOwnCopiesOf(DataFile);
}

bool LogBook::TankCameBack(const QString& consequence, bool keepTyped)
{
    const QString linked = LinkedTankPath();
    if (linked.isEmpty() ||
        !WaitForFolder(
            linked, TankNamed(),
            QStringLiteral("Ses relevés seront lus dès qu'il répondra, puis votre demande sera faite."),
            windowTitle(), this)) {
        TellTankAway(consequence);
        return false;
    }
    // Read now, as at a switch to it; a share gone again in the meantime is told by the reading.
    ReadParams();
    if (!IsLoaded() || tankAway_)
        return false;
    // The history is built again, and the newest record shown, once the command is done with the
    // boxes as typed: building it selects that record.
    if (!keepTyped) {
        BuildHisto();
        if (Records->count() == 0)
            Records_Click();
    }
    FileSave->setEnabled(keptUnsaved_);
    return true;
}

void LogBook::TakeBackKept()
{
    if (readFailed_ || tankAway_)
        return;
    const QStringList names = KeptFilesComingBack(G_DataPath, TankNr->text());
    if (names.isEmpty())
        return;
    // The single-tank Log Book has no tank number to name.
    const bool single = TankNr->text() == QStringLiteral("0");
    const QString ofTank = single ? QString() : QStringLiteral(" du bac n°") + TankNr->text();
    const QString forTank = single ? QString() : QStringLiteral(" pour le bac n°") + TankNr->text();
    const QString dataFolder = PathText::Native(G_DataPath);
    QStringList codes;
    for (int i = 1; i <= kParams; ++i)
        codes << ParamCodes[size_t(i)];

    // Each file read whole; one that cannot be read, or that holds nothing a closing keeps (a note,
    // a picture under such a name), stays where it is and is named.
    QStringList read; // the files whose content comes back, oldest first
    QList<DataFileContent> contents;
    QStringList unreadable; // could not be read
    QStringList foreign;    // no record, no goal: not a file a closing wrote
    for (const QString& name : names) {
        const QString path = G_DataPath + u'/' + name;
        QByteArray bytes;
        if (!Files::Read(path, bytes).Done()) {
            LogEntry(QStringLiteral("Log Book"), QString(),
                     QStringLiteral("Lecture impossible de ") + path +
                         QStringLiteral(" : il reste dans le dossier des données"));
            unreadable << name;
            continue;
        }
        DataFileContent content = ParseDataFile(bytes);
        if (content.records.isEmpty() && !content.goal3 && !content.goal11 && !content.goal12 &&
            !content.goal13 && !content.tolerance && !content.userCode) {
            LogEntry(QStringLiteral("Log Book"), QString(),
                     path +
                         QStringLiteral(" ne contient aucun relevé : il reste dans le dossier des données"));
            foreign << name;
            continue;
        }
        read << name;
        contents << std::move(content);
    }

    // Why each was kept, as noted then (the note forgets a file once it leaves).
    QStringList reasons;
    for (const QString& name : std::as_const(read))
        reasons << KeptReason(G_DataPath, name);

    // The records: the later file's word for a moment wins over an earlier one's; the keeper chooses
    // only between the tank's record and that word.
    QList<QStringList> keptRecords;
    for (const DataFileContent& content : std::as_const(contents))
        keptRecords << content.records;
    const QStringList before = RecordLines();
    const KeptMerge merge =
        MergeKeptFiles(before, keptRecords, [&](const QString& held, const QString& other, int file) {
            const QStringList differences = RecordDifferences(held, other, codes);
            // The kept record is the keeper's later word: Enter takes it, and only a button drops it.
            const int answer = MsgBoxEx(
                vbQuestion | vbDefaultButton2, windowTitle(),
                QStringLiteral("Le relevé du ") + held.left(kDateWidth) + ofTank +
                    QStringLiteral(
                        " n'a pas les mêmes valeurs dans le bac et dans les relevés conservés à part (") +
                    read.value(file) + QStringLiteral(") :\n") + differences.join(u'\n') +
                    QStringLiteral("\n[B]Lequel garder ?[/B] L'autre sera écarté."),
                QStringLiteral("Garder celui du bac"), QStringLiteral("Prendre celui conservé"));
            return answer == 1 ? KeptChoice::Tank : answer == 2 ? KeptChoice::Kept : KeptChoice::Undecided;
        });

    // The goals, as the records: the latest kept value is the keeper's later word, and where it is not
    // the tank's the keeper chooses between the two, when a typed goal could hold it.
    QStringList goalsTaken, notTaken;
    QList<int> goalsUndecided; // the files (indices) whose goal the keeper left open
    int goalsDiscarded = 0;    // kept goals the keeper chose to drop for the tank's
    {
        struct GoalItem {
            QLineEdit* box;
            std::optional<QString> DataFileContent::*item;
            QString name;
        };
        // The tolerance after the salinity goal it is checked against.
        const GoalItem items[] = {
            {Goal[3], &DataFileContent::goal3, QStringLiteral("Objectif de salinité")},
            {ObjTol, &DataFileContent::tolerance, QStringLiteral("Tolérance de salinité")},
            {Goal[11], &DataFileContent::goal11, QStringLiteral("Objectif ") + ParamCodes[11].trimmed()},
            {Goal[12], &DataFileContent::goal12, QStringLiteral("Objectif ") + ParamCodes[12].trimmed()},
            {Goal[13], &DataFileContent::goal13, QStringLiteral("Objectif ") + ParamCodes[13].trimmed()},
        };
        for (const GoalItem& goal : items) {
            QList<std::optional<QString>> kept;
            for (const DataFileContent& content : std::as_const(contents))
                kept << content.*goal.item;
            const int file = LaterKeptValue(goal.box->text(), kept);
            if (file < 0)
                continue;
            const QString value = kept[file]->trimmed();
            const double number = TypedNumber(value);
            const bool fits = goal.box == Goal[3] ? SalinityGoalHolds(number) && number <= 1e6
                              : goal.box == ObjTol
                                  ? ToleranceHolds(number, TypedNumber(Goal[3]->text())) && number <= 1e6
                                  : value.isEmpty() || std::isfinite(number);
            const QString shown = goal.name + QStringLiteral(" : ") + value + QStringLiteral(" (") +
                                  goal.box->text() + QStringLiteral(" dans le bac)");
            if (!fits) {
                notTaken << goal.name + QStringLiteral(" « ") + value + QStringLiteral(" » de ") +
                                read[file] +
                                QStringLiteral(", qu'un objectif ne peut pas valoir : le bac garde ") +
                                goal.box->text();
                continue;
            }
            const int answer = MsgBoxEx(
                vbQuestion | vbDefaultButton2, windowTitle(),
                goal.name + ofTank + QStringLiteral(" : ") + goal.box->text() +
                    QStringLiteral(" dans le bac, ") + value +
                    QStringLiteral(" dans les relevés conservés à part (") + read[file] +
                    QStringLiteral(").\n[B]Laquelle garder ?[/B] L'autre sera écartée."),
                QStringLiteral("Garder celle du bac"), QStringLiteral("Prendre celle conservée"));
            if (answer != 1 && answer != 2 && !goalsUndecided.contains(file))
                goalsUndecided << file;
            if (answer == 1)
                ++goalsDiscarded;
            if (answer != 2)
                continue;
            goalsTaken << shown;
            const bool busy = Busy;
            Busy = true;
            goal.box->setText(value);
            Busy = busy;
        }
        // The column the keeper named in place of NO2 is not renamed by a return: its values would
        // change meaning.
        QList<std::optional<QString>> kept;
        for (const DataFileContent& content : std::as_const(contents))
            kept << content.userCode;
        const int file = LaterKeptValue(ParamCodes[11], kept);
        if (file >= 0)
            notTaken << QStringLiteral("le nom « ") + kept[file]->trimmed() +
                            QStringLiteral(" » de la colonne ") + ParamCodes[11].trimmed() +
                            QStringLiteral(", de ") + read[file] +
                            QStringLiteral(" : la colonne garde son nom ; renommez-la vous-même si vous le "
                                           "souhaitez");
    }

    // The lines that could not be read as records go into the tank's file as they stand, where they
    // stood, so that nothing of the kept file is lost; a line the tank keeps already is there.
    QStringList linesKept;
    {
        QHash<QString, int> held;
        for (const UnreadLine& line : std::as_const(DamagedLines))
            ++held[line.text];
        for (int f = 0; f < int(contents.size()); ++f) {
            QHash<QString, int> seen;
            for (const UnreadLine& line : std::as_const(contents[f].damagedLines)) {
                if (++seen[line.text] <= held.value(line.text))
                    continue;
                ++held[line.text];
                DamagedLines << line;
                linesKept << QStringLiteral("« ") + line.text.left(80) +
                                 (line.text.size() > 80 ? QStringLiteral("… »") : QStringLiteral(" »")) +
                                 QStringLiteral(" de ") + read[f];
            }
        }
    }

    bool saved = true;
    bool confirmed = true;
    // A save that fails tells why, and the return says the rest, in the same box.
    OneBoxForAll oneBox;
    if (merge.records != before || !goalsTaken.isEmpty() || !linesKept.isEmpty()) {
        SetRecords(merge.records);
        saved = SaveTank(&confirmed);
        keptUnsaved_ = !saved || !confirmed;
    }
    // A kept file leaves only once a save the disk confirmed holds all it brought.
    const bool safe = saved && confirmed;
    QStringList undecided, taken, notRemoved;
    for (int f = 0; f < int(read.size()); ++f)
        (merge.undecidedFiles.contains(f) || goalsUndecided.contains(f) ? undecided : taken) << read[f];
    if (safe) {
        for (const QString& name : std::as_const(taken)) {
            const QString path = G_DataPath + u'/' + name;
            if (Files::Remove(path).Done())
                LogEntry(QStringLiteral("Log Book"), QString(),
                         QStringLiteral("Relevés conservés à part revenus dans ") + DataFile +
                             QStringLiteral(" : ") + path + QStringLiteral(" supprimé"));
            else
                notRemoved << name;
        }
        for (const QString& name : std::as_const(notRemoved))
            taken.removeAll(name);
        ForgetGoneKeptReasons(G_DataPath);
    }

    QStringList what;
    if (merge.added > 0)
        what << Count(merge.added, QStringLiteral("relevé ajouté"), QStringLiteral("relevés ajoutés"));
    if (merge.replaced > 0)
        what << Count(merge.replaced, QStringLiteral("relevé remplacé à votre demande"),
                      QStringLiteral("relevés remplacés à votre demande"));
    if (!goalsTaken.isEmpty())
        what << Count(goalsTaken.size(), QStringLiteral("objectif repris"),
                      QStringLiteral("objectifs repris"));
    if (!linesKept.isEmpty())
        what << Count(linesKept.size(), QStringLiteral("ligne illisible conservée"),
                      QStringLiteral("lignes illisibles conservées"));
    const QString whatText = what.join(QStringLiteral(", "));
    // What the keeper chose to drop is said as dropped, never as found in the tank already.
    QStringList dropped;
    if (merge.discarded > 0)
        dropped << Count(merge.discarded, QStringLiteral("relevé conservé écarté à votre demande"),
                         QStringLiteral("relevés conservés écartés à votre demande"));
    if (goalsDiscarded > 0)
        dropped << Count(goalsDiscarded, QStringLiteral("objectif conservé écarté à votre demande"),
                         QStringLiteral("objectifs conservés écartés à votre demande"));
    const QString droppedText = dropped.join(QStringLiteral(", "));
    // Each line of what came back that the keeper must know of: the values taken, the lines kept as
    // they stood, the values not taken.
    QString details;
    for (const QString& goal : std::as_const(goalsTaken))
        details += u'\n' + goal + u'.';
    if (!linesKept.isEmpty())
        details +=
            QStringLiteral("\n") +
            (linesKept.size() > 1 ? QStringLiteral("Ces lignes, qui ne se lisent pas comme des relevés, "
                                                   "sont conservées telles quelles dans ")
                                  : QStringLiteral("Cette ligne, qui ne se lit pas comme un relevé, est "
                                                   "conservée telle quelle dans ")) +
            PathText::Native(DataFile) +
            (linesKept.size() > 1
                 ? QStringLiteral(
                       " ; corrigez-les dans ce fichier pour qu'elles comptent comme des relevés :\n")
                 : QStringLiteral(" ; corrigez-la dans ce fichier pour qu'elle compte comme un relevé :\n")) +
            linesKept.join(u'\n');
    for (const QString& value : std::as_const(notTaken))
        details += QStringLiteral("\nNon repris : ") + value + u'.';

    // Why they were kept, as noted then: one reason for all is said with them, several each with its
    // file; a file kept by an earlier version has none, and none is made up for it.
    QString because;
    {
        QStringList distinct = reasons;
        distinct.removeDuplicates();
        if (distinct.size() == 1 && !distinct.first().isEmpty()) {
            because = u' ' + distinct.first();
        } else {
            for (int f = 0; f < int(read.size()); ++f)
                if (!reasons[f].isEmpty())
                    details += u'\n' + read[f] + QStringLiteral(" a été conservé ") + reasons[f] + u'.';
        }
    }

    QString text;
    const QString keptFor = QStringLiteral("Les relevés conservés à part") + forTank + because;
    if (!safe) {
        text = keptFor + QStringLiteral(" (") + NamesText(read) +
               QStringLiteral(") sont revenus dans la fenêtre (") + whatText + QStringLiteral("), mais ") +
               (saved ? QStringLiteral("le disque n'a pas confirmé leur enregistrement")
                      : QStringLiteral("ils n'ont pas pu être enregistrés dans le bac")) +
               QStringLiteral(" : ces fichiers restent dans le dossier des données ") + dataFolder +
               QStringLiteral(" et reviendront à la prochaine ouverture. Enregistrez les données dès que "
                              "possible.") +
               details;
    } else {
        const QString& kept = keptFor;
        if (!what.isEmpty())
            text = kept + QStringLiteral(" sont revenus dans le bac et y sont enregistrés : ") + whatText +
                   QStringLiteral(", de ") + NamesText(read) + u'.' +
                   (dropped.isEmpty() ? QString()
                                      : u' ' + droppedText.left(1).toUpper() + droppedText.mid(1) +
                                            QStringLiteral(" : le bac garde ses valeurs."));
        else if (!dropped.isEmpty())
            text = kept + QStringLiteral(" (") + NamesText(read) + QStringLiteral(") : ") + droppedText +
                   QStringLiteral(" ; le bac garde ses valeurs.");
        else if (!taken.isEmpty())
            text = kept + QStringLiteral(" (") + NamesText(taken) +
                   QStringLiteral(") étaient déjà tous dans le bac.");
        if (!taken.isEmpty())
            text += u' ' + NamesText(taken) +
                    (taken.size() > 1 ? QStringLiteral(" sont supprimés") : QStringLiteral(" est supprimé")) +
                    QStringLiteral(" du dossier des données.");
        text += details;
    }
    QStringList stays;
    const auto stay = [&stays](const QStringList& files, const QString& whyOne, const QString& whyMany) {
        if (!files.isEmpty())
            stays << KeptStayText(files, whyOne, whyMany);
    };
    if (safe) {
        stay(undecided,
             QStringLiteral("une valeur qu'il donne autrement que le bac (un relevé de même date, un "
                            "objectif) n'a pas été tranchée. Il reviendra à la prochaine ouverture de ce "
                            "bac."),
             QStringLiteral("une valeur qu'ils donnent autrement que le bac (un relevé de même date, un "
                            "objectif) n'a pas été tranchée. Ils reviendront à la prochaine ouverture de ce "
                            "bac."));
        stay(notRemoved,
             QStringLiteral("tout ce qu'il contient est dans le bac, mais il n'a pas pu être supprimé."),
             QStringLiteral("tout ce qu'ils contiennent est dans le bac, mais ils n'ont pas pu être "
                            "supprimés."));
    }
    stay(unreadable, QStringLiteral("il n'a pas pu être lu. Il reviendra à la prochaine ouverture de ce bac."),
         QStringLiteral("ils n'ont pas pu être lus. Ils reviendront à la prochaine ouverture de ce bac."));
    stay(foreign,
         QStringLiteral("il ne contient ni relevé ni objectif du Log Book ; il est laissé tel quel, rien n'en a "
                        "été repris."),
         QStringLiteral("ils ne contiennent ni relevé ni objectif du Log Book ; ils sont laissés tels quels, "
                        "rien n'en a été repris."));
    if (!stays.isEmpty())
        text += QStringLiteral("\n") + stays.join(u'\n');
    // Nothing came back: the details and the files left stand alone.
    if (text.startsWith(u'\n'))
        text.remove(0, 1);
    if (!text.isEmpty())
        MsgBoxLogged(text, safe && notTaken.isEmpty() && stays.isEmpty() ? vbInformation : vbExclamation,
                     windowTitle());
}
