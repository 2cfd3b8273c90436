// The keeper's identifier rule and the server names made from it: what the rule lets through, the
// cleaned form proposed in place of one that breaks it, and that two keepers whose identifiers differ
// never share a server name, whatever the kind of file.

#include "shell/core/ServerNames.h"
#include "support/TestEnv.h"

#include <QMap>

namespace {

// Identifiers chosen to meet where a looser naming let them meet: accents folded or dropped,
// punctuation made "_", a tank number that reads as part of an identifier, case.
const QStringList kKeepers = {
    QStringLiteral("Jose"),      QStringLiteral("Jos"),        QStringLiteral("Fran_oise"),
    QStringLiteral("Francoise"), QStringLiteral("Fran-oise"),  QStringLiteral("a"),
    QStringLiteral("A"),         QStringLiteral("a-1"),        QStringLiteral("a-1-2"),
    QStringLiteral("a-0"),       QStringLiteral("a-01"),       QStringLiteral("a-"),
    QStringLiteral("a1"),        QStringLiteral("a_1"),        QStringLiteral("recif-12345678"),
    QStringLiteral("recif"),     QStringLiteral("NEW"),        QStringLiteral("1"),
    QStringLiteral("-"),         QStringLiteral("x"),          QStringLiteral("u1"),
    QStringLiteral("240502"),    QStringLiteral("2405021403"), QString(24, u'z'),
    QString(23, u'z'),
};

const QStringList kStamps = {QStringLiteral("240502140307"), QStringLiteral("240502140301"),
                             QStringLiteral("111111111111")};

enum class Kind { LogBook, History, ErrorReport, ErrorCapture, Hosted, UsageRecord, UsageLog };

// Every name of one kind an identifier gives: over a few tanks, or a few time stamps.
QStringList NamesOf(Kind kind, const QString& id)
{
    QStringList out;
    switch (kind) {
    case Kind::LogBook:
        for (int tank : {0, 1, 2, 10, 12})
            out << ServerNames::LogBook(id, tank);
        break;
    case Kind::History: out << ServerNames::History(id); break;
    default:
        for (const QString& stamp : kStamps)
            out << (kind == Kind::ErrorReport    ? ServerNames::ErrorReport(stamp, id)
                    : kind == Kind::ErrorCapture ? ServerNames::ErrorCapture(stamp, id)
                    : kind == Kind::Hosted       ? ServerNames::Hosted(id, stamp)
                    : kind == Kind::UsageRecord  ? ServerNames::UsageRecord(stamp, id)
                                                 : ServerNames::UsageLog(stamp, id));
        break;
    }
    return out;
}

} // namespace

