// The editor's shapes, flood fill and their transforms.
#include "volume/forms/volume_editor_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <new>

#include "platform/dialogs.h"
#include "volume/core/shapes/region_grow.h"
#include "volume/core/shapes/shape_accept.h"
#include "volume/forms/block_dialog.h"
#include "volume/forms/volume_view.h"
#include "workspace/core/roi/roi_set.h"
#include "workspace/forms/vantu_windows.h"

namespace {

// The Block dialog and the Transformation window are created with the other
// windows, under the main window; they serve the editor, so they move under
// it before they show and open in front of it, not of the main window.
void keepInFrontOf(QWidget* window, QWidget* editor) {
    if (window->parentWidget() != editor) window->setParent(editor, window->windowFlags());
}

// The picture of the transform panel.
class TransformHint : public QLabel {
  public:
    TransformHint() : QLabel("T") {
        setAlignment(Qt::AlignCenter);
        setFixedSize(30, 30);
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setToolTip("Use the left or the right mouse buttons for different transformations");
    }

  protected:
    void mouseDoubleClickEvent(QMouseEvent*) override {
        if (!_Transformation) return;
        keepInFrontOf(_Transformation, window());
        _Transformation->show();
    }
};

// A paint pot tipping out a drop: the tool is armed and the next press fills.
QCursor fillCursor() {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::white);
    painter.translate(12, 12);
    painter.rotate(-30);
    painter.drawRect(-6, -5, 11, 12);
    painter.drawArc(-4, -10, 7, 10, 0, 180 * 16);
    painter.resetTransform();
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(4, 19), 2.5, 3.5);
    painter.end();
    // The hot spot is the drop's tip.
    return QCursor(pixmap, 4, 22);
}

// The editor's tool buttons: all of one size, and all but Load stay down
// while their tool or mode is in force.
QToolButton* toolButton(QBoxLayout* into, const char* name, const char* hint, const char* glyph,
                        bool checkable = true) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(glyph);
    b->setCheckable(checkable);
    b->setFixedSize(30, 30);
    into->addWidget(b);
    return b;
}

}  // namespace

// The shape tools, Load and the draw modes.
QBoxLayout* TVoiEditor::buildToolPanel() {
    auto* tools = new QVBoxLayout;
    const std::array<std::array<const char*, 3>, 10> shapes = {{
        {"EllipsoidButton", "Create elipsoidal ROI", "()"},
        {"CubeButton", "Create cubic ROI", "[]"},
        {"TetrahedronButton", "Create tetrahedral ROI", "/\\"},
        {"TubeButton", "Create tubular ROI ", "||"},
        {"ElasticSurfaceButton", "Create spherical-elastic ROI", "@"},
        {"FloodFill3D", "Flood Fill 3D", "F"},
        {"FillButton", "Accept - fill it in", "OK"},
        {"CancelButton", "Cancel", "X"},
        {"MoveButton2", "Move", "M"},
        {"CopyButton", "Copy", "C"},
    }};
    // One group: the button of the shape in hand stays down; Fill or Cancel
    // takes its place when the shape is done.
    auto* shapeGroup = new QButtonGroup(this);
    for (size_t k = 0; k < shapes.size(); ++k) {
        shapeButtons[k] = toolButton(tools, shapes[k][0], shapes[k][1], shapes[k][2]);
        shapeButtons[k]->setEnabled(false);
        shapeGroup->addButton(shapeButtons[k]);
    }
    EllipsoidButton = shapeButtons[0];
    CubeButton = shapeButtons[1];
    TetrahedronButton = shapeButtons[2];
    TubeButton = shapeButtons[3];
    ElasticSurfaceButton = shapeButtons[4];
    FloodFill3DButton = shapeButtons[5];
    FillButton = shapeButtons[6];
    CancelButton = shapeButtons[7];
    MoveButton2 = shapeButtons[8];
    CopyButton = shapeButtons[9];
    tools->addSpacing(8);
    LoadButton = toolButton(tools, "LoadButton", "Load Image", "L", false);
    connect(LoadButton, &QToolButton::clicked, this, [this] { loadImageClick(); });
    tools->addSpacing(8);
    NonoverlapButton = toolButton(tools, "NonoverlapButton", "Mode: non overlaping ROI", "N");
    OverlapButton = toolButton(tools, "OverlapButton", "Mode: overlaping ROI", "O");
    EraseActiveButton = toolButton(tools, "EraseActiveButton", "Mode: erase active ROI", "e");
    EraseAllButton = toolButton(tools, "EraseAllButton", "Mode: erase all ROIs", "E");
    auto* modes = new QButtonGroup(this);
    for (QToolButton* b : {NonoverlapButton, OverlapButton, EraseActiveButton, EraseAllButton})
        modes->addButton(b);
    NonoverlapButton->setChecked(true);
    tools->addStretch(1);
    return tools;
}

