/*
 * Words the French notice telling how many lines of a file were unreadable yet kept.
 */
#include "shell/core/UnreadLines.h"
#include "shell/files/PathText.h"

QString UnreadLinesText(qsizetype count, const QString& path)
{
    const QString file = PathText::Native(path);
    // Verb, pronoun and participles agree with the count, so one line needs its own sentence.
    if (count == 1)
        return QStringLiteral("1 ligne du fichier ") + file +
               QStringLiteral(" n'a pas pu être lue ; elle est conservée telle quelle.");
    return QString::number(count) + QStringLiteral(" lignes du fichier ") + file +
           QStringLiteral(" n'ont pas pu être lues ; elles sont conservées telles quelles.");
}
