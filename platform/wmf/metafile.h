// Windows metafiles (".wmf"), with or without the placeable header, played
// onto a QPainter.
#pragma once

#include <QByteArray>
#include <QImage>

namespace platform {

// True when the data starts like a Windows metafile (placeable key, or a
// standard header of the memory or disk kind).
bool LooksLikeMetafile(const QByteArray& data);

// Plays a metafile into an image of the picture's own size (see the player
// for how that size is found; `dpi` converts physical sizes to pixels). Where
// the metafile draws nothing the image is transparent. Returns a null image
// when the data cannot be loaded.
QImage PlayMetafile(const QByteArray& data, double dpi);

}  // namespace platform
