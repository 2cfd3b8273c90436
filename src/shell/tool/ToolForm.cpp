#include "shell/tool/ToolForm.h"

#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Log.h"
#include "shell/core/RunError.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/BoxOwner.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/errors/Capture.h"
#include "shell/errors/ErrorReport.h"
#include "shell/files/Door.h"
#include "shell/files/LinkedWork.h"
#include "shell/files/PathText.h"
#include "shell/keyboard/FocusKeeper.h"
#include "shell/keyboard/MenuKeys.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/platform/DeferredIcons.h"
#include "shell/platform/DialogHost.h"
#include "shell/platform/WindowFrame.h"
#include "shell/tool/OwnFilesAside.h"
#include "shell/tool/ScreenFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPair>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>
#include <algorithm>

void ToolForm::CloseAfterFailure()
{
    // The unload sees the flag, keeps the parameter file as it was and clears the flag.
    G_SkipSave = true;
    UnloadForm();
    G_SkipSave = false;
}

void HelpMenu(int index, int anchor)
{
    switch (index) {
    case 0:
        ShellOpen(ServerRoot() + QStringLiteral("/Dudidure/PLVN/PLVN.php#") + QString::number(anchor));
        break;
    case 1: ShellOpen(ProgramFolder()); break;
    case 2: ShellOpen(G_DataPath); break;
    default: break;
    }
}

namespace {

// The separator in front of the menus at the right end of a bar.
const char* const kRightEnd = "pelvarionRightEnd";

// A bar's style that puts what follows a separator at the bar's right end, as some desktops do. The
// menus stay in the one bar: the keyboard goes along all of them, the right-hand ones included. The
// bar's pictures stay deferred as the application's are.
class RightEndStyle : public DeferredIconStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DrawMenuBarSeparator)
            return 1;
        return DeferredIconStyle::styleHint(hint, option, widget, returnData);
    }
};

QAction* RightEnd(const QMenuBar* bar)
{
    for (QAction* a : bar->actions())
        if (a->isSeparator() && a->objectName() == QLatin1String(kRightEnd))
            return a;
    return nullptr;
}

} // namespace

void RightJustifyLastMenus(QMainWindow* window, int count)
{
    RightJustifyLastMenus(window->menuBar(), count);
}

void RightJustifyLastMenus(QMenuBar* bar, int count)
{
    MenuKeys::Follow(bar);
    QList<QAction*> actions = bar->actions();
    QAction* end = RightEnd(bar);
    // Menus already at the right stay after the ones moved now.
    qsizetype first = actions.size();
    if (end) {
        first = actions.indexOf(end);
        actions.removeAt(first);
    }
    first = std::max<qsizetype>(0, std::min(first, actions.size() - count));
    if (first >= actions.size())
        return;
    if (!end) {
        end = new QAction(bar);
        end->setSeparator(true);
        end->setObjectName(QLatin1String(kRightEnd));
    } else {
        bar->removeAction(end);
    }
    bar->insertAction(actions.at(first), end);
    if (!dynamic_cast<RightEndStyle*>(bar->style())) {
        auto* style = new RightEndStyle;
        style->setParent(bar);
        bar->setStyle(style);
    }
}

QList<QAction*> RightJustifiedMenus(const QMenuBar* bar)
{
    const QList<QAction*> actions = bar->actions();
    const QAction* end = RightEnd(bar);
    return end ? actions.mid(actions.indexOf(end) + 1) : QList<QAction*>();
}

QList<QAction*> LeftMenus(const QMenuBar* bar)
{
    QList<QAction*> left;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() && a->objectName() == QLatin1String(kRightEnd))
            break;
        left << a;
    }
    return left;
}

ToolForm::ToolForm(const QString& formName, const QString& designCaption, QWidget* parent)
    : QMainWindow(parent), formName_(formName), designCaption_(designCaption)
{
    setObjectName(formName);
    setWindowTitle(designCaption);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Every box of a tool waits for the typing to settle before it speaks or is corrected.
    Typing::Watch(this);
    BuildCommonMenus();
}

