#include "qximageview/platform/qt/QtConvert.h"

#include <QMouseEvent>
#include <algorithm>

namespace qx {

QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QCursor ToQCursor(TCursor cursor) {
  switch (cursor) {
    case crHandPoint:
      return QCursor(Qt::PointingHandCursor);
    case crCross:
      return QCursor(Qt::CrossCursor);
    case crIBeam:
      return QCursor(Qt::IBeamCursor);
    case crHourGlass:
      return QCursor(Qt::WaitCursor);
    case crSizeAll:
      return QCursor(Qt::SizeAllCursor);
    case crNone:
      return QCursor(Qt::BlankCursor);
    default:
      return QCursor(Qt::ArrowCursor);
  }
}

QRect ToQRect(const TRect& r) {
  return QRect(r.Left, r.Top, static_cast<int>(r.Width()), static_cast<int>(r.Height()));
}

QString ToQString(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void RegisterFontSubstitutes() {
  // DejaVu Sans at 11 pixels measures a text height of 13, the height the form was laid out
  // for; Nanum Gothic carries the Hangul.
  QFont::insertSubstitutions("MS Sans Serif", {"DejaVu Sans", "NanumGothic"});
}

QFont ToQFont(const TFont& font) {
  QFont q(ToQString(font.Name));
  if (font.Height < 0) {
    q.setPixelSize(-font.Height);
  } else if (font.Height > 0) {
    // A cell height includes the leading; the character height is about 85 % of it.
    q.setPixelSize(std::max(1, font.Height * 85 / 100));
  }
  q.setBold(font.Style.Bold);
  q.setItalic(font.Style.Italic);
  q.setUnderline(font.Style.Underline);
  q.setStrikeOut(font.Style.StrikeOut);
  return q;
}

TShiftState ShiftStateOf(const QMouseEvent& event) {
  TShiftState s;
  const Qt::KeyboardModifiers keys = event.modifiers();
  if (keys & Qt::ShiftModifier) s = s + TShiftState{ssShift};
  if (keys & Qt::AltModifier) s = s + TShiftState{ssAlt};
  if (keys & Qt::ControlModifier) s = s + TShiftState{ssCtrl};
  const Qt::MouseButtons buttons = event.buttons();
  if (buttons & Qt::LeftButton) s = s + TShiftState{ssLeft};
  if (buttons & Qt::RightButton) s = s + TShiftState{ssRight};
  if (buttons & Qt::MiddleButton) s = s + TShiftState{ssMiddle};
  return s;
}

}  // namespace qx
