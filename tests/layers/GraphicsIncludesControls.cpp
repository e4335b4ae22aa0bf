// Must not compile: see CMakeLists.txt.
#include "qximageview/controls/Controls.h"
