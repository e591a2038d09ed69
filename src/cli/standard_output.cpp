/*
 * Turns the standard figures into the command line's two forms. One is an ordered JSON object,
 * with null for each absent optional. The other is a text block of labelled rows followed by both
 * desaturation lists. Labels are looked up in the text table by number and converted to UTF-8, and
 * values are formatted with printf formats.
 */
#include "cli/standard_output.h"

#include "i18n/texts.h"
#include "text/utf16.h"

#include <cstdio>

namespace cli {

namespace {

using Json = nlohmann::ordered_json;

Json DesaturationsJson(const std::vector<analysis::Desaturation>& list) {
    Json out = Json::array();
    for (const analysis::Desaturation& d : list)
        out.push_back(
            {{"start", d.start}, {"nadir_at", d.nadirAt}, {"end", d.end}, {"depth", d.depth}});
    return out;
}

std::string Label(int id) {
    return text::ToUtf8(GetText(id));
}

std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Every value goes through double, so whole-number types print with "%.0f".
template <typename T> std::string Text(const std::optional<T>& value, const char* format) {
    return value ? Format(format, static_cast<double>(*value)) : std::string("----");
}

void Row(std::ostream& out, const std::string& label, const std::string& value) {
    char line[200];
    // The label is left-aligned in 34 columns and the value right-aligned in 8. Longer texts widen
    // the line rather than being cut, up to the 200-byte buffer.
    std::snprintf(line, sizeof line, "  %-34s %8s", label.c_str(), value.c_str());
    out << line << '\n';
}

void PrintDesaturations(std::ostream& out, int label,
                        const std::vector<analysis::Desaturation>& list) {
    out << Label(label) << " (start, nadir at, end, depth):";
    // An empty list prints "none" on the heading line and no rows.
    if (list.empty())
        out << " none";
    out << '\n';
    for (const analysis::Desaturation& d : list)
        out << "  " << d.start << ", " << d.nadirAt << ", " << d.end << ", " << d.depth << '\n';
}

} // namespace

Json StandardJson(const analysis::StandardFigures& f, bool withEvents) {
    // ordered_json keeps the keys in the order listed here.
    Json out = {{"valid_hours", f.validHours},
                {"spo2_mean", OrNull(f.spo2Mean)},
                {"spo2_nadir", OrNull(f.spo2Nadir)},
                {"spo2_nadir_at", OrNull(f.spo2NadirAt)},
                {"t90_min", OrNull(f.t90Min)},
                {"t90_pct", OrNull(f.t90Pct)},
                {"t88_min", OrNull(f.t88Min)},
                {"t88_pct", OrNull(f.t88Pct)},
                {"pulse_mean", OrNull(f.pulseMean)},
                {"pulse_min", OrNull(f.pulseMin)},
                {"pulse_max", OrNull(f.pulseMax)},
                {"odi3", OrNull(f.odi3)},
                {"odi4", OrNull(f.odi4)}};
    // The table command passes false, so its rows get only the single figures.
    if (withEvents) {
        out["odi3_events"] = DesaturationsJson(f.odi3Events);
        out["odi4_events"] = DesaturationsJson(f.odi4Events);
    }
    return out;
}

void PrintStandardText(std::ostream& out, const analysis::StandardFigures& f) {
    out << Label(11001) << '\n';
    Row(out, Label(11002), Format("%.2f", f.validHours));
    Row(out, Label(11003), Text(f.spo2Mean, "%3.1f"));
    Row(out, Label(11004), Text(f.spo2Nadir, "%.0f"));
    Row(out, Label(11005), Text(f.spo2NadirAt, "%.0f"));
    Row(out, Label(11006), Text(f.t90Min, "%3.1f"));
    Row(out, Label(11007), Text(f.t90Pct, "%3.1f"));
    Row(out, Label(11008), Text(f.t88Min, "%3.1f"));
    Row(out, Label(11009), Text(f.t88Pct, "%3.1f"));
    Row(out, Label(11010), Text(f.pulseMean, "%3.1f"));
    Row(out, Label(11011), Text(f.pulseMin, "%.0f"));
    Row(out, Label(11012), Text(f.pulseMax, "%.0f"));
    Row(out, Label(11013), Text(f.odi3, "%3.1f"));
    Row(out, Label(11014), Text(f.odi4, "%3.1f"));
    out << '\n';
    PrintDesaturations(out, 11015, f.odi3Events);
    PrintDesaturations(out, 11016, f.odi4Events);
}

} // namespace cli
