// Must not compile: see CMakeLists.txt.
#include "qximageview/view/QX_ImageEffectView.h"
