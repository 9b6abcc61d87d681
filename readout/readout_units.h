#pragma once

// The readout's units. A single-precision field is widened first; the factor is a
// double constant and the product is rounded to double precision. The window's texts
// and every other program that shows a value "as the window does" convert here.
constexpr double KilometresPerHour(float metresPerSecond) {
    return static_cast<double>(metresPerSecond) * 3.6;
}
constexpr double Percent(float fraction) {
    return static_cast<double>(fraction) * 100.0;
}
