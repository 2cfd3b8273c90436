#pragma once

// The real-sized data the benchmarks time a keeper's work on, invented from our own samples: one
// definition, so that the per-tool benchmarks and the keystroke-and-paint ones measure the same data.

#include <QByteArray>
#include <QStringList>

namespace BenchData {

// `count` luminaires spread over every kind the selection distinguishes (catalogue lines).
QStringList Luminaires(int count);
// `count` pumps from our sample's shapes, each curve scaled in head and flow (catalogue lines).
QStringList Pumps(int count);
// Ten years of daily logbook records (3 650 lines), as "Data.par" holds them.
QByteArray LogbookTenYears();
// A history of `count` analyses, one every few days over the years, every seventh of osmosis water,
// some elements not measured, as "ICP.log" holds them.
QByteArray Analyses(int count);

} // namespace BenchData
