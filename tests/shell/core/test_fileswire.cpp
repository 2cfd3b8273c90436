// What the program and its files helper say to each other: every field of a request, an answer, a
// question, a reply and a journal line comes back as it was sent, bytes of any value included and
// through the socket's framing, and a message of another shape (a field short or left over, a flag,
// a number or a kind nobody sends) is refused, leaving what it was read into untouched.

#include "shell/files/FilesWire.h"
#include "shell/files/HelperWire.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <string>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(FilesRequest)
Q_DECLARE_METATYPE(FilesAnswer)
Q_DECLARE_METATYPE(FilesQuestion)
Q_DECLARE_METATYPE(HelperWire::Message)

namespace {

// Bytes of every value, a NUL and a lone length's worth among them.
QByteArray OddBytes()
{
    QByteArray bytes;
    for (int i = 255; i >= 0; --i)
        bytes += char(i);
    return bytes + QByteArray("\0\0\0\4abc\r\n", 10);
}

// A name as a share mounted with another code page gives it: no UTF-8.
QString NotUtf8Name()
{
    return QString::fromLocal8Bit(QByteArray("/data/Relev\xe9s 1/\xff.par"));
}

FilesRequest EveryFieldOfAWrite()
{
    FilesRequest r;
    r.kind = FilesRequest::Kind::Write;
    r.path = QStringLiteral("/données/Log Book 1/Data.par");
    r.bytes = OddBytes();
    r.dataPath = QStringLiteral("/home/récifal/.local/share/Pelvarion");
    r.suffix = QStringLiteral(".par");
    r.refetchable = true;
    r.checksBeforeCommit = true;
    r.guarded = true;
    r.knowsVersion = true;
    r.settlesFolder = true;
    r.notesLanded = true;
    r.keepAs = QStringLiteral("/données/Data non enregistré 20261201-120000.par");
    r.keepLike = QStringLiteral("/données/Data.par");
    r.to = QStringLiteral("/données/Data ancien.par");
    r.knownDigests = {QByteArray(32, '\xa5'), QByteArray(32, '\0')};
    return r;
}

// The message sent over a socket pair by a process of its own and read back, as the program and its
// helper do: a message larger than the socket's buffer goes through too.
HelperWire::Message ThroughSocket(const HelperWire::Message& sent)
{
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[1]);
        _exit(HelperWire::Send(ends[0], sent.kind, sent.fields) ? 0 : 1);
    }
    ::close(ends[0]);
    HelperWire::Message got;
    const bool delivered = pid > 0 && HelperWire::Receive(ends[1], got) == HelperWire::Got::Message;
    ::close(ends[1]);
    int status = 0;
    const bool sentAll =
        pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return delivered && sentAll ? got : HelperWire::Message{};
}

} // namespace

class TestFilesWire : public QObject {
    Q_OBJECT
private slots:
    void requestsComeBackWhole_data()
    {
        QTest::addColumn<FilesRequest>("request");
        QTest::newRow("a write with every field") << EveryFieldOfAWrite();
        FilesRequest plain;
        plain.kind = FilesRequest::Kind::Write;
        plain.path = QStringLiteral("/d/Balling.par");
        QTest::newRow("a write with no flag and nothing to write") << plain;
        for (const auto& [kind, name] :
             {std::pair{FilesRequest::Kind::Read, "read"},
              std::pair{FilesRequest::Kind::MakeFolder, "folder made"},
              std::pair{FilesRequest::Kind::HoldsFiles, "holds files"},
              std::pair{FilesRequest::Kind::List, "listing"}, std::pair{FilesRequest::Kind::Look, "look"},
              std::pair{FilesRequest::Kind::Settle, "settling"},
              std::pair{FilesRequest::Kind::Remove, "removal"},
              std::pair{FilesRequest::Kind::Rename, "rename"},
              std::pair{FilesRequest::Kind::RemoveTree, "removal of a folder"},
              std::pair{FilesRequest::Kind::MakeWritable, "made writable"}}) {
            FilesRequest r;
            r.kind = kind;
            r.path = NotUtf8Name();
            r.suffix = kind == FilesRequest::Kind::List ? QStringLiteral(".PAR") : QString();
            r.dataPath = kind == FilesRequest::Kind::Settle ? QStringLiteral("/d") : QString();
            r.settlesFolder = kind == FilesRequest::Kind::Settle;
            r.to = kind == FilesRequest::Kind::Rename ? NotUtf8Name() + QStringLiteral(".old") : QString();
            QTest::newRow(name) << r;
        }
        FilesRequest one = plain;
        one.knowsVersion = true;
        QTest::newRow("one flag") << one;
    }
    void requestsComeBackWhole()
    {
        QFETCH(FilesRequest, request);
        const HelperWire::Message message = FilesWire::Encode(request);
        FilesRequest read;
        QVERIFY(FilesWire::Decode(message, read));
        QVERIFY(read == request);
        FilesRequest overSocket;
        QVERIFY(FilesWire::Decode(ThroughSocket(message), overSocket));
        QVERIFY(overSocket == request);
        QCOMPARE(overSocket.bytes, request.bytes);
        QCOMPARE(overSocket.path, request.path);
    }