ToolForm::~ToolForm()
{
    // The tool's own part is gone: none of its rules may run any more. Qt's part of the window, still
    // to go, hides it, and the box that has the keyboard then loses it and says its edit ended; a rule
    // reached from there would work on a window half destroyed. So the window hears nothing more from
    // its controls, and the box gives up the keyboard now without a word.
    for (QObject* o : findChildren<QObject*>())
        QObject::disconnect(o, nullptr, this, nullptr);
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus)) {
        const QSignalBlocker quiet(focus);
        focus->clearFocus();
    }
}

void ToolForm::BuildCommonMenus()
{
    // The three common menus stand at the right end of the bar, the tool's own menus at the left.
    QMenuBar* bar = menuBar();
    host_ = bar->addAction(QStringLiteral("Héberger"));
    aide_ = bar->addMenu(QStringLiteral("Aide"));
    const QStringList items = {QStringLiteral("Mode d'emploi"), QStringLiteral("Répertoire du programme"),
                               QStringLiteral("Répertoire des données")};
    for (int i = 0; i < items.size(); ++i)
        connect(aide_->addAction(items[i]), &QAction::triggered, this, [this, i] { Help_Click(i); });
    forum_ = bar->addAction(QStringLiteral("Le Forum Tirvane"));
    connect(host_, &QAction::triggered, this, [this] { Host_Click(); });
    connect(forum_, &QAction::triggered, this, [this] { QJT_Click(); });
    RightJustifyLastMenus(bar, 3);
}

void ToolForm::KeepCommonMenusRight()
{
    // A menu a tool added to the bar itself went after the common ones: they go back to the end.
    QMenuBar* bar = menuBar();
    const QList<QAction*> common = {host_, aide_->menuAction(), forum_};
    if (bar->actions().mid(bar->actions().size() - common.size()) == common)
        return;
    for (QAction* a : common)
        bar->removeAction(a);
    if (QAction* end = RightEnd(bar)) {
        bar->removeAction(end);
        delete end;
    }
    bar->addActions(common);
    RightJustifyLastMenus(bar, int(common.size()));
}

QMenu* ToolForm::AddToolMenu(const QString& title)
{
    auto* menu = new QMenu(title, menuBar());
    menuBar()->insertMenu(RightEnd(menuBar()), menu);
    return menu;
}

QString ToolForm::ToolParameterFile() const
{
    return G_DataPath + u'/' + designCaption_ + QStringLiteral(".par");
}

void RunReported(QWidget* window, const QString& location, const std::function<void()>& f,
                 const std::function<void()>& onError, SourceLine where)
{
    const int here = int(where.line());
    try {
        f();
    } catch (const RunError& e) {
        if (onError)
            onError();
        ReportError(window, location, e.number, e.description, e.line > 0 ? e.line : here);
    } catch (const std::exception& e) {
        if (onError)
            onError();
        ReportError(window, location, 5, QString::fromUtf8(e.what()), here);
    }
}

void ToolForm::Guarded(const QString& procedure, const std::function<void()>& f, SourceLine where)
{
    RunReported(this, procedure + QStringLiteral(" dans ") + formName_, f, {}, where);
}

