// The editor's 3D analysis: its options and the run.
#include "volume/forms/volume_editor_window.h"

#include <algorithm>

#include "analysis/core/reports/report_document.h"
#include "analysis/core/runner/analysis_runner.h"
#include "analysis/forms/progress_window.h"
#include "analysis/forms/report_window.h"
#include "platform/dialogs.h"
#include "platform/qt/dialog_owner.h"
#include "volume/forms/analysis_3d_options_dialog.h"
#include "workspace/forms/vantu_windows.h"

void TVoiEditor::analysisOptionsClick() {
    if (_Options) platform::execOwnedBy(_Options, this);
}

void TVoiEditor::runAnalysisClick() {
    if (!image_ || !mask_) {
        platform::showError(kCannotStart3DMessage);
        return;
    }
    // Sixteen empty columns would be a report of nothing. The panels' counts
    // follow every change of the mask, so the mask need not be scanned again.
    if (std::all_of(counts_.begin(), counts_.end(), [](int64_t n) { return n == 0; })) {
        platform::showError(kNoVoiDrawnMessage);
        return;
    }
    if (_Progress == nullptr) return;
    AnalysisMode = kMode3D;
    platform::execOwnedBy(_Progress, this);
    if (NthReportDocument(0) != nullptr && _Report != nullptr) _Report->showInFront();
}
