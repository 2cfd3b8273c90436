/*
 * Works out the glass of a tank and the split of its rock between live and dead, and draws that
 * split as a graph. A new length, width or water height enters through DimensionChanged, which
 * resets the split, runs Calcul_Click and redraws the graph. Calcul_Click stores the dimensions in
 * SideMm and WaterMm and fills the thickness boxes; the handlers of the sheets and belts then use
 * those stored values for deflections and widths. Graph stores the plot's layout, which
 * StoneG_MouseMove needs to turn a mouse position into a split. Busy keeps the two mass boxes from
 * answering each other.
 */
#include "Verre.h"

#include "fieldnumber.h"

#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/tool/Widgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

using namespace Widgets;

namespace {

// Used both for the widget's background and for the image Graph draws, so the box keeps one colour
// with or without a graph.
constexpr QRgb kGraphBack = qRgb(255, 255, 255);

QString Thickness(double t)
{
    return Construction::Finite(t) ? FormatLike(t, 99) : QStringLiteral("?");
}

} // namespace

StonePicture::StonePicture(QWidget* parent) : FramedImage(parent)
{
    BackColor = QColor(kGraphBack);
    // Without tracking, Qt reports moves only while a button is held; the split is meant to follow
    // the bare pointer.
    setMouseTracking(true);
}

void StonePicture::mouseMoveEvent(QMouseEvent* event)
{
    // The position is in the widget's own pixels; the connection made in the Verre constructor
    // converts it to the graph's units.
    emit MouseMoved(event->position().x(), event->position().y());
}

