// The history of the laboratory analysis window: analyses saved to "ICP.log", deleted, listed by group
// and restored from the server.

#include "ICP.h"

#include "shell/core/BusyScope.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/ServerNames.h"
#include "shell/core/Settings.h"
#include "shell/dialogs/DateTime.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/launcher/Usage.h"
#include "shell/net/Transfers.h"
#include "shell/tool/ToolTable.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

QString ICP::HistoryPath() const
{
    return G_DataPath + QStringLiteral("/ICP.log");
}

QString ICP::HistoryServerName() const
{
    // Named as the upload names it, so that the restore fetches what the closing sent.
    return ServerNames::History(LauncherUserName());
}

void ICP::EnableHistoryMenus(bool on)
{
    BuildLists->setEnabled(on);
    for (int g = 1; g <= 3; ++g)
        BuildList[std::size_t(g)]->setEnabled(on);
    // "Tous" stays off: three charts of a third of the height each would be too small to read.
    Histograms->setEnabled(on);
    for (int g = 1; g <= 3; ++g)
        Histo[std::size_t(g)]->setEnabled(on);
}

void ICP::LoadHistory(bool* missing, bool* away)
{
    G_ParFile = HistoryPath();
    AnalysisHistory = Lab::LoadHistoryFile(G_ParFile, missing, away);
}

void ICP::Add_Click()
{
    Guarded(QStringLiteral("Add_Click"), [this] {
        const QString caption = windowTitle();
        if (MsgBoxEx(
                32, caption,
                QStringLiteral("Voulez-vous sauver dans l'historique les données actuellement affichées ?"),
                QStringLiteral("Sauver"), QStringLiteral("Annuler")) != 1)
            return; // only "Sauver" saves
        G_DateTimeText = ShellNow().toString(QStringLiteral("dd/MM/yyyy hh:mm:00"));
        ShowDateTime(this);
        QString date = G_DateTimeText.left(16);
        if (SalTDS->text() == QStringLiteral("TDS") && date.size() > 10)
            date[10] = Lab::PureWaterMark;
        G_ParFile = HistoryPath();
        // Same date and water: one question per record already saved at that minute.
        for (const Lab::HistoryRecord& r : Lab::LoadHistoryFile(G_ParFile).records)
            if (r.fields.value(0) == date &&
                MsgBoxEx(
                    32, caption,
                    QStringLiteral("Il y a déjà un enregistrement à la date du ") + date +
                        QStringLiteral("\r\n[B]Voulez-vous quand même sauver ces nouvelles données avec la "
                                       "même date ?[/B]"),
                    QStringLiteral("Sauver"), QStringLiteral("Annuler")) != 1)
                return;
        std::array<QString, Lab::ElementCount + 1> dose;
        for (int e = 1; e <= Lab::ElementCount; ++e)
            dose[std::size_t(e)] = Dose[std::size_t(e)]->text();
        const QString line = Lab::RecordLine(Lab::RecordItems(date, PPT->text(), dose, ElementTable));
        if (!Lab::AppendHistoryLine(G_ParFile, line)) {
            MsgBoxLogged(QStringLiteral("Impossible d'écrire l'historique ") + G_ParFile, vbExclamation,
                         caption);
            return;
        }
        LoadHistory();
        HistoryChanged = true;
        EnableHistoryMenus(true);
        if (HistoryGroup == 0)
            HistoryGroup = 1;
        BuildList_Click(HistoryGroup);
    });
}

void ICP::Del_Click()
{
    const QString caption = windowTitle();
    if (HistoryGroup == 0)
        HistoryGroup = 1;
    int row = 0;
    for (int i = 1; i <= HistoList->count() - 2; ++i)
        if (HistoList->item(i)->isSelected()) {
            row = i;
            break;
        }
    if (row == 0 || row > int(AnalysisHistory.records.size())) {
        BuildList_Click(HistoryGroup);
        MsgBoxLogged(QStringLiteral("Vous devez d'abord sélectionner une ligne."), vbExclamation, caption);
        return;
    }
    const QString key = HistoList->item(row)->text().left(16);
    if (MsgBoxEx(32, caption,
                 QStringLiteral("Êtes vous certain de vouloir supprimer\r\nla ligne ") + key +
                     QStringLiteral(" ?"),
                 QStringLiteral("Oui"), QStringLiteral("Non")) != 1)
        return;
    // The selected record's own line goes, not the first one of the same minute.
    const Lab::Deletion done =
        Lab::DeleteHistoryLine(HistoryPath(), AnalysisHistory.records[std::size_t(row - 1)],
                               G_DataPath + QStringLiteral("/ICP.bak"));
    if (done != Lab::Deletion::Done)
        MsgBoxLogged(Lab::DeletionRefusal(done, key), vbExclamation, caption);
    if (done == Lab::Deletion::NotWritten)
        return;
    HistoryChanged = HistoryChanged || done == Lab::Deletion::Done;
    {
        BusyScope busy(Busy);
        HistoList->clear();
    }
    LoadHistory();
    BuildList_Click(HistoryGroup);
}

