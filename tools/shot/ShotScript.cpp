#include "tools/shot/ShotScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>

namespace qx::shot {

namespace {

enum class TValueKind { Boolean, Integer };

struct TPropertyInfo {
  const char* Name;
  TValueKind Kind;
  int64_t Least;  // integers only
  std::function<void(TQXImageEffectView&, int64_t)> Set;
};

const std::vector<TPropertyInfo>& Properties() {
  static const std::vector<TPropertyInfo> table = {
      {"AutoSize", TValueKind::Boolean, 0, [](auto& v, int64_t x) { v.SetAutoSize(x != 0); }},
      {"ShowBorder", TValueKind::Boolean, 0, [](auto& v, int64_t x) { v.SetShowBorder(x != 0); }},
      {"KeepAspect", TValueKind::Boolean, 0, [](auto& v, int64_t x) { v.SetKeepAspect(x != 0); }},
      {"BorderWidth", TValueKind::Integer, INT32_MIN,
       [](auto& v, int64_t x) { v.SetBorderWidth(static_cast<int32_t>(x)); }},
      {"CropMode", TValueKind::Boolean, 0, [](auto& v, int64_t x) { v.SetCropMode(x != 0); }},
      {"ForceRepaint", TValueKind::Boolean, 0,
       [](auto& v, int64_t x) { v.SetForceRepaint(x != 0); }},
      {"DblClkEnable", TValueKind::Boolean, 0,
       [](auto& v, int64_t x) { v.SetDblClkEnable(x != 0); }},
      {"UseOriginalBitmap", TValueKind::Boolean, 0,
       [](auto& v, int64_t x) { v.SetUseOriginalBitmap(x != 0); }},
      {"PixelGrid", TValueKind::Boolean, 0, [](auto& v, int64_t x) { v.SetPixelGrid(x != 0); }},
      {"PixelGridThreshold", TValueKind::Integer, 2,
       [](auto& v, int64_t x) { v.SetPixelGridThreshold(static_cast<int32_t>(x)); }},
  };
  return table;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

const TPropertyInfo* FindProperty(const std::string& name) {
  for (const TPropertyInfo& p : Properties())
    if (Lower(p.Name) == Lower(name)) return &p;
  return nullptr;
}

std::string PropertyNames() {
  std::string out;
  for (const TPropertyInfo& p : Properties())
    out += (out.empty() ? "" : ", ") + std::string(p.Name);
  return out;
}

// One line's words, read left to right.
class TWords {
 public:
  TWords(int line, std::vector<std::string> words) : FLine(line), FWords(std::move(words)) {}

  bool AtEnd() const { return FNext == FWords.size(); }
  [[noreturn]] void Fail(const std::string& reason) const { throw EScriptError(FLine, reason); }

  std::string Word(const char* what) {
    if (AtEnd()) Fail("missing " + std::string(what));
    return FWords[FNext++];
  }
  int64_t Integer(const char* what, int64_t least, int64_t most) {
    const std::string w = Word(what);
    int64_t value = 0;
    const char* first = w.data() + (w.size() > 1 && w[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, w.data() + w.size(), value);
    if (error == std::errc::result_out_of_range ||
        (error == std::errc{} && end == w.data() + w.size() && (value < least || value > most)))
      Fail(std::string(what) + " '" + w + "' is out of range (" + std::to_string(least) + " to " +
           std::to_string(most) + ")");
    if (error != std::errc{} || end != w.data() + w.size())
      Fail(std::string(what) + " '" + w + "' is not a whole number");
    return value;
  }
  int32_t Coordinate(const char* what) {
    return static_cast<int32_t>(Integer(what, INT32_MIN, INT32_MAX));
  }
  TPoint Point() {
    const int32_t x = Coordinate("X");
    return TPoint{x, Coordinate("Y")};
  }
  TMouseButton Button() {
    const std::string w = Lower(Word("BUTTON"));
    if (w == "left") return mbLeft;
    if (w == "right") return mbRight;
    if (w == "middle") return mbMiddle;
    Fail("unknown button '" + w + "' (left, right or middle)");
  }
  void End() {
    if (!AtEnd()) Fail("unexpected '" + FWords[FNext] + "' at the end of the line");
  }

 private:
  int FLine;
  std::vector<std::string> FWords;
  size_t FNext = 0;
};

const char* ButtonName(TMouseButton b) {
  return b == mbLeft ? "left" : b == mbRight ? "right" : "middle";
}
const char* KeyName(TKey k) {
  return k == TKey::Shift ? "shift" : k == TKey::Ctrl ? "ctrl" : "alt";
}

// What is held as the script runs, to refuse what no device could send.
struct THeld {
  bool Buttons[3] = {false, false, false};
  bool Keys[3] = {false, false, false};

  void Press(const TWords& w, TMouseButton b) {
    if (Buttons[b]) w.Fail(std::string("the ") + ButtonName(b) + " button is already down");
    Buttons[b] = true;
  }
  void Release(const TWords& w, TMouseButton b) {
    if (!Buttons[b]) w.Fail(std::string("the ") + ButtonName(b) + " button is not down");
    Buttons[b] = false;
  }
};

TAction ParseAction(TWords& w, THeld& held) {
  TAction a;
  const std::string verb = Lower(w.Word("action"));
  if (verb == "down" || verb == "up") {
    a.Kind = verb == "down" ? TActionKind::Down : TActionKind::Up;
    a.Button = w.Button();
    a.Point = w.Point();
    if (a.Kind == TActionKind::Down)
      held.Press(w, a.Button);
    else
      held.Release(w, a.Button);
  } else if (verb == "move") {
    a.Kind = TActionKind::Move;
    a.Point = w.Point();
  } else if (verb == "click") {
    a.Kind = TActionKind::Click;
    a.Button = w.Button();
    a.Point = w.Point();
    held.Press(w, a.Button);
    held.Release(w, a.Button);
  } else if (verb == "dblclick") {
    a.Kind = TActionKind::DblClick;
    a.Button = mbLeft;
    a.Point = w.Point();
    held.Press(w, a.Button);
    held.Release(w, a.Button);
  } else if (verb == "drag") {
    a.Kind = TActionKind::Drag;
    a.Button = w.Button();
    a.Point = w.Point();
    a.End = w.Point();
    if (!w.AtEnd()) a.Steps = static_cast<int32_t>(w.Integer("STEPS", 1, kMaxDragSteps));
    held.Press(w, a.Button);
    held.Release(w, a.Button);
  } else if (verb == "key") {
    const std::string dir = Lower(w.Word("down or up"));
    if (dir != "down" && dir != "up") w.Fail("expected down or up after key, not '" + dir + "'");
    a.Kind = dir == "down" ? TActionKind::KeyDown : TActionKind::KeyUp;
    const std::string key = Lower(w.Word("key"));
    if (key == "shift")
      a.Key = TKey::Shift;
    else if (key == "ctrl")
      a.Key = TKey::Ctrl;
    else if (key == "alt")
      a.Key = TKey::Alt;
    else
      w.Fail("unknown key '" + key + "' (shift, ctrl or alt)");
    bool& down = held.Keys[static_cast<int>(a.Key)];
    if (down == (a.Kind == TActionKind::KeyDown))
      w.Fail(std::string(KeyName(a.Key)) + (down ? " is already down" : " is not down"));
    down = !down;
  } else if (verb == "wheel") {
    a.Kind = TActionKind::Wheel;
    a.Point = w.Point();
    a.Delta = static_cast<int32_t>(w.Integer("DELTA", INT32_MIN, INT32_MAX));
  } else if (verb == "set") {
    a.Kind = TActionKind::Set;
    const std::string name = w.Word("PROPERTY");
    const TPropertyInfo* p = FindProperty(name);
    if (!p) w.Fail("unknown property '" + name + "' (" + PropertyNames() + ")");
    a.Property = p->Name;
    if (p->Kind == TValueKind::Boolean) {
      const std::string v = Lower(w.Word("VALUE"));
      if (v != "true" && v != "false")
        w.Fail(std::string(p->Name) + " takes true or false, not '" + v + "'");
      a.Value = v == "true";
    } else {
      a.Value = w.Integer("VALUE", p->Least, INT32_MAX);
    }
  } else {
    w.Fail("unknown action '" + verb +
           "' (down, up, move, click, dblclick, drag, key, wheel or set)");
  }
  w.End();
  return a;
}

}  // namespace

std::vector<TAction> ParseScript(std::istream& in) {
  std::vector<TAction> actions;
  THeld held;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (const size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::vector<std::string> words;
    std::istringstream split(text);  // spaces, tabs and a Windows line end separate words
    for (std::string word; split >> word;) words.push_back(word);
    if (words.empty()) continue;
    TWords w(line, std::move(words));
    TAction a = ParseAction(w, held);
    a.Line = line;
    actions.push_back(std::move(a));
  }
  if (in.bad()) throw EScriptError(0, "the script could not be read");
  return actions;
}

TPoint DragPoint(const TAction& drag, int32_t k) {
  auto along = [&](int32_t from, int32_t to) {
    const long double t = static_cast<long double>(int64_t{to} - from) * k / drag.Steps;
    return static_cast<int32_t>(from + std::llround(t));
  };
  return TPoint{along(drag.Point.X, drag.End.X), along(drag.Point.Y, drag.End.Y)};
}

void ApplyProperty(TQXImageEffectView& view, const TAction& set) {
  const TPropertyInfo* p = FindProperty(set.Property);
  if (p) p->Set(view, set.Value);
}

}  // namespace qx::shot
