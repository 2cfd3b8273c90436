// The logbook's file: loading the tank's records, showing them, and saving them without losing one.

#include "LogBook.h"

#include "datafile.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"
#include "shell/core/UnreadLines.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/FolderWait.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/LinkedWork.h"
#include "shell/net/Transfers.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolTable.h"
#include "shell/files/Door.h"
#include "shell/files/FileSentences.h"
#include "shell/files/PathText.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>

using namespace Logbook;

namespace {

// What a save the tank's share did not take means for the keeper.
const QString kKeptInWindow = QStringLiteral("Rien n'y est enregistré : les données restent dans la fenêtre. "
                                             "Enregistrez-les quand il sera de nouveau accessible.");

} // namespace

// ---------------------------------------------------------------------------------------------
// Load, records and saving

void LogBook::AfterParameters()
{
    Form_Load();
}

void LogBook::ChooseTank()
{
    // A link there is the single-tank file wherever it leads, looked at only through the helper.
    const QString single = G_DataPath + QStringLiteral("/Log Book.par");
    if (Files::StandsAsLink(single) || Files::Exists(single)) {
        TankNr->setText(QStringLiteral("0"));
        return;
    }
    TankFolder = G_DataPath + QStringLiteral("/Log Book 1");
    // A link there is tank 1's folder wherever it leads: whether it answers is for the reading of the
    // tank to find out, once, and say.
    if (Files::StandsAsLink(TankFolder)) {
        TankNr->setText(QStringLiteral("1"));
        return;
    }
    Files::MakeFolder(TankFolder);
    if (PathFacts made; Files::Look(TankFolder, made).Done() && made.exists && made.kind == EntryKind::Folder) {
        TankNr->setText(QStringLiteral("1"));
        return;
    }
    // The data folder is the one that refuses, whatever the program's own folder: the keeper is told
    // so in one sentence (a data folder found read-only at the start was told already why).
    MsgBoxLogged(QStringLiteral("Le Log Book ne peut pas ouvrir le dossier de son bac (") +
                     PathText::FileName(TankFolder) + QStringLiteral(") dans le dossier des données ") +
                     PathText::Native(G_DataPath) + u'.',
                 vbExclamation, windowTitle());
    TankNr->clear();
}

void LogBook::Form_Load()
{
    SetNorms(35);
    ChooseTank();
    if (TankNr->text().isEmpty()) {
        // Without a folder for the tank nothing can be kept: the window does not stay open.
        G_SkipSave = true;
        UnloadForm();
        return;
    }
    if (!ReadTank())
        return;
    DrawLegend();
    HistoMode = 0;
    Records_Click();
    if (tankAway_)
        ShowEmptyTank();
    FileSave->setEnabled(keptUnsaved_);
}

// Reads the tank's file afresh (at loading, after a restore from the server): the tank slider on the
// tank, today's date in the entry, and the records and their chart built again from the start. False
// when reading the file closed the window.
bool LogBook::ReadTank()
{
    Busy = true;
    Tank->setValue(Tank->maximum() - int(TypedNumber(TankNr->text())));
    Param[0]->setText(DateText(ShellNow()));
    Busy = false;
    ReadParams();
    if (!IsLoaded())
        return false;
    BuildHisto();
    HistoFirst = 0;
    return true;
}

