// Recording files: every header (344, 664, anything else) and record layout (2, 5, 6 bytes).
// Invariants: a read-only open never changes the file; what opens read-only opens for review
// with the same header and samples; the review converts an old header into a file that then
// opens as a current one; a header written back reopens with the same samples.

#include "fuzz_util.h"
#include "recording/recording_file.h"

#include <string>
#include <utility>
#include <vector>

using namespace recording;

namespace {

std::vector<std::pair<std::uint8_t, std::uint8_t>> Samples(const CSampleStore& store) {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
    for (std::uint32_t i = 0; i < store.GetCount(); ++i)
        out.emplace_back(store.GetItem(i)->pulse, store.GetItem(i)->spo2);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ScratchDir dir;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto path = dir / "r.spoR";
    fuzz::WriteFile(path, bytes);

    CSampleStore viewed;
    RecordingHeader viewedHeader;
    OpenDetails details;
    const OpenResult result =
        OpenRecording(path, OpenMode::ReadOnly, viewedHeader, viewed, &details);
    FUZZ_CHECK(fuzz::ReadFile(path) == bytes);
    FUZZ_CHECK(result != OpenResult::NotOpenable);
    if (result != OpenResult::Opened) {
        FUZZ_CHECK(viewed.GetCount() == 0);
        // A file that does not open for viewing is not touched by a review either.
        CSampleStore store;
        RecordingHeader header;
        FUZZ_CHECK(OpenRecording(path, OpenMode::Review, header, store) == result);
        FUZZ_CHECK(fuzz::ReadFile(path) == bytes);
        return 0;
    }
    const auto samples = Samples(viewed);
    FUZZ_CHECK(viewedHeader.size == 664);
    FUZZ_CHECK(viewedHeader.sampleCount >= 0 && viewedHeader.sampleCount <= kMaxSampleCount);
    FUZZ_CHECK(samples.size() == static_cast<std::size_t>(viewedHeader.sampleCount));
    FUZZ_CHECK(details.recordSize == 2 || details.recordSize == 5 || details.recordSize == 6);
    FUZZ_CHECK(bytes.size() == static_cast<std::size_t>(details.headerSizeOnDisk) +
                                   samples.size() * static_cast<std::size_t>(details.recordSize));

    CSampleStore reviewed;
    RecordingHeader reviewedHeader;
    FUZZ_CHECK(OpenRecording(path, OpenMode::Review, reviewedHeader, reviewed) ==
               OpenResult::Opened);
    FUZZ_CHECK(reviewedHeader == viewedHeader);
    FUZZ_CHECK(Samples(reviewed) == samples);
    const std::size_t onDisk = fuzz::ReadFile(path).size();
    FUZZ_CHECK(onDisk == bytes.size() + (details.headerSizeOnDisk == 344 ? 320 : 0));
    FUZZ_CHECK(fuzz::CountEntries(dir.Path()) == 1);

    RecordingHeader edited = viewedHeader;
    edited.name = u"Fuzz";
    edited.comments = std::u16string(300, u'c'); // longer than its field
    FUZZ_CHECK(WriteBackHeader(path, edited));
    CSampleStore again;
    RecordingHeader againHeader;
    OpenDetails againDetails;
    FUZZ_CHECK(OpenRecording(path, OpenMode::ReadOnly, againHeader, again, &againDetails) ==
               OpenResult::Opened);
    FUZZ_CHECK(againDetails.headerSizeOnDisk == 664);
    FUZZ_CHECK(againHeader.name == u"Fuzz");
    FUZZ_CHECK(againHeader.comments == std::u16string(255, u'c'));
    FUZZ_CHECK(againHeader.startTime == viewedHeader.startTime);
    FUZZ_CHECK(Samples(again) == samples);
    FUZZ_CHECK(fuzz::ReadFile(path).size() == onDisk);
    return 0;
}
