// The loader's file handling and its choice of decoder by content.
#include "platform/picture/picture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QBuffer>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PictureLoader : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    setenv("MURAL_DRIVE_C", dir_.path().toUtf8().constData(), 1);
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(Host("pic.bmp"), "BMP"));
  }
  void TearDown() override { unsetenv("MURAL_DRIVE_C"); }
  QString Host(const char* name) const { return dir_.path() + "/" + name; }

  QTemporaryDir dir_;
};

TEST_F(PictureLoader, LoadsABitmapByItsWindowsPath) {
  const QImage image = platform::LoadPictureFile("C:\\pic.bmp", 96);
  ASSERT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(image.pixel(2, 1), qRgb(255, 0, 0));
}

TEST_F(PictureLoader, WhatIsNotAReadablePictureFileCannotBeLoaded) {
  ASSERT_EQ(mkdir(Host("folder.bmp").toUtf8().constData(), 0700), 0);
  // A FIFO nobody writes to would block a plain read forever.
  ASSERT_EQ(mkfifo(Host("pipe.bmp").toUtf8().constData(), 0600), 0);
  // A sparse file one byte over the cap: refused by its size, never read.
  const int fd = open(Host("huge.bmp").toUtf8().constData(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "BM", 2), 2);
  ASSERT_EQ(ftruncate(fd, platform::kMaxPictureFileBytes + 1), 0);
  close(fd);

  for (const char* path : {"C:\\missing.bmp", "C:\\folder.bmp", "C:\\pipe.bmp", "C:\\huge.bmp", "D:\\pic.bmp"})
    EXPECT_TRUE(platform::LoadPictureFile(path, 96).isNull()) << path;
}

TEST(DecodePicture, ChoosesTheDecoderByContent) {
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QByteArray bmp;
  {
    QBuffer buffer(&bmp);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "BMP"));
  }
  EXPECT_EQ(platform::DecodePicture(bmp, 96).size(), QSize(2, 2));

  // A PNG is a picture, but not one this program shows.
  QByteArray png;
  {
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
  }
  for (const QByteArray& data : {QByteArray(), QByteArray("hello"), png})
    EXPECT_TRUE(platform::DecodePicture(data, 96).isNull());
}

}  // namespace
