// The editor's file commands and the question before unsaved VOIs go.
#include "volume/forms/volume_editor_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include "platform/dialogs.h"
#include "platform/file_dialog_requests.h"
#include "platform/qt/dialog_owner.h"
#include "volume/core/files/bmf_volume.h"
#include "volume/core/files/dicom_volume_writer.h"
#include "volume/core/files/series_loaders.h"
#include "volume/core/files/series_order.h"
#include "volume/core/files/voi_exports.h"
#include "volume/forms/voxel_size_dialog.h"
#include "workspace/forms/raw_options_dialog.h"
#include "workspace/forms/vantu_main_window.h"
#include "workspace/forms/vantu_windows.h"

namespace {

// Names typed with another kind's extension than the filter chosen open as
// that kind: a .bmf read as a bitmap series would give one meaningless slice.
int volumeKindOfNames(const std::vector<std::string>& paths, int chosen) {
    const int kind =
        paths.empty() ? 0 : platform::filterIndexOfName(kVolumeLoadFilter, paths.front());
    for (const std::string& path : paths)
        if (platform::filterIndexOfName(kVolumeLoadFilter, path) != kind) return chosen;
    return kind == 0 ? chosen : kind;
}

}  // namespace

bool TVoiEditor::mayReplaceWorkspaceRois() {
    if (!workspaceRois.unsaved || !workspaceRois.unsaved()) return true;
    // A save that was cancelled or failed loads nothing: the ROIs stay.
    return platform::offerToSave(
        {.caption = kVoiQuestionCaption,
         .text = "The ROIs of the main window's image are not saved, and the slices of a loaded "
                 "volume replace them.\r\nSave them first?"},
        workspaceRois.save);
}

bool TVoiEditor::voisUnsaved() const {
    return unsaved_.unsaved(mask_.get(), names_);
}

bool TVoiEditor::mayDropVois(VoiDrop drop) {
    syncCrossSection();
    platform::MessageRequest request{.caption = kVoiQuestionCaption, .text = voiQuestion(drop)};
    if (unattendedGivesUp(drop)) {
        request.unattendedAnswer = platform::MessageResult::No;
        request.unattendedNote = "The 3D editor's VOIs are given up.";
    }
    while (voisUnsaved()) {
        AfterVoiSave next = AfterVoiSave::Stay;
        std::string exported;
        const bool mayGo = platform::offerToSave(request, [&] {
            const VoiSaveDone saved = saveVois();
            next = afterVoiSave(saved.written, saved.kind);
            exported = saved.path;
            return next == AfterVoiSave::GoOn;
        });
        if (mayGo) return true;
        // "Yes" never ends in nothing: an export is named for what it is and
        // the question comes again.
        if (next != AfterVoiSave::AskAgain) return false;
        platform::showMessage(kVoiQuestionCaption, exportKeepsNoVoisText(exported),
                              platform::MessageButtons::Ok, platform::MessageIcon::Information);
    }
    return true;
}

bool TVoiEditor::mayEndProgram() {
    return mayDropVois(VoiDrop::ProgramEnd);
}

void TVoiEditor::loadImageClick() {
    // Both questions come before the load dialog: a volume chosen and then
    // refused would be a choice made for nothing.
    if (!mayDropVois(VoiDrop::VolumeLoad) || !mayReplaceWorkspaceRois()) return;
    platform::FileDialogRequest request = platform::fileDialogRequest(
        platform::FileDialogKind::Open, "Load 3D data", kVolumeLoadFilter, ".bmp");
    request.multiSelect = true;
    const platform::FileDialogResult answer = platform::showFileDialog(request);
    if (!answer.accepted) return;
    std::vector<std::string> paths = answer.paths;
    if (paths.empty()) paths.push_back(answer.path);
    loadVolume(volumeKindOfNames(paths, answer.filterIndex), paths);
}

bool TVoiEditor::loadVolume(int filterIndex, const std::vector<std::string>& paths) {
    // A slice handed over from the previous volume never goes into this one.
    crossSectionPending_ = true;
    crossSection_.reset();
    setStatus("");
    if (_vantu) _vantu->state.FeaturePrefix.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    VolumeLoad load;
    const std::vector<std::string> sorted = sortSeriesPaths(paths);
    switch (filterIndex) {
        case 1:
            load = loadBitmapSeries(sorted, _vantu ? _vantu->state.ColorMode : 0);
            break;
        case 2:
            load = loadRawSeries(sorted, _RawOptions ? _RawOptions->values : RawOptions());
            break;
        case 3:
            load = loadBmfVolume(paths.front());
            break;
        default:
            load = loadDicomSeries(sorted);
            break;
    }
    QApplication::restoreOverrideCursor();
    if (!load.ok()) {
        platform::showMessage("Error",
                              load.error.empty() ? std::string(kNoSliceMessage) : load.error,
                              platform::MessageButtons::Ok, platform::MessageIcon::Error);
        return false;
    }
    image_ = std::move(load.image);
    mask_ = std::move(load.mask);
    if (load.hasVoxelSizes) voxelSizes() = load.voxelSizes;
    if (_vantu) {
        _vantu->state.LoadedColorMode = load.loadedColourMode;
        _vantu->state.FeaturePrefix = load.featurePrefix;
    }
    if (!load.statusText.empty()) setStatus(load.statusText);
    undo_.reset();
    names_ = VoiNames();
    voiFileName_.clear();
    // The loaded state opens the ring, so the first edit can be undone.
    undo_.push(*mask_, names_);
    unsaved_.markKept(*mask_, names_);
    Volume3DMinMax(*image_);
    windowLow_ = image_->min;
    windowHigh_ = image_->max;
    enableAfterLoad();
    return true;
}

