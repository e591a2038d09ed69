// The settings file. Invariants: loading never fails on content other than a missing
// byte-order mark; what was loaded, written and loaded again is the same store and is written
// as the same bytes (a section named by "[]" after the first merges into the section before it,
// as the format gives it no header line, so that store settles one generation later); a
// written file keeps its byte-order mark and CR LF line ends.

#include "fuzz_util.h"
#include "settings/ini_file.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ScratchDir dir;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(dir / "in.ini", bytes);

    CIniFile first(dir / "in.ini", false);
    FUZZ_CHECK(fuzz::ReadFile(dir / "in.ini") == bytes); // loading writes nothing
    bool unnamedLater = false;
    for (std::size_t i = 1; i < first.Sections().size(); ++i)
        unnamedLater = unnamedLater || first.Sections()[i].name.empty();
    FUZZ_CHECK(first.SaveAs(dir / "one.ini"));
    const std::string one = fuzz::ReadFile(dir / "one.ini");
    FUZZ_CHECK(one.size() >= 2 && one[0] == '\xFF' && one[1] == '\xFE');

    CIniFile second(dir / "one.ini", false);
    FUZZ_CHECK(second.Load());
    FUZZ_CHECK(second.SaveAs(dir / "two.ini"));
    const std::string two = fuzz::ReadFile(dir / "two.ini");
    if (!unnamedLater) {
        FUZZ_CHECK(two == one);
        const auto& a = first.Sections();
        const auto& b = second.Sections();
        FUZZ_CHECK(a.size() == b.size());
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            FUZZ_CHECK(a[i].name == b[i].name && a[i].values == b[i].values);
    }
    CIniFile third(dir / "two.ini", false);
    FUZZ_CHECK(third.SaveAs(dir / "three.ini"));
    FUZZ_CHECK(fuzz::ReadFile(dir / "three.ini") == two);
    FUZZ_CHECK(fuzz::CountEntries(dir.Path()) == 4);
    return 0;
}
