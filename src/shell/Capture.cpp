/*
 * Defines Shelter with an empty body, so calling it changes nothing.
 */
#include "ToolForm.h"

void Shelter(QWidget*) {}
