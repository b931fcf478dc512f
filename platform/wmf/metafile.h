// Windows metafiles (".wmf"), with or without the placeable header, played
// onto a QPainter.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include <stop_token>

#include "platform/wmf/budget.h"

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
// The same within a work budget of the caller's, drawn in at most
// `maxBands` bands at once (the benchmark compares one band with several).
QImage PlayMetafile(const QByteArray& data, double dpi, wmf::WorkBudget& budget,
                    const QColor& background = Qt::transparent, QSize size = {},
                    int maxBands = wmf::kMaxBands);

// The work the metafile may cost (see wmf::WorkBudget::ForRecords): what
// the overload without a budget gives it.
uint64_t MetafileWorkUnits(const QByteArray& data);

// True when the metafile draws text (and so needs fonts).
bool MetafileHasText(const QByteArray& data);

// The picture's own size in pixels at `dpi`; empty when it cannot be sized.
QSize MetafileSize(const QByteArray& data, double dpi);

}  // namespace platform
