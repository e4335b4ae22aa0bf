// The viewer under the user's locale, as the program sets it up: with LANG=ko_KR.UTF-8 its menus
// are Korean ("menus"), and so are the reasons it gives for refusing a file ("refusals": a folder,
// an empty file, a missing one, read as the viewer reads them). Exit status 0 when they are.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "qximageview/platform/qt/Translation.h"
#include "viewer/PictureFile.h"
#include "viewer/ViewerWindow.h"

namespace {

int CheckMenus() {
  qx::viewer::ViewerWindow window;
  QStringList titles;
  for (const QAction* menu : window.menuBar()->actions()) titles << menu->text();
  const QStringList expected = {QStringLiteral("파일(&F)"), QStringLiteral("편집(&E)"),
                                QStringLiteral("보기(&V)")};
  std::printf("menus: %s\n", titles.join(QStringLiteral(", ")).toUtf8().constData());
  if (titles != expected) {
    std::printf("FAILED: expected %s\n", expected.join(QStringLiteral(", ")).toUtf8().constData());
    return 1;
  }
  return 0;
}

int CheckRefusals() {
  QTemporaryDir dir;
  QFile empty(dir.filePath(QStringLiteral("empty.png")));
  if (!dir.isValid() || !empty.open(QIODevice::WriteOnly)) {
    std::fputs("FAILED: no temporary folder\n", stderr);
    return 1;
  }
  empty.close();
  struct TCase {
    QString Path;
    QString Reason;
  };
  const TCase cases[] = {
      {dir.path(), QStringLiteral("그림 파일이 아니라 폴더입니다")},
      {empty.fileName(), QStringLiteral("파일이 비어 있습니다")},
      {dir.filePath(QStringLiteral("missing.png")),
       QStringLiteral("그런 파일이나 디렉터리가 없습니다")},
  };
  int failures = 0;
  for (const TCase& c : cases) {
    const QString error = qx::viewer::LoadPicture(c.Path).Error;
    const QString expected = QStringLiteral("\"%1\"을(를) 열 수 없습니다: %2")
                                 .arg(QDir::toNativeSeparators(c.Path), c.Reason);
    std::printf("%s\n", error.toUtf8().constData());
    if (error != expected) {
      std::printf("FAILED: expected %s\n", expected.toUtf8().constData());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (!qx::InstallTranslations(QStringLiteral("qximageview"))) {
    std::fputs("FAILED: no translation of qximageview for this locale\n", stderr);
    return 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "menus") == 0) return CheckMenus();
  if (argc == 2 && std::strcmp(argv[1], "refusals") == 0) return CheckRefusals();
  std::fputs("usage: korean_viewer_check menus|refusals\n", stderr);
  return 2;
}
