// Pictures of the main window and the dialogs, written to the test output folder for a person
// to look at.
#include "frame/oxalune_frm.h"
#include "gui_test_util.h"

#include <gtest/gtest.h>

TEST(Screens, MainWindowWithoutSession) {
    auto* frame = new OxaluneFrm(nullptr, 1, "Oxalune");
    frame->Show();
    EXPECT_TRUE(guitest::Snapshot(frame, "main_no_session"));
    frame->Destroy();
    guitest::Flush();
}

TEST(Screens, MainWindowBarsInFileSession) {
    auto* frame = new OxaluneFrm(nullptr, 1, "Oxalune");
    frame->SetSessionState(0, kFileSession);
    frame->Show();
    EXPECT_TRUE(guitest::Snapshot(frame, "main_file_session_bars"));
    frame->Destroy();
    guitest::Flush();
}
