#pragma once
// Sizes given at 100% (96 dpi) at another monitor scale, and back. The program is aware of each monitor's
// scale, so Windows does not stretch its windows: each draws its sizes times its DPI / 96 itself. Rounded to
// the nearest pixel, halves away from zero (as MulDiv rounds), so that 96-dpi units survive a trip to pixels
// and back at any scale of 100% or more. No <windows.h>: the pure layout code uses it too.

namespace dj {

inline constexpr int kBaseDpi = 96;

namespace dpi_detail {
// value * numerator / denominator to the nearest integer, halves away from zero; denominator > 0.
inline int Rescale(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    const long long rounded =
        product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return static_cast<int>(rounded);
}
inline int UsableDpi(int dpi) {
    return dpi > 0 ? dpi : kBaseDpi;
}
}  // namespace dpi_detail

// 96-dpi units to pixels at dpi (0 or less counts as 96).
inline int ScaleToDpi(int at96, int dpi) {
    return dpi_detail::Rescale(at96, dpi_detail::UsableDpi(dpi), kBaseDpi);
}
// Pixels at dpi to 96-dpi units.
inline int UnscaleFromDpi(int pixels, int dpi) {
    return dpi_detail::Rescale(pixels, kBaseDpi, dpi_detail::UsableDpi(dpi));
}

}  // namespace dj
