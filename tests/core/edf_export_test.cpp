/*
 * Checks the EDF+ export end to end. Each test fills a CSampleStore with a synthetic recording,
 * turns it into bytes with report::MakeEdf, writes them to a temporary file and reads them back
 * with the test reader. It then compares labels, limits, samples, header fields and annotations
 * with values derived from the same store. ExpectedSignals and ExpectedAnnotations rebuild what
 * the file must hold from that store, and Sorted puts both sides in one order so that only
 * content, not annotation order, is compared. The text folding, start-time parsing and
 * header-field fitting functions are also tested directly on their own inputs.
 */
#include "../support/edf_read_back.h"
#include "../support/temp_dir.h"
#include "recording/recording_header.h"
#include "recording/sample_store.h"
#include "report/edf_export.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testedf::Annotation;
using testedf::EdfContents;
using testutil::TempDir;

namespace {

// A night of `seconds`: SpO2 97 with a fall to 87 over 10 s every 10 minutes, pulse 80 with a
// fall to 72 over 8 s every 15 minutes, a minute without data every two hours, and now and then
// the device's invalid marks (SpO2 127, pulse 255).
void FillNight(CSampleStore& store, int seconds) {
    // One sample per second; each pattern is picked by t modulo its period, and a later assignment
    // overrides an earlier one for the same second.
    for (int t = 0; t < seconds; ++t) {
        int spo2 = 97;
        int pulse = 80;
        // With t % 600 from 300 to 309 the value steps 96, 95, … 87, so at t = 905 it is 96 - 5 =
        // 91.
        if (t % 600 >= 300 && t % 600 < 310)
            spo2 = 96 - (t % 600 - 300);
        // With t % 900 from 450 to 457 the pulse steps from 79 down to 72.
        if (t % 900 >= 450 && t % 900 < 458)
            pulse = 79 - (t % 900 - 450);
        // The 60 seconds 7000..7059 of every 7200 are zeroed after the falls are set, so a dropout
        // wins over them.
        if (t % 7200 >= 7000 && t % 7200 < 7060)
            spo2 = pulse = 0;
        // The invalid marks come last so they replace any other value of their second; 1234 and
        // 2345 are the indices the eight-and-24-hour test checks.
        if (t % 3000 == 1234)
            spo2 = 127;
        if (t % 3000 == 2345)
            pulse = 255;
        store.AppendSample(static_cast<std::uint8_t>(pulse), static_cast<std::uint8_t>(spo2));
    }
    // Analyse runs after all samples are in, so the desat and pulse event lists that the tests
    // require to be non-empty get filled.
    store.Analyse();
}

RecordingHeader PersonHeader() {
    RecordingHeader h;
    h.startTime = u"03/05/24 22:10:07";
    h.name = u"Jane Doe";
    h.sex = RecordingHeader::kSexFemale;
    h.age = 57;
    h.height = 172;
    h.weight = 81;
    h.comments = u"snores";
    return h;
}

// The samples as the file must hold them: SpO2 above 100 as 0, padded to whole records.
void ExpectedSignals(const CSampleStore& store, std::vector<int>& spo2, std::vector<int>& pulse) {
    spo2.clear();
    pulse.clear();
    for (std::uint32_t i = 0; i < store.GetCount(); ++i) {
        const Sample* s = store.GetItem(i);
        // An SpO2 above 100, such as the 127 mark, is expected as 0, while pulse is kept as stored
        // because its range ends at 255.
        spo2.push_back(s->spo2 > 100 ? 0 : s->spo2);
        pulse.push_back(s->pulse);
    }
    // Rounds the count up to whole records: with 60-second records, 3610 samples give (3610 + 59)
    // / 60 * 60 = 3660, and the 50 added places hold 0.
    const std::size_t padded = (store.GetCount() + report::kEdfRecordSeconds - 1) /
                               report::kEdfRecordSeconds * report::kEdfRecordSeconds;
    spo2.resize(padded, 0);
    pulse.resize(padded, 0);
}

// Orders by onset and then by text, so two annotations starting on the same second still compare
// the same way on both sides; the list is taken by value and returned sorted.
std::vector<Annotation> Sorted(std::vector<Annotation> list) {
    std::sort(list.begin(), list.end(), [](const Annotation& a, const Annotation& b) {
        return a.onsetS != b.onsetS ? a.onsetS < b.onsetS : a.text < b.text;
    });
    return list;
}

// The annotations the file must hold for store and its header's comments annotation.
std::vector<Annotation> ExpectedAnnotations(const CSampleStore& store,
                                            const std::string& comments) {
    std::vector<Annotation> list;
    // The comments annotation sits at onset 0 with duration -1 and is left out for an empty
    // string; callers pass the text with its "Comments: " prefix.
    if (!comments.empty())
        list.push_back({0, -1, comments});
    for (const auto& [start, length] : store.GetExcludedSegments())
        list.push_back({start, length, "Artifact"});
    for (const auto& [start, e] : store.GetDesatEvents())
        list.push_back({start, e.length, "SpO2 desaturation"});
    for (const auto& [start, e] : store.GetPulseEvents())
        list.push_back({start, e.length, "Pulse event"});
    return Sorted(list);
}

// Exports and reads the file back through a real file.
EdfContents ExportAndRead(const RecordingHeader& header, const CSampleStore& store,
                          std::size_t* size = nullptr, bool* startKnown = nullptr) {
    // Default AnalysisParameters, whose values show up in the recording field as "desat=4%/10s
    // pulse=6bpm/8s".
    const report::EdfFile file = report::MakeEdf(header, store, report::AnalysisParameters{});
    // EXPECT rather than ASSERT, so a failed export still goes on to the read, whose openResult
    // the tests check.
    EXPECT_TRUE(file) << file.error;
    if (size)
        *size = file.bytes.size();
    if (startKnown)
        *startKnown = file.startKnown;
    // The bytes go through a file on disk because the reader opens a path.
    TempDir dir;
    testutil::WriteBytes(dir / "out.edf", file.bytes);
    return testedf::ReadEdf((dir / "out.edf").string());
}

} // namespace