void LogBook::ReadParams()
{
    const QString user = LauncherUserName().trimmed();
    if (TankNr->text() != QStringLiteral("0")) {
        TankFolder = G_DataPath + QStringLiteral("/Log Book ") + TankNr->text();
        DataFile = TankFolder + QStringLiteral("/Data.par");
        PublishName = user + u'-' + TankNr->text();
    } else {
        TankFolder = G_DataPath;
        DataFile = G_DataPath + QStringLiteral("/Log Book.par");
        PublishName = user;
    }
    G_ParFile = DataFile;
    readFailed_ = false;
    tankAway_ = false;
    keptUnsaved_ = false;
    nowhereAgreed_.clear();
    DamagedLines.clear();
    recordFloor_ = 0;
    readStamp_ = ReadStamp::Absent();
    triedStamp_ = ReadStamp::Absent();
    if (!TankFolderAnswers({}, QStringLiteral("Ses relevés seront lus dès qu'il répondra."))) {
        // Its records stay where they are, neither read nor written over; another tank can be chosen.
        readFailed_ = true;
        tankAway_ = true;
        SetRecords({});
        return;
    }
    // On a share, read in a helper within the bound: its client may have answered the look from its
    // cache and hold the read.
    QByteArray bytes;
    if (const FileOutcome read = ReadBusy(DataFile, bytes); !read.Done()) {
        const bool away = read.Away();
        const bool missing = read.result == FileResult::Missing;
        // Its helper ended before it answered: the share is not blamed for it.
        const bool helperStopped = read.result == FileResult::HelperDied;
        // A loop of links, or more links than the system follows, is told as such, as a link whose
        // other side is not there.
        if (missing || (!away && !Files::LinkLeadsNowhere(DataFile).isEmpty())) {
            SetRecords({});
            // Through a link whose other side is not there, the tank is not new: its records are
            // elsewhere, and those kept aside for it wait for them.
            if (!TankLinkAgreed()) {
                readFailed_ = true;
                tankAway_ = true;
                return;
            }
            TakeBackKept();
            return;
        }
        // The tank's records stay where they are: nothing is written over a file that did not read.
        readFailed_ = true;
        SetRecords({});
        if (away) {
            tankAway_ = true;
            TellTankAway({}, helperStopped);
            return;
        }
        ReportError(this, QStringLiteral("ReadParams dans LogBook"), RunErrors::PathNotFound,
                    QStringLiteral("Lecture impossible de ") + DataFile);
        return;
    }
    readStamp_ = ReadStamp::Of(bytes);
    const DataFileContent content = ParseDataFile(bytes);
    // The goals as the file gives them, without the checks of typed goals that would mark the file
    // as changed; a goal no check would let through is put back to its design value.
    Busy = true;
    if (content.goal11)
        Goal[11]->setText(*content.goal11);
    if (content.goal12)
        Goal[12]->setText(*content.goal12);
    if (content.goal13)
        Goal[13]->setText(*content.goal13);
    if (content.goal3)
        Goal[3]->setText(*content.goal3);
    if (content.tolerance)
        ObjTol->setText(*content.tolerance);
    const double goal3 = TypedNumber(Goal[3]->text());
    if (!(goal3 > 0) || goal3 > 1e6)
        Goal[3]->setText(QStringLiteral("35"));
    const double tol = TypedNumber(ObjTol->text());
    if (!(tol >= TypedNumber(Goal[3]->text()) / 100) || tol > 1e6)
        ObjTol->setText(QStringLiteral("1.5"));
    for (int i : {11, 12, 13})
        if (!std::isfinite(TypedNumber(Goal[size_t(i)]->text())))
            Goal[size_t(i)]->setText(QString());
    Busy = false;
    if (content.userCode)
        xxxName->setText(*content.userCode);
    if (!xxxName->text().isEmpty()) {
        ParamCodes[11] = xxxName->text();
        Col[11]->setText(xxxName->text() + QStringLiteral(" [ppm]"));
    }
    DamagedLines = content.damagedLines;
    // Told once, as the file opens (the box goes to the journal); the lines go back where they stood
    // at every save.
    if (!DamagedLines.isEmpty())
        MsgBoxLogged(UnreadLinesText(DamagedLines.size(), DataFile), vbExclamation, windowTitle());
    SetRecords(content.records);
    recordFloor_ = content.records.size();
    Busy = true;
    if (!content.records.isEmpty())
        Param[0]->setText(content.records.last().left(kDateWidth));
    Busy = false;
    TakeBackKept();
}

