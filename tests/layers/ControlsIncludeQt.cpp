// Must not compile: see CMakeLists.txt.
#include <QWidget>
