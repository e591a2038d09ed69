#include "recording/recording_header.h"

#include "i18n/texts.h"
#include "text/utf16.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

constexpr std::size_t kStartTimeOffset = 8;
constexpr std::size_t kNameOffset = 72;
constexpr std::size_t kHeightOffset = 136;
constexpr std::size_t kWeightOffset = 140;
constexpr std::size_t kAgeOffset = 144;
constexpr std::size_t kSexOffset = 148;
constexpr std::size_t kCommentsOffset = 152;

constexpr std::size_t kOldStartTimeOffset = 8;
constexpr std::size_t kOldNameOffset = 40;
constexpr std::size_t kOldHeightOffset = 72;
constexpr std::size_t kOldWeightOffset = 76;
constexpr std::size_t kOldAgeOffset = 80;
constexpr std::size_t kOldSexOffset = 84;
constexpr std::size_t kOldCommentsOffset = 88;

constexpr std::size_t kShortTextBytes = 64;
constexpr std::size_t kCommentsBytes = 512;
constexpr std::size_t kOldShortTextBytes = 32;
constexpr std::size_t kOldCommentsBytes = 256;

void PutInt32(std::uint8_t* p, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

std::int32_t GetInt32(const std::uint8_t* p) {
    const std::uint32_t u =
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(u);
}

// The field stays zero after the text, so the terminator is always inside the width.
void PutText(std::uint8_t* p, std::size_t maxChars, const std::u16string& s) {
    const std::size_t n = std::min(s.size(), maxChars);
    for (std::size_t i = 0; i < n; ++i) {
        p[2 * i] = static_cast<std::uint8_t>(s[i] & 0xFF);
        p[2 * i + 1] = static_cast<std::uint8_t>(s[i] >> 8);
    }
}

std::u16string GetText16(const std::uint8_t* p, std::size_t maxChars) {
    std::u16string s;
    for (std::size_t i = 0; i < maxChars; ++i) {
        const auto c = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (c == 0)
            break;
        s.push_back(c);
    }
    return s;
}

std::u16string GetText8(const std::uint8_t* p, std::size_t maxChars) {
    std::size_t n = 0;
    while (n < maxChars && p[n] != 0)
        ++n;
    return text::FromCp1252(std::string_view(reinterpret_cast<const char*>(p), n));
}

} // namespace

std::array<std::uint8_t, RecordingHeader::kSize> RecordingHeader::Encode() const {
    std::array<std::uint8_t, kSize> out{};
    PutInt32(&out[0], size);
    PutInt32(&out[4], sampleCount);
    PutText(&out[kStartTimeOffset], kShortTextChars, startTime);
    PutText(&out[kNameOffset], kShortTextChars, name);
    PutInt32(&out[kHeightOffset], height);
    PutInt32(&out[kWeightOffset], weight);
    PutInt32(&out[kAgeOffset], age);
    PutInt32(&out[kSexOffset], sex);
    PutText(&out[kCommentsOffset], kCommentsChars, comments);
    return out;
}

RecordingHeader RecordingHeader::Decode(const std::uint8_t* bytes) {
    RecordingHeader h;
    h.size = GetInt32(bytes);
    h.sampleCount = GetInt32(bytes + 4);
    h.startTime = GetText16(bytes + kStartTimeOffset, kShortTextChars);
    h.name = GetText16(bytes + kNameOffset, kShortTextChars);
    h.height = GetInt32(bytes + kHeightOffset);
    h.weight = GetInt32(bytes + kWeightOffset);
    h.age = GetInt32(bytes + kAgeOffset);
    h.sex = GetInt32(bytes + kSexOffset);
    h.comments = GetText16(bytes + kCommentsOffset, kCommentsChars);
    static_assert(kStartTimeOffset + kShortTextBytes == kNameOffset);
    static_assert(kNameOffset + kShortTextBytes == kHeightOffset);
    static_assert(kCommentsOffset + kCommentsBytes == kSize);
    return h;
}

RecordingHeader RecordingHeader::DecodeOld(const std::uint8_t* bytes) {
    RecordingHeader h;
    h.size = static_cast<std::int32_t>(kSize);
    h.sampleCount = GetInt32(bytes + 4);
    h.startTime = GetText8(bytes + kOldStartTimeOffset, kShortTextChars);
    h.name = GetText8(bytes + kOldNameOffset, kShortTextChars);
    h.height = GetInt32(bytes + kOldHeightOffset);
    h.weight = GetInt32(bytes + kOldWeightOffset);
    h.age = GetInt32(bytes + kOldAgeOffset);
    h.sex = GetInt32(bytes + kOldSexOffset);
    h.comments = GetText8(bytes + kOldCommentsOffset, kCommentsChars);
    static_assert(kOldStartTimeOffset + kOldShortTextBytes == kOldNameOffset);
    static_assert(kOldNameOffset + kOldShortTextBytes == kOldHeightOffset);
    static_assert(kOldCommentsOffset + kOldCommentsBytes == kOldSize);
    return h;
}

bool RecordingHeader::operator==(const RecordingHeader& o) const {
    return size == o.size && sampleCount == o.sampleCount && startTime == o.startTime &&
           name == o.name && height == o.height && weight == o.weight && age == o.age &&
           sex == o.sex && comments == o.comments;
}

void CopyPersonData(const PersonTexts& person, RecordingHeader& header) {
    const auto copyNumber = [](const std::u16string& s, std::int32_t& field) {
        long long value = 0;
        if (text::ParseInt(s, value) && value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max())
            field = static_cast<std::int32_t>(value);
    };
    copyNumber(person.height, header.height);
    copyNumber(person.weight, header.weight);
    copyNumber(person.age, header.age);
    if (person.sex == GetText(10054))
        header.sex = RecordingHeader::kSexMale;
    else if (person.sex == GetText(10055))
        header.sex = RecordingHeader::kSexFemale;
    header.name = person.name.substr(0, RecordingHeader::kShortTextChars);
    header.comments = person.comments.substr(0, RecordingHeader::kCommentsChars);
}
