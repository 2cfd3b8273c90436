// Source editing on the plan, the modes, and the values the window works out for the user: the
// automatic layout, the height and ramp-distance adjustments and the optimal beam angle.

#include "Angles.h"

#include "layoutsearch.h"

#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <set>

using namespace Distribution;

namespace {
// Box texts are parsed afresh at each call, so a formula always sees what the box holds at that
// moment, including text a handler has just written.
double V(const QLineEdit* box)
{
    return BoxNumber(box);
}
} // namespace

// Only the plan, picture 0, takes edits. A click changes the record of a source, and there is one
// record per place in the ramp's grid, so the change shows on all the ramp copies at once. Button
// 1 steps the colour, button 2 the beam angle; then the plan and both sections are redrawn.
void Angles::Graph_MouseDown(int index, int button, double x, double y)
{
    if (index != 0)
        return;
    Guarded(QStringLiteral("Graph_MouseDown"), [&] {
        KA[1]->setVisible(true);
        KA[2]->setVisible(true);
        ClickTest test;
        // The boxes are in cm and the click test in mm: a spacing of 5 cm gives a half-width of 25
        // mm on each side of a source.
        test.halfX = 10 * V(KDs[1]) / 2;
        test.halfY = 10 * V(KDs[2]) / 2;
        // A distributed direction has no separate sources to aim at, and a spacing of 0 would
        // leave a half-width of 0 to hit, so in both cases the direction is flagged as matching
        // anywhere.
        test.anyX = !Ponctuelle[1]->isChecked() || V(KDs[1]) == 0;
        test.anyY = !Ponctuelle[2]->isChecked() || V(KDs[2]) == 0;
        const std::vector<int> hits = SourcesHit(Src, std::max(0, n[1]), std::max(0, n[2]), V(KR[1]),
                                                 V(KR[2]), V(KDr[1]), V(KDr[2]), x, y, test);
        for (int k : hits) {
            SourceRecord& s = Src[k];
            if (button == 1) {
                // Colours run from 0 to 3 and wrap: 1, 2, 3, then 0, which is the unlit state,
                // then 1 again.
                s.Colour = static_cast<short>((s.Colour + 1) % 4);
            } else if (button == 2) {
                // On an unlit source the first click of button 2 only lights it in colour 1 and
                // leaves its angle alone; the next ones step through the three angle boxes.
                if (s.Colour == 0)
                    s.Colour = 1;
                else
                    s.Angle = NextAngle(s.Angle, V(KA[0]), V(KA[1]), V(KA[2]));
            }
        }
        const int count = std::max(0, n[1]) * std::max(0, n[2]);
        // The whole grid is saved after an edit, not just the sources hit, so that "Tout allumer"
        // can bring back this exact pattern. Records start at 1; Src[0] is a placeholder.
        for (int k = 1; k <= count && k < static_cast<int>(Src.size()); ++k) {
            Src[k].SavedColour = Src[k].Colour;
            Src[k].SavedAngle = Src[k].Angle;
        }
        Plan();
        Graph[1]->Cls();
        DrawTankSection(1);
        Graph[2]->Cls();
        DrawTankSection(2);
        SetBusy(false);
    });
}

