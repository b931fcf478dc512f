// Conversions between the program's values and Qt's, for the toolkit's own
// code only.
#pragma once

#include "platform/display/screen.h"
#include "platform/forms/control.h"

#include <QBitmap>
#include <QColor>
#include <QCursor>
#include <QString>
#include <Qt>

#include <cmath>
#include <string>

namespace forms {

inline QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
inline std::string FromQString(const QString& s) { return s.toUtf8().toStdString(); }

inline QColor ToQColor(Color c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline Color FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// No pointer at all, from an empty bitmap: the toolkit's blank shape would
// first be looked for in every cursor theme, reading their index files.
inline QCursor InvisibleCursor() {
  QBitmap empty(16, 16);
  empty.fill(Qt::color0);
  return QCursor(empty, empty);
}

inline int ShiftOf(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? kShift : 0) | (m & Qt::ControlModifier ? kCtrl : 0) |
         (m & Qt::AltModifier ? kAlt : 0);
}

inline int ButtonsOf(Qt::MouseButtons b) {
  return (b & Qt::LeftButton ? kLeftButton : 0) | (b & Qt::RightButton ? kRightButton : 0) |
         (b & Qt::MiddleButton ? kMiddleButton : 0);
}

inline int TwipsToPixels(double twips) {
  return static_cast<int>(std::lround(twips / platform::TwipsPerPixel()));
}
inline int PixelsToTwips(double pixels) {
  return static_cast<int>(std::lround(pixels * platform::TwipsPerPixel()));
}

}  // namespace forms
