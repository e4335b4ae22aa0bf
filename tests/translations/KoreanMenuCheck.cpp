// The viewer's window under the user's locale, as the program sets it up: with LANG=ko_KR.UTF-8
// its menus are Korean. Exit status 0 when they are.
#include <QApplication>
#include <QMenuBar>
#include <cstdio>

#include "qximageview/platform/qt/Translation.h"
#include "viewer/ViewerWindow.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (!qx::InstallTranslations(QStringLiteral("qximageview"))) {
    std::fputs("FAILED: no translation of qximageview for this locale\n", stderr);
    return 1;
  }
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
