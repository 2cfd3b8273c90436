#include "shell/errors/Capture.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/RunError.h"
#include "shell/core/ServerNames.h"
#include "shell/core/Settings.h"
#include "shell/dialogs/BusyPointer.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/errors/ErrorReport.h"
#include "shell/errors/ReportedWindow.h"
#include "shell/errors/WindowPicture.h"
#include "shell/files/Door.h"
#include "shell/net/Transfers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QWidget>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

void ShelterBody(QWidget* window)
{
    const QString caption = window->windowTitle();
    G_TimeStamp = ShellNow().toString(QStringLiteral("yyMMddHHmmss"));
    const QString picture = ShelterPictureName(G_TimeStamp);
    const QString serverName = QStringLiteral("Shelter/") + picture;
    const QString webAddress = ShelterWebAddress(picture);

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    const int answer = MsgBoxEx(
        32, caption,
        QStringLiteral(
            "Si vous voulez héberger la fenêtre du logiciel pour la montrer sur un forum cliquez sur "
            "Forum;\npour obtenir seulement l'URL de l'image par exemple pour la joindre à un mail "
            "cliquez sur URL;\nsi vous ne voulez pas héberger l'image cliquez sur Annuler"),
        QStringLiteral("Forum"), QStringLiteral("URL"), QStringLiteral("Annuler"));
    int anchor = 0;
    if (auto* reported = dynamic_cast<ReportedWindow*>(window))
        anchor = reported->HelpAnchor();
    else
        anchor = window->property("HelpContextID").toInt();
    // Only "Forum" and "URL" publish: "Annuler", Escape and the close box leave the window unpublished.
    if (answer != 1 && answer != 2)
        return;
    // The local copy goes first into "MyFiles": on a share away, nothing is hosted and the clipboard
    // stays empty, with no report of an error the keeper did not make.
    const QString folder = UserFilesFolder();
    if (!FolderAnswersOrTell(folder, caption))
        return;
    clipboard->setText(answer == 1 ? ShelterForumPost(picture, anchor) : webAddress);

    // A share that answered the look from its cache may hold what follows: made, written and read
    // back in a helper, within the bound, and told as away when it does not answer.
    if (const FileOutcome made = Files::MakeFolder(folder); !made.Done()) {
        clipboard->clear();
        if (ToldShareAway(folder, caption, made.Away()))
            return;
        RaiseError(RunErrors::PathNotFound, QStringLiteral("Path not found"));
    }
    BusyPointer busy(Qt::BusyCursor);
    const QImage whole = CaptureForm(window);
    // The picture's sides are the content's own (a window shown in a scroll area gives its whole
    // page, wider than the window when the area scrolls sideways): no border to take off.
    const QImage kept = whole.copy(ShelterRect(whole.width(), whole.height(), whole.width()));
    const QString local = folder + u'/' + picture;
    G_ParFile = local; // the file a refusal names
    if (const FileOutcome saved = SaveCaptureJpeg(kept, local); !saved.Done()) {
        clipboard->clear();
        if (ToldShareAway(folder, caption, saved.ShareAway()))
            return;
        RaiseError(75, QStringLiteral("Path/File access error"));
    }
    QCoreApplication::processEvents();

    if (UploadFile(local, serverName)) {
        MsgBoxLogged(QStringLiteral("La fenêtre a été sauvée sur") + kCrLf + webAddress + kCrLf +
                         QStringLiteral("Le presse-papier contient ce lien."),
                     64, caption);
    } else {
        MsgBoxLogged(QStringLiteral("Impossible d'héberger la fenêtre ") + kCrLf + G_UploadResult, 48,
                     caption);
        clipboard->clear();
    }
}

} // namespace

QRect ShelterRect(int outerWidth, int outerHeight, int innerWidth)
{
    const int twice = qMax(0, outerWidth - innerWidth);
    int border = twice / 2;
    // A half pixel goes to the even neighbour.
    if (twice % 2 == 1 && border % 2 == 1)
        ++border;
    return QRect(border, 0, qMax(0, outerWidth - 2 * border), qMax(0, outerHeight - border));
}

QString ShelterPictureName(const QString& timeStamp)
{
    return ServerNames::Hosted(G_UserID, timeStamp);
}

QString ShelterWebAddress(const QString& pictureName)
{
    return ServerRoot() + QStringLiteral("/Dudidure/PLVN/Shelter/") + pictureName;
}

QString ShelterForumPost(const QString& pictureName, int helpContextId)
{
    return QStringLiteral("[url=") + ServerRoot() + QStringLiteral("/Dudidure/PLVN/PLVN.php#") +
           QString::number(helpContextId) + QStringLiteral("][img]") + ShelterWebAddress(pictureName) +
           QStringLiteral("[/img][/url]");
}

void Shelter(QWidget* window)
{
    if (!window)
        return;
    window = window->window();
    const QString location = QStringLiteral("Shelter dans ScreenCapture");
    try {
        ShelterBody(window);
    } catch (const RunError& e) {
        ReportError(window, location, e.number, e.description, e.line);
    } catch (const std::exception& e) {
        ReportError(window, location, 5, QString::fromUtf8(e.what()));
    }
}
