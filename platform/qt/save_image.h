// Pictures saved the way every other file is: encoded in memory first, so
// that a failed encoding or write never leaves a half-written picture behind.
#pragma once

#include <string>

class QImage;

namespace platform {

// Encodes `image` in `format` ("BMP", "PNG") and writes it with
// writeWholeFileAtomically. False, the old file untouched, when either fails.
bool saveImageAtomically(const QImage& image, const std::string& path, const char* format);

}  // namespace platform
