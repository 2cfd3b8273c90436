// The commercial tanks of the window: the list filled from "Tanks.key" and what a choice does.

#include "Angles.h"
#include "tankcatalogue.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/Door.h"
#include "shell/tool/ReportDialogs.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Distribution;

namespace {
QString Whole(int v)
{
    return Str(v).trimmed();
}
QString Figure(float v)
{
    return SignPlaceTextSingle(v).trimmed();
}
} // namespace

// Fills the parallel tank arrays that Tank_Click later reads by the list's current index. A failed
// read returns before anything is touched, so the arrays and the list keep what they held.
void Angles::FillTankList()
{
    QByteArray bytes;
    if (!Files::Read(FilePath, bytes).Done())
        return;
    const TankTable table = ReadTankTable(bytes);
    // One slot more than the file's line count, because slot 0 stays blank and record k lives in
    // slot k. With 12 lines the arrays get 13 slots, 0 to 12.
    const std::size_t size = static_cast<std::size_t>(table.lineCount) + 1;
    G_TankNames.assign(size, QString());
    G_TankSizes.assign(size, {0, 0, 0});
    G_TankHeights.assign(size, 0);
    G_TankGlass.assign(size, 0);
    G_TankBelts.assign(size, {0, 0, 0});
    G_TankOverflowPos.assign(size, 0);
    G_TankOverflowSizes.assign(size, {0, 0, 0});
    // Both bounds matter: fewer records than lines leaves blank slots at the end, and more records
    // than lines must not write past the arrays.
    for (std::size_t i = 1; i <= table.records.size() && i < size; ++i) {
        const TankRecord& t = table.records[i - 1];
        G_TankNames[i] = t.name;
        G_TankSizes[i] = {0, t.length, t.width};
        G_TankHeights[i] = t.height;
        G_TankGlass[i] = t.glass;
        G_TankBelts[i] = {0, t.belt1, t.belt2};
        G_TankOverflowPos[i] = t.overflowPos;
        G_TankOverflowSizes[i] = {0, t.overflow1, t.overflow2};
        Tank->addItem(t.name);
    }
}

// The list position serves three purposes: the last entry offers the form for a new tank, position
// 0 or no selection does nothing, and the others copy a stored tank into the boxes.
void Angles::Tank_Click()
{
    G_TankIndex = Tank->currentIndex();
    // The test above 0 keeps a list holding a single entry from taking that entry for the form's.
    if (G_TankIndex > 0 && G_TankIndex == Tank->count() - 1) {
        const QString text =
            QStringLiteral("Afin que votre bac puisse être ajouté dans la liste merci de compléter le "
                           "formulaire qui va s'ouvrir.") +
            QStringLiteral(
                "[B]Cette procédure n'est pas valide pour un dudidure construit sur mesure ![/B]") +
            QStringLiteral(
                "Pour les bacs «uniques» vous pouvez utiliser les fonctions du menu «fichiers» :") +
            QStringLiteral("\r\n") +
            QStringLiteral("- «enregistrer» permet de sauver la configuration actuelle;") +
            QStringLiteral("\r\n") +
            QStringLiteral("- «ouvrir» permet de recharger une configuration enregistrée.");
        if (MsgBoxEx(vbQuestion, Caption(), text, QStringLiteral("Ouvrir le formulaire"),
                     QStringLiteral("Annuler")) == 1)
            ShowNewTank(this);
        return;
    }
    // Qt gives -1 when nothing is selected; raising it to 0 first avoids a huge unsigned index.
    const std::size_t i = static_cast<std::size_t>(std::max(0, G_TankIndex));
    if (G_TankIndex <= 0 || i >= G_TankNames.size())
        return;
    // Loading stays true while the boxes are filled and is lowered before the single
    // CalculNecessaire, which then sees the complete tank.
    Loading = true;
    KL[1]->setText(Figure(G_TankSizes[i][1]));
    KL[2]->setText(Figure(G_TankSizes[i][2]));
    KH->setText(Whole(G_TankHeights[i]));
    // Derived from the tank's height, not stored in the file: a height of 60 gives 55.
    KE->setText(Str(G_TankHeights[i] - 5));
    KV->setText(Figure(G_TankGlass[i]));
    KS->setText(QString());
    KBelt[1]->setText(Whole(G_TankBelts[i][1]));
    KBelt[2]->setText(Whole(G_TankBelts[i][2]));
    // The position first: "Pas de surverse" empties the sizes, and the tank's own sizes must stay.
    TankRecord t;
    t.overflowPos = G_TankOverflowPos[i];
    t.overflow1 = G_TankOverflowSizes[i][1];
    t.overflow2 = G_TankOverflowSizes[i][2];
    const int pos = OverflowListPosition(t);
    // A negative position means no matching entry, so the current choice stays.
    if (pos >= 0)
        SurvPos->setCurrentIndex(pos);
    KSurv[1]->setText(Whole(G_TankOverflowSizes[i][1]));
    KSurv[2]->setText(Whole(G_TankOverflowSizes[i][2]));
    Loading = false;
    CalculNecessaire();
}
