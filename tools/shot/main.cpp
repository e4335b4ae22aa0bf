// qximageview-shot: runs a gesture script against the demo's window (or a bare widget showing a
// picture) on Qt's offscreen platform, with no X server, and writes what the window then shows.
//
//   qximageview-shot --form demo SCRIPT OUT.png
//   qximageview-shot --picture FILE --size WxH SCRIPT OUT.png
//
// SCRIPT '-' reads standard input; after '--' every argument is SCRIPT or OUT.png, also one that
// starts with a dash. Exit codes: 0 written; 1 the run failed (a picture that cannot be read or
// does not fit the memory limit, an image that cannot be written), nothing written; 2 a usage or
// script error, nothing run and nothing written; 3 ended by SIGTERM or SIGINT, nothing written.
// Errors the view raises while the script runs go where the program's error handler would show
// them: to standard error, as "line N: message", and the run goes on.
#include <QApplication>
#include <QImage>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo/Test_View.h"
#include "qximageview/platform/qt/Application.h"
#include "qximageview/platform/qt/Forms.h"
#include "qximageview/platform/qt/Termination.h"
#include "qximageview/platform/qt/Translation.h"
#include "tools/shot/ShotRunner.h"
#include "tools/shot/ShotScript.h"
#include "viewer/FileNames.h"
#include "viewer/MemoryBudget.h"
#include "viewer/PictureFile.h"
#include "viewer/SafeSave.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kRunError = 1;
constexpr int kTerminated = 3;

const char kUsage[] = QT_TRANSLATE_NOOP(
    "qximageview-shot",
    "usage: qximageview-shot --form demo [--] SCRIPT OUT.png\n"
    "       qximageview-shot --picture FILE --size WxH [--memory-limit MiB] [--] SCRIPT OUT.png\n"
    "SCRIPT '-' reads standard input. After -- every argument is SCRIPT or OUT.png, also one\n"
    "that starts with a dash. --memory-limit: memory for the picture, in MiB (default: a\n"
    "quarter of the machine's memory, at most 4096).\n");

// A text of the tool in the user's language, as the terminal takes it. The application and its
// translator exist before the arguments are read, so that the usage is translated too.
std::string Text(const char* source) {
  return QCoreApplication::translate("qximageview-shot", source).toLocal8Bit().toStdString();
}

std::string Local(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

struct TOptions {
  std::string Form;
  std::string Picture;
  int Width = 0, Height = 0;
  int64_t MemoryLimit = 0;  // bytes; 0: the default
  std::string Script;
  std::string Out;
};

[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "qximageview-shot: %s\n%s", message.c_str(), Text(kUsage).c_str());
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

// A number of MiB from 1 to 2^30, in bytes.
bool ParseMebibytes(const std::string& text, int64_t& bytes) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int64_t mebibytes = std::stoll(text);
  if (mebibytes < 1 || mebibytes > (int64_t{1} << 30)) return false;
  bytes = mebibytes << 20;
  return true;
}

TOptions ParseArguments(int argc, char** argv) {
  TOptions o;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (optionsEnded) {
      positional.push_back(a);
      continue;
    }
    auto value = [&](const char* option) {
      if (i + 1 >= argc)
        UsageError(Local(QCoreApplication::translate("qximageview-shot", "%1 needs a value")
                             .arg(QString::fromLatin1(option))));
      return std::string(argv[++i]);
    };
    if (a == "--form") {
      o.Form = value("--form");
    } else if (a == "--picture") {
      o.Picture = value("--picture");
    } else if (a == "--size") {
      if (!ParseSize(value("--size"), o.Width, o.Height))
        UsageError(
            Text(QT_TRANSLATE_NOOP("qximageview-shot", "--size takes WxH, each side 1 to 16384")));
    } else if (a == "--memory-limit") {
      if (!ParseMebibytes(value("--memory-limit"), o.MemoryLimit))
        UsageError(Text(QT_TRANSLATE_NOOP(
            "qximageview-shot", "--memory-limit takes a number of MiB from 1 to 1073741824")));
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(Text(kUsage).c_str(), stdout);
      std::exit(0);
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      UsageError(Local(QCoreApplication::translate("qximageview-shot", "unknown option '%1'")
                           .arg(QString::fromLocal8Bit(a))));
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2)
    UsageError(Text(QT_TRANSLATE_NOOP("qximageview-shot", "expected SCRIPT and OUT.png")));
  o.Script = positional[0];
  o.Out = positional[1];
  if (o.Form.empty() == o.Picture.empty())
    UsageError(Text(QT_TRANSLATE_NOOP("qximageview-shot", "give either --form or --picture")));
  if (!o.Form.empty() && o.Form != "demo")
    UsageError(Local(QCoreApplication::translate("qximageview-shot", "unknown form '%1' (demo)")
                         .arg(QString::fromLocal8Bit(o.Form))));
  if (!o.Form.empty() && o.Width != 0)
    UsageError(Text(QT_TRANSLATE_NOOP("qximageview-shot", "--size goes with --picture")));
  if (!o.Picture.empty() && o.Width == 0)
    UsageError(Text(QT_TRANSLATE_NOOP("qximageview-shot", "--picture needs --size WxH")));
  if (o.Picture.empty() && o.MemoryLimit != 0)
    UsageError(Text(QT_TRANSLATE_NOOP("qximageview-shot", "--memory-limit goes with --picture")));
  return o;
}

