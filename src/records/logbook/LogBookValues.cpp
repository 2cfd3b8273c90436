// What the logbook derives from the values typed (density, goals, norms) and the latest values it
// hands to other tools.

#include "LogBook.h"

#include "LogAdjust.h"
#include "derived.h"

#include "chemistry/CaMgKH.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/launcher/Usage.h"
#include "shell/tool/ToolTable.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

using namespace Logbook;

// ---------------------------------------------------------------------------------------------
// Derived values and goals

void LogBook::ShowDensity()
{
    if (Param[3]->text() == kBlankValue || IsBlankValue(Param[3]->text())) {
        MV->setText(kBlankValue);
        Rho->setText(kBlankValue);
        return;
    }
    const double t = MeanTemperature(TypedNumber(Param[1]->text()), TypedNumber(Param[2]->text()));
    RhoTemp->setText(DensityCaption(t));
    const DensityTexts texts = DensityFor(TypedNumber(Param[3]->text()), t);
    // The box the user is typing a density into keeps what is typed: rewriting it at each keystroke
    // would make the next digit land after the rewritten number.
    if (typingDensity_ != MV)
        MV->setText(texts.massDensity);
    if (typingDensity_ != Rho)
        Rho->setText(texts.specificGravity);
}

void LogBook::DensityTyped(QLineEdit* box, bool gravity)
{
    if (Busy)
        return;
    FilterNumericInput(Busy, box);
    if (box->text().isEmpty() || box->text() == kBlankValue)
        return;
    Busy = true;
    const double target = TypedNumber(box->text());
    const double t = MeanTemperature(TypedNumber(Param[1]->text()), TypedNumber(Param[2]->text()));
    RhoTemp->setText(DensityCaption(t));
    const std::optional<double> s = SalinityForDensity(target, t, gravity);
    EditMode();
    Busy = false;
    // A density no salinity reaches leaves the salinity as it was.
    if (s) {
        typingDensity_ = box;
        Param[3]->setText(SalinityText(*s));
        typingDensity_ = nullptr;
    }
}

void LogBook::MV_Change()
{
    DensityTyped(MV, false);
}

void LogBook::Rho_Change()
{
    DensityTyped(Rho, true);
}

void LogBook::Rho_MouseDown()
{
    SetEditedLook(Rho);
    SetEditedLook(Param[3]);
}

void LogBook::CaCO3_Change(int index)
{
    if (Busy)
        return;
    Busy = true;
    RunReported(
        this, QStringLiteral("CaCO3_Change dans LogBook"),
        [this, index] {
            const QString text = CaCO3[size_t(index)]->text();
            if (text == kBlankValue)
                Param[size_t(index)]->setText(kBlankValue);
            else
                Param[size_t(index)]->setText(DecArrondi(TypedNumber(text) * kKhPerCaCO3, NormHigh(index)));
            DrawBar();
            EditMode();
        },
        [this] { Busy = false; });
    Busy = false;
}

void LogBook::CaCO3_MouseDown(int index)
{
    SetEditedLook(CaCO3[size_t(index)]);
    SetEditedLook(Param[size_t(index)]);
}

void LogBook::Goal_Change(int index)
{
    if (Busy)
        return;
    Guarded(QStringLiteral("Goal_Change"), [this, index] {
        FilterNumericInput(Busy, Goal[size_t(index)]);
        FileSave->setEnabled(true);
        DrawBar();
    });
}

void LogBook::ObjTol_Change()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("ObjTol_Change"), [this] {
        FilterNumericInput(Busy, ObjTol);
        FileSave->setEnabled(true);
        DrawBar();
    });
}

void LogBook::CheckGoals()
{
    // The box of a refusal takes the keyboard from the goal box, whose end of edit would ask again
    // under it, the refused value still there: one refusal, one box.
    if (checkingGoals_)
        return;
    checkingGoals_ = true;
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{checkingGoals_};
    // Checked when the edit ends rather than at each keystroke, so that "0.35" can be typed.
    if (!SalinityGoalHolds(TypedNumber(Goal[3]->text()))) {
        MsgBoxLogged(QStringLiteral("L'objectif salinité ne peut pas être nul"), vbCritical, windowTitle());
        Goal[3]->setText(QStringLiteral("35"));
    }
    const auto tolerated = [this] {
        return ToleranceHolds(TypedNumber(ObjTol->text()), TypedNumber(Goal[3]->text()));
    };
    if (!tolerated()) {
        MsgBoxLogged(QStringLiteral("La tolérance ne peut pas être inférieure à l'objectif Salinité / 100"),
                     vbCritical, windowTitle());
        ObjTol->setText(QStringLiteral("1.5"));
        // A salinity goal above 150 fails the design tolerance too: it is the value refused, and goes
        // back to its design value with it, so that the refusal does not come back at every end of
        // edit, every Entrée or click elsewhere.
        if (!tolerated())
            Goal[3]->setText(QStringLiteral("35"));
    }
}

// ---------------------------------------------------------------------------------------------
// Parameters, norms and history