Verre::Verre() : ToolForm(QStringLiteral("Verre"), QStringLiteral("Verre"))
{
    // The sides and water read by the rules, and the graph's layout, kept between keys and used later, follow
    // the whole number typed.
    TypingKept::Keep(this, SideMm, WaterMm, PlotW, PlotH, MarginX, MarginY, YTop, YSteps);
    // The namespace must be written out: inside this class a plain Sheet means the member that
    // checks a glass thickness.
    QWidget* sheet = Widgets::Sheet(this, 7.5);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignVCenter;

    // Row tops of the side frames, in the window.
    const int frameTop = 0, dimRow = 300, headRow = 660, rows[4] = {960, 1320, 1680, 2040};
    const int boxW = 620, boxH = 300;
    Label(sheet, QStringLiteral("Hauteur d'eau"), Twips(0, dimRow, 1500, boxH), right);
    KH = Input(Box(sheet, Twips(1560, dimRow, 700, boxH)));
    const char* rowNames[4] = {"Epaisseur sans renfort", "Epaisseur avec raidisseur",
                               "Epaisseur raidisseur (ceinture)", "Largeur raidisseur (ceinture)"};
    for (int r = 0; r < 4; ++r)
        Label(sheet, QString::fromUtf8(rowNames[r]), Twips(0, rows[r], 2400, boxH), right);
    // Sides are numbered 1 for the length and 2 for the width, here and in the box arrays, so
    // entry 0 only fills its place.
    const int frameLeft[3] = {0, 2480, 4740};
    const int colX[3] = {100, 760, 1420}; // Théorique, Pratique, Flèche, inside a frame
    const int kHeadShift[3] = {0, 6, 2};  // pixels
    for (int i = 1; i <= 2; ++i) {
        auto* frame = new QGroupBox(i == 1 ? QStringLiteral("Longueur") : QStringLiteral("Largeur"), sheet);
        frame->setGeometry(Twips(frameLeft[i], frameTop, 2160, 2450));
        // Row tops are given in the window while these boxes are placed in their frame, hence the
        // subtraction.
        auto at = [&](int col, int top) { return Twips(colX[col], top - frameTop, boxW, boxH); };
        KL[i] = Input(Box(frame, at(1, dimRow)));
        // "Théorique" is wider than its column: the next heads stand a little to the right of their
        // boxes so that the three words keep apart.
        auto head = [&](int col) {
            return at(col, headRow).adjusted(-10 + kHeadShift[col], 0, 10 + kHeadShift[col], 0);
        };
        Label(frame, QStringLiteral("Théorique"), head(0), centre);
        Label(frame, QStringLiteral("Pratique"), head(1), centre);
        Label(frame, QStringLiteral("Flèche"), head(2), centre);
        KE3[i] = Result(Box(frame, at(0, rows[0])));
        KE3Std[i] = Input(Box(frame, at(1, rows[0])));
        KF3[i] = Result(Box(frame, at(2, rows[0])));
        KE4[i] = Result(Box(frame, at(0, rows[1])));
        KE4Std[i] = Input(Box(frame, at(1, rows[1])));
        KF4[i] = Result(Box(frame, at(2, rows[1])));
        KER[i] = Input(Box(frame, at(1, rows[2])));
        KLR[i] = Result(Box(frame, at(1, rows[3])));
    }
    // Just right of the frames, which end at 4740 + 2160 = 6900 above and 2300 + 4650 = 6950
    // below.
    const int unitLeft = 6960;
    Label(sheet, QStringLiteral("[cm]"), Twips(unitLeft, dimRow, 500, boxH));
    for (int r = 0; r < 4; ++r)
        Label(sheet, QStringLiteral("[mm]"), Twips(unitLeft, rows[r], 500, boxH));

    const int lowTop = 2520;
    auto* stones = new QGroupBox(QStringLiteral("Pierres"), sheet);
    stones->setGeometry(Twips(0, lowTop, 2250, 1260));
    Label(stones, QStringLiteral("Vivantes"), Twips(60, 360, 900, boxH), right);
    PV = Input(Box(stones, Twips(1000, 360, boxW, boxH)));
    Label(stones, QStringLiteral("[kg]"), Twips(1680, 360, 500, boxH));
    Label(stones, QStringLiteral("Mortes"), Twips(60, 780, 900, boxH), right);
    PM = Input(Box(stones, Twips(1000, 780, boxW, boxH)));
    Label(stones, QStringLiteral("[kg]"), Twips(1680, 780, 500, boxH));

    auto* bottom = new QGroupBox(QStringLiteral("Fond"), sheet);
    // Wide enough to hold its last box whole.
    bottom->setGeometry(Twips(2300, lowTop, 4650, 1260));
    // The last column ends at 4020 + 620 = 4640, inside the frame's 4650.
    const int bx[3] = {2700, 3360, 4020};
    auto bottomHead = [&](int col) {
        return Twips(bx[col] - 150, 240, boxW + 300, boxH).translated(kHeadShift[col], 0);
    };
    Label(bottom, QStringLiteral("Théorique"), bottomHead(0), centre);
    Label(bottom, QStringLiteral("Pratique"), bottomHead(1), centre);
    Label(bottom, QStringLiteral("Flèche"), bottomHead(2), centre);
    Label(bottom, QStringLiteral("Reposant sur ses 4 bords"), Twips(30, 560, 2630, boxH), right);
    Label(bottom, QStringLiteral("Reposant sur ses toute sa surface"), Twips(30, 900, 2630, boxH), right);
    // Index 0 is a bottom resting on its four edges, index 1 one resting on its whole surface.
    // Only the first has a deflection box, and KEFStd_Change treats the two differently for that
    // reason.
    for (int k = 0; k < 2; ++k) {
        KEF[k] = Result(Box(bottom, Twips(bx[0], 560 + 340 * k, boxW, boxH)));
        KEFStd[k] = Input(Box(bottom, Twips(bx[1], 560 + 340 * k, boxW, boxH)));
        Label(sheet, QStringLiteral("[mm]"), Twips(unitLeft, lowTop + 560 + 340 * k, 500, boxH));
    }
    KFF = Result(Box(bottom, Twips(bx[2], 560, boxW, boxH)));

    StoneG = new StonePicture(sheet);
    StoneG->setGeometry(Twips(330, 3900, 7335, 3135));

    connect(KH, &QLineEdit::textChanged, this, [this] { KH_Change(); });
    for (int i = 1; i <= 2; ++i) {
        connect(KL[i], &QLineEdit::textChanged, this, [this, i] { KL_Change(i); });
        connect(KE3Std[i], &QLineEdit::textChanged, this, [this, i] { KE3Std_Change(i); });
        connect(KE4Std[i], &QLineEdit::textChanged, this, [this, i] { KE4Std_Change(i); });
        connect(KER[i], &QLineEdit::textChanged, this, [this, i] { KER_Change(i); });
    }
    for (int k = 0; k < 2; ++k)
        connect(KEFStd[k], &QLineEdit::textChanged, this, [this, k] { KEFStd_Change(k); });
    connect(PM, &QLineEdit::textChanged, this, [this] { PM_Change(); });
    connect(PV, &QLineEdit::textChanged, this, [this] { PV_Change(); });
    connect(StoneG, &StonePicture::MouseMoved, this, [this](double x, double y) {
        // Converts pixels to the units Graph draws in, undoing the transform it sets. Before the
        // first graph PlotW is 0 and the factor stays 1; StoneG_MouseMove then returns without
        // using the position.
        const double sx = StoneG->width() > 0 && PlotW > 0 ? ScaleWidth() / StoneG->width() : 1;
        const double sy = StoneG->height() > 0 && PlotH > 0 ? ScaleHeight() / StoneG->height() : 1;
        StoneG_MouseMove(x * sx, y * sy);
    });

    const QRect client = Twips(0, 0, 8010, 7155);
    FixPageSize(*sheet, client.size());
    // Comes last because it writes into all the boxes built above.
    ResetControls();
}