// The button's own caption is the state: "Tout allumer" means the next click lights, anything else
// means it puts out. The saved colours and angles are read here but never written, so the pattern
// survives any number of off and on clicks.
void Angles::Allumer_Click()
{
    Guarded(QStringLiteral("Allumer_Click"), [this] {
        TraceAdd(QStringLiteral("Allumer_Click dans Angles"));
        KA[1]->setVisible(true);
        KA[2]->setVisible(true);
        // The grid size is capped by the records that exist. An empty Src gives -1, and the loops
        // then do nothing.
        const int count =
            std::min<int>(std::max(0, n[1]) * std::max(0, n[2]), static_cast<int>(Src.size()) - 1);
        // Counts the sources saved as lit. With none, there is no pattern to restore and the whole
        // grid gets colour 1 and the first angle. With 3 lit out of 10, those 3 come back and the
        // other 7 stay dark.
        int saved = 0;
        for (int k = 1; k <= count; ++k)
            if (Src[k].SavedColour > 0)
                ++saved;
        const bool lighting = Allumer->text() == QLatin1String("Tout allumer");
        for (int k = 1; k <= count; ++k) {
            SourceRecord& s = Src[k];
            if (lighting) {
                if (saved == 0) {
                    s.Colour = 1;
                    s.Angle = NearestShort(V(KA[0]));
                } else {
                    s.Colour = s.SavedColour;
                    s.Angle = s.SavedAngle;
                }
            } else {
                s.Colour = 0;
            }
        }
        Allumer->setText(lighting ? QStringLiteral("Tout éteindre") : QStringLiteral("Tout allumer"));
        Plan();
        Graph[1]->Cls();
        DrawTankSection(1);
        Graph[2]->Cls();
        DrawTankSection(2);
    });
}

// The argument is ignored: the state is read from Mode[1], so the result is the same whichever
// radio button sent the call. Automatic mode greys the counts and spacings and opens the total;
// manual mode does the reverse.
void Angles::Mode_Click(int)
{
    Guarded(QStringLiteral("Mode_Click"), [this] {
        if (Mode[1]->isChecked()) {
            TraceAdd(QStringLiteral("Mode Automatique dans Angles"));
            for (QLineEdit* b : {KN[1], KN[2], KDs[1], KDs[2]})
                SetEnabledGrey(b, false);
            SetEnabledGrey(SrcNum, true);
            // The automatic layout works with point sources in both directions and one shared
            // angle, hence both boxes ticked, Split at 0 and only KA[0] shown.
            Ponctuelle[1]->setChecked(true);
            Ponctuelle[2]->setChecked(true);
            KA[0]->setVisible(true);
            Split = 0;
            SetBack(KA[0], 255, 255, 255);
            for (int i = 1; i <= 2; ++i) {
                KA[i]->setVisible(false);
                SetBack(KA[i], 224, 224, 224);
            }
        } else {
            TraceAdd(QStringLiteral("Mode Manuel dans Angles"));
            for (QLineEdit* b : {KN[1], KN[2], KDs[1], KDs[2]})
                SetEnabledGrey(b, true);
            SetEnabledGrey(SrcNum, false);
            // A non-zero Split names a distributed direction. The shared angle is then hidden and
            // the two per-direction angles remain; with Split at 0 all three are shown.
            if (Split != 0) {
                KA[0]->setVisible(false);
                SetBack(KA[0], 224, 224, 224);
            } else {
                KA[0]->setVisible(true);
                SetBack(KA[0], 255, 255, 255);
            }
            for (int i = 1; i <= 2; ++i) {
                KA[i]->setVisible(true);
                SetBack(KA[i], 255, 255, 255);
            }
        }
    });
}

void Angles::Pivot_Click()
{
    CalculNecessaire();
}

// Lays out the grid of a single ramp for AutoWanted sources and writes it into the count, spacing
// and extent boxes. Loading is held during the writes to mark them as the program's own rather
// than typed values.
void Angles::Optimize()
{
    Guarded(QStringLiteral("Optimize"), [this] {
        const double N = AutoWanted;
        const GridFit fit = FitGrid(N, V(KL[1]), V(KL[2]), V(KV), V(KY), V(KA[0]));
        Loading = true;
        KN[1]->setText(Str(fit.kn1));
        KN[2]->setText(Str(fit.kn2));
        if (V(KN[1]) > 1) {
            KDs[1]->setText(Str(GridSpacing(fit.usableLength, V(KN[1]))));
            // The extent runs from the first source to the last, so it has one gap fewer than
            // there are sources: 5 sources 10 cm apart span 40 cm.
            KW[1]->setText(Str(V(KDs[1]) * (V(KN[1]) - 1)));
        } else {
            // A grid one source wide becomes a single row holding the full number wanted, rounded
            // to the nearest whole: 7.4 gives 7, 7.5 gives 8. As Auto demands at least two
            // sources, the test below then finds more than one and spaces that row.
            KDs[1]->setText(QStringLiteral("0"));
            KN[2]->setText(Str(Max(1.0, Int(N + 0.5))));
        }
        if (V(KN[2]) > 1) {
            KDs[2]->setText(Str(GridSpacing(fit.usableWidth, V(KN[2]))));
            KW[2]->setText(Str(V(KDs[2]) * (V(KN[2]) - 1)));
        } else {
            // The mirror case puts all the sources in direction 1. Its spacing was worked out
            // above for the old count, so it must be computed again from the tank length less both
            // margins.
            KDs[2]->setText(QStringLiteral("0"));
            KN[1]->setText(Str(Max(1.0, Int(N + 0.5))));
            if (V(KN[1]) > 1)
                KDs[1]->setText(Str(GridSpacing(V(KL[1]) - 2 * fit.margin, V(KN[1]))));
            else
                KDs[1]->setText(QStringLiteral("0"));
        }
        Loading = false;
    });
}