void ToolForm::LoadForm()
{
    if (loaded_) {
        raise();
        activateWindow();
        return;
    }
    StartKeyboardAfresh();
    ResetControls();
    KeepCommonMenusRight();
    loaded_ = true;
    // The boxes the load raises stand over this window once it shows, and give it the focus back.
    const OpeningWindow opening(this);
    Guarded(QStringLiteral("Form_Load"), [this] {
        // Nothing of the window is written until it shows the values it read or kept: the opening's
        // look at a file on a share waits, and a closing or the session's end may come meanwhile,
        // which would put the window's starting values in place of the keeper's.
        valuesLoading_ = true;
        auto loaded = qScopeGuard([this] { valuesLoading_ = false; });
        setWindowTitle(designCaption_ + QStringLiteral(" - ") + LauncherCaption());
        if (ShowsAtLoad())
            show();
        parameterFileFound_ = false;
        awayOpeningBytes_.clear();
        awayCause_.clear();
        parameterFileAway_ = KeepsParameterFile() && ParameterFileAway();
        // What an earlier closing of this window could not write is the keeper's newest word.
        if (KeepsParameterFile())
            SettleOwnFileBeforeOpening(ToolParameterFile());
        // The boxes about the window's own file wait for the window to show the values they speak of.
        std::vector<KeptReturnBox> later;
        boxesAfterLoad_ = &later;
        auto tellLater = qScopeGuard([this, &later] {
            valuesLoading_ = false;
            boxesAfterLoad_ = nullptr;
            for (const KeptReturnBox& box : later)
                MsgBoxLogged(box.text, box.style, windowTitle());
        });
        if (KeepsParameterFile() && !parameterFileAway_)
            TellLinkLeadsNowhere();
        // Values a closing kept aside while the file did not answer go back into it now that it does,
        // before it is read.
        KeptReturnBox back;
        if (KeepsParameterFile() && !parameterFileAway_ && DataFolderWritable())
            TakeBackKeptOwnFile(
                ToolParameterFile(), windowTitle(),
                [this](const QByteArray& bytes) { return HoldsOwnValues(bytes); }, &back);
        if (!back.text.isEmpty())
            later.push_back(back);
        // What could not go back stays the keeper's newest word: the window shows it, and a closing
        // keeps nothing older over it.
        keptWordWaits_ = KeepsParameterFile() && !parameterFileAway_ && !NewestKeptValues().isEmpty();
        // A file away shows the values kept aside for it, when there are.
        if (ReadsKeyedParameters())
            ReadParameterFile();
        AfterParameters();
        if (parameterFileAway_)
            awayOpeningBytes_ = OwnFileBytes();
    });
    // A tool that fills itself before showing still has to appear once it is loaded; one that
    // closed itself during its load stays closed.
    if (loaded_ && !isVisible())
        show();
    // A window closed and opened again while it stayed the active one is not activated anew, and Qt
    // then gives its keyboard to no control: it goes where an activation puts it.
    if (loaded_ && isActiveWindow() && !focusWidget())
        if (QWidget* first = FocusKeeper::FirstInTabOrder(this, false))
            first->setFocus(Qt::ActiveWindowFocusReason);
}

void ToolForm::StartKeyboardAfresh()
{
    // At the first opening the keyboard starts where the window's construction put it (on no control,
    // Qt then gives it the first one); a window opened again starts there too, not on the control the
    // keeper left it on at closing, which may be a button that acts on a Space.
    if (!opened_) {
        opened_ = true;
        firstFocus_ = focusWidget();
        return;
    }
    FocusKeeper::StartAfresh(this);
    if (QWidget* left = focusWidget())
        left->clearFocus();
    if (firstFocus_ && firstFocus_->window() == this)
        firstFocus_->setFocus(Qt::OtherFocusReason);
}

bool ToolForm::ParameterFileAway()
{
    // Only a file linked elsewhere may lie on a share; one in the data folder is read as it stands.
    const QString path = ToolParameterFile();
    if (!Files::StandsAsLink(path))
        return false;
    const bool answers = FolderAnswersBusy(path);
    if (!answers) {
        awayCause_ = OwnFileAwayAtOpeningCause();
        TellOwnFileAway(NewestKeptValues());
    }
    return !answers;
}

void ToolForm::TellOnceShown(const QString& text, int style)
{
    if (boxesAfterLoad_)
        boxesAfterLoad_->push_back({text, style});
    else
        MsgBoxLogged(text, style, windowTitle());
}

void ToolForm::TellOwnFileAway(const QString& kept, bool helperStopped)
{
    const QString path = ToolParameterFile();
    TellOnceShown(kept.isEmpty() ? ToolFileAwayText(path, helperStopped)
                                 : OwnFileAwayKeptShownText(path, kept, helperStopped),
                  vbExclamation);
}

QString ToolForm::NewestKeptValues(QByteArray* bytes)
{
    return NewestOwnKeptFile(
        ToolParameterFile(), [this](const QByteArray& b) { return HoldsOwnValues(b); }, bytes);
}

QByteArray ToolForm::OwnFileBytes()
{
    LineWriter out;
    WriteParameters(out);
    return ToAnsi(out.Contents());
}

namespace {

// Each line's key with its count of values, sorted; false when a line does not read whole (a quote
// left open, a file cut in a line).
bool KeyedShape(const QByteArray& bytes, QList<QPair<QString, int>>& shape)
{
    shape.clear();
    for (const QByteArray& line : SplitLines(bytes)) {
        if (line.trimmed().isEmpty())
            continue;
        ListReader in(line);
        QStringList items;
        try {
            while (!in.AtEnd())
                items << in.Next();
        } catch (const RunError&) {
            return false;
        }
        if (in.Damaged() || items.isEmpty())
            return false;
        shape.append({items.front(), int(items.size()) - 1});
    }
    std::sort(shape.begin(), shape.end());
    return true;
}

} // namespace

