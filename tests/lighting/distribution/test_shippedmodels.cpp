// Every light-distribution model the program ships, used as a new keeper uses it: handed from "Choix
// luminaire" with one, two and three units over a tank as long as the luminaire's catalogue entry,
// and laid out automatically after "Choix Dudidure" with two and four ramps. Every source stays inside
// the tank, the drawing runs to its end, and the automatic layout gives the same total at every run.

#include "lighting/catalogue/CatalogueFixture.h"
#include "lighting/catalogue/Luminaires.h"
#include "lighting/catalogue/RegisterCatalogueTools.h"
#include "lighting/distribution/Angles.h"
#include "lighting/distribution/DimBac.h"
#include "lighting/distribution/RegisterDistributionTools.h"
#include "lighting/distribution/layoutsearch.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/PictureBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace CatalogueFixture;

namespace {

// The catalogue entries with a model, each with its length and its lens choices ("" for one lens).
struct Entry {
    QString name, length;
    QStringList lenses;
    double watts = 0;
};

std::vector<Entry> EntriesWithAModel()
{
    std::vector<Entry> out;
    for (const QString& line : SampleLines()) {
        const QStringList f = line.split(u';');
        if (f.size() < 8 || f[6] == u"\\")
            continue;
        // A trailing "Ø" marks an obsolete luminaire; it is no part of the name.
        QString name = f[0];
        if (name.endsWith(QChar(0xD8)))
            name.chop(1);
        Entry e{name, f[1], {}, Val(f[2])};
        if (f[7].contains(u'/'))
            e.lenses = f[7].split(u'/');
        // Our catalogue names one model on purpose that the program does not ship.
        const QString model = QStringLiteral(PELVARION_SOURCE_DIR "/data/program/Templates/") +
                              QString(f[6]).replace(u'\\', u'/') +
                              (e.lenses.isEmpty() ? QString() : u' ' + e.lenses[0]) + QStringLiteral(".par");
        if (!QFile::exists(model))
            continue;
        out.push_back(e);
    }
    return out;
}

// The texts of every dialog shown, for the failure message.
QString Shown()
{
    QStringList texts;
    for (const auto& d : Dialogs::ShownList())
        texts << d.text;
    return texts.join(QStringLiteral(" | "));
}

bool SaidOutside()
{
    for (const auto& d : Dialogs::ShownList())
        if (d.text.contains(QStringLiteral("hors du bac")) || d.text.contains(QStringLiteral("trop grande")))
            return true;
    return false;
}

// Every lit source of every ramp stands inside the tank's walls (plan millimetres).
bool EveryLitSourceInside(Angles* a, QString& why)
{
    const double kl1 = Val(a->KL[1]->text()), kl2 = Val(a->KL[2]->text());
    const double sw = a->Graph[0]->ScaleWidth, sh = a->Graph[0]->ScaleHeight;
    const Distribution::LitExtent e = Distribution::ExtentOfLitSources(
        a->Src, a->n[1], a->n[2], Val(a->KR[1]->text()), Val(a->KR[2]->text()), Val(a->KDr[1]->text()),
        Val(a->KDr[2]->text()), a->Pivot->isChecked(), sw, sh, kl1, kl2, 100);
    why = QStringLiteral("sources %1..%2 x %3..%4 mm in a tank of %5 x %6 cm centred on %7, %8")
              .arg(e.xmin)
              .arg(e.xmax)
              .arg(e.ymin)
              .arg(e.ymax)
              .arg(kl1)
              .arg(kl2)
              .arg(sw / 2)
              .arg(sh / 2);
    return a->LitCount > 0 && e.xmin > sw / 2 - kl1 * 5 && e.xmax < sw / 2 + kl1 * 5 &&
           e.ymin > sh / 2 - kl2 * 5 && e.ymax < sh / 2 + kl2 * 5;
}

Angles* LightWindow()
{
    return qobject_cast<Angles*>(ToolWindowByName("Angles"));
}

} // namespace

class TestShippedModels : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void handedFromTheCatalogue_data();
    void handedFromTheCatalogue();
    void automaticLayoutAfterTheTankDimensions_data();
    void automaticLayoutAfterTheTankDimensions();
};

void TestShippedModels::init()
{
    TestEnv::Fresh();
    RegisterDistributionTools();
    RegisterCatalogueTools();
    G_HideSelectionWarning = true;
    G_TemplateName.clear();
    G_FromAngles = G_FromDimBac = false;
    G_HandTankIndex = 0;
    for (QString* s : {&G_HandTankLength, &G_HandTankWidth, &G_HandTankHeight, &G_HandWaterHeight, &G_LumFlux,
                       &G_LumPPF, &G_PowerLight, &G_HandStrutCount, &G_HandStrutSpacing, &G_HandStrutWidth,
                       &G_HandSandHeight, &G_HandBelt1, &G_HandBelt2, &G_HandOverflowPos,
                       &G_HandOverflowSize1, &G_HandOverflowSize2, &G_RampCounts[1], &G_RampCounts[2]})
        s->clear();
    G_TankIndex = 0;
    WriteRamps(SampleLines());
    CopySampleTemplates();
}

void TestShippedModels::cleanup()
{
    Dialogs::AnswerAll(1);
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
    Dialogs::Clear();
}

