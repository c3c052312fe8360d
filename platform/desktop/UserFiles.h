// Small files of the user's own (settings, desktop registration): bounded
// reads, folders made as needed, and writes that never leave half a file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>

#include "platform/graphics/Types.h"

// $HOME, else the password database's home folder, else "/".
CString HomeFolder();

// The whole file when it is a regular file of at most limit bytes; false when
// it is missing, unreadable, larger, or (without followLinks) a symbolic link.
bool ReadBoundedFile(const std::filesystem::path& path, std::size_t limit, CString& out, bool followLinks = true);

// Creates dir and its missing parents with the given mode.
bool MakeFolders(const std::filesystem::path& dir, mode_t mode);

// Writes content to a temporary file beside path, flushed to disk, and
// renames it over path; on failure path is left as it was.
bool WriteFileAtomically(const std::filesystem::path& path, const CString& content, mode_t mode);
