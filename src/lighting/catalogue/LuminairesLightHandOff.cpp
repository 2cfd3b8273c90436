// "Répartition" of the luminaire catalogue: the chosen luminaire, its count, its power setting and the
// tank go to the light-distribution window, which is loaded afresh to take them. And the "Base de
// données" menu, which reports a luminaire missing from the catalogue or obsolete.

#include "Luminaires.h"

#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/launcher/Usage.h"
#include "shell/tool/ReportDialogs.h"
#include "shell/tool/ToolTable.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// The lens angles of a luminaire that exists with several ("60/90/120"): up to three button
// captions, a numeric one followed by "°".
std::array<QString, 3> LensButtons(const QString& angles)
{
    std::array<QString, 3> a;
    const qsizetype first = angles.indexOf(u'/');
    a[0] = angles.left(first);
    const QString rest = angles.mid(first + 1);
    const qsizetype second = rest.indexOf(u'/');
    if (second >= 0) {
        a[1] = rest.left(second);
        a[2] = rest.mid(second + 1);
    } else {
        a[1] = rest;
    }
    for (QString& text : a) {
        QString stripped = text;
        if (IsNumericText(stripped))
            text = stripped + QStringLiteral("°");
    }
    return a;
}

} // namespace

void Luminaires::List_DblClick()
{
    if (ViewLight->isEnabled())
        Guarded(QStringLiteral("ViewLight_Click"), [this] { ViewLight_Click(); });
}

void Luminaires::ViewLight_Click()
{
    // The first selected row whose luminaire has a light-distribution model; only that one goes.
    int row = -1;
    const LuminaireRecord* chosen = nullptr;
    for (const SelectedRow& s : SelectedRows())
        if (!chosen && s.record->HasTemplate()) {
            row = s.row;
            chosen = s.record;
        }
    if (!chosen)
        return;
    const LuminaireRecord& r = *chosen;

    QString model = r.Template;
    if (r.LensAngles.contains(u'/')) {
        const std::array<QString, 3> a = LensButtons(r.LensAngles);
        setEnabled(false);
        const int b = MsgBoxEx(32, windowTitle(),
                               QStringLiteral("Ce luminaire existe avec différents angles de lentilles,\r\n"
                                              "choisissez l'angle pour la simulation."),
                               a[0], a[1], a[2]);
        setEnabled(true);
        // Closed without a choice: nothing is handed over and the light distribution stays as it is.
        if (b < 1 || b > 3)
            return;
        QString angle = a[size_t(b - 1)];
        if (angle.endsWith(u'°'))
            angle.chop(1);
        model += u' ' + angle;
    }

    // The light distribution is loaded afresh so that its load takes the hand-off.
    ToolForm* angles = ToolWindowByName(QStringLiteral("Angles"));
    if (angles && angles->IsLoaded())
        angles->UnloadForm();
    G_TemplateName = model;
    G_HandTankLength = Lo->text();
    G_HandTankWidth = La->text();
    G_HandWaterHeight = H->text();
    G_LumFlux = SignPlaceTextSingle(r.NativeFlux);
    G_LumPPF = SignPlaceTextSingle(r.NativePpf);
    G_RampCounts[1] = List->item(row)->text().left(3).replace(QStringLiteral("®"), QStringLiteral(" "));
    G_RampCounts[2] = QStringLiteral("1");
    G_PowerLight = r.PowerLight;
    if (angles)
        angles->LoadForm();
    Usage(QStringLiteral("Angles from Luminaires"), G_Version);
}

void Luminaires::DB_Click()
{
    G_NewObsKind = QStringLiteral("R");
    ShowNewObs(this);
}
