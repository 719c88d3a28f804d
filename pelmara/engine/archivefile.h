#pragma once

#include <string>

#include "archivedecoder.h"
#include "fileresult.h"

// The archive reader's output file, all single-byte text for a spreadsheet:
// the Windows-1251 header, then the lines as the decoder made them. Every
// line is appended in an open/append/close of its own, so the lines written
// survive whatever happens later. Failures carry the system's text.
class ArchiveFile {
public:
    // The header bytes of the model's file: 99 for КЛВ 7306, 81 for КЛВ 7306-8.
    static std::string Header(ArchiveDevice device);

    // Creates path, or empties it, and writes the header.
    static FileResult Create(const std::string& path, ArchiveDevice device);

    // Appends one line to the file; never creates it. A write that fails
    // part-way is taken back: the file holds the whole line or none of it.
    static FileResult AppendLine(const std::string& path, const std::string& line);

    // Whether Create could write path later, without changing anything now:
    // an existing file must open for appending, a new one needs a writable folder.
    static FileResult CanWrite(const std::string& path);
};