Logbook::Goals LogBook::CurrentGoals() const
{
    auto number = [](QLineEdit* box) {
        const double v = TypedNumber(box->text());
        return std::isfinite(v) ? v : 0.0;
    };
    Goals g;
    g.salinity = number(Goal[3]);
    g.tolerance = number(ObjTol);
    g.goal11 = number(Goal[11]);
    g.goal12 = number(Goal[12]);
    g.goal13 = number(Goal[13]);
    return g;
}

void LogBook::SetNorms(float s)
{
    if (!xxxName->text().isEmpty()) {
        ParamCodes[11] = xxxName->text();
        Col[11]->setText(xxxName->text() + QStringLiteral(" [ppm]"));
    }
    const float nitrate = LastValue(12);
    // A negative nitrate is no measurement the alkalinity bound can follow.
    Norms = Logbook::SetNorms(s, CurrentGoals(),
                              nitrate == MissingValue ? MissingValue : std::max(0.0f, nitrate));
}

double LogBook::NormHigh(int i) const
{
    const double h = Norms.high[size_t(i)];
    // Rounding needs a non-zero reference; a goal of 0 typed on a zero-goal parameter keeps one.
    return h != 0 && std::isfinite(h) ? h : 999;
}

double LogBook::NormLow(int i) const
{
    return Norms.low[size_t(i)];
}

double LogBook::NormColour(int i, const QString& text) const
{
    return Logbook::NormColour(Norms, CurrentGoals(), i, text);
}

QString LogBook::DecArrondi(double value, double reference) const
{
    return Logbook::DecArrondi(value, reference);
}

float LogBook::LastValue(int i) const
{
    const int series = DataStyle[0]->isChecked() ? 1 : 2;
    return Logbook::LastValue(History, i, series, Records->currentRow() + 1);
}

void LogBook::NO3PO4XDose()
{
    NO3PO4X->setText(DoseHint(LastValue(12), LastValue(13)));
}

void LogBook::BuildHisto()
{
    const QStringList lines = RecordLines();
    RunReported(
        this, QStringLiteral("BuildHisto dans LogBook"),
        [&] {
            DataStyle[0]->setChecked(true);
            DataStyle[1]->setEnabled(false);
            History = BuildHistory(lines);
            for (int p = 0; p <= kParams; ++p)
                for (int k = 0; k < 3; ++k)
                    G_IcpReference[size_t(p)][size_t(k)] = p == 0 || k == 0 ? 0 : MissingValue;
            if (lines.isEmpty())
                return;
            for (int p = 1; p <= kParams; ++p) {
                G_IcpReference[size_t(p)][1] = History.homeReference[size_t(p)];
                G_IcpReference[size_t(p)][2] = History.labReference[size_t(p)];
            }
            DataStyle[1]->setEnabled(History.hasLaboratory);
            const HistoryWindowLists window = DefaultHistoryWindow(lines, ShellNow().date());
            const bool saved = Busy;
            Busy = true;
            HistoYear->clear();
            for (int y : window.years)
                HistoYear->addItem(QString::number(y));
            HistoMonth->clear();
            for (int m = 1; m <= 12; ++m)
                HistoMonth->addItem(QStringLiteral("%1").arg(m, 2, 10, QChar(u'0')));
            Busy = saved;
            SelectRecord(0);
            Busy = true;
            ShowDensity();
            for (int i : {6, 7})
                CaCO3[size_t(i)]->setText(
                    Param[size_t(i)]->text() == kBlankValue
                        ? kBlankValue
                        : Logbook::DecArrondi(TypedNumber(Param[size_t(i)]->text()) / kKhPerCaCO3, 999));
            Busy = saved;
            HistoYear->setCurrentIndex(window.yearIndex);
            HistoMonth->setCurrentIndex(window.monthIndex);
        },
        [this] { Busy = false; });
}

// ---------------------------------------------------------------------------------------------
// Laboratory correction, diagram hand-off, tanks

void LogBook::ICPadj_Click()
{
    Guarded(QStringLiteral("ICPadj_Click"), [this] {
        G_Param11Name = ParamCodes[11];
        Usage(QStringLiteral("LogAdjust from LogBook"), G_Version);
        ShowLogAdjust(this);
    });
}

void LogBook::ViewCaMgKH_Click()
{
    Guarded(QStringLiteral("ViewCaMgKH_Click"), [this] {
        auto* diagram = qobject_cast<CaMgKH*>(ToolWindowByName(QStringLiteral("CaMgKH")));
        if (!diagram)
            return;
        diagram->UnloadForm();
        diagram->SalValue = LastValue(3);
        diagram->KHValue = LastValue(6);
        diagram->CaValue = LastValue(8);
        diagram->MgValue = LastValue(9);
        // Without any nitrate value the diagram gets 0, never the mark of a missing value.
        const float nitrate = LastValue(12);
        diagram->NO3Value = nitrate == MissingValue ? 0 : nitrate;
        if (diagram->SalValue != MissingValue && diagram->KHValue != MissingValue &&
            diagram->CaValue != MissingValue && diagram->MgValue != MissingValue)
            diagram->LoadForm();
        else
            MsgBoxLogged(
                QStringLiteral("Le module CaMgKH a besoin de la salinité, du KH et des taux de Ca et de Mg"),
                vbExclamation, windowTitle());
        Usage(QStringLiteral("Ca Mg KH"), G_Version);
    });
}
