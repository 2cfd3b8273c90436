/*
 * Two modal forms let the user report an item to the server: a tank with its sizes, or a pump or
 * ramp that is new or obsolete. For either, a Show function builds the dialog, runs its Form_Load
 * and then shows it. That order matters, because the title set by Form_Load serves as caption for
 * every later box. A click on the send button checks the required fields, builds a subject and a
 * message, passes both to SendReportMessage as one HTTP GET, and lets Outcome tell the result and
 * decide whether the form closes. The globals G_UserID and G_NewObsKind feed the texts.
 */
#include "shell/tool/ReportDialogs.h"

#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/core/Settings.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/net/Transfers.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The leading number of a refused text as a whole number, "," read as the decimal point: halves to the
// even neighbour, "" for 0 and for what a 16-bit box cannot hold, a number beyond the double range
// included (the user types it again rather than reading a wrong size).
QString WholeNumberText(const QString& text)
{
    const double v = TypedNumber(text);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too. The
    // range is tested before CLng so that no huge value reaches the conversion. The half at each
    // end is settled after rounding: -32768.5 becomes -32768 and is kept, while 32767.5 becomes
    // 32768 and is refused by the next test.
    if (!(v >= -32768.5 && v <= 32767.5))
        return {};
    const long long whole = CLng(v);
    if (whole == 0 || whole < -32768 || whole > 32767)
        return {};
    return QString::number(whole);
}

// Leaves a group of radio buttons with none chosen, so that the user has to make a choice. Null
// entries are skipped.
void ClearOptions(QRadioButton* const* buttons, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!buttons[i])
            continue;
        // Qt ignores setChecked(false) on the checked button of an exclusive group, so exclusivity
        // is lifted for the change and put back afterwards.
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(false);
        buttons[i]->setAutoExclusive(true);
    }
}

QString Caption(const QString& designCaption)
{
    return designCaption + QStringLiteral(" - ") + LauncherCaption();
}

// The common outcome: "Sent" asks whether to send another (Non closes), anything else is shown.
void Outcome(QDialog* dialog, bool sent, const QString& reply, const QString& subject)
{
    // The dialog's own title is reused, so the box carries the caption that Form_Load gave the
    // form.
    const QString caption = dialog->windowTitle();
    if (sent) {
        const int answer = MsgBoxEx(32, caption,
                                    QStringLiteral("Votre signalement[B]") + subject +
                                        QStringLiteral("[/B]a bien été envoyé.") + kCrLf +
                                        QStringLiteral("Voulez-vous en envoyer un autre ."),
                                    QStringLiteral("Oui"), QStringLiteral("Non"));
        // 2 is the second button, "Non". With any other answer the form stays open with its fields
        // as typed, ready to be altered for the next report. A failed sending leaves it open as
        // well, so nothing has to be typed again.
        if (answer == 2)
            dialog->accept();
        return;
    }
    MsgBoxLogged(QStringLiteral("Erreur lors de l'envoi du formulaire") + kCrLf + reply, 48, caption);
}

// The parent owns the box, so nothing here deletes it. The object name makes it findable among the
// parent's children.
QLineEdit* Box(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

void ShowModal(QDialog& dialog, const QString& name)
{
    // The title is copied here, so it must be final before this call. The lambda holds the dialog
    // by reference, and the dialog lives on the caller's stack.
    DialogCall call;
    call.kind = DialogKind::Modal;
    call.name = name;
    call.title = dialog.windowTitle();
    call.window = &dialog;
    RunDialog(call, [&]() -> QVariant { return dialog.exec(); });
}

} // namespace

bool SendReportMessage(const QString& message, const QString& subject, QString* reply)
{
    // Both texts are encoded because they hold free typing: a raw "&" or "#" in a brand would end
    // the parameter early.
    const QString answer =
        HttpGet(ServerRoot() + QStringLiteral("/VIZOvevaZer.php?Message=") + URLEncode(message, false) +
                QStringLiteral("&Subject=") + URLEncode(subject, false));
    // The answer is handed back whether or not the sending worked, since Outcome shows it after a
    // failure.
    if (reply)
        *reply = answer;
    // Only an answer that begins with "Sent", in that exact case, counts as success. An empty
    // answer is therefore a failure.
    return answer.startsWith(QStringLiteral("Sent"));
}