bool ToolForm::HoldsOwnValues(const QByteArray& bytes)
{
    QList<QPair<QString, int>> own, theirs;
    return KeyedShape(OwnFileBytes(), own) && !own.isEmpty() && KeyedShape(bytes, theirs) && theirs == own;
}

void ToolForm::TellLinkLeadsNowhere()
{
    // The window opens as at a first start, the file not being there; what was kept aside for it
    // waits, and the closing asks before anything is made at the link's end.
    const QString path = ToolParameterFile();
    if (!Files::StandsAsLink(path))
        return;
    const LinkEnd end = Files::LinkLeadsNowhere(path);
    if (end.isEmpty())
        return;
    const QString kept = KeptOwnFileWhileNowhere(path);
    TellOnceShown(
        OwnLinkNowhereText(path, end) +
            (kept.isEmpty()
                 ? QStringLiteral("\nLa fenêtre s'ouvre avec ses valeurs de départ.")
                 : QStringLiteral("\nLa fenêtre montre les valeurs conservées à part pour ce fichier "
                                  "dans ") +
                       PathText::Native(kept) +
                       QStringLiteral(" ; elles y attendent qu'il soit de nouveau accessible.")),
        vbExclamation);
}

bool ToolForm::WriteThroughNowhereAgreed(const QString& path, const LinkEnd& end)
{
    // Through a loop of links, or more links than the system follows, nothing can be written at all.
    if (sessionEnding_ || end.why != LinkEnd::Why::Missing)
        return false;
    const int answer = MsgBoxLogged(
        OwnLinkNowhereText(path, end) + u' ' + LandsHiddenText() +
            QStringLiteral("\n\nVoulez-vous vraiment créer ce fichier à cet endroit ?\n\n"
                           "Si vous répondez Non, rien n'y est écrit : les valeurs de la fenêtre sont "
                           "conservées dans le dossier des données, et y reviendront d'elles-mêmes à la "
                           "prochaine ouverture de la fenêtre où ce fichier répondra."),
        vbYesNo + vbQuestion + vbDefaultButton2, windowTitle());
    return answer == vbYes;
}

QString ToolForm::KeptOwnFileWhileNowhere(const QString& path, QByteArray* bytes)
{
    if (!Files::StandsAsLink(path) || Files::LinkLeadsNowhere(path).isEmpty())
        return {};
    return NewestKeptValues(bytes);
}

ToolForm::OwnFileRead ToolForm::FoundRead(bool found)
{
    if (found)
        parameterFileFound_ = true;
    return found ? OwnFileRead::Read : OwnFileRead::Missing;
}

QString ToolForm::KeptInsteadOfUnread(QByteArray& bytes, const QString& cause)
{
    parameterFileAway_ = true;
    awayCause_ = cause;
    return NewestKeptValues(&bytes);
}

ToolForm::OwnFileRead ToolForm::ReadOwnParameterFile(QByteArray& bytes)
{
    bytes.clear();
    // A file that does not answer shows the newest values kept aside for it: a closing that keeps the
    // window's values aside again then never keeps its starting values over the keeper's.
    if (parameterFileAway_ || keptWordWaits_)
        return FoundRead(!NewestKeptValues(&bytes).isEmpty());
    // Read whole, in a helper within the bound when it lies on a share: a share's client may answer
    // the look from its cache and hold the read. One that does not answer is told, and the file is
    // then neither read nor written over.
    const QString path = ToolParameterFile();
    const FileOutcome read = ReadBusy(path, bytes);
    if (read.Done())
        return FoundRead(true);
    if (read.Away()) {
        // Its helper ended before it answered: the file was not read, and is handled as one away,
        // but the share is not blamed for it.
        const bool helperStopped = read.result == FileResult::HelperDied;
        const QString kept = KeptInsteadOfUnread(bytes, helperStopped ? OwnFileUnreadAtOpeningCause(true, read.error)
                                                                      : OwnFileAwayAtOpeningCause());
        TellOwnFileAway(kept, helperStopped);
        return FoundRead(!kept.isEmpty());
    }
    // A link leading nowhere (to nothing, round a loop, through too many links), told as such, shows the
    // newest values kept aside for its file: a closing that keeps the window's values aside again then
    // never keeps the starting values over the keeper's.
    const bool nowhere = Files::StandsAsLink(path) && !Files::LinkLeadsNowhere(path).isEmpty();
    if (read.result == FileResult::Missing || nowhere) {
        const bool kept = nowhere && !NewestKeptValues(&bytes).isEmpty();
        if (!kept)
            bytes.clear();
        return FoundRead(kept);
    }
    // There, but refused or failed: the keeper's values may be in it, so it is handled as one away,
    // with its own reason, and never written over with what the window shows without them.
    const QString kept = KeptInsteadOfUnread(bytes, OwnFileUnreadAtOpeningCause(false, read.error));
    TellOnceShown(OwnFileUnreadText(path, kept, read.error), vbExclamation);
    return FoundRead(!kept.isEmpty());
}

