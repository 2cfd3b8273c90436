#pragma once

// The start-up steps that talk to the server: the public address, the version file behind the
// busy pointer, the version check. False when the program must end (a newer version is published).
// Offline, the user is told once and the start goes on with any version file kept from before.
bool ServerStartupSteps();
