// Writing PNG files: what is read back is the picture written, pixel for
// pixel, whether it is compressed whole or in parts at once, with its alpha
// channel or made opaque; a write that fails fails the whole.
#include <string>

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
  for (const Case& c : {Case{"whole", {40, 30}, true}, Case{"in parts", {1000, 700}, true},
                        Case{"in parts, opaque", {1000, 700}, false},
                        Case{"a part a row", {40000, 3}, true}}) {
    SCOPED_TRACE(c.name);
    const QImage written = Picture(c.size);
    std::string file;
    ASSERT_TRUE(platform::WritePng(written, c.alpha, [&](const void* data, std::size_t bytes) {
      file.append(static_cast<const char*>(data), bytes);
      return true;
    }));
    const QImage read = QImage::fromData(QByteArray::fromStdString(file), "PNG");
    ASSERT_EQ(read.size(), c.size);
    EXPECT_EQ(read.hasAlphaChannel(), c.alpha);
    const QImage::Format format = c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    EXPECT_TRUE(read.convertToFormat(format) == written.convertToFormat(format));
  }
}

TEST(PngFile, AFailedWriteFailsTheWhole) {
  for (const std::size_t failAt : {std::size_t(0), std::size_t(40), std::size_t(5000)}) {
    std::size_t written = 0;
    EXPECT_FALSE(platform::WritePng(Picture({1000, 700}), true, [&](const void*, std::size_t bytes) {
      written += bytes;
      return written <= failAt;
    })) << failAt;
  }
}

}  // namespace