// The transform buttons, the view panel and the elastic surface's options.
QBoxLayout* TVoiEditor::buildTransformPanel() {
    auto* right = new QVBoxLayout;
    // Double-clicking the transform panel's picture opens the transformation window.
    auto* hint = new TransformHint;
    right->addWidget(hint);
    MoveAllButton = toolButton(right, "MoveAllButton", "Push or pull all", "Z");
    TurnAllButton = toolButton(right, "TurnAllButton", "Turn all", "R");
    transforms_ = new QButtonGroup(this);
    transforms_->addButton(MoveAllButton);
    transforms_->addButton(TurnAllButton);
    MoveButton = toolButton(right, "MoveButton", "Move, push or pull", "m");
    TurnButton = toolButton(right, "TurnButton", "Turn", "t");
    InflateButton = toolButton(right, "InflateButton", "Inflate or deflate", "i");
    FormButton = toolButton(right, "FormButton", "Modify shape", "f");
    for (QToolButton* b : {MoveButton, TurnButton, InflateButton, FormButton}) {
        transforms_->addButton(b);
        b->setEnabled(false);
    }
    TurnAllButton->setChecked(true);
    MoveAllButton->setEnabled(false);
    TurnAllButton->setEnabled(false);
    Panel3 = new QGroupBox;
    auto* panel3 = new QVBoxLayout(Panel3);
    RadioGrey = new QRadioButton("&Grey");
    RadioBand = new QRadioButton("&Band");
    RadioVoi = new QRadioButton("V&OI");
    RadioGrey->setChecked(true);
    TrMin = new QSlider(Qt::Vertical);
    TrMax = new QSlider(Qt::Vertical);
    TrMin->setRange(0, 100);
    TrMin->setValue(100);
    TrMax->setRange(0, 100);
    TrMax->setValue(0);
    for (QWidget* w : std::initializer_list<QWidget*>{RadioGrey, RadioBand, RadioVoi})
        panel3->addWidget(w);
    auto* bars = new QHBoxLayout;
    bars->addWidget(TrMin);
    bars->addWidget(TrMax);
    panel3->addLayout(bars);
    right->addWidget(Panel3);
    Panel3->hide();
    right->addWidget(buildShapePanel());
    right->addStretch(1);
    return right;
}

void TVoiEditor::connectTransformButtons() {
    connect(transforms_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        view->mouseMode = b == MoveAllButton   ? VolumeView::MouseMode::PushAll
                          : b == TurnAllButton ? VolumeView::MouseMode::TurnAll
                                               : VolumeView::MouseMode::None;
        if (b == MoveAllButton) {
            setStatus(distanceStatus(view->ViewMatrix));
        } else if (b == TurnAllButton) {
            setStatus(anglesStatus(view->ViewMatrix));
        } else if (const std::optional<ShapeTransform> t = activeTransform()) {
            setStatus(shapeTransformStatus(shapePose(), *t));
        }
    });
}

QWidget* TVoiEditor::buildShapePanel() {
    Panel5 = new QGroupBox;
    auto* panel5 = new QVBoxLayout(Panel5);
    RadioButtonAuto = new QRadioButton("A&uto");
    RadioButtonAuto->setToolTip("Automatically adjust parameters");
    RadioImageWB = new QRadioButton("&Light");
    RadioImageWB->setToolTip("Light object in dark environment");
    RadioImageBW = new QRadioButton("&Dark");
    RadioImageBW->setToolTip("Dark object in light environment");
    RadioButtonAuto->setChecked(true);
    CheckBoxWires = new QCheckBox("&Wires");
    ComboBoxDivider = new QComboBox;
    ComboBoxDivider->setToolTip("Sets a number of nodes");
    ComboBoxDivider->addItems({"Sparse", "Default", "Dense", "XDense"});
    ComboBoxDivider->setCurrentIndex(1);
    for (QWidget* w : std::initializer_list<QWidget*>{RadioButtonAuto, RadioImageWB, RadioImageBW,
                                                      CheckBoxWires, ComboBoxDivider})
        panel5->addWidget(w);
    Panel5->hide();
    return Panel5;
}

