// Every label and choice of every dialog fits in its control, in every shipped language: the
// size the toolkit asks for is not larger than the size the control has.
#include "../support/recording_files.h"
#include "../support/temp_dir.h"
#include "analysis/param_setup_dlg.h"
#include "device/new_person_dlg.h"
#include "display/display_setup_dlg.h"
#include "display/graph_setting.h"
#include "frame_test_util.h"
#include "gui_test_util.h"
#include "i18n/language.h"
#include "i18n/lng_dialog.h"
#include "i18n/texts.h"
#include "recording/convert_dlg.h"
#include "report/print_option_dlg.h"
#include "report/standard_indices_dlg.h"
#include "ui/fit_controls.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// True only for a wxChoice or wxComboBox with no items; any other control gives false.
bool HasNoItems(wxWindow* control) {
    if (auto* choice = dynamic_cast<wxChoice*>(control))
        return choice->GetCount() == 0;
    if (auto* combo = dynamic_cast<wxComboBox*>(control))
        return combo->GetCount() == 0;
    return false;
}

/// Controls that were grown must not run into their neighbours (group boxes hold others).
void ExpectNoOverlaps(wxWindow* window, const std::string& where) {
    // Hidden controls cannot collide, and static boxes are left out because they enclose the
    // controls grouped in them.
    std::vector<wxWindow*> shown;
    for (wxWindow* control : window->GetChildren())
        if (control->IsShown() && !dynamic_cast<wxStaticBox*>(control))
            shown.push_back(control);
    // Each unordered pair is checked once (j > i). The message gives both rectangles and the first
    // control's text width, to show how far a grown label reaches.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                << where << ": " << shown[i]->GetName() << " and " << shown[j]->GetName() << " "
                << shown[i]->GetRect().x << "," << shown[i]->GetRect().y << " "
                << shown[i]->GetRect().width << "x" << shown[i]->GetRect().height << " / "
                << shown[j]->GetRect().x << "," << shown[j]->GetRect().y << " "
                << shown[j]->GetRect().width << "x" << shown[j]->GetRect().height << " text "
                << shown[i]->GetTextExtent(shown[i]->GetLabel()).x;
}

/// Checks every label and choice below window; where is the dialog and language for messages.
void ExpectEverythingFits(wxWindow* window, const std::string& where) {
    // Overlaps are checked among the siblings of each level, because the recursion below calls
    // this again for every child.
    ExpectNoOverlaps(window, where);
    for (wxWindow* control : window->GetChildren()) {
        ExpectEverythingFits(control, where);
        // Children are checked before this test, so containers that are not labels or choices
        // still have their contents walked.
        if (!IsLabelOrChoice(control))
            continue;
        const wxSize best = NeededSize(control);
        const wxSize size = control->GetSize();
        // The width check is waived for empty lists, but the height is always checked.
        const bool widthFits = best.x <= size.x || HasNoItems(control);
        EXPECT_TRUE(widthFits && best.y <= size.y)
            << where << ": " << control->GetName() << " \"" << control->GetLabel().utf8_str()
            << "\" needs " << best.x << " x " << best.y << ", has " << size.x << " x " << size.y;
    }
}

struct Language {
    const char* name;
    const char* file; // below the shipped Locale folder; empty for the built-in English
};

/// Loads language for the life of the object.
class LanguageLoaded {
public:
    explicit LanguageLoaded(const Language& language) {
        // Cleared first so texts of the language checked before cannot leak in; an empty file name
        // loads nothing and keeps the built-in English.
        i18n::CurrentTexts().clear();
        if (*language.file) {
            const std::string path = std::string(OXALUNE_LOCALE_DIR) + "/" + language.file;
            EXPECT_EQ(i18n::LoadLanguageFile(std::u16string(path.begin(), path.end())),
                      i18n::LanguageLoad::Loaded);
        }
    }
    // Cleared again so the next language, and later tests, start from the built-in texts.
    ~LanguageLoaded() { i18n::CurrentTexts().clear(); }
};

