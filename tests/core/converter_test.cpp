/*
 * Exercises convert::ConvertDirectory on card directories built with the cardfixture writers, then
 * reads each day file back as a decoded RecordingHeader followed by 2-byte samples. The fixture
 * gives every test its own temporary directory. The ConverterConditions tests make their own, on a
 * small tmpfs or read-only, and skip when the environment cannot provide it. Cases cover splitting
 * into 86400-second days and their start times, ring wrap-around, patient lookup across the
 * 9999-to-1 wrap, bad inputs, reruns after an interruption or a full disk, and links planted under
 * output names.
 */
#include "recording/converter.h"
#include "recording/recording_header.h"
#include "text/utf16.h"

#include "../support/conditions.h"
#include "../support/temp_dir.h"
#include "card_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

namespace fs = std::filesystem;
using namespace cardfixture;

namespace {

struct Output {
    RecordingHeader header;
    std::vector<std::uint8_t> samples;
};

// When the file is shorter than a header, the failure is recorded and an empty Output is returned,
// so later checks fail instead of reading past the end.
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
    // Binds to the path owned by m_temp; this is valid only because m_temp is declared first and
    // so constructed first.
    const fs::path& m_dir = m_temp.Path();
};

// Checks that sample i of an output holds ring record `first + i` (wrapping at the ring's end).
void ExpectRingSamples(const Output& o, std::int64_t first, std::int64_t count) {
    // Two bytes per sample; on a size mismatch, ASSERT_EQ returns from this void helper before any
    // indexing.
    ASSERT_EQ(o.samples.size(), static_cast<std::size_t>(2 * count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t r = (first + i) % convert::kRingRecords;
        // Output samples are ordered pulse then SpO2, the reverse of the trend record. Only the
        // first mismatch is reported, so a shifted day gives one failure instead of thousands.
        if (o.samples[2 * i] != RecordPulse(r) || o.samples[2 * i + 1] != RecordSpO2(r)) {
            ADD_FAILURE() << "sample " << i << " is not ring record " << r;
            return;
        }
    }
}

} // namespace

TEST_F(ConverterTest, SplitsIntoDaysWithLaterStartTimes) {
    WritePatient(m_dir, 5, 5);
    // 90000 seconds give a full first day of 86400 and a second day of 3600; the person fields
    // come from patient record 5, so age 45 and weight 65.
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
    // The second day starts 86400 s after the first, one calendar day later.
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
    // The four days hold 4 * 86400 = 345600 samples; day d starts at ring record 54400 + 86400 *
    // d, and ExpectRingSamples wraps the reads back to record 0 at the ring's end.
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
    // Rewriting trend 02 with a new count must not cause a second conversion: the existing day-00
    // file stays byte for byte the same.
    WriteTrend(m_dir / "02Trend.spo2", Trend{.count = 300});
    EXPECT_EQ(convert::ConvertDirectory(m_dir).converted, 0);
    EXPECT_EQ(ReadAll(m_dir / "02Trend00.spoR"), before);
}

TEST_F(ConverterTest, RecordingNumbersWrapFrom9999To1) {
    // With last recording 3 and five patient records, the expected recordings are 9998, 9999, 01,
    // 02 and 03, while 04 is left out.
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
    // Recording 03 takes patient record 3, so its age is 40 + 3.
    EXPECT_EQ(ReadOutput(m_dir / "03Trend00.spoR").header.age, 43);
}

