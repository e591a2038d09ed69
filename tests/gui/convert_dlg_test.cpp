/*
 * Drives CDlgConvert through its named controls, with no user present. DirectoryAnswer replaces
 * the directory chooser for its own lifetime: it checks the prompt text, answers with a fixed
 * folder and clears the chooser again on destruction. The first test writes a patient file and a
 * trend file, picks the folder and presses OK, then checks the report, the return code, the gauge
 * and the files written. The second test leaves out the patient file, so OK reports an error and
 * the dialog stays open until Cancel.
 */
#include "../core/card_fixture.h"
#include "../support/temp_dir.h"
#include "gui_test_util.h"
#include "recording/convert_dlg.h"

#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

namespace fs = std::filesystem;

namespace {

// Answers the directory chooser with dir.
struct DirectoryAnswer {
    explicit DirectoryAnswer(const fs::path& dir) {
        // The lambda captures dir by value, so the answer stays valid after the constructor's
        // argument is gone.
        SetDirectoryChooser([dir](wxWindow*, const wxString& message, const wxString&) {
            EXPECT_EQ(message, "Select VK25M Device Data Directory");
            return wxString::FromUTF8(dir.string());
        });
    }
    // Clearing the chooser here ties the override to this object's scope. The braces around the
    // directory click in the first test rely on that.
    ~DirectoryAnswer() { SetDirectoryChooser({}); }
};

} // namespace

TEST(ConvertDialog, ConvertsAChosenDirectoryEndToEnd) {
    const testutil::TempDir temp;
    const fs::path& dir = temp.Path();
    cardfixture::WritePatient(dir, 1, 1);
    // A single trend file with a count of 90000 is expected to yield two output files, 00 and 01,
    // yet the report counts one converted file.
    cardfixture::WriteTrend(dir / "01Trend.spo2", cardfixture::Trend{.count = 90000});

    CDlgConvert dialog(nullptr);
    auto* ok = guitest::Find<wxButton>(&dialog, "WxBtnOk");
    ASSERT_NE(ok, nullptr);
    // OK starts disabled and is enabled only once a directory has been chosen.
    EXPECT_FALSE(ok->IsEnabled());
    {
        DirectoryAnswer answer(dir);
        guitest::Click(guitest::Find<wxButton>(&dialog, "WxBtnDirectory"));
    }
    EXPECT_EQ(guitest::Find<wxTextCtrl>(&dialog, "WxEditDirectory")->GetValue().utf8_string(),
              dir.string());
    EXPECT_TRUE(ok->IsEnabled());

    // From here on, messages collects the message boxes shown; exactly one is expected, with its
    // text and caption checked.
    guitest::MessageCatcher messages;
    guitest::Click(ok);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Files converted : 1");
    EXPECT_EQ(messages.Messages()[0].caption, "Message");
    // Success ends the dialog with wxID_OK and leaves the gauge at 100.
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(guitest::Find<wxGauge>(&dialog, "WxGauge")->GetValue(), 100);
    EXPECT_TRUE(fs::exists(dir / "01Trend00.spoR"));
    EXPECT_TRUE(fs::exists(dir / "01Trend01.spoR"));
}

TEST(ConvertDialog, MissingPatientFileKeepsTheDialogOpen) {
    const testutil::TempDir temp;
    const fs::path& dir = temp.Path();
    CDlgConvert dialog(nullptr);
    // The folder is typed into the text control directly, bypassing the chooser. The folder is
    // empty, so there is no patient file.
    guitest::Find<wxTextCtrl>(&dialog, "WxEditDirectory")
        ->SetValue(wxString::FromUTF8(dir.string()));
    guitest::MessageCatcher messages;
    guitest::Click(guitest::Find<wxButton>(&dialog, "WxBtnOk"));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Can't find patient file.");
    // A return code of 0 means the failed OK did not end the dialog; only Cancel then sets
    // wxID_CANCEL.
    EXPECT_EQ(dialog.GetReturnCode(), 0);

    guitest::Click(guitest::Find<wxButton>(&dialog, "WxBtnCancel"));
    EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL);
}
