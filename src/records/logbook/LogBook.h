#pragma once

// The logbook window: the tank's dated records of thirteen water parameters, newest first, one row
// of entry boxes to show, add, rewrite and delete a record, the goals and the derived values, each
// value coloured against its norm, and the tank's data file kept whole.

#include "barchart.h"
#include "chartcanvas.h"
#include "datafile.h"
#include "histograph.h"
#include "history.h"
#include "norms.h"

#include "shell/core/ReadStamp.h"
#include "shell/tool/ToolForm.h"

#include <QImage>
#include <QScrollBar>
#include <QWidget>
#include <array>
#include <utility>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// A picture box: drawing goes into an image kept with the box, in the user scale the drawing sets.
class LogPicture : public QWidget, public Logbook::ChartCanvas {
    Q_OBJECT
public:
    explicit LogPicture(QWidget* parent = nullptr);
    QImage Image;
    QFont ChartFont;

    double PixelWidth() const override { return width(); }
    double PixelHeight() const override { return height(); }
    void Clear(double width, double height) override;
    void Line(double x1, double y1, double x2, double y2, int colour, int penWidth = 1,
              bool dotted = false) override;
    void Circle(double x, double y, double radius, int colour, int fill, int penWidth = 1) override;
    void Box(double x1, double y1, double x2, double y2, int colour, int penWidth = 1) override;
    void FilledBox(double x1, double y1, double x2, double y2, int colour, bool hatched = false) override;
    // The area inside the outline (user units), edge included.
    void FilledArea(const std::vector<QPointF>& outline, int colour);
    void Text(double x, double y, const QString& text, int colour, bool bold = false) override;
    double TextWidth(const QString& text, bool bold = false) const override;
    double TextHeight(const QString& text, bool bold = false) const override;
    // User units of the last Clear.
    double ScaleWidth = 1, ScaleHeight = 1;
    QPointF ToUser(QPointF pixel) const;
    // The image's pixels (in the box's own units) per user unit, across and down.
    std::pair<double, double> PixelsPerUnit() const;

signals:
    void pressed(QPointF at, Qt::MouseButton button);
    void moved(QPointF at);
    void left();

protected:
    void leaveEvent(QEvent*) override { emit left(); }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// The tank's scroll bar, whose press can be told to stop repeating: the boxes of a tank switch
// open while the arrow is still held down.
class TankScrollBar : public QScrollBar {
    Q_OBJECT
public:
    using QScrollBar::QScrollBar;
    void StopRepeat() { setRepeatAction(SliderNoAction); }
    bool Repeating() const { return repeatAction() != SliderNoAction; }

protected:
    // One notch of the wheel is one step of the arrows, never the desktop's three lines.
    void wheelEvent(QWheelEvent* event) override;

private:
    int wheelTravel_ = 0; // of a notch begun by a fine-grained wheel or a touchpad
};

class LogBook : public ToolForm {
    Q_OBJECT
public:
    LogBook();

    // Controls, named as the window's design names them; arrays indexed as the parameters.
    QListWidget* Records = nullptr;
    std::array<QLineEdit*, Logbook::kParams + 1> Param{};
    std::array<QLabel*, Logbook::kParams + 1> Col{};
    QPlainTextEdit* Comment = nullptr;
    QLabel* Label8 = nullptr; // header of the date column
    QLineEdit* xxxName = nullptr;
    QPushButton* Add = nullptr;
    QPushButton* Update = nullptr;
    QPushButton* Del = nullptr;
    std::array<QLineEdit*, Logbook::kParams + 1> Goal{}; // 3, 11, 12, 13
    QLineEdit* ObjTol = nullptr;
    QLineEdit* MV = nullptr;
    QLineEdit* Rho = nullptr;
    QLabel* RhoTemp = nullptr;
    std::array<QLineEdit*, 8> CaCO3{}; // 6, 7
    QLineEdit* NO3PO4X = nullptr;
    QLineEdit* TankNr = nullptr;
    TankScrollBar* Tank = nullptr;
    LogPicture* Legend0 = nullptr;
    std::array<LogPicture*, 4> Graph{}; // 1..3
    QGroupBox* BarSizeFrame = nullptr;
    std::array<QRadioButton*, 3> GraphSize{}; // 1, 2
    QGroupBox* BarStyleFrame = nullptr;
    std::array<QRadioButton*, 2> DataStyle{};
    QGroupBox* HistoFrame = nullptr;
    QCheckBox* Trend = nullptr;
    std::array<QRadioButton*, 2> HistOption{};
    QComboBox* HistoYear = nullptr;
    QComboBox* HistoMonth = nullptr;
    QPushButton* ICPadj = nullptr;
    QPushButton* ViewCaMgKH = nullptr;
    QPushButton* PHP = nullptr;
    QLabel* rHpHgraph = nullptr;
    QAction* FileSave = nullptr;
    QAction* HostCurrent = nullptr;
    QAction* HostAll = nullptr;
    QAction* Restore = nullptr;

