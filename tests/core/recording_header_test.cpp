/*
 * Tests for RecordingHeader's fixed 664-byte layout. Encode writes each field at its byte offset,
 * storing text as little-endian UTF-16 cut to fit its field with a zero after it, and Decode reads
 * the bytes back into an equal header. DecodeOld reads a 344-byte single-byte layout with
 * Windows-1252 text. CopyPersonData fills the person fields from six strings and keeps the old
 * number wherever a text does not convert.
 */
#include "recording/recording_header.h"

#include <gtest/gtest.h>

namespace {

// Reads four bytes at at as a little-endian int32, so bytes 04 03 02 01 give 0x01020304. The top
// byte is widened to uint32 before the 24-bit shift, so a byte of 0x80 or more does not shift into
// an int's sign bit.
std::int32_t Int32At(const std::array<std::uint8_t, 664>& b, std::size_t at) {
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                     (static_cast<std::uint32_t>(b[at + 3]) << 24));
}

} // namespace

TEST(RecordingHeader, EncodesEveryFieldAtItsOffset) {
    RecordingHeader h;
    h.sampleCount = 0x01020304;
    h.startTime = u"03/05/24 14:06:00";
    h.name = u"Zo\u00eb \u20ac";
    h.height = 180;
    h.weight = -2;
    h.age = 61;
    h.sex = RecordingHeader::kSexFemale;
    h.comments = u"snores";
    const auto b = h.Encode();
    // The first int32 holds the header's own size.
    EXPECT_EQ(Int32At(b, 0), 664);
    EXPECT_EQ(Int32At(b, 4), 0x01020304);
    // Each character takes two bytes, low byte first. The 17 characters of startTime end at 8 +
    // 34.
    EXPECT_EQ(b[8], '0');
    EXPECT_EQ(b[9], 0);
    EXPECT_EQ(b[10], '3');
    EXPECT_EQ(b[8 + 2 * 17], 0); // terminator
    // The name starts at 72. Z, o and the e with diaeresis sit at 72, 74 and 76, the space at 78,
    // and U+20AC at 80 and 81.
    EXPECT_EQ(b[72 + 4], 0xEB);  // e with diaeresis, little-endian
    EXPECT_EQ(b[72 + 8], 0xAC);
    EXPECT_EQ(b[72 + 9], 0x20);
    EXPECT_EQ(Int32At(b, 136), 180);
    EXPECT_EQ(Int32At(b, 140), -2);
    EXPECT_EQ(Int32At(b, 144), 61);
    // kSexFemale is stored as 2.
    EXPECT_EQ(Int32At(b, 148), 2);
    EXPECT_EQ(b[152], 's');
    EXPECT_EQ(RecordingHeader::Decode(b.data()), h);
}

TEST(RecordingHeader, TextIsCutToItsFieldAndAlwaysTerminated) {
    RecordingHeader h;
    // Start time and name each have 32 character slots (64 bytes), and comments have 256, so each
    // string here is too long for its field.
    h.startTime = std::u16string(40, u'1');
    h.name = std::u16string(40, u'n');
    h.comments = std::u16string(300, u'c');
    const auto b = h.Encode();
    EXPECT_EQ(b[8 + 62], 0); // the 32nd character of the field stays zero
    EXPECT_EQ(b[72 + 62], 0);
    EXPECT_EQ(b[152 + 510], 0);
    const RecordingHeader d = RecordingHeader::Decode(b.data());
    EXPECT_EQ(d.startTime, std::u16string(31, u'1'));
    EXPECT_EQ(d.name, std::u16string(31, u'n'));
    EXPECT_EQ(d.comments, std::u16string(255, u'c'));

    // A field filled to its end without a zero is read up to the character limit only.
    auto raw = b;
    // Overwrites the whole name field, including the slot that held the terminator.
    for (std::size_t i = 72; i < 136; i += 2) {
        raw[i] = 'x';
        raw[i + 1] = 0;
    }
    EXPECT_EQ(RecordingHeader::Decode(raw.data()).name, std::u16string(31, u'x'));
}

TEST(RecordingHeader, DecodesOldLayoutFromWindows1252) {
    // In the old layout text takes one byte per character: start time at 8, name at 40 and
    // comments at 88 to 344. The numbers are int32s from 72 to 84.
    std::array<std::uint8_t, 344> old{};
    old[0] = 344 & 0xFF;
    old[1] = 344 >> 8;
    old[4] = 7;
    const char* start = "01/02/03 04:05:06";
    for (std::size_t i = 0; start[i]; ++i)
        old[8 + i] = static_cast<std::uint8_t>(start[i]);
    old[40] = 'J';
    old[41] = 0xE9; // e acute
    old[42] = 0x80; // euro sign
    old[72] = 170;
    old[76] = 80;
    old[80] = 44;
    old[84] = 1;
    for (std::size_t i = 88; i < 344; ++i)
        old[i] = 'k'; // no terminator
    const RecordingHeader h = RecordingHeader::DecodeOld(old.data());
    // The decoded size is the current layout's 664, not the 344 read from the old bytes.
    EXPECT_EQ(h.size, 664);
    EXPECT_EQ(h.sampleCount, 7);
    EXPECT_EQ(h.startTime, u"01/02/03 04:05:06");
    EXPECT_EQ(h.name, u"J\u00e9\u20ac");
    EXPECT_EQ(h.height, 170);
    EXPECT_EQ(h.weight, 80);
    EXPECT_EQ(h.age, 44);
    EXPECT_EQ(h.sex, 1);
    EXPECT_EQ(h.comments, std::u16string(255, u'k'));
}

TEST(RecordingHeader, CopyPersonDataTakesOnlyNumbersThatConvert) {
    RecordingHeader h;
    h.height = 1;
    h.weight = 2;
    h.age = 3;
    h.sex = 9;
    // The strings are name, height, weight, age, sex and comments, in that order. "7x" and the
    // empty age do not convert, so those fields keep 2 and 3, and "Female" gives 2.
    CopyPersonData({u"Ann", u"172", u"7x", u"", u"Female", u"hello"}, h);
    EXPECT_EQ(h.name, u"Ann");
    EXPECT_EQ(h.height, 172);
    EXPECT_EQ(h.weight, 2);
    EXPECT_EQ(h.age, 3);
    EXPECT_EQ(h.sex, 2);
    EXPECT_EQ(h.comments, u"hello");
    // 99999999999 overflows int32, so height keeps 172. "-5" and "+40" convert, and "Male" gives
    // 1.
    CopyPersonData({std::u16string(40, u'a'), u"99999999999", u"-5", u"+40", u"Male",
                    std::u16string(300, u'b')},
                   h);
    EXPECT_EQ(h.name.size(), 31u);
    EXPECT_EQ(h.comments.size(), 255u);
    EXPECT_EQ(h.height, 172); // out of int32 range
    EXPECT_EQ(h.weight, -5);
    EXPECT_EQ(h.age, 40);
    EXPECT_EQ(h.sex, 1);
    // An empty sex text leaves the previous sex unchanged.
    CopyPersonData({u"", u"", u"", u"", u"", u""}, h);
    EXPECT_EQ(h.sex, 1);
}
