#include "qximageview/platform/qt/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qx {

bool InstallTranslations(const QString& catalogue) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  const QLocale locale;
  // Owned by the application, so they live as long as the texts they translate.
  auto* qt = new QTranslator(application);
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  else
    delete qt;
  auto* own = new QTranslator(application);
  const QString folder =
      QCoreApplication::applicationDirPath() + QStringLiteral("/../share/qximageview/translations");
  if (!own->load(locale, catalogue, QStringLiteral("_"), folder)) {
    delete own;
    return false;
  }
  QCoreApplication::installTranslator(own);
  return true;
}

}  // namespace qx
