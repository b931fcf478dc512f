// A generated metafile of mixed records at 1920x1080, for the benchmarks and
// the work budget's test: shapes of a few percent of the picture each, in
// changing pens and brushes, with some text and one bitmap. The same count
// gives the same file.
#pragma once

#include <QByteArray>
#include <random>

#include "tests/support/wmf_writer.h"

namespace mural::test {

// About `count` records.
inline QByteArray MixedMetafile(int count) {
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
  while (records < count) {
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

}  // namespace mural::test
