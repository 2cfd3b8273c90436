#include "shell/launcher/Main.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/ServerNames.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/core/VersionFile.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/errors/ErrorReport.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/Door.h"
#include "shell/files/LinkedWork.h"
#include "shell/files/PathText.h"
#include "shell/keyboard/TypeAhead.h"
#include "shell/launcher/ServerStartup.h"
#include "shell/launcher/Usage.h"
#include "shell/launcher/UserIdentifier.h"
#include "shell/launcher/VersionCheck.h"
#include "shell/net/Transfers.h"
#include "shell/platform/DialogHost.h"
#include "shell/platform/WindowFrame.h"
#include "shell/tool/OwnFilesAside.h"
#include "shell/tool/ScreenFit.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kLf = QStringLiteral("\n");
const QString kCrLf = QStringLiteral("\r\n");

QString ManualPage()
{
    return ServerRoot() + QStringLiteral("/Dudidure/PLVN/PLVN.php");
}

// Frames of the launcher from the top down, with the number of button columns each one uses.
struct FrameLayout {
    QString caption;
    int columns;
};
const std::array<FrameLayout, 5>& FrameLayouts()
{
    static const std::array<FrameLayout, 5> frames = {{
        {QStringLiteral("Paramètres physico-chimiques"), 3},
        {QStringLiteral("Construction de l'dudidure"), 1},
        {QStringLiteral("RAC"), 1},
        {QStringLiteral("Remontée et descente"), 2},
        {QStringLiteral("Eclairage"), 3},
    }};
    return frames;
}

// A tool whose own load gave up has left the please-wait window and the busy pointer behind.
void ClosePleaseWait()
{
    UnloadWait();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// The launcher button the arrow `key` goes to from `from`, by the places the keeper sees: Up and Down
// to the button most under (or over) the one the keyboard is on in the nearest row beyond it, Left and
// Right to the one most beside it in the nearest column. Of two as much across, the first in the
// buttons' order. At the edge of the grid there is none: the keyboard stays where it is.
QPushButton* Neighbour(const std::array<QPushButton*, 24>& buttons, QPushButton* from, int key)
{
    QWidget* page = from->parentWidget();
    while (page && qobject_cast<QGroupBox*>(page))
        page = page->parentWidget();
    if (!page)
        return nullptr;
    auto place = [page](const QWidget* b) { return QRect(b->mapTo(page, QPoint(0, 0)), b->size()); };
    const QRect here = place(from);
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    // How far `there` lies beyond `here` in the move (negative: not wholly beyond), and how much of
    // `here` it stands across from.
    auto gapTo = [&](const QRect& there) {
        switch (key) {
        case Qt::Key_Down: return there.top() - (here.bottom() + 1);
        case Qt::Key_Up: return here.top() - (there.bottom() + 1);
        case Qt::Key_Right: return there.left() - (here.right() + 1);
        case Qt::Key_Left: return here.left() - (there.right() + 1);
        default: return -1;
        }
    };
    auto across = [&](const QRect& there) {
        return vertical ? std::min(here.right(), there.right()) - std::max(here.left(), there.left()) + 1
                        : std::min(here.bottom(), there.bottom()) - std::max(here.top(), there.top()) + 1;
    };
    struct Candidate {
        QPushButton* button;
        QRect place;
        int gap;
    };
    std::vector<Candidate> beyond;
    for (size_t i = 1; i < buttons.size(); ++i) {
        QPushButton* b = buttons[i];
        if (!b || b == from || !b->isVisibleTo(page) || !b->isEnabled())
            continue;
        const QRect there = place(b);
        const int gap = gapTo(there);
        if (gap >= 0 && across(there) > 0)
            beyond.push_back({b, there, gap});
    }
    if (beyond.empty())
        return nullptr;
    // The nearest row (or column) beyond: the buttons that stand level with the nearest one, whatever
    // frame they are in.
    const auto nearest = std::min_element(
        beyond.begin(), beyond.end(), [](const Candidate& a, const Candidate& b) { return a.gap < b.gap; });
    const QRect level = nearest->place;
    auto inRow = [&](const QRect& there) {
        return vertical ? there.top() <= level.bottom() && level.top() <= there.bottom()
                        : there.left() <= level.right() && level.left() <= there.right();
    };
    QPushButton* best = nullptr;
    int bestAcross = 0;
    for (const Candidate& c : beyond) {
        if (!inRow(c.place))
            continue;
        // Strictly more: of two as much across, the first in the buttons' order stays.
        if (const int a = across(c.place); !best || a > bestAcross) {
            best = c.button;
            bestAcross = a;
        }
    }
    return best;
}

} // namespace