void ToolForm::ReadParameterFile()
{
    if (!KeepsParameterFile())
        return;
    G_ParFile = ToolParameterFile();
    const QString path = G_ParFile;
    QByteArray bytes;
    const OwnFileRead read = ReadOwnParameterFile(bytes);
    if (read == OwnFileRead::Missing)
        return;
    // A file cut short or damaged must not cost the user the window nor the values that did read:
    // keep them, note the problem in the log, and let the next closing write a whole file again.
    auto logProblem = [&path](const QString& what) {
        LogEntry(
            QStringLiteral("Fichier de paramètres endommagé"), QString(),
            path + QStringLiteral(" : ") + what +
                QStringLiteral("\nLes valeurs lues sont gardées ; le fichier sera réécrit à la fermeture."));
    };
    ListReader in(bytes);
    QString problem;
    if (!ReadKeyedList(
            in, [this](const QString& key, ListReader& values) { ReadParameter(key, values); }, &problem))
        logProblem(problem);
}

void ToolForm::WriteParameterFile()
{
    // The window's load has not shown the file's values yet: its starting values would replace the
    // keeper's.
    if (valuesLoading_)
        return;
    // A data folder that takes no file was told once at the start: what cannot be kept is not kept.
    if (!KeepsParameterFile() || !DataFolderWritable())
        return;
    G_ParFile = ToolParameterFile();
    LineWriter out;
    WriteParameters(out);
    // A window without keys (a bare frame) leaves whatever file is there alone.
    if (out.Contents().isEmpty())
        return;
    if (!WriteOwnFile(G_ParFile, ToAnsi(out.Contents())))
        RaiseError(RunErrors::PathNotFound, QStringLiteral("Path/File access error"));
}

bool ToolForm::WriteOwnFile(const QString& path, const QByteArray& bytes)
{
    // A file the opening did not read (its share did not answer, or the system refused the read) is
    // not written over either: what the keeper changed in the window since is kept aside, to come back
    // at an opening where it reads.
    if (parameterFileAway_) {
        if (bytes != awayOpeningBytes_)
            KeepOwnFileAside(path, bytes, windowTitle(), {}, !sessionEnding_, awayCause_);
        return true;
    }
    // The words kept for it before this one, which it makes older, looked at before it is written.
    const QList<KeptWord> older =
        OwnKeptWords(path, [this](const QByteArray& kept) { return HoldsOwnValues(kept); });
    if (!Files::StandsAsLink(path)) {
        if (!Files::Write(path, bytes).Done())
            return false;
        NoteOwnFileLanded(G_DataPath, path, older);
        return true;
    }
    // A file on a share that answered at the opening may have gone away since, and the window's closing
    // waits on no share: the write runs beside the windows (the next opening waits for it within the
    // bound), and the program's closing waits for it, keeping in the data folder, and telling, what did
    // not land.
    // A link whose other side is not there would make the file on this PC's disk, under a mount point
    // the NAS hides once it is back: only on the keeper's word; else the values are kept aside.
    if (const LinkEnd end = Files::LinkLeadsNowhere(path);
        !end.isEmpty() && !WriteThroughNowhereAgreed(path, end)) {
        KeepOwnFileAside(path, bytes, windowTitle(), end, !sessionEnding_);
        return true;
    }
    HandOwnFileAside(path, bytes, windowTitle(), older);
    return true;
}

