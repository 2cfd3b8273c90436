// The drawn charts on a scaled desktop: the CTest registration sets QT_SCALE_FACTOR (125 %, 150 %)
// before the application starts. Each chart's picture has its screen's pixel density, as many device
// pixels as its box shows, and the box shows it pixel for pixel: nothing is enlarged, so text and
// lines stay sharp.

#include "chemistry/CaMgKH.h"
#include "chemistry/RegisterChemistryTools.h"
#include "chemistry/Salinite.h"
#include "chemistry/camgkh_diagram.h"
#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QPolygonF>
#include <cmath>

namespace {

// The device-pixel columns inside an area the chart fills (its outline in device pixels) that show
// nothing but the background, and how many columns were looked at. A band drawn as one-pixel strokes
// a widget pixel apart leaves such a column every few device pixels on a scaled desktop; a filled
// area leaves none. Only pixels two device pixels inside the outline count, where the rounding of
// its edge does not reach; what is drawn over the area (grid, labels) is ink, never background.
std::pair<int, int> BackgroundColumns(const QImage& image, const QPolygonF& outline, QRgb background)
{
    const QRect box = outline.boundingRect().toAlignedRect().intersected(image.rect());
    const auto inside = [&](QPointF c) {
        for (const QPointF d : {QPointF(0, 0), QPointF(-2, 0), QPointF(2, 0), QPointF(0, -2), QPointF(0, 2)})
            if (!outline.containsPoint(c + d, Qt::OddEvenFill))
                return false;
        return true;
    };
    int clearColumns = 0, looked = 0;
    for (int x = box.left(); x <= box.right(); ++x) {
        int pixels = 0, clear = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            if (!inside(QPointF(x + 0.5, y + 0.5)))
                continue;
            ++pixels;
            clear += (image.pixel(x, y) & 0xFFFFFF) == (background & 0xFFFFFF);
        }
        looked += pixels > 0;
        clearColumns += pixels > 0 && clear == pixels;
    }
    return {clearColumns, looked};
}

QPolygonF Mapped(const std::vector<QPointF>& outline, double sx, double sy)
{
    QPolygonF polygon;
    for (const QPointF& p : outline)
        polygon << QPointF(p.x() * sx, p.y() * sy);
    return polygon;
}

} // namespace

