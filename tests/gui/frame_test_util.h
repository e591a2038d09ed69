#pragma once

// The main frame as the frame tests start from.

#include "frame/oxalune_frm.h"

namespace guitest {

/// A main frame with an 800 x 600 client area and its views laid out (not shown).
inline OxaluneFrm* NewLaidOutFrame() {
    auto* frame = new OxaluneFrm(nullptr, 1, "Oxalune");
    frame->SetClientSize(800, 600);
    frame->LayoutViews(frame->GetClientRect());
    return frame;
}

} // namespace guitest
