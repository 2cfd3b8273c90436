// Keeping the logbooks on the server: publication of one or every tank, and restore.

#include "LogBook.h"

#include "datafile.h"
#include "logrecord.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/ServerNames.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/errors/WindowPicture.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"
#include "shell/net/Transfers.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolTable.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>

using namespace Logbook;

namespace {

// "75 relevés", "1 relevé", "aucun relevé".
QString RecordCount(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("aucun relevé");
    return QString::number(count) + (count == 1 ? QStringLiteral(" relevé") : QStringLiteral(" relevés"));
}

// The count of a data file's records and the day of its newest one.
QString RecordsSummary(const QByteArray& bytes)
{
    const DataFileContent content = ParseDataFile(bytes);
    QDateTime newest;
    for (const QString& line : content.records) {
        const QDateTime when = LineDate(line);
        if (when.isValid() && (!newest.isValid() || when > newest))
            newest = when;
    }
    QString text = RecordCount(content.records.size());
    if (newest.isValid())
        text += QStringLiteral(", le plus récent du ") + newest.toString(QStringLiteral("dd/MM/yyyy"));
    return text;
}

// A chart as the JPEG file that is sent, written whole through the atomic writer: when the disk
// refuses it, nothing is sent (an older chart left under that name least of all).
bool SaveChart(const QImage& chart, const QString& path)
{
    if (SaveCaptureJpeg(DesignSizeImage(chart), path, -1).Done())
        return true;
    // Said in the box that tells the publication failed, as an upload's failure is.
    G_UploadResult = QStringLiteral("Impossible d'enregistrer le fichier ") + PathText::Native(path);
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Publication on the server

QString LogBook::ServerName() const
{
    return ServerNames::LogBook(LauncherUserName(), TankNr->text().toInt());
}

bool LogBook::HostOne()
{
    bool ok = true;
    RunReported(this, QStringLiteral("HostOne dans LogBook"), [&] {
        const QString s = ServerName();
        const QString prefix =
            TankNr->text() == QStringLiteral("0") ? TankFolder + u'/' + s + u'.' : TankFolder + u'/';
        // The tank's folder may lie through a link on a share: made by the files helper within the
        // bound. One that does not answer is told once for the whole publication.
        if (hostingAway_ || Files::MakeFolder(TankFolder).Away()) {
            ok = false;
            if (!hostingAway_)
                TellTankAway(QStringLiteral(
                    "Aucun graphique n'y est enregistré ni publié. Publiez-les quand il sera de "
                    "nouveau accessible."));
            hostingAway_ = true;
            return;
        }
        if (HistoFrame->isVisible()) {
            ImageName = HistoryImageName(HistoParam[1]);
            if (ImageName.isEmpty()) {
                ok = false;
                return;
            }
            // A published chart has its design size whatever the keeper's desktop scale.
            if (!SaveChart(Graph[1]->Image, prefix + ImageName) ||
                !UploadFile(prefix + ImageName, QStringLiteral("LogBooks/") + s + u'.' + ImageName)) {
                ok = false;
                MsgBoxLogged(QStringLiteral("Impossible de sauver l'histogramme sur le serveur \r\n") +
                                 G_UploadResult,
                             vbExclamation, windowTitle());
            }
            return;
        }
        ImageName = QStringLiteral("Bar.jpg");
        DrawBar();
        GraphSize_Click(2);
        bool saved = SaveChart(Graph[3]->Image, prefix + QStringLiteral("1.jpg"));
        saved = SaveChart(Graph[2]->Image, prefix + QStringLiteral("2.jpg")) && saved;
        GraphSize_Click(1);
        saved = SaveChart(Graph[1]->Image, prefix + QStringLiteral("Bar.jpg")) && saved;
        if (!saved)
            ok = false;
        for (const QString& name :
             {QStringLiteral("Bar.jpg"), QStringLiteral("2.jpg"), QStringLiteral("1.jpg")})
            if (saved && !UploadFile(prefix + name, QStringLiteral("LogBooks/") + s + u'.' + name))
                ok = false;
        if (!ok)
            MsgBoxLogged(QStringLiteral("Impossible de sauver les bar charts sur le serveur \r\n") +
                             G_UploadResult,
                         vbExclamation, windowTitle());
    });
    return ok;
}

void LogBook::HostCurrent_Click()
{
    RunReported(this, QStringLiteral("HostCurrent_Click dans LogBook"), [this] {
        // Nothing is published from, nor restored into, a tank's folder that does not answer.
        if (!TankTakesWrites())
            return;
        if (!KeeperIdentified(windowTitle()))
            return;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        SetWaitMessage(QStringLiteral("Transfert de l'image sur le serveur\r\nmerci de patienter ..."));
        const bool bars = !HistoFrame->isVisible();
        hostingAway_ = false;
        const bool ok = HostOne();
        QApplication::restoreOverrideCursor();
        UnloadWait();
        // Only this publication's own success puts a link on the clipboard.
        if (!ok)
            return;
        const QString s = ServerName();
        const QString address =
            ServerRoot() + QStringLiteral("/Dudidure/PLVN/LogBooks/") + s + u'.' + ImageName;
        const QString local =
            (TankNr->text() == QStringLiteral("0") ? TankFolder + u'/' + s + u'.' : TankFolder + u'/') +
            ImageName;
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(address);
        QString text = QStringLiteral("L'image a été sauvée sur ") + local +
                       QStringLiteral("\net transférée sur ") + address +
                       QStringLiteral("\nLe presse-papier contient ce lien.");
        if (bars)
            text += QStringLiteral(
                "\nDans le nom du fichier, remplacer .Bar par .2 pour un graphique plus petit ou "
                "par .1 pour une barre.");
        MsgBoxLogged(text, vbInformation, windowTitle());
    });
}

QStringList LogBook::HostAll_Click()
{
    QStringList published;
    RunReported(this, QStringLiteral("HostAll_Click dans LogBook"), [this, &published] {
        // Every graph is written in the tank's folder before it is sent.
        if (!TankTakesWrites())
            return;
        if (!KeeperIdentified(windowTitle()))
            return;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        SetWaitMessage(QStringLiteral("Transfert des images sur le serveur\r\nmerci de patienter ..."));
        hostingAway_ = false;
        // A graph is named to the keeper only once the server has it.
        auto host = [this, &published] {
            if (HostOne())
                published << ImageName;
        };
        auto pair = [this, &host](int a, int b) {
            HistoMode = 0;
            DrawHisto(a, true);
            if (HistoMode == 1)
                DrawHisto(b, true);
            if (HistoMode == 0 && HistoParam[2] == b && HistoFrame->isVisible())
                host();
        };
        pair(4, 5);
        pair(11, 12);
        pair(13, 12);
        pair(6, 7);
        pair(8, 9);
        HistoMode = 0;
        HistoParam[1] = 0;
        DrawHisto(10, true);
        if (HistoMode == 0 && HistoParam[1] == 10)
            host();
        HistoMode = 0;
        HistoParam[1] = 0;
        DrawHisto(3, true);
        if (HistoMode == 1)
            host();
        pair(1, 2);
        QApplication::restoreOverrideCursor();
        UnloadWait();
    });
    return published;
}

void LogBook::Restore_Click()
{
    RunReported(this, QStringLiteral("Restore_Click dans LogBook"), [this] {
        // Nothing is published from, nor restored into, a tank's folder that does not answer.
        if (!TankTakesWrites())
            return;
        if (!KeeperIdentified(windowTitle()))
            return;
        if (MsgBoxEx(vbQuestion, windowTitle(),
                     QStringLiteral(
                         "Êtes vous certain de vouloir restaurer les données à partir du serveur ?[B]Si oui "
                         "vos données actuelles seront perdues ![/B]"),
                     QStringLiteral("Oui"), QStringLiteral("Non")) != 1)
            return;
        const QString url =
            ServerRoot() + QStringLiteral("/Dudidure/PLVN/LogBooks/") + ServerName() + QStringLiteral(".par");
        // The tank's file is replaced only by a whole data file, and the one it replaces is kept as
        // "Data.bak" and under a dated name of its own.
        const QString backup =
            TankFolder + (TankNr->text() == QStringLiteral("0") ? QStringLiteral("/Log Book.bak")
                                                                : QStringLiteral("/Data.bak"));
        // A copy with fewer records than the tank's file (published from another computer, or older)
        // replaces it only once the keeper has seen both counts.
        qsizetype served = 0;
        auto confirm = [this, &served](const QByteArray& copy, const QByteArray& current) {
            served = ParseDataFile(copy).records.size();
            const qsizetype held = ParseDataFile(current).records.size();
            if (served >= held)
                return true;
            return MsgBoxLogged(
                       QStringLiteral("La copie du serveur contient moins de relevés que le fichier de ce "
                                      "bac :\n- sur le serveur : ") +
                           RecordsSummary(copy) + QStringLiteral(" ;\n- sur ce PC : ") +
                           RecordsSummary(current) +
                           QStringLiteral(
                               ".\n\nSi vous restaurez, les relevés absents de la copie du serveur "
                               "ne seront plus dans le carnet (votre fichier actuel sera conservé "
                               "à part).\n\nVoulez-vous vraiment restaurer la copie du serveur ?"),
                       vbYesNo + vbQuestion, windowTitle()) == vbYes;
        };
        const ServerRestore restore =
            RestoreFromServer(url, DataFile, backup, IsWholeDataFile, WriteDataFile, confirm);
        switch (restore.outcome) {
        case ServerRestore::Restored: break;
        case ServerRestore::Declined: return;
        case ServerRestore::DownloadFailed:
            MsgBoxLogged(DownloadErrorText(url, restore.code), vbExclamation, windowTitle());
            return;
        case ServerRestore::NotWhole:
            MsgBoxLogged(
                QStringLiteral("Le fichier reçu de ") + url +
                    QStringLiteral(" n'est pas un fichier de données complet : vos données n'ont pas été "
                                   "modifiées."),
                vbExclamation, windowTitle());
            return;
        case ServerRestore::NotSaved:
            MsgBoxLogged(QStringLiteral("Impossible d'enregistrer le fichier ") + DataFile, vbCritical,
                         windowTitle());
            return;
        case ServerRestore::ShareAway:
            TellTankAway(
                QStringLiteral("Rien n'a été restauré : vos données n'ont pas été modifiées. Restaurez-les "
                               "quand il sera de nouveau accessible."));
            return;
        }
        if (!ReadTank())
            return;
        // A restore the disk did not confirm can be saved again.
        FileSave->setEnabled(!restore.confirmed || keptUnsaved_);
        QString told = QStringLiteral("Les données ont été restaurées à partir du serveur : ") +
                       RecordCount(served) + u'.';
        if (!restore.keptAs.isEmpty())
            told += QStringLiteral("\nLe fichier remplacé est conservé sous ") + restore.keptAs;
        if (!restore.confirmed)
            told += u'\n' + UnconfirmedWriteText(DataFile);
        MsgBoxLogged(told, restore.confirmed ? vbInformation : vbExclamation, windowTitle());
    });
}

void LogBook::PHP_Click()
{
    ShellOpen(ServerRoot() + QStringLiteral("/Dudidure/PLVN/LogBooks.php"));
}