class TestServerNames : public QObject {
    Q_OBJECT
private slots:
    void ruleAndCleanedForm_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("letters") << "Marc" << true << "Marc";
        QTest::newRow("digits, - and _") << "recif-2_B9" << true << "recif-2_B9";
        QTest::newRow("24 characters") << QString(24, u'r') << true << QString(24, u'r');
        QTest::newRow("25 characters") << QString(25, u'r') << false << QString(24, u'r');
        QTest::newRow("60 characters") << QString(30, u'a') + QString(30, u'b') << false << QString(24, u'a');
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("accent") << "José" << false << "Jose";
        QTest::newRow("cedilla") << "Françoise" << false << "Francoise";
        QTest::newRow("capital accents") << "ÉLÈVE" << false << "ELEVE";
        QTest::newRow("punctuation") << "Marc!" << false << "Marc";
        QTest::newRow("path") << "../x" << false << "x";
        QTest::newRow("back slash") << "a\\b" << false << "ab";
        QTest::newRow("blanks") << " Marc " << false << "Marc";
        QTest::newRow("line end") << "Marc\r\nX" << false << "MarcX";
        QTest::newRow("dot") << "a.b" << false << "ab";
        QTest::newRow("ligature") << "ﬁlet" << false << "filet";
        QTest::newRow("wide letters") << "ＡＢ" << false << "AB";
        QTest::newRow("nothing left") << "ßø€" << false << "";
        QTest::newRow("accents past 24")
            << QString(22, u'e') + QStringLiteral("éé") << false << QString(24, u'e');
    }
    void ruleAndCleanedForm()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QFETCH(QString, cleaned);
        QCOMPARE(IsValidUserID(id), valid);
        QCOMPARE(CleanUserID(id), cleaned);
        // The cleaned form keeps the rule (or is nothing), and an identifier keeping it stays itself.
        QVERIFY(cleaned.isEmpty() || IsValidUserID(cleaned));
        QCOMPARE(ServerNames::Keeper(id), valid ? id : QString());
    }

    // For each kind of server file, every name made from one identifier (over tanks or time stamps)
    // belongs to that identifier only.
    void distinctIdentifiersNeverShareAServerName_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("logbook") << int(Kind::LogBook);
        QTest::newRow("analysis history") << int(Kind::History);
        QTest::newRow("error report") << int(Kind::ErrorReport);
        QTest::newRow("error capture") << int(Kind::ErrorCapture);
        QTest::newRow("hosted picture") << int(Kind::Hosted);
        QTest::newRow("statistics record") << int(Kind::UsageRecord);
        QTest::newRow("statistics log") << int(Kind::UsageLog);
    }
    void distinctIdentifiersNeverShareAServerName()
    {
        QFETCH(int, kind);
        QMap<QString, QString> owner;
        for (const QString& id : kKeepers) {
            QVERIFY2(IsValidUserID(id), qPrintable(id));
            for (const QString& name : NamesOf(Kind(kind), id)) {
                QVERIFY(!name.isEmpty());
                QVERIFY2(name.contains(id), qPrintable(name));
                // A plain file name the server takes as it is: no path, no character it would change.
                QVERIFY2(!name.contains(QStringLiteral("..")) && !name.contains(u'\\') &&
                             !name.contains(u' '),
                         qPrintable(name));
                QVERIFY2(!owner.contains(name) || owner.value(name) == id,
                         qPrintable(name + QStringLiteral(" : ") + owner.value(name) + QStringLiteral(" / ") +
                                    id));
                owner.insert(name, id);
            }
        }
    }

    // Nothing is published or restored under an identifier that breaks the rule: the logbook and the
    // history have no name for it, and the reports and statistics are named as without one.
    void identifierBreakingTheRuleNamesNothingOfItsOwn_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("accent") << "José";
        QTest::newRow("path") << "../x";
        QTest::newRow("blanks") << " Marc ";
        QTest::newRow("60 characters") << QString(60, u'm');
    }
    void identifierBreakingTheRuleNamesNothingOfItsOwn()
    {
        QFETCH(QString, id);
        const QString stamp = kStamps.first();
        for (int tank : {0, 1, 2})
            QCOMPARE(ServerNames::LogBook(id, tank), QString());
        QCOMPARE(ServerNames::History(id), QString());
        QCOMPARE(ServerNames::ErrorReport(stamp, id), stamp + QStringLiteral("NEW.err"));
        QCOMPARE(ServerNames::ErrorCapture(stamp, id), stamp + QStringLiteral(".jpg"));
        QCOMPARE(ServerNames::Hosted(id, stamp), stamp + QStringLiteral(".jpg"));
        QCOMPARE(ServerNames::UsageRecord(stamp, id), stamp + QStringLiteral(".use"));
        QCOMPARE(ServerNames::UsageLog(stamp, id), QStringLiteral("Usage/") + stamp + QStringLiteral(".log"));
    }

    void namesAsTheServerKeepsThem()
    {
        QCOMPARE(ServerNames::LogBook(QStringLiteral("maree"), 2), QStringLiteral("maree-2"));
        QCOMPARE(ServerNames::LogBook(QStringLiteral("maree"), 0), QStringLiteral("maree"));
        // An identifier reading as another keeper's tank keeps its single-tank logbook apart.
        QCOMPARE(ServerNames::LogBook(QStringLiteral("maree-2"), 0), QStringLiteral("maree-2-0"));
        QCOMPARE(ServerNames::History(QStringLiteral("benitier")), QStringLiteral("ICP-OES/benitier.log"));
        QCOMPARE(ServerNames::ErrorReport(QStringLiteral("240502140307"), QStringLiteral("u1")),
                 QStringLiteral("240502140307u1.err"));
        QCOMPARE(ServerNames::Hosted(QStringLiteral("u1"), QStringLiteral("240502140307")),
                 QStringLiteral("u1240502140307.jpg"));
        QCOMPARE(ServerNames::UsageLog(QStringLiteral("240502140307"), QStringLiteral("Marc")),
                 QStringLiteral("Usage/240502140307Marc.log"));
    }
};

PELVARION_TEST_MAIN(TestServerNames)
#include "test_servernames.moc"
