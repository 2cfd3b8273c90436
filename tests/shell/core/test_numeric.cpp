/*
 * Pins down how numbers become text and how text becomes numbers, down to blanks, signs and
 * rounding of halves. Most tests come in pairs: a _data slot fills a table, and the slot of the
 * same name runs once per row. Formatting is checked first, then lenient reading, integer
 * conversion, patterns, reference-based formatters and logarithm and arc functions, and last the
 * text filters and name cleaning. Functions that raise a RunError go through ErrorOf, which turns
 * the error into a number that can be compared. The filter tests drive a real QLineEdit, where a
 * busy flag shared with the handler stops the rewrite from triggering itself.
 */
#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/NumericInput.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <cmath>
#include <limits>

namespace {
// Runs `f` and returns the run-time error number it raised, 0 when it raised none.
template <typename F> int ErrorOf(F f)
{
    // Only RunError is caught; another exception type passes through and fails the test by itself.
    // Since 0 means that nothing was raised, callers compare with 0 to demand success and with a
    // specific number to demand that error.
    try {
        f();
    } catch (const RunError& e) {
        return e.number;
    }
    return 0;
}
} // namespace

class TestNumeric : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before each data row, so no row
    // inherits state from the one before. The _data slots run ahead of it.
    void init() { TestEnv::Fresh(); }

    // --- number to text -------------------------------------------------------------------------

    void signPlaceText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The first character is the sign's place: a blank for zero and positive values, a minus
        // for negative ones. Every expected text of a finite value in this table therefore has
        // that extra character.
        QTest::newRow("zero") << 0.0 << " 0";
        // A negative zero compares equal to zero but carries a sign bit, so a formatter that
        // looked at the bit would print a minus here.
        QTest::newRow("negative zero") << -0.0 << " 0";
        QTest::newRow("integer") << 3.0 << " 3";
        QTest::newRow("fraction") << 2.5 << " 2.5";
        QTest::newRow("below one, no leading 0") << 0.5 << " .5";
        QTest::newRow("negative below one") << -0.25 << "-.25";
        QTest::newRow("negative") << -12.75 << "-12.75";
        // The sum is stored as 0.30000000000000004. Rounding to 15 significant digits gives
        // .300000000000000, and the trailing zeros are dropped.
        QTest::newRow("binary noise cut at 15 digits") << 0.1 + 0.2 << " .3";
        QTest::newRow("15 significant digits kept") << 123456789.012345 << " 123456789.012345";
        QTest::newRow("16th digit rounded") << 1.0000000000000002 << " 1";
        QTest::newRow("large integer in full") << 123456789012345.0 << " 123456789012345";
        QTest::newRow("negative integer") << -42.0 << "-42";
        // Fifteen digits is the longest whole number written in full. The next row has sixteen, so
        // it switches to an exponent and is rounded to 15 significant digits, ending in 46 instead
        // of 456.
        QTest::newRow("largest plain whole") << 999999999999999.0 << " 999999999999999";
        QTest::newRow("whole beyond 15 digits") << -1234567890123456.0 << "-1.23456789012346E+15";
        // This and the next row fix the lower limit of the plain form: 0.0001 is still written
        // out, while 0.00001 becomes 1E-05 with an exponent of at least two digits.
        QTest::newRow("smallest plain") << 0.0001 << " .0001";
        QTest::newRow("below 1E-4 exponent") << 0.00001 << " 1E-05";
        QTest::newRow("from 1E15 exponent") << 1e15 << " 1E+15";
    }
    void signPlaceText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(SignPlaceText(value), text);
        // Str must give the same text as SignPlaceText for each row, so a change to one has to be
        // carried into the other.
        QCOMPARE(Str(value), text);
    }

    void singlePrecisionKeepsSevenDigits_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tenth") << 0.1f << " .1";
        // A float holds about seven reliable digits. Formatting it as a double would expose the
        // noise behind them, for example 0.3333333432674408 for this value.
        QTest::newRow("1/3") << float(1.0 / 3.0) << " .3333333";
        QTest::newRow("seven digits") << 1234.567f << " 1234.567";
        QTest::newRow("negative") << -2.5f << "-2.5";
        // The plain form ends at seven digits here, against fifteen for doubles: 9999999 is
        // written out, but this eight-digit value is rounded to 1.234568E+07.
        QTest::newRow("exponent from 1E7") << 12345678.0f << " 1.234568E+07";
        QTest::newRow("largest plain whole") << 9999999.0f << " 9999999";
        QTest::newRow("negative whole") << -10000000.0f << "-1E+07";
    }
    void singlePrecisionKeepsSevenDigits()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(SignPlaceTextSingle(value), text);
    }

    void signPlaceTextReadsBack_data()
    {
        QTest::addColumn<double>("value");
        for (double v : {0.5, -0.25, 1e-7, -3.5e-12, 1e15, 6.02e23, -1.5e300, 123456.789})
            QTest::newRow(qPrintable(QString::number(v))) << v;
    }
    void signPlaceTextReadsBack()
    {
        QFETCH(double, value);
        // QCOMPARE on doubles accepts a relative difference of about 1E-12, so this asks for a
        // faithful round trip and not for identical bits. The values have few digits, so the
        // 15-digit text loses nothing that matters.
        QCOMPARE(LeadingNumber(SignPlaceText(value)), value);
    }

    // --- text to number -------------------------------------------------------------------------

    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("plain") << "12" << 12.0;
        // Blanks are skipped wherever they stand, so a number grouped with blanks reads back
        // whole: " 1 230" gives 1230.
        QTest::newRow("blanks inside") << " 1 230" << 1230.0;
        QTest::newRow("tab and line feed") << "1\t2\n3" << 123.0;
        // Tab and line feed are skipped like blanks, but a carriage return ends the number. A
        // reader that skipped all white space would return 12 here.
        QTest::newRow("carriage return stops") << "1\r2" << 1.0;
        // The comma is not a decimal sign for this function, so reading stops at 1. TypedNumber is
        // the one that accepts it.
        QTest::newRow("comma stops") << "1,5" << 1.0;
        QTest::newRow("trailing letters") << "12abc" << 12.0;
        QTest::newRow("second point stops") << "1.2.3" << 1.2;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("sign and blank") << "- 5" << -5.0;
        QTest::newRow("plus") << "+7" << 7.0;
        QTest::newRow("lone minus") << "-" << 0.0;
        QTest::newRow("exponent E") << "1.5E3" << 1500.0;
        // D introduces an exponent just as E does, in the row below also in lower case for e: 2D-2
        // is 2 times 0.01.
        QTest::newRow("exponent D") << "2D-2" << 0.02;
        QTest::newRow("lower-case e") << "3e2" << 300.0;
        // An exponent mark without digits after it is ignored instead of spoiling the number. The
        // digits already read stand, so both this row and the one with only a sign give 4.
        QTest::newRow("exponent without digits") << "4E" << 4.0;
        QTest::newRow("exponent sign only") << "4E+x" << 4.0;
        QTest::newRow("letter E alone") << "E5" << 0.0;
        // Too small a number quietly becomes 0, unlike one that is too large, which raises an
        // error in the overflow test further down.
        QTest::newRow("tiny exponent underflows") << "1E-400" << 0.0;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(LeadingNumber(text), value);
        // Val is held to the same table as LeadingNumber, so both names must keep reading text
        // alike.
        QCOMPARE(Val(text), value);
    }

    // A typed number reads "," as the point; the rest of the lenient reading is Val's.
    void typedNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal comma") << "0,5" << 0.5;
        QTest::newRow("leading comma") << ",25" << 0.25;
        QTest::newRow("negative with comma") << "-1,75" << -1.75;
        QTest::newRow("comma and exponent") << "1,5E3" << 1500.0;
        QTest::newRow("blank inside still ignored") << "1 230,5" << 1230.5;
        // The first comma counts as the point, and whichever separator comes next ends the number.
        // So "1,5,3" and "1.5,3" both read as 1.5.
        QTest::newRow("second separator stops") << "1,5,3" << 1.5;
        QTest::newRow("point then comma stops") << "1.5,3" << 1.5;
        QTest::newRow("trailing comma") << "12," << 12.0;
        QTest::newRow("point as before") << "2.5" << 2.5;
        QTest::newRow("trailing unit") << "3,5 cm" << 3.5;
        QTest::newRow("no number") << "," << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void typedNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(TypedNumber(text), value);
    }

    void typedNumberBeyondTheRangeIsNaN_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("exponent") << "1,5E400";
        // The largest double has 309 digits before the point, so 310 nines exceed it without any
        // exponent. The digits alone must be enough to trigger the range check.
        QTest::newRow("310 digits") << QString(310, u'9') + ",5";
    }
    void typedNumberBeyondTheRangeIsNaN()
    {
        QFETCH(QString, text);
        // A number typed beyond the range comes back as NaN and raises nothing, where
        // LeadingNumber raises error 6. Callers of TypedNumber have to test the result, because no
        // exception will stop them.
        QVERIFY(std::isnan(TypedNumber(text)));
    }

    void leadingNumberOverflowIsARunError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("exponent") << "1E400";
        QTest::newRow("negative exponent form") << "-1E400";
        QTest::newRow("400 digits") << QStringLiteral("1") + QString(400, u'0');
        QTest::newRow("310 digits, negative") << QStringLiteral("-") + QString(310, u'9');
        // The exponent takes away only ten of the 400 places, leaving 1E390, which is still beyond
        // the range.
        QTest::newRow("digits beyond, exponent below") << QStringLiteral("1") + QString(400, u'0') + "E-10";
    }
    void leadingNumberOverflowIsARunError()
    {
        QFETCH(QString, text);
        // Both readers must report overflow with the same number, 6, whether it comes from the
        // exponent, the count of digits or a negative value.
        QCOMPARE(ErrorOf([&] { LeadingNumber(text); }), 6);
        QCOMPARE(ErrorOf([&] { ReadNumberText(text); }), 6);
    }

    // Every finite number written with Str reads back, the extremes included.
    void strReadsBack_data()
    {
        QTest::addColumn<double>("value");
        // Plain rounding to 15 digits would write 1.79769313486232E+308, which is above the
        // largest double and would overflow on reading. The text has to stay at or below the
        // limit, so the last digit must not be rounded up.
        QTest::newRow("largest") << std::numeric_limits<double>::max();
        QTest::newRow("largest, negative") << -std::numeric_limits<double>::max();
        QTest::newRow("smallest normal") << std::numeric_limits<double>::min();
        // The tolerance used below, 1E-14 times the value, underflows to 0 for this row, so the
        // smallest subnormal has to read back exactly.
        QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min();
        QTest::newRow("1E308") << 1e308;
        QTest::newRow("15 digits") << 123456789.012345;
    }
    void strReadsBack()
    {
        QFETCH(double, value);
        const QString text = Str(value);
        double back = 0;
        // Val runs inside ErrorOf so that an overflow shows up as a 6 in the comparison, attached
        // to its row, instead of as an exception leaving the test.
        QCOMPARE(ErrorOf([&] { back = Val(text); }), 0);
        QVERIFY2(std::isfinite(back), qPrintable(text));
        QVERIFY2(std::fabs(back - value) <= std::fabs(value) * 1e-14, qPrintable(text));
        // The difference check alone would not notice a lost sign on values so small that the
        // tolerance is nearly zero, so the sign is compared separately.
        QCOMPARE(std::signbit(back), std::signbit(value));
    }

    // No formatter shows a non-finite value as digits, a sign or garbage.
    void nonFiniteShowsQuestionMark_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity();
    }
    void nonFiniteShowsQuestionMark()
    {
        QFETCH(double, value);
        const QString q = QStringLiteral("?");
        // The question mark stands alone, without the blank that Str puts before positive values.
        QCOMPARE(Str(value), q);
        QCOMPARE(Format3Sig(value), q);
        QCOMPARE(FormatLike(value, 10), q);
        // The reference can be non-finite too. It decides how many decimals are shown, so no
        // sensible form exists even though the value 3 is fine.
        QCOMPARE(FormatLike(3, value), q);
        QCOMPARE(FormatLikeDotted(value, 10), q);
        QCOMPARE(FormatNumber(value, QStringLiteral("0.00")), q);
        // The third section spells out a word for zero. NaN is neither positive, negative nor
        // zero, so it must be caught before a section is chosen.
        QCOMPARE(FormatNumber(value, QStringLiteral("#,##0;-#,##0;\\z\\e\\r\\o")), q);
    }

    // The extremes of the range keep a readable form.
    void formattersAtTheEdges_data()
    {
        // The formatters are called while the table is being built, and the test slot only
        // compares finished texts. An error raised in one of these calls would therefore stop the
        // table instead of failing a single row.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("3 digits of 1E307, no mark inside the exponent") << Format3Sig(1e307) << " 1E+307";
        // Three digits would round this to 1.80E+308, which no double can hold. The value is shown
        // with 15 digits instead, cut so that it stays within the range.
        QTest::newRow("3 digits of the largest")
            << Format3Sig(std::numeric_limits<double>::max()) << " 1.79769313486231E+308";
        QTest::newRow("3 digits below 1E-300") << Format3Sig(1.234e-305) << " 1.23E-305";
        // The percent sign multiplies by 100 first, and 1E307 becomes 1E309, which is infinite.
        // The result is then shown like any other non-finite value.
        QTest::newRow("percent beyond the range") << FormatNumber(1e307, QStringLiteral("0%")) << "?";
        // Next to a reference of 1E300 a value of 5 is far below the last digit worth showing, so
        // it rounds to 0.
        QTest::newRow("like a huge reference") << FormatLike(5, 1e300) << " 0";
        // A reference of 0 normally asks for two decimals. Once the text has an exponent, padding
        // would append zeros after it and change what the number means.
        QTest::newRow("a huge value like a small reference keeps its exponent")
            << FormatLike(2.5e48, 0) << " 2.5E+48";
        QTest::newRow("1E+20 like a small reference, no decimals after the exponent")
            << FormatLikeDotted(1e20, 5) << " 1E+20";
    }
    void formattersAtTheEdges()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    // --- integers -------------------------------------------------------------------------------

    void integerConversions_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("intPart");
        QTest::addColumn<qlonglong>("clng");
        QTest::addColumn<double>("halfUp");
        // The halves tell the three apart. Int takes the floor, CLng rounds a half to the even
        // neighbour, and RoundHalfUp goes towards plus infinity: 2.5 gives 2, 2 and 3, while -2.5
        // gives -3, -2 and -2.
        QTest::newRow("2.5") << 2.5 << 2.0 << 2LL << 3.0;
        QTest::newRow("3.5") << 3.5 << 3.0 << 4LL << 4.0;
        QTest::newRow("-2.5") << -2.5 << -3.0 << -2LL << -2.0;
        QTest::newRow("-2.7") << -2.7 << -3.0 << -3LL << -3.0;
        QTest::newRow("0.49") << 0.49 << 0.0 << 0LL << 0.0;
        QTest::newRow("1.51") << 1.51 << 1.0 << 2LL << 2.0;
    }
    void integerConversions()
    {
        QFETCH(double, x);
        QFETCH(double, intPart);
        QFETCH(qlonglong, clng);
        QFETCH(double, halfUp);
        QCOMPARE(Int(x), intPart);
        QCOMPARE(CLng(x), clng);
        QCOMPARE(RoundHalfUp(x), halfUp);
    }

    void clngOutOfRangeIsARunError()
    {
        // 1E19 is above the signed 64-bit maximum of about 9.22E18. Converting such a double, or
        // NaN, directly to an integer is undefined in C++, so the check has to come before the
        // cast.
        QCOMPARE(ErrorOf([] { CLng(1e19); }), 6);
        QCOMPARE(ErrorOf([] { CLng(std::nan("")); }), 6);
    }

    // --- format patterns ------------------------------------------------------------------------

    void formatNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        // Patterns round a half away from zero: 2.5 gives 3 and -2.5 gives -3. CLng would give 2
        // and -2, so the two cannot stand in for each other.
        QTest::newRow("0 half up") << 2.5 << "0"
                                   << "3";
        QTest::newRow("0 negative half away") << -2.5 << "0"
                                              << "-3";
        QTest::newRow("0 below half") << 2.49 << "0"
                                      << "2";
        QTest::newRow("0.0") << 12.34 << "0.0"
                             << "12.3";
        QTest::newRow("0.0 pads") << 7.0 << "0.0"
                                  << "7.0";
        // The nearest double to 1.005 lies slightly below it, so rounding the binary value would
        // give 1.00. Getting 1.01 requires rounding the decimal digits as they would be written.
        QTest::newRow("0.00 decimal half") << 1.005 << "0.00"
                                           << "1.01";
        QTest::newRow("0.00 carries") << 0.9996 << "0.00"
                                      << "1.00";
        QTest::newRow("0.00 small") << 0.004 << "0.00"
                                    << "0.00";
        // The sign is decided after rounding. Once -0.004 has become 0.00 no digit is left to be
        // negative, so the minus is dropped.
        QTest::newRow("no minus on rounded zero") << -0.004 << "0.00"
                                                  << "0.00";
        QTest::newRow("0.00 negative") << -3.456 << "0.00"
                                       << "-3.46";
        QTest::newRow("#0.0 below one") << 0.25 << "#0.0"
                                        << "0.3";
        QTest::newRow("#0.00") << 12.0 << "#0.00"
                               << "12.00";
        // A # shows a digit only when it is significant, so zero leaves nothing at all. In "#0"
        // the last place is a 0, and the next row shows a digit.
        QTest::newRow("# zero is empty") << 0.0 << "#"
                                         << "";
        QTest::newRow("#0") << 0.4 << "#0"
                            << "0";
        QTest::newRow("00 pads") << 7.0 << "00"
                                 << "07";
        QTest::newRow("00.0 pads") << 5.25 << "00.0"
                                   << "05.3";
        QTest::newRow("000") << 42.0 << "000"
                             << "042";
        QTest::newRow("000000 wide") << 240502.0 << "000000"
                                     << "240502";
        QTest::newRow("0.00000") << 0.123456 << "0.00000"
                                 << "0.12346";
        QTest::newRow("0% multiplies") << 0.85 << "0%"
                                       << "85%";
        // The multiplication comes before the rounding: 0.125 becomes 12.5, and the half then goes
        // up to 13.
        QTest::newRow("0% rounds") << 0.125 << "0%"
                                   << "13%";
        // The comma in the pattern asks for grouping, but the separator written is a blank. The
        // value is rounded first, so 6543.6 becomes 6544 and then "6 544".
        QTest::newRow("#,###,##0 groups") << 6543.6 << "#,###,##0"
                                          << "6 544";
        QTest::newRow("###,##0 millions") << 1234567.0 << "###,##0"
                                          << "1 234 567";
        QTest::newRow("#,##0 small") << 999.0 << "#,##0"
                                     << "999";
        // Groups must be formed after rounding: 999.5 has three whole digits before it and four
        // after, so grouping first would miss the blank.
        QTest::newRow("#,##0 carry to group") << 999.5 << "#,##0"
                                              << "1 000";
        QTest::newRow("#,##0 negative") << -12345.0 << "#,##0"
                                        << "-12 345";
        QTest::newRow("0 large") << 1e15 << "0"
                                 << "1000000000000000";
        // A negative section supplies its own sign. The value is formatted without its minus, and
        // the brackets from the pattern are all that mark it.
        QTest::newRow("sections negative") << -2.0 << "0.0;(0.0)"
                                           << "(2.0)";
        QTest::newRow("sections zero") << 0.0 << "0.0;-0.0;\"nul\""
                                       << "nul";
        QTest::newRow("literal suffix") << 3.0 << "0\" W\""
                                        << "3 W";
        // When no decimals remain the point goes too, so 5 does not end in a bare point. The next
        // row keeps the point because one decimal is needed.
        QTest::newRow("#.## drops empty point") << 5.0 << "#.##"
                                                << "5";
        QTest::newRow("#.## keeps needed decimals") << 5.1 << "#.##"
                                                    << "5.1";
    }
    void formatNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QCOMPARE(FormatNumber(value, pattern), text);
    }

    // --- the worked table of the formatters -----------------------------------------------------

    void formatters_data()
    {
        QTest::addColumn<double>("value");
        // The like columns are named after the reference passed in: 1 gives two decimals, 99 one
        // and 999 none. The dotted column uses 9999, which rounds to tens, and separates groups
        // with points.
        QTest::addColumn<QString>("sig3");
        QTest::addColumn<QString>("like1");
        QTest::addColumn<QString>("like99");
        QTest::addColumn<QString>("like999");
        QTest::addColumn<QString>("dotted");
        QTest::newRow("0") << 0.0 << "0"
                           << "0"
                           << "0"
                           << "0"
                           << "0";
        // Below 1 the three-digit form writes a leading 0 and no sign blank, while from 1 upwards
        // it has the blank. Whole-number rounding takes the half up, so 0.5 shows 1 in the 999
        // column.
        QTest::newRow("0.5") << 0.5 << "0.5"
                             << "0.50"
                             << "0.5"
                             << " 1"
                             << " 0";
        QTest::newRow("1") << 1.0 << " 1"
                           << " 1.00"
                           << " 1.0"
                           << " 1"
                           << " 0";
        QTest::newRow("12.345") << 12.345 << " 12.3"
                                << " 12.35"
                                << " 12.3"
                                << " 12"
                                << " 10";
        QTest::newRow("1234.5") << 1234.5 << " 1 230"
                                << " 1234.50"
                                << " 1234.5"
                                << " 1 235"
                                << " 1.230";
        QTest::newRow("-3.2") << -3.2 << "-3.2"
                              << "-3.20"
                              << "-3.2"
                              << "-3"
                              << " 0";
        // Rounding can lift a value into the next size: three digits of 0.9996 are 1.00, so the
        // text follows the form for values from 1 and becomes " 1".
        QTest::newRow("0.9996") << 0.9996 << " 1"
                                << " 1.00"
                                << " 1.0"
                                << " 1"
                                << " 0";
        QTest::newRow("0.004") << 0.004 << "0.004"
                               << " 0.00"
                               << " 0.0"
                               << " 0"
                               << " 0";
        QTest::newRow("999.6") << 999.6 << " 1 000"
                               << " 999.60"
                               << " 999.6"
                               << " 1 000"
                               << " 1.000";
        QTest::newRow("1234567") << 1234567.0 << " 1 230 000"
                                 << " 1234567.00"
                                 << " 1234567.0"
                                 << " 1 234 567"
                                 << " 1.234.570";
        QTest::newRow("8.32E14") << 8.32e14 << " 832 000 000 000 000"
                                 << " 832000000000000.00"
                                 << " 832000000000000.0"
                                 << " 832 000 000 000 000"
                                 << " 832.000.000.000.000";
        // Negative values are not grouped. Their half also goes up, towards zero, so -1234.5 gives
        // -1234 where 1234.5 gives 1 235.
        QTest::newRow("-1234.5") << -1234.5 << "-1230"
                                 << "-1234.50"
                                 << "-1234.5"
                                 << "-1234"
                                 << "-1230";
        QTest::newRow("-0.5") << -0.5 << "-0.5"
                              << "-0.50"
                              << "-0.5"
                              << " 0"
                              << " 0";
    }
    void formatters()
    {
        QFETCH(double, value);
        QFETCH(QString, sig3);
        QFETCH(QString, like1);
        QFETCH(QString, like99);
        QFETCH(QString, like999);
        QFETCH(QString, dotted);
        QCOMPARE(Format3Sig(value), sig3);
        QCOMPARE(FormatLike(value, 1), like1);
        QCOMPARE(FormatLike(value, 99), like99);
        QCOMPARE(FormatLike(value, 999), like999);
        QCOMPARE(FormatLikeDotted(value, 9999), dotted);
    }

    void formatterEdges_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        QTest::newRow("3sig 1000") << Format3Sig(1000) << " 1 000";
        QTest::newRow("3sig 0.001") << Format3Sig(0.001) << "0.001";
        // Widening the float gives 0.100000001490116. Three significant digits hide that tail, so
        // single-precision values can be passed in directly.
        QTest::newRow("3sig single exact binary") << Format3Sig(double(0.1f)) << "0.1";
        QTest::newRow("like ref 0 two decimals") << FormatLike(3.14159, 0) << " 3.14";
        QTest::newRow("like ref 9 two decimals") << FormatLike(3.14159, 9) << " 3.14";
        // A reference of exactly 1000 still gives whole numbers as 999 does. This agrees with
        // Log10(1000) falling just short of 3, as the logarithm test below requires.
        QTest::newRow("like ref 1000 as 999") << FormatLike(1234.4, 1000) << " 1 234";
        // With 9999 the value is rounded to tens: 12345 is 1234.5 tens, the half goes up to 1235,
        // and 12 350 is shown.
        QTest::newRow("like ref 9999 tens") << FormatLike(12345, 9999) << " 12 350";
        // The size of the reference counts and not its sign: -50 gives one decimal, as 99 does.
        QTest::newRow("like negative reference") << FormatLike(2.5, -50) << " 2.5";
        // Grouping belongs to the whole-number forms. Once decimals are shown, the digits before
        // the point stay together even in a long number.
        QTest::newRow("like decimals never blank") << FormatLike(123456.78, 9) << " 123456.78";
        QTest::newRow("dotted 12345") << FormatLikeDotted(12345, 9999) << " 12.350";
    }
    void formatterEdges()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    void log10KeepsItsFloorBehaviour()
    {
        QCOMPARE(Log10(10), 1.0);
        QCOMPARE(Log10(100), 2.0);
        // In doubles, log(1000) / log(10) comes out as 2.9999999999999996, so its floor is 2. A
        // more exact logarithm that returned 3 would fail here and could move powers of ten into
        // another size class.
        QVERIFY(Log10(1000) < 3.0);
        QCOMPARE(std::floor(Log10(1000)), 2.0);
        QVERIFY(Log10(0.001) > -3.0);
    }

    void mathErrorsReachTheCaller_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("error");
        // Zero and negative arguments both raise 5. The arc functions tell two cases apart: 11 at
        // an end of the range where they have no result, and 5 for arguments outside it.
        QTest::newRow("log10 0") << 0 << 0.0 << 5;
        QTest::newRow("log10 negative") << 0 << -1.0 << 5;
        QTest::newRow("arcsin 1") << 1 << 1.0 << 11;
        QTest::newRow("arcsin -1") << 1 << -1.0 << 11;
        QTest::newRow("arcsin 1.5") << 1 << 1.5 << 5;
        QTest::newRow("arccos -1") << 2 << -1.0 << 11;
        QTest::newRow("arccos 2") << 2 << 2.0 << 5;
        // FormatLike accepts a reference of 0 and shows two decimals, but FormatLikeDotted raises
        // 5. Callers of the dotted form have to rule out a zero reference themselves.
        QTest::newRow("dotted zero reference") << 3 << 0.0 << 5;
    }
    void mathErrorsReachTheCaller()
    {
        QFETCH(int, which);
        QFETCH(double, x);
        QFETCH(int, error);
        QCOMPARE(ErrorOf([&] {
                     // The first column picks the function, since the table can hold plain values
                     // only. For the last case x is the reference and 5 the value being shown.
                     switch (which) {
                     case 0: Log10(x); break;
                     case 1: ArcSin(x); break;
                     case 2: ArcCos(x); break;
                     default: FormatLikeDotted(5, x); break;
                     }
                 }),
                 error);
    }

    void arcFunctions_data()
    {
        QTest::addColumn<double>("x");
        // The ends -1 and 1 are left out because ArcSin raises an error there and ArcCos does so
        // at -1.
        for (double x : {-0.99, -0.5, 0.0, 0.3, 0.7071, 0.999})
            QTest::newRow(qPrintable(QString::number(x))) << x;
    }
    void arcFunctions()
    {
        QFETCH(double, x);
        QVERIFY(std::fabs(ArcSin(x) - std::asin(x)) < 1e-12);
        QVERIFY(std::fabs(ArcCos(x) - std::acos(x)) < 1e-12);
        // ArcCos treats 1 as a special case and returns 0, although ArcSin(1) and ArcCos(-1) raise
        // error 11.
        QCOMPARE(ArcCos(1), 0.0);
    }

    // --- texts ----------------------------------------------------------------------------------

    void maxMinKeepTheFirstOfEquals()
    {
        QCOMPARE(Max({3, 7, 7}), 7);
        QCOMPARE(Min({4, 2, 9}), 2);
        QCOMPARE(Max(2.0, 2.0), 2.0);
        QCOMPARE(Max({-1.5, -0.5, -3.0}), -0.5);
    }

    void isNumericText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QString>("after");
        // The third column is the text after the call. IsNumericText changes its argument by
        // removing leading blanks, and it does so even when the answer is false, as the row of
        // blanks shows.
        QTest::newRow("leading blanks dropped") << " 12" << true << "12";
        QTest::newRow("trailing blank") << "12 " << false << "12 ";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("blanks only") << "   " << false << "";
        // Only the characters are looked at, not their order or number. A true answer therefore
        // does not promise that the text is one well-formed number.
        QTest::newRow("odd mix passes") << "1-2.3." << true << "1-2.3.";
        QTest::newRow("exponent fails") << "1e5" << false << "1e5";
        QTest::newRow("comma fails") << "1,5" << false << "1,5";
    }
    void isNumericText()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QFETCH(QString, after);
        QCOMPARE(IsNumericText(text), numeric);
        QCOMPARE(text, after);
    }

    void rightAlignText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        // The blank in the sign's place is removed before padding: 7 is one character, so width 3
        // adds two blanks. A width that is too small leaves the number whole.
        QTest::newRow("padded") << 7.0 << 3 << "  7";
        QTest::newRow("never cut") << 12345.0 << 3 << "12345";
        QTest::newRow("fraction") << 0.5 << 4 << "  .5";
        QTest::newRow("width 0") << 2.25 << 0 << "2.25";
    }
    void rightAlignText()
    {
        QFETCH(double, value);
        QFETCH(int, width);
        QFETCH(QString, text);
        QCOMPARE(RightAlignText(value, width), text);
    }

    void filterNumericText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("comma as point") << "12,5"
                                        << "12.5";
        QTest::newRow("second point dropped") << "1.2.3"
                                              << "1.23";
        QTest::newRow("letters and blanks") << "a-1 b"
                                            << "-1";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("trailing comma") << "3,5,"
                                        << "3.5";
        // The first comma becomes the point. From then on each further comma or point is dropped,
        // so "1,2,3.4" keeps the point after the 1 and loses the other two.
        QTest::newRow("dropped comma counts as seen") << "1,2,3.4"
                                                      << "1.234";
        // A minus is kept wherever it stands and however often, so filtered text can still be an
        // invalid number. Reading it as a number needs its own check.
        QTest::newRow("minus anywhere") << "1-2--"
                                        << "1-2--";
    }
    void filterNumericText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(FilterNumericText(typed), kept);
    }

    // A box wired as the tools wire theirs: the handler returns at once while busy.
    void filteredBoxAsTheUserTypes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("3,5,") << "3,5,"
                              << "3.5";
        QTest::newRow("letters") << "1a2b"
                                 << "12";
        QTest::newRow("two points") << "1.2.3"
                                    << "1.23";
        QTest::newRow("negative decimal") << "-0,75"
                                          << "-0.75";
    }
    void filteredBoxAsTheUserTypes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit box;
        bool busy = false;
        int filtered = 0;
        QObject::connect(&box, &QLineEdit::textChanged, [&] {
            // Writing the filtered text back fires textChanged again. The flag is set during that
            // write, so this early return ends the chain after one pass.
            if (busy)
                return;
            ++filtered;
            FilterNumericInput(busy, &box);
        });
        Ui::Type(&box, typed);
        QCOMPARE(box.text(), shown);
        QCOMPARE(busy, false);
        // Each key changes the text once, even one that is filtered out: "3,5," has four keys and
        // gives four passes. A higher count would mean that the rewrite got past the busy check.
        QCOMPARE(filtered, int(typed.size())); // one pass per key, the rewrite never re-enters
    }

    void filterKeepsTheCaretAndRestoresBusy()
    {
        QLineEdit box;
        // The text is set before any handler is connected, so the letter is still there when the
        // filter is called directly.
        box.setText(QStringLiteral("12x34"));
        box.setCursorPosition(2);
        bool busy = true; // an outer caller already busy stays busy
        bool busyDuringWrite = false;
        // The handler only records the flag at the moment of the write. That shows busy is already
        // true when textChanged fires, not just before and after the call.
        QObject::connect(&box, &QLineEdit::textChanged, [&] { busyDuringWrite = busy; });
        QCOMPARE(FilterNumericInput(busy, &box), QStringLiteral("1234"));
        QCOMPARE(box.text(), QStringLiteral("1234"));
        QCOMPARE(box.cursorPosition(), 2);
        QVERIFY(busyDuringWrite);
        // The filter puts back the value it found. Clearing the flag instead would let an outer
        // caller's handlers run before that caller had finished.
        QCOMPARE(busy, true);

        busy = false;
        box.setText(QStringLiteral("5.5a"));
        box.setCursorPosition(4);
        FilterNumericInput(busy, &box);
        // The caret stood at 4, behind the letter. The text is now three characters long, so 3 is
        // the last position there is.
        QCOMPARE(box.cursorPosition(), 3); // kept within the shorter text
        QCOMPARE(busy, false);
    }

    // The keeper puts the caret inside a number and types: each key goes where the caret stood,
    // whatever the filter removed before or after it.
    void filterLeavesTheCaretWhereTheKeeperTypes_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("caretAfter");
        // The letter lands at position 1 and moves the caret to 2. Removing it has to bring the
        // caret back to 1, so that the 7 follows the 5 and leaves the caret at 2.
        QTest::newRow("a letter then a digit") << "5.6" << 1 << "x7"
                                               << "57.6" << 2;
        QTest::newRow("two letters then a digit") << "5.6" << 1 << "xy7"
                                                  << "57.6" << 2;
        QTest::newRow("letters at the start") << "5.6" << 0 << "ab7"
                                              << "75.6" << 1;
        QTest::newRow("letters at the end") << "5.6" << 3 << "q8"
                                            << "5.68" << 4;
        // A comma is replaced and not removed, so the caret stays behind it: "56" becomes "5.6"
        // with the caret at 2, and the 7 then gives "5.76".
        QTest::newRow("a comma read as the point") << "56" << 1 << ",7"
                                                   << "5.76" << 3;
        // The first point from the left survives, which here is the new one. "1.2.5" becomes
        // "1.25" with the caret still at 2, because the dropped point lay after it, and the 3
        // gives "1.325".
        QTest::newRow("a second point after the caret") << "12.5" << 1 << ".3"
                                                        << "1.325" << 3;
        // Here the new point is the second one and is dropped in front of the caret: "1.2.5" with
        // the caret at 4 becomes "1.25" with the caret at 3.
        QTest::newRow("a second point before the caret") << "1.25" << 3 << ".7"
                                                         << "1.275" << 4;
        QTest::newRow("a second comma before the caret") << "1.25" << 3 << ",7"
                                                         << "1.275" << 4;
        QTest::newRow("a minus in the middle") << "56" << 1 << "-7"
                                               << "5-76" << 3;
        QTest::newRow("a letter after a minus") << "-5" << 1 << "e9"
                                                << "-95" << 2;
    }
    void filterLeavesTheCaretWhereTheKeeperTypes()
    {
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, caretAfter);
        QLineEdit box;
        box.setText(start);
        bool busy = false;
        QObject::connect(&box, &QLineEdit::textChanged, [&] {
            if (!busy)
                FilterNumericInput(busy, &box);
        });
        box.setFocus();
        box.setCursorPosition(caret);
        // Keys are sent one at a time, so the filter runs between them and each key lands at the
        // caret the previous pass left. Inserting the whole text at once would test only the final
        // position.
        for (const QChar c : typed)
            QTest::keyClick(&box, c.toLatin1());
        QCOMPARE(box.text(), shown);
        QCOMPARE(box.cursorPosition(), caretAfter);
    }

    void readNumberText_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.5") << "2.5"
                             << "2.5";
        // The number is read and written again, so the text comes back in the Str form without its
        // sign blank: the 0 before the point disappears.
        QTest::newRow("-0.75") << "-0.75"
                               << "-.75";
        QTest::newRow("-.75") << "-.75"
                              << "-.75";
        QTest::newRow("0") << "0"
                           << "0";
        QTest::newRow("blanks around") << "  12 "
                                       << "12";
        // An empty item counts as 0 and is not an error, unlike text that holds something other
        // than a number.
        QTest::newRow("empty reads 0") << ""
                                       << "0";
        QTest::newRow("exponent") << "1E-05"
                                  << "1E-05";
    }
    void readNumberText()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QCOMPARE(ReadNumberText(item), text);
    }

    void readNumberTextFromAListFile()
    {
        // The reader moves on by one item with each call, so the order of the next three lines
        // matters: the quoted item is reached only after both numbers have been taken.
        ListReader reader(QByteArray("2.5,-0.75,\"x\"\r\n"));
        QCOMPARE(ReadNumberText(reader), QStringLiteral("2.5"));
        QCOMPARE(ReadNumberText(reader), QStringLiteral("-.75"));
        QCOMPARE(ErrorOf([&] { ReadNumberText(reader); }), 13);
        // LeadingNumber would read 12 from this text and ignore the rest. ReadNumberText wants the
        // whole item to be a number and raises 13.
        QCOMPARE(ErrorOf([] { ReadNumberText(QStringLiteral("12abc")); }), 13);
    }

    void removeAccentsAndCleanNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::addColumn<QString>("clean");
        QTest::newRow("four e accents") << "éèêë"
                                        << "eeee"
                                        << "eeee";
        // Only the lower-case e accents are folded. The capital keeps its accent, and the name
        // cleaner then drops it as a character it does not allow, leaving "ric".
        QTest::newRow("capitals stay") << "Éric"
                                       << "Éric"
                                       << "ric";
        QTest::newRow("other accents stay") << "Noël à"
                                            << "Noel à"
                                            << "Noel ";
        // The separators go but the points stay, so the result is a single name part without any
        // folder in it.
        QTest::newRow("path parts dropped") << "../x/y\\z"
                                            << "../x/y\\z"
                                            << "..xyz";
        // Quotes, line ends, semicolons and colons are removed rather than replaced, so different
        // texts can end up as the same name.
        QTest::newRow("header-breaking characters") << "a\"b\r\nc;d:e"
                                                    << "a\"b\r\nc;d:e"
                                                    << "abcde";
        QTest::newRow("allowed kept") << "Jo_Récif-2.0 x"
                                      << "Jo_Recif-2.0 x"
                                      << "Jo_Recif-2.0 x";
    }
    void removeAccentsAndCleanNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QFETCH(QString, clean);
        QCOMPARE(RemoveAccentsE(text), folded);
        // CleanNamePart is given the original text and folds the accents itself: "Noël à" keeps
        // its e, loses the à and still ends in a blank, because blanks are not trimmed.
        QCOMPARE(CleanNamePart(text), clean);
    }
};

// The class with Q_OBJECT is declared in a source file, so its generated moc code has to be
// included below it, after the full declaration.
PELVARION_TEST_MAIN(TestNumeric)
#include "test_numeric.moc"