QString LogBook::LinkedTankPath() const
{
    // The single-tank file's folder is the data folder itself. The data file is looked at only in a
    // folder of the data folder's own: through a linked folder, even a look at the link would wait.
    if (TankNr->text() != QStringLiteral("0") && Files::StandsAsLink(TankFolder))
        return TankFolder;
    if (!DataFile.isEmpty() && Files::StandsAsLink(DataFile))
        return DataFile;
    return {};
}

bool LogBook::TankFolderAnswers(const QString& consequence, const QString& then)
{
    // Only what is linked elsewhere may lie on a share; a tank's folder or file that stands in the
    // data folder answers as the data folder does.
    const QString linked = LinkedTankPath();
    if (linked.isEmpty())
        return true;
    const bool answers = WaitForFolder(linked, TankNamed(), then, windowTitle(), this);
    if (!answers)
        TellTankAway(consequence);
    return answers;
}

bool LogBook::TankTakesWrites()
{
    if (tankAway_)
        return TankCameBack({}, false);
    // Read when it answered, it went away since: what the window holds is kept there.
    return TankFolderAnswers(kKeptInWindow, QStringLiteral("Votre demande sera faite dès qu'il répondra."));
}

QString LogBook::TankNamed() const
{
    const QString linked = LinkedTankPath();
    const bool file = !linked.isEmpty() && linked == DataFile;
    return (file ? QStringLiteral("le fichier des relevés du bac n°")
                 : QStringLiteral("le dossier du bac n°")) +
           TankNr->text() + QStringLiteral(" (") + PathText::Native(file ? DataFile : TankFolder) +
           u')';
}

void LogBook::TellSaveNotWritten(const GuardedSave& saved)
{
    // The records stay in the window: the user can try again. A version another program
    // saved, kept before the save failed, is named all the same.
    const QString kept =
        saved.keptAs.isEmpty()
            ? QString()
            : QStringLiteral("\nLa version enregistrée par un autre programme est conservée sous ") +
                  saved.keptAs.join(QStringLiteral(", ")) + u'.';
    // A save that found the name empty already (an earlier one failed so) set nothing aside.
    const QString where =
        saved.outcome == GuardedSave::NotWritten
            ? QStringLiteral("l'ancien fichier n'a pas été modifié.")
        : saved.setAside.isEmpty()
            ? QStringLiteral(
                  "le fichier n'a pas pu reprendre son nom : le nouveau fichier sera mis en "
                  "place au prochain démarrage du logiciel.")
            : QStringLiteral("le fichier n'a pas pu reprendre son nom : la version précédente est "
                             "conservée sous ") +
                  saved.setAside +
                  QStringLiteral(" et le nouveau fichier sera mis en place au prochain démarrage du "
                                 "logiciel.");
    const QString failed = QStringLiteral("Impossible d'enregistrer le fichier ") + DataFile +
                           (saved.cause.isEmpty() ? QString() : u'\n' + saved.cause);
    QString whereGoing = where;
    whereGoing[0] = whereGoing.at(0).toUpper();
    // The return of what is then kept says why in a few words: the disk's own, when known.
    QString because = QStringLiteral("parce que leur enregistrement avait échoué");
    if (QString cause = saved.cause.trimmed(); !cause.isEmpty()) {
        if (cause.endsWith(u'.'))
            cause.chop(1);
        cause[0] = cause.at(0).toLower();
        because += QStringLiteral(" : ") + cause;
    }
    TellSaveFailed(failed + QStringLiteral("\nLes données restent dans la fenêtre ; ") + where + kept,
                   failed + u'\n' + whereGoing + kept, vbCritical, because, WriteRemedy(saved.written.error));
}

void LogBook::TellSaveFailed(const QString& staying, const QString& going, int icon, const QString& reason,
                             const QString& remedy)
{
    if (!windowGoing_) {
        MsgBoxLogged(staying, icon, windowTitle());
        return;
    }
    goingFailure_ = going;
    goingReason_ = reason;
    goingRemedy_ = remedy;
}

