// One logbook per tank: the tank arrow, the tank folders and the conversion of a single-tank file.

#include "LogBook.h"

#include "datafile.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/files/Door.h"
#include "shell/net/Transfers.h"
#include "shell/tool/ToolTable.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>

using namespace Logbook;

// ---------------------------------------------------------------------------------------------
// Tanks

void TankScrollBar::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // A sideways wheel does not move an upright bar.
    if (std::abs(delta.x()) > std::abs(delta.y()) || delta.y() == 0) {
        event->ignore();
        return;
    }
    const int travel = event->inverted() ? -delta.y() : delta.y();
    if ((travel > 0) != (wheelTravel_ > 0))
        wheelTravel_ = 0;
    wheelTravel_ += travel;
    event->accept();
    // Each whole notch is a press on an arrow: the upward roll is the upper arrow, towards the higher
    // tanks. A step that finds the bar at its end does nothing, as the arrow does.
    while (std::abs(wheelTravel_) >= QWheelEvent::DefaultDeltasPerStep) {
        const bool up = wheelTravel_ > 0;
        wheelTravel_ -= up ? QWheelEvent::DefaultDeltasPerStep : -QWheelEvent::DefaultDeltasPerStep;
        triggerAction(up ? SliderSingleStepSub : SliderSingleStepAdd);
    }
}

void LogBook::TankMoved(bool byUser)
{
    if (Busy)
        return;
    if (!byUser || tankChanging_) {
        Tank_Change();
        return;
    }
    // A press on the arrow: the switch opens boxes, so it runs once the press is over, and the press
    // does not repeat under them. A further step while it waits is no second switch.
    Tank->StopRepeat();
    if (tankQueued_) {
        Busy = true;
        Tank->setValue(tankPosition_);
        Busy = false;
        return;
    }
    tankQueued_ = true;
    tankPosition_ = Tank->value();
    QTimer::singleShot(0, this, [this] {
        tankQueued_ = false;
        if (IsLoaded())
            Tank_Change();
    });
}

