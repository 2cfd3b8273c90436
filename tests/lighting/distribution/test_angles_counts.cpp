// Counts typed into the light-distribution window that multiply the plan's work (a hundred by a hundred
// sources on as many ramps as the keeper types): every key is answered with the exact figures, and the
// plan draws no more than its picture can show.

#include "lighting/distribution/Angles.h"
#include "lighting/distribution/planview.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstddef>
#include <utility>

using namespace Distribution;

namespace {
// A plan that draws one ramp of a hundred by a hundred sources, spots and marks, a thousand times over
// holds the window for half a minute: no key may ask for more than a few ramps' worth.
constexpr long long kFewRamps = 500000;

// The extent of the lit sources over every copy of the ramp, source by source, and the figures under the
// plan that follow from it, as the keeper reads them.
struct Figures {
    QString lit, area;
};
Figures ExpectedFigures(const Angles& w)
{
    const double kr1 = BoxNumber(w.KR[1]), kr2 = BoxNumber(w.KR[2]);
    const double kdr1 = BoxNumber(w.KDr[1]), kdr2 = BoxNumber(w.KDr[2]);
    const double L = BoxNumber(w.KL[1]) * 10, W = BoxNumber(w.KL[2]) * 10, Y = BoxNumber(w.KY) * 10;
    const int count = w.n[1] * w.n[2];
    double xmin = w.Graph[0]->ScaleWidth / 2 + L / 2, xmax = 0, ymin = w.Graph[0]->ScaleHeight / 2 + W / 2,
           ymax = 0, rmax = 0;
    long long lit = 0;
    for (int k = 1; k <= count; ++k)
        if (w.Src[k].Colour != 0)
            ++lit;
    for (int i = 1; i <= std::min(kr1, 1000.0); ++i)
        for (int j = 1; j <= std::min(kr2, 1000.0); ++j)
            for (int k = 1; k <= count; ++k) {
                const SourceRecord& s = w.Src[k];
                if (s.Colour == 0)
                    continue;
                const double x = s.X + RampShift(i, kr1, kdr1), y = s.Y + RampShift(j, kr2, kdr2);
                xmin = std::min(xmin, x);
                xmax = std::max(xmax, x);
                ymin = std::min(ymin, y);
                ymax = std::max(ymax, y);
                rmax = std::max(rmax, SpotRadius(Y, s.Angle));
            }
    const Coverage c = ComputeCoverage(xmax - xmin, ymax - ymin, rmax, L, W);
    return {Str(static_cast<double>(lit) * kr1 * kr2), FormatLike(c.litArea, 9)};
}
QMap<QString, QLineEdit*> Boxes(Angles& w)
{
    return {{"KR1", w.KR[1]}, {"KR2", w.KR[2]},   {"KDr1", w.KDr[1]}, {"KDr2", w.KDr[2]}, {"KL1", w.KL[1]},
            {"KL2", w.KL[2]}, {"KDs1", w.KDs[1]}, {"KDs2", w.KDs[2]}, {"KN1", w.KN[1]},   {"KN2", w.KN[2]}};
}

// A tank of 10 m by 10 m holding a hundred sources 10 cm apart each way, all lit, typed as a keeper does:
// the spacing first, so that a hundred sources fit the tank when their count is typed.
bool HundredByHundredLit(Angles& w)
{
    const QMap<QString, QLineEdit*> boxes = Boxes(w);
    for (const char* typed : {"KL1=1000", "KL2=1000", "KDs1=10", "KDs2=10", "KN1=100", "KN2=100"})
        Ui::Type(boxes[QString(typed).section('=', 0, 0)], QString(typed).section('=', 1));
    QTest::mouseClick(w.Allumer, Qt::LeftButton);
    return w.n[1] * w.n[2] == 10000 && w.LitCount == 10000;
}
} // namespace

class TestAnglesCounts : public QObject {
    Q_OBJECT
private slots:
    void init() { TestEnv::Fresh(); }
    void everyKeyOfARampCount_data();
    void everyKeyOfARampCount();
    void clickAndOptimalAngleUnderAMillionRamps();
    void aFewRampsApartAreDrawnWhole();
    void closeRampsDrawTheirRampOnce();
    void aRampDrawnOnceShowsAsItsCopies_data();
    void aRampDrawnOnceShowsAsItsCopies();
    void sourceCountsPastTheLimitBeforeThePause_data();
    void sourceCountsPastTheLimitBeforeThePause();
};

