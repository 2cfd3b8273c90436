#include "shell/launcher/UserIdentifier.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Settings.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/PathText.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolTable.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
bool g_settingsUnreadAtStart = false;

QString SettingsUnreadText(const SettingsUnread& unread)
{
    QString text = QStringLiteral("Le fichier de vos réglages\n") + PathText::Native(unread.file) +
                   QStringLiteral("\nn'a pas pu être lu : ") + SettingsTroubleCause(unread) +
                   QStringLiteral(".\n\n");
    // What could be read of a damaged file may have given the identifier back: the session goes on
    // under it, only the file is left alone.
    const bool identified = IsValidUserID(G_UserID);
    if (identified)
        text += QStringLiteral("Votre identifiant « ") + G_UserID +
                QStringLiteral(" » a pu en être lu. Le logiciel ne modifie pas ce fichier tant qu'il ne peut "
                               "pas être lu en entier : ce que vous y changeriez pendant cette session n'y "
                               "sera pas enregistré.\n\n");
    else
        text +=
            QStringLiteral("Votre identifiant y est enregistré : le logiciel ne vous en propose pas d'autre "
                           "et ne modifie pas ce fichier. Tant qu'il ne peut pas être lu, rien n'est envoyé "
                           "au serveur sous un identifiant : les statistiques d'utilisation et le journal "
                           "restent sur cet ordinateur jusqu'à une prochaine session.\n\n");
    // A damaged file is the keeper's to mend: the box says where and how.
    if (unread.trouble == SettingsTrouble::Damaged)
        text += (unread.line > 0 ? QStringLiteral("Ouvrez ce fichier dans un éditeur de texte et corrigez ou "
                                                  "supprimez sa ligne %1")
                                       .arg(unread.line)
                                 : QStringLiteral("Ouvrez ce fichier dans un éditeur de texte et corrigez-le")) +
                QStringLiteral(" (un réglage s'écrit « Nom=valeur », une remarque commence par « # »), "
                               "puis choisissez « Réessayer ».\n\n");
    const QString again =
        unread.trouble == SettingsTrouble::Damaged
            ? QStringLiteral("« Réessayer » lit de nouveau le fichier une fois corrigé")
        : unread.trouble == SettingsTrouble::Away || unread.trouble == SettingsTrouble::Gone
            ? QStringLiteral("« Réessayer » lit de nouveau le fichier (un partage qui se réveille)")
            : QStringLiteral("« Réessayer » lit de nouveau le fichier");
    const QString go = identified ? QStringLiteral("« Continuer » ouvre le logiciel avec ce qui a pu en être lu, "
                                                   "sans modifier le fichier")
                                  : QStringLiteral("« Continuer » ouvre le logiciel sans vos réglages");
    return text + again + QStringLiteral(", ") + go + QStringLiteral(", « Quitter » l'arrête.");
}
} // namespace

bool TellSettingsUnread(const QString& caption)
{
    g_settingsUnreadAtStart = false;
    for (;;) {
        const SettingsUnread unread = SettingsReadTrouble();
        if (unread.trouble == SettingsTrouble::None)
            return true;
        const int answer =
            MsgBoxExAnswered(vbExclamation, caption, SettingsUnreadText(unread), QStringLiteral("Réessayer"),
                             QStringLiteral("Continuer"), QStringLiteral("Quitter"));
        if (answer == 1) {
            AskSettingsAgainNow();
            G_UserID = GetKeyDataValue(QStringLiteral("UserID"));
            continue;
        }
        if (answer == 3)
            return false;
        g_settingsUnreadAtStart = true;
        LogEntry(QStringLiteral("Réglages"), QString(),
                 PathText::Native(unread.file) +
                     QStringLiteral(" illisible : la session continue sans lui, rien n'est envoyé au serveur "
                                    "sous un identifiant qui n'a pas été choisi."));
        return true;
    }
}

bool SettingsUnreadAtStart()
{
    return g_settingsUnreadAtStart;
}

bool KeeperIdentified()
{
    if (!g_settingsUnreadAtStart || IsValidUserID(G_UserID))
        return true;
    // The settings may answer now (the share woke up, the file was mended): the keeper's own identifier
    // is taken back from them.
    const QString stored = GetKeyDataValue(QStringLiteral("UserID"));
    if (SettingsReadTrouble().trouble != SettingsTrouble::None)
        return false;
    g_settingsUnreadAtStart = false;
    if (!IsValidUserID(stored))
        return false;
    G_UserID = stored;
    SetLauncherUserName(stored);
    LogEntry(QStringLiteral("Réglages"), QString(),
             QStringLiteral("Réglages lus de nouveau : identifiant ") + stored);
    return true;
}