void Verre::ResetControls()
{
    // The design texts, put back without running a handler: a load computes only what the
    // parameter file changes.
    const QSignalBlocker blockers[] = {QSignalBlocker(KH), QSignalBlocker(KL[1]), QSignalBlocker(KL[2])};
    KH->setText(QStringLiteral("55"));
    KL[1]->setText(QStringLiteral("120"));
    KL[2]->setText(QStringLiteral("60"));
    for (QLineEdit* b : {KH, KL[1], KL[2]})
        SetBack(b, kWhite);
    std::vector<QLineEdit*> rest = {KEF[0], KEF[1], KEFStd[0], KEFStd[1], KFF, PV, PM};
    for (int i = 1; i <= 2; ++i)
        for (QLineEdit* b : {KE3[i], KE3Std[i], KE4[i], KE4Std[i], KER[i], KF3[i], KF4[i], KLR[i]})
            rest.push_back(b);
    for (QLineEdit* b : rest) {
        const QSignalBlocker quiet(b);
        b->clear();
    }
    // Must follow the clearing loop, which empties the belt boxes along with the others.
    for (int i = 1; i <= 2; ++i) {
        const QSignalBlocker quiet(KER[i]);
        KER[i]->setText(QStringLiteral("10"));
    }
    for (QLineEdit* b : {KEFStd[0], KEFStd[1], PV, PM})
        SetBack(b, kWhite);
    for (int i = 1; i <= 2; ++i) {
        for (QLineEdit* b : {KE3Std[i], KE4Std[i], KER[i]})
            SetBack(b, kWhite);
        for (QLineEdit* b : {KF3[i], KF4[i], KLR[i]})
            SetBack(b, kGrey);
    }
    SetBack(KFF, kGrey);
    StoneG->Image = QImage();
    StoneG->update();
}

