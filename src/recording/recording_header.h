#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

/// The person and recording record at the head of every recording file: 664 bytes on disk,
/// little-endian integers, UTF-16LE text zero-terminated inside its field.
struct RecordingHeader {
    /// Size in bytes of the current header layout.
    static constexpr std::size_t kSize = 664;
    /// Size in bytes of the older header layout (8-bit text), read only.
    static constexpr std::size_t kOldSize = 344;
    /// Characters that fit the start time and name fields (their terminating zero excluded).
    static constexpr std::size_t kShortTextChars = 31;
    /// Characters that fit the comments field (its terminating zero excluded).
    static constexpr std::size_t kCommentsChars = 255;
    /// Values of `sex`; any other value means not given.
    static constexpr std::int32_t kSexMale = 1;
    static constexpr std::int32_t kSexFemale = 2;

    std::int32_t size = static_cast<std::int32_t>(kSize); ///< header size field, bytes
    std::int32_t sampleCount = 0;                         ///< seconds of recording
    std::u16string startTime; ///< "%m/%d/%y %H:%M:%S"; at most 31 characters are stored
    std::u16string name;      ///< person name; at most 31 characters are stored
    std::int32_t height = 0;  ///< cm
    std::int32_t weight = 0;  ///< kg
    std::int32_t age = 0;     ///< years
    std::int32_t sex = 0;     ///< kSexMale, kSexFemale or not given
    std::u16string comments;  ///< at most 255 characters are stored

    /// The 664 bytes of the record; text longer than its field is cut.
    std::array<std::uint8_t, kSize> Encode() const;
    /// Reads a 664-byte record field by field; text stops at its first zero or its width.
    static RecordingHeader Decode(const std::uint8_t* bytes);
    /// Reads a 344-byte old record: 8-bit Windows-1252 text, size becomes 664.
    static RecordingHeader DecodeOld(const std::uint8_t* bytes);

    /// Back to the empty record: all zero, size 664.
    void Reset() { *this = RecordingHeader(); }

    bool operator==(const RecordingHeader& o) const;
    bool operator!=(const RecordingHeader& o) const { return !(*this == o); }
};

/// The person data as the session dialog holds it (all texts).
struct PersonTexts {
    std::u16string name;
    std::u16string height;
    std::u16string weight;
    std::u16string age;
    std::u16string sex; ///< the sex box: the "Male" or "Female" text, or anything else
    std::u16string comments;
};

/// Copies dialog person data into header: each number only when its whole text reads as a
/// base-10 int32, sex 1/2 only from the "Male"/"Female" texts (texts 10054/10055); a field
/// without a usable text keeps its value. Name and comments are cut to 31 and 255 characters.
void CopyPersonData(const PersonTexts& person, RecordingHeader& header);
