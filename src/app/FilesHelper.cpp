// pelvarion-files: the program's writes, reads and settling on a share, made in a process of its own
// (AwayFiles.h), with the program's own code for them: the same write step by step, its questions
// (the caller's check, the version it knows) asked back to the program, its journal
// lines sent there. It holds nothing but its socket to the program and the share's lock, and ends
// once its one piece of work is over, or at once when the program gives up on it or is gone; only a
// write whose program ended goes on to its end: the keeper asked for it, and nobody told them it
// failed.

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/AwayFiles.h"
#include "shell/files/Door.h"
#include "shell/files/FilesWire.h"
#include "shell/files/HelperBeat.h"
#include "shell/files/KeptReasons.h"
#include "shell/files/PathText.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <mutex>

#include <poll.h>

namespace {

using HelperWire::kSocket;

// The work's messages and the beats go out whole, one after another.
std::mutex& Sending()
{
    static auto* sending = new std::mutex;
    return *sending;
}

// Where the program stands with this helper's work. It gave up on it only when it says so (the stop
// word, sent as it tells the keeper the work was not done); a socket closed without that word is a
// program that ended (killed, crashed, the computer's session closed), which told nobody anything.
enum class Program { Waits, GaveUp, Ended };
std::atomic<Program> g_program {Program::Waits};
// Whether this helper's work is a write, which goes on when its program ended.
std::atomic<bool> g_writing {false};

// Looks, without waiting, at what the program sent since: a word, or its end of the socket closed.
// What it sent before closing is read first: a stop word then is still a stop word. The work's thread
// only, as every read of the socket.
Program LookAtProgram()
{
    while (g_program == Program::Waits) {
        pollfd wait {kSocket, POLLIN, 0};
        if (::poll(&wait, 1, 0) <= 0)
            break;
        HelperWire::Message word;
        const HelperWire::Got got =
            HelperWire::Receive(kSocket, word, HelperWire::Clock::now() + std::chrono::milliseconds(100));
        if (got == HelperWire::Got::Closed)
            g_program = Program::Ended;
        else if (got == HelperWire::Got::TimedOut)
            break;
        else if (FilesWire::IsStop(word))
            g_program = Program::GaveUp;
    }
    return g_program;
}

// A write whose program ended goes on, and nothing it says reaches anyone: false then, for the caller
// to keep what it says elsewhere. Any other work is over once its program gave up or ended.
bool Tell(const HelperWire::Message& message)
{
    {
        const std::lock_guard lock(Sending());
        if (g_program == Program::Waits && HelperWire::Send(kSocket, message.kind, message.fields))
            return true;
    }
    if (g_writing && LookAtProgram() == Program::Ended)
        return false;
    std::_Exit(3); // as a killed write: what it leaves, the next save or start settles
}

// While the share answers this work, the program waits on (HelperBeat.h). A beat the program no
// longer reads is lost: the work finds it gone at its next step.
void Beat()
{
    const std::lock_guard lock(Sending());
    const HelperWire::Message beat = FilesWire::EncodeBeat();
    HelperWire::Send(kSocket, beat.kind, beat.fields,
                     HelperWire::Clock::now() + std::chrono::milliseconds(kBeatMs));
}

// A question the program answers: `unanswered` when the program ended and nobody can. One the
// program gave up on ends the work.
bool Ask(FilesQuestion::About about, bool unanswered, const QByteArray& version = {})
{
    if (Tell(FilesWire::Encode(FilesQuestion{about, version}))) {
        HelperWire::Message reply;
        bool yes = false;
        const HelperWire::Got got = HelperWire::Receive(kSocket, reply);
        if (got == HelperWire::Got::Message && FilesWire::DecodeReply(reply, yes))
            return yes;
        if (got == HelperWire::Got::Message && FilesWire::IsStop(reply))
            g_program = Program::GaveUp;
        else if (got == HelperWire::Got::Closed)
            g_program = Program::Ended;
    }
    if (g_writing && g_program == Program::Ended)
        return unanswered;
    std::_Exit(3);
}

FilesAnswer Write(const FilesRequest& request)
{
    G_DataPath = request.dataPath;
    g_writing = true;
    // A program that gave up on this write (the share held it past the bound) told the keeper it was
    // not written: what the share lets through later stops at the next step, and a temporary not yet
    // in place goes with it. A program that ended told the keeper nothing: the save they asked for is
    // finished here, as they asked for it.
    SetWriteWaitedFor([] { return LookAtProgram() != Program::GaveUp; });
    // The write's answer then goes nowhere: the versions it set aside stay noted for the next start
    // to settle, and to name to the keeper.
    SetWriteAnswerHeard([] { return LookAtProgram() == Program::Waits; });
    std::function<bool()> beforeCommit;
    // With the program ended, its check is passed: the keeper's save goes in, and the version it
    // replaces, when guarded, is set aside whole.
    if (request.checksBeforeCommit)
        beforeCommit = [] { return Ask(FilesQuestion::About::Commit, true); };
    ReplacedVersion replaced;
    replaced.keepAs = request.keepAs;
    replaced.keepLike = request.keepLike;
    replaced.knownDigests = request.knownDigests;
    // With the program ended, a version is the one it knew only when it holds what it said it knows
    // (the digests); any other is another's, kept under its own name.
    if (request.knowsVersion)
        replaced.known = [digests = request.knownDigests](const QByteArray& old) {
            return Ask(FilesQuestion::About::Known,
                       digests.contains(QCryptographicHash::hash(old, QCryptographicHash::Sha256)), old);
        };
    FilesAnswer answer;
    answer.done = request.refetchable ? WriteRefetchableFileAtomically(request.path, request.bytes)
                                      : WriteFileAtomically(request.path, request.bytes, beforeCommit,
                                                            request.guarded ? &replaced : nullptr);
    // Landed for nobody: the order of the keeper's words learns it here, as the program would have
    // noted it, so that no word kept for the file before comes back over this one.
    // Its word kept on the data folder's disk meanwhile has done its work: the next start has nothing
    // to bring back.
    if (answer.done && request.notesLanded && LookAtProgram() == Program::Ended && !G_DataPath.isEmpty()) {
        NoteLandedWord(G_DataPath, PathText::FileName(request.path));
        DropCarriedWord(G_DataPath, PathText::FileName(request.path), request.bytes);
    }
    answer.error = LastWriteError();
    answer.kept = replaced.kept;
    answer.refused = replaced.refused;
    answer.placed = replaced.placed;
    answer.emptied = replaced.emptied;
    answer.keepAs = replaced.keepAs;
    answer.keptAlso = replaced.keptAlso;
    answer.own = replaced.own;
    return answer;
}

// The start's settling of what lies through a link of the data folder: a tank's folder, or another
// link, to a folder ("MyFiles") or a file.
FilesAnswer Settle(const FilesRequest& request)
{
    G_DataPath = request.dataPath;
    if (request.settlesFolder)
        RemoveWriteLeftoversThroughLink(request.path, 1);
    else
        SettleWritesThroughLink(request.path);
    RemoveOwnCopiesLeft(G_DataPath, request.path);
    FilesAnswer answer;
    answer.done = true;
    // What it kept that the keeper must hear of, told by the program.
    answer.keptAlso = TakeCopiesKeptAtStart();
    return answer;
}

FilesAnswer Work(const FilesRequest& request)
{
    FilesAnswer answer;
    switch (request.kind) {
    case FilesRequest::Kind::Write: return Write(request);
    case FilesRequest::Kind::Settle: return Settle(request);
    case FilesRequest::Kind::Read:
        // A program that gave up on the read, or ended, waits for none of it: the read stops between
        // two of its pieces, and the helper with it.
        answer.done = ReadWholeFileHere(request.path, answer.bytes, answer.error, request.mostBytes, [] {
            if (LookAtProgram() != Program::Waits)
                std::_Exit(3);
            return true;
        });
        break;
    case FilesRequest::Kind::MakeFolder: answer.done = MakeFolderPathHere(request.path, answer.error); break;
    case FilesRequest::Kind::HoldsFiles:
        answer.done = FolderHoldsFilesHere(request.path, answer.error);
        break;
    case FilesRequest::Kind::List:
        answer.done = Files::ListHere(request.path, request.suffix, answer.entries, answer.error);
        break;
    case FilesRequest::Kind::Look:
        answer.done = Files::LookHere(request.path, answer.facts, answer.error);
        break;
    case FilesRequest::Kind::Remove: answer.done = Files::RemoveHere(request.path, answer.error); break;
    case FilesRequest::Kind::Rename:
        answer.done = Files::RenameHere(request.path, request.to, answer.error);
        break;
    case FilesRequest::Kind::RemoveTree:
        answer.done = Files::RemoveTreeHere(request.path, answer.error);
        break;
    case FilesRequest::Kind::MakeWritable:
        answer.done = Files::MakeWritableHere(request.path, answer.error);
        break;
    }
    if (!answer.done)
        answer.bytes.clear();
    return answer;
}

} // namespace

