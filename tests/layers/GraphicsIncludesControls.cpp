// Must not compile: see CMakeLists.txt.
#include "qximageview/platform/controls/Controls.h"
