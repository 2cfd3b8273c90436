#pragma once

// Density of seawater and of pure water at one atmosphere, shared by every water-chemistry tool.

// Seawater density in kg/m³ (the same number in g/l) from practical salinity S (g/kg) and temperature
// T (°C), by the one-atmosphere equation of state of 1980. S and T are single precision on purpose:
// every caller's stored results were made that way, and the searches that step the salinity rely on
// the same rounding. A negative salinity raises RunError 5 (it has no square root).
double SeawaterDensity(float salinity, float temperature);

// Pure-water density in kg/m³ at T (°C), by the standard mean ocean water polynomial.
double PureWaterDensity(double temperature);
