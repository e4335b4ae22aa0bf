#pragma once

// Helpers shared by the platform tests: the pixel formats and their pairs, pictures computed
// independently of the drawing code, a pixel-by-pixel comparison that names the first
// differences, and a check for an error's type and message.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Exceptions.h"
#include "qximageview/platform/graphics/Types.h"

namespace qx::test {

// Names for test cases and traces.
inline const char* FormatName(TPixelFormat f) {
  switch (f) {
    case pf1bit:
      return "pf1bit";
    case pf8bit:
      return "pf8bit";
    case pf24bit:
      return "pf24bit";
    case pf32bit:
      return "pf32bit";
    default:
      return "other";
  }
}

// The pixel formats a bitmap can have, shallowest first.
inline constexpr TPixelFormat kPixelFormats[] = {pf1bit, pf8bit, pf24bit, pf32bit};

// Whether a format holds any colour exactly; the others hold black, white and what their
// palette has.
constexpr bool HoldsAnyColour(TPixelFormat f) {
  return f == pf24bit || f == pf32bit;
}

// A source and a target format.
struct FormatPair {
  TPixelFormat from, to;
};

// Every ordered pair of the formats, a format with itself only when asked for.
inline std::vector<FormatPair> FormatPairs(bool withSame) {
  std::vector<FormatPair> pairs;
  for (TPixelFormat from : kPixelFormats) {
    for (TPixelFormat to : kPixelFormats) {
      if (withSame || from != to) pairs.push_back({from, to});
    }
  }
  return pairs;
}

// A case name, e.g. PairName(p, "_to_") is "pf8bit_to_pf24bit".
inline std::string PairName(const FormatPair& p, const char* joint) {
  return std::string(FormatName(p.from)) + joint + FormatName(p.to);
}

inline std::ostream& operator<<(std::ostream& os, const FormatPair& p) {
  return os << PairName(p, " to ");
}

inline std::string ColorText(TColor c) {
  std::ostringstream os;
  os << "0x" << std::hex << std::setw(6) << std::setfill('0') << c;
  return os.str();
}

// Colours row by row, top row first.
struct Picture {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<TColor> Pixels;

  Picture() = default;
  Picture(int32_t width, int32_t height, TColor fill)
      : Width(width), Height(height), Pixels(static_cast<size_t>(width) * height, fill) {}

  bool Contains(int32_t x, int32_t y) const { return 0 <= x && x < Width && 0 <= y && y < Height; }
  TColor& At(int32_t x, int32_t y) { return Pixels[static_cast<size_t>(y) * Width + x]; }
  TColor At(int32_t x, int32_t y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
  // Right and bottom exclusive, clipped to the picture.
  void Fill(const TRect& r, TColor c) {
    for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, Height); ++y) {
      for (int32_t x = std::max(r.Left, 0); x < std::min(r.Right, Width); ++x) At(x, y) = c;
    }
  }
  friend bool operator==(const Picture&, const Picture&) = default;
};

inline Picture ReadPicture(const TBitmap& b) {
  Picture p(b.Width(), b.Height(), clBlack);
  if (b.Empty()) return p;
  for (int32_t y = 0; y < b.Height(); ++y) {
    for (int32_t x = 0; x < b.Width(); ++x) p.At(x, y) = b.PixelColor(x, y);
  }
  return p;
}

// Gives the bitmap the picture's size and colours, keeping its pixel format.
inline void WritePicture(TBitmap& b, const Picture& p) {
  b.SetSize(p.Width, p.Height);
  for (int32_t y = 0; y < p.Height; ++y) {
    for (int32_t x = 0; x < p.Width; ++x) b.SetPixelColor(x, y, p.At(x, y));
  }
}

inline ::testing::AssertionResult SamePicture(const Picture& expected, const Picture& actual) {
  if (expected.Width != actual.Width || expected.Height != actual.Height) {
    return ::testing::AssertionFailure()
           << "size " << actual.Width << " x " << actual.Height << ", expected " << expected.Width
           << " x " << expected.Height;
  }
  int differences = 0;
  std::ostringstream os;
  for (int32_t y = 0; y < expected.Height; ++y) {
    for (int32_t x = 0; x < expected.Width; ++x) {
      if (expected.At(x, y) == actual.At(x, y)) continue;
      if (++differences <= 8) {
        os << "\n  (" << x << ", " << y << "): " << ColorText(actual.At(x, y)) << ", expected "
           << ColorText(expected.At(x, y));
      }
    }
  }
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << " pixels differ" << os.str();
}

inline ::testing::AssertionResult SamePicture(const Picture& expected, const TBitmap& actual) {
  return SamePicture(expected, ReadPicture(actual));
}

// True when the action raises exactly an E (or a subclass) carrying the message.
template <class E>
::testing::AssertionResult Raises(const std::function<void()>& action, const std::string& message) {
  try {
    action();
  } catch (const E& e) {
    if (e.Message() == message) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "message \"" << e.Message() << "\", expected \"" << message << '"';
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "another error: " << e.what();
  }
  return ::testing::AssertionFailure() << "nothing raised";
}

}  // namespace qx::test