Main::Main(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(CaptionFor(G_Version, G_LatestVersion));
    BuildMenus();
    BuildButtons();
}

void Main::BuildMenus()
{
    QMenuBar* bar = menuBar();
    User = bar->addMenu(QString());
    User->setObjectName(QStringLiteral("User"));
    ChangeUser = User->addAction(QStringLiteral("Changer d'identifiant..."));
    connect(ChangeUser, &QAction::triggered, this, [this] {
        // Settings unread at the start may answer now: the keeper's own identifier comes back from
        // them, and is what the box proposes.
        if (SettingsUnreadAtStart()) {
            KeeperIdentified();
            ShowUserID();
        }
        if (AskUserID(this, false))
            ShowUserID();
    });
    Contact = bar->addAction(QStringLiteral("Contact"));
    connect(Contact, &QAction::triggered, this, [this] { Contact_Click(); });
    Aide = bar->addMenu(QStringLiteral("Aide"));
    const QStringList items = {QStringLiteral("Mode d'emploi"), QStringLiteral("Répertoire du programme"),
                               QStringLiteral("Répertoire des données")};
    for (int i = 0; i < items.size(); ++i)
        connect(Aide->addAction(items[i]), &QAction::triggered, this, [this, i] { Help_Click(i); });
    QJT = bar->addAction(QStringLiteral("Le Forum Tirvane"));
    connect(QJT, &QAction::triggered, this, [this] { QJT_Click(); });
    RightJustifyLastMenus(this, 3);
}

void Main::BuildButtons()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(8);

    std::array<QGridLayout*, 5> grids{};
    for (size_t f = 0; f < FrameLayouts().size(); ++f) {
        Frames[f] = new QGroupBox(FrameLayouts()[f].caption, central);
        grids[f] = new QGridLayout(Frames[f]);
        grids[f]->setHorizontalSpacing(6);
        grids[f]->setVerticalSpacing(6);
        for (int c = 0; c < FrameLayouts()[f].columns; ++c)
            grids[f]->setColumnStretch(c, 1);
    }
    column->addWidget(Frames[0]);
    // Construction beside the reactor: two short frames share one row.
    auto* pair = new QHBoxLayout;
    pair->setSpacing(8);
    pair->addWidget(Frames[1], 3);
    pair->addWidget(Frames[2], 2);
    column->addLayout(pair);
    column->addWidget(Frames[3]);
    column->addWidget(Frames[4]);

    auto frameOf = [](const QString& caption) {
        for (size_t f = 0; f < FrameLayouts().size(); ++f)
            if (FrameLayouts()[f].caption == caption)
                return int(f);
        return -1;
    };
    std::array<int, 5> placed{};
    QHBoxLayout* below = nullptr;
    for (const ToolEntry& e : ToolTable()) {
        auto* button = new QPushButton(e.caption, central);
        button->setObjectName(QStringLiteral("Programme_%1").arg(e.index));
        button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        // Room around the longest captions, so that none touches the button's edge.
        button->setMinimumSize(button->fontMetrics().horizontalAdvance(e.caption) + 28, 28);
        button->setAutoDefault(false);
        // Entrée and the arrows are the launcher's own (eventFilter).
        button->installEventFilter(this);
        Programme[e.index] = button;
        const int index = e.index;
        connect(button, &QPushButton::clicked, this, [this, index] { Programme_Click(index); });
        const int f = frameOf(e.frame);
        if (e.belowFrame || f < 0) {
            if (!below) {
                below = new QHBoxLayout;
                below->setContentsMargins(0, 0, 0, 0);
            }
            below->addWidget(button, 1);
            continue;
        }
        const int columns = FrameLayouts()[f].columns;
        grids[f]->addWidget(button, placed[f] / columns, placed[f] % columns);
        ++placed[f];
    }
    // The three-column frames share one column width, so their buttons line up from frame to frame.
    int widest = 0;
    for (int i = 1; i <= 23; ++i)
        if (QWidget* holder = Programme[i]->parentWidget();
            holder == Frames[0] || holder == Frames[4] || !qobject_cast<QGroupBox*>(holder))
            widest = std::max(widest, Programme[i]->minimumWidth());
    for (int i = 1; i <= 23; ++i)
        if (QWidget* holder = Programme[i]->parentWidget();
            holder == Frames[0] || holder == Frames[4] || !qobject_cast<QGroupBox*>(holder))
            Programme[i]->setMinimumWidth(widest);
    if (below) {
        const int fill = std::max(0, 3 - below->count());
        for (int i = 0; i < fill; ++i)
            below->addStretch(1);
        column->addLayout(below);
    }
    below_ = below;
    column->addStretch(1);
    setCentralWidget(central);
}

