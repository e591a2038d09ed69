// Runs the GUI tests inside a started wxApp (under xvfb-run).
#include "ui/dialog_font.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

/// Any toolkit assertion fails the test that runs, at the place that asserted.
void FailOnAssertion(const wxString& file, int line, const wxString& function,
                     const wxString& condition, const wxString& message) {
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wxWidgets assertion \"" << condition.utf8_str() << "\" failed in "
        << function.utf8_str() << "(): " << message.utf8_str();
}
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    wxSetAssertHandler(FailOnAssertion);
    wxTheApp->CallOnInit();
    RegisterDialogFonts();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
