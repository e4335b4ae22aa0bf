#pragma once

// Whether a file carries an embedded ICC colour profile, found from its own structure: Qt's
// readers drop a profile they cannot parse without a word, and a viewer should say that the
// colours it shows may not be the ones meant.

#include <QIODevice>

namespace qx::viewer {

// True when the file, read from its start, is a PNG with an iCCP chunk, a JPEG with an APP2
// "ICC_PROFILE" segment, a WebP with an ICCP chunk or a TIFF whose first directory has an ICC
// profile tag. Only the headers before the picture data are walked, each step bounded by the
// file's size; other formats, and damaged headers, give false.
bool CarriesIccProfile(QIODevice& file);

}  // namespace qx::viewer