int main()
{
    // A logout's SIGTERM (and a closed terminal's SIGHUP, a Ctrl+C's SIGINT) reaches every process of
    // the session at once, this one too. Its work is the program's, which waits for the answer and
    // stops it by its word (or, ending, lets a write finish): a save ended here midway, after the new
    // file took its name, would be told as not known, kept aside as unsaved and named at the next
    // start, and would leave the version it replaced beside the file.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        std::signal(signal, SIG_IGN);
    HelperWire::CloseFrom(HelperWire::kShareLock + 1);
    BecomeFilesHelper();
    HelperWire::Message message;
    if (HelperWire::Receive(kSocket, message) != HelperWire::Got::Message)
        return 1;
    FilesRequest request;
    if (!FilesWire::Decode(message, request))
        return 2;
    StartWorkBeats(Beat);
    ForwardJournalEntries([](const QString& title, const QString& reply, const QString& text) {
        // A write whose program ended journals its lines itself, in the data folder's journal.
        if (!Tell(FilesWire::Encode(FilesJournalLine{title, reply, text})) && !G_DataPath.isEmpty())
            AppendAnsi(LogFilePath(), LogEntryText(title, reply, text, ShellNow()));
    });
    Tell(FilesWire::Encode(Work(request)));
    return 0;
}