bool LogBook::TankLinkAgreed()
{
    const QString linked = LinkedTankPath();
    if (linked.isEmpty())
        return true;
    LinkEnd end = Files::LinkLeadsNowhere(linked);
    // A linked folder that stands but holds no records file may be the empty mount point of a NAS not
    // mounted: the tank is no more new there than through a link to nothing, and what is written there
    // would be hidden once the NAS mounts over it. Nothing tells that folder from a new tank's on a
    // share, so the keeper says which, before the first write.
    const bool empty = end.isEmpty() && linked == TankFolder && !readStamp_.existed;
    if (empty)
        end.place = Files::LinkLeadsTo(linked);
    if (end.isEmpty() || end.place == nowhereAgreed_)
        return true;
    QString named = TankNamed();
    named[0] = named.at(0).toUpper();
    const bool file = linked == DataFile;
    // Through a loop of links, or more links than the system follows, nothing can be made at all.
    if (!empty && end.why != LinkEnd::Why::Missing) {
        MsgBoxLogged(
            LinkLeadsNowhereText(named, end) +
                QStringLiteral("\n\nLes relevés conservés à part pour ce bac attendent que ce lien soit "
                               "corrigé."),
            vbExclamation, windowTitle());
        return false;
    }
    const int answer = MsgBoxLogged(
        empty ? named + QStringLiteral(" mène à ") + PathText::Native(end.place) +
                    QStringLiteral(
                        ", qui ne contient pas de fichier de relevés (Data.par). Si c'est l'emplacement "
                        "d'un disque ou d'un partage réseau qui n'est pas branché ou monté, ce qui y "
                        "serait enregistré irait sur le disque de ce PC, et serait caché dès que ce "
                        "disque ou ce partage serait de nouveau là.\n\n"
                        "Voulez-vous vraiment commencer à cet endroit un nouveau fichier de relevés pour "
                        "ce bac ?\n\nSi vous répondez Non, rien n'y est écrit, et les relevés conservés "
                        "à part pour ce bac attendent qu'il soit de nouveau accessible.")
              : LinkLeadsNowhereText(named, end) + u' ' + LandsHiddenText() +
                    QStringLiteral("\n\nVoulez-vous vraiment commencer à cet endroit un nouveau ") +
                    (file ? QStringLiteral("fichier de relevés ?") : QStringLiteral("dossier pour ce bac ?")) +
                    QStringLiteral(
                        "\n\nSi vous répondez Non, rien n'y est lu ni écrit, et les relevés conservés à part "
                        "pour ce bac attendent qu'il soit de nouveau accessible."),
        vbYesNo + vbQuestion + vbDefaultButton2, windowTitle());
    if (answer != vbYes)
        return false;
    nowhereAgreed_ = end.place;
    return true;
}

void LogBook::TellTankAway(const QString& consequence, bool helperStopped)
{
    // A save the window's going asked for: the closing keeps the data aside and tells it in one box.
    if (windowGoing_) {
        goingFailure_.clear();
        goingReason_.clear();
        goingRemedy_.clear();
        return;
    }
    const QString linked = LinkedTankPath();
    const bool file = !linked.isEmpty() && linked == DataFile;
    const QString then =
        consequence.isEmpty()
            ? QStringLiteral("Ses relevés restent où ils sont, sans être lus ni modifiés. Choisissez un "
                             "autre bac ou fermez le Log Book, puis revenez à ce bac ") +
                  (helperStopped ? QStringLiteral("pour les lire.")
                                 : QStringLiteral("quand ") +
                                       (file ? QStringLiteral("ce fichier") : QStringLiteral("son dossier")) +
                                       QStringLiteral(" sera de nouveau accessible."))
            : consequence;
    QString named = TankNamed();
    named[0] = named.at(0).toUpper();
    MsgBoxLogged(NotAnsweringText(named, helperStopped) + then, vbExclamation, windowTitle());
}