void TVoiEditor::connectShapeTools() {
    const auto ctrl = [] { return (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0; };
    connect(EllipsoidButton, &QToolButton::clicked, this,
            [this, ctrl] { ellipsoidButtonClick(ctrl()); });
    connect(CubeButton, &QToolButton::clicked, this, [this, ctrl] { cubeButtonClick(ctrl()); });
    connect(TetrahedronButton, &QToolButton::clicked, this, [this] { tetrahedronButtonClick(); });
    connect(TubeButton, &QToolButton::clicked, this, [this] { tubeButtonClick(); });
    connect(ElasticSurfaceButton, &QToolButton::clicked, this,
            [this] { elasticSurfaceButtonClick(); });
    connect(FloodFill3DButton, &QToolButton::clicked, this, [this] { FloodFill3DClick(); });
    connect(FillButton, &QToolButton::clicked, this, [this] { FillButtonClick(); });
    connect(CancelButton, &QToolButton::clicked, this, [this] { cancelButtonClick(); });
    connect(MoveButton2, &QToolButton::clicked, this, [this] { moveButton2Click(); });
    connect(CopyButton, &QToolButton::clicked, this, [this] { copyButtonClick(); });
    connect(CheckBoxWires, &QCheckBox::clicked, this, [this] {
        if (shapeKind_ == ShapeKind::ElasticSurface) showShape();
    });
    connect(ComboBoxDivider, &QComboBox::currentIndexChanged, this, [this] {
        if (shapeKind_ != ShapeKind::ElasticSurface) return;
        // A denser mesh is easier to follow as wires.
        CheckBoxWires->setChecked(true);
        fitElastic();
    });
    view->moveHandler = [this](QMouseEvent* event, QPoint last) {
        return shapeMouseMove(last, event->position().toPoint(),
                              !(event->buttons() & Qt::LeftButton));
    };
    view->pressHandler = [this](QMouseEvent* event) {
        if (shapeKind_ != ShapeKind::FloodFill) return false;
        const QPointF at = event->position();
        FloodFill(at.x() - view->width() / 2.0, view->height() / 2.0 - at.y(), view->width());
        return true;
    };
}

void TVoiEditor::pressTurnAll() {
    if (MoveAllButton->isChecked()) return;
    TurnAllButton->setChecked(true);
    view->mouseMode = VolumeView::MouseMode::TurnAll;
}

std::optional<ShapeTransform> TVoiEditor::activeTransform() const {
    const std::array<std::pair<QToolButton*, ShapeTransform>, 4> buttons = {
        {{MoveButton, ShapeTransform::Move},
         {TurnButton, ShapeTransform::Turn},
         {InflateButton, ShapeTransform::Inflate},
         {FormButton, ShapeTransform::Form}}};
    for (const auto& [button, transform] : buttons)
        if (button->isChecked() && button->isEnabled()) return transform;
    return std::nullopt;
}

void TVoiEditor::startShape(ShapeKind kind, QToolButton* button) {
    shapeKind_ = kind;
    button->setChecked(true);
    view->unsetCursor();
    FillButton->setEnabled(true);
    CancelButton->setEnabled(true);
    const bool solid = kind != ShapeKind::MoveVoi && kind != ShapeKind::CopyVoi;
    MoveButton->setEnabled(true);
    TurnButton->setEnabled(solid);
    InflateButton->setEnabled(solid);
    FormButton->setEnabled(kind == ShapeKind::Cube || kind == ShapeKind::Tube);
    Panel5->setVisible(kind == ShapeKind::ElasticSurface);
    // A transform button that just went grey must not keep the mouse.
    if (!activeTransform() && !MoveAllButton->isChecked()) pressTurnAll();
}

void TVoiEditor::endShape() {
    Panel5->hide();
    for (QToolButton* b :
         {FillButton, CancelButton, MoveButton, TurnButton, InflateButton, FormButton})
        b->setEnabled(false);
    pressTurnAll();
    shapeKind_ = ShapeKind::None;
    mesh_.reset();
    preview_ = {};
    view->setShapeGeometry({}, 0);
    view->unsetCursor();
    refreshVoiPanels();
}

void TVoiEditor::showShape() {
    ShapeGeometry geometry;
    switch (shapeKind_) {
        case ShapeKind::Ellipsoid:
            if (mesh_) geometry = meshSolidGeometry(*mesh_);
            break;
        case ShapeKind::ElasticSurface:
            if (mesh_)
                geometry = CheckBoxWires->isChecked() ? meshWireGeometry(*mesh_)
                                                      : meshSolidGeometry(*mesh_);
            break;
        case ShapeKind::Tube:
        case ShapeKind::TubeAlt:
        case ShapeKind::Cube:
        case ShapeKind::Tetrahedron:
            geometry = solidGeometry(shapeKind_, shapeParameter);
            break;
        case ShapeKind::MoveVoi:
        case ShapeKind::CopyVoi:
            geometry = preview_;
            break;
        case ShapeKind::None:
        case ShapeKind::FloodFill:
            break;
    }
    view->setShapeGeometry(std::move(geometry), kRoiColours[static_cast<size_t>(activeVoi_ - 1)]);
}

void TVoiEditor::fitElastic() {
    if (!image_) return;
    const DisplayWindow window = displayWindow();
    ShapeSampler sampler;
    sampler.image = image_.get();
    sampler.shape = view->ShapeMatrix;
    sampler.sizes = voxelSizes();
    sampler.low = window.low;
    sampler.high = window.high;
    const SurfaceMeshParameters parameters = elasticSurfaceParameters(
        ComboBoxDivider->currentIndex(), RadioImageBW->isChecked(), RadioButtonAuto->isChecked());
    mesh_ = std::make_unique<SurfaceMesh>(fitElasticSurface(parameters, sampler));
    showShape();
}

void TVoiEditor::refitIfElastic() {
    if (shapeKind_ == ShapeKind::ElasticSurface) fitElastic();
}

void TVoiEditor::rebuildShape() {
    if (view->shapeShown()) showShape();
    view->update();
}

ShapePose TVoiEditor::shapePose() const {
    return {view->ShapeMatrix, shapeParameter, secondShapeInteger};
}

void TVoiEditor::setShapePose(const ShapePose& pose) {
    view->ShapeMatrix = pose.shape;
    shapeParameter = pose.parameter;
    secondShapeInteger = pose.second;
    rebuildShape();
}

void TVoiEditor::placeFromBlock() {
    if (!_Block) return;
    const VoxelSizes s = voxelSizes().sanitized();
    keepInFrontOf(_Block, this);
    _Block->prepare(image_->maxWidth, image_->maxHeight, image_->sliceCount, s.VoxelXSize,
                    s.VoxelYSize, s.VoxelZSize);
    _Block->exec();
    view->ShapeMatrix = _Block->placement();
}

void TVoiEditor::ellipsoidButtonClick(bool place) {
    if (!image_) return;
    if (place) placeFromBlock();
    startShape(ShapeKind::Ellipsoid, EllipsoidButton);
    mesh_ = std::make_unique<SurfaceMesh>(makeSurfaceMesh(ellipsoidParameters()));
    showShape();
    if (_Transformation && _Transformation->isVisible()) _Transformation->ShowShapeTransform();
}

void TVoiEditor::cubeButtonClick(bool place) {
    if (!image_) return;
    if (place) placeFromBlock();
    startShape(ShapeKind::Cube, CubeButton);
    mesh_.reset();
    showShape();
    if (_Transformation && _Transformation->isVisible()) _Transformation->ShowShapeTransform();
}

void TVoiEditor::tetrahedronButtonClick() {
    if (!image_) return;
    startShape(ShapeKind::Tetrahedron, TetrahedronButton);
    mesh_.reset();
    showShape();
}

void TVoiEditor::tubeButtonClick() {
    if (!image_) return;
    startShape(ShapeKind::Tube, TubeButton);
    mesh_.reset();
    showShape();
}

void TVoiEditor::elasticSurfaceButtonClick() {
    if (!image_) return;
    startShape(ShapeKind::ElasticSurface, ElasticSurfaceButton);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fitElastic();
    QApplication::restoreOverrideCursor();
}

void TVoiEditor::moveButton2Click() {
    if (!mask_) return;
    // The VOI starts where it is: a shift left from an earlier shape would
    // move it at once.
    view->ShapeMatrix = identityMatrix16();
    sourceVoi_ = activeVoi_;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        preview_ = voxelFaceGeometry(voiFacePreview(*mask_, voiBit(sourceVoi_), voxelSizes()));
    } catch (const std::bad_alloc&) {
        // A ragged VOI in a large volume has many faces; the tool is not
        // started rather than the program ended.
        QApplication::restoreOverrideCursor();
        CancelButton->setChecked(true);
        endShape();
        platform::showMessage("Error", "Not enough memory to show the VOI while it is moved.",
                              platform::MessageButtons::Ok, platform::MessageIcon::Error);
        return;
    }
    QApplication::restoreOverrideCursor();
    startShape(ShapeKind::MoveVoi, MoveButton2);
    mesh_.reset();
    showShape();
    if (_Transformation && _Transformation->isVisible()) _Transformation->ShowShapeTransform();
}