// Unlike a load that computes once at the end, each key computes as it is read. KR has to come
// after KH and KL, because every run of Calcul_Click overwrites the belt thicknesses.
bool Verre::ReadParameter(const QString& key, ListReader& in)
{
    if (key == QStringLiteral("KH")) {
        KH->setText(in.Next());
    } else if (key == QStringLiteral("KL")) {
        KL[1]->setText(in.Next());
        KL[2]->setText(in.Next());
        // Called outright because setText sends no signal when the stored text equals the one
        // already in the box; the thicknesses would then stay empty.
        Calcul_Click();
    } else if (key == QStringLiteral("KR")) {
        KER[1]->setText(in.Next());
        // Called for the same reason as above: a stored thickness equal to the text in the box
        // would leave the belt's width as it was.
        KER_Change(1);
        KER[2]->setText(in.Next());
        KER_Change(2);
    } else {
        return false;
    }
    return true;
}

void Verre::WriteParameters(LineWriter& out)
{
    out.Text(QStringLiteral("KH")).Text(KH->text()).EndLine();
    out.Text(QStringLiteral("KL")).Text(KL[1]->text()).Text(KL[2]->text()).EndLine();
    // Stays the last line, so that on reading, the stored belts replace those put in by
    // Calcul_Click.
    out.Text(QStringLiteral("KR")).Text(KER[1]->text()).Text(KER[2]->text()).EndLine();
}

double Verre::Number(const QLineEdit* box) const
{
    return TypedNumber(box->text());
}

// ---- thicknesses --------------------------------------------------------------------------------------

void Verre::Calcul_Click()
{
    Guarded(QStringLiteral("Calcul_Click"), [this] {
        // Clears the marks of the previous run first, so that a corrected box does not stay red.
        for (QLineEdit* b : {KL[1], KL[2], KH})
            SetBack(b, kWhite);
        // A length beyond a 32-bit count of millimetres (or no number at all) is refused like a
        // length too small: it is marked, never computed with.
        auto mm = [this](QLineEdit* box, bool& ok) {
            // The boxes are in centimetres and the rules in millimetres: 55 becomes 550. The
            // smallest length accepted is therefore 1 cm.
            const double v = Number(box) * 10;
            ok = v >= 10 && v < 2147483647.0;
            // A refused value is returned only if it fits an int. NaN or something like 3e9
            // becomes 0, which the sheet handlers take as nothing computed yet.
            return ok ? int(CLng(v)) : (Construction::Finite(v) && std::fabs(v) < 2e9 ? int(CLng(v)) : 0);
        };
        bool ok[3] = {};
        SideMm[1] = mm(KL[1], ok[0]);
        SideMm[2] = mm(KL[2], ok[1]);
        WaterMm = mm(KH, ok[2]);
        // Must keep the order in which ok was filled. The loop marks the first bad box and leaves,
        // so the thickness boxes are not touched.
        QLineEdit* fields[3] = {KL[1], KL[2], KH};
        for (int f = 0; f < 3; ++f)
            if (!ok[f]) {
                SetBack(fields[f], kRed);
                return;
            }
        const Glass::Thicknesses t = Glass::ComputeThicknesses(SideMm[1], SideMm[2], WaterMm);
        KEF[0]->setText(Thickness(t.bottomEdges));
        KEFStd[0]->setText(Glass::StandardThickness(t.bottomEdges));
        // The theoretical value goes in before the standard one, because the handler of KEFStd[1]
        // compares the two boxes.
        KEF[1]->setText(Thickness(t.bottomSurface));
        KEFStd[1]->setText(Glass::StandardThickness(t.bottomSurface));
        for (int i = 1; i <= 2; ++i) {
            KE4[i]->setText(Thickness(t.belted[i]));
            KE4Std[i]->setText(Glass::StandardThickness(t.belted[i]));
            // The belt starts with the same standard thickness as the belted sheet, replacing a
            // thickness the user may have typed.
            KER[i]->setText(KE4Std[i]->text());
            KE3[i]->setText(Thickness(t.freeTop[i]));
            KE3Std[i]->setText(Glass::StandardThickness(t.freeTop[i]));
        }
        // A sheet that keeps its text runs no handler, yet the new dimensions change its deflection
        // and its belt: figure them all again rather than leave the old tank's values on show.
        KEFStd_Change(0);
        KEFStd_Change(1);
        for (int i = 1; i <= 2; ++i) {
            KE4Std_Change(i);
            KER_Change(i);
            KE3Std_Change(i);
        }
    });
}

