// The memory card: a patient file and one trend file, split from the input (two bytes give the
// patient file's length). Invariants: the card's files are never changed; every recording whose
// trend file has a header is converted into exactly its day files, each of which opens as a
// recording of the right length and start time width; nothing else is left in the folder; a
// second run writes nothing and changes nothing.

#include "fuzz_util.h"
#include "recording/converter.h"
#include "recording/recording_file.h"

#include <algorithm>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t patientSize = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    const std::string patient(reinterpret_cast<const char*>(data) + 2, patientSize);
    const std::string trend(reinterpret_cast<const char*>(data) + 2 + patientSize,
                            size - 2 - patientSize);

    // The trend file is named for the newest recording, which every run reaches.
    int number = 1;
    if (patient.size() >= 4) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(patient.data());
        const auto last = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                                    (static_cast<std::uint32_t>(p[3]) << 24));
        if (last >= 1 && last <= 9999)
            number = last;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%02dTrend.spo2", number);
    char pattern[32];
    std::snprintf(pattern, sizeof pattern, "%02dTrend.spoR", number);

    fuzz::ScratchDir dir;
    fuzz::WriteFile(dir / "Patient.spo2", patient);
    fuzz::WriteFile(dir / name, trend);

    const auto summary = convert::ConvertDirectory(dir.Path());
    FUZZ_CHECK(summary.result == convert::DirectoryResult::Done);
    FUZZ_CHECK(fuzz::ReadFile(dir / "Patient.spo2") == patient);
    FUZZ_CHECK(fuzz::ReadFile(dir / name) == trend);

    // Day files the trend file's count asks for.
    std::int64_t count = 0;
    if (trend.size() >= convert::kTrendHeaderSize) {
        const auto* t = reinterpret_cast<const std::uint8_t*>(trend.data()) + 16;
        count = std::max<std::int32_t>(
            0, static_cast<std::int32_t>(t[0] | (t[1] << 8) | (t[2] << 16) |
                                         (static_cast<std::uint32_t>(t[3]) << 24)));
        count = std::min<std::int64_t>(count, convert::kRingRecords);
    }
    const int days =
        static_cast<int>((count + convert::kSamplesPerFile - 1) / convert::kSamplesPerFile);

    for (const auto& report : summary.recordings) {
        if (trend.size() < convert::kTrendHeaderSize) {
            FUZZ_CHECK(report.result.outcome == convert::TrendOutcome::Failed);
            continue;
        }
        FUZZ_CHECK(report.result.outcome != convert::TrendOutcome::Failed);
    }
    std::map<std::string, std::string> outputs;
    const bool converted = !summary.recordings.empty() && trend.size() >= convert::kTrendHeaderSize;
    for (int d = 0; d < days && converted; ++d) {
        const auto out = convert::DayFileName(dir / pattern, d);
        RecordingHeader header;
        CSampleStore store;
        FUZZ_CHECK(recording::OpenRecording(out, recording::OpenMode::ReadOnly, header, store) ==
                   recording::OpenResult::Opened);
        FUZZ_CHECK(header.sampleCount ==
                   std::min<std::int64_t>(count - std::int64_t{d} * convert::kSamplesPerFile,
                                          convert::kSamplesPerFile));
        FUZZ_CHECK(header.startTime.size() == 17 && header.startTime[8] == u' ');
        outputs[out.filename().string()] = fuzz::ReadFile(out);
    }
    FUZZ_CHECK(fuzz::CountEntries(dir.Path()) == 2 + outputs.size());

    const auto again = convert::ConvertDirectory(dir.Path());
    for (const auto& report : again.recordings)
        FUZZ_CHECK(report.result.daysWritten == 0);
    for (const auto& [file, bytes] : outputs)
        FUZZ_CHECK(fuzz::ReadFile(dir / file) == bytes);
    FUZZ_CHECK(fuzz::CountEntries(dir.Path()) == 2 + outputs.size());
    return 0;
}
