#include "shell/dialogs/FolderWait.h"

#include "shell/core/Log.h"
#include "shell/dialogs/BoxOwner.h"
#include "shell/dialogs/BusyPointer.h"
#include "shell/files/LinkedWork.h"
#include "shell/keyboard/TypeAhead.h"
#include "shell/platform/DialogHost.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// A look at a folder that answers comes back within milliseconds: a glance this long tells a folder
// that answers from one that is waking, without a box for the first.
constexpr int kGlanceMs = 500;
// Between two glances of the wait at its look. The look runs aside for as long as the wait may last:
// a share that answers each request in a second and more (a NAS over a poor link) is found answering
// when its answer comes, however late, and one that said it is gone is looked at again, for it may
// be waking.
constexpr int kLookEveryMs = 250;

int g_ceilingMs = 0;

int Ceiling()
{
    return g_ceilingMs > 0 ? g_ceilingMs : kFolderWaitCeilingMs;
}

QString WaitText(const QString& named, const QString& then)
{
    return QStringLiteral("En attente de réponse : ") + named +
           QStringLiteral(" ne répond pas encore. Un disque ou un partage réseau qui se réveille (un NAS qui "
                          "démarre ses disques) peut mettre une demi-minute à répondre.\n") +
           then + QStringLiteral("\nL'attente dure au plus ") + QString::number((Ceiling() + 999) / 1000) +
           QStringLiteral(" secondes ; « ") + FolderWaitButtonText() + QStringLiteral(" » l'arrête.");
}

QString WaitedText(qint64 milliseconds)
{
    return QStringLiteral("Attente depuis ") + QString::number(milliseconds / 1000) + QStringLiteral(" s");
}

} // namespace

QString FolderWaitButtonText()
{
    return QStringLiteral("Ne plus attendre");
}

void SetFolderWaitCeilingForTests(int milliseconds)
{
    g_ceilingMs = milliseconds;
}

bool WaitForFolder(const QString& path, const QString& named, const QString& then, const QString& caption,
                   QWidget* owner)
{
    QElapsedTimer since;
    since.start();
    // Asked afresh: a look made before the keeper's action (one still held by a slow share, one that
    // found it asleep) says nothing of the folder now.
    auto look = std::make_unique<FreshLook>(path, Ceiling());
    {
        BusyPointer busy(Qt::BusyCursor);
        if (look->WaitFor(kGlanceMs) && look->Found() == FolderLook::Answers)
            return true;
    }
    const QString text = WaitText(named, then);
    QWidget* parent = owner ? owner->window() : QApplication::activeWindow();
    QDialog box(parent);
    box.setObjectName(QString::fromLatin1(kFolderWaitName));
    box.setWindowTitle(caption);
    // Nothing else of the program is used while it waits: what the keeper asked is done at its end.
    box.setWindowModality(Qt::ApplicationModal);
    auto* icon = new QLabel(&box);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto* words = new QLabel(text, &box);
    words->setTextFormat(Qt::PlainText);
    words->setWordWrap(true);
    words->setFixedWidth(420);
    auto* waited = new QLabel(WaitedText(since.elapsed()), &box);
    auto* stop = new QPushButton(FolderWaitButtonText(), &box);
    stop->setObjectName(QStringLiteral("NePlusAttendre"));
    stop->setAutoDefault(true);
    QObject::connect(stop, &QPushButton::clicked, &box, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(words, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(waited);
    buttons->addStretch(1);
    buttons->addWidget(stop);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(row);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    enum class End { NotShown, Answered, Stopped, Ceiling };
    End end = End::NotShown;
    QTimer glance;
    glance.setInterval(kLookEveryMs);
    QObject::connect(&glance, &QTimer::timeout, &box, [&] {
        if (look->Found() == FolderLook::Answers) {
            end = End::Answered;
            box.accept();
            return;
        }
        waited->setText(WaitedText(since.elapsed()));
        if (look->Over() && since.elapsed() < Ceiling())
            look = std::make_unique<FreshLook>(path, int(Ceiling() - since.elapsed()));
        if (since.elapsed() >= Ceiling()) {
            end = End::Ceiling;
            box.reject();
        }
    });
    DialogCall call;
    call.kind = DialogKind::Modal;
    call.name = QString::fromLatin1(kFolderWaitName);
    call.title = caption;
    call.text = text;
    call.window = &box;
    LogEntry(caption, QString(), text);
    RunDialog(call, [&]() -> QVariant {
        // Over the window that waits, even one opened an instant ago, never over the one it was
        // opened from.
        const PlacedOverOwner placed(&box);
        // The keeper's action waits here, the glance included: what was typed or clicked before the
        // box showed is for the window, given there once the action is over; the characters typed on
        // the box, however long it waits, go where the keeper was typing.
        TypeAhead::Waiting();
        TypeAhead::WaitBoxShows(&box);
        glance.start();
        stop->setFocus();
        end = End::Stopped;
        const int result = box.exec();
        glance.stop();
        TypeAhead::WaitBoxGone(&box);
        // Stopped by the keeper unless a look or the ceiling ended it.
        return result;
    });
    // A box a script answered or the typing held back was not waited in: nothing said the folder
    // answers, and what follows is what follows a folder away.
    const QString how = end == End::Answered ? QStringLiteral("Le dossier répond")
                        : end == End::Ceiling ? QStringLiteral("Sans réponse")
                        : end == End::Stopped ? FolderWaitButtonText()
                                              : QString();
    if (!how.isEmpty())
        LogEntry(caption, how, WaitedText(since.elapsed()));
    return end == End::Answered;
}
