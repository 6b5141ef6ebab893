// The one way stored firmware files (images and the records beside them) are read, so that
// neither can be made to wait or to follow a link put in their place.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace qorvex {

// Up to `limit` bytes from the start of the regular file at `path`, fewer only when the
// file holds fewer; all of it comes through the one descriptor opened here. Opening
// follows no symbolic link in the last component and never waits (a named pipe is
// refused). Nothing when the file cannot be opened or read or is no regular file.
std::optional<std::string> read_regular_file_start(const std::filesystem::path& path, std::size_t limit);

}  // namespace qorvex