// Shares the wanted sources among several ramps. The fit is expressed in tank directions (p),
// while the count, spacing and extent boxes follow the ramp's own directions (q); the distances
// between ramps stay in tank directions.
void Angles::OptimizeRamps()
{
    Guarded(QStringLiteral("Optimize"), [this] {
        const RampsGrid g =
            FitRampsGrid(AutoWanted, V(KR[1]), V(KR[2]), V(KL[1]), V(KL[2]), V(KV), V(KY), V(KA[0]));
        // A turned ramp lays its own first direction across the tank.
        const bool pivot = Pivot->isChecked();
        Loading = true;
        for (int q = 1; q <= 2; ++q) {
            // With a turned ramp, 6 sources along the tank and 2 across go into KN[2] and KN[1]
            // respectively.
            const int p = pivot ? 3 - q : q;
            KN[q]->setText(Str(g.perRamp[p]));
            KDs[q]->setText(Str(g.spacing[p]));
            KW[q]->setText(Str(g.spacing[p] * (g.perRamp[p] - 1)));
            KDr[p]->setText(Str(g.axes[p]));
        }
        Loading = false;
    });
}

// Runs the automatic layout: settles the number wanted, fits the grid, may change the height and
// fit again, then replaces all the source records. Edits made by hand on the plan are lost at that
// point.
void Angles::Auto()
{
    Guarded(QStringLiteral("Auto"), [this] {
        // "Total" shows the lit sources of all the ramps once a layout is made. Read back as the number
        // wanted, it would grow the layout at every drawing; the number the user gave is kept instead
        // until the box says something else.
        if (SrcNum->text() != AutoTotal || AutoWanted < 2)
            AutoWanted = V(SrcNum);
        if (AutoWanted < 2) {
            MsgBoxLogged(QStringLiteral("Il faut au moins deux sources !"), vbExclamation, Caption());
            return;
        }
        SetBack(KY, 255, 255, 255);
        KA[1]->setVisible(false);
        KA[2]->setVisible(false);
        // Several ramps share the tank: each one's grid covers its part of it, never the whole tank.
        const bool several = V(KR[1]) * V(KR[2]) > 1;
        const auto optimize = [this, several] { several ? OptimizeRamps() : Optimize(); };
        optimize();
        // Two neighbouring spots stop touching once their centres are more than two radii apart:
        // with a radius of 12 cm, a spacing of 30 exceeds 24 and the question is asked.
        const double sp = SpotRadius(V(KY), V(KA[0]));
        if (V(KDs[1]) > 2 * sp || V(KDs[2]) > 2 * sp) {
            const int answer = MsgBoxLogged(
                QStringLiteral("La répartition n'est pas optimale avec la hauteur de source spécifiée.") +
                    u'\n' + QStringLiteral("Voulez-vous que le programme optimise la hauteur de la rampe ?"),
                vbYesNo + vbQuestion, Caption());
            if (answer == vbYes) {
                Loading = true;
                if (several) {
                    // The height fit needs the sources along each side of the tank over all the
                    // ramps: 6 per ramp and 3 ramps make 18. A turned ramp swaps which count box
                    // supplies each side.
                    const bool pivot = Pivot->isChecked();
                    const double along1 = V(KN[pivot ? 2 : 1]) * Max(1.0, V(KR[1]));
                    const double along2 = V(KN[pivot ? 1 : 2]) * Max(1.0, V(KR[2]));
                    KY->setText(Str(FittedHeight(V(KL[1]), V(KL[2]), along1, along2, V(KA[0]))));
                } else {
                    KY->setText(Str(FittedHeight(V(KL[1]), V(KL[2]), V(KN[1]), V(KN[2]), V(KA[0]))));
                }
                LayOut();
                Loading = false;
                // The grid itself depends on the height, so it has to be fitted again once KY has
                // changed.
                optimize();
            }
        }
        n[1] = SourcesAlong(V(KN[1]));
        n[2] = SourcesAlong(V(KN[2]));
        const int count = std::max(0, n[1]) * std::max(0, n[2]);
        // One record more than the grid holds, because numbering starts at 1.
        Src.assign(static_cast<std::size_t>(count) + 1, SourceRecord{});
        const bool dense = V(KDs[1]) < sp && V(KDs[2]) < sp;
        for (int j = 1; j <= n[2]; ++j)
            for (int i = 1; i <= n[1]; ++i) {
                SourceRecord& s = Src[SourceIndex(i, j, n[1])];
                s.Colour = static_cast<short>(dense ? AutoColour(i, j) : 2);
                s.Angle = NearestShort(V(KA[0]));
                // The saved copy is set too; otherwise "Tout éteindre" then "Tout allumer" would
                // not bring this layout back.
                s.SavedColour = s.Colour;
                s.SavedAngle = s.Angle;
            }
        InitSources(false);
        // Remembered so that the next run can tell an untouched total from a new request: if 10
        // were asked for and the box shows 12, the next run still aims at 10.
        AutoTotal = SrcNum->text();
    });
}

