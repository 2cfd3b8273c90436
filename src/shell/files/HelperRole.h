#pragma once

// Whether this process is a files helper (pelvarion-files, pelvarion-look): its work is done where it
// stands, never handed to a helper again, and it has no windows to paint.

// The helper's own start.
void BecomeFilesHelper();
bool IsFilesHelper();
