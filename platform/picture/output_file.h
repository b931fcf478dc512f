// Where a converted picture is written, so that no run destroys a file: a
// regular file is written beside itself and put in place only when whole,
// while standard output ("-"), a character device or a pipe is written
// straight through, and nothing is ever removed that was not made here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_file.h"

namespace platform {

class OutputFile {
 public:
  // Opens the place to write `hostPath` ("-": standard output). A symlink
  // is followed: its target is replaced, the link stays. The output is
  // refused when it is the file `input` names, a folder, a block device,
  // or a regular file its user may not write. nullopt then, with `error`
  // set to the reason.
  static std::optional<OutputFile> Open(const std::string& hostPath, const std::optional<FileIdentity>& input,
                                        std::string& error);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  // An output not committed leaves what was there before: the file written
  // beside it is removed (a run killed outright leaves none either, where
  // the file system makes it without a name).
  ~OutputFile();

  // Adds bytes to the output; false once a write has failed.
  bool write(const void* data, std::size_t bytes);
  // Ends the output: the last bytes written, and the new file put in place
  // of the old one. Empty on success, else the reason.
  std::optional<std::string> commit();
  // Whether a write has failed, and why.
  bool failed() const { return error_ != 0; }
  std::string reason() const;

 private:
  OutputFile(int fd, std::string target, std::string temp, bool anonymous)
      : fd_(fd), target_(std::move(target)), temp_(std::move(temp)), anonymous_(anonymous) {}
  bool flush();
  bool straightThrough() const { return target_.empty(); }

  int fd_ = -1;
  std::string target_;  // the file put in place at the end; empty when written straight through
  std::string temp_;    // the named file written meanwhile, when the file system gives no unnamed one
  bool anonymous_ = false;
  bool committed_ = false;
  int error_ = 0;
  std::vector<char> buffer_;
};

}  // namespace platform
