// A French keeper types a decimal comma: every box that keeps the text as typed (no cleaning into a
// point) must read "0,5" as the 0.5 typed with a point. Each row types the same figure into one box
// of a real window three times, in a fresh data folder each time: with a comma, with a point, and as
// its whole part. What the window shows (every other box, and the messages it raised) must be the
// same for the comma as for the point, and must differ from the whole part's, so that the row
// would catch a reading that stops at the comma. The box itself keeps the comma as typed.

#include "app/RegisterAllTools.h"
#include "chemistry/Balling.h"
#include "chemistry/Evapor.h"
#include "chemistry/Osmo.h"
#include "construction/Portafo.h"
#include "construction/Surverse.h"
#include "construction/Verre.h"
#include "lighting/led/RODavovor.h"
#include "lighting/photo/Luxmetre.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <vector>

namespace {

struct CommaCase {
    const char* name;
    const char* tool; // the form name the tool is registered under
    std::function<QLineEdit*(ToolForm*)> box;
    QString comma;                                   // the point's text written with a comma
    std::function<void(ToolForm*)> before = nullptr; // what the keeper fills in first
    std::function<void(ToolForm*)> after = nullptr;  // a button the window computes on
};

template <typename W> W* As(ToolForm* w)
{
    auto* t = qobject_cast<W*>(w);
    Q_ASSERT(t);
    return t;
}

// The alkalinity row's test dose (10 ml in 100 litres raise by 1 dKH) for 500 litres.
void BallingRow(ToolForm* f, bool withConsumption = true)
{
    auto* w = As<Balling>(f);
    QTest::mouseClick(w->Mode[0], Qt::LeftButton, {}, QPoint(5, w->Mode[0]->height() / 2)); // ready-made
    Ui::Type(w->VolSol[1], "10");
    Ui::Type(w->Vol[1], "100");
    Ui::Type(w->Delta[1], "1");
    Ui::Type(w->VolTot, "500");
    if (withConsumption)
        Ui::Type(w->Conso[1], "1");
}

void PortafoTank(ToolForm* f)
{
    auto* w = As<Portafo>(f);
    const std::pair<QLineEdit*, const char*> fields[] = {
        {w->Longueur, "120"}, {w->Largeur, "50"}, {w->Hauteur, "60"}, {w->Water, "55"},
        {w->KEF, "12"},       {w->KEV, "10"},     {w->KCH, "100"},    {w->KPAF, "10"}};
    for (const auto& [box, text] : fields)
        Ui::Type(box, QString::fromLatin1(text));
}

void LuxmetreShot(ToolForm* f)
{
    auto* w = As<Luxmetre>(f);
    const std::pair<QLineEdit*, const char*> fields[] = {{w->KLo, "100"},  {w->KLa, "100"}, {w->KW, "10"},
                                                         {w->KISO, "100"}, {w->KV, "125"},  {w->KF, "8"}};
    for (const auto& [box, text] : fields)
        Ui::Type(box, QString::fromLatin1(text));
}

const std::vector<CommaCase>& Cases()
{
    static const std::vector<CommaCase> cases = {
        // Three-solution dosing: every figure of a row and the tank's volume.
        {"Balling, consumption", "Balling", [](ToolForm* w) { return As<Balling>(w)->Conso[1]; }, "0,5",
         [](ToolForm* w) { BallingRow(w, false); }},
        {"Balling, test rise", "Balling", [](ToolForm* w) { return As<Balling>(w)->Delta[1]; }, "1,5",
         [](ToolForm* w) { BallingRow(w); }},
        {"Balling, test dose", "Balling", [](ToolForm* w) { return As<Balling>(w)->VolSol[1]; }, "10,5",
         [](ToolForm* w) { BallingRow(w); }},
        {"Balling, test volume", "Balling", [](ToolForm* w) { return As<Balling>(w)->Vol[1]; }, "100,5",
         [](ToolForm* w) { BallingRow(w); }},
        {"Balling, tank volume", "Balling", [](ToolForm* w) { return As<Balling>(w)->VolTot; }, "550,8",
         [](ToolForm* w) { BallingRow(w); }},
        {"Balling, daily dose", "Balling", [](ToolForm* w) { return As<Balling>(w)->Ajout[1]; }, "25,5",
         [](ToolForm* w) { BallingRow(w); }},
        // Evaporation: the tank's surface.
        {"Evapor, length", "Evapor", [](ToolForm* w) { return As<Evapor>(w)->Lo; }, "150,5",
         [](ToolForm* w) { Ui::Type(As<Evapor>(w)->La, "100"); }},
        // Reverse osmosis: the membrane's rating.
        {"Osmo, rating", "Osmo", [](ToolForm* w) { return As<Osmo>(w)->GPD; }, "75,5"},
        // LED ramp designer: the tank's geometry.
        {"RODavovor, length", "RODavovor", [](ToolForm* w) { return As<RODavovor>(w)->KL[1]; }, "120,9"},
        // Lux meter: the shutter speed, computed on "Calcul".
        {"Luxmetre, speed", "Luxmetre", [](ToolForm* w) { return As<Luxmetre>(w)->KV; }, "62,5", LuxmetreShot,
         [](ToolForm* w) { As<Luxmetre>(w)->Calcul->click(); }},
        // Glass thickness: the water's height.
        {"Verre, water height", "Verre", [](ToolForm* w) { return As<Verre>(w)->KH; }, "55,5",
         [](ToolForm* w) {
             Ui::Type(As<Verre>(w)->KL[1], "120");
             Ui::Type(As<Verre>(w)->KL[2], "60");
         }},
        // Tank overhang, computed on "Calcul".
        {"Portafo, overhang", "Portafo", [](ToolForm* w) { return As<Portafo>(w)->KPAF; }, "12,5",
         PortafoTank, [](ToolForm* w) { As<Portafo>(w)->Calcul->click(); }},
        // Overflow: the flow through it.
        {"Surverse, flow", "Surverse", [](ToolForm* w) { return As<Surverse>(w)->KQ; }, "1,5"},
    };
    return cases;
}

struct Seen {
    QString typed;      // the box's own text
    QStringList others; // every other box's text, in the window's order
    QStringList spoken; // the messages raised
};

} // namespace

