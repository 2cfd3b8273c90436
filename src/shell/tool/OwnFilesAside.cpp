#include "shell/tool/OwnFilesAside.h"

#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/BusyPointer.h"
#include "shell/dialogs/MsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Handed {
    UnlandedWrite write;
    Clock::time_point at;
};

// The writes handed aside since the last closing's settling, oldest first (the window thread's own).
std::vector<Handed>& HandedWrites()
{
    static std::vector<Handed> handed;
    return handed;
}

// The writes the closing kept while they were still under way: one of them failing later is no news.
QList<UnlandedWrite>& KeptUnderWay()
{
    static QList<UnlandedWrite> kept;
    return kept;
}

bool Same(const UnlandedWrite& a, const UnlandedWrite& b)
{
    return a.path == b.path && a.bytes == b.bytes;
}

// A name of the data folder that no file holds yet: "Balling non enregistré 20261216-170102.par".
QString KeptName(const QString& path)
{
    const QString head = G_DataPath + u'/' + QFileInfo(path).completeBaseName() +
                         QStringLiteral(" non enregistré ") +
                         ShellNow().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString kept = head + QStringLiteral(".par");
    for (int n = 2; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
        kept = head + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").par");
    return kept;
}

QString Keep(const UnlandedWrite& write)
{
    const QString kept = KeptName(write.path);
    const bool written = DataFolderWritable() && WriteFileAtomically(kept, write.bytes);
    LogEntry(write.caption, QString(),
             write.path +
                 (written ? QStringLiteral(" non enregistré : valeurs de la fenêtre conservées dans ") + kept
                          : QStringLiteral(" non enregistré, ni conservé dans le dossier des données")));
    MsgBoxLogged(OwnFileKeptText(write.path, written ? kept : QString()), vbExclamation, write.caption);
    return written ? kept : QString();
}

} // namespace

void HandOwnFileAside(const QString& path, const QByteArray& bytes, const QString& caption)
{
    HandedWrites().push_back({UnlandedWrite{path, bytes, caption}, Clock::now()});
    WriteAside(path, bytes, caption);
}

QStringList SettleOwnFilesAtClosing()
{
    std::vector<Handed> handed = std::exchange(HandedWrites(), {});
    QList<UnlandedWrite> unlanded = TakeUnlandedWrites();
    const auto keptAlready = [](const UnlandedWrite& u) {
        return std::any_of(KeptUnderWay().begin(), KeptUnderWay().end(),
                           [&u](const UnlandedWrite& k) { return Same(u, k); });
    };
    unlanded.removeIf(keptAlready);
    if (!handed.empty()) {
        BusyPointer busy(Qt::BusyCursor);
        const Clock::time_point last = handed.back().at;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            last + std::chrono::milliseconds(kOwnFileLandsMs) - Clock::now());
        const bool settled = SettledAside(int(std::max<qint64>(0, left.count())));
        QList<UnlandedWrite> more = TakeUnlandedWrites();
        more.removeIf(keptAlready);
        unlanded += more;
        // Still under way at the bound: not known to have landed, so kept as one that did not.
        if (!settled)
            for (const Handed& h : handed)
                if (std::none_of(unlanded.begin(), unlanded.end(),
                                 [&h](const UnlandedWrite& u) { return Same(u, h.write); })) {
                    unlanded.append(h.write);
                    KeptUnderWay().append(h.write);
                }
    }
    // A file written twice counts by its last write: the one the keeper's last closing made.
    QStringList kept;
    for (qsizetype i = 0; i < unlanded.size(); ++i) {
        const UnlandedWrite& write = unlanded.at(i);
        const auto later = std::find_if(handed.rbegin(), handed.rend(),
                                        [&write](const Handed& h) { return h.write.path == write.path; });
        if (later != handed.rend() && later->write.bytes != write.bytes)
            continue; // a later write of the file took its place
        if (std::any_of(unlanded.begin() + i + 1, unlanded.end(),
                        [&write](const UnlandedWrite& u) { return u.path == write.path; }))
            continue;
        if (const QString file = Keep(write); !file.isEmpty())
            kept << file;
    }
    return kept;
}

QString OwnFileKeptText(const QString& path, const QString& kept)
{
    const QString file = QDir::toNativeSeparators(QDir::cleanPath(path));
    const QString head =
        QStringLiteral("Le fichier ") + QFileInfo(path).fileName() + QStringLiteral(" (") + file +
        QStringLiteral(") n'a pas pu être enregistré : il se trouve sur un disque ou un partage "
                       "réseau qui n'a pas répondu à temps, ou qui a refusé l'écriture.\n");
    if (kept.isEmpty())
        return head +
               QStringLiteral("Les valeurs de la fenêtre n'ont pas pu être conservées non plus dans le "
                              "dossier des données ") +
               QDir::toNativeSeparators(G_DataPath) + u'.';
    return head + QStringLiteral("Les valeurs de la fenêtre sont conservées dans ") +
           QDir::toNativeSeparators(kept) +
           QStringLiteral(".\nQuand il sera de nouveau accessible, remplacez ") + file +
           QStringLiteral(" par ce fichier.");
}
