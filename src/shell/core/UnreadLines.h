#pragma once

// The keeper's records files ("Data.par", "ICP.log") may hold lines no reader of ours can take: a
// date that does not exist, another program's line, bytes that are no text. They stay in the file as
// they are, and the keeper is told once, when the file opens, in this one sentence.

#include <QString>

// "3 lignes du fichier <path> n'ont pas pu être lues ; elles sont conservées telles quelles." (the
// singular for one line).
QString UnreadLinesText(qsizetype count, const QString& path);