class TestScaledCharts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterChemistryTools();
        RegisterLogbookTools();
    }
    void init()
    {
        TestEnv::Fresh();
        Dialogs::AnswerAll(vbOK);
    }
    void cleanup()
    {
        if (form_)
            form_->UnloadForm();
        form_ = nullptr;
        Dialogs::Clear();
    }

    void chartsAtTheScreenDensity_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("picture");
        auto row = [](const char* name, const char* tool, const char* picture) {
            QTest::newRow(name) << QString::fromLatin1(tool) << QString::fromLatin1(picture);
        };
        row("Voir Ca Mg KH", "CaMgKH", "Graph");
        row("seawater graph", "Salinite", "Graph");
        row("logbook bar chart", "LogBook", "Graph1");
        row("logbook legend", "LogBook", "Legend0");
    }

    void chartsAtTheScreenDensity()
    {
        QFETCH(QString, tool);
        QFETCH(QString, picture);
        const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
        QVERIFY2(scale > 1, "run with QT_SCALE_FACTOR set, as CTest does");

        form_ = ToolWindowByName(tool);
        QVERIFY(form_);
        form_->LoadForm();
        QVERIFY(form_->IsLoaded());
        QWidget* box = nullptr;
        QImage image;
        if (auto* c = qobject_cast<CaMgKH*>(form_)) {
            box = c->Graph;
            image = c->Graph->Image();
        } else if (auto* s = qobject_cast<Salinite*>(form_)) {
            box = s->Graph;
            image = s->Graph->Image;
        } else if (auto* l = qobject_cast<LogBook*>(form_)) {
            LogPicture* p = picture == QStringLiteral("Legend0") ? l->Legend0 : l->Graph[1];
            box = p;
            image = p->Image;
        }
        QVERIFY(box && !image.isNull());

        QCOMPARE(box->devicePixelRatioF(), scale);
        QCOMPARE(image.devicePixelRatio(), scale);
        QCOMPARE(image.size(), (QSizeF(box->size()) * scale).toSize());
        QCOMPARE(LogicalSize(image), box->size());

        // What the box shows, device pixel for device pixel, inside the frame a box may draw.
        const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), image.size());
        const QImage drawn = image.convertToFormat(QImage::Format_RGB32);
        const int frame = int(std::ceil(2 * scale));
        int differ = 0, ink = 0;
        const QRgb ground = drawn.pixel(drawn.width() / 2, frame);
        for (int y = frame; y < drawn.height() - frame; ++y)
            for (int x = frame; x < drawn.width() - frame; ++x) {
                differ += shown.pixel(x, y) != drawn.pixel(x, y);
                ink += drawn.pixel(x, y) != ground;
            }
        QCOMPARE(differ, 0);
        QVERIFY(ink > 0);

        // A saved picture keeps the design size.
        const QImage saved = DesignSizeImage(image);
        QCOMPARE(saved.size(), box->size());
        QCOMPARE(saved.devicePixelRatio(), 1.0);
    }

    // The grey outside the calcium band and the two bands of the Redox and pH diagram are areas: at
    // the screen's density they are as solid as at 100 %, with no column of white through them.
    void filledBandsAreSolid_data()
    {
        QTest::addColumn<QString>("band");
        QTest::newRow("Ca Mg KH, grey below the band") << "below";
        QTest::newRow("Ca Mg KH, grey above the band") << "above";
        QTest::newRow("Redox and pH, outer band") << "redox outer";
        QTest::newRow("Redox and pH, inner band") << "redox inner";
    }

    void filledBandsAreSolid()
    {
        QFETCH(QString, band);
        QVERIFY2(qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() > 1, "run with QT_SCALE_FACTOR set");
        QImage image;
        QPolygonF outline;
        if (band.startsWith(u"redox")) {
            auto* l = qobject_cast<LogBook*>(form_ = ToolWindowByName(QStringLiteral("LogBook")));
            QVERIFY(l);
            l->LoadForm();
            Ui::Type(l->Param[5], QStringLiteral("8.3"));
            Ui::Type(l->Param[10], QStringLiteral("350"));
            l->rHpHgraph_Click();
            const LogPicture& g = *l->Graph[1];
            image = g.Image;
            const bool outer = band == u"redox outer";
            const std::vector<QPointF> area =
                outer ? Logbook::RedoxBand(28, 28 + 14.0 / 4, g.ScaleWidth, g.ScaleHeight)
                      : Logbook::RedoxBand(28 + 14.0 / 4, 42 - 14.0 / 4, g.ScaleWidth, g.ScaleHeight);
            outline = Mapped(area, image.width() / g.ScaleWidth, image.height() / g.ScaleHeight);
        } else {
            auto* c = qobject_cast<CaMgKH*>(form_ = ToolWindowByName(QStringLiteral("CaMgKH")));
            QVERIFY(c);
            c->LoadForm();
            image = c->Graph->Image();
            using namespace CaMgKHDiagram;
            const Geometry g = ComputeGeometry(
                InputsFromTexts(c->gKg->text(), c->KH->text(), c->Ca->text(), c->Mg->text(), c->NO3->text()));
            outline = Mapped(band == u"below" ? GreyBelowBand(g) : GreyAboveBand(g),
                             image.width() / g.ScaleWidth(), image.height() / kScaleHeight);
        }
        QVERIFY(!image.isNull() && image.devicePixelRatio() > 1);
        const auto [clear, looked] = BackgroundColumns(image, outline, qRgb(255, 255, 255));
        QVERIFY2(looked > 50, qPrintable(QString::number(looked)));
        QCOMPARE(clear, 0);
    }

private:
    ToolForm* form_ = nullptr;
};

PELVARION_TEST_MAIN(TestScaledCharts)
#include "test_scaledcharts.moc"
