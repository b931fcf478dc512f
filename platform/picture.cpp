#include "platform/picture.h"

#include "platform/bitmap_decoder.h"
#include "platform/paths.h"
#include "platform/wmf/metafile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Reads a whole regular file of at most kMaxPictureFileBytes. Opened without
// blocking and checked with fstat, so a directory, a FIFO or a device dropped
// into the picture directory is refused instead of read or waited on.
std::optional<QByteArray> ReadPictureBytes(const std::string& hostPath) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<QByteArray> result;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxPictureFileBytes) {
    QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    bytes.truncate(got);  // a file that shrank while being read is read as it now is
    result = std::move(bytes);
  }
  ::close(fd);
  return result;
}

}  // namespace

QImage DecodePicture(const QByteArray& data, double dpi) {
  if (data.size() > kMaxPictureFileBytes) return {};
  if (LooksLikeBitmap(data)) return DecodeBitmap(data);
  if (LooksLikeMetafile(data)) return PlayMetafile(data, dpi);
  return {};
}

QImage LoadPictureFile(std::string_view winPath, double dpi) {
  const std::optional<std::string> hostPath = HostPath(winPath);
  if (!hostPath) return {};
  const std::optional<QByteArray> bytes = ReadPictureBytes(*hostPath);
  return bytes ? DecodePicture(*bytes, dpi) : QImage();
}

}  // namespace platform
