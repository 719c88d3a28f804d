#pragma once

// Makes sure descriptors 0, 1 and 2 are open, on /dev/null where they were
// closed. A program started with one of them closed (`1>&-`) would otherwise
// get it for the first file it opens, and its standard output or error would
// then be written into that file. Call it first thing in main, before
// anything opens a file. False when one could not be opened.
bool EnsureStandardDescriptors();
