#pragma once

// The sentences the keeper reads about the file work: a link that leads nowhere, a helper missing.

#include "shell/files/DoorTypes.h"

#include <QString>
#include <QStringList>

// "mène à <place>, qui n'existe pas", "mène à une boucle de liens : …", "mène à <place> par 41 liens à
// la suite, …": what the keeper's messages say of such a link, after the name of what leads there.
QString LinkEndClause(const LinkEnd& end);
// The whole sentence on `named` ("Le fichier Balling.par (<its path>)") whose link leads nowhere: where
// it leads, and why nothing is there.
QString LinkLeadsNowhereText(const QString& named, const LinkEnd& end);
// What follows that sentence before the keeper is asked to make something there anyway: where it would
// land, and that it would be hidden once the missing disk or share is back.
QString LandsHiddenText();

// The helpers `missing` (their names) not found in `helperFolder`, and what that costs the keeper.
QString MissingHelpersText(const QStringList& missing, const QString& helperFolder);

// What made a read of a file that is there fail, as the end of "… n'a pas pu être lu : " ("le système en
// refuse l'accès" for EACCES); never empty.
QString ReadFailureCause(int error);
// What stands where a read found no regular file, by the error it told (kNotRegularPipe, …): "un tube
// nommé", "un périphérique", "un socket"; empty for any other error.
QString NotRegularKindText(int error);
// A sentence for the keeper of what made a write fail ("Le disque est plein." for ENOSPC); empty
// when the error says nothing more than the failure.
QString WriteFailureCause(int error);
// What the keeper can do so that a write that failed with `error` lands at last, as a clause
// ("rendez ce disque de nouveau accessible en écriture" for EROFS): a disk that only reads, a folder
// closed to the program, a full disk or quota mend only by the keeper's hand. Empty when nothing is
// known to be asked of the keeper.
QString WriteRemedy(int error);
