/*
 * Turns what the file work found (a LinkEnd, an error number, the names of helpers) into French
 * text for the keeper, from the arguments alone: nothing here touches a disk or keeps state.
 * LinkLeadsNowhereText wraps the clause that LinkEndClause makes, and ReadFailureCause sets the
 * word of NotRegularKindText inside its own. The shapes differ: a read's cause is the end of a
 * sentence and always has words, a write's cause is a whole sentence and its remedy a clause, and
 * both of these may be empty.
 */
#include "FileSentences.h"

#include "MountTable.h"

#include <QDir>

#include <cerrno>

// Two names give "Les programmes d'aide a et b sont introuvables"; a third only adds another " et
// ". value(0), unlike an index, gives an empty string for an empty list, so a call without names
// still makes a sentence and reads nothing out of range.
QString MissingHelpersText(const QStringList& missing, const QString& helperFolder)
{
    const QString folder = QDir::toNativeSeparators(helperFolder);
    return (missing.size() > 1 ? QStringLiteral("Les programmes d'aide ") + missing.join(QStringLiteral(" et ")) +
                                     QStringLiteral(" sont introuvables")
                               : QStringLiteral("Le programme d'aide ") + missing.value(0) +
                                     QStringLiteral(" est introuvable")) +
           QStringLiteral(" à côté du logiciel (dans ") + folder +
           QStringLiteral(") : le logiciel lit et écrit lui-même les dossiers d'un disque ou d'un partage réseau, "
                          "et un partage qui ne répond pas (un NAS éteint) peut le bloquer jusqu'à son retour.\n"
                          "Réinstallez le logiciel pour retrouver ce qui lui manque.");
}

// Begins with its verb and ends without a full stop, because LinkLeadsNowhereText puts the name
// before it and goes on after it.
QString LinkEndClause(const LinkEnd& end)
{
    const QString place = QDir::toNativeSeparators(end.place);
    switch (end.why) {
    case LinkEnd::Why::Loop:
        return QStringLiteral("mène à une boucle de liens : ") + place +
               QStringLiteral(" ramène, de lien en lien, à lui-même");
    case LinkEnd::Why::TooMany:
        // With `links` at 41 this says "par 41 liens à la suite"; at 0 the chain was not counted
        // to its end, and "plus de" with the bound stays true.
        return QStringLiteral("mène à ") + place + QStringLiteral(" par ") +
               (end.links > 0 ? QString::number(end.links)
                              : QStringLiteral("plus de ") + QString::number(kMostLinks)) +
               QStringLiteral(" liens à la suite, plus que les ") + QString::number(kMostLinks) +
               QStringLiteral(" que le système suit pour un même chemin");
    // Leaves the switch for the return below. Without a default, a compiler can warn when a new
    // Why has no case.
    case LinkEnd::Why::Missing: break;
    }
    return QStringLiteral("mène à ") + place + QStringLiteral(", qui n'existe pas");
}

QString LandsHiddenText()
{
    return QStringLiteral("Ce qui y serait enregistré irait sur le disque de ce PC, et serait caché dès que ce "
                          "disque ou ce partage serait de nouveau là.");
}

QString LinkLeadsNowhereText(const QString& named, const LinkEnd& end)
{
    switch (end.why) {
    case LinkEnd::Why::Loop:
        return named + u' ' + LinkEndClause(end) +
               QStringLiteral(" : ce chemin ne mène à aucun fichier ni dossier, et rien n'y est lu ni écrit. "
                              "L'un de ces liens est à corriger.");
    case LinkEnd::Why::TooMany:
        return named + u' ' + LinkEndClause(end) +
               QStringLiteral(
                   " : le système n'y lit ni n'y écrit rien. Faites mener le lien plus directement "
                   "à ") +
               QDir::toNativeSeparators(end.place) + u'.';
    case LinkEnd::Why::Missing: break;
    }
    return named + u' ' + LinkEndClause(end) +
           QStringLiteral(" : le disque ou le partage réseau où il se trouve n'est peut-être pas branché ou "
                          "monté.");
}

QString NotRegularKindText(int error)
{
    switch (error) {
    case kNotRegularPipe: return QStringLiteral("un tube nommé");
    case kNotRegularDevice: return QStringLiteral("un périphérique");
    case kNotRegularSocket: return QStringLiteral("un socket");
    default: return {};
    }
}

QString ReadFailureCause(int error)
{
    // These numbers are the program's own, not the system's. NotRegularKindText has a word for
    // each of the three that IsNotRegularError accepts, so the parentheses are never empty; a new
    // kind has to be added to both.
    if (IsNotRegularError(error))
        return QStringLiteral("ce n'est pas un fichier ordinaire (") + NotRegularKindText(error) +
               QStringLiteral("), il ne peut pas être lu");
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("le système en refuse l'accès");
    case EIO: return QStringLiteral("le disque a signalé une erreur de lecture");
    case EISDIR: return QStringLiteral("c'est un dossier, pas un fichier");
    case EFBIG:
    case EOVERFLOW: return QStringLiteral("il est bien trop grand pour être lu");
    // ECHILD stands here for a helper that ended early, so the sentence blames neither the file
    // nor its disk.
    case ECHILD:
        return QStringLiteral("le programme auxiliaire qui le lisait s'est arrêté avant d'avoir fini");
    default: return QStringLiteral("le système n'a pas pu le lire");
    }
}

QString WriteFailureCause(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("Le disque est plein.");
#ifdef EDQUOT
    // Not every platform defines EDQUOT, and a case label needs the name to exist; WriteRemedy
    // guards it the same way.
    case EDQUOT: return QStringLiteral("Votre quota d'espace disque est atteint.");
#endif
    case EROFS: return QStringLiteral("Le disque n'accepte que la lecture.");
    case EACCES:
    case EPERM: return QStringLiteral("Le système refuse l'accès à ce dossier.");
    case EIO: return QStringLiteral("Le disque a signalé une erreur d'écriture.");
    case ENOENT: return QStringLiteral("Le dossier où le fichier doit être écrit n'existe pas.");
    // What WriteFileAtomically reports when its helper ended before it answered.
    case ECHILD:
        return QStringLiteral("Le programme auxiliaire qui écrivait le fichier s'est arrêté avant d'avoir "
                              "fini ; le dossier, lui, répondait.");
    default: return {};
    }
}

// Covers fewer errors than WriteFailureCause: EIO, ENOENT and ECHILD have a sentence there and
// nothing here, so a cause with words does not promise a remedy.
QString WriteRemedy(int error)
{
    switch (error) {
    case EROFS: return QStringLiteral("rendez ce disque de nouveau accessible en écriture");
    case EACCES:
    case EPERM: return QStringLiteral("rendez ce dossier de nouveau accessible en écriture");
    case ENOSPC: return QStringLiteral("libérez de la place sur ce disque");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("libérez de la place dans votre quota d'espace disque");
#endif
    default: return {};
    }
}
