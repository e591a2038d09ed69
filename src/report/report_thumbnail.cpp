/*
 * Draws a small picture of each report type by running the normal page drawing on a built-in
 * sample recording, scaled onto a 170 x 240 bitmap. The sample is built once, in a function-local
 * static, on the first draw. Each finished bitmap is cached per type for the rest of the run.
 */
#include "report/report_thumbnail.h"

#include "recording/recording_header.h"
#include "recording/sample_store.h"
#include "report/page_count.h"
#include "report/report_page.h"

#include <array>
#include <wx/dcmemory.h>

namespace report {

namespace {

/// The logical page the thumbnails are drawn on, scaled down to 170 x 240.
constexpr int kLogicalWidth = kThumbnailWidth * 5;
// Five times the thumbnail size, 850 x 1200, so the page is drawn at a scale of 0.2.
constexpr int kLogicalHeight = kThumbnailHeight * 5;

/// A made-up two-hour night with a few desaturations, so that every part of a page shows.
struct SampleRecording {
    RecordingHeader header;
    CSampleStore store;
    SampleRecording() {
        header.name = u"Sample";
        header.age = 50;
        header.sex = RecordingHeader::kSexMale;
        header.height = 175;
        header.weight = 80;
        header.startTime = u"01/01/24 22:00:00";
        header.comments = u"Sample recording";
        constexpr int kCount = 7200;
        std::array<std::uint8_t, kCount> spo2{};
        spo2.fill(96);
        // Each dip falls one step per sample by drop (8 to 16) and climbs back to 96, spanning at
        // most 32 samples; start + 40 < kCount keeps it inside the array. The starts are 300,
        // 1000, ... 6600, ten dips in all.
        for (int start = 300; start + 40 < kCount; start += 700) {
            const int drop = 8 + start % 9;
            for (int k = 1; k <= drop; ++k) {
                spo2[start + k] = static_cast<std::uint8_t>(96 - k);
                spo2[start + drop + k] = static_cast<std::uint8_t>(96 - drop + k);
            }
        }
        for (int i = 0; i < kCount; ++i)
            store.AppendSample(static_cast<std::uint8_t>(62 + (i / 600) % 8), spo2[i]);
        header.sampleCount = kCount;
        store.Analyse();
    }
};

wxBitmap DrawThumbnail(int type) {
    static const SampleRecording sample;
    ReportInputs inputs;
    inputs.header = &sample.header;
    inputs.store = &sample.store;
    inputs.shownFirst = 0;
    inputs.shownSpan = 1200;
    inputs.pageCount = ReportPageCount(type, sample.store.GetCount(), inputs.shownSpan);

    wxBitmap bitmap(kThumbnailWidth, kThumbnailHeight, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetUserScale(static_cast<double>(kThumbnailWidth) / kLogicalWidth,
                    static_cast<double>(kThumbnailHeight) / kLogicalHeight);
    DrawReportPage(type, dc, wxRect(0, 0, kLogicalWidth, kLogicalHeight), true, 1, inputs);
    // The scale is reset so that the grey border is drawn in whole bitmap pixels along the edge.
    dc.SetUserScale(1, 1);
    dc.SetPen(*wxLIGHT_GREY_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, kThumbnailWidth, kThumbnailHeight);
    // The bitmap is released from the memory DC before it is returned.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace

wxBitmap ReportThumbnail(int type) {
    static std::array<wxBitmap, 4> cache;
    // Out-of-range types fall back to the summary, which also keeps the index inside the
    // four-entry cache.
    if (type < kSummaryReport || type > kFullStudyReport)
        type = kSummaryReport;
    if (!cache[type].IsOk())
        cache[type] = DrawThumbnail(type);
    return cache[type];
}

} // namespace report