void TVoiEditor::enableAfterLoad() {
    Panel3->show();
    endShape();
    for (QToolButton* b : {EllipsoidButton, CubeButton, TetrahedronButton, TubeButton,
                           ElasticSurfaceButton, FloodFill3DButton})
        b->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBoxX, CheckBoxY, CheckBoxZ, EditX, EditY,
                                                      EditZ, TrackBarX, TrackBarY, TrackBarZ,
                                                      MoveAllButton, TurnAllButton})
        w->setEnabled(true);
    for (QAction* a : {saveAsItem, loadRoiItem, saveRoiItem}) a->setEnabled(true);
    editMenu->setEnabled(true);
    analysisMenu->setEnabled(true);
    const std::array<std::pair<QSlider*, int32_t>, 3> bars = {{{TrackBarX, image_->maxWidth},
                                                               {TrackBarY, image_->maxHeight},
                                                               {TrackBarZ, image_->sliceCount}}};
    for (const auto& [bar, extent] : bars) {
        const QSignalBlocker block(bar);
        bar->setRange(0, std::max(extent - 1, 0));
        bar->setValue(extent / 2);
    }
    EditX->setText(QString::number(TrackBarX->value()));
    EditY->setText(QString::number(TrackBarY->value()));
    EditZ->setText(QString::number(TrackBarZ->value()));
    rebuildSlices();
    refreshVoiPanels();
    updateUndoItems();
}

void TVoiEditor::saveAsClick() {
    if (!image_) return;
    platform::FileDialogRequest request = platform::fileDialogRequest(
        platform::FileDialogKind::Save, "Save 3D data", kVolumeSaveFilter, ".bmf");
    request.fileName = "new";
    const platform::FileDialogResult answer = platform::showFileDialog(request);
    if (!answer.accepted) return;
    const VolumeSaveStatus status = answer.filterIndex == 2
                                        ? saveDicomVolume(*image_, answer.path)
                                        : saveBmfVolume(*image_, voxelSizes(), answer.path);
    if (status != VolumeSaveStatus::Ok)
        platform::showError("Cannot create file \"" + answer.path + "\".");
}

void TVoiEditor::LoadRoiClick() {
    if (!image_ || !mask_) {
        platform::showError(kLoadVoiFirstMessage);
        return;
    }
    if (!mayDropVois(VoiDrop::VoiFileLoad)) return;
    platform::FileDialogRequest request = platform::fileDialogRequest(
        platform::FileDialogKind::Open, "Load ROI", kVoiLoadFilter, ".voi");
    const platform::FileDialogResult answer = platform::showFileDialog(request);
    if (!answer.accepted) return;
    const VoiLoadResult result = LoadVoi(*mask_, names_, answer.path);
    if (result.status != VoiLoadStatus::Loaded) {
        platform::showError("Cannot load the file \"" + answer.path + "\".");
        return;
    }
    // Only a loaded file names the next save: an undo snapshot never does.
    voiFileName_ = answer.path;
    unsaved_.markKept(*mask_, names_);
    maskChanged(true);
}

void TVoiEditor::SaveRoiClick() {
    saveVois();
}

TVoiEditor::VoiSaveDone TVoiEditor::saveVois() {
    VoiSaveDone done;
    if (!mask_) return done;
    platform::FileDialogRequest request =
        platform::fileDialogRequest(platform::FileDialogKind::Save, "Save ROI", kVoiSaveFilter);
    request.fileName = voiFileName_.empty() ? std::string("new.voi") : voiFileName_;
    // A bare name takes the extension of the kind chosen, so a text list is
    // never named .voi.
    const platform::FileDialogResult answer = platform::showFileDialog(request);
    if (!answer.accepted) return done;
    // The seam gave a bare name the chosen kind's extension; a name typed
    // with one kind's extension is written as that kind: VOI runs under a
    // .txt or .bmf name would be a file nothing reads as such.
    done.path = answer.path;
    const int named = platform::filterIndexOfName(kVoiSaveFilter, done.path);
    done.kind = named != 0 ? named : answer.filterIndex;
    if (SaveVoi(*mask_, image_.get(), names_, voxelSizes(), done.path, done.kind) !=
        VoiSaveStatus::Ok) {
        platform::showError("Cannot create file \"" + done.path + "\".");
        return done;
    }
    done.written = true;
    if (keepsVois(done.kind)) unsaved_.markKept(*mask_, names_);
    return done;
}

void TVoiEditor::rawOptionsClick() {
    if (_RawOptions) _RawOptions->showForVolumeEditor(this);
}

void TVoiEditor::imageOptionsClick() {
    if (_ImageLoadOptions) platform::execOwnedBy(_ImageLoadOptions, this);
    rebuildSlices();
}
