#pragma once

// The start-up steps that talk to the server: the public address, the version check and the
// first catalogue. False when the program must end.
bool ServerStartupSteps();