void TVoiEditor::copyButtonClick() {
    moveButton2Click();
    if (shapeKind_ != ShapeKind::MoveVoi) return;
    shapeKind_ = ShapeKind::CopyVoi;
    CopyButton->setChecked(true);
}

void TVoiEditor::FillButtonClick() {
    FillButton->setChecked(true);
    bool filled = false;
    if (mask_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        AcceptedShape accepted;
        accepted.kind = shapeKind_;
        accepted.parameter = shapeParameter;
        accepted.mesh = mesh_.get();
        accepted.sourceBit = voiBit(sourceVoi_);
        filled = acceptShape(*mask_, accepted, view->ShapeMatrix, voxelSizes(), drawMode());
        QApplication::restoreOverrideCursor();
    }
    endShape();
    if (filled) maskChanged(true);
}

void TVoiEditor::cancelButtonClick() {
    CancelButton->setChecked(true);
    endShape();
}

bool TVoiEditor::shapeMouseMove(QPoint last, QPoint at, bool rightButton) {
    switch (shapeKind_) {
        case ShapeKind::None:
        case ShapeKind::FloodFill:
            return false;
        default:
            break;
    }
    const std::optional<ShapeTransform> transform = activeTransform();
    if (!transform) return false;
    ShapePose pose{view->ShapeMatrix, shapeParameter, secondShapeInteger};
    const std::string status = dragShape(pose, *transform, rightButton, last.x(), last.y(), at.x(),
                                         at.y(), view->ViewMatrix);
    view->ShapeMatrix = pose.shape;
    shapeParameter = pose.parameter;
    secondShapeInteger = pose.second;
    if (shapeKind_ == ShapeKind::ElasticSurface)
        fitElastic();
    else if (*transform == ShapeTransform::Form)
        showShape();
    view->update();
    setStatus(status);
    if (_Transformation && _Transformation->isVisible()) _Transformation->ShowShapeTransform();
    return true;
}

