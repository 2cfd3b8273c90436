#include "shell/dialogs/ShareWait.h"

#include "shell/core/Log.h"
#include "shell/dialogs/FolderWait.h"
#include "shell/files/PathText.h"
#include "shell/files/WaitPainting.h"
#include "shell/keyboard/TypeAhead.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace {

struct Shown {
    QPointer<QDialog> box;
    QLabel* waited = nullptr;
    QElapsedTimer since;
    bool stopped = false;
    QString path;
};
Shown* g_shown = nullptr; // the window thread's own

QString WaitText(const QString& path)
{
    return QStringLiteral("En attente du partage réseau : le fichier\n") + PathText::Native(path) +
           QStringLiteral("\nse trouve sur un disque ou un partage réseau qui répond lentement. Le travail se "
                          "poursuit tant qu'il répond.\n« ") +
           ShareWaitButtonText() +
           QStringLiteral(" » l'arrête comme si le partage ne répondait plus : le fichier reste tel qu'il "
                          "était, et la fenêtre garde ses valeurs.");
}

// The wait counted from its start: the box shows once it lasted kTellWaitAfter.
QString WaitedText(const QElapsedTimer& since)
{
    const qint64 milliseconds = since.elapsed() + qint64(kTellWaitAfter.count());
    return QStringLiteral("Attente depuis ") + QString::number(milliseconds / 1000) + QStringLiteral(" s");
}

void Show(const QString& path)
{
    delete g_shown;
    g_shown = new Shown;
    g_shown->since.start();
    g_shown->path = path;
    auto* box = new QDialog(QApplication::activeWindow());
    g_shown->box = box;
    box->setObjectName(QString::fromLatin1(kShareWaitName));
    box->setWindowTitle(QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle()
                                                     : QApplication::applicationName());
    // Nothing else of the program is used while it waits: only the box takes clicks and keys.
    box->setWindowModality(Qt::ApplicationModal);
    auto* icon = new QLabel(box);
    icon->setPixmap(box->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto* words = new QLabel(WaitText(path), box);
    words->setTextFormat(Qt::PlainText);
    words->setWordWrap(true);
    words->setFixedWidth(420);
    g_shown->waited = new QLabel(WaitedText(g_shown->since), box);
    auto* stop = new QPushButton(ShareWaitButtonText(), box);
    stop->setObjectName(QStringLiteral("NePlusAttendre"));
    stop->setAutoDefault(true);
    QObject::connect(stop, &QPushButton::clicked, box, [] {
        if (g_shown)
            g_shown->stopped = true;
    });
    // Escape and the box's frame stop the wait as its button does.
    QObject::connect(box, &QDialog::rejected, box, [] {
        if (g_shown)
            g_shown->stopped = true;
    });
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(words, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(g_shown->waited);
    buttons->addStretch(1);
    buttons->addWidget(stop);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(row);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    LogEntry(box->windowTitle(), QString(), WaitText(path));
    // What the keeper gave before it showed is for the window, once the wait is over; what is typed
    // on it goes where the keeper was typing.
    TypeAhead::WaitBoxShows(box);
    box->show();
    stop->setFocus();
}

bool Stopped()
{
    if (!g_shown)
        return false;
    if (g_shown->box) {
        g_shown->waited->setText(WaitedText(g_shown->since));
        // The keeper's clicks and keys, to the box alone (every other window is blocked by it); the
        // timers and the sockets still wait for the end of the wait.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    }
    return g_shown && g_shown->stopped;
}

void Hide()
{
    if (!g_shown)
        return;
    Shown* shown = std::exchange(g_shown, nullptr);
    if (shown->box) {
        TypeAhead::WaitBoxGone(shown->box);
        LogEntry(shown->box->windowTitle(), shown->stopped ? ShareWaitButtonText() : QStringLiteral("Terminé"),
                 WaitedText(shown->since));
        delete shown->box.data();
    }
    delete shown;
}

} // namespace

QString ShareWaitButtonText()
{
    return FolderWaitButtonText();
}

void InstallShareWait()
{
    SetWaitTeller({Show, Stopped, Hide});
}

void RemoveShareWait()
{
    SetWaitTeller({});
}
