// The window's data kept in the data folder while its tank's folder does not answer (a share away),
// the closing that keeps it, and its return into the tank once the folder answers again.

#include "LogBook.h"

#include "datafile.h"
#include "keptrecords.h"

#include "shell/core/AtomicWrite.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/FolderWait.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/OwnFilesAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <utility>

using namespace Logbook;

namespace {

QString Count(int n, const QString& one, const QString& many)
{
    return QString::number(n) + u' ' + (n > 1 ? many : one);
}

QString NamesText(const QStringList& names)
{
    if (names.size() <= 1)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" et ") + names.last();
}

} // namespace

QString LogBook::KeepWindowDataFile(const QString& why)
{
    const QString kept = G_DataPath + u'/' + KeptFileName(TankNr->text(), ShellNow());
    const QByteArray bytes = DataFileBytes(WindowData());
    if (QFileInfo::exists(kept) || !WriteDataFile(kept, bytes))
        return {};
    keptBytes_ = bytes;
    LogEntry(QStringLiteral("Log Book"), QString(),
             DataFile + why + QStringLiteral(" : données de la fenêtre conservées dans ") + kept);
    return kept;
}

void LogBook::KeepForSessionEnd()
{
    // Records nobody saved: kept aside, without a box nobody would answer; the next start names them.
    // What an earlier request of the session kept already is not kept twice.
    if (!IsLoaded() || !FileSave->isEnabled() || tankAway_ || DataFileBytes(WindowData()) == keptBytes_)
        return;
    const QString kept = KeepWindowDataFile(QStringLiteral(" non enregistré à la fin de la session"));
    if (!kept.isEmpty())
        NoteKeptUntold(kept);
}

bool LogBook::KeepWindowData(const QString& failure)
{
    const QString kept = KeepWindowDataFile(failure.isEmpty() ? QStringLiteral(" ne répond pas")
                                                              : QStringLiteral(" non enregistré"));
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
    const QString then = failure.isEmpty()
                             ? QStringLiteral("à la prochaine ouverture du Log Book où il répondra : vous "
                                              "n'avez rien à faire.")
                             : QStringLiteral("à la prochaine ouverture du Log Book où son fichier pourra "
                                              "être enregistré.");
    MsgBoxLogged(head + (written
                             ? QStringLiteral("Les données de la fenêtre, qui n'ont pas pu y être "
                                              "enregistrées, sont conservées dans ") +
                                   QDir::toNativeSeparators(kept) +
                                   QStringLiteral(".\nElles reviendront d'elles-mêmes dans le bac ") + then
                             : QStringLiteral("Les données de la fenêtre n'ont pas pu y être enregistrées, "
                                              "ni conservées dans le dossier des données ") +
                                   QDir::toNativeSeparators(G_DataPath) + u'.'),
                 vbExclamation, windowTitle());
    return written;
}

