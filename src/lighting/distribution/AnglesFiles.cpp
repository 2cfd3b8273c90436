// The window's layout files: its own parameter file, the user's layouts in "MyFiles" and the
// luminaire models in "Templates".

#include "Angles.h"
#include "layoutfile.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/FileDialogs.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/Files.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Distribution;

namespace {

double V(const QLineEdit* box)
{
    return BoxNumber(box);
}

const QString LayoutFilter = QStringLiteral("Apps (*.par)");

// The open dialog of "Ouvrir" and "Modèles": no existence test, "" when cancelled, ".par" added to a
// name without an extension.
QString LayoutDialog(QWidget* owner, const QString& folder)
{
    DialogCall call;
    call.kind = DialogKind::OpenFile;
    call.title = QStringLiteral("Select File");
    call.text = LayoutFilter;
    QString chosen = RunDialog(call, [&]() -> QVariant {
                         return OpenFileDialog(owner, call.title, folder, LayoutFilter);
                     }).toString();
    // The empty test comes first so that a cancelled dialog stays empty instead of turning into a
    // file called ".par".
    if (!chosen.isEmpty() && PathText::Suffix(chosen).isEmpty())
        chosen += QStringLiteral(".par");
    return chosen;
}

// A layout the window can take whole: every key read, the sources all there, and an overflow
// position its list has. Anything less would leave the window half the old layout and half the file.
bool Fits(const LightLayoutRead& read, int overflowPositions)
{
    if (!read.whole || read.damaged)
        return false;
    for (const auto& [key, items] : read.keys)
        if (key == u"KSurv") {
            // The third item is an index into the overflow list, with -1 for no selection: with 5
            // positions, -1 to 4 pass. Asking through value() keeps a line with too few items from
            // being read past its end.
            const int pos = static_cast<int>(Val(items.value(2)));
            if (pos < -1 || pos >= overflowPositions)
                return false;
        }
    return true;
}

} // namespace

void Angles::ConnectFileMenu()
{
    connect(Save, &QAction::triggered, this,
            [this] { Guarded(QStringLiteral("Save_Click"), [this] { Save_Click(); }); });
    connect(Open, &QAction::triggered, this,
            [this] { Guarded(QStringLiteral("Open_Click"), [this] { Open_Click(); }); });
    connect(TemplateUse, &QAction::triggered, this,
            [this] { Guarded(QStringLiteral("TemplateUse_Click"), [this] { TemplateUse_Click(); }); });
}

// Takes a snapshot of the window for the writer. Boxes are copied as text, not as parsed numbers,
// so the layout carries exactly what the keeper typed.
LightLayout Angles::CurrentLayout() const
{
    LightLayout l;
    l.ident = Ident->text();
    l.KH = KH->text();
    l.KE = KE->text();
    l.KV = KV->text();
    l.KS = KS->text();
    l.KI = KI->text();
    l.KY = KY->text();
    for (int k = 0; k < 3; ++k)
        l.KA[k] = KA[k]->text();
    l.split = Split;
    for (int i = 1; i <= 2; ++i) {
        l.KN[i] = KN[i]->text();
        l.KL[i] = KL[i]->text();
        l.KDs[i] = KDs[i]->text();
        l.KW[i] = KW[i]->text();
        l.KR[i] = KR[i]->text();
        l.KDr[i] = KDr[i]->text();
        l.KBelt[i] = KBelt[i]->text();
        l.KSurv[i] = KSurv[i]->text();
    }
    l.StrutN = StrutN->text();
    l.StrutD = StrutD->text();
    l.StrutW = StrutW->text();
    // Both lists are stored by position, not by name, so they mean something only against the same
    // list; ApplyLayout checks their range when they come back.
    l.survPos = SurvPos->currentIndex();
    l.tankIndex = Tank->currentIndex();
    // Source records start at 1 in the window but at 0 in the layout: Src[1] becomes sources[0].
    // ApplyLayout shifts them the other way.
    const int count = std::max(0, n[1]) * std::max(0, n[2]);
    for (int k = 1; k <= count && k < static_cast<int>(Src.size()); ++k)
        l.sources.push_back(Src[static_cast<std::size_t>(k)]);
    return l;
}

// The target is whatever FilePath holds at the moment, so a caller wanting another file must set
// it first. The outcome is returned without any message.
FileOutcome Angles::SaveParams()
{
    return Files::Write(FilePath, ToAnsi(LightLayoutText(CurrentLayout())));
}

void Angles::LoadParams(bool withTankAndWater)
{
    QByteArray bytes;
    const bool read = Files::Read(FilePath, bytes).Done();
    LoadLayout(read, bytes, withTankAndWater);
}

// An unreadable or empty file is logged and leaves the window as it was. Unlike the files picked
// in a dialog, a damaged one is not refused here: ApplyLayout takes what it can from it.
void Angles::LoadLayout(bool wasRead, const QByteArray& bytes, bool withTankAndWater)
{
    if (!wasRead) {
        LogEntry(Caption(), QString(), QStringLiteral("Fichier illisible : ") + FilePath);
        return;
    }
    const LightLayoutRead read = ReadLightLayout(bytes, n[1], n[2]);
    if (read.empty) {
        LogEntry(Caption(), QString(), QStringLiteral("Fichier vide : ") + FilePath);
        return;
    }
    ApplyLayout(read, withTankAndWater);
}

