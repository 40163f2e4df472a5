#include "volume/core/files/unsaved_vois.h"

#include "volume/core/files/voi_exports.h"

std::string voiQuestion(VoiDrop drop) {
    const char* why = "ending Vantu drops them";
    switch (drop) {
        case VoiDrop::VolumeLoad:
            why = "a loaded volume replaces them";
            break;
        case VoiDrop::VoiFileLoad:
            why = "a loaded VOI file replaces them";
            break;
        case VoiDrop::ProgramEnd:
            break;
    }
    return std::string("The VOIs are not saved, and ") + why + ".\r\nSave them first?";
}

bool unattendedGivesUp(VoiDrop drop) {
    return drop == VoiDrop::ProgramEnd;
}

bool keepsVois(int kind) {
    return kind != kVoiSaveText && kind != kVoiSaveBmf;
}

AfterVoiSave afterVoiSave(bool written, int kind) {
    if (!written) return AfterVoiSave::Stay;
    return keepsVois(kind) ? AfterVoiSave::GoOn : AfterVoiSave::AskAgain;
}

std::string exportKeepsNoVoisText(const std::string& path) {
    return "Only a .voi file keeps the VOIs with their names: \"" + path +
           "\" was written as an export, which cannot be loaded back as VOIs.\r\nThe VOIs are "
           "still not saved.";
}