bool LogBook::ClosingTankAnswers()
{
    const QString linked = LinkedTankPath();
    return linked.isEmpty() ||
           WaitForFolder(linked, TankNamed(),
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
    if (FileSave_Click())
        return true;
    return KeepWindowData(std::exchange(goingFailure_, {}));
}

bool LogBook::QueryUnload()
{
    askedOnClosing_ = true;
    // A tank whose folder did not answer took no record: nothing could be saved there, and a
    // question whose "Oui" cannot work is not asked.
    if (!FileSave->isEnabled() || tankAway_)
        return true;
    if (MsgBoxLogged(QStringLiteral("Voulez-vous sauver les modifications ?"), vbYesNo + vbQuestion,
                     windowTitle()) != vbYes)
        return true;
    // A save that failed keeps the window open: closing it would lose the records.
    askedOnClosing_ = SaveOnClosing();
    return askedOnClosing_;
}

void LogBook::OnUnload()
{
    // Closed without its close box (the launcher closing its tools): the question is asked all the
    // same, so that the records typed since the last save are not lost without a word. The window
    // goes whatever the answer: a save that does not land keeps the data aside.
    if (!askedOnClosing_ && FileSave->isEnabled() && !tankAway_ &&
        MsgBoxLogged(QStringLiteral("Voulez-vous sauver les modifications ?"), vbYesNo + vbQuestion,
                     windowTitle()) == vbYes) {
        windowGoing_ = true;
        SaveOnClosing();
        windowGoing_ = false;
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
        !WaitForFolder(linked, TankNamed(),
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
    const QStringList names = KeptFileNames(G_DataPath, TankNr->text());
    if (names.isEmpty())
        return;
    const QString tank = QStringLiteral("bac n°") + TankNr->text();
    QStringList codes;
    for (int i = 1; i <= kParams; ++i)
        codes << ParamCodes[size_t(i)];
    QStringList records = RecordLines();
    const QStringList before = records;
    QStringList taken;    // whose every record the tank now holds, or the keeper set aside
    QStringList left;     // kept for the next time (a choice left open, a file that did not read)
    int added = 0, replaced = 0;
    for (const QString& name : names) {
        QFile file(G_DataPath + u'/' + name);
        if (!file.open(QIODevice::ReadOnly)) {
            LogEntry(QStringLiteral("Log Book"), QString(),
                     QStringLiteral("Lecture impossible de ") + file.fileName() +
                         QStringLiteral(" : il reste dans le dossier des données"));
            left << name;
            continue;
        }
        const DataFileContent kept = ParseDataFile(file.readAll());
        file.close();
        const KeptMerge merge = MergeKept(records, kept.records, [&](const QString& held, const QString& other) {
            const QStringList differences = RecordDifferences(held, other, codes);
            // Lines that differ only where the keeper sees nothing (a derived field) are one record.
            if (differences.isEmpty())
                return KeptChoice::Tank;
            const int answer = MsgBoxEx(
                vbQuestion, windowTitle(),
                QStringLiteral("Le relevé du ") + held.left(kDateWidth) + QStringLiteral(" du ") + tank +
                    QStringLiteral(" n'a pas les mêmes valeurs dans le bac et dans les relevés conservés à "
                                   "part (") +
                    name + QStringLiteral(") :\n") + differences.join(u'\n') +
                    QStringLiteral("\n[B]Lequel garder ?[/B] L'autre sera écarté."),
                QStringLiteral("Garder celui du bac"), QStringLiteral("Prendre celui conservé"));
            return answer == 1 ? KeptChoice::Tank : answer == 2 ? KeptChoice::Kept : KeptChoice::Undecided;
        });
        records = merge.records;
        added += merge.added;
        replaced += merge.replaced;
        (merge.undecided > 0 ? left : taken) << name;
    }
    bool saved = true;
    bool confirmed = true;
    if (records != before) {
        const bool busy = Busy;
        Busy = true;
        SetRecords(records);
        Busy = busy;
        saved = SaveTank(&confirmed);
        keptUnsaved_ = !saved || !confirmed;
    }
    // A kept file leaves only once a save the disk confirmed holds what it brought.
    const bool safe = saved && confirmed;
    if (safe)
        for (const QString& name : taken) {
            const QString path = G_DataPath + u'/' + name;
            if (QFile::remove(path))
                LogEntry(QStringLiteral("Log Book"), QString(),
                         QStringLiteral("Relevés conservés à part revenus dans ") + DataFile +
                             QStringLiteral(" : ") + path + QStringLiteral(" supprimé"));
            else
                left << name;
        }
    else
        left = names;
    for (const QString& name : left)
        taken.removeAll(name);

    QString text;
    const QString what =
        added + replaced == 0
            ? QString()
            : (added > 0 ? Count(added, QStringLiteral("relevé ajouté"), QStringLiteral("relevés ajoutés")) : QString()) +
                  (added > 0 && replaced > 0 ? QStringLiteral(", ") : QString()) +
                  (replaced > 0 ? Count(replaced, QStringLiteral("relevé remplacé à votre demande"),
                                        QStringLiteral("relevés remplacés à votre demande"))
                                : QString());
    if (!safe) {
        text = QStringLiteral("Les relevés conservés à part pour le ") + tank + QStringLiteral(" (") +
               NamesText(names) + QStringLiteral(") sont revenus dans la fenêtre (") + what +
               QStringLiteral("), mais ") +
               (saved ? QStringLiteral("le disque n'a pas confirmé leur enregistrement")
                      : QStringLiteral("ils n'ont pas pu être enregistrés dans le bac")) +
               QStringLiteral(" : ces fichiers restent dans le dossier des données ") +
               QDir::toNativeSeparators(G_DataPath) +
               QStringLiteral(" et reviendront à la prochaine ouverture. Enregistrez les données dès que "
                              "possible.");
    } else {
        const QString kept = QStringLiteral("Les relevés conservés à part pour le ") + tank +
                             QStringLiteral(" pendant que son dossier ne répondait pas");
        if (!what.isEmpty())
            text = kept + QStringLiteral(" sont revenus dans le bac et y sont enregistrés : ") + what +
                   QStringLiteral(", de ") + NamesText(names) + u'.';
        else if (!taken.isEmpty())
            text = kept + QStringLiteral(" (") + NamesText(taken) + QStringLiteral(") étaient déjà tous dans le bac.");
        if (!taken.isEmpty())
            text += u' ' + NamesText(taken) +
                    (taken.size() > 1 ? QStringLiteral(" sont supprimés") : QStringLiteral(" est supprimé")) +
                    QStringLiteral(" du dossier des données.");
        if (!left.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + NamesText(left) +
                    (left.size() > 1 ? QStringLiteral(" restent") : QStringLiteral(" reste")) +
                    QStringLiteral(" dans le dossier des données ") + QDir::toNativeSeparators(G_DataPath) +
                    QStringLiteral(" : un relevé de même date qui y a d'autres valeurs que dans le bac n'a "
                                   "pas été tranché, ou le fichier n'a pas pu être lu ou supprimé. Il reviendra "
                                   "à la prochaine ouverture de ce bac.");
    }
    MsgBoxLogged(text, vbInformation, windowTitle());
}