void ICP::BuildList_Click(int index)
{
    TraceAdd(QStringLiteral("BuildList dans ICP Index=") + QString::number(index));
    CloseHisto_Click();
    HistoryGroup = index;
    if (index >= 1 && index <= 3) {
        const Lab::HistoryColumns c = Lab::ColumnsOfGroup(index);
        ListBuild(index, c.first, c.last);
    }
    HistoList->show();
    HistoList->raise();
}

void ICP::ListBuild(int group, int first, int last)
{
    TraceAdd(QStringLiteral("ListBuild dans ICP Index=%1 From %2 To %3").arg(group).arg(first).arg(last));
    // Selection kept by line number: the same records when only the group changes.
    std::vector<bool> selected;
    for (int i = 1; i < HistoList->count(); ++i)
        selected.push_back(HistoList->item(i)->isSelected());
    BusyScope busy(Busy);
    HistoList->clear();
    HistoList->addItem(Lab::HistoryHeading(group, ElementTable));
    for (const Lab::HistoryRecord& r : AnalysisHistory.records)
        HistoList->addItem(Lab::HistoryListLine(r, first, last));
    HistoList->addItem(Lab::HistoryHint);
    for (int i = 1; i < HistoList->count() && i - 1 < int(selected.size()); ++i)
        HistoList->item(i)->setSelected(selected[std::size_t(i - 1)]);
}

void ICP::HistoList_Click()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("HistoList_Click"), [this] {
        for (int i = 0; i <= HistoList->count() - 2; ++i) {
            if (!HistoList->item(i)->isSelected())
                continue;
            if (i == 0) {
                HistoList->hide();
                HistoLabel->hide();
                continue;
            }
            if (i > int(AnalysisHistory.records.size()))
                continue;
            // The selected record itself, as loaded from the file with the list.
            const Lab::HistoryRecord& r = AnalysisHistory.records[std::size_t(i - 1)];
            HistoLabel->show();
            {
                BusyScope busy(Busy);
                HistoLabel->setText(QStringLiteral("Historique ") + r.fields.value(0));
                for (int e = 1; e <= Lab::ElementCount; ++e)
                    Dose[std::size_t(e)]->setText(r.fields.value(e + 1));
            }
            ComputeAnalysis();
            Drawgraph();
        }
    });
}

void ICP::Restore_Click()
{
    Guarded(QStringLiteral("Restore_Click"), [this] {
        const QString caption = windowTitle();
        if (!KeeperIdentified(caption))
            return;
        if (MsgBoxEx(32, caption,
                     QStringLiteral("Êtes vous certain de vouloir restaurer les données à partir du serveur "
                                    "?[B]Si oui vos données actuelles seront perdues ![/B]"),
                     QStringLiteral("Oui"), QStringLiteral("Non")) != 1)
            return;
        const QString url = ServerRoot() + QStringLiteral("/Dudidure/PLVN/") + HistoryServerName();
        G_ParFile = HistoryPath();
        // Only a whole copy replaces the history (kept first), one of fewer analyses at the keeper's yes.
        const ServerRestore restore = RestoreFromServer(
            url, HistoryPath(), G_DataPath + QStringLiteral("/ICP.bak"), Lab::IsWholeHistory, {},
            [&](const QByteArray& copy, const QByteArray& current) {
                const QString fewer = Lab::FewerAnalysesQuestion(copy, current);
                return fewer.isEmpty() || MsgBoxLogged(fewer, vbYesNo + vbQuestion, caption) == vbYes;
            });
        if (!restore.ok()) {
            QString text;
            switch (restore.outcome) {
            case ServerRestore::Declined: return;
            case ServerRestore::NotWhole:
                text = QStringLiteral("Le fichier reçu de ") + url +
                       QStringLiteral(" n'est pas un historique complet : votre historique n'a pas été "
                                      "modifié.");
                break;
            case ServerRestore::NotSaved:
                text = QStringLiteral("Impossible d'enregistrer le fichier ") + HistoryPath() +
                       QStringLiteral(" : votre historique n'a pas été modifié.");
                break;
            case ServerRestore::ShareAway: text = ToolFileAwayText(HistoryPath()); break;
            default: text = DownloadErrorText(url, restore.code); break;
            }
            // The history in place is as it was: its lists stay as they stood.
            MsgBoxLogged(text, vbExclamation, caption);
            return;
        }
        LoadHistory();
        EnableHistoryMenus(true);
        HistoryChanged = false; // the server already holds this history
        // The list's rows and the charts drawn from its selection named the records replaced: a
        // chart closes, the list is emptied and shown again made of the restored records.
        CloseHisto_Click();
        const bool listShown = HistoList->isVisible();
        {
            BusyScope busy(Busy);
            HistoList->clear();
        }
        if (listShown)
            BuildList_Click(HistoryGroup == 0 ? 1 : HistoryGroup);
        // A restore the disk did not confirm is told as the Log Book tells it.
        QString told = Lab::RestoredHistoryText(AnalysisHistory, restore.keptAs);
        if (!restore.confirmed)
            told += u'\n' + UnconfirmedWriteText(HistoryPath());
        MsgBoxLogged(told, restore.confirmed ? vbInformation : vbExclamation, caption);
    });
}