QString GeneratedUserID()
{
    static const char* kChars = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString id = QStringLiteral("recif-");
    for (int k = 0; k < 8; ++k)
        id += QLatin1Char(kChars[QRandomGenerator::system()->bounded(36)]);
    return id;
}

UserIdentifier::UserIdentifier(const QString& proposed, bool firstStart, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UserIdentifier"));
    setWindowTitle(QStringLiteral("Identifiant"));
    auto* column = new QVBoxLayout(this);
    // An identifier kept from an earlier version, or edited by hand, that breaks the rule is named,
    // as plain text and cut, so that the keeper knows why the box came back.
    QString opening;
    if (firstStart && !G_UserID.trimmed().isEmpty() && !IsValidUserID(G_UserID)) {
        opening = QStringLiteral("Votre identifiant « ") + ShownUserID(G_UserID) +
                  QStringLiteral(" » ne peut pas nommer vos fichiers sur le serveur.\n\n");
    } else if (firstStart) {
        opening = QStringLiteral("Bienvenue !\n\n");
    }
    Prompt = new QLabel(
        opening +
            QStringLiteral("Choisissez un nom court qui vous identifie : vos carnets et vos historiques "
                           "sont enregistrés sous ce nom sur le serveur, à l'écart de ceux des autres "
                           "utilisateurs.\n\nLettres sans accent, chiffres, « - » et « _ » seulement."),
        this);
    Prompt->setTextFormat(Qt::PlainText);
    Prompt->setWordWrap(true);
    column->addWidget(Prompt);
    Name = new QLineEdit(proposed, this);
    Name->setMaxLength(kUserIDMaxLength);
    Name->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9_-]*")), Name));
    column->addWidget(Name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // An empty name is no identifier: OK waits for one.
    auto check = [this, buttons] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!Name->text().isEmpty());
    };
    connect(Name, &QLineEdit::textChanged, this, check);
    check();
}

bool AskUserID(QWidget* parent, bool firstStart)
{
    // A stored identifier that breaks the rule is proposed in its cleaned form.
    // With the settings unread, the keeper's own identifier is in them: none is made up in its place,
    // the keeper types it.
    const QString current = CleanUserID(G_UserID);
    const QString proposed = !current.isEmpty()        ? current
                             : g_settingsUnreadAtStart ? QString()
                                                       : GeneratedUserID();
    UserIdentifier dialog(proposed, firstStart, parent);
    DialogCall call;
    call.kind = DialogKind::Modal;
    call.name = QStringLiteral("UserIdentifier");
    call.title = dialog.windowTitle();
    call.text = dialog.Name->text();
    call.window = &dialog;
    const QVariant answer = RunDialog(call, [&]() -> QVariant { return dialog.exec(); });
    QString chosen = CleanUserID(dialog.Name->text());
    const bool accepted = answer.toInt() == QDialog::Accepted && !chosen.isEmpty();
    if (!accepted) {
        // The first start never ends without an identifier: the one proposed is kept.
        if (!firstStart)
            return false;
        chosen = CleanUserID(call.text);
    }
    if (chosen == G_UserID)
        return false;
    // Settings that could not be read are not written over: the identifier holds for this session,
    // and the keeper is told that it was not stored.
    if (!SetKeyDataValue(QStringLiteral("UserID"), chosen)) {
        const SettingsUnread unread = SettingsReadTrouble();
        if (unread.trouble != SettingsTrouble::None)
            MsgBoxLogged(
                QStringLiteral("Votre identifiant « ") + chosen +
                    QStringLiteral(" » vaut pour cette session, mais il n'a pas pu être enregistré : "
                                   "le fichier de vos réglages\n") +
                    PathText::Native(unread.file) + QStringLiteral("\nn'a pas pu être lu (") +
                    SettingsTroubleCause(unread) + QStringLiteral(")."),
                vbExclamation, LauncherCaption());
    }
    LogEntry(QStringLiteral("Identifiant"), QString(),
             (G_UserID.isEmpty()
                  ? QStringLiteral("Identifiant choisi : ")
                  : QStringLiteral("Identifiant ") + G_UserID + QStringLiteral(" remplacé par ")) +
                 chosen);
    G_UserID = chosen;
    SetLauncherUserName(chosen);
    return true;
}
