#pragma once

// The box over a wait of the window thread on a share that lasts (shell/files/WaitPainting.h): a large
// file written to a NAS that answers slowly but steadily holds every window for as long as it takes.
// Past a moment the box names the file and its share, and its button stops the wait: the work on the
// share is then given up on as when the share does not answer (a file being written stays as it
// stood, the window keeps its values). Not stopped, a steady transfer goes to its end. Only the box
// takes the keeper's clicks and keys meanwhile; the characters typed on it go to the window, as on
// any box that only waits.

#include <QString>

// Puts the box in force for the program's waits (at the start; a test that meets it, too).
void InstallShareWait();
// No box any more: the waits hold on without a word, as before InstallShareWait.
void RemoveShareWait();

// The box's name as the tests know it, and the caption of its button.
inline constexpr const char* kShareWaitName = "AttentePartage";
QString ShareWaitButtonText();