std::vector<qx::shot::TAction> ReadScript(const std::string& path) {
  try {
    if (path == "-") return qx::shot::ParseScript(std::cin);
    std::ifstream in(path);
    if (!in) {
      std::fprintf(stderr, "qximageview-shot: %s\n",
                   Local(QCoreApplication::translate("qximageview-shot", "cannot read %1")
                             .arg(qx::viewer::DisplayFileName(
                                 qx::viewer::DecodeFileName(QByteArray::fromStdString(path)))))
                       .c_str());
      std::exit(kUsageError);
    }
    return qx::shot::ParseScript(in);
  } catch (const qx::shot::EScriptError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::exit(kUsageError);
  }
}

// Runs work on a thread of its own while this one watches for SIGTERM and SIGINT: then cancel is
// set, which ends a read or a write at its next step, and the program ends with kTerminated, its
// output not written. A decode that does not read as it goes cannot be stopped; nothing has been
// written then, so the program ends without waiting for it.
template <typename Work>
void RunUnlessTerminated(Work work, std::atomic<bool>& cancel) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  while (!done) {
    if (qx::TerminateRequested()) {
      cancel = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
      while (!done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (!done) std::_Exit(kTerminated);
      worker.join();
      std::exit(kTerminated);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  worker.join();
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

// "cannot write FILE: reason" on standard error.
void CannotWrite(const QString& path, const QString& reason) {
  std::fprintf(stderr, "qximageview-shot: %s\n",
               Local(QCoreApplication::translate("qximageview-shot", "cannot write %1: %2")
                         .arg(qx::viewer::DisplayFileName(path), reason))
                   .c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // No X server, whatever the caller's environment says. The Qt application and the translator
  // for the user's locale come before the arguments are read, so that the usage and its errors
  // are translated too; Qt sees none of the arguments.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietQtMessages);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication qt(qtArgc, qtArgv);
  qx::InstallTranslations(QStringLiteral("qximageview"));
  const TOptions options = ParseArguments(argc, argv);
  // Names by their bytes: a file name need not be UTF-8.
  const QString out = qx::viewer::DecodeFileName(QByteArray::fromStdString(options.Out));
  // A target that cannot be written (a FIFO, a device, a folder) ends the run before it starts.
  if (const QString refusal = qx::viewer::WriteTargetRefusal(out); !refusal.isEmpty()) {
    CannotWrite(out, refusal);
    return kRunError;
  }
  const std::vector<qx::shot::TAction> script = ReadScript(options.Script);

  qx::TApplication application(qtArgc, qtArgv);
  qx::Application->Title = "qximageview-shot";
  int currentLine = 0;
  qx::Application->OnException = [&currentLine](const std::exception& e) {
    std::fprintf(stderr, "%s\n",
                 Local(QCoreApplication::translate("qximageview-shot", "line %1: %2")
                           .arg(currentLine)
                           .arg(QString::fromUtf8(e.what())))
                     .c_str());
  };
  qx::Application->Initialize();
  std::atomic<bool> cancel{false};

  std::unique_ptr<qx::shot::TShotTarget> target;
  qx::viewer::TMemoryBudget budget(options.MemoryLimit ? options.MemoryLimit
                                                       : qx::viewer::DefaultMemoryBudgetBytes());
  qx::viewer::TMemoryReservation held;
  if (!options.Form.empty()) {
    target = qx::shot::DemoFormTarget();
  } else {
    qx::viewer::TReadRequest request;
    request.Path = qx::viewer::DecodeFileName(QByteArray::fromStdString(options.Picture));
    request.Budget = &budget;
    request.Cancel = &cancel;
    qx::viewer::TLoadedPicture picture;
    RunUnlessTerminated([&] { picture = qx::viewer::LoadPicture(request); }, cancel);
    if (!picture.Ok()) {
      std::fprintf(stderr, "qximageview-shot: %s\n", picture.Error.toLocal8Bit().constData());
      return kRunError;
    }
    target = qx::shot::PictureTarget(picture.Image, options.Width, options.Height);
    // The widget holds its own copy now.
    const QSize size = picture.Image.size();
    picture.Image = QImage();
    picture.Reservation.ShrinkTo(qx::viewer::ViewBytes(size));
    held = std::move(picture.Reservation);
  }

  qx::shot::TShotRunner runner(*target);
  runner.Settle();
  for (const qx::shot::TAction& action : script) {
    if (qx::TerminateRequested()) return kTerminated;
    currentLine = action.Line;
    runner.Run(action);
  }
  currentLine = 0;
  if (qx::TerminateRequested()) return kTerminated;
  const QImage shot = runner.Shot();
  if (shot.isNull()) {
    CannotWrite(out,
                QCoreApplication::translate("qximageview-shot", "the window could not be grabbed"));
    return kRunError;
  }
  QString failure;
  RunUnlessTerminated(
      [&] {
        failure = qx::viewer::WriteImageSafely(shot.convertToFormat(QImage::Format_RGB888), out,
                                               "png", -1, &cancel);
      },
      cancel);
  if (!failure.isEmpty()) {
    CannotWrite(out, failure);
    return kRunError;
  }
  return 0;
}
