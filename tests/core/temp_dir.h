#pragma once

// The helpers live in tests/support, shared with the GUI tests.
#include "../support/temp_dir.h"
