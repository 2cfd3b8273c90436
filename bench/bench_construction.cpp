// What one keystroke recomputes and redraws in the construction windows: a dimension of the glass
// window (thicknesses, deflections, belts, rock graph), an input of the overflow window (heads and
// the vertical hole's level search and drawing, at the design hole and at the largest one), and
// one click of the overhang window with a tiny overhang (the longest coefficient search).
#include "construction/Portafo.h"
#include "construction/Surverse.h"
#include "construction/Verre.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>

static void GlassDimensionKeystroke(benchmark::State& state)
{
    Verre w;
    int i = 0;
    for (auto _ : state)
        w.KL[1]->setText(QString::number(100 + (i++ % 50)));
}
BENCHMARK(GlassDimensionKeystroke);

static void OverflowKeystroke(benchmark::State& state)
{
    Surverse w;
    w.KQ->setText(QStringLiteral("300")); // no warning
    w.KDv->setText(QString::number(state.range(0)));
    int i = 0;
    for (auto _ : state)
        w.KLo->setText(QString::number(100 + (i++ % 50)));
}
BENCHMARK(OverflowKeystroke)->Arg(40)->Arg(1000);

static void OverhangLongestSearch(benchmark::State& state)
{
    Portafo w;
    const std::pair<QLineEdit*, const char*> typed[] = {
        {w.Longueur, "120"}, {w.Largeur, "50"}, {w.Hauteur, "60"}, {w.Water, "55"},
        {w.KEF, "12"},       {w.KEV, "10"},     {w.KCH, "100"},    {w.KPAF, "0.0001"}};
    for (const auto& [box, text] : typed)
        box->setText(QString::fromLatin1(text));
    for (auto _ : state)
        w.Calcul_Click();
}
BENCHMARK(OverhangLongestSearch);