TEST(EdfExport, EightAndTwentyFourHoursComeBackAsWritten) {
    struct Case {
        const char* what;
        int seconds;
    };
    for (const Case& c : {Case{"8 h", 8 * 3600}, Case{"24 h", 24 * 3600}}) {
        SCOPED_TRACE(c.what);
        CSampleStore store;
        FillNight(store, c.seconds);
        ASSERT_GT(store.GetDesatEventCount(), 0u);
        ASSERT_GT(store.GetPulseEventCount(), 0u);
        std::size_t size = 0;
        const EdfContents edf = ExportAndRead(PersonHeader(), store, &size);
        ASSERT_EQ(edf.openResult, 0) << "reader error " << edf.fileType;

        EXPECT_EQ(edf.fileType, EDFLIB_FILETYPE_EDFPLUS);
        EXPECT_EQ(edf.version, "EDF+C");
        EXPECT_EQ(edf.recordDurationS, 60);
        // Both durations are whole minutes, so no record is padded.
        EXPECT_EQ(edf.records, c.seconds / 60);
        EXPECT_EQ(edf.labels, (std::vector<std::string>{"SpO2", "Pulse"}));
        EXPECT_EQ(edf.dimensions, (std::vector<std::string>{"%", "bpm"}));
        EXPECT_EQ(edf.physMin, (std::vector<double>{0, 0}));
        EXPECT_EQ(edf.physMax, (std::vector<double>{100, 255}));
        EXPECT_EQ(edf.digMin, (std::vector<int>{0, 0}));
        EXPECT_EQ(edf.digMax, (std::vector<int>{100, 255}));

        std::vector<int> spo2, pulse;
        ExpectedSignals(store, spo2, pulse);
        EXPECT_EQ(edf.spo2, spo2);
        EXPECT_EQ(edf.pulse, pulse);
        // Sample 1234 holds the SpO2 mark 127 in the store.
        EXPECT_EQ(edf.spo2[1234], 0) << "an invalid SpO2 mark is no data";
        EXPECT_EQ(edf.pulse[2345], 255);

        EXPECT_EQ(Sorted(edf.annotations), ExpectedAnnotations(store, "Comments: snores"));

        // The header's "03/05/24" is read month first, giving 5 March 2024.
        EXPECT_EQ(
            std::vector<int>({edf.year, edf.month, edf.day, edf.hour, edf.minute, edf.second}),
            std::vector<int>({2024, 3, 5, 22, 10, 7}));
        // The raw patient field holds code, sex, birth date and the name with blanks turned into
        // '_', followed by the additional items.
        EXPECT_EQ(testedf::Trimmed(edf.rawPatient),
                  "X F X Jane_Doe age=57 height=172cm weight=81kg");
        EXPECT_EQ(edf.gender, "Female");
        EXPECT_EQ(edf.patientName, "Jane Doe"); // the reader turns '_' back into blanks
        EXPECT_EQ(edf.patientAdditional, "age=57 height=172cm weight=81kg");
        EXPECT_EQ(edf.equipment, "Oxalune");
        EXPECT_EQ(testedf::Trimmed(edf.rawRecording),
                  "Startdate 05-MAR-2024 X X Oxalune desat=4%/10s pulse=6bpm/8s");
        // EDF samples take two bytes each, so 24 hours of two signals is about 346 kB; the bound
        // catches anything far larger.
        EXPECT_LT(size, 1000000u);
    }
}