// Puts a layout into the window key by key, then rebuilds the sources and finally the values
// derived from the boxes. Loading is set throughout and handed back as it was found, so a caller
// that was already loading stays so.
void Angles::ApplyLayout(const LightLayoutRead& read, bool withTankAndWater)
{
    if (!read.extentCorrections.isEmpty())
        LogEntry(Caption(), QString(),
                 QStringLiteral("Etendue de rampe corrigée (") + read.extentCorrections +
                     QStringLiteral(") : ") + FilePath);
    if (read.hasIdent)
        Ident->setText(read.ident);
    const bool wasLoading = Loading;
    Loading = true;
    // A copy, because the loop can still discover damage that the reader could not see, such as an
    // overflow position missing from this window's list.
    bool damaged = read.damaged;
    for (const auto& [key, items] : read.keys) {
        // The tank height, the water and, further down, the tank length and width are skipped when
        // a model is applied, so that the keeper's own values stay in those boxes. Key names
        // differ from box names here: KHb fills KH, and KHs fills KY.
        if (key == u"KHb" || key == u"KE") {
            if (withTankAndWater)
                (key == u"KHb" ? KH : KE)->setText(items[0]);
        } else if (key == u"KV") {
            KV->setText(items[0]);
        } else if (key == u"KS") {
            KS->setText(items[0]);
        } else if (key == u"KI") {
            KI->setText(items[0]);
        } else if (key == u"KHs") {
            KY->setText(items[0]);
        } else if (key == u"KA") {
            for (int k = 0; k < 3; ++k)
                KA[k]->setText(items[k]);
        } else if (key == u"Split") {
            // Both boxes are ticked before one is unticked, so that nothing remains of the
            // previous layout: Split 1 leaves direction 1 distributed, 2 leaves direction 2, and 0
            // leaves point sources in both.
            Split = static_cast<int>(Val(items[0]));
            Ponctuelle[1]->setChecked(true);
            Ponctuelle[2]->setChecked(true);
            if (Split == 1)
                Ponctuelle[1]->setChecked(false);
            if (Split == 2)
                Ponctuelle[2]->setChecked(false);
            Switches(1);
            Switches(2);
        } else if (key == u"KN") {
            KN[1]->setText(items[0]);
            KN[2]->setText(items[1]);
            // The grid counts follow the boxes at once, since the number of source records is
            // worked out from n and not from the text.
            n[1] = SourcesAlong(V(KN[1]));
            n[2] = SourcesAlong(V(KN[2]));
        } else if (key == u"KL") {
            if (withTankAndWater) {
                KL[1]->setText(items[0]);
                KL[2]->setText(items[1]);
            }
        } else if (key == u"Strut") {
            StrutN->setText(items[0]);
            StrutD->setText(items[1]);
            StrutW->setText(items[2]);
        } else if (key == u"KSurv") {
            KSurv[1]->setText(items[0]);
            KSurv[2]->setText(items[1]);
            const int pos = static_cast<int>(Val(items[2]));
            // An index outside the list cannot be selected. The break leaves the whole loop, so
            // the keys after this one are not applied either.
            if (pos < -1 || pos >= SurvPos->count()) {
                damaged = true;
                break;
            }
            SurvPos->setCurrentIndex(pos);
        } else if (key == u"TankIndex") {
            // Only noted here; the list itself is set at the end, once the index has been checked
            // against its length.
            G_TankIndex = static_cast<int>(Val(items[0]));
        } else {
            // The last case takes any key not named above as the belt, so this relies on the
            // reader passing on known keys only, each with its full number of items.
            std::array<QLineEdit*, 3>* boxes = key == u"KDs"   ? &KDs
                                               : key == u"KW"  ? &KW
                                               : key == u"KR"  ? &KR
                                               : key == u"KDr" ? &KDr
                                                               : &KBelt;
            (*boxes)[1]->setText(items[0]);
            (*boxes)[2]->setText(items[1]);
        }
    }
    // The source records must be rebuilt for the new counts before they can be filled. The file's
    // own sources go in afterwards, shifted by one and bounded on both sides; for a damaged file
    // the fresh ones are kept.
    if (read.gridReset || damaged) {
        n[1] = SourcesAlong(V(KN[1]));
        n[2] = SourcesAlong(V(KN[2]));
        LayOut();
        InitSources(true);
        if (!damaged)
            for (std::size_t k = 0; k < read.sources.size() && k + 1 < Src.size(); ++k)
                Src[k + 1] = read.sources[k];
    }
    // Reading stops here for a damaged file: the tank selection and the Adjust buttons below are
    // not brought up to date, and only the log tells of it.
    if (damaged) {
        LogEntry(Caption(), QString(), QStringLiteral("Fichier endommagé, lu en partie : ") + FilePath);
        Loading = wasLoading;
        return;
    }
    // Thicknesses are typed in cm and kept in mm: 0.8 becomes 8.
    WaterMm = static_cast<float>(V(KE) * 10);
    GlassMm = static_cast<float>(V(KV) * 10);
    SandMm = static_cast<float>(V(KS) * 10);
    // A tank the list no longer holds counts as no catalogue tank; the layout's sources stay.
    if (G_TankIndex < 0 || G_TankIndex >= Tank->count())
        G_TankIndex = 0;
    Tank->setCurrentIndex(G_TankIndex);
    // The distance between ramps has a meaning only from two ramps up, the same condition that
    // Adjust_Click tests.
    for (int i = 1; i <= 2; ++i)
        Adjust[i]->setEnabled(V(KR[i]) > 1);
    Loading = wasLoading;
}

