// The view panel on a 1600 x 900 chart: loading and drawing a whole 24-hour recording, and a
// cursor move that redraws from the saved layer. Needs a display (run under xvfb-run).
#include "display/device_display.h"
#include "recording/sample_store.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;

// A full store: 87382 seconds of a night with desaturations, probe-off stretches and artifacts.
const CSampleStore& WholeDay() {
    // Built once and kept for both benchmarks, so filling the store is never timed.
    static const std::unique_ptr<CSampleStore> store = [] {
        auto s = std::make_unique<CSampleStore>();
        for (std::uint32_t i = 0; i < s->GetCapacity(); ++i) {
            // The first 30 of every 5000 seconds store 0 for both values.
            const bool off = i % 5000 < 30;
            const int phase = static_cast<int>(i % 420);
            // A dip over the first 60 seconds of every 420: phase 0 gives 11 - 30/3 = 1, phase 30
            // gives 11, phase 59 gives 11 - 29/3 = 2.
            const int dip = phase < 60 ? 11 - std::abs(30 - phase) / 3 : 0;
            // The baseline steps through 95, 96 and 97, changing every 97 samples.
            const int spo2 = 95 + static_cast<int>((i / 97) % 3) - dip;
            const int pulse = 62 + static_cast<int>(8 * std::sin(i / 300.0)) + (i / 13) % 5;
            s->AppendSample(off ? 0 : static_cast<std::uint8_t>(pulse),
                            off ? 0 : static_cast<std::uint8_t>(spo2));
        }
        SegmentMap artifacts;
        // Starts run 1000, 8000, … 85000, which is 13 entries, each with the value 400.
        for (std::int32_t start = 1000; start < 87000; start += 7000)
            artifacts[start] = 400;
        s->SetExcludedSegments(artifacts);
        return s;
    }();
    return *store;
}

// bitmap is declared before dc, so it exists when the DC is built on it.
struct Screen {
    wxBitmap bitmap{kWidth, kHeight};
    wxMemoryDC dc{bitmap};
};

void LoadAndPaintWholeDay(benchmark::State& state) {
    const CSampleStore& store = WholeDay();
    CDeviceDisplay panel(wxRect(0, 0, kWidth, kHeight), "1", wxColour(0, 200, 0), *wxBLUE);
    // 22 * 3600 = 79200.
    panel.SetTimeOffset(22 * 3600);
    panel.GetChart()->SetCriteriaLevel(88);
    Screen screen;
    for (auto _ : state) {
        // Loading is inside the loop, so every iteration times a fresh load as well as a full
        // paint.
        panel.LoadWindow(&chart::MinutesLabel, static_cast<int>(store.GetCount()), 3600, store,
                         false, 0);
        panel.Paint(screen.dc, true, true);
    }
    state.counters["samples"] = panel.GetChart()->GetSeries(0).GetShownCount();
}
BENCHMARK(LoadAndPaintWholeDay)->Unit(benchmark::kMillisecond);

void CursorMove(benchmark::State& state) {
    const CSampleStore& store = WholeDay();
    CDeviceDisplay panel(wxRect(0, 0, kWidth, kHeight), "1", wxColour(0, 200, 0), *wxBLUE);
    panel.SetTimeOffset(22 * 3600);
    panel.GetChart()->SetCriteriaLevel(88);
    Screen screen;
    panel.LoadWindow(&chart::MinutesLabel, static_cast<int>(store.GetCount()), 3600, store, false,
                     0);
    // This first full paint happens before the loop and is not timed.
    panel.Paint(screen.dc, true, true);
    int x = 100;
    for (auto _ : state) {
        // x steps by 7 from 107 up to 1402, since 100 + 7 * 186 = 1402 ≥ 1400, and then wraps back
        // to 100.
        x = x >= 1400 ? 100 : x + 7;
        panel.TrackMouse(wxPoint(x, 400));
        panel.Paint(screen.dc, true, false);
    }
}
BENCHMARK(CursorMove)->Unit(benchmark::kMillisecond);

class BenchApp : public wxApp {
public:
    // Returning true lets CallOnInit succeed without creating any window.
    bool OnInit() override { return true; }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The app instance has to be set before wxEntryStart so that wx starts up with it.
    wxApp::SetInstance(new BenchApp);
    // This fails when no display is available, and the program then exits with 1.
    if (!wxEntryStart(argc, argv))
        return 1;
    wxTheApp->CallOnInit();
    // The benchmarks run only once wx is up, because the bitmap and memory DC they build need it.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Tears down in the reverse order of start-up.
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