TEST(EdfExport, ExcludedSecondsKeepTheirValuesAndBecomeArtifacts) {
    CSampleStore store;
    FillNight(store, 3600);
    // Taken before the edits, so the loss of exactly one event can be checked.
    const unsigned desatBefore = store.GetDesatEventCount();
    // Over the fall at 900..909, over a quiet stretch, and one cut at the end.
    store.EditExcludedSegment(895, 20);
    store.EditExcludedSegment(2000, 50);
    // This segment would run to 3620 on a 3600-second recording; the Artifact check below expects
    // it cut to 10 seconds.
    store.EditExcludedSegment(3590, 30);
    ASSERT_EQ(store.GetExcludedSegments().size(), 3u);
    ASSERT_EQ(store.GetDesatEventCount(), desatBefore - 1);

    RecordingHeader header = PersonHeader();
    // With no comments there is no comments annotation, which matches ExpectedAnnotations with an
    // empty string.
    header.comments.clear();
    const EdfContents edf = ExportAndRead(header, store);
    ASSERT_EQ(edf.openResult, 0);
    std::vector<int> spo2, pulse;
    ExpectedSignals(store, spo2, pulse);
    EXPECT_EQ(edf.spo2, spo2);
    EXPECT_EQ(edf.spo2[905], 91) << "excluded seconds keep their stored values";
    EXPECT_EQ(edf.pulse, pulse);
    const std::vector<Annotation> expected = ExpectedAnnotations(store, "");
    EXPECT_EQ(Sorted(edf.annotations), expected);
    // Counted on the expected list, so it checks the store's own segments, the last one cut to
    // 3600 - 3590 = 10.
    EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                            [](const Annotation& a) {
                                return a.text == "Artifact" &&
                                       ((a.onsetS == 895 && a.durationS == 20) ||
                                        (a.onsetS == 2000 && a.durationS == 50) ||
                                        (a.onsetS == 3590 && a.durationS == 10));
                            }),
              3);
}

TEST(EdfExport, NonAsciiNameIsFoldedIntoThePatientField) {
    CSampleStore store;
    FillNight(store, 600);
    RecordingHeader header = PersonHeader();
    header.name = u"Zo\u00eb M\u00fcller-\u0141ukasz \u674e";
    header.sex = RecordingHeader::kSexMale;
    // Also drops the weight from the additional items.
    header.weight = 0; // not given: left out
    const EdfContents edf = ExportAndRead(header, store);
    ASSERT_EQ(edf.openResult, 0);
    // Accents are stripped, and the trailing blank and the CJK character each become '_', hence
    // "Lukasz__"; the parsed name ends without them.
    EXPECT_EQ(testedf::Trimmed(edf.rawPatient), "X M X Zoe_Muller-Lukasz__ age=57 height=172cm");
    EXPECT_EQ(edf.gender, "Male");
    EXPECT_EQ(edf.patientName, "Zoe Muller-Lukasz");
}