// The keeper may pick any file of "MyFiles": it is read and checked whole before anything of the
// window changes, so that a wrong pick costs nothing but a message.
bool Angles::ReadChosenLayout(const QString& path, bool model, LightLayoutRead& read)
{
    QByteArray bytes;
    const FileOutcome outcome = Files::Read(path, bytes);
    const bool opened = outcome.Done();
    // True here means the keeper has already been told that the folder is out of reach, so neither
    // the log line nor a second message follows.
    if (!opened && ToldShareAway(PathText::AbsoluteFolderOf(path), Caption(), outcome.Away()))
        return false;
    // The result is overwritten even when the file is then refused, so callers must use it only
    // after a true return.
    read = opened ? ReadLightLayout(bytes, n[1], n[2]) : LightLayoutRead{};
    if (opened && Fits(read, SurvPos->count()))
        return true;
    // The log gets the path and the reason for the damage; the keeper gets a shorter message,
    // worded for a model or for a layout of their own.
    LogEntry(Caption(), QString(),
             (opened ? QStringLiteral("Fichier refusé : ") : QStringLiteral("Fichier illisible : ")) + path +
                 (read.damage.isEmpty() ? QString() : QStringLiteral(" (") + read.damage + u')'));
    if (model)
        MsgBoxLogged(QStringLiteral("Modèle illisible : ") + PathText::FileName(path), vbExclamation,
                     Caption());
    else
        MsgBoxLogged(opened ? FileInvalidText(path, QStringLiteral("une répartition d'éclairage complète"))
                            : FileNotReadText(path),
                     vbExclamation, Caption());
    return false;
}

void Angles::Open_Click()
{
    const QString folder = UserFilesFolder();
    if (!SavedFilesOrTell(folder, Caption()))
        return;
    const QString chosen = LayoutDialog(this, folder + u'/');
    if (chosen.isEmpty())
        return;
    LightLayoutRead read;
    if (!ReadChosenLayout(chosen, false, read))
        return;
    // Set only once the file has been accepted, so a refused pick leaves the path alone. It stays
    // on the chosen file afterwards, whereas saving and using a model put the former path back.
    FilePath = chosen;
    // Manual mode is chosen before the layout is applied: automatic mode resets Split and the
    // point-source boxes, and the file's values must have the last word.
    if (!Mode[0]->isChecked()) {
        Mode[0]->setChecked(true);
        Mode[0]->setFocus();
    }
    ApplyLayout(read, true);
    // ApplyLayout restores Loading to what it found; it is cleared outright here so that the
    // recompute starts with the load over.
    Loading = false;
    CalculNecessaire();
}

void Angles::Save_Click()
{
    // The identity is proposed as the name; after a model download it is "<maker>/<model>.par", whose
    // "/" would send the dialog to a folder that does not exist, and from there to the folder the
    // program was started in.
    SaveFileRequest ask;
    ask.owner = this;
    ask.title = QStringLiteral("Select File");
    ask.filter = LayoutFilter;
    ask.suffix = QStringLiteral("par");
    ask.caption = Caption();
    const QString chosen =
        AskSaveFileIn(UserFilesFolder(), FileNameFrom(Ident->text()), ask);
    if (chosen.isEmpty())
        return;
    // SaveParams writes to FilePath, so the path is lent to it for this one call. It is put back
    // before the outcome is looked at, and a failed save therefore leaves the window on its former
    // file too.
    const QString kept = FilePath;
    FilePath = chosen;
    const FileOutcome written = SaveParams();
    FilePath = kept;
    if (!written.Done())
        TellNotSaved(chosen, written, Caption());
}

// A model supplies the lighting for the tank already in the window, hence the false passed to
// ApplyLayout. It goes through the same check before any change as a layout opened from the
// keeper's files.
void Angles::TemplateUse_Click()
{
    const QString chosen = LayoutDialog(this, G_DataPath + QStringLiteral("/Templates/"));
    if (chosen.isEmpty())
        return;
    LightLayoutRead read;
    if (!ReadChosenLayout(chosen, true, read))
        return;
    if (!Mode[0]->isChecked()) {
        Mode[0]->setChecked(true);
        Mode[0]->setFocus();
    }
    const QString kept = FilePath;
    FilePath = chosen; // what the log names
    ApplyLayout(read, false);
    FilePath = kept;
    Loading = false;
    CalculNecessaire();
}
