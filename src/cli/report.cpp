// oxalune-cli report: report pages as PDF or PNG, drawn by the same code as the printed pages,
// on cairo surfaces; no display is opened.
#include "cli/analysis_options.h"
#include "cli/commands.h"
#include "recording/recording_file.h"
#include "recording/recording_header.h"
#include "recording/sample_store.h"
#include "report/page_count.h"
#include "report/report_inputs.h"
#include "report/report_render.h"
#include "text/utf16.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <wx/init.h>

namespace {

// Defaults: page 1, the first 3600 samples shown, colour output, and PNG at 150 dpi.
struct ReportOptions : cli::AnalysisOptions {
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

// The keys match the IsMember check on --type, so kTypes.at in Run finds every value that passed
// parsing.
const std::map<std::string, int> kTypes{{"summary", report::kSummaryReport},
                                        {"oximetry", report::kOxiMetryReport},
                                        {"strip", report::kStripChartReport},
                                        {"full", report::kFullStudyReport}};

// Lower-cases the name so the extension test is case-insensitive, e.g. "Out.PNG" gives ".png".
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

int Run(const ReportOptions& o) {
    const int type = kTypes.at(o.type);
    const std::string out = o.out.empty() ? "report-" + o.type + ".pdf" : o.out;
    // With no dot, rfind returns npos. min clamps that to the string's end, so the extension is
    // empty and gets rejected. A dot inside a directory name, as in "a.b/report", yields
    // ".b/report" and is rejected as well.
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
    recording::OpenDetails details;
    if (const int status = cli::OpenAnalysed("report", o.file, o, header, store, details);
        status != cli::kExitOk)
        return status;
    std::string error;

    report::ReportInputs inputs;
    inputs.header = &header;
    inputs.store = &store;
    inputs.parameters = report::CurrentAnalysisParameters();
    inputs.shownFirst = o.from;
    inputs.shownSpan = o.length;
    // The page count depends on the report type, the number of samples and the shown length.
    inputs.pageCount =
        report::PrintoutPageCount(report::ReportPageCount(type, store.GetCount(), o.length));
    // The fixed resolution given to the report code in inputs.dpi. The --dpi option goes only to
    // the PNG renderer.
    inputs.dpi = 96; // no screen to ask: the toolkit's usual resolution

    std::vector<int> pages;
    // --all takes pages 1 to pageCount. --all and --page exclude each other, so otherwise the
    // single page is range-checked.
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
            // With several PNG pages, the page number goes before the four-character extension,
            // e.g. "r.png" page 2 becomes "r-2.png". The extension check above guarantees that
            // length.
            if (pages.size() > 1)
                path = out.substr(0, out.size() - 4) + "-" + std::to_string(page) +
                       out.substr(out.size() - 4);
            ok = report::RenderReportPng(path, type, page, !o.mono, o.dpi, inputs, error);
            // Stops at the first failed page. Pages written before it stay on disk, and their
            // paths were already printed.
            if (!ok)
                break;
            std::cout << path << "\n";
        }
    }
    if (!ok) {
        // The message names the --out path, even when a numbered PNG path was the one that failed.
        std::cerr << "report: cannot write " << out << ": " << error << "\n";
        return cli::kExitFileError;
    }
    return cli::kExitOk;
}

// Registers the report subcommand. CLI11 checks --type and the --dpi range (20 to 1200) before Run
// is called.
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
    cli::AddAnalysisOptions(sub, *options);
    sub->add_option("file", options->file, "recording file (.spoR or .spo)")->required();
    return cli::Command{sub, [options] { return Run(*options); }};
});

} // namespace