void TestShippedModels::handedFromTheCatalogue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("lens"); // the button of the lens question, 0 when none is asked
    QTest::addColumn<int>("units");
    for (const Entry& e : EntriesWithAModel()) {
        // Units under 6 W are counted by the flux, whatever count is asked for.
        if (e.watts < 6)
            continue;
        const int lenses = int(e.lenses.size());
        for (int lens = lenses ? 1 : 0; lens <= lenses; ++lens)
            for (int units = 1; units <= 3; ++units)
                QTest::addRow("%s%s, %d", qPrintable(e.name),
                              lens ? qPrintable(u' ' + e.lenses[lens - 1] + u'°') : "", units)
                    << e.name << e.length << lens << units;
    }
}

void TestShippedModels::handedFromTheCatalogue()
{
    QFETCH(QString, name);
    QFETCH(QString, length);
    QFETCH(int, lens);
    QFETCH(int, units);
    auto* w = qobject_cast<Luminaires*>(ToolWindowByName("Luminaires"));
    Dialogs::Answer(vbOK); // started from the launcher: the catalogue says which tank it assumes
    w->LoadForm();
    Dialogs::AnswerAll(1); // "Montrer tous les luminaires ?": yes
    Ui::Type(w->Lo, length);
    Ui::Type(w->La, "60");
    Ui::Type(w->H, "50");
    w->Length[1]->setChecked(true);
    w->MinH[1]->setChecked(true);
    for (QCheckBox* f : w->Fab)
        f->setChecked(true);
    w->Exact[1]->setChecked(true);
    Ui::Type(w->MaxLum, QString::number(units));
    int row = -1;
    for (int i = 0; i < w->List->count() && row < 0; ++i) {
        const int r = w->List->item(i)->data(Qt::UserRole).toInt() - 1;
        if (r >= 0 && w->Records[size_t(r)].Name == name)
            row = i;
    }
    QVERIFY2(row >= 0, qPrintable(name + " is not listed"));
    QTest::mouseClick(w->List->viewport(), Qt::LeftButton, {},
                      w->List->visualItemRect(w->List->item(row)).center());
    Dialogs::Clear();
    if (lens)
        Dialogs::Answer(lens);
    Dialogs::AnswerAll(1);
    QTest::mouseClick(w->ViewLight, Qt::LeftButton);

    // The ramps may have been turned across the tank; their number is the one asked for.
    QCOMPARE(Val(G_RampCounts[1]) * Val(G_RampCounts[2]), double(units));
    Angles* a = LightWindow();
    QVERIFY(a && a->IsLoaded());
    QVERIFY2(!SaidOutside(), qPrintable(Shown()));
    QVERIFY2(!a->StopRequested, qPrintable(Shown()));
    QString why;
    QVERIFY2(EveryLitSourceInside(a, why), qPrintable(why));
    // The extent the ramps were spaced by is the span of the model's sources.
    for (int i = 1; i <= 2; ++i)
        QCOMPARE(Val(a->KW[i]->text()), Val(a->KDs[i]->text()) * (a->n[i] - 1));
}

void TestShippedModels::automaticLayoutAfterTheTankDimensions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lens");
    QTest::addColumn<int>("along");
    QTest::addColumn<int>("across");
    for (const Entry& e : EntriesWithAModel()) {
        const int lenses = int(e.lenses.size());
        for (int lens = lenses ? 1 : 0; lens <= lenses; ++lens)
            for (const auto& [along, across] : {std::pair{1, 2}, std::pair{2, 2}})
                QTest::addRow("%s%s, %d x %d", qPrintable(e.name),
                              lens ? qPrintable(u' ' + e.lenses[lens - 1] + u'°') : "", along, across)
                    << e.name << lens << along << across;
    }
}

void TestShippedModels::automaticLayoutAfterTheTankDimensions()
{
    QFETCH(QString, name);
    QFETCH(int, lens);
    QFETCH(int, along);
    QFETCH(int, across);
    auto* d = qobject_cast<DimBac*>(ToolWindowByName("DimBac"));
    d->LoadForm();
    Ui::Type(d->P, "100");
    Ui::Type(d->Lux, "20000");
    int index = -1;
    for (int i = 1; i < d->Rampe->count() && index < 0; ++i)
        if (d->Rampe->itemText(i).startsWith(name))
            index = i;
    QVERIFY2(index > 0, qPrintable(name + " is not offered"));
    if (lens)
        Dialogs::Answer(lens);
    d->Rampe->setCurrentIndex(index);
    Ui::Type(d->Ramps[1], QString::number(along));
    Ui::Type(d->Ramps[2], QString::number(across));
    Dialogs::AnswerAll(1);
    d->Dessiner->click();

    Angles* a = LightWindow();
    QVERIFY(a && a->IsLoaded());
    QVERIFY2(!SaidOutside(), qPrintable(Shown()));
    QString why;
    QVERIFY2(EveryLitSourceInside(a, why), qPrintable(why));
    QTest::mouseClick(a->Mode[1], Qt::LeftButton);
    QVERIFY(a->Mode[1]->isChecked());
    QString total;
    for (int run = 1; run <= 3; ++run) {
        Dialogs::Clear();
        Dialogs::AnswerAll(1);
        QTest::mouseClick(a->Calcul, Qt::LeftButton);
        QVERIFY2(!SaidOutside(), qPrintable(QStringLiteral("run %1: ").arg(run) + Shown()));
        QVERIFY2(!a->StopRequested, qPrintable(Shown()));
        QVERIFY2(EveryLitSourceInside(a, why), qPrintable(QStringLiteral("run %1: ").arg(run) + why));
        if (run > 1)
            QCOMPARE(a->SrcNum->text(), total);
        total = a->SrcNum->text();
    }
    QVERIFY(Val(total) >= 2);
}

PELVARION_TEST_MAIN(TestShippedModels)
#include "test_shippedmodels.moc"
