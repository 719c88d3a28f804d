#pragma once

// The texts of klv7306-sim, in one place.
namespace sim::texts {

inline constexpr const char* kProgram = "klv7306-sim";

inline constexpr const char* kUsage =
    "Usage: klv7306-sim [OPTION]...\n"
    "Stands in for a KLV 7306 thermometer on a pseudo-terminal: prints the device\n"
    "path as the first line of standard output, then answers current-values and\n"
    "archive read requests until killed or until a terminal or pipe on standard\n"
    "input reaches end of file.\n"
    "\n"
    "  --link PATH              make a symbolic link PATH to the device\n"
    "  --device 7306|7306-8     instrument model (default 7306)\n"
    "  --channels MASK          channels present, decimal or 0x hex (default 0x3FF)\n"
    "  --values FILE            readings, one reply a line: ten numbers, - for none\n"
    "  --archive FILE           archive, one record a line:\n"
    "                             7306:   t0 t1 t2 t3 t4 t5 channel value\n"
    "                             7306-8: t0 t1 t2 t3 t4 t5 v1 ... v8\n"
    "  --silent                 never answer\n"
    "  --bad-checksum-every K   every K-th reply has a wrong payload sum\n"
    "  --split-gap MS           write each reply in two parts MS ms apart\n"
    "  --delay MS               wait MS ms before each reply\n"
    "  --garbage-every K        junk bytes before every K-th reply\n"
    "  --hangup-after K         close the line after K replies\n"
    "  --pace-line              hold each reply back by the wire time of the request\n"
    "                           and the reply at the port's rate (10 bits a byte)\n"
    "  --verbose                log each request and reply on standard error\n"
    "  --help                   show this help\n"
    "  --version                show the version\n";

inline constexpr const char* kTryHelp = "Try 'klv7306-sim --help'.";
inline constexpr const char* kUnknownOption = "unknown option";
inline constexpr const char* kMissingValue = "needs a value";
inline constexpr const char* kBadDevice = "must be 7306 or 7306-8";
inline constexpr const char* kBadMask = "must be a channel mask from 0 to 0xFFFF";
inline constexpr const char* kBadCount = "must be a whole number from 0 to 1000000";

}  // namespace sim::texts
