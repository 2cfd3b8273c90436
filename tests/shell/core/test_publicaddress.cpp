// The public-address reply: an IPv4 or IPv6 address is kept as sent, less the blanks around it;
// anything else gives no address.

#include "support/TestEnv.h"

#include "shell/core/PublicAddress.h"

// Qt Test pairs the two slots by name: the one ending in _data fills the table, then the other
// runs once for each row, with reply as the input and kept as the expected answer.
class TestPublicAddress : public QObject {
    Q_OBJECT

private slots:
    void keepsOnlyAnAddress_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("kept");
        // A null string, standing for "no address". QCOMPARE takes a null and an empty QString as
        // equal, so these rows ask for an empty answer without telling the two apart.
        const QString none;
        QTest::newRow("IPv4") << "203.0.113.7"
                              << "203.0.113.7";
        QTest::newRow("IPv4 with a line end") << "203.0.113.7\r\n"
                                              << "203.0.113.7";
        QTest::newRow("IPv4 extremes") << "0.0.0.0"
                                       << "0.0.0.0";
        QTest::newRow("IPv4 255") << "255.255.255.255"
                                  << "255.255.255.255";
        QTest::newRow("IPv4 part over 255") << "256.1.1.1" << none;
        QTest::newRow("IPv4 leading zero") << "10.01.1.1" << none;
        QTest::newRow("IPv4 three parts") << "10.1.1" << none;
        QTest::newRow("IPv4 five parts") << "10.1.1.1.1" << none;
        QTest::newRow("IPv4 empty part") << "10..1.1" << none;
        QTest::newRow("IPv4 sign") << "+10.1.1.1" << none;
        // Kept as sent means no rewriting either: the leading zeros of 0db8 and 0042 stay and the
        // run of zero groups is not shortened to a gap.
        QTest::newRow("IPv6 full") << "2001:0db8:0000:0000:0000:ff00:0042:8329"
                                   << "2001:0db8:0000:0000:0000:ff00:0042:8329";
        QTest::newRow("IPv6 short") << " 2001:db8::1 "
                                    << "2001:db8::1";
        QTest::newRow("IPv6 loopback") << "::1"
                                       << "::1";
        QTest::newRow("IPv6 any") << "::"
                                  << "::";
        QTest::newRow("IPv6 trailing gap") << "fe80::"
                                           << "fe80::";
        // The dotted part takes the room of two groups, so this makes three groups and a gap that
        // fills the other five.
        QTest::newRow("IPv6 mapped IPv4") << "::ffff:192.0.2.1"
                                          << "::ffff:192.0.2.1";
        // Seven groups are written and the gap stands for the eighth. With eight written, as two
        // rows below, nothing is left for a gap to fill.
        QTest::newRow("IPv6 seven groups and a gap") << "1:2:3:4:5:6:7::"
                                                     << "1:2:3:4:5:6:7::";
        QTest::newRow("IPv6 nine groups") << "1:2:3:4:5:6:7:8:9" << none;
        QTest::newRow("IPv6 eight groups and a gap") << "1:2:3:4::5:6:7:8" << none;
        QTest::newRow("IPv6 seven groups") << "1:2:3:4:5:6:7" << none;
        QTest::newRow("IPv6 two gaps") << "1::2::3" << none;
        QTest::newRow("IPv6 group of five") << "12345::1" << none;
        QTest::newRow("IPv6 not hex") << "2001:db8::g" << none;
        QTest::newRow("IPv6 zone") << "fe80::1%eth0" << none;
        QTest::newRow("IPv6 brackets") << "[::1]" << none;
        // Split at its colons this gives eight parts, the first of them empty, so counting the
        // parts is not enough to refuse it.
        QTest::newRow("IPv6 lone colon") << ":1:2:3:4:5:6:7" << none;
        QTest::newRow("IPv4 inside, not last") << "::1.2.3.4:1" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("error text") << "800C0005 Connexion impossible" << none;
        // Blanks go from the ends only. The line end here is inside the reply, so the whole of it
        // is refused; the valid first line is not picked out.
        QTest::newRow("second line") << "192.0.2.7\r\nApp.Path : C:\\" << none;
        QTest::newRow("page") << "<html>192.0.2.7</html>" << none;
        QTest::newRow("blank inside") << "192.0.2. 7" << none;
    }
    void keepsOnlyAnAddress()
    {
        QFETCH(QString, reply);
        QFETCH(QString, kept);
        QCOMPARE(AcceptedPublicAddress(reply), kept);
    }
};

PELVARION_TEST_MAIN(TestPublicAddress)
#include "test_publicaddress.moc"