void LogBook::ShowEmptyTank()
{
    const bool saved = Busy;
    Busy = true;
    Records->clear();
    Param[0]->clear();
    for (int i = 1; i <= kParams; ++i) {
        Param[size_t(i)]->setText(kBlankValue);
        SetStoredLook(Param[size_t(i)]);
        shownValues_[size_t(i)] = kBlankValue;
    }
    Comment->clear();
    SetStoredLook(Comment);
    shownComment_.clear();
    for (QLineEdit* box : {MV, Rho, CaCO3[6], CaCO3[7], NO3PO4X})
        box->clear();
    Busy = saved;
    for (int i = 1; i <= 3; ++i)
        Graph[size_t(i)]->Clear(1, 1);
}

void LogBook::SetRecords(const QStringList& lines)
{
    const bool saved = Busy;
    Busy = true;
    Records->clear();
    Records->addItems(lines);
    Busy = saved;
}

QStringList LogBook::RecordLines() const
{
    QStringList lines;
    lines.reserve(Records->count());
    for (int i = 0; i < Records->count(); ++i)
        lines << Records->item(i)->text();
    return lines;
}

bool LogBook::Unsaved() const
{
    return FileSave->isEnabled();
}

void LogBook::SelectRecord(int row)
{
    if (Records->currentRow() != row)
        Records->setCurrentRow(row);
    else
        Records_Click();
}

void LogBook::Records_Click()
{
    if (Busy)
        return;
    Busy = true;
    RunReported(
        this, QStringLiteral("Records_Click dans LogBook"),
        [this] {
            BarSizeFrame->show();
            BarStyleFrame->show();
            HistoFrame->hide();
            Legend1->hide();
            Del->setEnabled(true);
            Add->setEnabled(false);
            Update->setEnabled(false);
            const int row = Records->currentRow();
            const QString line = row >= 0 && row < Records->count() ? Records->item(row)->text() : QString();
            Param[0]->setText(line.left(kDateWidth));
            for (int i = 1; i <= kParams; ++i) {
                // A field the record's line does not reach, or one holding no number, was not
                // measured: it shows empty, never as a measured 0. With no record selected the boxes
                // show 0, which nothing writes into a record.
                const std::optional<double> v = line.isEmpty() ? 0.0 : StoredValue(ValueField(line, i));
                Param[size_t(i)]->setText(v ? DecArrondi(*v, NormHigh(i)) : kBlankValue);
                SetStoredLook(Param[size_t(i)]);
                shownValues_[size_t(i)] = Param[size_t(i)]->text();
            }
            NO3PO4XDose();
            SetStoredLook(CaCO3[6]);
            SetStoredLook(CaCO3[7]);
            SetStoredLook(Rho);
            Comment->setPlainText(LineComment(line));
            shownComment_ = Comment->toPlainText();
            SetStoredLook(Comment);
            SetStoredLook(Param[0]);
            DrawBar();
        },
        [this] { Busy = false; });
    Busy = false;
}

