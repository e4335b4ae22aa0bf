// qximageview-shot: runs a gesture script against the demo's window (or a bare widget showing a
// picture) on Qt's offscreen platform, with no X server, and writes what the window then shows.
//
//   qximageview-shot --form demo SCRIPT OUT.png
//   qximageview-shot --picture FILE --size WxH SCRIPT OUT.png
//
// SCRIPT '-' reads standard input. Exit codes: 0 written; 1 the run failed (a picture that
// cannot be read, an image that cannot be written); 2 a usage or script error, nothing run and
// nothing written. Errors the view raises while the script runs go where the program's error
// handler would show them: to standard error, as "line N: message", and the run goes on.
#include <QApplication>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "demo/Test_View.h"
#include "qximageview/platform/qt/Application.h"
#include "qximageview/platform/qt/Forms.h"
#include "tools/shot/ShotRunner.h"
#include "tools/shot/ShotScript.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kRunError = 1;

const char kUsage[] =
    "usage: qximageview-shot --form demo SCRIPT OUT.png\n"
    "       qximageview-shot --picture FILE --size WxH SCRIPT OUT.png\n"
    "SCRIPT '-' reads standard input.\n";

struct TOptions {
  std::string Form;
  std::string Picture;
  int Width = 0, Height = 0;
  std::string Script;
  std::string Out;
};

[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "qximageview-shot: %s\n%s", message.c_str(), kUsage);
  std::exit(kUsageError);
}

// WxH, each side 1 to 16384.
bool ParseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto side = [](const std::string& s, int& out) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out = std::stoi(s);
    return out >= 1 && out <= 16384;
  };
  return side(text.substr(0, x), w) && side(text.substr(x + 1), h);
}

TOptions ParseArguments(int argc, char** argv) {
  TOptions o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* option) {
      if (i + 1 >= argc) UsageError(std::string(option) + " needs a value");
      return std::string(argv[++i]);
    };
    if (a == "--form") {
      o.Form = value("--form");
    } else if (a == "--picture") {
      o.Picture = value("--picture");
    } else if (a == "--size") {
      if (!ParseSize(value("--size"), o.Width, o.Height))
        UsageError("--size takes WxH, each side 1 to 16384");
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      UsageError("unknown option '" + a + "'");
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) UsageError("expected SCRIPT and OUT.png");
  o.Script = positional[0];
  o.Out = positional[1];
  if (o.Form.empty() == o.Picture.empty()) UsageError("give either --form or --picture");
  if (!o.Form.empty() && o.Form != "demo") UsageError("unknown form '" + o.Form + "' (demo)");
  if (!o.Form.empty() && o.Width != 0) UsageError("--size goes with --picture");
  if (!o.Picture.empty() && o.Width == 0) UsageError("--picture needs --size WxH");
  return o;
}

std::vector<qx::shot::TAction> ReadScript(const std::string& path) {
  try {
    if (path == "-") return qx::shot::ParseScript(std::cin);
    std::ifstream in(path);
    if (!in) {
      std::fprintf(stderr, "qximageview-shot: cannot read %s\n", path.c_str());
      std::exit(kUsageError);
    }
    return qx::shot::ParseScript(in);
  } catch (const qx::shot::EScriptError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::exit(kUsageError);
  }
}

// Written through a temporary file, so that a failed write leaves no partial image.
bool WritePng(const QImage& image, const std::string& path) {
  QSaveFile file(QString::fromLocal8Bit(path.c_str()));
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, "png");
  if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) return false;
  return file.commit();
}

// The offscreen platform's notes (no mouse grab, no runtime directory) say nothing about the
// shot; everything else Qt reports passes through.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (message.contains("does not support grabbing the mouse") ||
      message.startsWith("QStandardPaths: XDG_RUNTIME_DIR"))
    return;
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  const TOptions options = ParseArguments(argc, argv);
  const std::vector<qx::shot::TAction> script = ReadScript(options.Script);

  // No X server, whatever the caller's environment says.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietQtMessages);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  qx::TApplication application(qtArgc, qtArgv);
  qx::Application->Title = "qximageview-shot";
  int currentLine = 0;
  qx::Application->OnException = [&currentLine](const std::exception& e) {
    std::fprintf(stderr, "line %d: %s\n", currentLine, e.what());
  };
  qx::Application->Initialize();

  std::unique_ptr<qx::shot::TShotTarget> target;
  if (!options.Form.empty()) {
    target = qx::shot::DemoFormTarget();
  } else {
    QImage picture(QString::fromLocal8Bit(options.Picture.c_str()));
    if (picture.isNull()) {
      std::fprintf(stderr, "qximageview-shot: cannot read the picture %s\n",
                   options.Picture.c_str());
      return kRunError;
    }
    target = qx::shot::PictureTarget(picture, options.Width, options.Height);
  }

  qx::shot::TShotRunner runner(*target);
  runner.Settle();
  for (const qx::shot::TAction& action : script) {
    currentLine = action.Line;
    runner.Run(action);
  }
  currentLine = 0;
  const QImage shot = runner.Shot();
  if (shot.isNull() || !WritePng(shot, options.Out)) {
    std::fprintf(stderr, "qximageview-shot: cannot write %s\n", options.Out.c_str());
    return kRunError;
  }
  return 0;
}
