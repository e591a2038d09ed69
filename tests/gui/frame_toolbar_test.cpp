/*
 * Checks the frame's two button bars on a freshly built, not laid-out frame: each control's id,
 * position, size and tooltip, which buttons work with no session, in a file session and in a
 * device session, that the view-select buttons keep view 0, and how the bars are placed for a
 * given client rectangle. Each test gets its own frame from the fixture, whose destructor destroys
 * it and flushes pending events so the window is gone before the next test starts. SameImage
 * decides which button is drawn as selected by comparing its bitmap with an icon resource rendered
 * at the same size.
 */
#include "frame/oxalune_frm.h"
#include "gui_test_util.h"
#include "resources/icons.h"

#include <gtest/gtest.h>
#include <memory>
#include <wx/bmpbuttn.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>

namespace {

// The frame, destroyed at the end of the test.
struct FrameTest : ::testing::Test {
    // Built in the initializer and never laid out, unlike the session tests, so positions are
    // those of the constructor.
    OxaluneFrm* frame = new OxaluneFrm(nullptr, 1, "Oxalune");
    ~FrameTest() override {
        frame->Destroy();
        // Destroy only queues the deletion; the flush carries it out.
        guitest::Flush();
    }
    wxBitmapButton* Button(const char* name) {
        auto* button = guitest::Find<wxBitmapButton>(frame, name);
        // A missing control is reported under its name, but null is still returned.
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
};

bool SameImage(const wxBitmap& shown, const char* name) {
    const wxImage a = shown.ConvertToImage();
    const wxImage b = GetIconResource(name).GetBitmap(shown.GetSize()).ConvertToImage();
    if (a.GetSize() != b.GetSize())
        return false;
    // Only the RGB bytes are compared, three per pixel, after the sizes matched.
    return std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// The main-bar buttons that are disabled without a session and enabled in a file session.
const char* kMainBarButtons[] = {"WxBitmapButton6",  "WxBitmapButton7",  "WxBitmapButton8",
                                 "WxBitmapButton9",  "WxBitmapButton10", "WxBitmapButton11",
                                 "WxBitmapButton12", "WxBitmapButton13", "WxBitmapButton14",
                                 "WxBitmapButton15", "WxBitmapBtnOption"};
// The paging buttons, also in the main bar, which are shown only during a file session.
const char* kMoveButtons[] = {"WxBitmapButton10", "WxBitmapButton11", "WxBitmapButton12",
                              "WxBitmapButton13"};

} // namespace

TEST_F(FrameTest, ControlsHaveTheirIdsPlacesAndTips) {
    const struct {
        const char* name;
        int id;
        wxPoint pos;
        wxSize size;
        const char* tip;
    } controls[] = {
        {"WxBitmapButton5", 1019, {0, 0}, {40, 40}, "New Session"},
        {"WxBitmapButton15", 1030, {140, 0}, {40, 40}, "More Info"},
        {"WxBitmapButton6", 1020, {200, 0}, {40, 40}, "1 Minute Trend"},
        {"WxBitmapButton7", 1021, {240, 0}, {40, 40}, "10 Minutes Trend"},
        {"WxBitmapButton9", 1023, {280, 0}, {40, 40}, "1 Hour Trend"},
        {"WxBitmapButton8", 1022, {320, 0}, {40, 40}, "Set Length Manually"},
        {"WxBitmapButton10", 1024, {370, 0}, {40, 40}, "Move left by page"},
        {"WxBitmapButton11", 1025, {410, 0}, {40, 40}, "Move left by grid"},
        {"WxBitmapButton12", 1026, {450, 0}, {40, 40}, "Move right by grid"},
        {"WxBitmapButton13", 1027, {490, 0}, {40, 40}, "Move right by page"},
        {"WxBitmapButton14", 1028, {540, 0}, {40, 40}, "Print analysis report"},
        {"WxBitmapBtnOption", 1031, {24, 0}, {40, 40}, "Options"},
        {"WxBitmapButtonMenu", 5001, {2, 0}, {21, 40}, "Menu"},
        {"WxBitmapButton1", 1015, {24, 0}, {40, 40}, "Select <1>"},
        {"WxBitmapButton4", 1018, {159, 0}, {40, 40}, "Select <4>"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        wxBitmapButton* button = Button(c.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetId(), c.id);
        // Positions are relative to each control's own bar.
        EXPECT_EQ(button->GetPosition(), c.pos);
        EXPECT_EQ(button->GetSize(), c.size);
        EXPECT_EQ(button->GetToolTipText(), c.tip);
        // Every button draws its own border.
        EXPECT_TRUE(button->HasFlag(wxBU_AUTODRAW));
    }
    auto* status = guitest::Find<wxStaticText>(frame, "WxStaticText1");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetId(), 1029);
    // The status text fills the gap between New Session (0 to 40) and More Info (from 140): 40 +
    // 100 = 140.
    EXPECT_EQ(status->GetRect(), wxRect(40, 0, 100, 40));
    EXPECT_TRUE(status->HasFlag(wxST_NO_AUTORESIZE));
    EXPECT_EQ(status->GetFont().GetPointSize(), 8);
    EXPECT_EQ(status->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // The two bars: the main bar holds New Session, the left bar the menu.
    EXPECT_EQ(Button("WxBitmapButton5")->GetParent()->GetId(), 1006);
    EXPECT_EQ(Button("WxBitmapButtonMenu")->GetParent()->GetId(), 1008);
    for (int i = 1; i <= 4; ++i) {
        auto* select = Button(wxString::Format("WxBitmapButton%d", i).c_str());
        // The four view-select buttons exist but are hidden and disabled.
        EXPECT_FALSE(select->IsShown());
        EXPECT_FALSE(select->IsEnabled());
    }
}

TEST_F(FrameTest, WithoutSessionOnlyNewSessionAndMenuWork) {
    for (const char* name : kMainBarButtons)
        EXPECT_FALSE(Button(name)->IsEnabled()) << name;
    for (const char* name : kMoveButtons)
        EXPECT_FALSE(Button(name)->IsShown()) << name;
    EXPECT_TRUE(Button("WxBitmapButton5")->IsEnabled());
    EXPECT_TRUE(Button("WxBitmapButtonMenu")->IsEnabled());
    EXPECT_EQ(guitest::Find<wxStaticText>(frame, "WxStaticText1")->GetLabel(), " Not Active.");
    // The label and the slot's status text agree.
    EXPECT_EQ(frame->Slot(0).statusText, " Not Active.");
    EXPECT_TRUE(SameImage(Button("WxBitmapButton5")->GetBitmapLabel(), "IActionDis"));
}

TEST_F(FrameTest, SessionStatesSetTheBars) {
    frame->SetSessionState(0, kFileSession);
    for (const char* name : kMainBarButtons)
        EXPECT_TRUE(Button(name)->IsEnabled()) << name;
    for (const char* name : kMoveButtons)
        EXPECT_TRUE(Button(name)->IsShown()) << name;
    // A new file session starts with a one-minute length and marks the 1-minute button.
    EXPECT_EQ(frame->Slot(0).timeLength, 60);
    EXPECT_TRUE(frame->Slot(0).statusText.StartsWith(" File Data: \r\n "));
    // The new state marks the 1-minute button; the others show plain.
    EXPECT_TRUE(SameImage(Button("WxBitmapButton6")->GetBitmapLabel(), "I1Sel"));
    EXPECT_TRUE(SameImage(Button("WxBitmapButton7")->GetBitmapLabel(), "I10"));
    EXPECT_TRUE(SameImage(Button("WxBitmapButton9")->GetBitmapLabel(), "I60"));
    EXPECT_TRUE(SameImage(Button("WxBitmapButton8")->GetBitmapLabel(), "IManual"));
    EXPECT_TRUE(SameImage(Button("WxBitmapButton5")->GetBitmapLabel(), "IAction"));
    // The hovered image of the session button is the disconnect icon, as it now closes the
    // session.
    EXPECT_TRUE(SameImage(Button("WxBitmapButton5")->GetBitmapCurrent(), "IDISCONNECT"));
    EXPECT_EQ(Button("WxBitmapButton5")->GetToolTipText(), "Close Session");

    frame->SetSessionState(0, kNoSession);
    frame->Slot(0).comNumber = 7;
    frame->SetSessionState(0, kDeviceSession);
    for (const char* name : kMainBarButtons)
        EXPECT_FALSE(Button(name)->IsEnabled()) << name;
    // A device session shows no paging buttons; only the session button stays usable.
    for (const char* name : kMoveButtons)
        EXPECT_FALSE(Button(name)->IsShown()) << name;
    EXPECT_TRUE(frame->Slot(0).statusText.StartsWith(" COM7.\r\n "));
    EXPECT_TRUE(Button("WxBitmapButton5")->IsEnabled());

    // Other views and unchanged states are refused.
    frame->SetSessionState(1, kFileSession);
    frame->Slot(0).timeLength = 600;
    // Setting the state the slot already has does nothing, so the hand-set 600 is not reset to 60.
    frame->SetSessionState(0, kDeviceSession);
    EXPECT_EQ(frame->Slot(0).timeLength, 600);
}

TEST_F(FrameTest, SelectingAnotherViewChangesNothing) {
    // The ids of the four view-select buttons, 1015 to 1018; none of them changes the selected
    // view.
    for (int id = 1015; id <= 1018; ++id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        frame->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(frame->SelectedView(), 0);
    }
}

TEST_F(FrameTest, BarsFollowTheClientAreaWithEvenWidthAndTallerBarsForOddHeights) {
    auto* left = dynamic_cast<wxPanel*>(frame->FindWindow(1008));
    auto* main = dynamic_cast<wxPanel*>(frame->FindWindow(1006));
    frame->LayoutViews(wxRect(0, 0, 601, 301));
    // Bars sit at the bottom of the client area: the odd height 301 makes them 41 tall from y =
    // 260, and the total width is 600 of 601, the left bar 200 and the main bar the rest.
    EXPECT_EQ(left->GetRect(), wxRect(0, 260, 200, 41));
    EXPECT_EQ(main->GetRect(), wxRect(200, 260, 400, 41));
    frame->LayoutViews(wxRect(0, 0, 800, 600));
    EXPECT_EQ(left->GetRect(), wxRect(0, 560, 200, 40));
    // For 800 x 600 the bars are 40 tall from y = 560, and the main bar gets 800 - 200 = 600.
    EXPECT_EQ(main->GetRect(), wxRect(200, 560, 600, 40));
    // A few pixels: nothing breaks, the toolkit keeps sizes sane.
    frame->LayoutViews(wxRect(0, 0, 3, 5));
    frame->SetClientSize(5, 3);
    // Flushing handles the size events; the check is that nothing fails on these tiny sizes.
    guitest::Flush();
}