bool LogBook::SaveTank(bool* confirmedOut)
{
    bool written = false;
    if (confirmedOut)
        *confirmedOut = false;
    Guarded(QStringLiteral("FileSave_Click"), [&] {
        CheckGoals();
        // On the local disk before anything of the save reaches the share.
        KeepWhileSaving();
        // A share away is named as such, never taken for records that could not be read.
        if (!TankTakesWrites())
            return;
        if (readFailed_) {
            const QString unread =
                QStringLiteral("Les données de ce bac n'ont pas pu être lues : elles ne sont "
                               "pas enregistrées, pour ne pas effacer le fichier ") +
                DataFile;
            TellSaveFailed(unread, unread + u'.', vbExclamation,
                           QStringLiteral("parce que les relevés du bac n'avaient pas pu être lus"));
            return;
        }
        if (Records->count() < recordFloor_) {
            // Fewer records than were read and none deleted: something went wrong in the window,
            // and the file still holds them all. It is not written over.
            LogEntry(QStringLiteral("Log Book"), QString(),
                     DataFile + QStringLiteral(" : ") + QString::number(Records->count()) +
                         QStringLiteral(" relevé(s) à enregistrer pour ") + QString::number(recordFloor_) +
                         QStringLiteral(" lu(s) : enregistrement refusé"));
            const QString fewer = QStringLiteral("La liste ne contient que ") +
                                  QString::number(Records->count()) +
                                  QStringLiteral(" relevé(s) alors que ") + QString::number(recordFloor_) +
                                  QStringLiteral(" ont été lus et aucun n'a été supprimé : le fichier ") +
                                  DataFile + QStringLiteral(" n'est pas modifié, pour ne rien perdre.");
            TellSaveFailed(
                fewer, fewer, vbCritical,
                QStringLiteral("parce que la liste comptait moins de relevés que le fichier du bac"));
            return;
        }
        // The tank's link may have lost its other side since it was read (the NAS unmounted).
        if (!TankLinkAgreed())
            return;
        const DataFileOutput out = WindowData();
        G_ParFile = DataFile;
        // A share that answered the look from its cache may hold the folder's making and the write:
        // each runs in a helper within the bound, and a share that does not answer is told as away.
        // A tank's folder whose link led to nothing is made where it leads, as the keeper agreed.
        const QString folder = !nowhereAgreed_.isEmpty() && LinkedTankPath() == TankFolder
                                   ? nowhereAgreed_
                                   : PathText::AbsoluteFolderOf(DataFile);
        if (const FileOutcome made = Files::MakeFolder(folder); !made.Done() && made.Away()) {
            // Its helper stopped while the share answered: the save failed, and the share is not
            // blamed for it.
            if (made.result == FileResult::HelperDied) {
                GuardedSave stopped;
                stopped.cause = WriteFailureCause(ECHILD);
                TellSaveNotWritten(stopped);
                return;
            }
            TellTankAway(kKeptInWindow);
            return;
        }
        // Another program (or a copy of this one on another computer) may have written the file since
        // the window read it: its version is kept aside, never written over without a word. What
        // stands under the name at the very instant the new file takes it is what is kept.
        const QByteArray bytes = DataFileBytes(out);
        GuardedSave saved = SaveDataFile(DataFile, bytes, readStamp_, triedStamp_);
        // A save not known to have landed may have all the same: its helper ended after the new file
        // took its name but before it answered. What the file holds now says (a share still holding
        // the write answers no look now, and nothing more is known).
        if (saved.outcome == GuardedSave::NotWritten) {
            QByteArray now;
            if (Files::Read(DataFile, now).Done() && now == bytes) {
                LogEntry(QStringLiteral("Log Book"), QString(),
                         DataFile +
                             QStringLiteral(" : l'enregistrement annoncé comme non fait a bien eu lieu"));
                saved.outcome = GuardedSave::NotConfirmed;
            } else {
                triedStamp_ = ReadStamp::Of(bytes);
            }
        }
        if (saved.outcome == GuardedSave::OtherNotKept) {
            const QString other =
                QStringLiteral("Le fichier ") + DataFile +
                QStringLiteral(" a été modifié par un autre programme depuis son ouverture et "
                               "cette version n'a pas pu être conservée à part : ");
            TellSaveFailed(other +
                               QStringLiteral("vos relevés restent dans la fenêtre et le fichier n'est pas "
                                              "modifié."),
                           other + QStringLiteral("le fichier n'est pas modifié."), vbCritical,
                           QStringLiteral("parce qu'une autre version du fichier du bac n'avait pas pu être "
                                          "conservée à part"));
            return;
        }
        if (saved.outcome == GuardedSave::NotWritten && saved.written.ShareAway()) {
            TellTankAway(kKeptInWindow);
            return;
        }
        if (saved.outcome == GuardedSave::NotWritten || saved.outcome == GuardedSave::NameEmpty) {
            TellSaveNotWritten(saved);
            return;
        }
        // Not confirmed on the disk, the file in place is the window's all the same: it is what the
        // next save replaces as its own, never as another program's version.
        written = true;
        readStamp_ = ReadStamp::Of(bytes);
        triedStamp_ = ReadStamp::Absent();
        // The tank holds the window's data now: what the session's request kept of them is no more.
        DropSessionKept();
        DamagedLines = PlaceUnreadLines(out.records, DamagedLines);
        recordFloor_ = Records->count();
        const bool confirmed = saved.outcome == GuardedSave::Saved;
        if (confirmedOut)
            *confirmedOut = confirmed;
        if (!confirmed)
            MsgBoxLogged(QStringLiteral("Le fichier ") + DataFile +
                             QStringLiteral(" a été enregistré, mais le disque n'a pas confirmé l'écriture : "
                                            "en cas de coupure de courant, l'ancienne version pourrait "
                                            "revenir.\nVérifiez le disque, puis enregistrez à nouveau."),
                         vbExclamation, windowTitle());
        if (!saved.keptAs.isEmpty())
            MsgBoxLogged(
                QStringLiteral("Le fichier ") + DataFile +
                    QStringLiteral(" avait été modifié par un autre programme depuis son ouverture : "
                                   "cette autre version est conservée sous ") +
                    saved.keptAs.join(QStringLiteral(", ")) +
                    QStringLiteral(" et vos relevés sont enregistrés."),
                vbExclamation, windowTitle());
    });
    return written;
}

