// Windows metafiles (".wmf"), with or without the placeable header, played
// onto a QPainter.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include <optional>
#include <stop_token>
#include <utility>

#include "platform/wmf/budget.h"
#include "platform/wmf/header.h"
#include "platform/wmf/player.h"
#include "platform/wmf/sizing.h"

namespace platform {

namespace wmf {
// The most horizontal bands one picture is drawn in at once, each on a thread.
inline constexpr int kMaxBands = 8;
}  // namespace wmf

// True when the data starts like a Windows metafile (placeable key, or a
// standard header of the memory or disk kind).
bool LooksLikeMetafile(const QByteArray& data);

// Plays a metafile into an image of the picture's own size (see the player
// for how that size is found; `dpi` converts physical sizes to pixels), or of
// `size` when one is given. A metafile is drawn onto a device with a
// background, so the image starts filled with `background` and every raster
// operation sees it; with a transparent background the image stays
// transparent where the metafile draws nothing. Returns a null image when the
// data cannot be loaded: malformed, more work than any real picture needs,
// or `stop` requested meanwhile.
QImage PlayMetafile(const QByteArray& data, double dpi, const QColor& background = Qt::transparent,
                    QSize size = {}, std::stop_token stop = {});
// The same within a work budget of the caller's (see wmf::Metafile::play).
QImage PlayMetafile(const QByteArray& data, double dpi, wmf::WorkBudget& budget,
                    const QColor& background = Qt::transparent, QSize size = {},
                    int maxBands = wmf::kMaxBands);

namespace wmf {

// A metafile read once: its header and what its records hold, found
// without playing them; and the frame its picture shows, found when first
// asked for at a resolution. What every question about one metafile (does
// it need fonts, how large is it, what may it cost) and its playing share.
// One value is used by one thread at a time.
class Metafile {
 public:
  // Empty when the data is not a metafile. The data is shared, not copied.
  static std::optional<Metafile> Read(const QByteArray& data);

  // True when the metafile starts with a placeable header, which gives
  // its picture's size; a metafile without says only its own units.
  bool placeable() const { return header_.placeable.has_value(); }
  // True when the records draw text (and so need fonts).
  bool hasText() const { return survey_.text; }
  // The work the picture may cost (see WorkBudget::ForRecords).
  uint64_t workUnits() const { return WorkBudget::ForRecords(survey_.recordBytes); }
  // The picture's own size in pixels at `dpi`; empty when it cannot be
  // sized within its work. Finding it may mean playing the records once;
  // play() at the same resolution does not do so again.
  QSize size(double dpi) const;
  // Draws the picture as PlayMetafile above does, within `budget`, in at
  // most `maxBands` bands at once (the benchmark compares one band with
  // several).
  QImage play(double dpi, WorkBudget& budget, const QColor& background = Qt::transparent, QSize size = {},
              int maxBands = kMaxBands) const;

 private:
  Metafile(const QByteArray& data, const MetafileHeader& header, const Player::Survey& survey)
      : data_(data), header_(header), survey_(survey) {}
  ByteView view() const;
  // The frame at `dpi`, found once for the resolution last asked about.
  const std::optional<Frame>& frame(double dpi, WorkBudget& budget) const;

  QByteArray data_;
  MetafileHeader header_;
  Player::Survey survey_;
  mutable std::optional<std::pair<double, std::optional<Frame>>> frame_;
};

}  // namespace wmf

}  // namespace platform
