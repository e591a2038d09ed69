#include "recording/recording_header.h"

#include "i18n/texts.h"
#include "text/utf16.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

// Every field after the size and sample count (0 and 4 in both layouts), with its byte offset in
// the current layout and in the old one. A text field holds up to chars characters and a
// terminating zero: two bytes a character now, one byte (Windows-1252) in the old layout.
struct IntField {
    std::int32_t RecordingHeader::*member;
    std::size_t offset;
    std::size_t oldOffset;
};
struct TextField {
    std::u16string RecordingHeader::*member;
    std::size_t offset;
    std::size_t oldOffset;
    std::size_t chars;
};

constexpr std::size_t kShortChars = RecordingHeader::kShortTextChars;
constexpr std::size_t kCommentsChars = RecordingHeader::kCommentsChars;

constexpr TextField kTextFields[] = {
    {&RecordingHeader::startTime, 8, 8, kShortChars},
    {&RecordingHeader::name, 72, 40, kShortChars},
    {&RecordingHeader::comments, 152, 88, kCommentsChars},
};
constexpr IntField kIntFields[] = {
    {&RecordingHeader::height, 136, 72},
    {&RecordingHeader::weight, 140, 76},
    {&RecordingHeader::age, 144, 80},
    {&RecordingHeader::sex, 148, 84},
};

// The fields lie back to back: start time, name, the four numbers, comments to the end.
static_assert(kTextFields[0].offset + 2 * (kShortChars + 1) == kTextFields[1].offset);
static_assert(kTextFields[1].offset + 2 * (kShortChars + 1) == kIntFields[0].offset);
static_assert(kIntFields[3].offset + 4 == kTextFields[2].offset);
static_assert(kTextFields[2].offset + 2 * (kCommentsChars + 1) == RecordingHeader::kSize);
static_assert(kTextFields[0].oldOffset + kShortChars + 1 == kTextFields[1].oldOffset);
static_assert(kTextFields[1].oldOffset + kShortChars + 1 == kIntFields[0].oldOffset);
static_assert(kIntFields[3].oldOffset + 4 == kTextFields[2].oldOffset);
static_assert(kTextFields[2].oldOffset + kCommentsChars + 1 == RecordingHeader::kOldSize);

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

/// Every field but the size, from a record of the current or the old layout.
RecordingHeader ReadFields(const std::uint8_t* bytes, bool oldLayout) {
    RecordingHeader h;
    h.sampleCount = GetInt32(bytes + 4);
    for (const TextField& f : kTextFields) {
        h.*f.member = oldLayout ? GetText8(bytes + f.oldOffset, f.chars)
                                : GetText16(bytes + f.offset, f.chars);
    }
    for (const IntField& f : kIntFields)
        h.*f.member = GetInt32(bytes + (oldLayout ? f.oldOffset : f.offset));
    return h;
}

} // namespace

std::array<std::uint8_t, RecordingHeader::kSize> RecordingHeader::Encode() const {
    std::array<std::uint8_t, kSize> out{};
    PutInt32(&out[0], size);
    PutInt32(&out[4], sampleCount);
    for (const TextField& f : kTextFields)
        PutText(&out[f.offset], f.chars, this->*f.member);
    for (const IntField& f : kIntFields)
        PutInt32(&out[f.offset], this->*f.member);
    return out;
}

RecordingHeader RecordingHeader::Decode(const std::uint8_t* bytes) {
    RecordingHeader h = ReadFields(bytes, false);
    h.size = GetInt32(bytes);
    return h;
}

RecordingHeader RecordingHeader::DecodeOld(const std::uint8_t* bytes) {
    return ReadFields(bytes, true); // the size stays 664: the record now has the current layout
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