void Main::AlignBelowRow()
{
    // Buttons under the last frame line up with its columns, as if they were one more row of it.
    if (!below_ || below_->count() == 0)
        return;
    auto* grid = qobject_cast<QGridLayout*>(Frames[4]->layout());
    QWidget* page = Contents();
    page->layout()->activate();
    const QRect first = grid->cellRect(0, 0);
    const QRect last = grid->cellRect(0, grid->columnCount() - 1);
    if (!first.isValid() || !last.isValid())
        return;
    const int left = Frames[4]->mapTo(page, first.topLeft()).x();
    const int right = Frames[4]->mapTo(page, last.topRight()).x();
    const QMargins outer = page->layout()->contentsMargins();
    below_->setContentsMargins(left - outer.left(), 0, page->width() - outer.right() - right - 1, 0);
    below_->setSpacing(grid->horizontalSpacing());
    for (int i = 0; i < below_->count(); ++i)
        if (QWidget* w = below_->itemAt(i)->widget())
            w->setFixedWidth(first.width());
    page->layout()->activate();
}

void Main::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
    SetLauncherCaption(caption);
}

QWidget* Main::Contents() const
{
    return scroller_ ? scroller_->widget() : centralWidget();
}

QString Main::CaptionFor(const QString& version, const QString& latest)
{
    QString caption = QStringLiteral("Pelvarion ") + version;
    if (version > latest)
        caption += QStringLiteral(" Beta");
    return caption;
}

QString Main::ReadInfoText(QString* infoVersion)
{
    if (infoVersion)
        infoVersion->clear();
    const QString path = G_DataPath + QStringLiteral("/VerCheck.key");
    QByteArray bytes;
    if (!Files::Read(path, bytes).Done())
        return {};
    const VersionFile published = ReadVersionFile(bytes);
    if (published.empty)
        return {};
    const QString version = published.info;
    if (infoVersion)
        *infoVersion = version;
    // A damaged or short version file shows no news rather than stopping the launcher: only a
    // real six-digit info version with its text line counts.
    if (!IsSixDigits(version) || version == QStringLiteral("000000") ||
        version == GetKeyDataValue(QStringLiteral("InfoVer")))
        return {};
    return published.news.value_or(QString());
}

QString Main::DisclaimerText()
{
    QString text;
    if (G_Version > G_LatestVersion)
        text += QStringLiteral("Vous utilisez la version Beta ") + G_Version + kLf +
                QStringLiteral(
                    "Il s'agit d'une version de test : merci d'y participer et de signaler toute erreur "
                    "éventuelle sur ") +
                ForumHome() + kLf + kLf;
    text += QStringLiteral(
                "Les résultats de ce logiciel sont des estimations : vérifiez-les avant toute intervention "
                "sur votre dudidure.") +
            kLf + kLf;
    text +=
        QStringLiteral(
            "Avant toute utilisation, merci de lire le mode d'emploi en cliquant sur le menu Help ou sur ") +
        ManualPage() + kLf + kLf;
    text += QStringLiteral("Vos remarques et vos idées d'amélioration sont les bienvenues sur le forum ") +
            ForumHome() + QStringLiteral(" .") + kLf;
    text +=
        kLf + QStringLiteral("En cliquant sur \"J'ai compris\", vous utilisez ce logiciel sous votre seule "
                             "responsabilité.");
    return text;
}

