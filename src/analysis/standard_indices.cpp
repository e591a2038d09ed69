#include "analysis/standard_indices.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace analysis {

namespace {

// The scans below look for the first value that meets a condition. Most values are plateaus
// and valid readings that are passed over, and a run of noise ends after a value or two; in both
// cases a branch on every value is hard to predict where it stops. Comparing eight values side
// by side and taking the first match from a bit mask leaves one branch per eight values, which
// the processor predicts well.

// The first i in [from, to) for which one(i) holds, or to. four(i) gives one() of i .. i + 3
// as the bits 0 .. 3 of an int.
template <typename Four, typename One>
std::size_t FirstWhere(std::size_t from, std::size_t to, const Four& four, const One& one) {
    std::size_t i = from;
    for (; i + 8 <= to; i += 8) {
        const int mask = four(i) | four(i + 4) << 4;
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    while (i < to && !one(i))
        ++i;
    return i;
}

// Masks of four values x[i] .. x[i + 3]: bit k set when the condition holds for x[i + k].

#if defined(__SSE2__)
__m128i Load(const std::int32_t* x, std::size_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
}
int Bits(__m128i lanes) {
    return _mm_movemask_ps(_mm_castsi128_ps(lanes));
}
#define OXALUNE_SCAN_MASK(sse, scalar) return Bits(sse)
#else
#define OXALUNE_SCAN_MASK(sse, scalar)                                                             \
    int bits = 0;                                                                                  \
    for (std::size_t k = 0; k < 4; ++k)                                                            \
        bits |= static_cast<int>(scalar) << k;                                                     \
    return bits
#endif

// x[i + k] < x[i + k - 1] (i >= 1).
int FallMask(const std::int32_t* x, std::size_t i) {
    OXALUNE_SCAN_MASK(_mm_cmplt_epi32(Load(x, i), Load(x, i - 1)), x[i + k] < x[i + k - 1]);
}
// x[i + k] > x[i + k - 1] (i >= 1).
int RiseMask(const std::int32_t* x, std::size_t i) {
    OXALUNE_SCAN_MASK(_mm_cmpgt_epi32(Load(x, i), Load(x, i - 1)), x[i + k] > x[i + k - 1]);
}
// x[i + k] < value.
int BelowMask(const std::int32_t* x, std::size_t i, std::int32_t value) {
    OXALUNE_SCAN_MASK(_mm_cmplt_epi32(Load(x, i), _mm_set1_epi32(value)), x[i + k] < value);
}
// x[i + k] > value.
int AboveMask(const std::int32_t* x, std::size_t i, std::int32_t value) {
    OXALUNE_SCAN_MASK(_mm_cmpgt_epi32(Load(x, i), _mm_set1_epi32(value)), x[i + k] > value);
}

#undef OXALUNE_SCAN_MASK

// The first i in [from, to) with x[i] < x[i - 1] (from >= 1), or to.
std::size_t NextFall(const std::int32_t* x, std::size_t from, std::size_t to) {
    return FirstWhere(
        from, to, [x](std::size_t i) { return FallMask(x, i); },
        [x](std::size_t i) { return x[i] < x[i - 1]; });
}

// The first i in [from, to) with x[i] > x[i - 1] or x[i] <= low (from >= 1), or to.
std::size_t NextRiseOrLow(const std::int32_t* x, std::size_t from, std::size_t to,
                          std::int32_t low) {
    return FirstWhere(
        from, to, [x, low](std::size_t i) { return RiseMask(x, i) | BelowMask(x, i, low + 1); },
        [x, low](std::size_t i) { return x[i] > x[i - 1] || x[i] <= low; });
}

bool IsInvalid(const std::int32_t* x, std::size_t i) {
    return !CSampleStore::IsSpO2Value(x[i]);
}

// The first i in [from, n) whose SpO2 is not a reading, or n.
std::size_t NextInvalid(const std::int32_t* x, std::size_t from, std::size_t n) {
    return FirstWhere(
        from, n,
        [x](std::size_t i) {
            return BelowMask(x, i, CSampleStore::kLowestSpO2Reading) |
                   AboveMask(x, i, CSampleStore::kHighestSpO2Reading);
        },
        [x](std::size_t i) { return IsInvalid(x, i); });
}

} // namespace

std::vector<DropCandidate> FindDropCandidates(const std::int32_t* x, std::size_t n, int drop) {
    std::vector<DropCandidate> found;
    if (n < static_cast<std::size_t>(kShortestDesaturation) + 1)
        return found;
    const long long t = drop;
    const auto v = [x](std::size_t i) { return static_cast<long long>(x[i]); };
    // The last A that leaves room for a desaturation: A + 10 <= n.
    const std::size_t lastA = n - kShortestDesaturation;
    std::size_t a = 1;
    for (;;) {
        // Step 1: a fall of 1 to t points into a. Most values are no fall at all; they are
        // passed over first.
        a = NextFall(x, a, lastA + 1);
        if (a > lastA)
            return found;
        const long long fall = v(a) - v(a - 1);
        if (!(v(a) > kLowestStartValue && fall >= -t)) {
            ++a;
            continue;
        }
        // Step 2: the value goes on falling, without a rise, until it is t below x[a]; the
        // search of the run ends when B reaches its last value first.
        const std::size_t b0 = NextRiseOrLow(x, a + 1, n - 1, static_cast<std::int32_t>(v(a) - t));
        if (b0 == n - 1)
            return found;
        if (x[b0] > x[b0 - 1]) {
            ++a;
            continue;
        }
        std::size_t b = b0;
        // Step 3: the recovery, following the lowest point on.
        std::size_t c = b + 1;
        if (c >= n)
            return found;
        for (;;) {
            if ((v(a) - v(c) <= 1 || v(c) - v(b) >= t) && c - a >= kShortestDesaturation) {
                if (c - a <= static_cast<std::size_t>(kLongestDesaturation))
                    found.push_back({a, b, c});
                a = c + 1;
                break;
            }
            ++c;
            if (c > n - 1)
                return found;
            if (v(b) >= v(c - 1))
                b = c - 1;
        }
    }
}

std::size_t DropEndPoint(const std::int32_t* x, std::size_t n, const DropCandidate& found) {
    const long long near = static_cast<long long>(x[found.a]) - 1;
    if (x[found.c] >= near)
        return found.c;
    for (std::size_t j = found.c - found.a;
         j < static_cast<std::size_t>(kLongestDesaturation) && found.a + j < n; ++j) {
        if (x[found.a + j] >= near)
            return found.a + j;
    }
    return std::min(found.a + kLongestDesaturation, n - 1);
}

std::vector<Desaturation> FindDesaturations(const std::int32_t* x, std::size_t n, int drop,
                                            std::int32_t firstSecond) {
    std::vector<Desaturation> result;
    const auto emit = [&](std::size_t a, std::size_t d) {
        // The lowest value in [a, d), its first second.
        const std::int32_t* lowest = std::min_element(x + a, x + d);
        Desaturation event;
        event.start = firstSecond + static_cast<std::int32_t>(a);
        event.nadirAt = firstSecond + static_cast<std::int32_t>(lowest - x);
        event.end = firstSecond + static_cast<std::int32_t>(d);
        event.depth = x[a] - *lowest;
        result.push_back(event);
    };
    bool open = false;
    std::size_t mergedA = 0, mergedD = 0, previousD = 0;
    for (const DropCandidate& found : FindDropCandidates(x, n, drop)) {
        const std::size_t d = DropEndPoint(x, n, found);
        // Compared with the previous desaturation's own end, not the merged one's.
        if (open && found.a <= previousD) {
            mergedD = std::max(mergedD, d);
        } else {
            if (open)
                emit(mergedA, mergedD);
            open = true;
            mergedA = found.a;
            mergedD = d;
        }
        previousD = d;
    }
    if (open)
        emit(mergedA, mergedD);
    return result;
}

StandardFigures ComputeStandardFigures(const CSampleStore& store) {
    StandardFigures f;
    // The counts come from the histograms of the cleaned series (excluded seconds are 0 there),
    // which the analysis has built already.
    long long valid = 0, sum = 0, below90 = 0, below88 = 0;
    int nadir = 0;
    for (const auto& [value, seconds] : store.GetSpO2Histogram()) {
        if (!CSampleStore::IsSpO2Value(value))
            continue;
        if (valid == 0)
            nadir = value;
        valid += seconds;
        sum += static_cast<long long>(value) * seconds;
        below90 += value < 90 ? seconds : 0;
        below88 += value < 88 ? seconds : 0;
    }
    f.validSeconds = valid;
    f.validHours = static_cast<double>(valid) / 3600.0;

    const std::vector<std::int32_t>& spo2 = store.GetCleanSpO2();
    const std::int32_t* x = spo2.data();
    const std::size_t n = spo2.size();
    for (std::size_t i = 0; i < n;) {
        if (IsInvalid(x, i)) {
            ++i;
            continue;
        }
        const std::size_t runStart = i;
        i = NextInvalid(x, i, n);
        const auto first = static_cast<std::int32_t>(runStart);
        for (const Desaturation& d : FindDesaturations(x + runStart, i - runStart, 3, first))
            f.odi3Events.push_back(d);
        for (const Desaturation& d : FindDesaturations(x + runStart, i - runStart, 4, first))
            f.odi4Events.push_back(d);
    }

    if (valid > 0) {
        const double seconds = static_cast<double>(valid);
        f.spo2Mean = static_cast<double>(sum) / seconds;
        f.spo2Nadir = nadir;
        f.spo2NadirAt =
            static_cast<std::int32_t>(std::find(spo2.begin(), spo2.end(), nadir) - spo2.begin());
        f.t90Min = static_cast<double>(below90) / 60.0;
        f.t90Pct = static_cast<double>(below90) * 100.0 / seconds;
        f.t88Min = static_cast<double>(below88) / 60.0;
        f.t88Pct = static_cast<double>(below88) * 100.0 / seconds;
        f.odi3 = static_cast<double>(f.odi3Events.size()) / f.validHours;
        f.odi4 = static_cast<double>(f.odi4Events.size()) / f.validHours;
    }

    long long pulseSum = 0, pulseSeconds = 0;
    for (const auto& [value, seconds] : store.GetPulseHistogram()) {
        if (!CSampleStore::IsPulseValue(value))
            continue;
        if (pulseSeconds == 0)
            f.pulseMin = value;
        f.pulseMax = value;
        pulseSum += static_cast<long long>(value) * seconds;
        pulseSeconds += seconds;
    }
    if (pulseSeconds > 0)
        f.pulseMean = static_cast<double>(pulseSum) / static_cast<double>(pulseSeconds);
    return f;
}

} // namespace analysis
