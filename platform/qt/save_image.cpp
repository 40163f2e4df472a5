#include "platform/qt/save_image.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <string_view>

#include "platform/files.h"

namespace platform {

bool saveImageAtomically(const QImage& image, const std::string& path, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, format) &&
           writeWholeFileAtomically(
               path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace platform