QString Main::FastStartText(int count, long long minutes, const QString& caption)
{
    // Five starts within the same second would read "en moins de 0 minutes": a minute is the least
    // the sentence can honestly say.
    const long long shown = std::max<long long>(minutes, 1);
    return QStringLiteral("Vous avez démarré") + Str(count) + QStringLiteral(" modules en moins de") +
           Str(double(shown)) + QStringLiteral(" minutes :") + kLf +
           QStringLiteral("avez-vous pris le temps de les examiner en détail ?") + kLf + kLf +
           QStringLiteral("Avant toute utilisation, merci de lire le mode d'emploi en cliquant sur le menu "
                          "Help ou sur ") +
           ManualPage() + kLf + kLf +
           QStringLiteral(
               "En cas de difficulté, lisez le mode d'emploi puis demandez de l'aide par le menu Contact, "
               "par le bouton Contact du mode d'emploi ou sur le forum ") +
           ForumHome() + QStringLiteral(" .") + kLf + kLf +
           QStringLiteral("Voulez vous vraiment démarrer le module ") + caption + QStringLiteral(" ?");
}

void Main::ShowLauncher()
{
    // Before the version check the caption reads the published version kept from the last start,
    // so that a current program does not show " Beta" for a moment. At a first start nothing
    // published is known yet: the running version alone, until the check says whether it is a Beta.
    QString latest = G_LatestVersion;
    if (latest.isEmpty()) {
        QByteArray bytes;
        if (Files::Read(G_DataPath + QStringLiteral("/VerCheck.key"), bytes).Done())
            latest = ReadVersionFile(bytes).latest;
    }
    SetCaption(CaptionFor(G_Version, latest.isEmpty() ? G_Version : latest));
    if (!isVisible()) {
        show(); // sized and fitted as it is shown (showEvent)
        AlignBelowRow();
        PlaceOnWorkArea();
        repaint();
    }
    ShowUserID();
}

bool Main::Form_Load()
{
    // The menus stand at the right since the window was built.
    G_StartCount = 0;
    UsageDetail = G_Version;
    // A tool's window is built the first time its button is pressed: building all of them here
    // would hold the launcher for what the keeper may never open.
    for (int i = 1; i <= 23; ++i)
        ToolIds[i] = QString::number(i);
    ShowLauncher();
    // The check has run: with no published version known, the running one counts as a Beta.
    SetCaption(CaptionFor(G_Version, G_LatestVersion));
    const QString caption = windowTitle();

    // The catalogues travel while the disclaimer is read; they are taken in turn once it is
    // answered, so that neither a slow server nor a complaint about one stands before it.
    QStringList catalogues;
    for (const QString& name : StartupCatalogues())
        catalogues << ServerFileUrl(name);
    SendAhead(catalogues);
    nextCatalogue_ = 0;

    QString infoVersion;
    const QString info = ReadInfoText(&infoVersion);
    QString text = DisclaimerText();
    const QString title = caption + QStringLiteral(" - AVERTISSEMENT");
    // The disclaimer needs an answer: Escape and its frame leave it open, never taken for a yes.
    if (!info.isEmpty()) {
        text += kCrLf + kCrLf + QStringLiteral("INFORMATIONS") + kCrLf + info;
        const int answer = MsgBoxExAnswered(vbExclamation, title, text, QStringLiteral("J'ai compris"),
                                            QStringLiteral("J'ai compris, ne plus montrer l'information"),
                                            QStringLiteral("Je refuse"));
        if (answer == 2)
            SetKeyDataValue(QStringLiteral("InfoVer"), infoVersion);
        if (answer == 3) {
            hide();
            return false;
        }
    } else {
        const int answer = MsgBoxExAnswered(vbExclamation, title, text, QStringLiteral("J'ai compris"),
                                            QStringLiteral("Je refuse"));
        if (answer == 2) {
            hide();
            return false;
        }
    }
    // Every keeper has an identifier that keeps the rule before anything is sent to the server under
    // it: one from an earlier version or edited by hand in the settings is asked again.
    // Settings that could not be read hold the keeper's identifier: no other is proposed in its place.
    if (!IsValidUserID(G_UserID) && !SettingsUnreadAtStart() && AskUserID(this, true))
        ShowUserID();
    // What the last session's end kept aside without a word is named once.
    TellKeptUntold(caption);
    TellCopiesKeptOnceSettled(caption);
    RefreshCatalogues();
    return true;
}

