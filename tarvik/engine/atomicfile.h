#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "fileresult.h"

// Makes size bytes of data the whole content of path, or changes nothing:
// the bytes go to a temporary file in the same folder, pushed to the disk,
// which is then renamed over the target, and the folder is pushed too; so a
// failed write never destroys an existing file, and once this returns the
// new file survives a power cut. A symlink is followed and its target
// replaced; the new file keeps the old one's permission bits.
//
// Failures: a target that cannot be replaced (not a regular file, or the
// rename over it refused) gives "Ошибка при обращении к файлу. Возможно он
// используется другими приложениями"; any other failure (a read-only file,
// a folder that refuses new files, a full disk) gives "PATH: " and the
// system's text. The temporary file is removed on every failure.
FileResult ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size);
// The same with the content written by fill into the temporary file's
// descriptor, for content made as it is written; fill returns 0 or an errno.
FileResult ReplaceFileAtomically(const std::string& path, const std::function<int(int fd)>& fill);
