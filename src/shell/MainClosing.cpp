/*
 * Gives Main::Form_Unload, called from closeEvent, an empty body.
 */
#include "Main.h"

void Main::Form_Unload() {}
