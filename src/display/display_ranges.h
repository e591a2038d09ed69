#pragma once

#include <array>

namespace report {

/// Display ranges of the printed trend strips, in this order.
enum DisplayRangeIndex : int {
    kSpO2Max = 0,  ///< SpO2 maximum, %
    kSpO2Min = 1,  ///< SpO2 minimum, %
    kPulseMax = 2, ///< pulse maximum, bpm
    kPulseMin = 3, ///< pulse minimum, bpm
};

/// The four report display ranges the main frame keeps for the run (never saved).
using DisplayRanges = std::array<int, 4>;

/// The ranges every run starts with.
constexpr DisplayRanges kDefaultDisplayRanges{100, 70, 120, 50};

} // namespace report
