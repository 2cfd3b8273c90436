// The tools' picture boxes on a scaled desktop: the CTest registration sets QT_SCALE_FACTOR (125 %,
// 150 %) before the application starts. Each picture a tool shows holds an image of its screen's
// pixel density, as many device pixels as its box shows, and the box shows it pixel for pixel; a
// picture brought back to one pixel per point for saving has the box's size. The drawing primitives
// the pictures share are checked on their own: a place given in points lands on the device pixels
// under that point.

#include "app/RegisterAllTools.h"
#include "chemistry/Evapor.h"
#include "chemistry/KHRAC.h"
#include "chemistry/Osmo.h"
#include "construction/Pompes.h"
#include "construction/Surverse.h"
#include "construction/Verre.h"
#include "lighting/catalogue/LumAdjust.h"
#include "lighting/distribution/Angles.h"
#include "lighting/distribution/DimBac.h"
#include "lighting/led/LEDPower.h"
#include "records/lab/ICP.h"
#include "records/lab/history.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/Annotations.h"
#include "shell/drawing/PictureBox.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/drawing/Translucent.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

qreal Scale()
{
    return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
}

// What a picture box shows, and how many device pixels of frame the box draws over it.
QImage ImageOf(QWidget* box, int* frame)
{
    *frame = 0;
    auto* p = qobject_cast<PictureBox*>(box);
    if (!p)
        return {};
    if (p->Border)
        *frame = int(std::ceil(2 * Scale()));
    return p->Image;
}

// The colour most of the picture shows.
QRgb Ground(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            ++counts[image.pixel(x, y) | 0xFF000000];
    return std::max_element(counts.begin(), counts.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

// The device pixels that show something else than the picture's ground.
QRect Ink(const QImage& image)
{
    const QRgb ground = Ground(image);
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000) != ground)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Nine saved analyses of seawater, for the history charts of "Analyse labo".
QByteArray LabHistory()
{
    QByteArray bytes;
    for (int d = 1; d <= 9; ++d) {
        QStringList items = {QStringLiteral("%1/05/2024 12:00").arg(d, 2, 10, QChar(u'0'))};
        for (int k = 0; k <= Lab::ElementCount; ++k)
            items << (k == 0         ? QString::number(34 + d / 10.0)
                      : k == Lab::Ca ? QString::number(390 + d)
                                     : QString());
        bytes += ToAnsi(Lab::RecordLine(items)) + "\r\n";
    }
    return bytes;
}

using Prepare = std::function<QList<QWidget*>(QWidget*)>;

} // namespace

Q_DECLARE_METATYPE(Prepare)

class TestScaledPictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllTools(); }
    void init()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        Dialogs::AnswerAll(vbOK);
    }
    void cleanup()
    {
        Dialogs::Clear();
        if (own_)
            own_->UnloadForm();
        delete own_;
        own_ = nullptr;
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
    }

    void picturesAtTheScreenDensity_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<Prepare>("prepare");
        // Each row opens its tool (a form of the launcher's table, or a window of its own when the
        // tool name is empty), makes it draw as a keeper would, and names the pictures to look at.
        const auto row = [](const char* name, const char* tool, Prepare prepare) {
            QTest::newRow(name) << QString::fromLatin1(tool) << prepare;
        };
        row("KH RAC", "KHRAC", [](QWidget* w) {
            auto* k = static_cast<KHRAC*>(w);
            QTest::mouseClick(k->Regler, Qt::LeftButton);
            return QList<QWidget*>{k->Graph};
        });
        row("Répartition, plan and sections", "Angles", [](QWidget* w) {
            auto* a = static_cast<Angles*>(w);
            QTest::mouseClick(a->Allumer, Qt::LeftButton);
            return QList<QWidget*>{a->Graph[0], a->Graph[1], a->Graph[2]};
        });
        row("Choix Dudidure", "DimBac", [](QWidget* w) {
            auto* d = static_cast<DimBac*>(w);
            Ui::Type(d->P, QStringLiteral("100"));
            Ui::Type(d->Lux, QStringLiteral("10000"));
            d->Rampe->setCurrentIndex(1);
            Ui::Type(d->Ramps[1], QStringLiteral("3"));
            return QList<QWidget*>{d->Graph};
        });
        row("Evaporation", "Evapor",
            [](QWidget* w) { return QList<QWidget*>{static_cast<Evapor*>(w)->Graph}; });
        row("Osmoseur", "Osmo", [](QWidget* w) {
            auto* o = static_cast<Osmo*>(w);
            Ui::Type(o->TDSin, QStringLiteral("300"));
            Ui::Type(o->TDSout, QStringLiteral("10"));
            return QList<QWidget*>{o->Legend};
        });
        row("pump curves", "Pompes", [](QWidget* w) {
            auto* p = static_cast<Pompes*>(w);
            p->List->item(0)->setSelected(true);
            return QList<QWidget*>{p->Graph};
        });
        row("Analyse labo, element chart and legends", "ICP", [](QWidget* w) {
            auto* i = static_cast<ICP*>(w);
            Ui::Type(i->Dose[Lab::Ca], QStringLiteral("410"));
            i->Drawgraph();
            return QList<QWidget*>{i->Graph, i->Legend[0], i->Legend[1]};
        });
        row("Analyse labo, history chart", "ICP", [](QWidget* w) {
            auto* i = static_cast<ICP*>(w);
            i->Histo[1]->trigger();
            return QList<QWidget*>{i->GraphHisto[1], i->LegendHisto};
        });
        row("Combinaison de LED", "LEDPower", [](QWidget* w) {
            auto* l = static_cast<LEDPower*>(w);
            l->Source[4]->setCurrentIndex(2);
            Ui::Type(l->KN[4], QStringLiteral("10"));
            Ui::Type(l->KI[4], QStringLiteral("700"));
            return QList<QWidget*>{l->Graph, l->PL, l->Sample};
        });
        row("Epaisseur du verre", "Verre", [](QWidget* w) {
            auto* v = static_cast<Verre*>(w);
            Ui::Type(v->KH, QStringLiteral("55"));
            Ui::Type(v->PM, QStringLiteral("10"));
            return QList<QWidget*>{v->StoneG};
        });
        row("Surverse", "Surverse", [](QWidget* w) {
            auto* s = static_cast<Surverse*>(w);
            Ui::Type(s->KQ, QStringLiteral("300"));
            return QList<QWidget*>{s->TV};
        });
        row("Choix luminaire, adjustment", "", [](QWidget* w) {
            auto* a = static_cast<LumAdjust*>(w);
            return QList<QWidget*>{a->PL};
        });
    }

    void picturesAtTheScreenDensity()
    {
        QFETCH(QString, tool);
        QFETCH(Prepare, prepare);
        const qreal scale = Scale();
        QVERIFY2(scale > 1, "run with QT_SCALE_FACTOR set, as CTest does");
        if (QString::fromLatin1(QTest::currentDataTag()).startsWith(u"Analyse labo, history"))
            TestEnv::WriteBytes(TestEnv::DataPath() + QStringLiteral("/ICP.log"), LabHistory());

        QWidget* window = nullptr;
        if (tool.isEmpty()) {
            auto* adjust = new LumAdjust;
            own_ = adjust;
            adjust->LoadForm();
            window = adjust;
        } else {
            ToolForm* form = ToolWindowByName(tool);
            QVERIFY(form);
            form->LoadForm();
            QVERIFY(form->IsLoaded());
            window = form;
        }
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QList<QWidget*> boxes = prepare(window);
        QCoreApplication::processEvents();
        QVERIFY(!boxes.isEmpty());
        for (QWidget* box : boxes) {
            QVERIFY(box);
            const QString name = box->metaObject()->className() + QStringLiteral(" ") + box->objectName();
            int frame = 0;
            const QImage image = ImageOf(box, &frame);
            QVERIFY2(!image.isNull(), qPrintable(name));
            QCOMPARE(box->devicePixelRatioF(), scale);
            QCOMPARE(image.devicePixelRatio(), scale);
            QCOMPARE(image.size(), (QSizeF(box->size()) * scale).toSize());
            QCOMPARE(LogicalSize(image), box->size());

            // The box shows its picture device pixel for device pixel, inside the frame it may draw
            // (the legend and buttons over a chart left out).
            QImage shown((QSizeF(box->size()) * scale).toSize(), QImage::Format_RGB32);
            shown.setDevicePixelRatio(scale);
            box->render(&shown, QPoint(), QRegion(), QWidget::DrawWindowBackground);
            shown.setDevicePixelRatio(1);
            const QImage drawn = image.convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), drawn.size());
            int differ = 0;
            for (int y = frame; y < drawn.height() - frame; ++y)
                for (int x = frame; x < drawn.width() - frame; ++x)
                    differ += shown.pixel(x, y) != drawn.pixel(x, y);
            QVERIFY2(differ == 0, qPrintable(name + QStringLiteral(": %1 pixels differ").arg(differ)));

            // Something is drawn.
            const QRect ink = Ink(drawn.copy(drawn.rect().adjusted(frame, frame, -frame, -frame)));
            QVERIFY2(!ink.isEmpty(), qPrintable(name));

            // Saved at one pixel per point, as at 100 %.
            const QImage saved = DesignSizeImage(image);
            QCOMPARE(saved.size(), box->size());
            QCOMPARE(saved.devicePixelRatio(), 1.0);
        }
    }

    // The shared primitives take places in points and paint the device pixels under them.
    void primitivesWorkInPoints()
    {
        const qreal scale = Scale();
        QVERIFY(scale > 1);
        QWidget window;
        window.resize(240, 140);
        auto* box = new PictureBox(&window);
        box->setGeometry(0, 0, 200, 100);
        box->BackColor = Qt::white;
        box->ScaleWidth = 200;
        box->ScaleHeight = 100;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->Cls();
        QCOMPARE(box->Image.devicePixelRatio(), scale);
        QCOMPARE(box->PictureSize(), QSize(200, 100));
        const auto device = [&](double x, double y) {
            return QColor::fromRgb(box->Image.pixel(int(x * scale), int(y * scale)));
        };

        box->FillBox(20, 10, 59, 49, Qt::red);
        QCOMPARE(device(40, 30), QColor(Qt::red));
        QCOMPARE(device(70, 30), QColor(Qt::white));
        QCOMPARE(box->PixelAt(QPoint(40, 30)), QColor(Qt::red));
        QCOMPARE(box->PixelAt(QPoint(70, 30)), QColor(Qt::white));
        QVERIFY(!box->PixelAt(QPoint(200, 30)).isValid());

        // A one-point line across the picture: every device column shows it.
        box->Line(0, 80, 199, 80, Qt::blue);
        int gaps = 0;
        for (int x = 0; x < int(199 * scale); ++x) {
            bool blue = false;
            for (int y = int(79 * scale); y <= int(81 * scale) + 1; ++y)
                blue = blue || QColor::fromRgb(box->Image.pixel(x, y)) == QColor(Qt::blue);
            gaps += !blue;
        }
        QCOMPARE(gaps, 0);

        // A light spot over a box given in points, and a flat beam over a polygon in points.
        Translucent::BlendPictureInShape(box->Image, QRect(100, 0, 50, 50), Translucent::SpotPicture(1),
                                         Translucent::Shape::Rect, 255);
        QVERIFY(device(125, 25) != QColor(Qt::white));
        QCOMPARE(device(160, 25), QColor(Qt::white));
        QCOMPARE(device(125, 60), QColor(Qt::white));
        Translucent::BlendFlat(box->Image, QPolygon({QPoint(160, 0), QPoint(199, 0), QPoint(199, 40)}),
                               Qt::green, 255);
        QCOMPARE(device(195, 10), QColor(Qt::green));
        QCOMPARE(device(165, 35), QColor(Qt::white));

        // An upward label: its text stands where it is asked, at the picture's density.
        box->Cls();
        QFont font = box->font();
        font.setPixelSize(12);
        Annotations::DrawUpwardLabel(*box, QStringLiteral("Hauteur"), 100, 50, Qt::black, font);
        QRect ink;
        for (int y = 0; y < box->Image.height(); ++y)
            for (int x = 0; x < box->Image.width(); ++x)
                if (QColor::fromRgb(box->Image.pixel(x, y)) != QColor(Qt::white))
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        const QRectF inPoints(ink.x() / scale, ink.y() / scale, ink.width() / scale, ink.height() / scale);
        // Reading upwards: taller than wide, its right side at x = 100, centred on y = 50.
        QVERIFY2(inPoints.height() > inPoints.width(), qPrintable(QString::number(inPoints.height())));
        QVERIFY2(inPoints.right() <= 101 && inPoints.right() > 90,
                 qPrintable(QString::number(inPoints.right())));
        QVERIFY2(std::abs(inPoints.center().y() - 50) < 4,
                 qPrintable(QString::number(inPoints.center().y())));
    }

private:
    ToolForm* own_ = nullptr;
};

PELVARION_TEST_MAIN(TestScaledPictures)
#include "test_scaledpictures.moc"
