// Must not compile: see CMakeLists.txt.
#include "qximageview/qt/Forms.h"