bool LogBook::FileSave_Click()
{
    bool written = false;
    bool confirmed = false;
    Guarded(QStringLiteral("FileSave_Click"), [&] {
        written = SaveTank(&confirmed);
        if (!written)
            return;
        int measured = 0;
        for (int i = 1; i <= kParams; ++i)
            if (LastValue(i) != MissingValue)
                ++measured;
        // Published under the keeper's identifier only: without one it would be another keeper's file.
        if (measured > 0 && KeeperIdentified(windowTitle())) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            SetWaitMessage(QStringLiteral("Transfert des images sur le serveur\r\nmerci de patienter ..."));
            HistoFrame->hide();
            Legend1->hide();
            hostingAway_ = false;
            HostOne();
            const QString name = ServerName();
            if (!UploadFile(DataFile, QStringLiteral("LogBooks/") + name + QStringLiteral(".par"))) {
                UnloadWait();
                QApplication::restoreOverrideCursor();
                MsgBoxLogged(QStringLiteral("Impossible de sauver les paramètres sur le serveur \r\n") +
                                 G_UploadResult,
                             vbExclamation, windowTitle());
            } else {
                const QString folder = ServerRoot() + QStringLiteral("/Dudidure/PLVN/LogBooks/");
                const QString report =
                    QStringLiteral(
                        "Les données et graphiques ont été sauvés sur le serveur.\n\nLe presse-papier "
                        "contient le lien vers le fichier des paramètres\n") +
                    folder + name +
                    QStringLiteral(
                        "\n\npour les graphiques à barres il faut ajouter\n.1.jpg pour la petite "
                        "barre\n.2.jpg pour le petit graphique\n.Bar.jpg pour le grand graphique.");
                QString fullReport = report;
                if (Records->count() > 1 &&
                    MsgBoxLogged(QStringLiteral("Voulez-vous sauver les histogrammes ?"),
                                 vbYesNo + vbQuestion, windowTitle()) == vbYes) {
                    fullReport += HistoryImagesReport(HostAll_Click());
                }
                QGuiApplication::clipboard()->clear();
                QGuiApplication::clipboard()->setText(folder + name + QStringLiteral(".par"));
                UnloadWait();
                QApplication::restoreOverrideCursor();
                MsgBoxLogged(fullReport, vbInformation, windowTitle());
            }
        }
        // A save the disk did not confirm can be made again.
        FileSave->setEnabled(!confirmed);
    });
    return written;
}

DataFileOutput LogBook::WindowData() const
{
    DataFileOutput out;
    out.goal11 = Goal[11]->text();
    out.goal12 = Goal[12]->text();
    out.goal13 = Goal[13]->text();
    out.goal3 = Goal[3]->text();
    out.tolerance = ObjTol->text();
    for (int i = 1; i <= kParams; ++i)
        out.codes[size_t(i)] = ParamCodes[size_t(i)];
    out.records = RecordLines();
    out.damagedLines = DamagedLines;
    return out;
}

