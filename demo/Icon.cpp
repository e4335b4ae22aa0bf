#include "demo/Icon.h"

#include <QPixmap>

namespace qx::demo {

namespace {

// 32 x 32 pixels in 16 colours: a framed landscape under a magnifying glass.
const char* const kIcon[] = {"32 32 16 1",
                             "  c None",
                             ". c #000000",
                             "w c #FFFFFF",
                             "s c #C0C0C0",
                             "g c #808080",
                             "b c #0000FF",
                             "c c #00FFFF",
                             "n c #000080",
                             "G c #008000",
                             "l c #00FF00",
                             "y c #FFFF00",
                             "r c #FF0000",
                             "m c #800000",
                             "o c #808000",
                             "p c #800080",
                             "P c #FF00FF",
                             "                                ",
                             "                                ",
                             " ............................   ",
                             " .ssssssssssssssssssssssssss.   ",
                             " .sccccccccccccccccccccccccs.   ",
                             " .scccccccccccccccccyyyccccs.   ",
                             " .sccccccccccccccccyyyyycccs.   ",
                             " .sccccccccccccccccyyyyycccs.   ",
                             " .sccccccccccccccccyyyyycccs.   ",
                             " .scccccccccccccccccyyyccccs.   ",
                             " .sccccccccccccccccccccccccs.   ",
                             " .sccccccccccccccccccccccccs.   ",
                             " .scccclllllllcccccccccccccs.   ",
                             " .sllllllllllllllnnnnncccccs.   ",
                             " .sllllllllllllnnnnnnnnncccs.   ",
                             " .slllllllllllnnnlllllnnnGGs.   ",
                             " .slllllllllllnnlllllllnnGGs.   ",
                             " .sGGGGGGGGGGnnlllllllllnnGs.   ",
                             " .sGGGGGGGGGGnnlllllllllnnGs.   ",
                             " .sGGGGGGGGGGnnlllllllllnnGs.   ",
                             " .sGGGGGGGGGGnnlllllllllnnGs.   ",
                             " .sGGGGGGGGGGnnlllllllllnnGs.   ",
                             " .sGGGGGGGGGGGnnlllllllnnGGs.   ",
                             " .sGGGGGGGGGGGnnnlllllnnnGGs.   ",
                             " .sssssssssssssnnnnnnnnnmmss.   ",
                             " ................nnnnn...mm..   ",
                             "                          mm    ",
                             "                           mm   ",
                             "                            mm  ",
                             "                             mm ",
                             "                                ",
                             "                                "};

}  // namespace

QIcon DemoIcon() {
  return QIcon(QPixmap(kIcon));
}

}  // namespace qx::demo
