#pragma once

// The program's file work on a share (a tank's folder, "MyFiles" or a tool's own file linked to a
// NAS, a network mount): a share that stops answering holds whatever asks it in a wait of the
// system's that no signal ends, a kill included, and a share client that answers looks from its cache
// for tens of seconds after its last contact holds the open, the write or the rename that follows.
// A thread of the program held there would keep the program's process from ever ending. So that work
// runs in a small process of its own, started for it (posix_spawn, never a copy of the program),
// holding nothing but its socket to the program and the share's lock: the caller waits for its answer
// within a bound, and one left waiting on the share is left behind; it ends by itself once its call
// comes back. At most one is left waiting per share, whatever the number of starts: a share whose
// lock a helper still holds is told at once as not answering.

#include "shell/files/DoorTypes.h"
#include "shell/files/FilesWire.h"
#include "shell/files/HelperRole.h"
#include "shell/files/HelperWire.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>


enum class HelperOutcome {
    Answered,     // `result` holds the helper's answer
    NotAnswering, // no answer within the bound, or the share's helper left by an earlier call still waits
    NoHelper,     // no helper could be started (no executable beside the program, no process to be had)
};

// What the caller asks a helper, and answers it while it works: its questions (a test's hook, the
// caller's own check before the file is replaced) come as `ask` calls on the calling thread.
struct HelperRequest {
    std::vector<std::string> arguments; // after the program's name (the look's path)
    bool sendsFields = false;           // a first message of `kind` and `fields` follows the start
    char kind = 0;
    std::vector<std::string> fields;
    std::function<std::vector<std::string>(const HelperWire::Message&)> ask;
    // Whether an answer says the share is gone (a dead mount, a lost server): the calls on that share
    // that waited for this one are then told so at once, as it was.
    std::function<bool(const HelperWire::Message&)> saysGone;
    // Whether its work changes nothing (a read, a look, a listing): a helper given up on is then
    // killed, so that none works on (reads an endless file, fills the memory) for nobody. A write is
    // not: told `stop`, it stops at its next step, never cut midway.
    bool changesNothing = false;
    // The word sent to a helper given up on before its socket is closed (kind 0: none): the caller
    // tells its own caller the work was not done, and the helper must not do it behind its back. A
    // socket closed without it is a program that ended, which told nobody: a write then goes on.
    HelperWire::Message stop;
    // A look for what the keeper just asked: a helper an earlier call left waiting on the share (one
    // that answers slowly holds it a while) is waited for within the bound, and what calls before it
    // found is not taken for this one's answer. The calling thread sleeps meanwhile: for threads aside.
    bool asksAfresh = false;
};

// Runs `request` in a new helper `program` ("pelvarion-look", "pelvarion-files") for the share
// `place` lies on, and waits for its result until `milliseconds` pass with no word from it: each beat
// of a files helper whose share still answers it (HelperBeat.h) gives it `milliseconds` more, and a
// call waiting for another on the same share waits on as long as that one beats. The lines it
// journals are journaled by the calling thread as it goes. A helper given up on is told `stop` and
// left to end by itself, or killed when its work changes nothing; one the share holds in
// a wait of the system's ends when the share lets it go, and is reaped by a later call. In place of
// a files helper killed so, one is left looking at the share, holding its lock until it answers:
// a share that stopped answering costs one bound, however many calls follow.
HelperOutcome CallHelper(const char* program, const QString& place, const HelperRequest& request,
                         HelperWire::Message& result, int milliseconds);

// After a CallHelper of this thread told NotAnswering: whether it did so because the share is known
// gone (the last answer a helper gave there said so), as against one that never answered in time.
bool LastCallFoundShareGone();
// After a CallHelper of this thread told NotAnswering: whether the helper ended before it answered
// (killed, or out of memory), or gave an answer that does not read, as against one left waiting.
bool LastCallHelperDied();

// The files helper's one piece of work `request`, made for the share its path lies on and waited for
// within `milliseconds`; its questions are answered by `ask` on the calling thread. An answer that
// does not read counts as none (NotAnswering, the helper taken as dead).
HelperOutcome AskFilesHelper(const FilesRequest& request, FilesAnswer& answer, int milliseconds,
                             const std::function<bool(const FilesQuestion&)>& ask = {});

// The helpers are looked for beside the program, where its installation puts them. Without them the
// program does their work in its own threads (a share that never answers may then hold the program):
// the start journals which are missing, and the keeper is told through `tell` (with the words to
// show) the first time a share meets one.
void JournalMissingHelpers();
void SetMissingHelperTeller(std::function<void(const QString& text)> tell);
// Tests: the folder the helpers are found in (the build's).
void SetHelperFolderForTests(const QString& folder);

// The number of helpers this process started that have not ended yet (tests).
int HelpersAlive();
