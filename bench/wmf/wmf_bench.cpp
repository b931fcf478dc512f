// Times the metafile player: a generated metafile of 5,000 mixed records at
// 1920x1080 (written out, so libwmf can draw the same file), and any
// metafiles named on the command line.
//
//   wmf_bench OUT.wmf [RUNS] [FILE.wmf...]
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <random>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>

#include "platform/wmf/metafile.h"
#include "tests/support/wmf_writer.h"

using mural::test::WmfWriter;

namespace {

// Shapes of a few percent of the picture each, in changing pens and
// brushes, with some text and one bitmap.
QByteArray MixedMetafile() {
  WmfWriter w;
  w.setMapMode(8).setWindowOrg(0, 0).setWindowExt(1920, 1080);
  w.createFont(-28, "DejaVu Sans", 700).selectObject(0);  // slot 0 stays the font
  w.setBkMode(1);
  std::mt19937 rng(6);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto colour = [&] { return WmfWriter::Rgb(pick(0, 255), pick(0, 255), pick(0, 255)); };
  int records = 4;
  // Pen and brush in slots 1 and 2, replaced now and then.
  w.createPen(0, 2, colour()).selectObject(1).createBrush(0, colour()).selectObject(2);
  records += 4;
  w.stretchDib(0x00CC0020, 1500, 700, 320, 240,
               WmfWriter::SolidDib(64, 48, WmfWriter::Rgb(40, 90, 200)), 64, 48);
  ++records;
  while (records < 5000) {
    const int x = pick(0, 1700), y = pick(0, 900);
    const int wd = pick(80, 300), ht = pick(60, 200);  // 0.2% to 3% of the picture
    switch (pick(0, 9)) {
      case 0: w.rectangle(x, y, x + wd, y + ht); break;
      case 1: w.ellipse(x, y, x + wd, y + ht); break;
      case 2: w.roundRect(x, y, x + wd, y + ht, 30, 30); break;
      case 3: w.polygon({{x, y}, {x + wd, y + ht / 3}, {x + wd / 2, y + ht}, {x, y + ht * 2 / 3}}); break;
      case 4: w.pie(x, y, x + wd, y + ht, x + wd, y, x, y); break;
      case 5: w.polyline({{x, y}, {x + wd / 3, y + ht}, {x + wd * 2 / 3, y}, {x + wd, y + ht}}); break;
      case 6: w.moveTo(x, y).lineTo(x + wd, y + ht); ++records; break;
      case 7: w.setTextColor(colour()).textOut(x, y, "Mural"); ++records; break;
      case 8:
        w.deleteObject(1).createPen(pick(0, 2), pick(1, 5), colour()).selectObject(1);
        records += 2;
        break;
      default:
        w.deleteObject(2).createBrush(pick(0, 2), colour(), pick(0, 5)).selectObject(2);
        records += 2;
        break;
    }
    ++records;
  }
  return w.eof().bytes();
}

// With `png`, the picture is also encoded as wmf2gd's output is, to compare
// like with like.
struct Timing {
  double wallMs;  // median
  double cpuMs;   // mean processor time over all threads
};

Timing Measure(const QByteArray& data, int runs, QSize& size, bool png = false) {
  std::vector<double> times;
  const std::clock_t cpuStart = std::clock();
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const QImage image = platform::PlayMetafile(data, 96);
    if (png) {
      QBuffer buffer;
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
    }
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    size = image.size();
  }
  const double cpu = double(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC / runs;
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], cpu};
}

void Report(const char* label, QSize size, Timing t, int runs) {
  std::printf("mural  %-28s %5dx%-5d %8.2f ms (median of %d; %.1f ms processor time)\n", label,
              size.width(), size.height(), t.wallMs, runs, t.cpuMs);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: wmf_bench OUT.wmf [RUNS] [FILE.wmf...]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
  const QByteArray mixed = MixedMetafile();
  QFile out(argv[1]);
  if (!out.open(QIODevice::WriteOnly) || out.write(mixed) != mixed.size()) return 1;
  out.close();
  platform::PlayMetafile(mixed, 96);  // fonts and caches warm
  QSize size;
  Timing t = Measure(mixed, runs, size);
  Report("5000 mixed records", size, t, runs);
  t = Measure(mixed, runs, size, true);
  Report("5000 mixed records + PNG", size, t, runs);
  for (int i = 3; i < argc; ++i) {
    QFile f(argv[i]);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray data = f.readAll();
    Report(QString::fromLocal8Bit(argv[i]).section('/', -1).toLocal8Bit().constData(), size,
           Measure(data, runs, size), runs);
  }
  return 0;
}