    // Where the tank lives.
    QString TankFolder;
    QString DataFile;
    QString PublishName;

    std::array<QString, Logbook::kParams + 1> ParamCodes;
    Logbook::NormTable Norms;
    Logbook::HistoryTables History;
    // Lines of the data file that are not records: kept and written back where they stood, never
    // dropped.
    QList<Logbook::UnreadLine> DamagedLines;
    bool Busy = false;
    int HistoMode = 0;
    int HistoFirst = 0;
    std::array<int, 3> HistoParam{};
    QDate HistoStart, HistoEnd;
    int HistoCount = 0;
    Logbook::AxisRange Axis;
    std::vector<float> HistoRH2; // 1..HistoCount
    double PlotWidth = 0, PlotHeight = 0, MarginX = 0, MarginY = 0;

    // History graph of parameter p (a second call adds a second parameter); silent: no message
    // when there are too few points.
    void DrawHisto(int p, bool silent);
    void DrawLineGraph(int p, int series, int colour);
    void HistoRedraw();
    void rHpHgraph_Click();
    void ICPadj_Click();
    void ViewCaMgKH_Click();
    void Tank_Change();
    // The scroll bar moved: by the keeper (an arrow, a key, the wheel) or by the program.
    void TankMoved(bool byUser);
    void PHP_Click();
    // Saves the graph shown as image(s) in the tank's folder and uploads them; true when every
    // upload went through.
    bool HostOne();
    void HostCurrent_Click();
    // Publishes the history graph of every pair with two measured parameters; returns the image
    // names that reached the server.
    QStringList HostAll_Click();
    void Restore_Click();
    QString ServerName() const; // the base name of the tank's files on the server
    QString ImageName;

    // The first parameter's points of the history graph, newest first, for the value tooltip.
    struct PointEntry {
        int X = 0, Y = 0;
        QString DateText, ValueText, CorrectedText;
    };
    int PointParam = 0;
    std::vector<PointEntry> PointTable;
    QLabel* Legend1 = nullptr;
    void Graph_MouseMove(QPointF at);

    // Handlers.
    void Form_Load();
    void Records_Click();
    void Col_MouseDown(int index, Qt::MouseButton button);
    // False when the data file could not be written (the user was told; nothing was lost).
    bool FileSave_Click();
    void DataStyle_Click(int index);
    void Add_Click();
    void Update_Click();
    void Del_Click();
    void Param_Click(int index);
    void Param_Change(int index);
    void Param_MouseDown(int index);
    void Comment_Change();
    void Comment_MouseDown();
    void EditMode();
    void MV_Change();
    void Rho_Change();
    void Rho_MouseDown();
    void CaCO3_Change(int index);
    void CaCO3_MouseDown(int index);
    void Goal_Change(int index);
    void ObjTol_Change();
    // The salinity goal must be positive and the tolerance at least goal / 100.
    void CheckGoals();
    void GraphSize_Click(int index);

    // Procedures.
    void ReadParams();
    void BuildHisto();
    void SetNorms(float s);
    QString DecArrondi(double value, double reference) const;
    float LastValue(int i) const;
    void NO3PO4XDose();
    void ShowDensity();
    void DrawBar();
    Logbook::BarInputs ChartInputs();
    void DrawLegend();
    Logbook::Goals CurrentGoals() const;
    double NormHigh(int i) const;
    double NormLow(int i) const;
    double NormColour(int i, const QString& text) const;