void ToolForm::KeepForSessionEnd()
{
    if (!loaded_ || G_SkipSave)
        return;
    // No error box now, nor question: a file that cannot be written is journaled, and one whose link
    // leads nowhere is kept aside.
    sessionEnding_ = true;
    const auto done = qScopeGuard([this] { sessionEnding_ = false; });
    try {
        WriteParameterFile();
    } catch (const RunError& e) {
        LogEntry(windowTitle(), QString(),
                 ToolParameterFile() + QStringLiteral(" non enregistré à la fin de la session : ") +
                     e.description);
    } catch (const std::exception& e) {
        LogEntry(windowTitle(), QString(),
                 ToolParameterFile() + QStringLiteral(" non enregistré à la fin de la session : ") +
                     QString::fromUtf8(e.what()));
    }
}

bool ToolForm::ReadParameter(const QString&, ListReader&)
{
    return false;
}
void ToolForm::WriteParameters(LineWriter&) {}

void ToolForm::UnloadForm()
{
    if (unloading_)
        return; // the unload under way clears the flag when it ends
    if (!loaded_) {
        // The flag was meant for this window: it must not reach the next one to close.
        G_SkipSave = false;
        return;
    }
    unloading_ = true;
    // What the keeper was typing is checked and corrected before it is kept in the parameter file (a
    // failure there closes the window without saving, through the flag).
    if (!G_SkipSave)
        Typing::SettleIn(this);
    if (G_SkipSave) {
        G_SkipSave = false;
    } else {
        Guarded(UnloadProcedure(), [this] {
            WriteParameterFile();
            OnUnload();
        });
        G_SkipSave = false;
    }
    loaded_ = false;
    hide();
    ReleaseNativeWindowLater();
    AfterUnload();
    unloading_ = false;
    emit Unloaded();
}

void ToolForm::ReleaseNativeWindowLater()
{
    // A closed tool keeps its controls and values, but its native window would hold its drawing
    // surface and gain one more link to the application at every opening. It is given back once the
    // closing has finished (never inside the window's own close handling) and made afresh at the
    // next opening.
    QTimer::singleShot(0, this, [this] {
        if (!loaded_ && isWindow() && !isVisible() && windowHandle())
            destroy();
    });
}

QWidget* ToolForm::Contents() const
{
    return scroller_ ? scroller_->widget() : centralWidget();
}

void ToolForm::FixPageSize(QWidget& page, const QSize& size)
{
    page.setFixedSize(size);
    setFixedSize(size.width(), size.height() + MenuBarHeight(*menuBar(), size.width()));
}

void ToolForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window of fixed size is as tall as its page and its menu bar. As it was being shown, Qt took
    // the bar at the height of its menus one under the other (it lays the bar out on the window's
    // width only now) and raised the window by the difference: an empty band under the page.
    if (!scroller_ && layout() && centralWidget() && minimumHeight() == maximumHeight() &&
        centralWidget()->minimumHeight() > 0) {
        const int need = layout()->totalMinimumSize().height();
        if (need < height())
            setFixedHeight(need);
    }
    FitToScreen();
}

void ToolForm::FitToScreen()
{
    if (!centralWidget())
        return;
    const std::optional<ScreenRoom> on = RoomOnScreen(*this);
    if (!on)
        return;
    scroller_ = ScrollWhenLarger(*this, scroller_, on->room);
    // A window given a place of its own is placed by the program; one without is placed by the
    // window manager, which keeps its frame on the screen.
    if (on->framed || testAttribute(Qt::WA_Moved))
        KeepFrameOn(*this, on->area, on->frame);
    // Once the window manager has framed the window, it is fitted again to the room its real frame
    // leaves, and placed: a frame larger than the room kept for it would reach past the screen's edges.
    if (!on->framed)
        WhenFramed(this, [this] { FitToScreen(); });
}

void ToolForm::closeEvent(QCloseEvent* event)
{
    if (loaded_ && !QueryUnload()) {
        event->ignore();
        return;
    }
    UnloadForm();
    event->accept();
}

void ToolForm::Host_Click()
{
    Shelter(this);
}
void ToolForm::Help_Click(int index)
{
    HelpMenu(index, HelpContextID);
}
void ToolForm::QJT_Click()
{
    ShellOpen(ForumHome());
}
