#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QRect>
#include <QString>

#include "qximageview/platform/controls/Mouse.h"
#include "qximageview/platform/controls/Screen.h"
#include "qximageview/platform/graphics/Colors.h"
#include "qximageview/platform/graphics/Font.h"
#include "qximageview/platform/graphics/Types.h"

class QMouseEvent;

namespace qx {

QColor ToQColor(TColor color);
QCursor ToQCursor(TCursor cursor);
QRect ToQRect(const TRect& r);
QString ToQString(const std::string& utf8);
// The form's font names mapped to fonts that this system has and that measure alike.
void RegisterFontSubstitutes();
QFont ToQFont(const TFont& font);
// The shift set of a mouse event: keys held and the buttons down after the event.
TShiftState ShiftStateOf(const QMouseEvent& event);

}  // namespace qx