// ---- deflections and belts -------------------------------------------------------------------------

std::optional<double> Verre::Sheet(QLineEdit* sheet, QLineEdit* deflection)
{
    // Common entry check of the sheet handlers: returns the typed thickness, or nothing when it is
    // zero, negative or not a number. In that case the sheet turns red and its deflection is
    // emptied, so no figure remains for a sheet that cannot be used.
    const double t = Number(sheet);
    if (!(t > 0) || !Construction::Finite(t)) {
        deflection->clear();
        SetBack(sheet, kRed);
        return std::nullopt;
    }
    SetBack(sheet, kWhite);
    return t;
}

void Verre::ShowSag(QLineEdit* box, const std::optional<double>& sag, double limit)
{
    if (!sag || !Construction::Finite(*sag)) {
        // Beyond the ratios the fit was made on: no figure rather than a wrong one.
        box->setText(QStringLiteral("?"));
        SetBack(box, kRed);
        return;
    }
    box->setText(FormatLike(*sag, 99));
    // A deflection equal to the limit still passes; only one above it turns the box red.
    SetBack(box, *sag > limit ? kRed : kGrey);
}

void Verre::KE3Std_Change(int i)
{
    const auto t = Sheet(KE3Std[i], KF3[i]);
    if (!t)
        return;
    // Sheet has already judged the thickness, so what may be lacking here is the tank. The box is
    // left empty rather than marked, since the sheet itself is not at fault.
    if (SideMm[i] <= 0 || WaterMm <= 0) {
        KF3[i]->clear(); // nothing computed yet
        return;
    }
    ShowSag(KF3[i], Glass::FreeTopSag(SideMm[i], WaterMm, *t), Glass::SagLimit(SideMm[i], WaterMm));
}

// Follows the same path as KE3Std_Change, with the sag of a sheet held by a belt; the limit comes
// from the same side and water height.
void Verre::KE4Std_Change(int i)
{
    const auto t = Sheet(KE4Std[i], KF4[i]);
    if (!t)
        return;
    if (SideMm[i] <= 0 || WaterMm <= 0) {
        KF4[i]->clear();
        return;
    }
    ShowSag(KF4[i], Glass::BeltedSag(SideMm[i], WaterMm, *t), Glass::SagLimit(SideMm[i], WaterMm));
}

void Verre::KEFStd_Change(int index)
{
    // A bottom carried by its whole surface has no deflection to show, so it is only compared with
    // the theoretical value: for 7.6, a typed 6 turns red and 8 stays white.
    if (index == 1) {
        SetBack(KEFStd[1], Number(KEF[1]) > Number(KEFStd[1]) ? kRed : kWhite);
        return;
    }
    const auto t = Sheet(KEFStd[0], KFF);
    if (!t)
        return;
    if (SideMm[1] <= 0 || SideMm[2] <= 0 || WaterMm <= 0) {
        KFF->clear();
        return;
    }
    // The bottom spans both sides, so its limit depends on the length and width, where the upright
    // sheets use one side and the water height.
    ShowSag(KFF, Glass::BottomSag(SideMm[1], SideMm[2], WaterMm, *t), Glass::SagLimit(SideMm[1], SideMm[2]));
}

void Verre::KER_Change(int i)
{
    const double k = Number(KER[i]);
    // Three cases end in "?": a thickness that is not a finite number, no width from BeltWidth,
    // and a width that is not finite.
    const auto w = Construction::Finite(k) ? Glass::BeltWidth(SideMm[i], WaterMm, k) : std::nullopt;
    KLR[i]->setText(w && Construction::Finite(*w) ? FormatLike(*w, 999) : QStringLiteral("?"));
}

