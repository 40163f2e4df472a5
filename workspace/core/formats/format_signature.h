// Whether a file that a reader refused is still of that reader's kind. The
// open-by-extension road reads as raw what no reader takes, which is right
// for headerless data but wrong for a bitmap, DICOM or scanner file that was
// cut short or damaged: its headers would be shown as pixels.
#pragma once

#include <string>

// True when the file carries the signature of format `index`: a bitmap's
// "BM" and header size, DICOM's preamble or first element, or a scanner
// header with its vendor's magic that the reader could decode. Raw has no
// signature; a file that cannot be opened as a regular file has none.
bool carriesFormatSignature(int index, const std::string& path);
