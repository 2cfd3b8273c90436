/*
 * Lets every start continue: no server is contacted, nothing can fail.
 */
#include "ServerStartup.h"

bool ServerStartupSteps() { return true; }
