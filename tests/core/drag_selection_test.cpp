#include "frame/drag_selection.h"
#include "recording/sample_store.h"

#include <gtest/gtest.h>

using frame::DragSelection;

TEST(DragSelection, ReleaseGivesTheOrderedRangeOnlyAfterAMove) {
    DragSelection drag;
    drag.Begin(40);
    EXPECT_FALSE(drag.MoveTo(40)); // no rectangle while both ends are on one sample
    EXPECT_TRUE(drag.MoveTo(25));
    const auto range = drag.Finish(20);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->start, 20);
    EXPECT_EQ(range->length, 20);
    EXPECT_FALSE(drag.Active());

    // A click without a move edits nothing, and resets as well.
    drag.Begin(7);
    EXPECT_FALSE(drag.Finish(7));
    EXPECT_EQ(drag.Start(), -1);
    EXPECT_EQ(drag.End(), -1);

    // Moved away and released back on the start sample: an empty range edits nothing.
    drag.Begin(7);
    drag.MoveTo(9);
    EXPECT_FALSE(drag.Finish(7));
    // Without a press nothing happens.
    EXPECT_FALSE(drag.MoveTo(3));
    EXPECT_FALSE(drag.Finish(3));
}

// The overlay's prediction (remove or add) must match what the store's edit then does.
TEST(DragSelection, OverlapPredictionMatchesTheStoresEdit) {
    const struct {
        int start;
        int length;
        bool overlaps;
    } cases[] = {
        {0, 5, false},  // before the segment, not touching its start
        {5, 5, false},  // ends where the segment starts: touching is not overlapping
        {5, 6, true},   // reaches into it
        {12, 2, true},  // inside
        {19, 5, true},  // starts on its last sample
        {20, 5, false}, // starts right after it
        {5, 30, true},  // covers it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        CSampleStore store;
        for (int i = 0; i < 100; ++i)
            store.AppendSample(70, 97);
        store.SetExcludedSegments({{10, 10}});
        EXPECT_EQ(frame::RangeOverlapsSegments(store.GetExcludedSegments(), c.start, c.length),
                  c.overlaps);
        store.EditExcludedSegment(c.start, c.length);
        long long excluded = 0;
        for (const auto& [s, n] : store.GetExcludedSegments())
            excluded += n;
        if (c.overlaps)
            EXPECT_LT(excluded, 10 + c.length); // removal: never grows by the whole range
        else
            EXPECT_EQ(excluded, 10 + c.length);
    }
}