void TestAnglesCounts::everyKeyOfARampCount_data()
{
    QTest::addColumn<QStringList>("before"); // "box=text" typed first: KR1, KR2, KDr1, KDr2, KL1
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("exact"); // the figures checked source by source over every copy
    QTest::newRow("123456 ramps on one another") << QStringList{} << "KR1"
                                                 << "123456" << true;
    QTest::newRow("1000 ramps 5 cm apart") << QStringList{"KDr1=5"} << "KR1"
                                           << "1000" << true;
    QTest::newRow("1000 x 1000 ramps, then a length") << QStringList{"KR2=1000", "KR1=1000"} << "KL1"
                                                      << "1000" << false;
    QTest::newRow("1000 x 1000 ramps 2 mm apart") << QStringList{"KDr1=0.2", "KDr2=0.2", "KR2=1000"} << "KR1"
                                                  << "1000" << false;
}

void TestAnglesCounts::everyKeyOfARampCount()
{
    QFETCH(QStringList, before);
    QFETCH(QString, box);
    QFETCH(QString, keys);
    QFETCH(bool, exact);
    Dialogs::AnswerAll(vbOK);
    Angles w;
    w.LoadForm();
    QVERIFY(HundredByHundredLit(w));
    const QMap<QString, QLineEdit*> boxes = Boxes(w);
    for (const QString& typed : before)
        Ui::Type(boxes[typed.section('=', 0, 0)], typed.section('=', 1));

    QLineEdit* typedInto = boxes[box];
    for (qsizetype k = 0; k < keys.size(); ++k) {
        // The first key replaces what the box held, the others follow it.
        if (k == 0)
            Ui::Type(typedInto, keys.left(1));
        else
            Ui::TypeMore(typedInto, keys.mid(k, 1));
        QVERIFY2(w.PlanItemsDrawn <= kFewRamps,
                 qPrintable(typedInto->text() + QStringLiteral(": ") + QString::number(w.PlanItemsDrawn)));
        QVERIFY(w.PlanItemsDrawn > 0);
        QVERIFY(w.isVisible() && w.Frame->isEnabled());
        if (!exact)
            continue;
        const Figures want = ExpectedFigures(w);
        QCOMPARE(w.SrcNum->text(), want.lit);
        QCOMPARE(w.Secl->text(), want.area);
    }
    QCOMPARE(typedInto->text().trimmed(), keys);
    for (const QString& shown : Dialogs::Texts())
        QVERIFY2(!shown.contains(QStringLiteral("Erreur")), qPrintable(shown));
}

void TestAnglesCounts::clickAndOptimalAngleUnderAMillionRamps()
{
    // A click on the plan looks for the sources it reaches in every copy of the ramp, and the optimal
    // angle measures the lit sources of every copy: with a million copies of ten thousand sources
    // each, the window answers as it does for one.
    Dialogs::AnswerAll(vbOK);
    Angles w;
    w.LoadForm();
    QVERIFY(HundredByHundredLit(w));
    for (const char* typed : {"KDr1=0.2", "KDr2=0.2", "KR1=1000", "KR2=1000"})
        Ui::Type(Boxes(w)[QString(typed).section('=', 0, 0)], QString(typed).section('=', 1));
    const double xmin = w.SpotXmin, ymax = w.SpotYmax;

    // Sources 10 cm apart, ramps 2 mm apart over 2 m: each source within a metre of the click, one way
    // and the other, is reached by one copy or another, and steps to the next colour.
    AnglesPicture* plan = w.Graph[0];
    QPointF at;
    connect(plan, &AnglesPicture::MouseDown, this, [&](int, double x, double y) { at = QPointF(x, y); });
    QTest::mouseClick(plan, Qt::LeftButton, {}, QPoint(plan->width() / 2, plan->height() / 2));
    const auto reached = [](double click, double place) {
        for (int r = 1; r <= 1000; ++r)
            if (std::abs(click - (place + RampShift(r, 1000, 0.2))) < 50)
                return true;
        return false;
    };
    int stepped = 0, want = 0;
    for (int k = 1; k <= 10000; ++k) {
        stepped += w.Src[k].Colour == 2 ? 1 : 0;
        want += reached(at.x(), w.Src[k].X) && reached(at.y(), w.Src[k].Y) ? 1 : 0;
    }
    QVERIFY(want >= 19 * 19);
    QCOMPARE(stepped, want);
    QVERIFY(w.PlanItemsDrawn <= kFewRamps);

    // The optimal angle is looked for over the same extent as the plan's.
    const int shown = static_cast<int>(Dialogs::Texts().size());
    QTest::mouseClick(w.Aopt, Qt::LeftButton);
    QCOMPARE(static_cast<int>(Dialogs::Texts().size()), shown + 1);
    QCOMPARE(w.SpotXmin, xmin);
    QCOMPARE(w.SpotYmax, ymax);
}

