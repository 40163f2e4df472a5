#include "volume/forms/volume_editor_window.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>

#include "analysis/core/runner/analysis_runner.h"
#include "analysis/forms/progress_window.h"
#include "platform/dialogs.h"
#include "platform/qt/dialog_owner.h"
#include "volume/forms/analysis_3d_job.h"
#include "volume/forms/block_dialog.h"
#include "volume/forms/volume_view.h"
#include "workspace/forms/colour_conversion_dialog.h"
#include "workspace/forms/vantu_main_window.h"
#include "workspace/forms/vantu_windows.h"

namespace {

bool openGlAvailable() {
    QOpenGLContext probe;
    return probe.create();
}

}  // namespace

TVoiEditor::TVoiEditor(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("VoiEditor");
    setWindowTitle("3D Editor");
    resize(900, 680);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    outer->setMenuBar(buildMenus());
    // Left the tools, in the middle the scene, right the transforms and the
    // view panel; below the VOI panels with the slice controls.
    auto* middle = new QHBoxLayout;
    outer->addLayout(middle, 1);
    middle->addLayout(buildToolPanel());
    middle->addWidget(buildView(), 1);
    middle->addLayout(buildTransformPanel());
    outer->addLayout(buildVoiStrip());
    outer->addWidget(buildStatusBar());

    // Without a volume only loading, the option dialogs, Close and About act.
    for (QAction* a : {saveAsItem, loadRoiItem, saveRoiItem}) a->setEnabled(false);
    editMenu->setEnabled(false);
    analysisMenu->setEnabled(false);

    connectTransformButtons();
    connectViewPanel();
    connectSliceControls();
    connectShapeTools();
    registerProgressJob(kMode3D, [this]() -> std::optional<ProgressJob> {
        return make3DAnalysisJob(image_.get(), mask_.get(), analysis3DOptions(), names_);
    });
}

QMenuBar* TVoiEditor::buildMenus() {
    MainMenu1 = new QMenuBar(this);
    QMenu* file = MainMenu1->addMenu("&File");
    file->addAction("&Load image...", QKeySequence("Ctrl+L"), this, [this] { loadImageClick(); });
    file->addAction("Raw options...", this, [this] { rawOptionsClick(); });
    file->addAction("Color conversion...", this, [this] {
        if (_FormColor) platform::execOwnedBy(_FormColor, this);
    });
    file->addAction("Image options...", this, [this] { imageOptionsClick(); });
    saveAsItem =
        file->addAction("&Save as...", QKeySequence("Ctrl+S"), this, [this] { saveAsClick(); });
    loadRoiItem = file->addAction("Load ROI ...", this, [this] { LoadRoiClick(); });
    saveRoiItem = file->addAction("Save ROI ...", this, [this] { SaveRoiClick(); });
    file->addAction("Run macro...")->setVisible(false);
    file->addAction("Close", this, [this] { CloseClick(); });
    editMenu = MainMenu1->addMenu("&Edit");
    undoItem =
        editMenu->addAction("&Undo", QKeySequence("Alt+Backspace"), this, [this] { UndoClick(); });
    redoItem = editMenu->addAction("&Redo", QKeySequence("Shift+Alt+Backspace"), this,
                                   [this] { RedoClick(); });
    editMenu->addAction("Erase all ROIs", this, [this] { eraseAllRoisClick(); });
    editMenu->addAction("Erase active ROI", this, [this] { eraseActiveRoiClick(); });
    QMenu* viewMenu = MainMenu1->addMenu("&View");
    viewMenu->menuAction()->setVisible(false);
    analysisMenu = MainMenu1->addMenu("&Analysis");
    analysisMenu->addAction("Run 3D analysis", QKeySequence("Ctrl+A"), this,
                            [this] { runAnalysisClick(); });
    analysisMenu->addAction("Options...", QKeySequence("Ctrl+O"), this,
                            [this] { analysisOptionsClick(); });
    analysisMenu->addAction("Load options...", this, [] {
        if (_vantu) _vantu->Loadoptions1Click();
    });
    analysisMenu->addAction("Save options...", this, [] {
        if (_vantu) _vantu->Saveoptions1Click();
    });
    QMenu* help = MainMenu1->addMenu("&Help");
    help->addAction("&Contents")->setVisible(false);
    help->addAction("&About...", QKeySequence("Ctrl+F1"), this, [this] { AboutClick(); });
    return MainMenu1;
}

QWidget* TVoiEditor::buildView() {
    view = new VolumeView;
    view->status = [this](const std::string& text) { setStatus(text); };
    if (openGlAvailable()) return view;
    // Without OpenGL (no display) the view is kept but never shown: a window
    // holding it would be composed through OpenGL, which fails.
    view->setParent(nullptr);
    ownedView_.reset(view);
    auto* none = new QLabel("The 3D view needs OpenGL, which this display does not offer.");
    none->setAlignment(Qt::AlignCenter);
    return none;
}

