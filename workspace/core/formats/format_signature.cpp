#include "workspace/core/formats/format_signature.h"

#include <array>
#include <cstdint>
#include <memory>

#include "platform/regular_file.h"
#include "workspace/core/formats/bmp_reader.h"
#include "workspace/core/formats/dicom_reader.h"
#include "workspace/core/formats/open_rules.h"
#include "workspace/core/formats/scanner_image.h"

namespace {

bool bitmapSignature(const std::string& path) {
    std::array<uint8_t, 18> head{};
    return platform::readFileStart(path, head) && hasBitmapSignature(head);
}

}  // namespace

bool carriesFormatSignature(int index, const std::string& path) {
    if (index == kFormatBitmap) return bitmapSignature(path);
    if (index == kFormatDicom || index == kFormatDicomDcm) {
        std::unique_ptr<DicomSource> source = DicomSource::openFile(path);
        return source && hasDicomSignature(*source);
    }
    if (const int id = scannerFormatId(index); id != 0) {
        // The header readers check the magic and that the header describes
        // an image; the pixels are what failed.
        ScannerInfo info;
        return ReadScannerInfo(path, id, info) == kScannerOk;
    }
    return false;
}
