// The drawn charts on a scaled desktop: the CTest registration sets QT_SCALE_FACTOR (125 %, 150 %)
// before the application starts. Each chart's picture has its screen's pixel density, as many device
// pixels as its box shows, and the box shows it pixel for pixel: nothing is enlarged, so text and
// lines stay sharp.

#include "chemistry/CaMgKH.h"
#include "chemistry/RegisterChemistryTools.h"
#include "chemistry/Salinite.h"
#include "records/logbook/LogBook.h"
#include "records/logbook/RegisterLogbookTools.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <cmath>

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

private:
    ToolForm* form_ = nullptr;
};

PELVARION_TEST_MAIN(TestScaledCharts)
#include "test_scaledcharts.moc"
