#pragma once

// The light-distribution window ("Répartition"): the tank, one ramp made of a grid of point or
// distributed light sources, the grid of ramps and their height; a plan of the lit spots with the lit
// area, coverage and lost flux, recomputed at each keystroke, and two tank sections that "Dessiner"
// fills with the beams layer by layer.
//
// The computation lives beside it: sourcegrid (the pattern and the ramp copies), graphlayout (the
// pictures and their common scale), planview (the plan and its figures), tanksection (the cut tank).
// The window's files are split by concern: Angles.cpp (controls, load, resize, keys, closing),
// AnglesPlan.cpp (recompute, plan, busy mode), AnglesSection.cpp (tank sections and layers),
// AnglesInputs.cpp (change handlers), AnglesEditing.cpp (source editing, automatic layout).

#include "sourcegrid.h"

#include "shell/drawing/PictureBox.h"
#include "shell/files/DoorTypes.h"
#include "shell/tool/ToolForm.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QPolygon>
#include <array>
#include <vector>

namespace Distribution {
struct LightLayout;
struct LightLayoutRead;
struct PlanDrawing;
struct PlanInputs;
} // namespace Distribution

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The plan takes clicks (source editing); the sections only show.
class AnglesPicture : public PictureBox {
    Q_OBJECT
public:
    using PictureBox::PictureBox;
signals:
    void MouseDown(int button, double x, double y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The number a box holds, read as every box of the window is read; a number beyond the range of
// numbers (a long exponent typed on) reads as the largest one of its sign rather than failing.
double BoxNumber(const QLineEdit* box);

class Angles : public ToolForm {
    Q_OBJECT
public:
    Angles();
    ~Angles() override;

    // Inputs; arrays indexed 1 (length) and 2 (width), KA 0 to 2.
    QComboBox* Tank = nullptr;
    std::array<QLineEdit*, 3> KL{};
    QLineEdit* KH = nullptr;
    QLineEdit* KE = nullptr;
    QLineEdit* KV = nullptr;
    QLineEdit* KI = nullptr;
    QLineEdit* KS = nullptr;
    std::array<QLineEdit*, 3> KBelt{};
    QComboBox* SurvPos = nullptr;
    std::array<QLineEdit*, 3> KSurv{};
    QLineEdit* StrutN = nullptr;
    QLineEdit* StrutD = nullptr;
    QLineEdit* StrutW = nullptr;
    std::array<QLineEdit*, 3> KN{};
    std::array<QLineEdit*, 3> KDs{};
    std::array<QLineEdit*, 3> KW{};
    std::array<QCheckBox*, 3> Ponctuelle{};
    std::array<QLabel*, 3> PRlabel{};
    std::array<QLineEdit*, 3> KA{};
    QLineEdit* KY = nullptr;
    std::array<QLineEdit*, 3> KR{};
    std::array<QLineEdit*, 3> KDr{};
    QCheckBox* Pivot = nullptr;
    std::array<QRadioButton*, 2> Mode{};
    QLineEdit* SrcNum = nullptr;
    QCheckBox* LimRef = nullptr;
    QCheckBox* Contour = nullptr;
    QLineEdit* Ident = nullptr;

    // Results.
    QLineEdit* Stot = nullptr;
    QLineEdit* Secl = nullptr;
    QLineEdit* KEff = nullptr;
    std::array<AnglesPicture*, 3> Graph{};

    // Other controls.
    QWidget* Frame = nullptr;
    QPushButton* Calcul = nullptr;
    QPushButton* Allumer = nullptr;
    QPushButton* RampSearch = nullptr;
    QPushButton* PowAdj = nullptr;
    QPushButton* Aopt = nullptr;
    std::array<QPushButton*, 3> Adjust{};
    std::array<QLabel*, 2> ProgressBar{};
    QAction* Save = nullptr;
    QAction* Open = nullptr;
    QAction* TemplateUse = nullptr;

    // Window state: it outlives a closing of the window.
    std::array<int, 3> n{0, 0, 0};
    int Split = 0;
    std::vector<Distribution::SourceRecord> Src;
    int SourceColours[4][4] = {};
    long long LitCount = 0;
    // The number of sources the automatic layout was asked for, and the total it then showed.
    double AutoWanted = 0;
    QString AutoTotal;
    long long MeanAngle = 0;
    float GlassMm = 0, WaterMm = 0, SandMm = 0;
    double LitArea = 0, TankArea = 0, LostFraction = 0;
    double ScaleX = 0, ScaleY = 0;
    double SpotXmin = 0, SpotXmax = 0, SpotYmin = 0, SpotYmax = 0, Rmax = 0;
    double PixelScaleX = 0, PixelScaleY = 0;
    // The spots, marks and bars the last plan drew (tests read it).
    long long PlanItemsDrawn = 0;
    // Those of them drawn one at a time, on the plan or on a copy laid over it at every copy's place.
    long long PlanItemsOneByOne = 0;
    // A ramp of point sources with at least this many spots and marks is drawn once and laid over the
    // plan at every copy's place; 0 draws every copy item by item.
    long long PlanShareFrom = 1000;
    QString FilePath;
    bool StopRequested = false;
    bool Loading = false;
    // Set while a spacing typed by the keeper is being recomputed: the layout that recompute writes back
    // into the spacing box must not start another recompute, or a spacing the tank cannot hold and the
    // correction of it chase each other for ever.
    bool SpacingRecompute = false;

    // Load, resize, keys, closing.
    void Form_Load();
    void Form_Resize();
    void Form_KeyPress(int key);
    bool Form_QueryUnload();
    void Host_Click() override;

    // Recompute and drawing sequence.
    void Calcul_Click();
    void CalculNecessaire();
    void GraphInit(int lengthMm, int widthMm);
    void Plan();
    // The parts of the plan, by what each draws.
    Distribution::PlanInputs DrawTankPlan(double L, double W, double cx, double cy);
    void SetSourceInputs(Distribution::PlanInputs& in, double Y);
    void DrawPlanSources(const Distribution::PlanDrawing& plan, long long& repeatsLeft, int& srcnr);
    void DrawPlanBars(const Distribution::PlanDrawing& plan, long long& repeatsLeft);
    void ShowPlanFigures(const Distribution::PlanDrawing& plan, double L, double W);
    void SetBusy(bool busy);
    bool IsBusy() const;

    // Source grid.
    void InitSources(bool redim);
    void Ponctuelle_Click(int index);
    void Switches(int index);

    // Sections.
    void Dessiner(const QString& layer);
    void DrawTankSection(int index);
    void DrawOverflow(int index, double centreX, double waterY);
    void DrawLabel(int index, const QString& text, double x, double y);
    void DrawDimensionLine(int index, double y1, double y2);
    void DrawSectionLabels(int index, double cx, double y0);
    void GradientH(long long x1, long long y1, long long x2, long long y2, int colour, const QString& kind);
    // A beam polygon (pixels) of a section: flat in the source colour (reflected light; y1 0 for the
    // light going up from the surface, the weaker of the two opacities), or filled with the lower half
    // of the source's spot picture.
    void Polygone(int index, const QPolygon& polygon, int y1, double r, int colour);
    void GradientV(int index, const QPolygon& polygon, double r, int colour);
    float Overlap = 1;

    // Source editing and modes.
    void Graph_MouseDown(int index, int button, double x, double y);
    void Allumer_Click();
    void Mode_Click(int index);
    void Pivot_Click();

    // Automatic layout and optimisation.
    void Auto();
    void Optimize();
    void OptimizeRamps(); // the automatic grid shared out among several ramps
    void Adjust_Click(int index);
    double RampSpacing(int p, int pivot);
    void Aopt_Click();

    // Inputs.
    void KBelt_Change(int i);
    void KDr_Change(int i);
    void KDs_Change(int i);
    void KR_Change(int i);
    void KS_Change();
    void KSurv_Change(int i);
    void KA_Change(int i);
    void KE_Change();
    void KH_Change();
    void KI_Change();
    void KL_Change(int i);
    void KN_Change(int i);
    void KV_Change();
    void KW_Change(int i);
    void KY_Change();
    void StrutD_Change();
    void StrutN_Change();
    void StrutW_Change();
    void SurvPos_Click();
    void Tank_Click();
    void FillTankList(); // AnglesTanks.cpp, from the catalogue at FilePath

    // Layout files (AnglesFiles.cpp): the reader applies the file at FilePath to the window; the
    // writer writes the window to FilePath whole, false when it could not.
    void LoadParams(bool withTankAndWater);
    // The same, of the file at FilePath already read (`wasRead` false: it could not be).
    void LoadLayout(bool wasRead, const QByteArray& bytes, bool withTankAndWater);
    void ApplyLayout(const Distribution::LightLayoutRead& read, bool withTankAndWater);
    // A file the keeper picked, read into `read`; false (and the message said) when the window cannot
    // take it whole. `model`: picked in "Modèles".
    bool ReadChosenLayout(const QString& path, bool model, Distribution::LightLayoutRead& read);
    FileOutcome SaveParams();
    Distribution::LightLayout CurrentLayout() const;
    void Open_Click();
    void Save_Click();
    void TemplateUse_Click();

    // Hand-offs (AnglesHandOffs.cpp): "Trouver rampe" sends the tank to the luminaire catalogue,
    // "Puissance" opens the ramp power dialog and takes the chosen power back.
    void RampSearch_Click();
    void PowAdj_Click();

    // Models from the server (AnglesModels.cpp): the set is fetched when the server publishes a
    // version other than the local one, and on request.
    void CheckModelsVersion();
    void DownloadTemplates();

    // Lets pending window events run (Esc, a close request) while a drawing runs: at the first test
    // of a drawing, then at most every 15 ms, so short drawings cost nothing.
    void LetEventsRun();

signals:
    // A layer of the section drawing starts (tests use it to press Esc at a known point).
    void LayerStarted(const QString& layer);

protected:
    void ResetControls() override;
    void AfterParameters() override;
    bool ReadsKeyedParameters() const override { return false; }
    void OnUnload() override;
    QByteArray OwnFileBytes() override;
    bool HoldsOwnValues(const QByteArray& bytes) override;
    bool QueryUnload() override { return Form_QueryUnload(); }
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    void ConnectFileMenu();
    void ConnectHandOffs();
    void SetBack(QLineEdit* box, int r, int g, int b);
    void SetEnabledGrey(QLineEdit* box, bool enabled);
    void ForgetTank();
    void TankSizeChange();
    void LayerChange(QLineEdit* box, float& mm);
    bool CanFitSpots();
    double BedArea() const;
    void LayOut();
    void ProgressStep(long long counter, long long total, bool half);
    QString Caption() const { return windowTitle(); }

    QWidget* sheet_ = nullptr;
    QPointer<QWidget> savedFocus_;
    // The keeper's cursor in the box the keyboard was on as the drawing began: the drawing gives the
    // box back as the keeper left it, so that a key typed after the pause goes on from there.
    struct KeptCursor {
        QString text;
        int position = -1;
        int selectionStart = -1;
        int selectionLength = 0;
    } keptCursor_;
    QElapsedTimer eventsClock_;
    bool eventsRanOnce_ = false;
    bool busy_ = false;
    bool designing_ = false; // controls being set to their design values: no handler runs
};
