#pragma once

#include "shell/errors/ErrorReport.h"
#include "shell/errors/ReportedWindow.h"
#include "shell/tool/OwnFilesAside.h"

// The frame every tool window shares: its own menus first, then "Héberger", "Aide" and
// "Le Forum Tirvane" at the right; caption = design caption & " - " & launcher caption; a parameter
// file that keeps the last inputs; one way of handling errors.
//
// A tool derives from ToolForm, builds its controls in its constructor at their design values,
// and overrides:
//   ResetControls()    put every control back to its design value (each load starts from there)
//   ReadParameter()    one known key of the parameter file: read its values, return true
//   WriteParameters()  one list line per key, in the fixed order
//   AfterParameters()  compute the results once from the fields
// LoadForm() runs the load in the frame's order; closing the window runs the unload and hides it.

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class ListReader;
class LineWriter;
struct LinkEnd;
class QAction;
class QMenu;
class QMenuBar;
class QScrollArea;

class ToolForm : public QMainWindow, public ReportedWindow {
    Q_OBJECT
public:
    // A failure closes the tool without saving its parameter file.
    void CloseAfterFailure() override;
    int HelpAnchor() const override { return HelpContextID; }
    ToolForm(const QString& formName, const QString& designCaption, QWidget* parent = nullptr);
    // No rule of the window runs from its destruction, whatever has the keyboard then.
    ~ToolForm() override;

    QString FormName() const { return formName_; }
    QString DesignCaption() const { return designCaption_; }
    int HelpContextID = 0;

    // Load: reset controls, menus at the right, caption, show (when ShowsAtLoad), parameters,
    // first computation. Errors are reported with "Form_Load dans <name>".
    void LoadForm();
    bool IsLoaded() const { return loaded_; }
    // Unload then hide, as the close box does.
    void UnloadForm();

    // Named after the design caption; a tool whose file is named otherwise overrides it.
    virtual QString ToolParameterFile() const;

    // The three common menus (for tests and for tools that add items before them).
    QAction* HostAction() const { return host_; }
    QMenu* AideMenu() const { return aide_; }
    QAction* ForumAction() const { return forum_; }

    // The window's contents: its central widget, or, in a window the screen cannot hold whole, the
    // page the scroll area around it shows.
    QWidget* Contents() const;
    // Gives a window larger than its screen's work area scroll bars and the size the screen allows;
    // the contents keep their size and places. Runs at every showing; the whole frame, title bar
    // included, is kept on the screen, checked again once the window manager has framed the window.
    void FitToScreen();

    // Runs f under this window's error handler: a RunError or any other exception is reported with
    // "<procedure> dans <form name>" and the procedure simply ends. The report gives the line of the
    // raising statement, or of this call for a failure that carries none.
    void Guarded(const QString& procedure, const std::function<void()>& f,
                 SourceLine where = __builtin_LINE());

    // Host captures the window; a tool that must finish a drawing first runs it before.
    virtual void Host_Click();
    void Help_Click(int index);
    void QJT_Click();

    // The desktop session ends (its request to save, or its end itself): what the window holds that
    // is not saved is kept without a box, nobody being there to answer one; the files kept are noted
    // for the next start to name (NoteKeptUntold). By default the parameter file is written as at a
    // closing. The window stays as it is.
    virtual void KeepForSessionEnd();

signals:
    void Unloaded();

protected:
    // A tool's own menus go before the three common ones.
    QMenu* AddToolMenu(const QString& title);
    virtual bool ShowsAtLoad() const { return true; }
    // A tool that keeps its data in files of its own has no parameter file: its generic name may be
    // taken by another file (the logbook's would be its legacy tank file).
    virtual bool KeepsParameterFile() const { return true; }
    virtual void ResetControls() {}
    virtual bool ReadParameter(const QString& key, ListReader& in);
    virtual void WriteParameters(LineWriter& out);
    virtual void AfterParameters() {}
    // False for a tool that reads a parameter file of its own format in AfterParameters.
    virtual bool ReadsKeyedParameters() const { return true; }
    // The parameter file is a link to a share that did not answer at this opening (the keeper was
    // told): the window opens with its fields as for a missing file, and its closing leaves the file
    // alone. A tool that reads a file of its own format in AfterParameters reads nothing then.
    bool ParameterFileIsAway() const { return parameterFileAway_; }
    // Whether the tool's own file was there at this opening (read or not), as the keyed read or
    // ReadOwnParameterFile found it: what a tool does with its file's values once they are in.
    bool ParameterFileFound() const { return parameterFileFound_; }
    enum class OwnFileRead { Read, Missing };
    // The whole of the tool's own file, for a tool that reads a format of its own in AfterParameters.
    // A link is read in a helper within the bound; a share that does not answer, or a file there that
    // the system refuses to read, is told, and the file then counts as away (ParameterFileIsAway): what
    // is read here is the newest values kept aside for it, or nothing (Missing).
    OwnFileRead ReadOwnParameterFile(QByteArray& bytes);
    // Writes the tool's own file at `path` whole (WriteFileAtomically), false when it could not. A file
    // that is a link may lie on a share: one away at the opening is left alone, else the write runs
    // beside the windows, so that a closing never waits on a share (true then). A link whose other
    // side is not there is written through only on the keeper's word; else, and at the session's end,
    // the values are kept aside in the data folder (true then).
    bool WriteOwnFile(const QString& path, const QByteArray& bytes);
    // The whole of what the closing would write into the tool's own file now: by default the keyed
    // lines of WriteParameters; a tool that writes a format of its own says it.
    virtual QByteArray OwnFileBytes();
    // Whether `bytes`, read whole, are values this tool writes into its own file: by default each key
    // WriteParameters writes, each with as many values, every line whole and no other; a tool that
    // writes a format of its own checks it with its reader. A file under a kept name that is not is
    // left where it stands (TakeBackKeptOwnFile).
    virtual bool HoldsOwnValues(const QByteArray& bytes);
    // Extra unload work of a tool (after the parameter file is written; skipped with it when the
    // window is closed abnormally).
    virtual void OnUnload() {}
    // Unload work that must happen however the window closes (state dropped, hand-off flags reset).
    virtual void AfterUnload() {}
    // Asked when the user closes the window; false keeps it open (a drawing still running).
    virtual bool QueryUnload() { return true; }
    // The unload's name in an error report; a window may spell it its own way.
    virtual QString UnloadProcedure() const { return QStringLiteral("Form_Unload"); }

