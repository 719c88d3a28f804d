#pragma once

// The capture journal's format: its bytes (journalcodec.h) and reading them
// back into a store (journalreplayer.h).
#include "journalcodec.h"
#include "journalreplayer.h"
