// The floor for any Qt program: shows one bitmap in the middle of a black,
// frameless window over the whole primary screen, and ends on a key press.
//   saver_floor FILE.bmp
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

class Floor : public QWidget {
 public:
  explicit Floor(QImage image)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::X11BypassWindowManagerHint),
        image_(std::move(image)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.drawImage((width() - image_.width()) / 2, (height() - image_.height()) / 2, image_);
  }
  void keyPressEvent(QKeyEvent*) override { QApplication::quit(); }

 private:
  QImage image_;
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  Floor floor(QImage(QString::fromLocal8Bit(argv[1])));
  floor.setGeometry(QGuiApplication::primaryScreen()->geometry());
  floor.show();
  return app.exec();
}