void TellCopiesKeptAtStart(const QString& caption)
{
    const QStringList copies = TakeCopiesKeptAtStart();
    if (copies.isEmpty())
        return;
    QStringList shown;
    for (const QString& copy : copies)
        shown << PathText::Native(copy);
    const bool one = shown.size() == 1;
    MsgBoxLogged(
        QStringLiteral("Un enregistrement interrompu (le logiciel, la session ou l'ordinateur arrêtés pendant "
                       "qu'il écrivait) a laissé ") +
            (one ? QStringLiteral("une version de fichier qui contient des données absentes du fichier "
                                  "qu'elle accompagne. Rien n'en est perdu : elle est conservée sous\n")
                 : QStringLiteral("des versions de fichier qui contiennent des données absentes du fichier "
                                  "qu'elles accompagnent. Rien n'en est perdu : elles sont conservées sous\n")) +
            shown.join(u'\n') +
            (one ? QStringLiteral("\nComparez-la avec ce fichier, dans le même dossier, et reprenez-y ce qui "
                                  "lui manque, puis supprimez-la : le logiciel n'y touchera pas.")
                 : QStringLiteral("\nComparez chacune avec son fichier, dans le même dossier, et reprenez-y ce "
                                  "qui lui manque, puis supprimez-la : le logiciel n'y touchera pas.")),
        vbExclamation, caption);
}

void TellCopiesKeptOnceSettled(const QString& caption)
{
    // The start's settling runs aside (a share may be slow): told once it is over, never waited for,
    // by a look a moment later each time, which leaves no object of its own standing meanwhile.
    if (SettledAside(0)) {
        TellCopiesKeptAtStart(caption);
        return;
    }
    QTimer::singleShot(250, qApp, [caption] { TellCopiesKeptOnceSettled(caption); });
}

void Main::RefreshCatalogues()
{
    // Each catalogue in turn, as its answer comes: a complaint about one never overtakes another.
    if (refreshingCatalogues_)
        return;
    refreshingCatalogues_ = true;
    while (nextCatalogue_ < StartupCatalogues().size()) {
        const QString& name = StartupCatalogues()[nextCatalogue_];
        const QString url = ServerFileUrl(name);
        if (SentAhead(url) && !AnsweredAhead(url)) {
            WhenAnswered(url, this, [this] { RefreshCatalogues(); });
            break;
        }
        ++nextCatalogue_;
        // The results are not tested: a failure is told by the fetch itself and the older copy stays.
        AcquireFile(name);
    }
    refreshingCatalogues_ = false;
}

void Main::ShowUserID()
{
    // The menu always shows: it is where the identifier is changed.
    User->setTitle(G_UserID.isEmpty() ? QStringLiteral("Identifiant") : G_UserID);
    SetLauncherUserName(G_UserID);
}

void Main::PlaceOnWorkArea()
{
    // Before the window manager has framed the launcher its frame is unknown: room is kept for a
    // title bar and borders of the usual size, and the launcher is fitted and placed again once
    // framed, so that its whole frame stands on the work area.
    const std::optional<ScreenRoom> on = RoomOnScreen(*this);
    if (!on)
        return;
    // A screen smaller than the launcher (a laptop at 150 %) shows its buttons in a scroll area.
    scroller_ = ScrollWhenLarger(*this, scroller_, on->room);
    const QRect area = on->area;
    const QMargins frame = on->frame;
    const bool framed = on->framed;
    // Bottom-left of the work area, whatever side the task bar is on; never above its top.
    const int top = std::max(area.top() + frame.top(), area.bottom() + 1 - frame.bottom() - height());
    setGeometry(QRect(QPoint(area.left() + frame.left(), top), size()));
    if (!framed)
        WhenFramed(this, [this] { PlaceOnWorkArea(); });
}

