#pragma once

// Light formulas of the lighting tools: dimmer response of an LED channel, light left after a depth
// of water, and the white + royal-blue LED mix used to move a luminaire's colour temperature.

// Power fraction that a light fraction needs (half the power gives about 0.62 of the light).
double DimmerCurve(double light);
// Light fraction that a power fraction gives; exact inverse of DimmerCurve on 0..1.
double DimmerCurveInverse(double power);
// Fraction of light left after `depthCm` of water (half after about 60 cm).
double WaterTransmission(double depthCm);

// Chromaticities of the two reference LEDs of the mix.
constexpr double kWhiteLedX = 0.311912105027819;
constexpr double kWhiteLedY = 0.315854558821231;
constexpr double kBlueLedX = 0.156635407338601;
constexpr double kBlueLedY = 0.0177385811874296;

// Colour temperature of a mix with a blue fraction p, 0 when the mix leaves the band around the locus.
float MixCct(float blueFraction);
// Smallest blue fraction, in steps of 0.001 from 0.001, whose mix reaches `target` K; just above 1
// when no mix reaches it.
float BlueFractionForCct(float target);
