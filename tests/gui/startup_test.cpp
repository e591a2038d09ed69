#include "frame/oxalune_frm.h"
#include "gui_test_util.h"

#include <gtest/gtest.h>

TEST(Frame, HasWindowIdOneAndGreyBackground) {
    auto* frame = new OxaluneFrm(nullptr, 1, "Oxalune");
    EXPECT_EQ(frame->GetId(), 1);
    EXPECT_EQ(frame->GetBackgroundColour(), wxColour(160, 160, 160));
    frame->Destroy();
    guitest::Flush();
}
