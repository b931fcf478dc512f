// Record function numbers and the GDI constants the records carry. The low
// byte of a function number names the call, the high byte is its usual
// parameter count, so the numbers are matched whole.
#pragma once

#include <cstdint>

namespace platform::wmf {

enum Function : uint16_t {
  kEof = 0x0000,
  kRealizePalette = 0x0035,
  kSetPalEntries = 0x0037,
  kSaveDc = 0x001E,
  kCreatePalette = 0x00F7,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetRop2 = 0x0104,
  kSetRelAbs = 0x0105,
  kSetPolyFillMode = 0x0106,
  kSetStretchBltMode = 0x0107,
  kSetTextCharExtra = 0x0108,
  kRestoreDc = 0x0127,
  kInvertRegion = 0x012A,
  kPaintRegion = 0x012B,
  kSelectClipRegion = 0x012C,
  kSelectObject = 0x012D,
  kSetTextAlign = 0x012E,
  kResizePalette = 0x0139,
  kDibCreatePatternBrush = 0x0142,
  kSetLayout = 0x0149,
  kDeleteObject = 0x01F0,
  kCreatePatternBrush = 0x01F9,
  kSetBkColor = 0x0201,
  kSetTextColor = 0x0209,
  kSetTextJustification = 0x020A,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kSetViewportOrg = 0x020D,
  kSetViewportExt = 0x020E,
  kOffsetWindowOrg = 0x020F,
  kOffsetViewportOrg = 0x0211,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kOffsetClipRgn = 0x0220,
  kFillRegion = 0x0228,
  kSetMapperFlags = 0x0231,
  kSelectPalette = 0x0234,
  kCreatePenIndirect = 0x02FA,
  kCreateFontIndirect = 0x02FB,
  kCreateBrushIndirect = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kScaleWindowExt = 0x0410,
  kScaleViewportExt = 0x0412,
  kExcludeClipRect = 0x0415,
  kIntersectClipRect = 0x0416,
  kEllipse = 0x0418,
  kFloodFill = 0x0419,
  kRectangle = 0x041B,
  kSetPixel = 0x041F,
  kFrameRegion = 0x0429,
  kAnimatePalette = 0x0436,
  kTextOut = 0x0521,
  kPolyPolygon = 0x0538,
  kExtFloodFill = 0x0548,
  kRoundRect = 0x061C,
  kPatBlt = 0x061D,
  kEscape = 0x0626,
  kCreateRegion = 0x06FF,
  kArc = 0x0817,
  kPie = 0x081A,
  kChord = 0x0830,
  kBitBlt = 0x0922,
  kDibBitBlt = 0x0940,
  kExtTextOut = 0x0A32,
  kStretchBlt = 0x0B23,
  kDibStretchBlt = 0x0B41,
  kSetDibToDev = 0x0D33,
  kStretchDib = 0x0F43,
};

// Mapping modes.
enum MapMode : int {
  kMmText = 1,
  kMmLoMetric = 2,
  kMmHiMetric = 3,
  kMmLoEnglish = 4,
  kMmHiEnglish = 5,
  kMmTwips = 6,
  kMmIsotropic = 7,
  kMmAnisotropic = 8,
};

// Raster operations of the bitmap records (ternary codes with their
// low-word encodings).
enum RasterOp : uint32_t {
  kSrcCopy = 0x00CC0020,
  kSrcPaint = 0x00EE0086,
  kSrcAnd = 0x008800C6,
  kSrcInvert = 0x00660046,
  kSrcErase = 0x00440328,
  kNotSrcCopy = 0x00330008,
  kNotSrcErase = 0x001100A6,
  kMergeCopy = 0x00C000CA,
  kMergePaint = 0x00BB0226,
  kPatCopy = 0x00F00021,
  kPatPaint = 0x00FB0A09,
  kPatInvert = 0x005A0049,
  kDstInvert = 0x00550009,
  kBlackness = 0x00000042,
  kWhiteness = 0x00FF0062,
};

// Text alignment flags.
inline constexpr int kTaUpdateCp = 0x0001;
inline constexpr int kTaHorizontalMask = 0x0006;
inline constexpr int kTaRight = 0x0002;
inline constexpr int kTaCenter = 0x0006;
inline constexpr int kTaVerticalMask = 0x0018;
inline constexpr int kTaBottom = 0x0008;
inline constexpr int kTaBaseline = 0x0018;

// ExtTextOut options.
inline constexpr int kEtoOpaque = 0x0002;
inline constexpr int kEtoClipped = 0x0004;

// Background modes.
inline constexpr int kTransparent = 1;
inline constexpr int kOpaque = 2;

// Polygon fill modes.
inline constexpr int kAlternate = 1;
inline constexpr int kWinding = 2;

// Pen styles: the kind in the low bits, then the end cap and the join
// (round for both when the bits are clear).
inline constexpr int kPsKindMask = 0x000F;
inline constexpr int kPsDash = 1;
inline constexpr int kPsDashDotDot = 4;
inline constexpr int kPsNull = 5;
inline constexpr int kPsInsideFrame = 6;
inline constexpr int kPsEndCapMask = 0x0F00;
inline constexpr int kPsEndCapSquare = 0x0100;
inline constexpr int kPsEndCapFlat = 0x0200;
inline constexpr int kPsJoinMask = 0xF000;
inline constexpr int kPsJoinBevel = 0x1000;
inline constexpr int kPsJoinMiter = 0x2000;

// Brush styles.
inline constexpr int kBsSolid = 0;
inline constexpr int kBsNull = 1;
inline constexpr int kBsHatched = 2;
inline constexpr int kBsPattern = 3;
inline constexpr int kBsDibPattern = 5;
inline constexpr int kBsDibPatternPt = 6;

// Hatch styles, from horizontal lines to diagonal crosses.
inline constexpr int kHsHorizontal = 0;
inline constexpr int kHsDiagCross = 5;

// The pen's mixes with what lies under it (SetROP2).
enum Rop2 : int {
  kR2Black = 1,
  kR2NotMergePen = 2,
  kR2MaskNotPen = 3,
  kR2NotCopyPen = 4,
  kR2MaskPenNot = 5,
  kR2Not = 6,
  kR2XorPen = 7,
  kR2NotMaskPen = 8,
  kR2MaskPen = 9,
  kR2NotXorPen = 10,
  kR2Nop = 11,
  kR2MergeNotPen = 12,
  kR2CopyPen = 13,
  kR2MergePenNot = 14,
  kR2MergePen = 15,
  kR2White = 16,
};

}  // namespace platform::wmf