void Main::Programme_Click(int index)
{
    if (index < 1 || index > 23)
        return;
    if (!Tools[index])
        Tools[index] = ToolWindow(index);
    ToolForm* tool = Tools[index];
    if (!tool)
        return;
    // The keeper pressed the button to type in the tool: the keys typed from now on wait for it, through
    // the question and the tool's own boxes, instead of reaching the launcher.
    TypeAhead::ActionOpens(this, tool->IsLoaded() ? tool : nullptr);
    if (tool->IsLoaded()) {
        // An open tool only comes to the front: no start, no record.
        if (tool->isMinimized())
            tool->showNormal();
        tool->raise();
        tool->activateWindow();
        return;
    }
    try {
        const QDateTime now = ShellNow();
        if (G_StartCount == 0)
            StartTime = now;
        ++G_StartCount;
        UsageDetail = G_Version;
        const long long seconds = std::max<long long>(0, StartTime.secsTo(now));
        const long long minutes = (seconds + 59) / 60;
        if (G_StartCount > 4 && double(seconds) / G_StartCount < 60) {
            UsageDetail =
                QStringLiteral("-") + Str(G_StartCount) + QStringLiteral("/") + Str(double(minutes));
            const int answer = MsgBoxLogged(FastStartText(G_StartCount, minutes, Programme[index]->text()),
                                            vbYesNo | vbQuestion, windowTitle());
            if (answer != vbYes) {
                G_StartCount = 0;
                return;
            }
        }
        G_TemplateName.clear();
        if (index == 17)
            G_FromAngles = false;
        tool->LoadForm();
        if (!tool->IsLoaded()) {
            // The tool closed itself while loading (its catalogue is missing, or its load failed
            // and was reported): nothing was started.
            ClosePleaseWait();
            return;
        }
        tool->HelpContextID = ToolIds[index].toInt();
        QString name = tool->windowTitle();
        const qsizetype dash = name.indexOf(QStringLiteral(" - "));
        if (dash >= 0)
            name.truncate(dash);
        Usage(name, UsageDetail);
        LogEntry(QStringLiteral("Start ") + name, QString(), QString());
    } catch (const RunError& e) {
        ReportError(this, QStringLiteral("Programme_Click dans Main : ") + tool->FormName(), e.number,
                    e.description, e.line);
    }
}

void Main::Contact_Click()
{
    ShellOpen(QStringLiteral("mailto:") + ContactAddress() + QStringLiteral("?Subject=PLVN ") + G_Version);
}

void Main::Help_Click(int index)
{
    HelpMenu(index, HelpContextID);
}

void Main::QJT_Click()
{
    ShellOpen(ForumHome());
}

Main& MainWindow()
{
    static Main* main = new Main;
    return *main;
}

void Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    // Fitted as it is shown, before the window manager maps it: a window manager decorates a window
    // it may resize (the scrolled launcher) with a larger frame than a fixed one, and a launcher that
    // became resizable once framed would get that larger frame after it was placed, past the screen.
    // Only now does the menu bar give its height on the launcher's width (before, its menus count one
    // under the other).
    if (!scroller_)
        setFixedSize(sizeHint());
    PlaceOnWorkArea();
}

bool Main::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || std::find(Programme.begin() + 1, Programme.end(), button) == Programme.end())
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only the keypad's own mark may come with the key: Ctrl or Alt with it mean something else.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QMainWindow::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A button reached with the keyboard opens its tool on Entrée as on Space.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The arrows move in the grid the keeper sees, not in the tools' order.
        if (QPushButton* next = Neighbour(Programme, button, key->key()))
            next->setFocus(Qt::TabFocusReason);
        return true;
    default: return QMainWindow::eventFilter(watched, event);
    }
}

void Main::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}