TEST_F(ConverterTest, TruncatedTrendFileEndsWithSecondsWithoutData) {
    WritePatient(m_dir, 1, 1);
    // The header claims 1000 seconds but only 10 records are stored. The first 20 output bytes
    // must match ring records 0 to 9, and the remaining 1980 must be zero.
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
    // An empty directory and a directory that does not exist both report NoPatientFile.
    EXPECT_EQ(convert::ConvertDirectory(m_dir).result, convert::DirectoryResult::NoPatientFile);
    EXPECT_EQ(convert::ConvertDirectory(m_dir / "missing").result,
              convert::DirectoryResult::NoPatientFile);

    // A directory under the patient file's name exists but cannot be opened as a file.
    fs::create_directory(m_dir / "Patient.spo2");
    EXPECT_EQ(convert::ConvertDirectory(m_dir).result, convert::DirectoryResult::CannotOpenPatient);
    fs::remove(m_dir / "Patient.spo2");

    // Patient files of 0 and 2 bytes, shorter than the 4-byte leading number, convert nothing.
    WriteAll(m_dir / "Patient.spo2", {});
    EXPECT_EQ(convert::ConvertDirectory(m_dir).converted, 0);
    WriteAll(m_dir / "Patient.spo2", {1, 0});
    EXPECT_EQ(convert::ConvertDirectory(m_dir).converted, 0);

    // Listed trend files: missing, shorter than its header, negative count, a named pipe.
    WritePatient(m_dir, 4, 4);
    // 99 bytes, one short of the 100-byte header that WriteTrend produces.
    WriteAll(m_dir / "02Trend.spo2", std::vector<std::uint8_t>(99, 0));
    WriteTrend(m_dir / "03Trend.spo2", Trend{.count = -5, .recordsInFile = 3});
    ASSERT_EQ(::mkfifo((m_dir / "04Trend.spo2").c_str(), 0644), 0);
    const auto summary = convert::ConvertDirectory(m_dir);
    // 01 is absent and gets no entry, so the three entries are 02, 03 and 04 in that order. 03
    // counts as converted, although the loop below checks that no day file is written for it.
    EXPECT_EQ(summary.converted, 1); // only the empty recording 03
    ASSERT_EQ(summary.recordings.size(), 3u);
    EXPECT_EQ(summary.recordings[0].result.error,
              (m_dir / "02Trend.spo2").string() + ": shorter than a trend file's header");
    EXPECT_EQ(summary.recordings[2].result.error,
              (m_dir / "04Trend.spo2").string() + ": Not a regular file");
    for (const char* name :
         {"01Trend00.spoR", "02Trend00.spoR", "03Trend00.spoR", "04Trend00.spoR"})
        EXPECT_FALSE(fs::exists(m_dir / name)) << name;
}

