// oxalune-cli report: report pages as PDF or PNG, drawn by the same code as the printed pages,
// on cairo surfaces; no display is opened.
#include "cli/commands.h"
#include "i18n/utf16.h"
#include "recording/recording_header.h"
#include "recording/sample_store.h"
#include "report/page_count.h"
#include "report/report_inputs.h"
#include "report/report_render.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <wx/init.h>

namespace {

struct ReportOptions {
    std::string file;
    std::string type;
    int page = 1;
    bool all = false;
    long long from = 0;
    long long length = 3600; // a freshly opened file shows its first hour
    bool mono = false;
    std::string out;
    int dpi = 150;
};

const std::map<std::string, int> kTypes{{"summary", report::kSummaryReport},
                                        {"oximetry", report::kOxiMetryReport},
                                        {"strip", report::kStripChartReport},
                                        {"full", report::kFullStudyReport}};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

/// Reads a recording file into header and store (read only: an old header is converted in
/// memory, the file is left as it is).
bool LoadRecording(const std::string& path, RecordingHeader& header, CSampleStore& store,
                   std::string& error) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                            std::fclose);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::uint8_t bytes[RecordingHeader::kSize] = {};
    if (std::fread(bytes, 1, 4, file.get()) != 4) {
        error = "File format error, can not open this file!";
        return false;
    }
    const std::int32_t size = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
    if (size != static_cast<std::int32_t>(RecordingHeader::kSize) &&
        size != static_cast<std::int32_t>(RecordingHeader::kOldSize)) {
        error = "File format error, can not open this file!";
        return false;
    }
    if (std::fread(bytes + 4, 1, size - 4, file.get()) != static_cast<std::size_t>(size - 4)) {
        error = "File format error, can not open this file!";
        return false;
    }
    header = size == static_cast<std::int32_t>(RecordingHeader::kSize)
                 ? RecordingHeader::Decode(bytes)
                 : RecordingHeader::DecodeOld(bytes);
    const auto count = static_cast<std::uint32_t>(std::max(header.sampleCount, 0));
    if (store.LoadSamples(file.get(), size, count) != CSampleStore::LoadResult::Loaded) {
        error = "Data file broken.";
        return false;
    }
    return true;
}

int Run(const ReportOptions& o) {
    const int type = kTypes.at(o.type);
    const std::string out = o.out.empty() ? "report-" + o.type + ".pdf" : o.out;
    const std::string extension = Lower(out.substr(std::min(out.size(), out.rfind('.'))));
    if (extension != ".pdf" && extension != ".png") {
        std::cerr << "report: --out must name a .pdf or .png file\n";
        return cli::kExitUsage;
    }
    if (o.from < 0 || o.length < 0) {
        std::cerr << "report: --from and --length must not be negative\n";
        return cli::kExitUsage;
    }

    RecordingHeader header;
    CSampleStore store;
    std::string error;
    if (!LoadRecording(o.file, header, store, error)) {
        std::cerr << "report: " << o.file << ": " << error << "\n";
        return cli::kExitFileError;
    }

    report::ReportInputs inputs;
    inputs.header = &header;
    inputs.store = &store;
    inputs.parameters = report::CurrentAnalysisParameters();
    inputs.shownFirst = o.from;
    inputs.shownSpan = o.length;
    inputs.pageCount =
        report::PrintoutPageCount(report::ReportPageCount(type, store.GetCount(), o.length));
    inputs.dpi = 96; // no screen to ask: the toolkit's usual resolution

    std::vector<int> pages;
    if (o.all) {
        for (int p = 1; p <= inputs.pageCount; ++p)
            pages.push_back(p);
    } else if (o.page < 1 || o.page > inputs.pageCount) {
        std::cerr << "report: page " << o.page << " does not exist; the report has "
                  << inputs.pageCount << " page" << (inputs.pageCount == 1 ? "" : "s") << "\n";
        return cli::kExitUsage;
    } else {
        pages.push_back(o.page);
    }

    // The toolkit without a display: fonts and cairo drawing need no window.
    wxInitializer initializer;
    bool ok = true;
    if (extension == ".pdf") {
        ok = report::RenderReportPdf(out, type, pages, !o.mono, inputs, error);
        if (ok)
            std::cout << out << "\n";
    } else {
        for (int page : pages) {
            std::string path = out;
            if (pages.size() > 1)
                path = out.substr(0, out.size() - 4) + "-" + std::to_string(page) +
                       out.substr(out.size() - 4);
            ok = report::RenderReportPng(path, type, page, !o.mono, o.dpi, inputs, error);
            if (!ok)
                break;
            std::cout << path << "\n";
        }
    }
    if (!ok) {
        std::cerr << "report: cannot write " << out << ": " << error << "\n";
        return cli::kExitFileError;
    }
    return cli::kExitOk;
}

const cli::CommandRegistrar kRegistrar([](CLI::App& parent) {
    auto options = std::make_shared<ReportOptions>();
    CLI::App* sub = parent.add_subcommand("report", "Render report pages to PDF or PNG");
    sub->add_option("--type", options->type, "summary, oximetry, strip or full")
        ->required()
        ->check(CLI::IsMember({"summary", "oximetry", "strip", "full"}));
    auto* page = sub->add_option("--page", options->page, "page number (default 1)");
    sub->add_flag("--all", options->all, "every page")->excludes(page);
    sub->add_option("--from", options->from,
                    "first sample of the shown range (strip chart and full study; default 0)");
    sub->add_option("--length", options->length,
                    "samples in the shown range (default 3600, one hour)");
    sub->add_flag("--mono", options->mono, "black and white printer: every pen black");
    sub->add_option("--out", options->out, "output FILE.pdf or FILE.png (default report-TYPE.pdf)");
    sub->add_option("--dpi", options->dpi, "PNG resolution, pixels per inch (default 150)")
        ->check(CLI::Range(20, 1200));
    sub->add_option("file", options->file, "recording file (.spoR or .spo)")->required();
    return cli::Command{sub, [options] { return Run(*options); }};
});

} // namespace
