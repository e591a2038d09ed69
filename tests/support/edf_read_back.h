#pragma once

// Reads an EDF+ file back with EDFlib's reader, for the export tests.

#include <edflib.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testedf {

/// One annotation as the reader gives it.
struct Annotation {
    long long onsetS = 0;     ///< seconds
    long long durationS = -1; ///< seconds; -1 when the annotation has none
    std::string text;

    bool operator==(const Annotation& o) const {
        return onsetS == o.onsetS && durationS == o.durationS && text == o.text;
    }
};

/// What the reader found in a file.
struct EdfContents {
    int openResult = -1;      ///< 0 when the reader opened the file
    int fileType = -1;        ///< EDFLIB_FILETYPE_EDFPLUS for EDF+
    std::string rawPatient;   ///< the header's 80-character patient field as stored
    std::string rawRecording; ///< the header's 80-character recording field as stored
    std::string version;      ///< the reserved field: "EDF+C" for a continuous file
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string patientName, gender, patientAdditional, equipment, recordingAdditional;
    long long recordDurationS = 0;
    long long records = 0;
    std::vector<std::string> labels, dimensions;
    std::vector<double> physMin, physMax;
    std::vector<int> digMin, digMax;
    std::vector<int> spo2, pulse; ///< every sample of the two signals, padding included
    std::vector<Annotation> annotations;
};

inline std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

/// Reads the file at path with EDFlib (all annotations) and its raw header fields.
inline EdfContents ReadEdf(const std::string& path) {
    EdfContents c;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() >= 256) {
        c.rawPatient = bytes.substr(8, 80);
        c.rawRecording = bytes.substr(88, 80);
        c.version = Trimmed(bytes.substr(192, 44));
    }
    edf_hdr_struct hdr{};
    c.openResult = edfopen_file_readonly(path.c_str(), &hdr, EDFLIB_READ_ALL_ANNOTATIONS);
    c.fileType = hdr.filetype;
    if (c.openResult != 0)
        return c;
    c.year = hdr.startdate_year;
    c.month = hdr.startdate_month;
    c.day = hdr.startdate_day;
    c.hour = hdr.starttime_hour;
    c.minute = hdr.starttime_minute;
    c.second = hdr.starttime_second;
    c.patientName = Trimmed(hdr.patient_name);
    c.gender = Trimmed(hdr.gender);
    c.patientAdditional = Trimmed(hdr.patient_additional);
    c.equipment = Trimmed(hdr.equipment);
    c.recordingAdditional = Trimmed(hdr.recording_additional);
    c.recordDurationS = hdr.datarecord_duration / EDFLIB_TIME_DIMENSION;
    c.records = hdr.datarecords_in_file;
    for (int s = 0; s < hdr.edfsignals; ++s) {
        const edf_param_struct& p = hdr.signalparam[s];
        c.labels.push_back(Trimmed(p.label));
        c.dimensions.push_back(Trimmed(p.physdimension));
        c.physMin.push_back(p.phys_min);
        c.physMax.push_back(p.phys_max);
        c.digMin.push_back(p.dig_min);
        c.digMax.push_back(p.dig_max);
        std::vector<int> values(static_cast<std::size_t>(p.smp_in_file));
        const int n = values.empty()
                          ? 0
                          : edfread_digital_samples(hdr.handle, s, static_cast<int>(values.size()),
                                                    values.data());
        values.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        (s == 0 ? c.spo2 : c.pulse) = values;
    }
    for (long long i = 0; i < hdr.annotations_in_file; ++i) {
        edf_annotation_struct a{};
        if (edf_get_annotation(hdr.handle, static_cast<int>(i), &a) != 0)
            continue;
        Annotation read;
        read.onsetS = a.onset / EDFLIB_TIME_DIMENSION;
        read.durationS = a.duration_l < 0 ? -1 : a.duration_l / EDFLIB_TIME_DIMENSION;
        read.text = a.annotation;
        c.annotations.push_back(read);
    }
    edfclose_file(hdr.handle);
    return c;
}

} // namespace testedf
