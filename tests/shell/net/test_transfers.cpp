// The client side of every server exchange, against the local server on loopback: the upload body
// byte for byte, the reply rules, and every way a transfer can fail.

#include "server/StandInFixture.h"
#include "support/FolderWatch.h"
#include "support/TestEnv.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "shell/net/Transfers.h"

#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>

namespace {

// Has to equal the client's fixed boundary byte for byte: it is checked in the Content-Type header
// and twice in the body, at the opening and at the close.
const QByteArray KBoundary = "4dfa22e7-f8ce-7736-16f2-add1db11a961";

// Builds the single-part form the client must send. The CR LF after the content belongs to the
// closing delimiter, not to the file, and nothing follows the final two dashes.
QByteArray ExpectedBody(const QByteArray& fileName, const QByteArray& content)
{
    return "--" + KBoundary + "\r\n" + "Content-Disposition: form-data; name=\"uploadfile\"; filename=\"" +
           fileName + "\"\r\n" + "Content-Type: application/octet-stream\r\n" + "\r\n" + content + "\r\n--" +
           KBoundary + "--";
}

// Reads the file again at each call, so it has to be called after the transfer whose trace is
// wanted.
QString LogText()
{
    return FromAnsi(TestEnv::ReadBytes(LogFilePath()));
}

// The data tables carry these as int and use -1 for "no fault", which works because the values
// start at 0.
enum class Fault { Status404, Status500, HtmlPage, EmptyBody, Truncated, TimedOut, Down };

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// be done at global scope.
Q_DECLARE_METATYPE(Fault)

class TestTransfers : public QObject {
    Q_OBJECT
    StandInFixture srv;

    // Writes under the test root rather than the data folder, so a file to upload is not mixed up
    // with the program's own files.
    QString local(const QString& name, const QByteArray& bytes)
    {
        const QString path = TestEnv::Root() + u'/' + name;
        TestEnv::WriteBytes(path, bytes);
        return path;
    }

    // Sets up one way of failing for the requests that follow, so it must run before the transfer
    // under test. The match text is passed on to the server's answer rules; Down takes the whole
    // server away and ignores it.
    void inject(Fault fault, const QString& match = {})
    {
        switch (fault) {
        case Fault::Status404: srv.server->answerStatus(404, match); break;
        case Fault::Status500: srv.server->answerStatus(500, match); break;
        // The literal is split after \xe9 because a hex escape takes every hex digit that follows:
        // joined to "essayez", its first e would be read as part of the escape.
        case Fault::HtmlPage:
            srv.server->answerBody("<html><head><title>Erreur</title></head><body>Script en panne ; "
                                   "r\xe9"
                                   "essayez plus tard.</body></html>\r\n",
                                   match);
            break;
        case Fault::EmptyBody: srv.server->answerBody({}, match); break;
        case Fault::Truncated: srv.server->truncateAnswers(match); break;
        // The client's time-out is shortened first, since with a delay of -1 the answer does not
        // come and the test would otherwise sit through the usual wait.
        case Fault::TimedOut:
            SetTransferTimeout(300);
            srv.server->delayAnswers(-1, match);
            break;
        case Fault::Down: srv.goDown(); break;
        }
    }

private slots:
    // The server starts anew for each data row, so faults and recorded requests do not carry over.
    // If it cannot start, the failed check here keeps Qt Test from running the test itself.
    void init()
    {
        TestEnv::Fresh();
        QVERIFY(srv.start());
    }
    void cleanup() { srv.stop(); }

