#include "volume/core/files/unsaved_vois.h"

#include <gtest/gtest.h>

#include "volume/core/files/voi_exports.h"

namespace {

Volume3D emptyMask() {
    Volume3D mask(2);
    for (int32_t z = 0; z < 2; ++z) Volume3DSetSlice(mask, nullptr, 4, 3, z);
    return mask;
}

}  // namespace

TEST(UnsavedVois, AnEditOrARenameSinceTheLastKeptStateIsUnsaved) {
    Volume3D mask = emptyMask();
    VoiNames names;
    UnsavedVois vois;
    vois.markKept(mask, names);
    EXPECT_FALSE(vois.unsaved(nullptr, names));
    EXPECT_FALSE(vois.unsaved(&mask, names));
    names[0] = "lesion";  // a name on an empty mask loses nothing
    EXPECT_FALSE(vois.unsaved(&mask, names));
    Volume3DSetVoxel(mask, 1, 1, 1, 1);
    EXPECT_TRUE(vois.unsaved(&mask, names));
    vois.markKept(mask, names);
    EXPECT_FALSE(vois.unsaved(&mask, names));
    names[0] = "liver";
    EXPECT_TRUE(vois.unsaved(&mask, names));
    names[0] = "lesion";  // back to what the file keeps
    EXPECT_FALSE(vois.unsaved(&mask, names));
}

TEST(UnsavedVois, YesGoesOnOnlyAfterAVoiFileAndAsksAgainAfterAnExport) {
    EXPECT_EQ(afterVoiSave(true, 1), AfterVoiSave::GoOn);
    EXPECT_EQ(afterVoiSave(true, kVoiSaveText), AfterVoiSave::AskAgain);
    EXPECT_EQ(afterVoiSave(true, kVoiSaveBmf), AfterVoiSave::AskAgain);
    EXPECT_EQ(afterVoiSave(false, 1), AfterVoiSave::Stay);  // cancelled or failed
    EXPECT_EQ(exportKeepsNoVoisText("/d/list.txt").rfind("Only a .voi file keeps the VOIs", 0), 0u);
    EXPECT_NE(exportKeepsNoVoisText("/d/list.txt").find("\"/d/list.txt\""), std::string::npos);

    EXPECT_EQ(voiQuestion(VoiDrop::VolumeLoad),
              "The VOIs are not saved, and a loaded volume replaces them.\r\nSave them first?");
    EXPECT_EQ(voiQuestion(VoiDrop::VoiFileLoad),
              "The VOIs are not saved, and a loaded VOI file replaces them.\r\nSave them first?");
    EXPECT_EQ(voiQuestion(VoiDrop::ProgramEnd),
              "The VOIs are not saved, and ending Vantu drops them.\r\nSave them first?");
    // Without a display a load is not made, but the program's end goes on.
    EXPECT_FALSE(unattendedGivesUp(VoiDrop::VolumeLoad));
    EXPECT_TRUE(unattendedGivesUp(VoiDrop::ProgramEnd));
}
