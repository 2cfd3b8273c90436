// pelvarion-files: the program's writes, reads and settling on a share, made in a process of its own
// (AwayFiles.h), with the program's own code for them: the same write step by step, its questions
// (the caller's check, the version it knows, a test's hooks) asked back to the program, its journal
// lines sent there. It holds nothing but its socket to the program and the share's lock, and ends
// once its one piece of work is over, or at once when the program is gone.

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/AwayFiles.h"

#include <QByteArray>
#include <cerrno>
#include <cstdlib>

#include <poll.h>
#include <sys/socket.h>

namespace {

using HelperWire::kSocket;

void Tell(char kind, const std::vector<std::string>& fields)
{
    // A program that gave up on this work reads nothing more: the helper's work is over.
    if (!HelperWire::Send(kSocket, kind, fields))
        std::_Exit(3);
}

bool Ask(const char* what, const std::string& detail)
{
    Tell('?', {what, detail});
    HelperWire::Message reply;
    if (HelperWire::Receive(kSocket, reply) != HelperWire::Got::Message || reply.kind != '!')
        std::_Exit(3); // as a killed write: what it leaves, the next save or start settles
    return !reply.fields.empty() && reply.fields[0] == "1";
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

std::string Flag(bool value)
{
    return value ? "1" : "0";
}

std::string Joined(const QStringList& paths)
{
    return Field(paths.join(QChar(0)));
}

int Write(const std::vector<std::string>& f)
{
    if (f.size() < 6)
        return 2;
    const QString path = TextOf(f[0]);
    const QByteArray bytes = QByteArray::fromStdString(f[1]);
    G_DataPath = TextOf(f[2]);
    const std::string& flags = f[3];
    const auto has = [&flags](char flag) { return flags.find(flag) != std::string::npos; };
    // A program that gave up on this write (the share held it past the bound) told the keeper it was
    // not written: what the share lets through later stops at the next step, as a killed write.
    const bool asks = has('s');
    SetWriteStepHookForTests([asks](WriteStep step) {
        return ProgramWaits() && (!asks || Ask("step", std::to_string(int(step))));
    });
    if (has('f')) {
        SetWriteFailureErrorForTests(std::atoi(f[5].c_str()));
        SetWriteFailureForTests([](WriteCall call) { return Ask("call", std::to_string(int(call))); });
    }
    std::function<bool()> beforeCommit;
    if (has('c'))
        beforeCommit = [] { return Ask("commit", "-"); };
    ReplacedVersion replaced;
    replaced.keepAs = TextOf(f[4]);
    if (f.size() > 6)
        replaced.keepLike = TextOf(f[6]);
    if (has('k'))
        replaced.known = [](const QByteArray& old) { return Ask("known", old.toStdString()); };
    const bool written = has('r') ? WriteRefetchableFileAtomically(path, bytes)
                                  : WriteFileAtomically(path, bytes, beforeCommit, has('g') ? &replaced : nullptr);
    Tell('R', {Flag(written), std::to_string(LastWriteError()), Flag(replaced.kept), Flag(replaced.refused),
               Flag(replaced.placed), Flag(replaced.emptied), Field(replaced.keepAs), Joined(replaced.keptAlso),
               Joined(replaced.own)});
    return 0;
}

int Read(const std::vector<std::string>& f)
{
    QByteArray bytes;
    int error = 0;
    const bool read = ReadWholeFileHere(TextOf(f.at(0)), bytes, error);
    Tell('R', {Flag(read), read ? bytes.toStdString() : std::string(), std::to_string(error)});
    return 0;
}

int MakePath(const std::vector<std::string>& f)
{
    int error = 0;
    const bool made = MakeFolderPathHere(TextOf(f.at(0)), error);
    Tell('R', {Flag(made), {}, std::to_string(error)});
    return 0;
}

int ListFiles(const std::vector<std::string>& f)
{
    int error = 0;
    const bool holds = FolderHoldsFilesHere(TextOf(f.at(0)), error);
    Tell('R', {Flag(holds), {}, std::to_string(error)});
    return 0;
}

// The start's settling of what lies through a link of the data folder: a tank's folder ("folder"),
// or another link, to a folder ("MyFiles") or a file.
int Settle(const std::vector<std::string>& f)
{
    if (f.size() < 3)
        return 2;
    const QString link = TextOf(f[0]);
    G_DataPath = TextOf(f[1]);
    if (f[2] == "folder")
        RemoveWriteLeftoversThroughLink(link, 1);
    else
        SettleWritesThroughLink(link);
    RemoveOwnCopiesLeft(G_DataPath, link);
    Tell('R', {"1", {}, "0"});
    return 0;
}

} // namespace

int main()
{
    HelperWire::CloseFrom(HelperWire::kShareLock + 1);
    BecomeFilesHelper();
    HelperWire::Message request;
    if (HelperWire::Receive(kSocket, request) != HelperWire::Got::Message)
        return 1;
    ForwardJournalEntries([](const QString& title, const QString& reply, const QString& text) {
        Tell('j', {Field(title), Field(reply), Field(text)});
    });
    if (request.fields.empty())
        return 2;
    switch (request.kind) {
    case 'W': return Write(request.fields);
    case 'R': return Read(request.fields);
    case 'M': return MakePath(request.fields);
    case 'L': return ListFiles(request.fields);
    case 'S': return Settle(request.fields);
    default: return 2;
    }
}
