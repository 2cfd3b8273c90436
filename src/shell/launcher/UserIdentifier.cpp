#include "shell/launcher/UserIdentifier.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Settings.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolTable.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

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
    const QString current = CleanUserID(G_UserID);
    UserIdentifier dialog(current.isEmpty() ? GeneratedUserID() : current, firstStart, parent);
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
    SetKeyDataValue(QStringLiteral("UserID"), chosen);
    LogEntry(QStringLiteral("Identifiant"), QString(),
             (G_UserID.isEmpty()
                  ? QStringLiteral("Identifiant choisi : ")
                  : QStringLiteral("Identifiant ") + G_UserID + QStringLiteral(" remplacé par ")) +
                 chosen);
    G_UserID = chosen;
    SetLauncherUserName(chosen);
    return true;
}