class TestDecimalComma : public QObject {
    Q_OBJECT

    // One keeper's session: a fresh data folder, the window opened, the figure typed.
    Seen Session(const CommaCase& c, const QString& text)
    {
        TestEnv::Fresh();
        Dialogs::AnswerAll(vbOK);
        ResetToolWindows();
        Seen seen;
        ToolForm* w = ToolWindowByName(QString::fromLatin1(c.tool));
        if (!w)
            return seen;
        w->LoadForm();
        if (c.before)
            c.before(w);
        const int spokenBefore = int(Dialogs::Texts().size());
        QLineEdit* box = c.box(w);
        Ui::Type(box, text);
        if (c.after)
            c.after(w);
        seen.typed = box->text();
        for (QLineEdit* b : w->findChildren<QLineEdit*>())
            if (b != box)
                seen.others << b->text();
        seen.spoken = Dialogs::Texts().mid(spokenBefore);
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        return seen;
    }

private slots:
    void initTestCase() { RegisterAllTools(); }
    void init() { TestEnv::Fresh(); }
    void cleanup()
    {
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
    }

    void commaReadsAsThePoint_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(Cases().size()); ++i)
            QTest::newRow(Cases()[std::size_t(i)].name) << i;
    }
    void commaReadsAsThePoint()
    {
        QFETCH(int, row);
        const CommaCase& c = Cases()[std::size_t(row)];
        QString point = c.comma;
        point.replace(u',', u'.');
        const QString whole = c.comma.section(u',', 0, 0);

        const Seen withComma = Session(c, c.comma);
        const Seen withPoint = Session(c, point);
        const Seen withWhole = Session(c, whole);
        QVERIFY2(!withPoint.others.isEmpty(), "the window did not open");
        QCOMPARE(withComma.typed, c.comma);
        QCOMPARE(withComma.others, withPoint.others);
        QCOMPARE(withComma.spoken, withPoint.spoken);
        QVERIFY2(withComma.others != withWhole.others,
                 "the figure shows nowhere: the row cannot tell a comma read as a point");
    }
};

PELVARION_TEST_MAIN(TestDecimalComma)
#include "test_decimalcomma.moc"