// ---- rock split --------------------------------------------------------------------------------------

double Verre::Volume() const
{
    // Cubic centimetres to litres: 120 * 60 * 55 / 1000 = 396.
    return Number(KL[1]) * Number(KL[2]) * Number(KH) / 1000;
}

double Verre::AllLive() const
{
    return Glass::AllLive(Number(KL[1]), Number(KL[2]), Number(KH));
}

// Must hold before a split is computed or drawn: Graph divides by the all-live mass, and both mass
// handlers start from the volume.
bool Verre::VolumeKnown() const
{
    const double v7 = AllLive();
    return v7 > 0 && Construction::Finite(v7) && Construction::Finite(Volume());
}

void Verre::DimensionChanged()
{
    // Without a volume there is no split to reset: the masses stay, the graph is empty.
    if (VolumeKnown()) {
        // Both masses are written as a pair. Without Busy, PV_Change would work out a dead mass
        // from the rounded live one and redraw before the pair is complete.
        Busy = true;
        PV->setText(Glass::MassText(AllLive()));
        PM->setText(QStringLiteral("0.0"));
        Busy = false;
    }
    // Runs even without a volume, so that a bad dimension gets its red mark.
    Calcul_Click();
    // Last, because the graph places its cursor from the mass written above; without a volume it
    // draws a blank.
    Graph();
}

void Verre::KH_Change()
{
    DimensionChanged();
}

// The side does not matter here, since either one changes the volume and every thickness.
void Verre::KL_Change(int)
{
    DimensionChanged();
}

void Verre::PM_Change()
{
    if (Busy)
        return;
    // Stays up while PV is written and the graph drawn, so that PV_Change does not write back into
    // the box being typed in.
    Busy = true;
    const double pm = Number(PM);
    // The split keeps 7 * live + 10 * dead equal to the volume in litres. With 396 litres, 10 kg
    // dead leaves (396 - 100) / 7 = 42.3 kg live. If either number is unusable, the other mass
    // keeps its text.
    if (VolumeKnown() && Construction::Finite(pm))
        PV->setText(Glass::MassText((Volume() - pm * 10) / 7));
    Graph();
    Busy = false;
}

void Verre::PV_Change()
{
    if (Busy)
        return;
    Busy = true;
    const double pv = Number(PV);
    // The same balance solved for the dead mass: with 396 litres, 20 kg live leaves (396 - 140) /
    // 10 = 25.6.
    if (VolumeKnown() && Construction::Finite(pv))
        PM->setText(Glass::MassText((Volume() - pv * 7) / 10));
    Graph();
    Busy = false;
}

void Verre::StoneG_MouseMove(double x, double)
{
    // PlotW stays 0 until the first graph, and the division below needs it.
    if (!VolumeKnown() || PlotW <= 0)
        return;
    // Positions in the margins count as the nearest edge: 0 on the left is all live rock, 1 on the
    // right is all dead.
    const double s = std::clamp((x - MarginX) / PlotW, 0.0, 1.0);
    const double v7 = AllLive();
    // Busy is down here, so a changed text runs PV_Change, which works out the dead mass and
    // redraws. A quarter of the way across leaves three quarters of the all-live mass.
    PV->setText(Glass::MassText(v7 - v7 * s));
}

