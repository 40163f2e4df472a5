// When the 3D editor's VOIs hold work that no file keeps, and when the user
// is asked before they go. The VOIs are the mask and the 16 names; a slice
// edited in the main window's cross-section mode is written back into the
// mask before the rule is asked, so it counts like any other edit. Closing
// the editor only hides it, VOIs and all: only something loaded in their
// place and the end of the program drop them, and only then is the user
// asked. "Yes" to that question goes on with what was asked for once the
// VOIs are in a .voi file; an export (text list, .bmf) keeps no VOIs, so the
// user is told and asked again.
#pragma once

#include <string>

#include "volume/core/files/voi_file.h"
#include "volume/core/files/voi_save_mark.h"
#include "volume/core/volume/volume3d.h"

// What drops the VOIs.
enum class VoiDrop { VolumeLoad, VoiFileLoad, ProgramEnd };

// After "Yes" and the save it led to: the dropping goes on, the question
// comes again, or nothing is dropped (the save was cancelled or failed).
enum class AfterVoiSave { GoOn, AskAgain, Stay };

class UnsavedVois {
  public:
    // A volume or a .voi file loaded, or the VOIs saved as a .voi file.
    void markKept(const Volume3D& mask, const VoiNames& names) { mark_.markKept(mask, names); }
    // Mask or names differ from what a file keeps; an empty mask has
    // nothing to lose, and without a mask there are no VOIs.
    bool unsaved(const Volume3D* mask, const VoiNames& names) const {
        return mask && mark_.unsaved(*mask, names);
    }

  private:
    VoiSaveMark mark_;
};

// "The VOIs are not saved, and <what drops them>.\r\nSave them first?"
std::string voiQuestion(VoiDrop drop);

// Where nobody can answer (no display): the program's end gives the VOIs up,
// since waiting for an answer would lose them too; a load is not made.
bool unattendedGivesUp(VoiDrop drop);

// The VOI save's kind (the save filter's entry, see voi_exports.h) loads
// back as these VOIs: a .voi file, not an export.
bool keepsVois(int kind);

// `written`: the save dialog was accepted and the file of `kind` was written.
AfterVoiSave afterVoiSave(bool written, int kind);

// Told after an export written in answer to the question, before it comes again.
std::string exportKeepsNoVoisText(const std::string& path);