    void answersComeBackWhole_data()
    {
        QTest::addColumn<FilesAnswer>("answer");
        FilesAnswer all;
        all.done = true;
        all.error = 5;
        all.bytes = OddBytes();
        all.kept = all.refused = all.placed = all.emptied = true;
        all.keepAs = QStringLiteral("/d/Balling non enregistré 20261201-120000.par");
        all.keptAlso = {QStringLiteral("/d/a.par"), NotUtf8Name()};
        all.own = {QStringLiteral("/d/a.par")};
        all.entries = {{QStringLiteral("Balling.par"), EntryKind::File},
                       {QStringLiteral("Log Book 1"), EntryKind::Link},
                       {QStringLiteral("Stats"), EntryKind::Folder},
                       {QStringLiteral("fifo"), EntryKind::Other},
                       {QString::fromLocal8Bit("\xe9\xff"), EntryKind::File}};
        all.facts = {true, true, EntryKind::Folder, 1LL << 40, 1797000000123LL, true};
        QTest::newRow("every field") << all;
        QTest::newRow("nothing done, nothing told") << FilesAnswer();
        FilesAnswer missing;
        missing.error = 2;
        missing.facts.link = true; // a link that leads nowhere
        QTest::newRow("a link leading nowhere") << missing;
        FilesAnswer negative;
        negative.done = true;
        negative.facts = {true, false, EntryKind::File, 0, -1000, false};
        QTest::newRow("a time before the epoch") << negative;
    }
    void answersComeBackWhole()
    {
        QFETCH(FilesAnswer, answer);
        FilesAnswer read;
        QVERIFY(FilesWire::Decode(FilesWire::Encode(answer), read));
        QVERIFY(read == answer);
        FilesAnswer overSocket;
        QVERIFY(FilesWire::Decode(ThroughSocket(FilesWire::Encode(answer)), overSocket));
        QVERIFY(overSocket == answer);
        QCOMPARE(overSocket.entries.size(), answer.entries.size());
    }

    void questionsRepliesAndJournalLinesComeBackWhole_data()
    {
        QTest::addColumn<FilesQuestion>("question");
        QTest::newRow("commit") << FilesQuestion{FilesQuestion::About::Commit, {}};
        QTest::newRow("known, odd bytes") << FilesQuestion{FilesQuestion::About::Known, OddBytes()};
    }
    void questionsRepliesAndJournalLinesComeBackWhole()
    {
        QFETCH(FilesQuestion, question);
        FilesQuestion read;
        QVERIFY(FilesWire::Decode(ThroughSocket(FilesWire::Encode(question)), read));
        QVERIFY(read == question);
        for (const bool yes : {true, false}) {
            bool got = !yes;
            QVERIFY(FilesWire::DecodeReply(ThroughSocket(FilesWire::EncodeReply(yes)), got));
            QCOMPARE(got, yes);
        }
        const FilesJournalLine line{QStringLiteral("Balling"), QString(),
                                    QStringLiteral("Fichier « é » non écrit")};
        FilesJournalLine readLine;
        QVERIFY(FilesWire::Decode(ThroughSocket(FilesWire::Encode(line)), readLine));
        QVERIFY(readLine == line);
    }

