// oxalune-cli info: header, parameters and every figure of the analysis report for one file.

#include "analysis/event_detector.h"
#include "analysis/standard_indices.h"
#include "cli/analysis_options.h"
#include "cli/commands.h"
#include "cli/standard_output.h"
#include "i18n/texts.h"
#include "recording/recording_file.h"
#include "text/utf16.h"

#include <cstdio>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace cli {

namespace {

// Keys in the order they are documented.
using Json = nlohmann::ordered_json;

// Options of the info command: the recording path, --json, and the shared analysis options.
struct InfoOptions : AnalysisOptions {
    std::string file;
    bool json = false;
};

std::string Utf8(const std::u16string& s) {
    return text::ToUtf8(s);
}

// Looks up the text for id and returns it as UTF-8.
std::string Label(int id) {
    return Utf8(GetText(id));
}

// Uses the looked-up text as a format string with level as its one argument.
std::string LabelWithLevel(int id, int level) {
    return Utf8(text::Format(Label(id).c_str(), level));
}

// Formats with one decimal, e.g. 5 gives "5.0" and 87.04 gives "87.0".
std::string Fixed(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%3.1f", value);
    return buffer;
}

// An absent figure prints as "----" so table columns stay filled.
std::string Fixed(const std::optional<double>& value) {
    return value ? Fixed(*value) : std::string("----");
}

std::string Whole(const std::optional<int>& value) {
    return value ? std::to_string(*value) : std::string("----");
}

// events and time in events are always numbers. The other figures become JSON null when absent,
// through OrNull.
Json FiguresJson(const EventFigures& f) {
    return {{"events", f.events},
            {"time_in_events_min", f.timeInEventsMin},
            {"avg_event_duration_s", OrNull(f.avgEventDurationS)},
            {"index", OrNull(f.index)},
            {"artifact_pct", OrNull(f.artifactPct)},
            {"adjusted_index", OrNull(f.adjustedIndex)}};
}

// One object per event, in the map's iteration order, keyed by the map's start key.
Json EventsJson(const EventMap& events) {
    Json list = Json::array();
    for (const auto& [start, e] : events)
        list.push_back({{"start", start},
                        {"length", e.length},
                        {"start_value", e.startValue},
                        {"end_value", e.endValue}});
    return list;
}

// Builds the same figures as PrintText. ordered_json keeps the keys in the order written here.
Json MakeJson(const InfoOptions& o, const RecordingHeader& h, const recording::OpenDetails& details,
              const CSampleStore& store) {
    const int level = store.GetCriteriaLevel();
    Json excluded = Json::array();
    // Each excluded segment becomes a two-element [start, length] array.
    for (const auto& [start, length] : store.GetExcludedSegments())
        excluded.push_back({start, length});
    Json byLevel = Json::array();
    Json belowLevel = Json::array();
    // Makes 14 steps from 100 down to 35. For v = 100 the band is 99 to 95, and for v = 35 it is
    // 34 to 30. The time-below entry uses v itself.
    for (int v = 100; v >= 35; v -= 5) {
        byLevel.push_back({{"from", v - 1}, {"to", v - 5}, {"events", store.GetEventsInBand(v)}});
        belowLevel.push_back({{"level", v}, {"pct", OrNull(store.GetTimeBelowLevelPct(v))}});
    }
    // Starts at zero. GetDesatParameters and GetPulseParameters set the values reported under
    // "parameters".
    int drop = 0, desatDuration = 0, change = 0, pulseDuration = 0;
    GetDesatParameters(drop, desatDuration);
    GetPulseParameters(change, pulseDuration);
    return {
        {"file", o.file},
        {"record_size", details.recordSize},
        {"header",
         {{"size", h.size},
          {"samples", h.sampleCount},
          {"start", Utf8(h.startTime)},
          {"name", Utf8(h.name)},
          {"height", h.height},
          {"weight", h.weight},
          {"age", h.age},
          {"sex", h.sex},
          {"comments", Utf8(h.comments)}}},
        {"parameters",
         {{"desat_drop", drop},
          {"desat_duration", desatDuration},
          {"criteria_level", level},
          {"pulse_change", change},
          {"pulse_duration", pulseDuration}}},
        {"excluded", excluded},
        {"desat", FiguresJson(store.GetDesatFigures())},
        {"pulse", FiguresJson(store.GetPulseFigures())},
        {"spo2",
         {{"basal", OrNull(store.GetAverageSpO2())},
          {"time_below_criteria_min", store.GetSecondsInEventsBelowLevel(level) / 60.0},
          {"events_below_criteria", store.GetDesatEventsBelowLevel(level)},
          {"minimum", OrNull(store.GetLowestSpO2())},
          {"avg_low", OrNull(store.GetAverageLowSpO2(100))},
          {"avg_low_below_criteria", OrNull(store.GetAverageLowSpO2(level))}}},
        {"pulse_rate",
         {{"average", OrNull(store.GetAveragePulse())},
          {"lowest", OrNull(store.GetLowestPulse())}}},
        {"events_by_level", byLevel},
        {"time_below_level", belowLevel},
        {"desat_events", EventsJson(store.GetDesatEvents())},
        {"pulse_events", EventsJson(store.GetPulseEvents())},
        {"standard", StandardJson(analysis::ComputeStandardFigures(store))},
    };
}

// Formats seconds as hh:mm:ss with hours unbounded, e.g. 3725 gives "01:02:05" and 90000 gives
// "25:00:00". Callers pass sample counts here, counting one sample as one second.
std::string Duration(long long seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buffer;
}

// The label is left-aligned in 24 columns and each value right-aligned in 8. Trailing blanks are
// trimmed, so a row with an empty b, or empty values, ends without spaces. snprintf cuts longer
// rows at 159 characters.
void PrintRow(std::ostream& out, const std::string& label, const std::string& a,
              const std::string& b = "") {
    char line[160];
    std::snprintf(line, sizeof line, "  %-24s %8s %8s", label.c_str(), a.c_str(), b.c_str());
    std::string s = line;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    out << s << '\n';
}

// Prints the header, the parameters, the desaturation and pulse table, the SpO2 and pulse-rate
// rows, the band and level tables, the event lists, and then the standard figures. These are the
// same sources MakeJson reads.
void PrintText(std::ostream& out, const InfoOptions& o, const RecordingHeader& h,
               const recording::OpenDetails& details, const CSampleStore& store) {
    const int level = store.GetCriteriaLevel();
    // The sum of the excluded lengths is subtracted from the sample count below. That difference
    // is clamped at zero so it never prints negative.
    long long excludedSeconds = 0;
    for (const auto& segment : store.GetExcludedSegments())
        excludedSeconds += segment.second;
    // Any sex value other than the two known constants prints as "-".
    const std::string sex = h.sex == RecordingHeader::kSexMale     ? Label(10054)
                            : h.sex == RecordingHeader::kSexFemale ? Label(10055)
                                                                   : std::string("-");
    out << "File: " << o.file << '\n'
        << "Header: " << h.size << " bytes (" << details.headerSizeOnDisk
        << " on disk), records of " << details.recordSize << " bytes\n"
        << Label(10051) << ": " << Utf8(h.name) << '\n'
        << Label(10052) << ": " << h.age << "   " << Label(10053) << ": " << sex << "   "
        << Label(10018) << ": " << h.height << "   " << Label(10019) << ": " << h.weight << '\n'
        << Label(10056) << ": " << Utf8(h.startTime) << '\n'
        << Label(10058) << ": " << Duration(h.sampleCount) << " (" << h.sampleCount
        << " samples)   " << Label(10059) << ": "
        << Duration(std::max(0LL, static_cast<long long>(h.sampleCount) - excludedSeconds)) << '\n'
        << Label(10060) << ": " << Utf8(h.comments) << '\n';
    out << "Excluded:";
    // Prints " none", or each segment as start:length, e.g. " 120:30".
    if (store.GetExcludedSegments().empty())
        out << " none";
    for (const auto& [start, length] : store.GetExcludedSegments())
        out << ' ' << start << ':' << length;
    out << '\n';
    int drop = 0, desatDuration = 0, change = 0, pulseDuration = 0;
    GetDesatParameters(drop, desatDuration);
    GetPulseParameters(change, pulseDuration);
    out << Label(10081) << ":\n  " << Utf8(text::Format(Label(10082).c_str(), drop, desatDuration))
        << "\n  " << Utf8(text::Format(Label(10083).c_str(), change, pulseDuration)) << '\n'
        << "  Criteria level: " << level << "%\n\n";

    const EventFigures d = store.GetDesatFigures();
    const EventFigures p = store.GetPulseFigures();
    out << Label(10064) << '\n';
    // Column heads for the two value columns below, with d figures on the left and p figures on
    // the right.
    PrintRow(out, "", Label(10006), Label(10008));
    PrintRow(out, Label(10065), std::to_string(d.events), std::to_string(p.events));
    PrintRow(out, Label(10066), Fixed(d.timeInEventsMin), Fixed(p.timeInEventsMin));
    PrintRow(out, Label(10067), Fixed(d.avgEventDurationS), Fixed(p.avgEventDurationS));
    PrintRow(out, Label(10068), Fixed(d.index), Fixed(p.index));
    PrintRow(out, Label(10069), Fixed(d.artifactPct), Fixed(p.artifactPct));
    PrintRow(out, Label(10070), Fixed(d.adjustedIndex), Fixed(p.adjustedIndex));
    out << Label(10071) << '\n';
    PrintRow(out, Label(10072), Fixed(store.GetAverageSpO2()));
    // Seconds are divided by 60.0 to give minutes, e.g. 150 s becomes 2.5, shown as "2.5".
    PrintRow(out, LabelWithLevel(10073, level),
             Fixed(store.GetSecondsInEventsBelowLevel(level) / 60.0));
    PrintRow(out, LabelWithLevel(10074, level),
             std::to_string(store.GetDesatEventsBelowLevel(level)));
    PrintRow(out, Label(10075), Whole(store.GetLowestSpO2()));
    PrintRow(out, Label(10076), Fixed(store.GetAverageLowSpO2(100)));
    PrintRow(out, LabelWithLevel(10077, level), Fixed(store.GetAverageLowSpO2(level)));
    out << Label(10078) << '\n';
    PrintRow(out, Label(10079), Fixed(store.GetAveragePulse()));
    PrintRow(out, Label(10080), Whole(store.GetLowestPulse()));

    out << '\n';
    PrintRow(out, Label(10063), Label(10084), "");
    // The same 14 bands as in MakeJson, labelled "99 - 95" through "34 - 30".
    for (int v = 100; v >= 35; v -= 5)
        PrintRow(out, std::to_string(v - 1) + " - " + std::to_string(v - 5),
                 std::to_string(store.GetEventsInBand(v)));
    out << '\n';
    PrintRow(out, Label(10061), Label(10062));
    for (int v = 100; v >= 35; v -= 5)
        PrintRow(out, std::to_string(v), Fixed(store.GetTimeBelowLevelPct(v)));

    // Prints a titled list of events or " none". Each event is one line: start, length, start
    // value and end value.
    const auto printEvents = [&](const char* title, const EventMap& events) {
        out << '\n' << title << " (start, length s, from, to):";
        if (events.empty())
            out << " none";
        out << '\n';
        for (const auto& [start, e] : events)
            out << "  " << start << ", " << e.length << ", " << e.startValue << ", " << e.endValue
                << '\n';
    };
    printEvents("Desaturation events", store.GetDesatEvents());
    printEvents("Pulse events", store.GetPulseEvents());
    out << '\n';
    PrintStandardText(out, analysis::ComputeStandardFigures(store));
}

// Opens and analyses the file once. Both output forms then read the same store. The JSON form is
// indented by two spaces.
int RunInfo(const InfoOptions& o) {
    CSampleStore store;
    RecordingHeader header;
    recording::OpenDetails details;
    if (const int status = OpenAnalysed("info", o.file, o, header, store, details);
        status != kExitOk)
        return status;

    if (o.json)
        std::cout << MakeJson(o, header, details, store).dump(2) << '\n';
    else
        PrintText(std::cout, o, header, details, store);
    return kExitOk;
}

/// What `oxalune-cli info --help` says of the command.
const char* const kHelp = "Print the header and every figure of the analysis report of a recording "
                          "file (.spoR or .spo); the file is only read";

// Registers the info subcommand. The shared_ptr keeps the options alive for the run lambda, which
// CLI11 fills before it runs.
const CommandRegistrar kInfo([](CLI::App& parent) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* sub = parent.add_subcommand("info", kHelp);
    sub->add_flag("--json", options->json, "Print one JSON object");
    AddAnalysisOptions(sub, *options);
    sub->add_option("FILE", options->file, "Recording file")->required();
    return Command{sub, [options] { return RunInfo(*options); }};
});

} // namespace

} // namespace cli
