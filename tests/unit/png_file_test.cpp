// Writing PNG files: what is read back is the picture written, pixel for
// pixel, whether it is compressed whole or in parts at once, with its alpha
// channel or made opaque; a file that cannot be written is one line.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/picture/png_file.h"

namespace {

// Colours that change along every row and column; every third row partly
// transparent.
QImage Picture(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      image.setPixelColor(x, y, QColor(x * 7 % 256, y * 3 % 256, (x + y) % 256, y % 3 == 0 ? x % 256 : 255));
    }
  }
  return image;
}

TEST(PngFile, ReadsBackAsWritten) {
  struct Case {
    const char* name;
    QSize size;
    bool alpha;
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("out.png").toStdString();
  for (const Case& c : {Case{"whole", {40, 30}, true}, Case{"in parts", {1000, 700}, true},
                        Case{"in parts, opaque", {1000, 700}, false},
                        Case{"a part a row", {40000, 3}, true}}) {
    SCOPED_TRACE(c.name);
    const QImage written = Picture(c.size);
    ASSERT_EQ(platform::WritePng(written, c.alpha, path), std::nullopt);
    const QImage read(QString::fromStdString(path));
    ASSERT_EQ(read.size(), c.size);
    EXPECT_EQ(read.hasAlphaChannel(), c.alpha);
    const QImage::Format format = c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    EXPECT_TRUE(read.convertToFormat(format) == written.convertToFormat(format));
  }
}

TEST(PngFile, AFileThatCannotBeWrittenIsOneLine) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("no/such/dir/out.png").toStdString();
  const std::optional<std::string> error = platform::WritePng(Picture({4, 4}), false, path);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind(path, 0), 0u) << *error;
  EXPECT_EQ(error->find('\n'), std::string::npos);
}

}  // namespace
