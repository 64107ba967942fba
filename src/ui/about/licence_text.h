#pragma once

#include <QString>

namespace pulsegram {

// The About window's memo text: our copyright line, then the end-user
// licence agreement, one memo line per text line.
QString LicenceText();

}  // namespace pulsegram
