// Times the metafile player: a generated metafile of 5,000 mixed records at
// 1920x1080 (written out, so libwmf can draw the same file), and any
// metafiles named on the command line; then 5,000 to 100,000 mixed records
// drawn in bands and in one band, to show what the bands cost in processor
// time beyond one band's.
//
//   wmf_bench OUT.wmf [RUNS] [FILE.wmf...]
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>

#include "platform/wmf/metafile.h"
#include "tests/support/mixed_metafile.h"

namespace {

// With `png`, the picture is also encoded as wmf2gd's output is, to compare
// like with like.
struct Timing {
  double wallMs;  // median
  double cpuMs;   // mean processor time over all threads
};

Timing Measure(const QByteArray& data, int runs, QSize& size, bool png = false,
               int maxBands = platform::wmf::kMaxBands) {
  std::vector<double> times;
  const std::clock_t cpuStart = std::clock();
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::optional<platform::wmf::Metafile> metafile = platform::wmf::Metafile::Read(data);
    if (!metafile) return {0, 0};
    platform::wmf::WorkBudget budget(metafile->workUnits());
    const QImage image = metafile->play(96, budget, Qt::transparent, {}, maxBands);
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
  const QByteArray mixed = mural::test::MixedMetafile(5000);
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

  // The larger files take seconds in one band: fewer runs.
  std::printf("\n%-8s %-28s %-28s %s\n", "records", "bands: wall, processor", "one band: wall, processor",
              "processor, bands / one");
  for (int records : {5000, 10000, 50000, 100000}) {
    const QByteArray data = mural::test::MixedMetafile(records);
    const int n = records > 10000 ? std::max(3, runs / 4) : runs;
    const Timing bands = Measure(data, n, size);
    const Timing one = Measure(data, n, size, false, 1);
    if (size.isEmpty()) {
      std::printf("%-8d refused (more work than a picture may cost)\n", records);
      continue;
    }
    std::printf("%-8d %8.1f ms, %8.1f ms     %8.1f ms, %8.1f ms     %.2fx\n", records, bands.wallMs, bands.cpuMs,
                one.wallMs, one.cpuMs, bands.cpuMs / one.cpuMs);
  }
  return 0;
}
