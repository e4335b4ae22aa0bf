#pragma once

#include <QString>

#include "qximageview/WidgetsExport.h"

namespace qx {

/// Installs the translation of the catalogue for the user's locale (LANG, LC_ALL, LC_MESSAGES)
/// into the running QCoreApplication: CATALOGUE_LANGUAGE.qm (e.g. qximageview_ko.qm) from
/// share/qximageview/ translations beside the program's own folder (bin/../share/..., in the build
/// tree as in any install prefix), and Qt's own translation of its dialogs where the system has
/// one. Returns whether the catalogue was found; without it the texts stay English.
QX_WIDGETS_EXPORT bool InstallTranslations(const QString& catalogue);

}  // namespace qx
