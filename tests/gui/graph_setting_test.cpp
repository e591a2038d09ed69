/*
 * Checks the Graph Setting dialog that edits the chart's display ranges: its controls and their
 * values, the round trip through SetValues and GetValues, the validation run by OK, and the return
 * codes of Cancel and Close. Each test builds a dialog that is never shown and destroyed by the
 * fixture, so results are read from the return code, which the tests set to -1 before a click to
 * see whether the dialog ended. The four text fields hold, in order, SpO2 max, SpO2 min, pulse max
 * and pulse min, and Fill writes them in that order. Messages are caught instead of shown.
 */
#include "display/graph_setting.h"
#include "gui_test_util.h"

#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

struct GraphSettingFixture : ::testing::Test {
    GraphSetting* dialog = new GraphSetting(nullptr);
    ~GraphSettingFixture() override { dialog->Destroy(); }

    // Fields are found by name, numbered 1 to 4 in the order of the labels.
    wxTextCtrl* Field(int n) {
        return guitest::Find<wxTextCtrl>(dialog, wxString::Format("ID_TEXTCTRL%d", n));
    }
    void Fill(const char* a, const char* b, const char* c, const char* d) {
        Field(1)->SetValue(a);
        Field(2)->SetValue(b);
        Field(3)->SetValue(c);
        Field(4)->SetValue(d);
    }
};

} // namespace

TEST_F(GraphSettingFixture, BuildsTheControlsAndShowsTheValues) {
    EXPECT_EQ(dialog->GetTitle(), "Graph Setting");
    EXPECT_EQ(dialog->GetClientSize(), wxSize(360, 237));
    const char* labels[] = {"SpO2 Max (%)", "SpO2 Min (%)", "Pulse Max", "Pulse Min"};
    for (int i = 1; i <= 4; ++i) {
        auto* label = guitest::Find<wxStaticText>(dialog, wxString::Format("ID_STATICTEXT%d", i));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->GetLabel(), labels[i - 1]);
        ASSERT_TRUE(Field(i));
        EXPECT_EQ(Field(i)->GetValue(), "0");
        // Each field is right-aligned and starts at 0 before any values are set.
        EXPECT_TRUE(Field(i)->HasFlag(wxTE_RIGHT));
    }
    EXPECT_EQ(Field(3)->GetPosition(), wxPoint(152, 152));
    // Identifiers come from the fresh-identifier counter, in table order, the same every time.
    auto* ok = guitest::Find<wxWindow>(dialog, "ID_BUTTON1");
    auto* cancel = guitest::Find<wxWindow>(dialog, "ID_BUTTON2");
    ASSERT_TRUE(ok && cancel);
    // A negative id is one given by the toolkit's automatic counter.
    EXPECT_LT(ok->GetId(), 0);
    EXPECT_EQ(cancel->GetId(), ok->GetId() - 11);
    // A second dialog on the stack, destroyed at the end of the test, gets the same OK id.
    GraphSetting second(nullptr);
    EXPECT_EQ(guitest::Find<wxWindow>(&second, "ID_BUTTON1")->GetId(), ok->GetId());

    dialog->SetValues({100, 70, 120, 50});
    EXPECT_EQ(Field(1)->GetValue(), "100");
    EXPECT_EQ(Field(4)->GetValue(), "50");
    // Zero-initialized, so a successful read must overwrite each value.
    report::DisplayRanges out{};
    EXPECT_TRUE(dialog->GetValues(out));
    EXPECT_EQ(out, (report::DisplayRanges{100, 70, 120, 50}));
}

TEST_F(GraphSettingFixture, AcceptsTheLimitsAndRejectsOneBeyond) {
    struct Case {
        const char* fields[4];
        bool ok;
        const char* message; // first message, empty when none
    };
    // Allowed ranges: SpO2 max 1..100, SpO2 min 0..99, pulse max 1..350, pulse min 0..349, and
    // each max must be larger than its min; "120 " fails because of the trailing blank.
    const Case cases[] = {
        {{"100", "99", "350", "349"}, true, ""},
        {{"1", "0", "1", "0"}, true, ""},
        // The dialogs' one number conversion: a sign and leading blanks, nothing after the digits.
        {{"+100", " 70", "120", "50"}, true, ""},
        {{"100", "70", "120 ", "50"},
         false,
         "Invalid input for \"Pulse Max\" .! \nShould be a value of [1, 350]"},
        {{"120", "70", "120", "50"},
         false,
         "Invalid input for \"SpO2 Max (%)\" .! \nShould be a value of [1, 100]"},
        {{"100", "70", "351", "50"},
         false,
         "Invalid input for \"Pulse Max\" .! \nShould be a value of [1, 350]"},
        {{"100", "-1", "120", "50"},
         false,
         "Invalid input for \"SpO2 Min (%)\" .! \nShould be a value of [0, 99]"},
        {{"100", "70", "120", "7a"},
         false,
         "Invalid input for \"Pulse Min\" .! \nShould be a value of [0, 349]"},
        {{"100", "70", "", "50"},
         false,
         "Invalid input for \"Pulse Max\" .! \nShould be a value of [1, 350]"},
        {{"0", "70", "120", "350"}, // two bad fields: only the first is reported
         false,
         "Invalid input for \"SpO2 Max (%)\" .! \nShould be a value of [1, 100]"},
        {{"90", "90", "120", "50"},
         false,
         "\"SpO2 Max (%)\" should be larger than \"SpO2 Min (%)\""},
        {{"100", "70", "50", "60"}, false, "\"Pulse Max\" should be larger than \"Pulse Min\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fields[0]) + "," + c.fields[1] + "," + c.fields[2] + "," +
                     c.fields[3]);
        // Reset per case, so values left by an earlier case cannot leak into the next.
        dialog->SetValues({100, 70, 120, 50});
        Fill(c.fields[0], c.fields[1], c.fields[2], c.fields[3]);
        guitest::MessageCatcher catcher;
        // -1 shows whether the click ended the dialog: success sets 1, a failed check leaves -1.
        dialog->SetReturnCode(-1);
        guitest::Click(guitest::Find<wxWindow>(dialog, "ID_BUTTON1"));
        if (c.ok) {
            EXPECT_TRUE(catcher.Messages().empty());
            EXPECT_EQ(dialog->GetReturnCode(), 1);
        } else {
            ASSERT_EQ(catcher.Messages().size(), 1u);
            EXPECT_EQ(catcher.Messages()[0].text, c.message);
            EXPECT_EQ(catcher.Messages()[0].caption, "Input error");
            EXPECT_TRUE(catcher.Messages()[0].style & wxICON_ERROR);
            EXPECT_EQ(dialog->GetReturnCode(), -1); // stays open
            // A failed check changes nothing; GetValues fails silently.
            report::DisplayRanges out{1, 2, 3, 4};
            EXPECT_FALSE(dialog->GetValues(out));
            EXPECT_EQ(out, (report::DisplayRanges{1, 2, 3, 4}));
            // GetValues adds no second message.
            EXPECT_TRUE(catcher.Messages().size() == 1u);
        }
    }
}

TEST_F(GraphSettingFixture, CancelAndCloseEndWithZero) {
    dialog->SetReturnCode(-1);
    // Cancel ends the dialog with 0.
    guitest::Click(guitest::Find<wxWindow>(dialog, "ID_BUTTON2"));
    EXPECT_EQ(dialog->GetReturnCode(), 0);
    dialog->SetReturnCode(-1);
    // Closing the window also gives 0, the same as Cancel.
    dialog->Close();
    EXPECT_EQ(dialog->GetReturnCode(), 0);
}