// Fits the ramps along tank direction p in the length left inside both belts: 100 cm with belts of
// 5 leaves 90. A pivot swaps the two ramp extents but not the tank sides. The box is rewritten
// only if the fit says so, and a negative result tells the caller that the ramps do not fit.
double Angles::RampSpacing(int p, int pivot)
{
    const RampFit fit =
        FitRamps(V(KL[p]) - 2 * V(KBelt[p]), V(KL[3 - p]) - 2 * V(KBelt[3 - p]), V(KR[p]), V(KR[3 - p]),
                 V(KDr[3 - p]), pivot ? V(KW[3 - p]) : V(KW[p]), pivot ? V(KW[p]) : V(KW[3 - p]));
    if (fit.write)
        KDr[p]->setText(Format3Sig(fit.spacing));
    return fit.spacing;
}

// Fitting the lit spots to the tank needs a height above the tank and at least one lit source; the
// keeper is told which is missing.
bool Angles::CanFitSpots()
{
    if (V(KY) <= 0) {
        MsgBoxLogged(QStringLiteral("La hauteur ne peut pas être nulle"), vbExclamation, Caption());
        return false;
    }
    if (LitCount == 0) {
        MsgBoxLogged(QStringLiteral("Aucune source allumée"), vbExclamation, Caption());
        return false;
    }
    return true;
}

// The tank bottom inside the belt, in mm².
double Angles::BedArea() const
{
    // The factor 100 turns cm² into mm²: a 100 by 50 cm tank with belts of 5 gives 90 × 40 = 3600
    // cm², or 360000 mm².
    return (V(KL[1]) - 2 * V(KBelt[1])) * (V(KL[2]) - 2 * V(KBelt[2])) * 100;
}

