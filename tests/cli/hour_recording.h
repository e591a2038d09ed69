#pragma once

// The hour of recording the command-line tests read.

#include "../support/temp_dir.h"
#include "recording/recording_file.h"

#include <filesystem>

namespace clitest {

/// One hour: SpO2 97 with twelve falls of one point a second from 96 to 87 (the k-th from
/// 300 k + 290 to 300 k + 299), pulse 60, saved as dir/Data/NAME.spoR with a person header
/// through the program's own writer. Returns the file's path.
inline std::filesystem::path MakeHour(const testutil::TempDir& dir, const char* name = "hour") {
    CSampleStore store;
    for (int event = 0; event < 12; ++event) {
        for (int i = 0; i < 290; ++i)
            store.AppendSample(60, 97);
        for (int v = 96; v >= 87; --v)
            store.AppendSample(60, static_cast<std::uint8_t>(v));
    }
    RecordingHeader header;
    header.name = u"Zo\u00eb";
    header.age = 44;
    header.height = 170;
    header.weight = 65;
    header.sex = RecordingHeader::kSexFemale;
    header.comments = u"first night";
    const std::filesystem::path base = recording::SaveRecording(store, header, name, dir / "Data");
    return base.string() + ".spoR";
}

} // namespace clitest