    // Gives the window's page `page` its fixed size, and the window that of the page and its menu bar.
    void FixPageSize(QWidget& page, const QSize& size);

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Whether the parameter file, a link, leads to a share that does not answer within the bound; the
    // keeper is then told.
    bool ParameterFileAway();
    // Tells the keeper when the parameter file is a link whose other side is not there.
    void TellLinkLeadsNowhere();
    // Whether the keeper agrees to make the file `path` at its link's end `end`, which is not there
    // (No is the default; never asked at the session's end, nor through a loop of links or more
    // links than the system follows, where nothing can be written).
    bool WriteThroughNowhereAgreed(const QString& path, const LinkEnd& end);
    // The newest file keeping the tool's own values of `path` aside, with its bytes, when `path` is a
    // link leading nowhere ("" otherwise).
    QString KeptOwnFileWhileNowhere(const QString& path, QByteArray* bytes = nullptr);
    // The newest file keeping the tool's own values aside, with its bytes ("" when none).
    QString NewestKeptValues(QByteArray* bytes = nullptr);
    // The tool's own file was not read at the opening (`cause`, which its closing gives): it counts as
    // away, and the window shows the newest values kept aside for it (their file and `bytes`, or "").
    QString KeptInsteadOfUnread(QByteArray& bytes, const QString& cause);
    // What ReadOwnParameterFile returns once it has the window's values (`found`) or none.
    OwnFileRead FoundRead(bool found);
    // Tells the keeper that the tool's own file does not answer, and that the window shows the values
    // kept aside in `kept` (its starting values when "").
    void TellOwnFileAway(const QString& kept, bool helperStopped = false);
    // A box about the tool's own file: at once, or once the window's load has shown its values.
    void TellOnceShown(const QString& text, int style);
    void ReadParameterFile();
    void WriteParameterFile();
    // Puts the keyboard where it was at the window's first opening, before each load.
    void StartKeyboardAfresh();
    void BuildCommonMenus();
    void KeepCommonMenusRight();
    void ReleaseNativeWindowLater();

    QString formName_;
    QString designCaption_;
    QAction* host_ = nullptr;
    QMenu* aide_ = nullptr;
    QAction* forum_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    bool loaded_ = false;
    bool unloading_ = false;
    bool opened_ = false;
    // The window's own file was not read at the opening (its share did not answer, its helper stopped,
    // the system refused the read): it is not written over, and what the keeper changes is kept aside
    // for `awayCause_`.
    bool parameterFileAway_ = false;
    QString awayCause_;
    // Values kept aside for the file could not go back into it at the opening (a full disk, a refusal):
    // the window shows the newest of them, the keeper's last word, never the file's older values.
    bool keptWordWaits_ = false;
    bool parameterFileFound_ = false;
    bool sessionEnding_ = false;
    // What the window showed once opened while its own file did not answer: the closing keeps aside
    // only what the keeper changed since.
    QByteArray awayOpeningBytes_;
    // While the window loads, the boxes about its own file wait here for the values they speak of to
    // show (TellOnceShown).
    std::vector<KeptReturnBox>* boxesAfterLoad_ = nullptr;
    // From the start of the window's load until its values are shown: a closing then (the session's
    // end while the load waits on a share) has only the starting values, which are not written.
    bool valuesLoading_ = false;
    QPointer<QWidget> firstFocus_;
};

// Opens the manual at `anchor` (0), the program folder (1) or the data folder (2).
void HelpMenu(int index, int anchor);
// Moves the last `count` menus of the window's menu bar to its right end, keeping their order. A bar
// with fewer menus is moved whole; a window without menus is left as it is. The menus stay in the one
// bar (a separator in front of them), so that the keyboard goes along all of them (see MenuKeys).
void RightJustifyLastMenus(QMainWindow* window, int count = 3);
// The same for a bar of its own (a dialog's); it must run the width of its window for the moved
// menus to stand at the window's right edge.
void RightJustifyLastMenus(QMenuBar* bar, int count = 3);
// The menus standing at the right end of `bar`, and those at its left, in their order.
QList<QAction*> RightJustifiedMenus(const QMenuBar* bar);
QList<QAction*> LeftMenus(const QMenuBar* bar);

// Runs f; a failure first runs onError (a busy flag to clear, say), then is reported with `location`
// and the procedure simply ends. A failure that carries no line of its own is reported at `where`.
void RunReported(QWidget* window, const QString& location, const std::function<void()>& f,
                 const std::function<void()>& onError = {}, SourceLine where = __builtin_LINE());
