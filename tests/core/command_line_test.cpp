/*
 * Checks the command-line parser against tables of argument lists: which arguments become
 * key/value options, which plain argument names the recording to open, and which ones ask for help
 * or version text. ParseCommandLine stores into shared containers, so every parse first empties
 * them. FindInfoRequest is called on its own with a full argv.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The list is taken by value, so the program name can be inserted as argv[0] without touching the
// case table.
void Parse(std::vector<const char*> args) {
    app::CommandLineOptions().clear();
    app::CommandLineFile().clear();
    args.insert(args.begin(), "oxalune");
    app::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

} // namespace

TEST(CommandLine, TakesOnlyDoubleDashKeyValueArguments) {
    struct Case {
        std::vector<const char*> args;
        std::u16string value;
        bool limited;
    };
    // Only an exact --key=value with a non-empty key is stored. The value keeps its case and may
    // contain '=', and the last duplicate wins. Only the exact value none turns the size limit
    // off.
    const Case cases[] = {
        {{"--sizelimit=none"}, u"none", false},
        {{"--sizelimit=NONE"}, u"NONE", true},
        {{"--sizelimit="}, u"", true},
        {{"-sizelimit=none"}, u"", true},
        {{"--=none"}, u"", true},
        {{"sizelimit=none"}, u"", true},
        {{"--sizelimit"}, u"", true},
        {{"--sizelimit=none", "--sizelimit=x"}, u"x", true},
        {{"--sizelimit=a=b"}, u"a=b", true},
        {{}, u"", true},
    };
    for (const auto& c : cases) {
        Parse(c.args);
        EXPECT_EQ(app::GetOption(u"sizelimit"), c.value) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(app::IsSizeLimited(), c.limited) << (c.args.empty() ? "" : c.args[0]);
    }
    Parse({"--a=1"});
    EXPECT_EQ(app::GetOption(u"a"), u"1");
}

TEST(CommandLine, FirstPlainArgumentIsTheRecordingToOpen) {
    // The first argument not starting with a dash is the file; a later plain argument does not
    // replace it.
    Parse({"--sizelimit=none", "night.spoR", "other.spoR"});
    EXPECT_EQ(app::CommandLineFile(), "night.spoR");
    EXPECT_FALSE(app::IsSizeLimited());
    Parse({"-x", "--", "/data/a b.spo"});
    EXPECT_EQ(app::CommandLineFile(), "/data/a b.spo");
    Parse({"--sizelimit=none", ""});
    EXPECT_EQ(app::CommandLineFile(), "");
}

TEST(CommandLine, HelpAndVersionAreFoundAnywhere) {
    struct Case {
        std::vector<const char*> args;
        app::InfoRequest request;
    };
    // Help and version flags match exactly and case-sensitively, with no value; when -h and
    // --version both appear, Help is expected.
    const Case cases[] = {
        {{}, app::InfoRequest::None},
        {{"night.spoR", "--sizelimit=none"}, app::InfoRequest::None},
        {{"--version"}, app::InfoRequest::Version},
        {{"night.spoR", "--help"}, app::InfoRequest::Help},
        {{"-h", "--version"}, app::InfoRequest::Help},
        {{"--version=1", "-help", "--Help"}, app::InfoRequest::None},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"oxalune"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(app::FindInfoRequest(static_cast<int>(argv.size()), argv.data()), c.request)
            << argv.size();
    }
    EXPECT_EQ(app::VersionText(), "oxalune 0.981\n");
}