NewTank::NewTank(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewTank"));
    setWindowTitle(QStringLiteral("NewTank"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Title = new QLabel(QStringLiteral("Signaler un dudidure commercial absent de la DB"), this);
    QFont bold = Title->font();
    bold.setBold(true);
    Title->setFont(bold);
    layout->addWidget(Title);

    auto* form = new QFormLayout;
    Brand = Box(this, QStringLiteral("Brand"));
    Model = Box(this, QStringLiteral("Model"));
    Lo = Box(this, QStringLiteral("Lo"));
    La = Box(this, QStringLiteral("La"));
    H = Box(this, QStringLiteral("H"));
    E = Box(this, QStringLiteral("E"));
    form->addRow(QStringLiteral("Marque"), Brand);
    form->addRow(QStringLiteral("Modèle"), Model);
    form->addRow(QStringLiteral("Longueur"), Lo);
    form->addRow(QStringLiteral("Largeur"), La);
    form->addRow(QStringLiteral("Hauteur"), H);
    form->addRow(QStringLiteral("Epaisseur du verre"), E);
    layout->addLayout(form);

    auto* overflow = new QGroupBox(QStringLiteral("Dimensions de la surverse"), this);
    auto* overflowForm = new QFormLayout(overflow);
    SLo = Box(overflow, QStringLiteral("SLo"));
    Sla = Box(overflow, QStringLiteral("Sla"));
    overflowForm->addRow(QStringLiteral("Dans le sens de la longueur du bac"), SLo);
    overflowForm->addRow(QStringLiteral("Dans le sens de la largeur du bac"), Sla);
    auto* positions = new QHBoxLayout;
    positions->addWidget(new QLabel(QStringLiteral("Position"), overflow));
    const QString names[3] = {QStringLiteral("Centre"), QStringLiteral("Gauche"), QStringLiteral("Droite")};
    // The three buttons share the group box as parent, which is what makes Qt treat them as one
    // exclusive choice. Message() names the positions in this same order, so both lists must
    // change together.
    for (int i = 0; i < 3; ++i) {
        Pos[i] = new QRadioButton(names[i], overflow);
        positions->addWidget(Pos[i]);
    }
    overflowForm->addRow(positions);
    layout->addWidget(overflow);

    auto* belt = new QGroupBox(QStringLiteral("Largeur de la ceinture"), this);
    auto* beltForm = new QFormLayout(belt);
    CLo = Box(belt, QStringLiteral("CLo"));
    CLa = Box(belt, QStringLiteral("CLa"));
    beltForm->addRow(QStringLiteral("Dans le sens de la longueur du bac"), CLo);
    beltForm->addRow(QStringLiteral("Dans le sens de la largeur du bac"), CLa);
    layout->addWidget(belt);

    Command = new QPushButton(QStringLiteral("Envoyer"), this);
    // Without this, Enter pressed in a field would trigger the button and send the form half
    // filled.
    Command->setAutoDefault(false);
    layout->addWidget(Command, 0, Qt::AlignHCenter);

    // Its refusals wait for the keeper's pause, as a tool's do.
    Typing::Watch(this);
    // The index caught by each connection picks the box in Sizes() and the label in Size_Change,
    // so the order of Sizes() must match that of the labels.
    const auto sizes = Sizes();
    for (int i = 0; i < int(sizes.size()); ++i)
        connect(sizes[i], &QLineEdit::textChanged, this, [this, i] { Size_Change(i); });
    connect(Command, &QPushButton::clicked, this, [this] { Command_Click(); });
}

void NewTank::Form_Load()
{
    setWindowTitle(Caption(QStringLiteral("NewTank")));
    ClearOptions(Pos.data(), 3);
}

// Checks a size box at each change of its text. A text that is not a number is reported, then
// replaced by its leading number made whole, or by nothing: "12a" becomes "12", and "1,5x" becomes
// "2".
void NewTank::Size_Change(int index)
{
    static const QString labels[8] = {
        QStringLiteral("La longueur"),
        QStringLiteral("La largeur"),
        QStringLiteral("La hauteur"),
        QStringLiteral("L'épaisseur du verre"),
        QStringLiteral("La longueur de la surverse"),
        QStringLiteral("La largeur de la surverse"),
        QStringLiteral("La longueur de la ceinture"),
        QStringLiteral("La largeur de la ceinture"),
    };
    // This is the change raised by the rewrite below, not by typing. It is let through once,
    // without a second check.
    if (Busy) {
        Busy = false;
        return;
    }
    QLineEdit* box = Sizes()[index];
    const QString old = box->text();
    // A French keeper's "," is the decimal point: "1,5" is a size as "1.5" is, and stays as typed.
    QString checked = old;
    checked.replace(u',', u'.');
    if (IsNumericText(checked))
        return;
    MsgBoxLogged(labels[index] + QStringLiteral(" doit être numérique"), 48, windowTitle());
    // setText raises textChanged before it returns, so the flag has to be set first.
    Busy = true;
    box->setText(WholeNumberText(old));
    // A rewrite to the same text raises no change: the flag must not wait for an unrelated one.
    Busy = false;
}

void NewTank::Command_Click()
{
    const QString caption = windowTitle();
    const QString emptyNote =
        kCrLf +
        QStringLiteral("Pour les bacs sans marque vous pouvez utiliser les fonctions du menu «fichiers» :") +
        kCrLf + QStringLiteral("- «enregistrer» permet de sauver la configuration actuelle;") + kCrLf +
        QStringLiteral("- «ouvrir» permet de recharger une configuration enregistrée.");
    // The overflow and belt sizes are not listed, so they may stay empty and are sent that way.
    const std::pair<QLineEdit*, QString> required[] = {
        {Brand, QStringLiteral("Vous devez indiquer une marque.") + emptyNote},
        {Model, QStringLiteral("Vous devez indiquer un modèle.") + emptyNote},
        {E, QStringLiteral("Vous devez indiquer l'épaisseur du verre")},
        {H, QStringLiteral("Vous devez indiquer la hauteur")},
        {La, QStringLiteral("Vous devez indiquer la largeur")},
        {Lo, QStringLiteral("Vous devez indiquer la longueur")},
    };
    bool complete = true;
    // The loop does not stop at the first gap: each missing field gets its own box, so an empty
    // form shows six in a row before the click is abandoned.
    for (const auto& [box, message] : required) {
        if (box->text().isEmpty()) {
            MsgBoxLogged(message, 48, caption);
            complete = false;
        }
    }
    if (!complete)
        return;
    // Built once, so the subject shown in the outcome is the very one that was sent.
    const QString subject = Subject();
    QString reply;
    const bool sent = SendReportMessage(Message(), subject, &reply);
    Outcome(this, sent, reply, subject);
}

QString NewTank::Subject() const
{
    return QStringLiteral("Nouvel dudidure commercial : ") + Brand->text() + QStringLiteral(" / ") +
           Model->text() + QStringLiteral(" (") + G_UserID + QStringLiteral(")");
}

QString NewTank::Message() const
{
    // Stays empty when no position is chosen, and the message then carries "Surverse " with
    // nothing after it.
    QString position;
    const QString names[3] = {QStringLiteral("Centre"), QStringLiteral("Gauche"), QStringLiteral("Droite")};
    for (int i = 0; i < 3; ++i)
        if (Pos[i]->isChecked())
            position = names[i];
    return QStringLiteral("Longueur=") + Lo->text() + QStringLiteral("<br>Largeur=") + La->text() +
           QStringLiteral("<br>Hauteur=") + H->text() + QStringLiteral("<br>Verre=") + E->text() +
           QStringLiteral("<br>Surverse ") + position + QStringLiteral("<br>Longueur=") + SLo->text() +
           QStringLiteral("<br>Largeur=") + Sla->text() +
           QStringLiteral("<br>Largeur ceinture<br>en longueur=") + CLo->text() +
           QStringLiteral("<br>en largeur=") + CLa->text();
}

NewObs::NewObs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewObs"));
    setWindowTitle(QStringLiteral("NewObs"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Title = new QLabel(QStringLiteral("Signaler une pompe obsolète ou absente de la DB"), this);
    QFont bold = Title->font();
    bold.setBold(true);
    Title->setFont(bold);
    layout->addWidget(Title);
    auto* choices = new QHBoxLayout;
    // The choices are kept from index 1, hence the &Choice[1] with a count of 2 in Form_Load.
    Choice[1] = new QRadioButton(QStringLiteral("Nouveau"), this);
    Choice[2] = new QRadioButton(QStringLiteral("Obsolète"), this);
    choices->addWidget(Choice[1]);
    choices->addWidget(Choice[2]);
    layout->addLayout(choices);
    auto* form = new QFormLayout;
    Brand = Box(this, QStringLiteral("Brand"));
    Model = Box(this, QStringLiteral("Model"));
    form->addRow(QStringLiteral("Marque"), Brand);
    form->addRow(QStringLiteral("Modèle"), Model);
    layout->addLayout(form);
    Command = new QPushButton(QStringLiteral("Envoyer"), this);
    Command->setAutoDefault(false);
    layout->addWidget(Command, 0, Qt::AlignHCenter);
    connect(Command, &QPushButton::clicked, this, [this] { Command_Click(); });
}

void NewObs::Form_Load()
{
    setWindowTitle(Caption(QStringLiteral("NewObs")));
    QString heading = QStringLiteral("Signaler une pompe obsolète ou absente de la DB");
    // Any kind other than "R" keeps the pump wording, here as in Subject().
    if (G_NewObsKind == QStringLiteral("R"))
        heading.replace(QStringLiteral("pompe"), QStringLiteral("rampe"));
    Title->setText(heading);
    ClearOptions(&Choice[1], 2);
}

// Gives for example "Nouvelle Pompe : brand / model (user)" or "Rampe Obsolète : brand / model
// (user)". It is empty when neither choice is made, a case Command_Click stops before asking for
// it.
QString NewObs::Subject() const
{
    const QString kind =
        G_NewObsKind == QStringLiteral("R") ? QStringLiteral("Rampe") : QStringLiteral("Pompe");
    QString start;
    if (Choice[1]->isChecked())
        start = QStringLiteral("Nouvelle ") + kind;
    else if (Choice[2]->isChecked())
        start = kind + QStringLiteral(" Obsolète");
    else
        return {};
    return start + QStringLiteral(" : ") + Brand->text() + QStringLiteral(" / ") + Model->text() +
           QStringLiteral(" (") + G_UserID + QStringLiteral(")");
}

void NewObs::Command_Click()
{
    const QString caption = windowTitle();
    bool complete = true;
    if (!Choice[1]->isChecked() && !Choice[2]->isChecked()) {
        MsgBoxLogged(QStringLiteral("Vous devez choisir entre Nouveau et Obsolète"), 48, caption);
        complete = false;
    }
    if (Brand->text().isEmpty()) {
        MsgBoxLogged(QStringLiteral("Vous devez indiquer une marque"), 48, caption);
        complete = false;
    }
    if (Model->text().isEmpty()) {
        MsgBoxLogged(QStringLiteral("Vous devez indiquer un modèle"), 48, caption);
        complete = false;
    }
    if (!complete)
        return;
    const QString subject = Subject();
    QString reply;
    // The window title serves as the message body. The kind, brand, model and user travel in the
    // subject alone.
    const bool sent = SendReportMessage(caption, subject, &reply);
    Outcome(this, sent, reply, subject);
}

// A new dialog is built at each call and destroyed on return, so nothing typed carries over to the
// next report.
void ShowNewTank(QWidget* parent)
{
    NewTank dialog(parent);
    dialog.Form_Load();
    ShowModal(dialog, QStringLiteral("NewTank"));
}

// G_NewObsKind must be set before this call. It is read for the heading and again when the subject
// is built, so it must not change while the dialog is open.
void ShowNewObs(QWidget* parent)
{
    NewObs dialog(parent);
    dialog.Form_Load();
    ShowModal(dialog, QStringLiteral("NewObs"));
}
