#pragma once

// Whether the data folder takes files. Found once at the start, beside the single-copy lock, and
// told to the keeper there in one message; from then on whatever would be kept there and cannot be
// (a tool's parameters at its closing, a catalogue fetched from the server, a usage record) is
// simply not kept, without a box of its own.

#include <QString>

// Whether a new file can be made in `folder` (tried, not guessed from its permissions).
bool FolderTakesFiles(const QString& folder);

// What the start found (true until it looks: a test, or a run that never started).
void SetDataFolderWritable(bool writable);
bool DataFolderWritable();