const Language kLanguages[] = {{"English", ""}, {"German", "Deutsch.lng"}};

} // namespace

TEST(Fitting, EveryDialogShowsItsTextsWhole) {
    // Kept outside the table because the Print Settings factory captures it by reference, so it
    // must outlive every call of make.
    report::DisplayRanges ranges = report::kDefaultDisplayRanges;
    const struct {
        const char* dialog;
        std::function<std::unique_ptr<wxDialog>()> make;
    } dialogs[] = {
        {"Print Settings", [&] { return std::make_unique<PrintOptionDlg>(nullptr, ranges); }},
        {"New Session",
         [] {
             // Fills the port list from the search hook set below, so the list has items to
             // measure.
             auto d = std::make_unique<NewPersonDlg>(nullptr);
             d->SearchPorts();
             return d;
         }},
        {"User Information",
         [] {
             auto d = std::make_unique<NewPersonDlg>(nullptr, 1, "User Information");
             d->SetEditOnly(testfiles::ExamplePerson());
             return d;
         }},
        {"Display Setup", [] { return std::make_unique<CDisplaySetupDlg>(nullptr); }},
        {"Analysis Parameters", [] { return std::make_unique<CParamSetupDlg>(nullptr); }},
        {"Graph Setting", [] { return std::make_unique<GraphSetting>(nullptr); }},
        {"Choose Language", [] { return std::make_unique<LngDialog>(nullptr); }},
        {"Data Converter", [] { return std::make_unique<CDlgConvert>(nullptr); }},
        {"Standard Indices",
         [] {
             const CSampleStore store = testfiles::TwelveEventHour();
             return std::make_unique<StandardIndicesDlg>(nullptr,
                                                         analysis::ComputeStandardFigures(store),
                                                         "night.spoR", u"08/15/12 22:30:15");
         }},
    };
    NewPersonDlg::SetPortSearch([](std::vector<int32_t>& ports) {
        ports = {1, 16};
        return true;
    });
    for (const Language& language : kLanguages) {
        // Each dialog is built after the language is loaded, so it takes that language's texts.
        // The unique_ptr frees the dialog right after its check.
        LanguageLoaded loaded(language);
        for (const auto& d : dialogs)
            ExpectEverythingFits(d.make().get(), std::string(d.dialog) + ", " + language.name);
    }
    NewPersonDlg::SetPortSearch({});
}

TEST(Fitting, StatusTextShowsTheWholeStatus) {
    // A person name too long for the status box's line.
    RecordingHeader header = testfiles::ExamplePerson();
    header.name = u"Maximiliane Alexandra Langename"; // as long as the header holds
    header.startTime = u"08/15/12 22:30:15";
    // 120 samples, written out below with a matching pattern.
    header.sampleCount = 120;
    testutil::TempDir dir;
    const auto file = dir / "long.spoR";
    testutil::WriteBytes(file, testfiles::RecordingBytes(header, testfiles::Pattern(120)));
    // Catches every message box shown; the last check expects none, so opening the file must raise
    // no message in any language.
    guitest::MessageCatcher messages;
    for (const Language& language : kLanguages) {
        LanguageLoaded loaded(language);
        // A new frame is built for each language after that language is loaded.
        OxaluneFrm* frame = guitest::NewLaidOutFrame();
        ASSERT_TRUE(frame->OpenRecording(file, recording::OpenMode::ReadOnly));
        auto* status = guitest::Find<wxStaticText>(frame, "WxStaticText1");
        ExpectEverythingFits(status->GetParent(), std::string("status, ") + language.name);
        // The whole status stays at hand in the tip.
        EXPECT_NE(status->GetToolTipText().Find("Maximiliane Alexandra Langename"), wxNOT_FOUND);
        frame->Destroy();
        // Destroy may only schedule the deletion; Flush lets it happen before the next language's
        // frame is built.
        guitest::Flush();
    }
    EXPECT_TRUE(messages.Messages().empty());
}
