#pragma once

#include <QIcon>

namespace qx::demo {

// The program's icon, shown for the application and the form.
QIcon DemoIcon();

}  // namespace qx::demo
