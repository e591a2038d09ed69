#include "recording/converter.h"
#include "recording/recording_header.h"
#include "text/utf16.h"

#include "../support/temp_dir.h"
#include "card_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;
using namespace cardfixture;

namespace {

struct Output {
    RecordingHeader header;
    std::vector<std::uint8_t> samples;
};

Output ReadOutput(const fs::path& p) {
    const auto bytes = ReadAll(p);
    EXPECT_GE(bytes.size(), RecordingHeader::kSize) << p;
    Output o;
    if (bytes.size() < RecordingHeader::kSize)
        return o;
    o.header = RecordingHeader::Decode(bytes.data());
    o.samples.assign(bytes.begin() + RecordingHeader::kSize, bytes.end());
    return o;
}

class ConverterTest : public ::testing::Test {
protected:
    testutil::TempDir m_temp;
    const fs::path& m_dir = m_temp.Path();
};

// Checks that sample i of an output holds ring record `first + i` (wrapping at the ring's end).
void ExpectRingSamples(const Output& o, std::int64_t first, std::int64_t count) {
    ASSERT_EQ(o.samples.size(), static_cast<std::size_t>(2 * count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t r = (first + i) % convert::kRingRecords;
        if (o.samples[2 * i] != RecordPulse(r) || o.samples[2 * i + 1] != RecordSpO2(r)) {
            ADD_FAILURE() << "sample " << i << " is not ring record " << r;
            return;
        }
    }
}

} // namespace

TEST_F(ConverterTest, SplitsIntoDaysWithLaterStartTimes) {
    WritePatient(m_dir, 5, 5);
    WriteTrend(m_dir / "05Trend.spo2", Trend{.count = 90000});
    const auto summary = convert::ConvertDirectory(m_dir);
    EXPECT_EQ(summary.result, convert::DirectoryResult::Done);
    EXPECT_EQ(summary.converted, 1);

    const Output day0 = ReadOutput(m_dir / "05Trend00.spoR");
    EXPECT_EQ(day0.header.size, 664);
    EXPECT_EQ(day0.header.sampleCount, 86400);
    EXPECT_EQ(day0.header.startTime, u"08/15/12 22:00:00");
    EXPECT_EQ(day0.header.name, u"Anna");
    EXPECT_EQ(day0.header.age, 45);
    EXPECT_EQ(day0.header.sex, 2);
    EXPECT_EQ(day0.header.weight, 65);
    EXPECT_EQ(day0.header.height, 170);
    ExpectRingSamples(day0, 0, 86400);

    const Output day1 = ReadOutput(m_dir / "05Trend01.spoR");
    EXPECT_EQ(day1.header.sampleCount, 3600);
    EXPECT_EQ(day1.header.startTime, u"08/16/12 22:00:00");
    ExpectRingSamples(day1, 86400, 3600);
    EXPECT_FALSE(fs::exists(m_dir / "05Trend02.spoR"));
}

TEST_F(ConverterTest, FullRingStartsLateAndWrapsAround) {
    WritePatient(m_dir, 1, 1);
    WriteTrend(m_dir / "01Trend.spo2", Trend{.hour = 0, .count = 400000});
    EXPECT_EQ(convert::ConvertDirectory(m_dir).converted, 1);
    // 400000 - 345600 = 54400 s = 15 h 6 min 40 s after the stored start.
    const char16_t* starts[] = {u"08/15/12 15:06:40", u"08/16/12 15:06:40", u"08/17/12 15:06:40",
                                u"08/18/12 15:06:40"};
    for (int d = 0; d < 4; ++d) {
        const Output o = ReadOutput(convert::DayFileName(m_dir / "01Trend.spoR", d));
        EXPECT_EQ(o.header.sampleCount, 86400);
        EXPECT_EQ(o.header.startTime, starts[d]);
        ExpectRingSamples(o, 54400 + 86400 * d, 86400);
    }
}

TEST_F(ConverterTest, SecondRunConvertsNothingAndKeepsFiles) {
    WritePatient(m_dir, 2, 2);
    WriteTrend(m_dir / "01Trend.spo2", Trend{.count = 100});
    WriteTrend(m_dir / "02Trend.spo2", Trend{.count = 200});
    EXPECT_EQ(convert::ConvertDirectory(m_dir).converted, 2);
    const auto before = ReadAll(m_dir / "02Trend00.spoR");
    WriteTrend(m_dir / "02Trend.spo2", Trend{.count = 300});
    EXPECT_EQ(convert::ConvertDirectory(m_dir).converted, 0);
    EXPECT_EQ(ReadAll(m_dir / "02Trend00.spoR"), before);
}

TEST_F(ConverterTest, RecordingNumbersWrapFrom9999To1) {
    WritePatient(m_dir, 3, 5);
    for (const char* name : {"9998Trend.spo2", "9999Trend.spo2", "01Trend.spo2", "02Trend.spo2",
                             "03Trend.spo2", "04Trend.spo2"})
        WriteTrend(m_dir / name, Trend{.count = 10});
    EXPECT_EQ(convert::ConvertDirectory(m_dir).converted, 5);
    for (const char* name : {"9998Trend00.spoR", "9999Trend00.spoR", "01Trend00.spoR",
                             "02Trend00.spoR", "03Trend00.spoR"})
        EXPECT_TRUE(fs::exists(m_dir / name)) << name;
    EXPECT_FALSE(fs::exists(m_dir / "04Trend00.spoR"));
    // Records 9998 and 9999 lie beyond this five-record patient file: no person data.
    EXPECT_EQ(ReadOutput(m_dir / "9998Trend00.spoR").header.name, u"");
    EXPECT_EQ(ReadOutput(m_dir / "03Trend00.spoR").header.age, 43);
}

TEST_F(ConverterTest, TruncatedTrendFileEndsWithSecondsWithoutData) {
    WritePatient(m_dir, 1, 1);
    WriteTrend(m_dir / "01Trend.spo2", Trend{.count = 1000, .recordsInFile = 10});
    EXPECT_EQ(convert::ConvertDirectory(m_dir).converted, 1);
    const Output o = ReadOutput(m_dir / "01Trend00.spoR");
    EXPECT_EQ(o.header.sampleCount, 1000);
    ASSERT_EQ(o.samples.size(), 2000u);
    ExpectRingSamples(Output{o.header, {o.samples.begin(), o.samples.begin() + 20}}, 0, 10);
    for (std::size_t i = 20; i < o.samples.size(); ++i)
        ASSERT_EQ(o.samples[i], 0) << i;
}

TEST_F(ConverterTest, BadDirectoriesAndFiles) {
    EXPECT_EQ(convert::ConvertDirectory(m_dir).result, convert::DirectoryResult::NoPatientFile);
    EXPECT_EQ(convert::ConvertDirectory(m_dir / "missing").result,
              convert::DirectoryResult::NoPatientFile);

    fs::create_directory(m_dir / "Patient.spo2");
    EXPECT_EQ(convert::ConvertDirectory(m_dir).result, convert::DirectoryResult::CannotOpenPatient);
    fs::remove(m_dir / "Patient.spo2");

    WriteAll(m_dir / "Patient.spo2", {});
    EXPECT_EQ(convert::ConvertDirectory(m_dir).converted, 0);
    WriteAll(m_dir / "Patient.spo2", {1, 0});
    EXPECT_EQ(convert::ConvertDirectory(m_dir).converted, 0);

    // Listed trend files: missing, shorter than its header, negative count, and one whose
    // output cannot be written.
    WritePatient(m_dir, 4, 4);
    WriteAll(m_dir / "02Trend.spo2", std::vector<std::uint8_t>(99, 0));
    WriteTrend(m_dir / "03Trend.spo2", Trend{.count = -5, .recordsInFile = 3});
    WriteTrend(m_dir / "04Trend.spo2", Trend{.count = 5});
    fs::create_directory(m_dir / "04Trend00.spoR.part");
    EXPECT_EQ(convert::ConvertDirectory(m_dir).converted, 1); // only the empty recording 03
    for (const char* name :
         {"01Trend00.spoR", "02Trend00.spoR", "03Trend00.spoR", "04Trend00.spoR"})
        EXPECT_FALSE(fs::exists(m_dir / name)) << name;
}

TEST(ConverterStartTime, CalendarCarryAndTwoDigitYears) {
    struct Case {
        convert::StartTime start;
        std::int64_t plus;
        const char16_t* text;
    };
    const Case cases[] = {
        {{2012, 8, 15, 22, 0, 0}, 0, u"08/15/12 22:00:00"},
        {{1999, 12, 31, 23, 59, 59}, 0, u"12/31/99 23:59:59"},
        {{1999, 12, 31, 23, 59, 59}, 1, u"01/01/00 00:00:00"},
        {{2012, 2, 28, 12, 0, 0}, 86400, u"02/29/12 12:00:00"},
        {{2012, 0, 10, 0, 0, 0}, 0, u"12/10/11 00:00:00"},
        {{2012, 1, 32, 0, 0, 0}, 0, u"02/01/12 00:00:00"},
        {{2012, 8, 15, 0, 0, 0}, 54400, u"08/15/12 15:06:40"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.start.Plus(c.plus).Text(), c.text) << text::ToUtf8(c.text);
}
