#pragma once

// The standard oximetry figures beside the report's own: valid time, mean and nadir SpO2, time
// below 90 % and 88 %, pulse range, and the oxygen desaturation indices at 3 % and 4 % from the
// relative-drop detector.

#include "recording/sample_store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace analysis {

/// The longest desaturation the relative-drop detector accepts, seconds (L).
constexpr int kLongestDesaturation = 90;
/// The shortest span from a desaturation's start to its recovery, seconds.
constexpr int kShortestDesaturation = 10;
/// A fall into a value at or below this is never a desaturation's start.
constexpr int kLowestStartValue = 25;

/// One desaturation as steps 1 to 3 of the detector find it: indices into one run.
struct DropCandidate {
    std::size_t a = 0; ///< the first value of the fall
    std::size_t b = 0; ///< the lowest point reached when the recovery was found
    std::size_t c = 0; ///< the recovery

    bool operator==(const DropCandidate& o) const { return a == o.a && b == o.b && c == o.c; }
};

/// One desaturation as reported, in recording seconds.
struct Desaturation {
    std::int32_t start = 0;   ///< A: the first value of the fall
    std::int32_t nadirAt = 0; ///< the first second of the lowest value in [start, end)
    std::int32_t end = 0;     ///< D: where the value is back near the start value
    int depth = 0;            ///< value at start minus the lowest value

    bool operator==(const Desaturation& o) const {
        return start == o.start && nadirAt == o.nadirAt && end == o.end && depth == o.depth;
    }
};

/// Steps 1 to 3: the desaturations of a drop of at least drop points in the run x[0..n-1], in
/// the order found.
std::vector<DropCandidate> FindDropCandidates(const std::int32_t* x, std::size_t n, int drop);

/// Step 4: the end point D of a desaturation found in the run x[0..n-1].
std::size_t DropEndPoint(const std::int32_t* x, std::size_t n, const DropCandidate& found);

/// Steps 1 to 5 on one run x[0..n-1] whose first value is recording second firstSecond: the
/// desaturations after merging those that begin at or before the previous one's end.
std::vector<Desaturation> FindDesaturations(const std::int32_t* x, std::size_t n, int drop,
                                            std::int32_t firstSecond);

/// The standard figures of a store. They count the valid seconds: SpO2 a reading (35..100) and
/// not excluded. An empty optional is a figure with no second to stand on.
struct StandardFigures {
    std::int64_t validSeconds = 0;           ///< seconds with a valid SpO2
    double validHours = 0;                   ///< validSeconds / 3600
    std::optional<double> spo2Mean;          ///< mean SpO2 of the valid seconds
    std::optional<int> spo2Nadir;            ///< lowest valid SpO2
    std::optional<std::int32_t> spo2NadirAt; ///< first second with the nadir
    std::optional<double> t90Min;            ///< valid seconds below 90, minutes
    std::optional<double> t90Pct;            ///< the same, % of the valid seconds
    std::optional<double> t88Min;            ///< valid seconds below 88, minutes
    std::optional<double> t88Pct;            ///< the same, % of the valid seconds
    std::optional<double> pulseMean;         ///< mean of the valid, not excluded pulse seconds
    std::optional<int> pulseMin;             ///< lowest of them
    std::optional<int> pulseMax;             ///< highest of them
    std::optional<double> odi3;              ///< desaturations of 3 % per valid hour
    std::optional<double> odi4;              ///< desaturations of 4 % per valid hour
    std::vector<Desaturation> odi3Events;    ///< the desaturations of 3 %
    std::vector<Desaturation> odi4Events;    ///< the desaturations of 4 %
};

/// The standard figures of the store's last Analyse (its cleaned series and their histograms:
/// the excluded seconds are 0 there).
StandardFigures ComputeStandardFigures(const CSampleStore& store);

} // namespace analysis