void LogBook::DataStyle_Click(int)
{
    DrawBar();
}

void LogBook::GraphSize_Click(int index)
{
    const bool large = index == 1;
    Graph[1]->setVisible(large);
    Graph[2]->setVisible(!large);
    Graph[3]->setVisible(!large);
    Legend0->setVisible(!large);
}

QString LogBook::AskNewCode(const QString& old)
{
    QDialog dialog(this);
    dialog.setWindowTitle(windowTitle());
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(
        QStringLiteral("Nouveau nom de la colonne ") + old + QStringLiteral(" (3 caractères)"), &dialog);
    auto* box = new QLineEdit(&dialog);
    box->setObjectName(QStringLiteral("xxxName"));
    box->setMaxLength(3);
    box->setAlignment(Qt::AlignCenter);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 0));
    box->setPalette(p);
    layout->addWidget(text);
    layout->addWidget(box);
    QObject::connect(box, &QLineEdit::textChanged, &dialog, [&dialog, box] {
        if (box->text().size() >= 3)
            dialog.accept();
    });
    DialogCall call;
    call.kind = DialogKind::Modal;
    call.name = QStringLiteral("NomParametre");
    call.title = dialog.windowTitle();
    call.text = text->text();
    call.window = &dialog;
    RunDialog(call, [&]() -> QVariant { return dialog.exec(); });
    QString code = box->text().left(3);
    bool clean = code.size() == 3;
    for (QChar c : code)
        if (c.category() == QChar::Other_Control || c == u'¶' || !IsAnsiEncodable(QString(c)))
            clean = false;
    return dialog.result() == QDialog::Accepted && clean ? code : QString();
}

void LogBook::Col_MouseDown(int index, Qt::MouseButton button)
{
    if (index != 11 || button != Qt::RightButton) {
        DrawHisto(index, false);
        return;
    }
    Guarded(QStringLiteral("Col_MouseDown"), [&] {
        const QString old = xxxName->text().isEmpty() ? ParamCodes[11] : xxxName->text();
        const int answer =
            MsgBoxEx(vbQuestion, windowTitle(),
                     QStringLiteral("Vous pouvez remplacer la colonne ") + old +
                         QStringLiteral(
                             " par un paramètre de votre choix, vous pourrez choisir le nom de ce paramètre "
                             "(3 caractères) dans la case jaune qui va apparaître.[B]Attention : les données "
                             "que vous avez enregistrées dans la colonne ") +
                         old + QStringLiteral(" seront perdues ![/B]\nVoulez-vous remplacer ") + old +
                         QStringLiteral(" par autre chose ?"),
                     QStringLiteral("Oui"), QStringLiteral("Non"));
        if (answer == 1) {
            const QString code = AskNewCode(old);
            if (!code.isEmpty() && MsgBoxLogged(QStringLiteral("Voulez-vous remplacer ") + old +
                                                    QStringLiteral(" par ") + code + QStringLiteral(" ?"),
                                                vbYesNo + vbQuestion, windowTitle()) == vbYes) {
                xxxName->setText(code);
                for (int r = 0; r < Records->count(); ++r) {
                    QString line = Records->item(r)->text();
                    if (line.size() < ValueColumn(12) - 1)
                        line = line.leftJustified(ValueColumn(12) - 1, u' ');
                    line.replace(ValueColumn(11) - 1, kValueWidth, kBlankValue);
                    Records->item(r)->setText(line);
                }
                FileSave->setEnabled(true);
            } else {
                xxxName->setText(old);
            }
            xxxName->hide();
        }
        if (!xxxName->text().isEmpty()) {
            ParamCodes[11] = xxxName->text();
            Col[11]->setText(xxxName->text() + QStringLiteral(" [ppm]"));
        }
    });
}