void LogBook::Tank_Change()
{
    if (Busy)
        return;
    if (tankChanging_) {
        // The switch under way is the only one: a step while its boxes are open is put back.
        Tank->StopRepeat();
        Busy = true;
        Tank->setValue(tankPosition_);
        Busy = false;
        return;
    }
    tankChanging_ = true;
    tankPosition_ = Tank->value();
    // The records shown, taken before any box opens: they are what the conversion writes to tank 1.
    const QStringList recordsShown = RecordLines();
    const QList<UnreadLine> damagedShown = DamagedLines;
    Guarded(QStringLiteral("Tank_Change"), [&] {
        const int tankZero = Tank->maximum();
        auto putBack = [this](int position) {
            tankPosition_ = position;
            Busy = true;
            Tank->setValue(position);
            Busy = false;
        };
        const int current = int(TypedNumber(TankNr->text()));
        // Tank 0 is never chosen: the arrow bounces back to the tank shown, however far it was moved.
        if (Tank->value() == tankZero) {
            putBack(tankZero - current);
            return;
        }
        bool there = false; // the folder of the tank now shown
        // A tank away took no record: nothing could be saved there, so nothing is asked.
        if (FileSave->isEnabled() && !tankAway_) {
            if (MsgBoxLogged(QStringLiteral("Voulez-vous sauver les modifications avant de changer de bac ?"),
                             vbYesNo + vbQuestion, windowTitle()) == vbYes) {
                // A save that failed keeps the window on its tank: leaving would lose the records.
                if (!FileSave_Click()) {
                    putBack(tankZero - current);
                    return;
                }
            } else {
                // The keeper lets them go: what the session's request kept of them goes too.
                DropSessionKept();
            }
        }
        QString keptAs; // where the single-tank file is kept once converted
        if (TankNr->text() == QStringLiteral("0")) {
            const int answer = MsgBoxLogged(
                QStringLiteral(
                    "Gestion de plusieurs bacs.\nTous les fichiers relatifs à votre bac vont être renommés "
                    "sur votre PC et sur le serveur;\nsi vous utilisez des graphiques, par exemple comme "
                    "signature sur un forum, vous devrez aussi modifier cette signature.\n\nVoulez-vous "
                    "vraiment gérer plusieurs bacs ?"),
                vbYesNo + vbQuestion, windowTitle());
            if (answer == vbYes) {
                const QString folder = G_DataPath + QStringLiteral("/Log Book 1");
                // "Log Book 1" may be a link into a share: what is made, read and written there goes
                // through the helpers within the bound, and a share that does not answer converts
                // nothing.
                const FileOutcome madeFolder = Files::MakeFolder(folder);
                const bool made = madeFolder.Done();
                bool away = madeFolder.Away();
                const QString legacy = G_DataPath + QStringLiteral("/Log Book.par");
                const QString target = folder + QStringLiteral("/Data.par");
                QByteArray held; // tank 1's own records, when it has some
                bool missing = false;
                bool heldRead = false;
                if (made) {
                    const FileOutcome read = Files::Read(target, held);
                    away = read.Away();
                    missing = read.result == FileResult::Missing;
                    heldRead = read.Done() || missing;
                }
                // A tank 1 that already holds records is kept aside, not written over.
                if (heldRead && !missing) {
                    const FileOutcome kept = Files::Write(folder + QStringLiteral("/Data.bak"), held);
                    if (!kept.Done() && kept.ShareAway())
                        away = true;
                }
                if (away) {
                    MsgBoxLogged(FolderAwayText(folder), vbExclamation, windowTitle());
                    putBack(tankZero);
                    return;
                }
                if (made && !heldRead) {
                    MsgBoxLogged(QStringLiteral("Les données n'ont pas pu être recopiées dans ") + target +
                                     QStringLiteral("\nLe fichier ") + legacy +
                                     QStringLiteral(" est conservé."),
                                 vbExclamation, windowTitle());
                    putBack(tankZero);
                    return;
                }
                if (made) {
                    // Tank 1 receives the records taken before the questions, whatever the boxes
                    // since then led to.
                    SetRecords(recordsShown);
                    DamagedLines = damagedShown;
                    TankFolder = folder;
                    TankNr->setText(QStringLiteral("1"));
                    PublishName = LauncherUserName().trimmed() + QStringLiteral("-1");
                    DataFile = target;
                    // Tank 1's own file is kept as "Data.bak" just above: it is not another writer's.
                    const ReadStamp legacyStamp = readStamp_;
                    readStamp_ = missing ? ReadStamp::Absent() : ReadStamp::Of(held);
                    FileSave->setEnabled(true);
                    const bool written = FileSave_Click();
                    QByteArray back;
                    const bool readBack = written && Files::Read(target, back).Done() &&
                                          ParseDataFile(back).records == recordsShown;
                    if (readBack) {
                        // Only now that tank 1 holds the records may the single-tank file leave the
                        // data folder; it is kept in tank 1's folder, never deleted.
                        keptAs = KeepSingleTankFile(legacy, folder);
                        putBack(tankZero - 1);
                        SetWaitMessage(
                            QStringLiteral("Réorganisation des fichiers\r\nmerci de patienter ..."));
                        // The forum's banner; nothing reads it, and its failure changes nothing.
                        DownloadFile(ForumBanner(), G_DataPath + QStringLiteral("/LeForumTirvane700.jpg"));
                        UnloadWait();
                    } else {
                        MsgBoxLogged(QStringLiteral("Les données n'ont pas pu être recopiées dans ") +
                                         target + QStringLiteral("\nLe fichier ") + legacy +
                                         QStringLiteral(" est conservé."),
                                     vbExclamation, windowTitle());
                        TankNr->setText(QStringLiteral("0"));
                        TankFolder = G_DataPath;
                        DataFile = legacy;
                        readStamp_ = legacyStamp;
                        PublishName = LauncherUserName().trimmed();
                        SetRecords(recordsShown);
                        DamagedLines = damagedShown;
                        putBack(tankZero);
                        return;
                    }
                } else {
                    TankFolder = folder;
                }
            }
            // Tank 0 is still the one shown: the arrow stands at its place again.
            if (TankNr->text() == QStringLiteral("0"))
                putBack(tankZero);
            // Through a link, in a helper within the bound.
            there = Files::MakeFolder(TankFolder).Done();
        } else {
            TankNr->setText(QString::number(tankZero - Tank->value()));
            Busy = true;
            for (int i = 1; i <= kParams; ++i)
                Param[size_t(i)]->setText(kBlankValue);
            Busy = false;
            ReadParams();
            if (!IsLoaded())
                return;
            // What came back from the files kept aside and could not be saved stays to be saved.
            FileSave->setEnabled(keptUnsaved_);
            if (tankAway_) {
                // Told already; the tank is shown empty, with nothing left of the tank shown before,
                // and another can be chosen.
                BuildHisto();
                ShowEmptyTank();
                return;
            }
            // Through a link, in a helper within the bound: the share answered the reading an instant
            // ago, and may not any more.
            there = Files::MakeFolder(TankFolder).Done();
        }
        if (!there) {
            MsgBoxLogged(QStringLiteral("Impossible de trouver le répertoire ") + TankFolder, vbExclamation,
                         windowTitle());
            return;
        }
        QString folderText =
            QStringLiteral("Répertoire du bac n°") + TankNr->text() + QStringLiteral("\r\n") + TankFolder;
        if (!keptAs.isEmpty())
            folderText += QStringLiteral("\r\n\r\nL'ancien fichier du carnet est conservé sous ") + keptAs;
        MsgBoxLogged(folderText, vbInformation, windowTitle());
        BuildHisto();
        if (Records->count() > 0) {
            SelectRecord(0);
        } else {
            for (int i = 1; i <= 3; ++i)
                Graph[size_t(i)]->Clear(1, 1);
        }
    });
    tankChanging_ = false;
}

QString LogBook::KeepSingleTankFile(const QString& legacy, const QString& folder)
{
    QString kept = folder + QStringLiteral("/Log Book.par");
    const QString dated = folder + QStringLiteral("/Log Book ") +
                          ShellNow().toString(QStringLiteral("yyyyMMdd-hhmmss")) + QStringLiteral(".par");
    // A "Log Book.par" already there stays as it is; so does whatever a folder that does not answer
    // may hold: the file takes the dated name then. On a share, the file is written there by the
    // files helper within the bound, and leaves the data folder only once it is.
    PathFacts facts;
    if (Files::Look(kept, facts).result != FileResult::Missing)
        kept = dated;
    const bool moved = Files::Rename(legacy, kept).Done();
    if (moved) {
        LogEntry(QStringLiteral("Log Book"), QString(),
                 QStringLiteral("Fichier à bac unique converti en bac 1, conservé sous ") + kept);
        return kept;
    }
    // It could not move: it stays where it was, whole, and is named as such.
    LogEntry(QStringLiteral("Log Book"), QString(),
             QStringLiteral("Impossible de déplacer ") + legacy + QStringLiteral(" vers ") + kept);
    return legacy;
}