void TestAnglesCounts::aFewRampsApartAreDrawnWhole()
{
    // Five ramps half a metre apart lie well within the tank: each of their ten thousand sources has its
    // spot and its mark.
    Dialogs::AnswerAll(vbOK);
    Angles w;
    w.LoadForm();
    QVERIFY(HundredByHundredLit(w));
    Ui::Type(w.KDr[1], "50");
    Ui::Type(w.KR[1], "5");
    QCOMPARE(w.PlanItemsDrawn, 5 * 2 * 10000LL);
}

void TestAnglesCounts::closeRampsDrawTheirRampOnce()
{
    // Ramps 1 mm apart lie within a pixel or a few of one another on a 10 m tank: each key of their count
    // draws one ramp's spots and marks, and shows every copy the plan lays out.
    Dialogs::AnswerAll(vbOK);
    Angles w;
    w.LoadForm();
    QVERIFY(HundredByHundredLit(w));
    Ui::Type(w.KDr[1], "0.1");
    Ui::Type(w.KR[1], "9");
    QCOMPARE(w.PlanItemsDrawn, 9 * 2 * 10000LL);
    QVERIFY2(w.PlanItemsOneByOne <= 2 * 10000LL, qPrintable(QString::number(w.PlanItemsOneByOne)));
    Ui::Type(w.KR[1], "1");
    for (const char* more : {"2", "3", "4"}) {
        Ui::TypeMore(w.KR[1], more);
        QCOMPARE(w.PlanItemsDrawn, 10 * 2 * 10000LL);
        QVERIFY2(w.PlanItemsOneByOne <= 2 * 10000LL, qPrintable(QString::number(w.PlanItemsOneByOne)));
    }
    QCOMPARE(w.KR[1]->text().trimmed(), QStringLiteral("1234"));
}

void TestAnglesCounts::aRampDrawnOnceShowsAsItsCopies_data()
{
    QTest::addColumn<QStringList>("typed"); // "box=text", in order
    QTest::addColumn<bool>("contours");
    QTest::addColumn<bool>("wholePixels"); // every copy a whole number of pixels from the first
    QTest::newRow("9 ramps 1 mm apart") << QStringList{"KDr1=0.1", "KR1=9"} << false << false;
    QTest::newRow("123 ramps 1 mm apart, contours") << QStringList{"KDr1=0.1", "KR1=123"} << true << false;
    QTest::newRow("3 x 2 ramps 35 cm and 1 m apart")
        << QStringList{"KDr1=35", "KDr2=100", "KR1=3", "KR2=2"} << false << false;
    QTest::newRow("4 ramps on one another, contours") << QStringList{"KR1=4"} << true << true;
}

void TestAnglesCounts::aRampDrawnOnceShowsAsItsCopies()
{
    // A ramp of point sources drawn once and laid over the plan at each copy's place shows the plan its
    // copies drawn spot by spot and mark by mark show: the light builds up as it does spot by spot, and
    // a copy lies at most a pixel from where its own rounding would put it.
    QFETCH(QStringList, typed);
    QFETCH(bool, contours);
    QFETCH(bool, wholePixels);
    Dialogs::AnswerAll(vbOK);
    Angles w;
    w.LoadForm();
    const QMap<QString, QLineEdit*> boxes = Boxes(w);
    for (const char* grid : {"KL1=1000", "KL2=1000", "KN1=30", "KN2=30", "KDs1=30", "KDs2=30"})
        Ui::Type(boxes[QString(grid).section('=', 0, 0)], QString(grid).section('=', 1));
    QTest::mouseClick(w.Allumer, Qt::LeftButton);
    QCOMPARE(w.LitCount, 900);
    w.Contour->setChecked(contours);
    for (const QString& t : typed)
        Ui::Type(boxes[t.section('=', 0, 0)], t.section('=', 1));
    const QImage once = w.Graph[0]->Image.convertToFormat(QImage::Format_RGB32);
    QVERIFY(w.PlanItemsOneByOne < w.PlanItemsDrawn);
    w.PlanShareFrom = 0;
    w.CalculNecessaire();
    const QImage each = w.Graph[0]->Image.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(w.PlanItemsOneByOne, w.PlanItemsDrawn);
    QCOMPARE(once.size(), each.size());

    // Each pixel drawn once is one drawn copy by copy, here or, where a copy's place rounds otherwise, next
    // to it. Light blended in whole levels rounds at every spot: a few dozen spots of a faint light over
    // one pixel drift by some levels one way or the other, never by a spot's or a mark's worth.
    const int reach = wholePixels ? 0 : 1, levels = 40;
    const auto near = [&](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= levels && std::abs(qGreen(a) - qGreen(b)) <= levels &&
               std::abs(qBlue(a) - qBlue(b)) <= levels;
    };
    long long apart = 0;
    double sum = 0;
    for (int y = 0; y < once.height(); ++y)
        for (int x = 0; x < once.width(); ++x) {
            const QRgb a = once.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(each.pixel(x, y))) +
                   std::abs(qGreen(a) - qGreen(each.pixel(x, y))) +
                   std::abs(qBlue(a) - qBlue(each.pixel(x, y)));
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx)
                    found = each.valid(x + dx, y + dy) && near(a, each.pixel(x + dx, y + dy));
            apart += found ? 0 : 1;
        }
    if (apart > 0)
        qInfo() << "pixels apart:" << apart
                << "mean difference in levels:" << sum / (3.0 * once.width() * once.height());
    // Where marks of copies at another rounding cross, a few pixels in ten thousand find no match.
    QVERIFY2(apart * 1000 <= static_cast<long long>(once.width()) * once.height(),
             qPrintable(QString::number(apart)));
}