    void uploadSendsTheBodyByteForByte_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text") << QByteArray("a;b\r\nc");
        // All 256 values, among them NUL, CR, LF and the bytes above 127, so that a conversion to
        // text or a stop at the first zero byte would show.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QTest::newRow("every byte value") << all;
        // Content that looks like the closing delimiter must still go out unchanged and be stored
        // whole, because the client neither escapes it nor picks another boundary.
        QTest::newRow("holds the boundary") << QByteArray("x\r\n--" + KBoundary + "--\r\ny");
    }
    void uploadSendsTheBodyByteForByte()
    {
        QFETCH(QByteArray, content);
        const QString path = local(QStringLiteral("a.use"), content);
        // The remote name is split at the slash: "Usage" goes into the query as Folder, and
        // "a.use" into the part's header as its file name.
        QVERIFY(UploadFile(path, QStringLiteral("Usage/a.use")));
        QCOMPARE(G_UploadResult, QStringLiteral("UpLoadOK"));
        const auto& seen = srv.server->requests().last();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.path, QStringLiteral("/Dudidure/PLVN/httpUpload.php"));
        QCOMPARE(seen.query, QByteArray("Folder=Usage"));
        QCOMPARE(seen.contentType, "multipart/form-data; boundary=" + KBoundary);
        QCOMPARE(seen.body, ExpectedBody("a.use", content));
        // Compares what the server stored as well as what was sent, which covers the whole way
        // from file to file.
        QCOMPARE(TestEnv::ReadBytes(srv.store() + "/Usage/a.use"), content);
        QVERIFY(LogText().contains(QStringLiteral("Upload File")));
    }

    // The first line end closes the Content-Type line, the second is the blank line that ends the
    // headers, and the third belongs to the closing delimiter. With no content between them they
    // touch.
    void emptyFileGivesThreeLineEndsInARow()
    {
        QVERIFY(UploadFile(local(QStringLiteral("vide.use"), {}), QStringLiteral("Usage/vide.use")));
        QVERIFY(srv.server->requests().last().body.contains("application/octet-stream\r\n\r\n\r\n--" +
                                                            KBoundary + "--"));
    }

    // A status of 0 with an empty reply means that nothing is injected and the server answers by
    // its own rules. The result column is what G_UploadResult must hold afterwards.
    void uploadReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");
        QTest::newRow("accepted") << 0 << QByteArray() << "Usage" << true << "UpLoadOK";
        QTest::newRow("accepted with line end")
            << 0 << QByteArray("UpLoadOK\r\n") << "Error" << true << "UpLoadOK";
        // The acceptance word is compared with its case, so "uploadok" is a refusal and is handed
        // back as received.
        QTest::newRow("wrong case") << 0 << QByteArray("uploadok") << "Usage" << false << "uploadok";
        // Line ends are taken out of a reply without a blank in their place, hence "()failed" in
        // the result.
        QTest::newRow("script error page") << 0 << QByteArray("Warning: move_uploaded_file()\nfailed")
                                           << "Usage" << false << "Warning: move_uploaded_file()failed";
        QTest::newRow("not found") << 404 << QByteArray() << "Usage" << false << "404 Not Found";
        QTest::newRow("server error")
            << 500 << QByteArray() << "Usage" << false << "500 Internal Server Error";
        // No fault is injected in this row: the 403 is the server's own answer to a folder it does
        // not accept.
        QTest::newRow("unknown folder refused") << 0 << QByteArray() << "Bogus" << false << "403 Forbidden";
    }
    void uploadReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, folder);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        // The status takes precedence, and a row with neither value leaves the server's normal
        // answer in place.
        if (status)
            srv.server->answerStatus(status);
        else if (!reply.isEmpty())
            srv.server->answerBody(reply);
        QCOMPARE(UploadFile(local(QStringLiteral("b.txt"), "x"), folder + QStringLiteral("/b.txt")), ok);
        QCOMPARE(G_UploadResult, result);
        // Refusals are logged too: an upload that got an answer leaves its line, whatever the
        // answer was. The transfers that break down, tested further on, leave none.
        QVERIFY(LogText().contains(QStringLiteral("Upload File")));
    }

    // The start column pins the beginning of the message: the file name, then the error code
    // before its explanation. The explanation is left open, since its wording may come from the
    // system.
    void uploadFailuresAreTold_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("localExists");
        QTest::addColumn<int>("fault"); // -1 none, else a Fault
        QTest::addColumn<QString>("start");
        // Without a slash the remote name has no folder, and the call stops before it has worked
        // out a file name. That is why two blanks stand in the message where the name would be.
        QTest::newRow("no folder") << "a.use" << true << -1
                                   << "Impossible d'envoyer le fichier  sur le serveur.\n5 (";
        // The local path ends in absent.use, yet the message says a.use: the name reported is the
        // one taken from the remote path.
        QTest::newRow("missing local file")
            << "Usage/a.use" << false << -1 << "Impossible d'envoyer le fichier a.use sur le serveur.\n35 (";
        QTest::newRow("server down") << "Usage/a.use" << true << int(Fault::Down)
                                     << "Impossible d'envoyer le fichier a.use sur le serveur.\n800C0005 (";
        QTest::newRow("no answer in time")
            << "Usage/a.use" << true << int(Fault::TimedOut)
            << "Impossible d'envoyer le fichier a.use sur le serveur.\n800C000B (";
    }
    void uploadFailuresAreTold()
    {
        QFETCH(QString, remote);
        QFETCH(bool, localExists);
        QFETCH(int, fault);
        QFETCH(QString, start);
        const QString path =
            localExists ? local(QStringLiteral("a.use"), "abc") : TestEnv::Root() + "/absent.use";
        if (fault >= 0)
            inject(Fault(fault));
        QVERIFY(!UploadFile(path, remote));
        QVERIFY2(G_UploadResult.startsWith(start), qPrintable(G_UploadResult));
        // The message ends with the function and a line marker; the number after it is not
        // checked, so the code may move.
        QVERIFY(G_UploadResult.contains(QStringLiteral("\n UploadFile ligne ")));
        QVERIFY(!LogText().contains(QStringLiteral("Upload File")));
        if (fault < 0)
            QVERIFY(srv.server->requests().isEmpty()); // refused before anything went out
    }

    // A quote or a line end in the name would close the header early. Each refused character
    // becomes one underscore and the blank stays: quote and semicolon give two, then the equals
    // sign, é, CR and LF give four after the x. The stored file bears the same name as the header.
    void userIdIsCleanedBeforeItReachesTheHeader()
    {
        const QString path = local(QStringLiteral("u.use"), "u");
        QVERIFY(UploadFile(path, QStringLiteral("Usage/Jean\"; x=\u00e9\r\n.use")));
        QVERIFY(srv.server->requests().last().body.contains("filename=\"Jean__ x____.use\"\r\n"));
        QCOMPARE(srv.storedFiles(), QStringList{QStringLiteral("Usage/Jean__ x____.use")});
    }

    // Text is turned into one-byte ANSI before it is escaped, so é gives %E9 and not the two bytes
    // of UTF-8, and the euro sign gives %80.
    void urlEncode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plus");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("blank") << "a b" << false << "a%20b";
        QTest::newRow("blank as plus") << "a b" << true << "a+b";
        QTest::newRow("tab") << "\t" << false << "%09";
        QTest::newRow("accent") << QStringLiteral("\u00e9") << false << "%E9";
        // Stricter than a URL needs: these four marks could stand as they are, but everything
        // other than letters and digits is escaped. The flag affects the blank alone.
        QTest::newRow("punctuation") << "-._~" << false << "%2D%2E%5F%7E";
        QTest::newRow("letters and digits") << "AZaz09" << false << "AZaz09";
        QTest::newRow("line end") << "\r\n" << false << "%0D%0A";
        QTest::newRow("euro sign") << QStringLiteral("\u20ac") << false << "%80";
    }
    void urlEncode()
    {
        QFETCH(QString, text);
        QFETCH(bool, plus);
        QFETCH(QString, encoded);
        QCOMPARE(URLEncode(text, plus), encoded);
    }

    // The logged column separates two kinds of failure. An HTTP error status is still an answer,
    // so it is logged and returned as "HTTP 404 Not Found"; a broken, late or refused exchange
    // returns a code instead and leaves no log line.
    void httpGetReplies_data()
    {
        QTest::addColumn<int>("fault"); // -1 none
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("logged");
        QTest::newRow("address") << -1 << "127.0.0.1" << true;
        QTest::newRow("not found") << int(Fault::Status404) << "HTTP 404 Not Found" << true;
        QTest::newRow("server error") << int(Fault::Status500) << "HTTP 500 Internal Server Error" << true;
        QTest::newRow("cut off") << int(Fault::Truncated) << "800C0008 " << false;
        QTest::newRow("no answer in time") << int(Fault::TimedOut) << "800C000B " << false;
        QTest::newRow("server down") << int(Fault::Down) << "800C0005 " << false;
    }
    void httpGetReplies()
    {
        QFETCH(int, fault);
        QFETCH(QString, start);
        QFETCH(bool, logged);
        if (fault >= 0)
            inject(Fault(fault));
        const QString url = ServerRootForTest() + QStringLiteral("/GetIP.php");
        const QString reply = HttpGet(url);
        QVERIFY2(reply.startsWith(start), qPrintable(reply));
        // Failures of the connection itself carry a second line with the network error, which an
        // HTTP status does not have.
        if (!logged)
            QVERIFY(reply.contains(QStringLiteral("\nLast DLL error : ")));
        // Compares in both directions: a log line where none is due fails the row as much as a
        // missing one.
        QCOMPARE(LogText().contains(QStringLiteral("HTTP ") + url), logged);
    }

    void refusedConnectionReadsAsAFrenchSentence()
    {
        // The server's port is closed: Qt's own text comes only after a French sentence, as detail.
        inject(Fault::Down);
        // Ends just inside the bracket, because the detail after it is Qt's own text and can
        // differ between systems.
        const QString sentence = QStringLiteral("Connexion refusée par le serveur. (détail : ");
        // The bracket must hold at least one character and be closed, which the plain prefix
        // comparison cannot show.
        const QRegularExpression detailAfter(
            QStringLiteral("Connexion refusée par le serveur\\. \\(détail : [^)]+\\)"));
        const QString path = local(QStringLiteral("a.use"), "abc");
        QVERIFY(!UploadFile(path, QStringLiteral("Usage/a.use")));
        QVERIFY2(G_UploadResult.contains(QStringLiteral("(Serveur ou fichier introuvable : ") + sentence),
                 qPrintable(G_UploadResult));
        QVERIFY2(detailAfter.match(G_UploadResult).hasMatch(), qPrintable(G_UploadResult));
        const QString reply = HttpGet(ServerRootForTest() + QStringLiteral("/GetIP.php"));
        // HttpGet puts the code and its general meaning on the first line, then Qt's error number
        // and the French sentence on the second. UploadFile places the same sentence inside its
        // brackets, so both checks share it.
        QVERIFY2(
            reply.startsWith(QStringLiteral("800C0005 Serveur ou fichier introuvable\nLast DLL error : ") +
                             QString::number(int(QNetworkReply::ConnectionRefusedError)) +
                             QStringLiteral(" : ") + sentence),
            qPrintable(reply));
        QVERIFY2(detailAfter.match(reply).hasMatch(), qPrintable(reply));
    }

    // The text has three layers: the general meaning of the code, the French sentence for the
    // network error, then Qt's detail.
    void timedOutTransferReadsAsAFrenchSentence()
    {
        inject(Fault::TimedOut);
        QVERIFY(!UploadFile(local(QStringLiteral("a.use"), "abc"), QStringLiteral("Usage/a.use")));
        QVERIFY2(G_UploadResult.contains(QStringLiteral(
                     "(Délai de connexion dépassé : Le serveur ne répond pas : délai d'attente "
                     "dépassé. (détail : ")),
                 qPrintable(G_UploadResult));
    }

    // Tests the wording alone, without a server, so errors that are hard to provoke on loopback,
    // such as a refused certificate, are covered too.
    void networkFailureTexts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << "Connection refused"
                                 << "Connexion refusée par le serveur. (détail : Connection refused)";
        QTest::newRow("host not found")
            << int(QNetworkReply::HostNotFoundError) << "Host plvn.invalid not found"
            << "Serveur introuvable. (détail : Host plvn.invalid not found)";
        QTest::newRow("time-out") << int(QNetworkReply::TimeoutError) << "Socket operation timed out"
                                  << "Le serveur ne répond pas : délai d'attente dépassé. (détail : Socket "
                                     "operation timed out)";
        QTest::newRow("page not found") << int(QNetworkReply::ContentNotFoundError) << "Not Found"
                                        << "Page introuvable sur le serveur (404). (détail : Not Found)";
        QTest::newRow("certificate") << int(QNetworkReply::SslHandshakeFailedError) << "SSL handshake failed"
                                     << "La connexion sécurisée au serveur a échoué : son certificat est "
                                        "refusé. (détail : SSL handshake failed)";
        // An error without a sentence of its own falls back to a general one and still shows its
        // detail.
        QTest::newRow("any other")
            << int(QNetworkReply::UnknownNetworkError) << "Network unreachable"
            << "La communication avec le serveur a échoué. (détail : Network unreachable)";
        // A detail made of blanks counts as none, and the sentence then ends without an empty
        // bracket.
        QTest::newRow("no detail") << int(QNetworkReply::RemoteHostClosedError) << " "
                                   << "Le serveur a coupé la connexion.";
    }
    void networkFailureTexts()
    {
        QFETCH(int, error);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        QCOMPARE(NetworkFailureText(error, detail), text);
    }

    // The counterpart of the time-out tests: a delay of 50 must not be taken for silence, neither
    // by the file transfer nor by HttpGet. The catalogue is encoded because AcquireFile refuses
    // one that is not.
    void slowAnswerWithinTheTimeOutIsTaken()
    {
        srv.serve(QStringLiteral("Tanks.key"),
                  EncodeCatalogue({QStringLiteral("Lagonette;45;45;50;0.6;0;0;0;0;0")}));
        srv.server->delayAnswers(50);
        QVERIFY(AcquireFile(QStringLiteral("Tanks.key")));
        QVERIFY(QFile::exists(TestEnv::DataPath() + "/Tanks.key"));
        QCOMPARE(HttpGet(ServerRootForTest() + "/GetIP.php"), QStringLiteral("127.0.0.1"));
    }

    // Both kinds of line end go, and no blank replaces them.
    void httpGetJoinsTheLinesOfAReply()
    {
        srv.server->answerBody("ligne 1\r\nligne 2\n");
        QCOMPARE(HttpGet(ServerRootForTest() + "/GetIP.php"), QStringLiteral("ligne 1ligne 2"));
    }

    // The message holds "&" and "+", which unescaped would start a new parameter and turn into a
    // blank. Finding them whole in the server's journal shows that they survived the journey, and
    // the accents arrive as single bytes.
    void reportMessageIsDelivered()
    {
        const QString url = ServerRootForTest() + QStringLiteral("/VIZOvevaZer.php?Message=") +
                            URLEncode(QStringLiteral("Problème : 1-2 & 3+4"), false) +
                            QStringLiteral("&Subject=") + URLEncode(QStringLiteral("Rapport é"), false);
        QVERIFY(HttpGet(url).startsWith(QStringLiteral("Sent")));
        const QByteArray journal = TestEnv::ReadBytes(srv.store() + "/Messages.txt");
        QVERIFY(journal.contains(" Rapport \xe9\r\nProbl\xe8me : 1-2 & 3+4\r\n"));
    }

    // Several faults share a code: a 404 and an unreachable server are both NotFound, while a 500
    // and a cut-off answer are both Failed.
    void downloadWritesTheFileOnlyOnSuccess_data()
    {
        QTest::addColumn<int>("fault"); // -1 none
        QTest::addColumn<int>("code");
        QTest::newRow("success") << -1 << 0;
        QTest::newRow("not found") << int(Fault::Status404) << TransferCodes::NotFound;
        QTest::newRow("server error") << int(Fault::Status500) << TransferCodes::Failed;
        QTest::newRow("cut off") << int(Fault::Truncated) << TransferCodes::Failed;
        QTest::newRow("no answer in time") << int(Fault::TimedOut) << TransferCodes::TimedOut;
        QTest::newRow("server down") << int(Fault::Down) << TransferCodes::NotFound;
    }
    void downloadWritesTheFileOnlyOnSuccess()
    {
        QFETCH(int, fault);
        QFETCH(int, code);
        const QByteArray fresh(5000, 'n');
        srv.serve(QStringLiteral("model.txt"), fresh);
        const QString dest = TestEnv::DataPath() + "/model.txt";
        // An older file stands at the destination, so a failure that emptied or half overwrote it
        // would show in the comparison below.
        TestEnv::WriteBytes(dest, "ancien");
        if (fault >= 0)
            inject(Fault(fault));
        const QString url = ServerRootForTest() + "/Dudidure/PLVN/model.txt";
        QCOMPARE(DownloadFile(url, dest), code);
        QCOMPARE(TestEnv::ReadBytes(dest), code == 0 ? fresh : QByteArray("ancien"));
        // Unlike an upload, a download is logged even when it fails, together with its address.
        QVERIFY(LogText().contains(QStringLiteral("Download File")));
        QVERIFY(LogText().contains(url));
    }

    // Takes the same call as the test above, but for a catalogue, and expects no line in the log.
    void downloadOfCataloguesIsNotLogged()
    {
        srv.serve(QStringLiteral("Pumps.key"), EncodeCatalogue({QStringLiteral("A;B;1;2;3;4;5")}));
        QCOMPARE(DownloadFile(ServerRootForTest() + "/Dudidure/PLVN/Pumps.key", TestEnv::Root() + "/p.key"),
                 0);
        QVERIFY(!LogText().contains(QStringLiteral("Download File")));
    }

    void acquireReplacesTheCopy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("catalogue") << "Ramps.key";
        QTest::newRow("version file") << "VerCheck.key";
    }
    void acquireReplacesTheCopy()
    {
        QFETCH(QString, name);
        // The content has to suit the name, since AcquireFile examines it before replacing
        // anything: six digits first for the version file, an encoded record for a catalogue.
        const QByteArray fresh = name == u"VerCheck.key"
                                     ? QByteArray("240601 240415 000000\r\n\r\n")
                                     : EncodeCatalogue({QStringLiteral("Lumia 90;90;1;2;3;4;5;6;")});
        srv.serve(name, fresh);
        TestEnv::WriteBytes(TestEnv::DataPath() + u'/' + name, "ancien");
        QVERIFY(AcquireFile(name));
        QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + u'/' + name), fresh);
        // Cutting the four characters of ".key" gives the name a backup would have, such as
        // Ramps.bak; a successful replacement leaves none.
        QVERIFY(!QFile::exists(TestEnv::DataPath() + u'/' + name.chopped(4) + ".bak"));
        QVERIFY(Dialogs::ShownList().empty());
    }

    void failedAcquireKeepsThePreviousCopy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("code");
        // Crosses both files with all seven faults, fourteen rows in all, because each file has
        // its own content check.
        for (const QString& name : {QStringLiteral("Ramps.key"), QStringLiteral("VerCheck.key")}) {
            const QByteArray n = name.toLatin1();
            QTest::newRow(n + " not found") << name << int(Fault::Status404) << "800C0005";
            QTest::newRow(n + " server error") << name << int(Fault::Status500) << "800C0008";
            // The transfer itself succeeds here and the content is what gets refused, so the code
            // is 800C0007 and not one of the codes for a failed transfer. An empty answer counts
            // the same way.
            QTest::newRow(n + " error page with 200") << name << int(Fault::HtmlPage) << "800C0007";
            QTest::newRow(n + " empty answer") << name << int(Fault::EmptyBody) << "800C0007";
            QTest::newRow(n + " cut off") << name << int(Fault::Truncated) << "800C0008";
            QTest::newRow(n + " no answer in time") << name << int(Fault::TimedOut) << "800C000B";
            QTest::newRow(n + " server down") << name << int(Fault::Down) << "800C0005";
        }
    }
    void failedAcquireKeepsThePreviousCopy()
    {
        QFETCH(QString, name);
        QFETCH(int, fault);
        QFETCH(QString, code);
        // A good file is served first, so the injected fault is the sole reason for the failure.
        srv.serve(name, name == u"VerCheck.key"
                            ? QByteArray("240601 240415 000000\r\n")
                            : EncodeCatalogue({QStringLiteral("Lumia 90;90;1;2;3;4;5;6;")}));
        const QByteArray previous = "copie précédente";
        const QString dest = TestEnv::DataPath() + u'/' + name;
        TestEnv::WriteBytes(dest, previous);
        const QString url = ServerRootForTest() + "/Dudidure/PLVN/" + name;
        inject(Fault(fault));
        // The answer has to be queued before the call that shows the box; the count below then
        // makes sure that one failure gives one box.
        Dialogs::Answer(vbOK);
        QVERIFY(!AcquireFile(name));
        QCOMPARE(TestEnv::ReadBytes(dest), previous);
        QVERIFY(!QFile::exists(dest.chopped(4) + ".bak"));
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        const auto& shown = Dialogs::ShownList().front();
        QCOMPARE(shown.text, QStringLiteral("Erreur lors du téléchargement de ") + url + u'\n' + code);
        QCOMPARE(shown.style, int(vbExclamation));
        QCOMPARE(shown.title, QString());
    }

    // A user's file put back from the server: only a whole copy replaces it, after a backup.
    void restoreReplacesOnlyAfterEveryStep_data()
    {
        QTest::addColumn<int>("fault"); // -1 none
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("code");
        QTest::newRow("whole copy") << -1 << int(ServerRestore::Restored) << 0;
        QTest::newRow("not found") << int(Fault::Status404) << int(ServerRestore::DownloadFailed)
                                   << TransferCodes::NotFound;
        QTest::newRow("server error")
            << int(Fault::Status500) << int(ServerRestore::DownloadFailed) << TransferCodes::Failed;
        QTest::newRow("cut off") << int(Fault::Truncated) << int(ServerRestore::DownloadFailed)
                                 << TransferCodes::Failed;
        QTest::newRow("no answer in time")
            << int(Fault::TimedOut) << int(ServerRestore::DownloadFailed) << TransferCodes::TimedOut;
        QTest::newRow("server down") << int(Fault::Down) << int(ServerRestore::DownloadFailed)
                                     << TransferCodes::NotFound;
        // The code stays 0 because the download worked: the caller has to look at the outcome, not
        // just at the code, to know whether the file was replaced.
        QTest::newRow("error page with 200") << int(Fault::HtmlPage) << int(ServerRestore::NotWhole) << 0;
        QTest::newRow("empty answer") << int(Fault::EmptyBody) << int(ServerRestore::NotWhole) << 0;
    }
    void restoreReplacesOnlyAfterEveryStep()
    {
        QFETCH(int, fault);
        QFETCH(int, outcome);
        QFETCH(int, code);
        const QByteArray copy = "copie du serveur\r\n";
        srv.serve(QStringLiteral("mine.txt"), copy);
        const QString dest = TestEnv::DataPath() + "/mine.txt";
        const QString backup = TestEnv::DataPath() + "/mine.bak";
        TestEnv::WriteBytes(dest, "mes données");
        if (fault >= 0)
            inject(Fault(fault));
        // The last argument decides whether the downloaded bytes are a whole copy. Here they must
        // begin with "copie", which neither the HTML page nor an empty answer does.
        const ServerRestore r =
            RestoreFromServer(ServerRootForTest() + "/Dudidure/PLVN/mine.txt", dest, backup,
                              [](const QByteArray& b) { return b.startsWith("copie"); });
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.code, code);
        const bool restored = outcome == ServerRestore::Restored;
        QCOMPARE(TestEnv::ReadBytes(dest), restored ? copy : QByteArray("mes données"));
        // The backup appears with a successful restore and not before, so a failed attempt cannot
        // write over an older backup.
        QCOMPARE(QFile::exists(backup), restored);
        if (restored) {
            QCOMPARE(TestEnv::ReadBytes(backup), QByteArray("mes données"));
            // Kept as well under a name of its own beside the backup.
            QVERIFY2(QFileInfo(r.keptAs).fileName().startsWith("mine ") && r.keptAs.endsWith(".bak"),
                     qPrintable(r.keptAs));
            QCOMPARE(TestEnv::ReadBytes(r.keptAs), QByteArray("mes données"));
        } else {
            QVERIFY(r.keptAs.isEmpty());
        }
        // No half-finished download may stay beside the keeper's file, whichever way the restore
        // ended.
        QVERIFY(!QFile::exists(TestEnv::DataPath() + "/mine.download"));
        QVERIFY(Dialogs::ShownList().empty());
        // This wording puts "Erreur :" before the code, which the box shown by AcquireFile does
        // not.
        QCOMPARE(DownloadErrorText("http://x/a.log", TransferCodes::NotFound),
                 QStringLiteral("Erreur lors du téléchargement de http://x/a.log\nErreur : 800C0005"));
    }

    // The files a restore makes beside the keeper's file and does not keep carry the atomic writer's
    // mark: the copy downloaded that a kill leaves before it is read and removed goes at the next
    // start, and no name a keeper may give a file is taken or removed.
    void restoreMakesOnlyTheWritersTemporaries()
    {
        srv.serve(QStringLiteral("mine.txt"), "copie du serveur\r\n");
        const QString folder = TestEnv::DataPath();
        const QString dest = folder + "/mine.txt";
        TestEnv::WriteBytes(dest, "mes données");
        const QByteArray keepers = "le fichier du récifaliste";
        // A file of the keeper's own whose name could be mistaken for a temporary; it has to come
        // through both the restore and the clean-up untouched.
        TestEnv::WriteBytes(folder + "/mine.download", keepers);
        // Watching starts before the restore, because the temporaries come and go within the call
        // and a listing afterwards would miss them.
        FolderWatch watch(folder);
        QVERIFY(watch.Watching());
        const ServerRestore r =
            RestoreFromServer(ServerRootForTest() + "/Dudidure/PLVN/mine.txt", dest, folder + "/mine.bak",
                              [](const QByteArray&) { return true; });
        QVERIFY(r.ok());
        const QStringList kept = {"mine.txt", "mine.bak", QFileInfo(r.keptAs).fileName()};
        QStringList copies; // of the file restored: the copy downloaded, the new file before its rename
        for (const QString& name : watch.Made()) {
            // Files that are meant to stay, and those unrelated to the restored one, are passed
            // over; what remains must be temporaries.
            if (kept.contains(name) || !name.startsWith("mine"))
                continue;
            // Cutting the fixed-length suffix gives back the name the temporary was made for, and
            // the writer's own rule must then recognise the pair.
            QVERIFY2(IsWriteLeftoverName(name, name.chopped(kWriteTemporarySuffixBytes)), qPrintable(name));
            QVERIFY2(!QFileInfo::exists(folder + u'/' + name), qPrintable(name));
            // Temporaries of the backups are checked like the others but not counted here, since
            // they are made for another name.
            if (IsWriteLeftoverName(name, "mine.txt"))
                copies << name;
        }
        // Also guards the use of copies[0] below: with another count the test ends here.
        QCOMPARE(copies.size(), 2);
        // What a kill between the download and its removal leaves, the next start removes.
        TestEnv::WriteBytes(folder + u'/' + copies[0], "copie du serveur\r\n");
        // The returned list must hold the left-over copy and nothing else, so no file of the
        // keeper was removed along with it.
        QCOMPARE(RemoveWriteLeftoversUnder(folder, 0), QStringList{folder + u'/' + copies[0]});
        QCOMPARE(TestEnv::ReadBytes(folder + "/mine.download"), keepers);
        QCOMPARE(TestEnv::ReadBytes(dest), QByteArray("copie du serveur\r\n"));
    }

    void restoreWithoutABackupReplacesNothing()
    {
        srv.serve(QStringLiteral("mine.txt"), "copie\r\n");
        const QString dest = TestEnv::DataPath() + "/mine.txt";
        TestEnv::WriteBytes(dest, "mes données");
        // The backup cannot be written (its folder is a file): the file in place stays.
        TestEnv::WriteBytes(TestEnv::Root() + "/occupied", "x");
        const ServerRestore r =
            RestoreFromServer(ServerRootForTest() + "/Dudidure/PLVN/mine.txt", dest,
                              TestEnv::Root() + "/occupied/mine.bak", [](const QByteArray&) { return true; });
        // The download was good, but without a backup the old file may not be replaced, so the
        // outcome is NotSaved and the data stays.
        QCOMPARE(int(r.outcome), int(ServerRestore::NotSaved));
        QCOMPARE(TestEnv::ReadBytes(dest), QByteArray("mes données"));
        // Nothing in place yet (a new computer): the copy is written, no backup is needed.
        const QString fresh = TestEnv::DataPath() + "/new/mine.txt";
        // The impossible backup path is used again on purpose: with nothing to save it does not
        // matter. The folder "new" does not exist yet, so the restore has to create it.
        QVERIFY(RestoreFromServer(ServerRootForTest() + "/Dudidure/PLVN/mine.txt", fresh,
                                  TestEnv::Root() + "/occupied/mine.bak",
                                  [](const QByteArray&) { return true; })
                    .ok());
        QCOMPARE(TestEnv::ReadBytes(fresh), QByteArray("copie\r\n"));
    }

    // Nothing in place yet (a new computer) and the folder's sync fails once the copy has its name:
    // the copy is restored, not confirmed, never "not saved".
    void restoreOntoNoFileTheDiskDidNotConfirm()
    {
        srv.serve(QStringLiteral("mine.txt"), "copie\r\n");
        const QString fresh = TestEnv::DataPath() + "/new/mine.txt";
        // Returning true makes the call fail. Asking for the new content as well lets earlier
        // folder syncs pass, such as one before the file has its name, and hits the one after it.
        SetWriteFailureForTests([&fresh](WriteCall call) {
            return call == WriteCall::FolderSync && TestEnv::ReadBytes(fresh) == "copie\r\n";
        });
        const ServerRestore r =
            RestoreFromServer(ServerRootForTest() + "/Dudidure/PLVN/mine.txt", fresh,
                              TestEnv::DataPath() + "/new/mine.bak", [](const QByteArray&) { return true; });
        // Cleared before the checks, because a failing check leaves the function at once and the
        // hook would keep a reference to a local string that is gone.
        SetWriteFailureForTests({});
        QCOMPARE(int(r.outcome), int(ServerRestore::Restored));
        // Restored and confirmed are separate facts: the copy is in place and readable, but the
        // disk has not vouched for its name.
        QVERIFY(!r.confirmed);
        QVERIFY(r.keptAs.isEmpty());
        QCOMPARE(TestEnv::ReadBytes(fresh), QByteArray("copie\r\n"));
        // Neither a backup nor a temporary may stay behind, as there was no earlier file to keep.
        QCOMPARE(QDir(TestEnv::DataPath() + "/new").entryList(QDir::Files), QStringList{"mine.txt"});
    }

    // Each file a restore replaces keeps a copy of its own, which a later restore never writes over;
    // a copy the keeper declines changes nothing.
    void restoreNeverWritesOverAKeptCopy()
    {
        // The names of the kept copies carry the time, so a fixed clock makes them predictable and
        // brings two restores into the same second.
        SetShellClockForTests(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
        srv.serve(QStringLiteral("mine.txt"), "copie\r\n");
        const QString url = ServerRootForTest() + "/Dudidure/PLVN/mine.txt";
        const QString dest = TestEnv::DataPath() + "/mine.txt";
        const QString backup = TestEnv::DataPath() + "/mine.bak";
        auto whole = [](const QByteArray&) { return true; };
        // Puts the given content in place before every restore. The last callback stands for the
        // keeper's answer and agrees only if it was handed the server's copy and the present
        // content, so wrong arguments would come out as Declined.
        auto restore = [&](const QByteArray& inPlace, bool yes) {
            TestEnv::WriteBytes(dest, inPlace);
            return RestoreFromServer(url, dest, backup, whole, {},
                                     [&](const QByteArray& copy, const QByteArray& current) {
                                         return copy == "copie\r\n" && current == inPlace && yes;
                                     });
        };
        // Refusing comes before any writing: the file is unchanged and there is no backup either.
        QCOMPARE(int(restore("premier", false).outcome), int(ServerRestore::Declined));
        QCOMPARE(TestEnv::ReadBytes(dest), QByteArray("premier"));
        QVERIFY(!QFile::exists(backup));
        const QString first = TestEnv::DataPath() + "/mine 20240101-120000.bak";
        QCOMPARE(restore("premier", true).keptAs, first);
        // Same second, so the plain name is taken and "-2" is added instead of writing over the
        // first copy.
        QCOMPARE(restore("second", true).keptAs, TestEnv::DataPath() + "/mine 20240101-120000-2.bak");
        // The copy again over itself: nothing is lost, nothing more is kept.
        QVERIFY(restore("copie\r\n", true).keptAs.isEmpty());
        QCOMPARE(TestEnv::ReadBytes(first), QByteArray("premier"));
        QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + "/mine 20240101-120000-2.bak"),
                 QByteArray("second"));
        // The plain backup, unlike the numbered copies, is replaced at each restore: it held
        // "premier", then "second", and now the content that was in place last.
        QCOMPARE(TestEnv::ReadBytes(backup), QByteArray("copie\r\n"));
        QCOMPARE(TestEnv::ReadBytes(dest), QByteArray("copie\r\n"));
        SetShellClockForTests(QDateTime());
    }

    void uploadWaitsNoLongerThanAsked()
    {
        // An answer two seconds late comes well within the usual time-out, but not within the
        // shorter one asked for.
        srv.server->delayAnswers(2000);
        const QString path = local("ICP.log", "x\r\n");
        // The third argument limits this one call to 200 against an answer delayed by 2000, while
        // the general time-out is left as it was.
        QVERIFY(!UploadFile(path, "ICP-OES/a.log", 200));
        QVERIFY2(G_UploadResult.contains("800C000B"), qPrintable(G_UploadResult));
    }

    // Each row breaks the rule in its own way: a letter o among the digits, four digits instead of
    // six, and a blank in front, which is not trimmed away.
    void versionTextThatIsNotSixDigitsIsRefused_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::newRow("letters") << QByteArray("24o601 240415 000000\r\n");
        QTest::newRow("too short") << QByteArray("2406\r\n");
        QTest::newRow("blank first") << QByteArray(" 240601\r\n");
    }
    void versionTextThatIsNotSixDigitsIsRefused()
    {
        QFETCH(QByteArray, served);
        srv.serve(QStringLiteral("VerCheck.key"), served);
        // The refusal shows an error box, whose answer must be ready beforehand.
        Dialogs::Answer(vbOK);
        QVERIFY(!AcquireFile(QStringLiteral("VerCheck.key")));
        // There was no earlier copy, so a refused text must not leave a first one either.
        QVERIFY(!QFile::exists(TestEnv::DataPath() + "/VerCheck.key"));
    }

    // The rule depends on the file name: six digits for the version file, an encoded record for a
    // catalogue, and at least one byte for a name without a format of its own.
    void acceptableDownloads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("version") << "VerCheck.key" << QByteArray("240502") << true;
        QTest::newRow("version with letters") << "VerCheck.key" << QByteArray("2405a2 1") << false;
        // An empty line between two records is tolerated.
        QTest::newRow("catalogue") << "Tanks.key" << EncodeCatalogue({"A;1;2", "", "B;3;4"}) << true;
        // Properly encoded, but "rien" has no semicolon and so holds no record.
        QTest::newRow("catalogue without record") << "Tanks.key" << EncodeCatalogue({"rien"}) << false;
        // Readable records are refused when they are not encoded, since decoding them does not
        // give records.
        QTest::newRow("clear text instead of scrambled") << "Tanks.key" << QByteArray("A;1;2\r\n") << false;
        QTest::newRow("other file") << "Templates.txt" << QByteArray("x") << true;
        QTest::newRow("empty") << "Templates.txt" << QByteArray() << false;
    }
    void acceptableDownloads()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QCOMPARE(AcceptableDownload(name, bytes), ok);
    }

private:
    // Asks the running server at each call, so the address belongs to the one init() started for
    // the present row.
    QString ServerRootForTest() const { return srv.server->url(); }
};

PELVARION_TEST_MAIN(TestTransfers)
#include "test_transfers.moc"