QStatusBar* TVoiEditor::buildStatusBar() {
    status_ = new QStatusBar;
    statusPanel_ = new QLabel;
    status_->addWidget(statusPanel_, 1);
    return status_;
}

// The colouring and the display window redraw the slices (and refit an
// elastic surface, which follows the grey levels shown).
void TVoiEditor::connectViewPanel() {
    for (QRadioButton* r : {RadioGrey, RadioBand, RadioVoi})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (!on) return;
            rebuildSlices();
            refitIfElastic();
        });
    connect(TrMin, &QSlider::valueChanged, this, [this] {
        rebuildSlices();
        refitIfElastic();
    });
    connect(TrMax, &QSlider::valueChanged, this, [this] {
        rebuildSlices();
        refitIfElastic();
    });
}

void TVoiEditor::connectSliceControls() {
    auto wire = [this](QSlider* bar, QLineEdit* edit, QCheckBox* box,
                       void (TVoiEditor::*rebuild)()) {
        connect(bar, &QSlider::valueChanged, this, [this, edit, rebuild](int value) {
            edit->setText(QString::number(value));
            (this->*rebuild)();
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, rebuild] { (this->*rebuild)(); });
        connect(box, &QCheckBox::toggled, this, [this, rebuild] { (this->*rebuild)(); });
    };
    wire(TrackBarX, EditX, CheckBoxX, &TVoiEditor::SliceXToGL);
    wire(TrackBarY, EditY, CheckBoxY, &TVoiEditor::SliceYToGL);
    wire(TrackBarZ, EditZ, CheckBoxZ, &TVoiEditor::SliceZToGL);
}

TVoiEditor::~TVoiEditor() = default;

std::string TVoiEditor::statusText() const {
    return statusPanel_->text().toStdString();
}

void TVoiEditor::setStatus(const std::string& text) {
    statusPanel_->setText(QString::fromStdString(text));
}

DrawMode TVoiEditor::drawMode() const {
    const uint16_t bit = voiBit(activeVoi_);
    if (OverlapButton->isChecked()) return overlappingDraw(bit);
    if (EraseActiveButton->isChecked()) return eraseActive(bit);
    if (EraseAllButton->isChecked()) return DrawMode{0, 0};
    return nonOverlappingDraw(bit);
}

DisplayWindow TVoiEditor::displayWindow() const {
    return ::displayWindow(windowLow_, windowHigh_, TrMin->value(), TrMin->maximum(),
                           TrMax->value(), TrMax->maximum());
}

SliceColouring TVoiEditor::colouring() const {
    if (RadioBand->isChecked()) return SliceColouring::Band;
    if (RadioVoi->isChecked()) return SliceColouring::VoiOnly;
    return SliceColouring::Grey;
}

void TVoiEditor::rebuildSlices() {
    SliceXToGL();
    SliceYToGL();
    SliceZToGL();
}

void TVoiEditor::SliceXToGL() {
    sliceToGL(SliceAxis::X, EditX, TrackBarX, CheckBoxX);
}

void TVoiEditor::SliceYToGL() {
    sliceToGL(SliceAxis::Y, EditY, TrackBarY, CheckBoxY);
}

void TVoiEditor::SliceZToGL() {
    sliceToGL(SliceAxis::Z, EditZ, TrackBarZ, CheckBoxZ);
}

void TVoiEditor::sliceToGL(SliceAxis axis, QLineEdit* edit, QSlider* bar, QCheckBox* box) {
    if (!image_ || !mask_ || !box->isChecked()) {
        view->setSlice(axis, false);
        return;
    }
    bool number = false;
    const int typed = edit->text().toInt(&number);
    if (!number) return;  // not a number: everything stays
    const int position = std::clamp(typed, 0, std::max(sliceExtent(*image_, axis) - 1, 0));
    if (edit->text() != QString::number(position)) edit->setText(QString::number(position));
    {
        const QSignalBlocker block(bar);
        bar->setValue(position);
    }
    const SliceTexture texture =
        buildSliceTexture(*image_, *mask_, axis, position, visible_, colouring(), displayWindow());
    const VoxelSizes sizes = voxelSizes().sanitized();
    view->setSlice(axis, true, texture,
                   sliceQuad(*image_, axis, position,
                             {sizes.VoxelXSize, sizes.VoxelYSize, sizes.VoxelZSize}, texture));
}

void TVoiEditor::AboutClick() {
    platform::showMessage("About",
                          "3D VOI Editor\r\nPart of Vantu, the texture analysis workstation.");
}

void TVoiEditor::CloseClick() {
    close();
}

void TVoiEditor::closeEvent(QCloseEvent* event) {
    // Closing hides the editor with its VOIs, which come back with it: they
    // are asked about when something replaces them or the program ends.
    hide();
    // The tool windows serve the editor alone; left up, they would belong to
    // nothing the user sees.
    if (_Transformation) _Transformation->hide();
    if (_Block) _Block->hide();
    // The main window's "3D Editor" item shows whether the editor is up.
    if (_vantu)
        if (QAction* item = _vantu->action("3D Editor")) item->setChecked(false);
    event->accept();
}
