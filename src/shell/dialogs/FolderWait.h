#pragma once

// A folder reached through a link (a tank's folder on a NAS, "MyFiles" on a share) that does not
// answer at once may only be waking: a NAS starting its disks takes 8 to 30 seconds. A window that
// needs the folder waits for it in a box that says so, naming it, its event loop running (every
// window paints, the keeper sees what is waited for) and with a button to stop waiting. It ends as
// soon as FolderAnswers says the folder answers, when the keeper stops waiting, or at a ceiling that
// a waking disk does not reach and a share switched off does.

#include <QString>

class QWidget;

// The longest a wait for a folder lasts: a share that has not answered by then is away.
inline constexpr int kFolderWaitCeilingMs = 60000;

// Whether `path` (a folder or a file, through a link) answers. A folder that answers at a glance is
// not waited for and shows no box; otherwise the box stands over `owner`'s window, titled `caption`,
// saying that `named` ("le dossier du bac n°1 (…)", with its path) does not answer yet and what is
// done once it does (`then`, a whole sentence). False when the keeper stopped waiting (the box's
// button, Escape or its frame), when the ceiling passed, or when the box was not shown (a test's
// script, the typing's hold): the caller then does what it does for a folder away.
bool WaitForFolder(const QString& path, const QString& named, const QString& then, const QString& caption,
                   QWidget* owner = nullptr);

// The box's name as the dialog host and the tests know it, and the caption of its button.
inline constexpr const char* kFolderWaitName = "AttenteDossier";
QString FolderWaitButtonText();

// Tests: the ceiling of the next waits (0: back to kFolderWaitCeilingMs).
void SetFolderWaitCeilingForTests(int milliseconds);
