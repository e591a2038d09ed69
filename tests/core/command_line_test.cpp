#include "app/command_line.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

void Parse(std::vector<const char*> args) {
    app::CommandLineOptions().clear();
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