    // The list's lines, newest first, as they will be written.
    QStringList RecordLines() const;
    bool Unsaved() const;
    bool IsEdited(QWidget* box) const;

protected:
    void ResetControls() override;
    void AfterParameters() override;
    bool KeepsParameterFile() const override { return false; }
    bool QueryUnload() override;
    void OnUnload() override;

public:
    void KeepForSessionEnd() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetStoredLook(QWidget* box);
    void SetEditedLook(QWidget* box);
    void SelectRecord(int row);
    void SetRecords(const QStringList& lines);
    QString ValueText(int i); // the box's text rounded as a record stores it
    void SetGoalText(QLineEdit* box, const QString& text);
    void DensityTyped(QLineEdit* box, bool gravity);
    void ChooseTank();
    bool ReadTank();
    // The tank's folder, else its data file, when it is a link (it may lead to a share that does not
    // answer); empty when neither is.
    QString LinkedTankPath() const;
    // Whether what the tank lies on through a link answers, waited for while it wakes (the box says
    // `then`: what is done once it answers); when it does not, the keeper is told, naming it, and
    // `consequence` (by default: its records are neither read nor written).
    bool TankFolderAnswers(const QString& consequence = {}, const QString& then = {});
    // What the tank lies on, as the keeper's boxes name it: "le dossier du bac n°1 (…)" or "le
    // fichier des relevés du bac n°1 (…)".
    QString TankNamed() const;
    // Whether the keeper lets records be written where the tank's link leads when its other side is
    // not there (a NAS not mounted over its empty mount point: what is written there lands on the
    // local disk, hidden once the NAS mounts over it), or when the tank's linked folder stands but
    // holds no records file (it may be that mount point, empty). True when it leads somewhere the tank
    // has its file; else asked, naming where it leads, with "Non" as the default, once for each place
    // in a reading.
    bool TankLinkAgreed();
    // Whether something may be written in the tank's folder now: not for one whose share went away
    // since it was read, nor for a tank that did not answer when it was read unless it answers now
    // (it is read then: TankCameBack). The keeper is told, naming it.
    bool TankTakesWrites();
    // A tank that did not answer when it was read is looked at again, waited for while it wakes:
    // answering, it is read now as at a switch to it (what was kept aside comes back), and the
    // command goes on; `keepTyped` leaves the entry boxes as typed. When it does not answer the
    // keeper is told once, with `consequence`.
    bool TankCameBack(const QString& consequence, bool keepTyped);
    // The box saying the tank's folder (or file) does not answer; `consequence` says what that
    // means for what the keeper just did.
    void TellTankAway(const QString& consequence = {}, bool helperStopped = false);
    // A tank whose records could not be read: no box shows another tank's values.
    void ShowEmptyTank();
    // What a save of the window writes.
    Logbook::DataFileOutput WindowData() const;
    // The window's data, which its tank's folder cannot take now, kept in a file of the data folder
    // when the window closes (the keeper is told where, and that it comes back by itself); false when
    // even that could not be written. `failure` says why the save did not land, when it was tried
    // and failed (empty: the tank's folder did not answer), and `reason` the same in the words the
    // return tells the kept file with; `remedy` what the keeper can do for the save to land
    // (WriteRemedy), which the box then says.
    bool KeepWindowData(const QString& failure = {}, const QString& reason = {}, const QString& remedy = {});
    // The window's data written to a kept file of the data folder and journaled (`why` follows the
    // tank's file's name there), with `reason` noted for its return (NoteKeptReason); its path, empty
    // when it could not be written. A kept file of the tank that holds the very same data already is
    // that file: identical data are kept once. A file the session's request kept earlier, and the
    // window's data moved on since, goes once this one is kept.
    QString KeepWindowDataFile(const QString& why, const QString& reason);
    // Why the tank's data are kept aside when its folder (or file) did not answer, as the return says.
    QString AwayReason() const;
    // A save that failed: told as `staying` while the window stays; while it goes, `going` (why, with
    // nothing of a window that keeps the data) is kept for the one box that tells where they went, and
    // `reason` for the return of what is kept then, and `remedy` for the box that tells it.
    void TellSaveFailed(const QString& staying, const QString& going, int icon, const QString& reason,
                        const QString& remedy = {});
    // A save that did not replace the tank's file (NotWritten), or left its name empty (NameEmpty): why,
    // where the records and the file stand, and another program's version kept meanwhile.
    void TellSaveNotWritten(const Logbook::GuardedSave& saved);
    // The file the session's request to save kept for this window (the session then went on: a logout
    // cancelled) goes once the window's data have moved on, so that nothing it holds comes back over
    // what the keeper did since: a save that landed, an answer "Non" to saving, data kept anew. Only the
    // file as that request wrote it goes; `unless` (the file just kept) stays.
    void DropSessionKept(const QString& unless = {});
    // Before a save on a share touches it: the window's data kept in the data folder as the session's
    // end keeps them (named at the next start, coming back at the next opening), for as long as the
    // save is under way. A program killed then (or the computer stopping) would else lose them without
    // a word. The file goes as the session's end's does: once the save landed, or the keeper let the
    // data go.
    void KeepWhileSaving();
    // Whether the tank's share, when it lies through a link, answers at closing, waited for while it
    // wakes.
    bool ClosingTankAnswers();
    // The save the keeper asked for at closing: made once the tank's share answers, else the data
    // kept aside. False when neither could be done (the window stays open when it can).
    bool SaveOnClosing();
    // The records, goals and unreadable lines kept aside for this tank while its folder did not answer
    // come back into it (just read): see keptrecords.h. The tank is saved, each kept file removed once
    // a confirmed save holds all it brought (a file that holds nothing of a tank, or does not read,
    // stays and is named), and the keeper told in one box what came back and what did not.
    void TakeBackKept();
    // The tank's records written to its data file, without publishing anything: false when they
    // were not (the keeper was told why); `confirmed` whether the disk confirmed the write.
    bool SaveTank(bool* confirmed = nullptr);
    void ValueTooHigh(int i);
    QString AskNewCode(const QString& old);
    // Moves the converted single-tank file into tank 1's folder; returns where it is kept.
    QString KeepSingleTankFile(const QString& legacy, const QString& folder);

