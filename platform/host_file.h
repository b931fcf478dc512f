// Reading a whole file from the host, for files anyone may have dropped into
// a picture or sound directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The bytes of a regular file of at most `maxBytes`. nullopt when it is
// missing, unreadable, larger, or not a regular file: it is opened without
// blocking and checked first, so a directory, a FIFO or a device is refused
// instead of read or waited on. Only the size seen when opened is read.
std::optional<std::string> ReadRegularFile(const std::string& hostPath, uint64_t maxBytes);

}  // namespace platform
