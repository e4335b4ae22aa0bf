// Must not compile: see CMakeLists.txt.
#include "qximageview/platform/qt/Forms.h"
