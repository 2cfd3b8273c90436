/*
 * Holds the launcher's list of tools and hands out one shared window per tool, built when it is
 * first asked for. Registration puts a factory into the list by form name; ToolWindow later calls
 * that factory, or builds a bare frame if there is none, so a factory has to be registered before
 * its window is first requested. The list, the live windows and the user's name are function-local
 * statics that last as long as the program. KeeperIdentified judges the same name that
 * SetLauncherUserName stores.
 */
#include "shell/tool/ToolTable.h"

#include "shell/tool/ToolForm.h"

#include "shell/core/ServerNames.h"
#include "shell/dialogs/MsgBox.h"

#include <QLabel>
#include <QPointer>
#include <map>

namespace {

const QString kChem = QStringLiteral("Paramètres physico-chimiques");
const QString kBuild = QStringLiteral("Construction de l'dudidure");
const QString kPumps = QStringLiteral("Remontée et descente");
const QString kRac = QStringLiteral("RAC");
const QString kLight = QStringLiteral("Eclairage");

std::vector<ToolEntry>& Table()
{
    // The first column has to run from 1 without a gap, in the order of the rows: ToolWindow finds
    // a tool by position, not by searching. ToolWindow(14) reads element 13, which is ICP,
    // whatever group its button belongs to.
    static std::vector<ToolEntry> table = {
        {1, "Salinite", "Salinité", kChem, "Eau de mer", {}},
        {2, "CaMgKH", "Voir Ca Mg KH", kChem, "Ca Mg KH", {}},
        {3, "Supplementation", "Supplémentation", kChem, "Supplémentation", {}},
        {4, "LogBook", "Log Book", kChem, "Log Book", {}},
        {5, "Verre", "Epaisseur du verre d'un dudidure", kBuild, "Verre", {}},
        {6, "Portafo", "Résistance d'dudidure en porte-à-faux", kBuild, "Porte à faux", {}},
        {7, "Pompes", "Pompes de remontée", kPumps, "Pompes de remontée", {}},
        {8, "Surverse", "Surverse et descente", kPumps, "Surverse", {}},
        {9, "Debitmetre", "Débitmètre", kRac, "Débitmètre", {}},
        {10, "KHRAC", "Règlage", kRac, "KH RAC", {}},
        {11, "Angles", "Répartition", kLight, "Angles", {}},
        {12, "Luxmetre", "Luxmètre", kLight, "Luxmètre", {}},
        {13, "SpectroPhoto", "Spectro-Photomètre", kLight, "Spectro-Photomètre", {}},
        {14, "ICP", "Analyse labo", kChem, "Analyse labo", {}},
        {15, "LEDPower", "Combinaison de LED", kLight, "LED Power", {}},
        {16, "RODavovor", "Conception rampe LED", kLight, "RODavovor", {}},
        {17, "Luminaires", "Choix luminaire", kLight, "Luminaires", {}},
        {18, "Photometre", "Photomètre", kChem, "Photomètre", {}},
        {19, "Balling", "Balling", kChem, "Balling", {}},
        {20, "DimBac", "Choix Dudidure", kLight, "Dimensions bac", {}},
        {21, "Evapor", "Evaporation", kChem, "Evaporation", {}},
        {22, "SpectroCCT", "Spectro-CCT", kLight, "Spectro-CCT", {}, true},
        {23, "Osmo", "Osmoseur", kChem, "Osmoseur", {}},
    };
    return table;
}

// QPointer turns null by itself when its window is destroyed elsewhere, so a closed and deleted
// window is built anew at the next request instead of leaving a dangling pointer here.
std::map<int, QPointer<ToolForm>>& Instances()
{
    static std::map<int, QPointer<ToolForm>> instances;
    return instances;
}

QString& UserName()
{
    static QString name;
    return name;
}

// A tool whose window has not come yet still opens: its frame, with the three menus, the caption
// and a word on why it is empty, at a size that does not look like a mistake.
ToolForm* FrameOnly(const ToolEntry& e)
{
    auto* form = new ToolForm(e.formName, e.statName);
    auto* note =
        new QLabel(QStringLiteral("Ce module n'est pas encore disponible dans cette version."), form);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setMargin(24);
    // The main window takes ownership of the label, so deleting the form deletes the note with it.
    form->setCentralWidget(note);
    form->resize(480, 240);
    return form;
}

} // namespace

const std::vector<ToolEntry>& ToolTable()
{
    return Table();
}

// An unknown form name changes nothing. The names in the table are distinct, so `create` is moved
// from once at most. A window already built stays in use; the new factory serves from the next
// time one has to be made.
void RegisterToolWindow(const QString& formName, std::function<ToolForm*()> create)
{
    for (ToolEntry& e : Table())
        if (e.formName == formName)
            e.create = std::move(create);
}

ToolForm* ToolWindow(int index)
{
    // ToolIndex gives 0 for an unknown name, which ends here as nullptr; ToolWindowByName relies
    // on this.
    if (index < 1 || index > int(Table().size()))
        return nullptr;
    // The first request for an index inserts a null entry. The reference stays valid even if
    // building this window asks for another tool, because inserting into a std::map does not move
    // its elements.
    QPointer<ToolForm>& held = Instances()[index];
    if (!held) {
        const ToolEntry& e = Table()[index - 1];
        held = e.create ? e.create() : FrameOnly(e);
    }
    return held;
}

int ToolIndex(const QString& formName)
{
    for (const ToolEntry& e : Table())
        if (e.formName == formName)
            return e.index;
    return 0;
}

ToolForm* ToolWindowByName(const QString& formName)
{
    return ToolWindow(ToolIndex(formName));
}

// Deletes the windows as well as forgetting them, so pointers obtained earlier from ToolWindow
// must not be used afterwards. Registered factories stay in the table.
void ResetToolWindows()
{
    for (auto& [index, window] : Instances())
        delete window.data();
    Instances().clear();
}

QString LauncherUserName()
{
    return UserName();
}
void SetLauncherUserName(const QString& name)
{
    UserName() = name;
}

bool KeeperIdentified(const QString& title)
{
    // The same rule as the names themselves: an identifier breaking it gives no server name.
    if (IsValidUserID(UserName()))
        return true;
    // Tells a refused name from a missing one. A name that breaks the rule is quoted back to the
    // user; one that is empty or made of blanks gets the message below, since there is nothing to
    // quote.
    if (!UserName().trimmed().isEmpty()) {
        MsgBoxLogged(QStringLiteral("Votre identifiant « ") + ShownUserID(UserName()) +
                         QStringLiteral(" » ne peut pas nommer vos fichiers sur le serveur (lettres sans "
                                        "accent, chiffres, « - » et « _ », 24 au plus) : rien n'est envoyé "
                                        "au serveur ni récupéré de lui.\nChoisissez votre identifiant dans "
                                        "le premier menu de la fenêtre principale."),
                     vbExclamation, title);
        return false;
    }
    MsgBoxLogged(QStringLiteral("Vous n'avez pas d'identifiant : rien n'est envoyé au serveur ni récupéré de "
                                "lui, car vos fichiers y porteraient le même nom que ceux d'autres "
                                "utilisateurs.\nChoisissez votre identifiant dans le premier menu de la "
                                "fenêtre principale."),
                 vbExclamation, title);
    return false;
}