void Verre::Graph()
{
    Guarded(QStringLiteral("Graph"), [this] {
        const QSize px = StoneG->size();
        // At the screen's density; the painter works in the box's own pixels.
        QImage image = ScreenImage(*StoneG, kGraphBack);
        // The layout is stored even when no graph follows, and the mouse handler reads it later.
        // The margins are fractions of the plot: a box 489 wide gets about 30 on each side.
        PlotW = StoneG->width();
        PlotH = StoneG->height();
        MarginY = PlotH / 12;
        MarginX = PlotW / 16;
        const double SW = ScaleWidth(), SH = ScaleHeight();
        if (!VolumeKnown()) {
            StoneG->Image = image;
            StoneG->update();
            return;
        }
        const double v7 = AllLive();
        // The mass if all the rock were dead, from the same 7 and 10 as the split: 56.6 live
        // corresponds to 39.6 dead.
        const double v10 = v7 * 7 / 10;
        // Chosen from the all-live mass, the larger of the two, so that one scale holds both
        // lines.
        const Glass::MassScale scale = Glass::ScaleFor(v7);
        YTop = scale.top;
        YSteps = scale.steps;

        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(QTransform::fromScale(px.width() / SW, px.height() / SH));
        QFont font = p.font();
        // The size is in the graph's units, as the text is drawn through the transform like the
        // lines.
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(QPen(QColor(200, 200, 200), 0));
        const double rowStep = PlotH / YSteps;
        for (int i = 0; i <= YSteps; ++i) {
            const double y = SH - i * rowStep - MarginY;
            p.drawLine(QPointF(MarginX, y), QPointF(SW - MarginX, y));
        }
        // Eleven lines bound ten columns, each a tenth of the way from all live to all dead.
        for (int i = 0; i <= 10; ++i) {
            const double x = i * PlotW / 10 + MarginX;
            p.drawLine(QPointF(x, SH - MarginY), QPointF(x, MarginY));
        }
        const QFontMetricsF fm(font);
        for (int i = 0; i <= YSteps; ++i) {
            const QString label = Glass::ScaleLabel(scale, i);
            // Centres the label on its row line: up by half the text's height, then down by the
            // ascent, because drawText takes the baseline.
            const double top = SH - MarginY - i * PlotH / YSteps - fm.height() / 2;
            p.setPen(QColor(0, 255, 0));
            p.drawText(QPointF(0, top + fm.ascent()), label);
            p.setPen(QColor(0, 0, 255));
            p.drawText(QPointF(PlotW + MarginX, top + fm.ascent()), label);
        }
        // Turns a mass into a height: 0 lies on the lower margin and YTop at the top of the plot.
        auto y = [&](double v) { return SH - v / YTop * PlotH - MarginY; };
        p.setPen(QPen(QColor(0, 255, 0), 2));
        // The live line falls from its full mass to zero while the dead line rises from zero to
        // its own, so a vertical cuts them at a pair that fits the volume. Halfway, 28.3 and 19.8
        // give 7 * 28.3 + 10 * 19.8, about 396.
        p.drawLine(QPointF(MarginX, y(v7)), QPointF(MarginX + PlotW, y(0)));
        p.setPen(QPen(QColor(0, 0, 255), 2));
        p.drawLine(QPointF(MarginX, y(0)), QPointF(MarginX + PlotW, y(v10)));
        // The cursor is placed from the live mass in the box, not from the pointer, so it is right
        // whether the split was typed or picked on the graph. This reverses the formula in
        // StoneG_MouseMove: half the all-live mass stands at the middle.
        const double pv = Number(PV);
        if (Construction::Finite(pv)) {
            // A mass far off the split puts the cursor just outside the plot, not miles away.
            const double s = std::clamp((v7 - pv) / v7, -0.1, 1.1);
            const double x = s * PlotW + MarginX;
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(QPointF(x, SH - MarginY), QPointF(x, MarginY));
        }
        auto centred = [&](const QString& text, double x, const QColor& colour) {
            p.setPen(colour);
            p.drawText(QPointF(x - fm.horizontalAdvance(text) / 2, fm.ascent()), text);
        };
        centred(QStringLiteral("Pierres Vivantes"), PlotW / 3 + MarginX, QColor(0, 160, 0));
        centred(QStringLiteral("Pierres Mortes"), 2 * PlotW / 3 + MarginX, QColor(0, 0, 255));
        // Ends the painting before the image is handed to the widget, since the painter would
        // otherwise still be open on it.
        p.end();
        StoneG->Image = image;
        StoneG->update();
    });
}
