#pragma once

#include <string>
#include <utility>
#include <vector>

#include "channelcorrections.h"

// The calibration corrections a command is given: --corrections FILE (a
// Corrections.ini) and --correction CH:… entries, which count over the file
// for their channel; the last entry for a channel counts.
struct CorrectionOptions {
    std::string file;                                                 // empty: none
    std::vector<std::pair<int, std::vector<CorrectionPoint>>> given;  // channel index, points
    ChannelCorrections corrections;                                   // composed
};

// One --correction value: "CH:OFFSET" (a constant offset) or
// "CH:R1=C1,R2=C2,…" (certificate points, reading=correction in °C), CH
// 1..10; the points may be parted by ';' instead, which numbers with a
// decimal comma need ("3:-20=0,15;0=0,08"). Numbers as everywhere
// (ParseDecimalNumber). Throws cli::UsageError naming option and the reason.
void ParseCorrection(const std::string& option, const std::string& text,
                     CorrectionOptions& options);

// Reads the file, if any, and lays the entries over it into
// options.corrections. Throws cli::UsageError naming the file and its line.
void ComposeCorrections(CorrectionOptions& options);