void TestAnglesCounts::sourceCountsPastTheLimitBeforeThePause_data()
{
    QTest::addColumn<QString>("along1");
    QTest::addColumn<QString>("along2");
    QTest::newRow("99999 by 99999") << "99999" << "99999";
    QTest::newRow("150 by 99999") << "150" << "99999";
    QTest::newRow("101 by 101") << "101" << "101";
    QTest::newRow("32767 by 2") << "32767" << "2";
}

void TestAnglesCounts::sourceCountsPastTheLimitBeforeThePause()
{
    // A count past 100 is refused once the typing settles; until then every key of either count, and a
    // key in the length typed next, lays out the pattern. None of them may reserve more sources than the
    // window holds: two counts of 99999 read as typed asked for a thousand million.
    QFETCH(QString, along1);
    QFETCH(QString, along2);
    Dialogs::AnswerAll(vbOK);
    Angles w;
    w.LoadForm();
    const std::size_t most = MaxSourcesAlong * MaxSourcesAlong + 1;
    const auto within = [&] {
        return w.n[1] <= MaxSourcesAlong && w.n[2] <= MaxSourcesAlong && w.Src.capacity() <= most;
    };
    const auto state = [&](const QLineEdit* box) {
        return QStringLiteral("%1: %2 x %3, %4 sources reserved")
            .arg(box->text())
            .arg(w.n[1])
            .arg(w.n[2])
            .arg(w.Src.capacity());
    };
    for (const auto& [box, keys] : {std::pair{w.KN[1], along1}, std::pair{w.KN[2], along2}}) {
        box->setFocus();
        box->selectAll();
        for (const QChar key : keys) {
            Ui::Keys(box, QString(key));
            QVERIFY2(within(), qPrintable(state(box)));
        }
        QCOMPARE(box->text(), keys);
    }
    w.KL[1]->setFocus();
    w.KL[1]->end(false);
    Ui::Keys(w.KL[1], QStringLiteral("0"));
    QVERIFY2(within(), qPrintable(state(w.KL[1])));

    // The pause refuses the counts as before and lays out the hundred the boxes then hold.
    Ui::Pause();
    QVERIFY(Dialogs::Texts().contains(QStringLiteral("Le nombre de sources ne peut pas être supérieur à 100")));
    for (int i = 1; i <= 2; ++i) {
        const QString typed = i == 1 ? along1 : along2;
        if (typed.toInt() > MaxSourcesAlong)
            QCOMPARE(w.KN[i]->text().trimmed(), QStringLiteral("100"));
        QCOMPARE(w.n[i], SourcesAlong(BoxNumber(w.KN[i])));
    }
    QCOMPARE(w.Src.size(), static_cast<std::size_t>(w.n[1] * w.n[2] + 1));
    for (const QString& shown : Dialogs::Texts())
        QVERIFY2(!shown.contains(QStringLiteral("Erreur")), qPrintable(shown));
}

PELVARION_TEST_MAIN(TestAnglesCounts)
#include "test_angles_counts.moc"