// Index 0 adjusts the height so that the lit area matches the bed; 1 and 2 adjust the distance
// between ramps in that direction. The height case relies on the spot extents and Rmax already
// stored in the window.
void Angles::Adjust_Click(int index)
{
    Guarded(QStringLiteral("Adjust_Click"), [&] {
        if (index == 0) {
            if (!CanFitSpots())
                return;
            const double S = BedArea();
            const auto r = RadiusForArea(SpotXmax - SpotXmin, SpotYmax - SpotYmin, S);
            if (!r) {
                MsgBoxLogged(QStringLiteral("Cette rampe est trop grande pour ce bac."), vbExclamation,
                             Caption());
                return;
            }
            // At a fixed angle the spot radius grows in proportion to the height, so a simple
            // ratio is enough: 30 cm with a largest radius of 200 and a wanted one of 250 gives
            // 37.5 cm. A zero Rmax would make the ratio a division by zero.
            if (Rmax > 0)
                KY->setText(FormatLike(V(KY) * *r / Rmax, 99));
            else
                MsgBoxLogged(QStringLiteral("Rmax = 0"), vbExclamation, Caption());
            return;
        }
        // A single ramp has no neighbour, hence no distance to adjust.
        if (V(KR[index]) > 1) {
            if (RampSpacing(index, Pivot->isChecked() ? 1 : 0) < 0)
                MsgBoxLogged(QStringLiteral("Rampe trop grande pour placer ") + KR[index]->text() +
                                 QStringLiteral(" rampes sur ") + KL[index]->text() + QStringLiteral(" cm"),
                             vbExclamation, Caption());
            CalculNecessaire();
        }
    });
}

// Finds the beam angle whose lit area equals the bed at the present height, then offers to try it.
// The angle boxes are not touched; only the source records change if the keeper accepts.
void Angles::Aopt_Click()
{
    Guarded(QStringLiteral("Aopt_Click"), [this] {
        if (!CanFitSpots())
            return;
        // Height in mm, to agree with the bed area in mm².
        const double H = V(KY) * 10;
        const double S = BedArea();
        const LitExtent e = ExtentOfLitSources(Src, std::max(0, n[1]), std::max(0, n[2]), V(KR[1]), V(KR[2]),
                                               V(KDr[1]), V(KDr[2]), Pivot->isChecked(), Graph[0]->ScaleWidth,
                                               Graph[0]->ScaleHeight, V(KL[1]), V(KL[2]), H);
        // These are the same fields that the height adjustment reads, so it will work from this
        // extent as well.
        SpotXmin = e.xmin;
        SpotXmax = e.xmax;
        SpotYmin = e.ymin;
        SpotYmax = e.ymax;
        Rmax = e.rmax;
        const auto angle = OptimalAngle(SpotXmax - SpotXmin, SpotYmax - SpotYmin, S, H);
        if (!angle) {
            // Lit sources already spread wider than the tank, or belts wider than half of it: no
            // angle makes the areas equal.
            MsgBoxLogged(QStringLiteral("Cette rampe est trop grande pour ce bac."), vbExclamation,
                         Caption());
            return;
        }
        const QString text = QStringLiteral("Angle optimal à une hauteur de ") + KY->text() +
                             QStringLiteral("cm : ") + FormatLike(*angle, 99) + QStringLiteral("°") + u'\n' +
                             QStringLiteral("[B]Voulez-vous simuler la rampe avec cet angle ?[/B]") + u'\n' +
                             QStringLiteral("Vous pourrez retouver l'angle initial en cliquant sur") + u'\n' +
                             QStringLiteral("'Tout éteindre' puis sur 'Tout allumer'.");
        if (MsgBoxEx(vbQuestion, Caption(), text, QStringLiteral("Garder l'angle initial"),
                     QStringLiteral("Simuler avec ce nouvel angle")) == 2) {
            // Only Angle is changed. SavedAngle keeps the earlier value, which is what makes the
            // way back promised in the message work.
            const int count =
                std::min<int>(std::max(0, n[1]) * std::max(0, n[2]), static_cast<int>(Src.size()) - 1);
            for (int k = 1; k <= count; ++k)
                Src[k].Angle = NearestShort(*angle);
            CalculNecessaire();
        }
    });
}