    bool readFailed_ = false;
    // The tank's folder did not answer (a share switched off): nothing more is looked at there.
    bool tankAway_ = false;
    // Where the tank's link leads with nothing there, which the keeper agreed to write to.
    QString nowhereAgreed_;
    // A graph's folder did not answer: the other graphs of that publication are not tried.
    bool hostingAway_ = false;
    bool askedOnClosing_ = false;
    // The window is going whatever its save does (the launcher's closing, the session's end): a save
    // that fails keeps the data aside instead of leaving them in the window.
    bool windowGoing_ = false;
    // Why the save made while the window goes failed (empty: it did not fail, or nothing more known).
    QString goingFailure_;
    // The same, in the words the return of the data then kept tells them with.
    QString goingReason_;
    // What the keeper can do for that save to land (a disk that only reads), as the box says it.
    QString goingRemedy_;
    // What the session's request to save kept for this window, and the bytes it wrote there.
    QString sessionKept_;
    QByteArray sessionKeptBytes_;
    // What the window last kept aside: the session's end does not keep the same data twice.
    QByteArray keptBytes_;
    // What came back from the files kept aside is in the window and not (or not surely) in the tank's
    // file: the save stays enabled.
    bool keptUnsaved_ = false;
    bool checkingGoals_ = false;
    // One tank switch at a time: a step that comes while one waits or runs is put back.
    bool tankChanging_ = false;
    bool tankQueued_ = false;
    bool tankUserStep_ = false;
    int tankPosition_ = 0;
    // The records read from the data file less those the keeper deleted: no save writes fewer.
    qsizetype recordFloor_ = 0;
    // The data file as the window read or last wrote it: a save finding it changed by another writer
    // keeps that version aside first.
    ReadStamp readStamp_;
    // What the last save wrote when it was not known to have landed (its helper gone before it
    // answered, a share that let it through after the bound): found in place later, it is the
    // window's own version.
    ReadStamp triedStamp_;
    QLineEdit* typingDensity_ = nullptr;
    // The boxes as Records_Click filled them from the selected record: a box that still shows this
    // was not changed, and an update writes its field back as stored.
    std::array<QString, Logbook::kParams + 1> shownValues_;
    QString shownComment_;
    int designWidth_ = 0;
};