TEST(EdfExport, FoldsHeaderTextToPrintableAscii) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    const Case cases[] = {
        {u"Ren\u00e9e O'Brien", "Renee_O'Brien"},
        {u"\u00c5ngstr\u00f6m \u00d8re \u0160\u0165\u00e1", "Angstrom_Ore_Sta"},
        {u"Stra\u00dfe \u00c6sir", "Stra_e__sir"}, // letters that are not accented ones
        {u"Jose\u0301", "Jose"},                   // a decomposed accent is dropped
        {u"a\tb\u00a0c\u20acd", "a_b_c_d"},        // tab, no-break space, euro sign
        {u"smile \U0001F600!", "smile__!"},        // one '_' for a character of two units
        {u"", ""},
    };
    // The cases show ß and Æ replaced by '_', a combining accent dropped, and a character made of
    // a surrogate pair giving a single '_'.
    for (const Case& c : cases)
        EXPECT_EQ(report::FoldToEdfAscii(c.in), c.out);
}

// With no samples the result converts to false, names NoSamples as its problem and carries no
// bytes.
TEST(EdfExport, EmptyRecordingIsRefused) {
    CSampleStore store;
    const report::EdfFile file =
        report::MakeEdf(PersonHeader(), store, report::AnalysisParameters{});
    EXPECT_FALSE(file);
    EXPECT_EQ(file.problem, report::EdfProblem::NoSamples);
    EXPECT_TRUE(file.bytes.empty());
}