    // The program's stop word is its own: no beat, reply or damaged word is taken for it, and it is
    // taken for nothing else (a helper that read it as a reply would go on with the write).
    void theStopWordIsNoOtherWord()
    {
        QVERIFY(FilesWire::IsStop(ThroughSocket(FilesWire::EncodeStop())));
        bool yes = true;
        QVERIFY(!FilesWire::DecodeReply(FilesWire::EncodeStop(), yes));
        QVERIFY(!FilesWire::IsBeat(FilesWire::EncodeStop()));
        const HelperWire::Message notStops[] = {FilesWire::EncodeBeat(), FilesWire::EncodeReply(false),
                                                FilesWire::EncodeReply(true), HelperWire::Message{'s', {""}},
                                                HelperWire::Message{'S', {}}};
        for (const HelperWire::Message& other : notStops)
            QVERIFY(!FilesWire::IsStop(other));
    }

    // Each message damaged one way: refused, and what it was to be read into is left as it was.
    void damagedMessagesAreRefused_data()
    {
        QTest::addColumn<HelperWire::Message>("message");
        const HelperWire::Message request = FilesWire::Encode(EveryFieldOfAWrite());
        const auto damaged = [](HelperWire::Message m,
                                const std::function<void(HelperWire::Message&)>& change) {
            change(m);
            return m;
        };
        // Indices as they travel: path, bytes, data folder, suffix, flags, keepAs, keepLike, to, the
        // known versions' digests.
        QTest::newRow("request: a field short") << damaged(request, [](auto& m) { m.fields.pop_back(); });
        QTest::newRow("request: a field left over")
            << damaged(request, [](auto& m) { m.fields.push_back("x"); });
        QTest::newRow("request: no field") << damaged(request, [](auto& m) { m.fields.clear(); });
        QTest::newRow("request: a kind nobody sends") << damaged(request, [](auto& m) { m.kind = 'Z'; });
        QTest::newRow("request: an unknown flag") << damaged(request, [](auto& m) { m.fields[4] += 'z'; });
        QTest::newRow("request: a flag twice") << damaged(request, [](auto& m) { m.fields[4] += 'r'; });
        // The flags a test's hooks once travelled with: no write asks them of the program any more.
        QTest::newRow("request: the tests' step flag")
            << damaged(request, [](auto& m) { m.fields[4] += 's'; });
        QTest::newRow("request: the tests' failure flag")
            << damaged(request, [](auto& m) { m.fields[4] += 'f'; });
        QTest::newRow("request: the older write's nine fields")
            << damaged(request, [](auto& m) {
                   m.fields.pop_back();
                   m.fields.insert(m.fields.begin() + 5, "28");
               });
        QTest::newRow("request: a known digest cut short")
            << damaged(request, [](auto& m) { m.fields[8].pop_back(); });
        QTest::newRow("request: a known digest in capitals")
            << damaged(request, [](auto& m) { m.fields[8] = std::string(64, 'A'); });
        QTest::newRow("request: an empty known digest")
            << damaged(request, [](auto& m) { m.fields[8] += ','; });
        QTest::newRow("request: no path") << damaged(request, [](auto& m) { m.fields[0].clear(); });
        // The shape the older helper sent: seven fields.
        QTest::newRow("request: the older write's seven fields")
            << HelperWire::Message{'W', {"/d/a", "x", "/d", "gk", "", "0", ""}};

        FilesAnswer every;
        every.done = true;
        every.entries = {{QStringLiteral("a"), EntryKind::File}};
        const HelperWire::Message answer = FilesWire::Encode(every);
        // Indices: done, error, bytes, kept, refused, placed, emptied, keepAs, keptAlso, own, entries,
        // exists, link, kind, size, modified, owner writes.
        QTest::newRow("answer: a field short") << damaged(answer, [](auto& m) { m.fields.pop_back(); });
        QTest::newRow("answer: a field left over")
            << damaged(answer, [](auto& m) { m.fields.push_back({}); });
        QTest::newRow("answer: another kind") << damaged(answer, [](auto& m) { m.kind = 'W'; });
        QTest::newRow("answer: a flag of 2") << damaged(answer, [](auto& m) { m.fields[0] = "2"; });
        QTest::newRow("answer: an empty flag") << damaged(answer, [](auto& m) { m.fields[5].clear(); });
        QTest::newRow("answer: an error that is no number")
            << damaged(answer, [](auto& m) { m.fields[1] = "-"; });
        QTest::newRow("answer: an entry with no end")
            << damaged(answer, [](auto& m) { m.fields[10] = std::string("fa"); });
        QTest::newRow("answer: an entry with no name")
            << damaged(answer, [](auto& m) { m.fields[10] = std::string("f\0", 2); });
        QTest::newRow("answer: an entry of no known kind")
            << damaged(answer, [](auto& m) { m.fields[10] = std::string("xa\0", 3); });
        QTest::newRow("answer: a kind of two letters")
            << damaged(answer, [](auto& m) { m.fields[13] = "ff"; });
        QTest::newRow("answer: an owner's right of 2")
            << damaged(answer, [](auto& m) { m.fields[16] = "2"; });
        QTest::newRow("answer: a size too large")
            << damaged(answer, [](auto& m) { m.fields[14] = "99999999999999999999"; });
        // The shape the older helper sent: a flag, bytes and an error.
        QTest::newRow("answer: the older reading's three fields")
            << HelperWire::Message{'R', {"1", "bytes", "0"}};

        const HelperWire::Message question =
            FilesWire::Encode(FilesQuestion{FilesQuestion::About::Known, "v"});
        QTest::newRow("question: unknown") << damaged(question, [](auto& m) { m.fields[0] = "stop"; });
        QTest::newRow("question: a field left over")
            << damaged(question, [](auto& m) { m.fields.push_back("3"); });
        QTest::newRow("question: a field short") << damaged(question, [](auto& m) { m.fields.pop_back(); });
        // The questions a test's hooks once asked back: a step reached, a call to fail.
        QTest::newRow("question: the tests' step") << HelperWire::Message{'?', {"step", "3", ""}};
        QTest::newRow("question: the tests' call") << HelperWire::Message{'?', {"call", "3"}};
        QTest::newRow("reply: no field") << HelperWire::Message{'!', {}};
        QTest::newRow("reply: yes in words") << HelperWire::Message{'!', {"yes"}};
        QTest::newRow("reply: two fields") << HelperWire::Message{'!', {"1", "1"}};
        QTest::newRow("journal line: a field short") << HelperWire::Message{'j', {"a", "b"}};
    }
    void damagedMessagesAreRefused()
    {
        QFETCH(HelperWire::Message, message);
        FilesRequest request = EveryFieldOfAWrite();
        request.path = QStringLiteral("untouched");
        const FilesRequest requestBefore = request;
        QVERIFY(!FilesWire::Decode(message, request));
        QVERIFY(request == requestBefore);

        FilesAnswer answer;
        answer.keepAs = QStringLiteral("untouched");
        const FilesAnswer answerBefore = answer;
        QVERIFY(!FilesWire::Decode(message, answer));
        QVERIFY(answer == answerBefore);

        FilesQuestion question{FilesQuestion::About::Known, "untouched"};
        QVERIFY(!FilesWire::Decode(message, question));
        QVERIFY((question == FilesQuestion{FilesQuestion::About::Known, "untouched"}));

        bool yes = true;
        QVERIFY(!FilesWire::DecodeReply(message, yes));
        QVERIFY(yes);
        FilesJournalLine line{QStringLiteral("untouched"), {}, {}};
        QVERIFY(!FilesWire::Decode(message, line));
        QCOMPARE(line.title, QStringLiteral("untouched"));
    }

    // A message cut short on the socket (the helper killed midway) is no message.
    void aMessageCutShortIsNone()
    {
        const HelperWire::Message whole = FilesWire::Encode(EveryFieldOfAWrite());
        int ends[2] = {-1, -1};
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        std::string body(1, whole.kind);
        for (const std::string& field : whole.fields) {
            HelperWire::PutLength(body, field.size());
            body += field;
        }
        std::string framed;
        HelperWire::PutLength(framed, body.size());
        framed += body.substr(0, body.size() / 2);
        QCOMPARE(::write(ends[0], framed.data(), framed.size()), ssize_t(framed.size()));
        ::close(ends[0]);
        HelperWire::Message got;
        QCOMPARE(HelperWire::Receive(ends[1], got), HelperWire::Got::Closed);
        ::close(ends[1]);
    }
};

QTEST_GUILESS_MAIN(TestFilesWire)
#include "test_fileswire.moc"