void TVoiEditor::FloodFill3DClick() {
    if (!image_) return;
    FloodFill3DButton->setChecked(true);
    endShape();
    shapeKind_ = ShapeKind::FloodFill;
    view->setCursor(fillCursor());
}

void TVoiEditor::FloodFill(double mouseX, double mouseY, int viewportWidth) {
    if (shapeKind_ != ShapeKind::FloodFill) return;
    GrowResult result = GrowResult::Unchanged;
    if (image_ && mask_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        SeedPick pick;
        pick.view = view->ViewMatrix;
        pick.viewportWidth = viewportWidth;
        pick.mouseX = mouseX;
        pick.mouseY = mouseY;
        pick.shown = {view->sliceShown(SliceAxis::X), view->sliceShown(SliceAxis::Y),
                      view->sliceShown(SliceAxis::Z)};
        pick.position = {TrackBarX->value(), TrackBarY->value(), TrackBarZ->value()};
        PackedVoxel seed;
        if (pickSeed(pick, volumeFrameOf(*image_, voxelSizes()), seed)) {
            const DisplayWindow window = displayWindow();
            GreyClassifier test;
            test.image = image_.get();
            test.low = window.low;
            test.high = window.high;
            const SliceColouring c = colouring();
            test.mode = c == SliceColouring::VoiOnly ? GreyTest::None
                        : c == SliceColouring::Band  ? GreyTest::Band
                                                     : GreyTest::Grey;
            result = RegionGrow3D(test, *mask_, seed.x, seed.y, seed.z, drawMode(), visible_);
        }
        QApplication::restoreOverrideCursor();
    }
    CancelButton->setChecked(true);
    endShape();
    // Every press ends the tool with a snapshot, also one that met no slice.
    maskChanged(true);
    if (result == GrowResult::OutOfMemory)
        platform::showMessage("Error",
                              "Not enough memory to grow the region: it was filled only in part.",
                              platform::MessageButtons::Ok, platform::MessageIcon::Error);
}
