#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "channelcorrections.h"
#include "fileresult.h"

// Corrections.ini: the calibration certificate points of the channels, kept
// in the working folder by Tarvik and read by the archive reader and by
// `klv7306 monitor|archive --corrections`. Plain UTF-8 text of our own,
// one section per corrected channel and one line per point,
// reading=correction in °C:
//
//   ; comment
//   [Channel3]
//   -20=0.15
//   0=0.08
//   40=-0.05
//
// Numbers take a decimal point or a decimal comma. A channel left out is
// not corrected. An unknown section, a line that is no point, a number that
// is no number, and two points at one reading of a channel are refused with
// the line they stand on.
namespace corrections_file {

inline constexpr const char* kCorrectionsFile = "Corrections.ini";
// Far above any certificate; the reader refuses bigger files.
inline constexpr std::size_t kMaxFileBytes = 64 * 1024;

// The file's text, and back; Parse sets *error to "line N: reason".
std::string Format(const ChannelCorrections& corrections);
std::optional<ChannelCorrections> Parse(std::string_view text, std::string* error);

// Reads path into corrections. A file that is not there gives none when
// missingIsEmpty (Tarvik's start), else a failure (a file named on the
// command line). Failures name the file and, for a mistake, its line.
FileResult Read(const std::string& path, bool missingIsEmpty, ChannelCorrections& corrections);

}  // namespace corrections_file
