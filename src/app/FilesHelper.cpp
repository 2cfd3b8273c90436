// pelvarion-files: the program's writes, reads and settling on a share, made in a process of its own
// (AwayFiles.h), with the program's own code for them: the same write step by step, its questions
// (the caller's check, the version it knows) asked back to the program, its journal
// lines sent there. It holds nothing but its socket to the program and the share's lock, and ends
// once its one piece of work is over, or at once when the program is gone.

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/AwayFiles.h"
#include "shell/files/Door.h"
#include "shell/files/FilesWire.h"
#include "shell/files/HelperBeat.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <mutex>

#include <poll.h>
#include <sys/socket.h>

namespace {

using HelperWire::kSocket;

// The work's messages and the beats go out whole, one after another.
std::mutex& Sending()
{
    static auto* sending = new std::mutex;
    return *sending;
}

void Tell(const HelperWire::Message& message)
{
    const std::lock_guard lock(Sending());
    // A program that gave up on this work reads nothing more: the helper's work is over.
    if (!HelperWire::Send(kSocket, message.kind, message.fields))
        std::_Exit(3);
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

bool Ask(FilesQuestion::About about, const QByteArray& version = {})
{
    Tell(FilesWire::Encode(FilesQuestion{about, version}));
    HelperWire::Message reply;
    bool yes = false;
    if (HelperWire::Receive(kSocket, reply) != HelperWire::Got::Message ||
        !FilesWire::DecodeReply(reply, yes))
        std::_Exit(3); // as a killed write: what it leaves, the next save or start settles
    return yes;
}

// Whether the program still waits for this helper's answer: its end of the socket is not closed.
bool ProgramWaits()
{
    pollfd wait {kSocket, POLLIN, 0};
    if (::poll(&wait, 1, 0) <= 0)
        return true;
    char byte = 0;
    const ssize_t got = ::recv(kSocket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR));
}

FilesAnswer Write(const FilesRequest& request)
{
    G_DataPath = request.dataPath;
    // A program that gave up on this write (the share held it past the bound) told the keeper it was
    // not written: what the share lets through later stops at the next step, and a temporary not yet
    // in place goes with it.
    SetWriteWaitedFor(ProgramWaits);
    std::function<bool()> beforeCommit;
    if (request.checksBeforeCommit)
        beforeCommit = [] { return Ask(FilesQuestion::About::Commit); };
    ReplacedVersion replaced;
    replaced.keepAs = request.keepAs;
    replaced.keepLike = request.keepLike;
    replaced.knownDigests = request.knownDigests;
    if (request.knowsVersion)
        replaced.known = [](const QByteArray& old) { return Ask(FilesQuestion::About::Known, old); };
    FilesAnswer answer;
    answer.done = request.refetchable ? WriteRefetchableFileAtomically(request.path, request.bytes)
                                      : WriteFileAtomically(request.path, request.bytes, beforeCommit,
                                                            request.guarded ? &replaced : nullptr);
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
            if (!ProgramWaits())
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
    // ends it by closing the socket: a save ended here midway, after the new file took its name,
    // would be told as not known, kept aside as unsaved and named at the next start, and would leave
    // the version it replaced beside the file.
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
        Tell(FilesWire::Encode(FilesJournalLine{title, reply, text}));
    });
    Tell(FilesWire::Encode(Work(request)));
    return 0;
}