TEST(EdfExport, StartTimeComesFromTheHeader) {
    struct Case {
        std::u16string text;
        bool valid;
        report::EdfStartTime expected;
    };
    // Years 85 and 99 map to 19xx while 24 and 84 map to 20xx; blanks around the text are allowed,
    // single-digit fields are not, and February 29 passes only in a leap year.
    const Case cases[] = {
        {u"03/05/24 22:10:07", true, {2024, 3, 5, 22, 10, 7}},
        {u" 12/31/99 23:59:59 ", true, {1999, 12, 31, 23, 59, 59}},
        {u"01/01/85 00:00:00", true, {1985, 1, 1, 0, 0, 0}},
        {u"02/29/84 06:00:00", true, {2084, 2, 29, 6, 0, 0}},
        {u"02/29/23 06:00:00", false, {}},
        {u"13/01/24 06:00:00", false, {}},
        {u"01/01/24 24:00:00", false, {}},
        {u"1/1/24 6:00:00", false, {}},
        {u"", false, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = report::ParseStartTime(c.text);
        // ASSERT stops the loop on a mismatch before parsed is dereferenced.
        ASSERT_EQ(parsed.has_value(), c.valid) << text::ToUtf8(c.text);
        if (parsed) {
            const report::EdfStartTime& e = c.expected;
            EXPECT_EQ(std::vector<int>({parsed->year, parsed->month, parsed->day, parsed->hour,
                                        parsed->minute, parsed->second}),
                      std::vector<int>({e.year, e.month, e.day, e.hour, e.minute, e.second}));
        }
    }

    // A start that cannot be read: EDF's date for an unknown start, and the caller is told.
    CSampleStore store;
    FillNight(store, 120);
    RecordingHeader header = PersonHeader();
    header.startTime = u"garbled";
    bool known = true;
    // The startKnown out-parameter reports the failed parse, and the file then carries 1 January
    // 1985 at midnight.
    const EdfContents edf = ExportAndRead(header, store, nullptr, &known);
    EXPECT_FALSE(known);
    EXPECT_EQ(std::vector<int>({edf.year, edf.month, edf.day, edf.hour, edf.minute, edf.second}),
              std::vector<int>({1985, 1, 1, 0, 0, 0}));
}

TEST(EdfExport, EveryAnnotationFitsWhenThereAreMoreThanRecords) {
    // EDFlib keeps one annotation per data record and annotation signal and drops the rest.
    struct Case {
        const char* what;
        int seconds;
        int segments;
    };
    for (const Case& c :
         {Case{"an hour, 150 artifacts", 3600, 150}, Case{"two minutes, 60 artifacts", 120, 60}}) {
        SCOPED_TRACE(c.what);
        CSampleStore store;
        for (int t = 0; t < c.seconds; ++t)
            store.AppendSample(70, 97);
        // One-second segments on every even second leave a one-second gap between neighbours, so
        // none merge: 150 segments for the hour, and 60 for two minutes that hold only 2 records.
        for (int i = 0; i < c.segments; ++i)
            store.EditExcludedSegment(2 * i, 1);
        // Analyse after the edits, so the event lists reflect the exclusions.
        store.Analyse();
        ASSERT_EQ(store.GetExcludedSegments().size(), static_cast<std::size_t>(c.segments));
        const EdfContents edf = ExportAndRead(PersonHeader(), store);
        ASSERT_EQ(edf.openResult, 0);
        EXPECT_EQ(Sorted(edf.annotations), ExpectedAnnotations(store, "Comments: snores"));
        // The signal spans whole records.
        EXPECT_EQ(edf.spo2.size(), static_cast<std::size_t>(edf.records * edf.recordDurationS));
        // The excluded seconds keep their value 97.
        EXPECT_EQ(std::vector<int>(edf.spo2.begin(), edf.spo2.begin() + c.seconds),
                  std::vector<int>(static_cast<std::size_t>(c.seconds), 97));
    }
}

TEST(EdfExport, PatientAdditionalTakesWhatFits) {
    RecordingHeader h;
    h.age = 57;
    h.height = 172;
    h.weight = 81;
    // Items are taken in the order age, height, weight, and each is skipped when it no longer
    // fits: "age=57 height=172cm" is exactly 19, so at 18 the height gives way to "weight=81kg" (6
    // + 1 + 11 = 18), and at 5 even "age=57" does not fit.
    EXPECT_EQ(report::PatientAdditional(h, 80), "age=57 height=172cm weight=81kg");
    EXPECT_EQ(report::PatientAdditional(h, 19), "age=57 height=172cm");
    EXPECT_EQ(report::PatientAdditional(h, 18), "age=57 weight=81kg");
    EXPECT_EQ(report::PatientAdditional(h, 5), "");
    h.age = 0;
    h.height = -3;
    // Zero and negative values count as not given.
    EXPECT_EQ(report::PatientAdditional(h, 80), "weight=81kg");

    report::AnalysisParameters p;
    EXPECT_EQ(report::RecordingAdditional(p, 32), "desat=4%/10s pulse=6bpm/8s");
    p.desatDuration = 2147483647;
    // A ten-digit duration makes the desat item 20 characters, and adding " pulse=6bpm/8s" would
    // give 34, past 32, so the pulse item is left out.
    EXPECT_EQ(report::RecordingAdditional(p, 32), "desat=4%/2147483647s");

    // A name that fills its field leaves 40 of the 78 characters EDFlib fills: no weight.
    CSampleStore store;
    FillNight(store, 60);
    RecordingHeader header = PersonHeader();
    // 31 name characters plus "X F X " and one blank leave 40; the age and height items take 34,
    // and " weight=81kg" would make 46.
    header.name = std::u16string(31, u'N');
    header.age = 2147483647;
    header.height = 2147483647;
    header.weight = 81;
    const EdfContents edf = ExportAndRead(header, store);
    ASSERT_EQ(edf.openResult, 0);
    EXPECT_EQ(testedf::Trimmed(edf.rawPatient),
              "X F X " + std::string(31, 'N') + " age=2147483647 height=2147483647cm");
}

TEST(EdfExport, CommentsBecomeOneLineCutAtACharacter) {
    CSampleStore store;
    FillNight(store, 60);
    RecordingHeader header = PersonHeader();
    // 29 bytes after "Comments: ", then a two-byte letter across EDFlib's 40-byte limit.
    header.comments = u"first night\r\n  probe   loose xxxxx\u00e9 more";
    EdfContents edf = ExportAndRead(header, store);
    ASSERT_EQ(edf.openResult, 0);
    ASSERT_FALSE(edf.annotations.empty());
    // "Comments: " and the 29 collapsed bytes make 39; the two-byte letter would give 41, so the
    // text is cut before it rather than inside it, and line breaks and runs of blanks become
    // single blanks.
    EXPECT_EQ(edf.annotations.front(),
              (Annotation{0, -1, "Comments: first night probe loose xxxxx"}));

    // Comments of only blanks and a line break produce no comments annotation at all.
    header.comments = u" \r\n ";
    edf = ExportAndRead(header, store);
    for (const Annotation& a : edf.annotations)
        EXPECT_NE(a.text.rfind("Comments:", 0), 0u) << "no annotation for blank comments";
}
