#pragma once

// The program speaks French, and so must the texts Qt writes for it: the buttons and labels of the
// file and print dialogs, its network error texts, the month names of the dates it formats.

#include <QLocale>
#include <QString>
#include <QStringList>

// Makes French the default locale for what Qt writes for the eye, and installs Qt's own French
// translations (qtbase_fr.qm and the other qt*_fr.qm of the modules the program uses, from Qt's
// translations folder). Files and the server never go through the default locale: they use "." and
// fixed date formats. Returns the names of the translation files loaded (none when Qt's French
// translations are not installed: the dialogs then stay in English). Calling it again changes nothing.
QStringList LoadFrenchTranslations();

// The locale of the dates and texts meant for the eye.
QLocale FrenchLocale();
