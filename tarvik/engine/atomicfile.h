#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "fileresult.h"

// Makes size bytes of data the whole content of path, or changes nothing:
// the bytes go to a temporary file in the same folder, which is then renamed
// over the target, so a failed write never destroys an existing file. A symlink is followed and its
// target replaced; the new file keeps the old one's permission bits.
//
// Failures: a target that cannot be replaced (not a regular file, or the
// rename refused) gives "Ошибка при обращении к файлу. Возможно он
// используется другими приложениями"; any other failure (a read-only file,
// a folder that cannot be written, a full disk) gives the system's text.
FileResult ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size);
// The same with the content written by fill into the temporary file's
// descriptor, for content made as it is written; fill returns 0 or an errno.
FileResult ReplaceFileAtomically(const std::string& path, const std::function<int(int fd)>& fill);