TEST_F(ConverterTest, NamedPipeAsPatientFileIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo((m_dir / "Patient.spo2").c_str(), 0644), 0);
    // A blocking open would wait for a writer for ever; the child gives up after 10 s.
    const int code = testutil::RunInChild([&] {
        ::alarm(10);
        const auto summary = convert::ConvertDirectory(m_dir);
        // The child reports 0 only when the pipe is refused with this exact reason.
        return summary.result == convert::DirectoryResult::CannotOpenPatient &&
                       summary.error == (m_dir / "Patient.spo2").string() + ": Not a regular file"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(ConverterTest, RerunCompletesAnInterruptedConversionAndRemovesLeftovers) {
    WritePatient(m_dir, 1, 1);
    WriteTrend(m_dir / "01Trend.spo2", Trend{.count = 200000}); // three days
    ASSERT_EQ(convert::ConvertDirectory(m_dir).converted, 1);
    std::vector<std::vector<std::uint8_t>> complete;
    for (int d = 0; d < 3; ++d)
        complete.push_back(ReadAll(convert::DayFileName(m_dir / "01Trend.spoR", d)));

    // As a run killed after day 00 leaves it: day 00, temporary files, no later days. Day 00
    // is marked so that a replacement would show.
    fs::remove(m_dir / "01Trend01.spoR");
    fs::remove(m_dir / "01Trend02.spoR");
    auto marked = complete[0];
    marked.back() ^= 0xFF;
    WriteAll(m_dir / "01Trend00.spoR", marked);
    // Leftovers named like the converter's .part and hidden .tmp files must be removed, while the
    // unrelated .notes file with a similar name must survive.
    WriteAll(m_dir / "01Trend01.spoR.part", {1, 2, 3});
    WriteAll(m_dir / ".01Trend01.spoR.Ab3dE6gH.tmp", {1, 2, 3});
    WriteAll(m_dir / "01Trend01.spoR.notes", {1});

    const auto rerun = convert::ConvertDirectory(m_dir);
    EXPECT_EQ(rerun.converted, 1);
    ASSERT_EQ(rerun.recordings.size(), 1u);
    // Only days 01 and 02 are written; the existing day 00 is not replaced.
    EXPECT_EQ(rerun.recordings[0].result.daysWritten, 2);
    EXPECT_EQ(ReadAll(m_dir / "01Trend00.spoR"), marked);
    EXPECT_EQ(ReadAll(m_dir / "01Trend01.spoR"), complete[1]);
    EXPECT_EQ(ReadAll(m_dir / "01Trend02.spoR"), complete[2]);
    EXPECT_FALSE(fs::exists(m_dir / "01Trend01.spoR.part"));
    EXPECT_FALSE(fs::exists(m_dir / ".01Trend01.spoR.Ab3dE6gH.tmp"));
    EXPECT_TRUE(fs::exists(m_dir / "01Trend01.spoR.notes"));

    const auto third = convert::ConvertDirectory(m_dir);
    EXPECT_EQ(third.converted, 0);
    // With all three days present, the recording is reported as AlreadyConverted.
    EXPECT_EQ(third.recordings[0].result.outcome, convert::TrendOutcome::AlreadyConverted);
}

TEST_F(ConverterTest, PlantedLinksRedirectNothing) {
    WritePatient(m_dir, 1, 1);
    WriteTrend(m_dir / "01Trend.spo2", Trend{.count = 90000}); // two days
    WriteAll(m_dir / "elsewhere", {'k', 'e', 'e', 'p'});
    // One link sits at day 00's .part name and one at day 01's final name; both point at a file
    // whose contents must stay untouched.
    fs::create_symlink(m_dir / "elsewhere", m_dir / "01Trend00.spoR.part");
    fs::create_symlink(m_dir / "elsewhere", m_dir / "01Trend01.spoR");

    convert::ConvertDirectory(m_dir);
    EXPECT_EQ(ReadAll(m_dir / "elsewhere"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    // symlink_status checks that day 00 itself is a regular file rather than a followed link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_dir / "01Trend00.spoR")));
    EXPECT_EQ(ReadOutput(m_dir / "01Trend00.spoR").header.sampleCount, 86400);
    // A name that exists is never replaced, a link included.
    EXPECT_TRUE(fs::is_symlink(m_dir / "01Trend01.spoR"));
    // The planted .part link is gone afterwards.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir / "01Trend00.spoR.part")));
}

TEST(ConverterConditions, FullDiskStopsARecordingThatARerunCompletes) {
    testutil::SmallTmpfs tmpfs(2 * 1024 * 1024);
    // Mounting may not be permitted in this environment, so the test is skipped then.
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const fs::path& dir = tmpfs.Path();
    WritePatient(dir, 1, 1);
    WriteTrend(dir / "01Trend.spo2", Trend{.count = 200000});
    // Room for day 00 (173464 bytes) but not for day 01 as well.
    struct statvfs fsInfo {};
    ASSERT_EQ(::statvfs(dir.c_str(), &fsInfo), 0);
    const std::uint64_t freeBytes = fsInfo.f_bavail * fsInfo.f_frsize;
    // Fills all but 256000 bytes of free space. Day 00 takes 173464 of them, leaving 82536, too
    // few for day 01's 173464.
    WriteAll(dir / "filler", std::vector<std::uint8_t>(freeBytes - 250 * 1024));

    const auto full = convert::ConvertDirectory(dir);
    EXPECT_EQ(full.converted, 0);
    ASSERT_EQ(full.recordings.size(), 1u);
    // The error names the day file that could not be written, followed by the system's message.
    EXPECT_EQ(full.recordings[0].result.error,
              (dir / "01Trend01.spoR").string() + ": No space left on device");
    const auto day0 = ReadAll(dir / "01Trend00.spoR");
    EXPECT_EQ(day0.size(), 664u + 2 * 86400);
    EXPECT_FALSE(fs::exists(dir / "01Trend01.spoR"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // After the failed day, no partial or temporary file is left in the folder.
    EXPECT_EQ(names, (std::vector<std::string>{"01Trend.spo2", "01Trend00.spoR", "Patient.spo2",
                                               "filler"}));

    fs::remove(dir / "filler");
    const auto rerun = convert::ConvertDirectory(dir);
    EXPECT_EQ(rerun.converted, 1);
    EXPECT_EQ(ReadAll(dir / "01Trend00.spoR"), day0);
    // The rerun keeps day 00 and finishes; day 02 holds 200000 - 172800 = 27200 seconds.
    EXPECT_EQ(ReadOutput(dir / "01Trend02.spoR").header.sampleCount, 200000 - 2 * 86400);
}

TEST(ConverterConditions, FolderThatCannotBeWrittenGivesTheReason) {
    testutil::TempDir temp;
    const fs::path dir = temp / "card";
    fs::create_directory(dir);
    WritePatient(dir, 1, 1);
    WriteTrend(dir / "01Trend.spo2", Trend{.count = 10});
    // The parent stays searchable so the ordinary user can reach the card folder, which is made
    // read and search only.
    fs::permissions(temp.Path(), fs::perms(0755));
    fs::permissions(dir, fs::perms(0555));
    // Runs unprivileged because a superuser process is not stopped by mode bits.
    const int code = testutil::RunAsOrdinaryUser([&] {
        const auto summary = convert::ConvertDirectory(dir);
        return summary.converted == 0 && summary.recordings.size() == 1 &&
                       summary.recordings[0].result.error ==
                           (dir / "01Trend00.spoR").string() + ": Permission denied"
                   ? 0
                   : 1;
    });
    if (code == testutil::kCannotDropPrivileges)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(code, 0);
}

TEST_F(ConverterTest, DayZeroStartIsPutIntoCalendarOrder) {
    WritePatient(m_dir, 1, 1);
    // Out-of-range fields carry upward: 70 s is 1 min 10 s and 62 min is 1 h 2 min. Hour 26
    // becomes 02 on day 6, and month 13 of 2023 becomes January 2024.
    WriteTrend(m_dir / "01Trend.spo2", Trend{.year = 2023,
                                             .month = 13,
                                             .day = 5,
                                             .hour = 25,
                                             .minute = 61,
                                             .second = 70,
                                             .count = 90000});
    ASSERT_EQ(convert::ConvertDirectory(m_dir).converted, 1);
    EXPECT_EQ(ReadOutput(m_dir / "01Trend00.spoR").header.startTime, u"01/06/24 02:02:10");
    // Day 01 starts exactly one day later.
    EXPECT_EQ(ReadOutput(m_dir / "01Trend01.spoR").header.startTime, u"01/07/24 02:02:10");
}

TEST(ConverterStartTime, CalendarCarryAndTwoDigitYears) {
    struct Case {
        convert::StartTime start;
        std::int64_t plus;
        const char16_t* text;
    };
    // Month 0 and day 32 roll into the neighbouring month, and 2012 is a leap year. The year is
    // printed modulo 100, so 2100 gives 00 and 1899 gives 99.
    const Case cases[] = {
        {{2012, 8, 15, 22, 0, 0}, 0, u"08/15/12 22:00:00"},
        {{1999, 12, 31, 23, 59, 59}, 0, u"12/31/99 23:59:59"},
        {{1999, 12, 31, 23, 59, 59}, 1, u"01/01/00 00:00:00"},
        {{2012, 2, 28, 12, 0, 0}, 86400, u"02/29/12 12:00:00"},
        {{2012, 0, 10, 0, 0, 0}, 0, u"12/10/11 00:00:00"},
        {{2012, 1, 32, 0, 0, 0}, 0, u"02/01/12 00:00:00"},
        {{2012, 8, 15, 0, 0, 0}, 54400, u"08/15/12 15:06:40"},
        {{2023, 13, 5, 25, 61, 70}, 0, u"01/06/24 02:02:10"},
        {{2100, 3, 1, 0, 0, 0}, 0, u"03/01/00 00:00:00"},
        {{1899, 3, 1, 0, 0, 0}, 0, u"03/01/99 00:00:00"},
        {{1900, 1, 1, 0, 0, 0}, -1, u"12/31/99 23:59:59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.start.Plus(c.plus).Text(), c.text) << text::ToUtf8(c.text);
}
