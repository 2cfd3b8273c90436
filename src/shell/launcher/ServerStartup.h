#pragma once

#include <QStringList>

// The start-up steps that talk to the server: the public address, the version file behind the
// busy pointer, the version check. False when the program must end (a newer version is published).
// Offline, the user is told once and the start goes on with any version file kept from before.
// The public address is not waited for: G_PublicAddress is set when its answer comes.
bool ServerStartupSteps();

// Sends every request of the start-up at once (the address, the version file and the launcher's
// catalogues), so that each step finds its answer on the way instead of asking in turn.
void BeginStartupTransfers();

// The reference catalogues the launcher refreshes at each start, in the order their results go.
const QStringList& StartupCatalogues();
