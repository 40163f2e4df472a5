// The editor's VOI panels and names, the undo ring's steps and erasing.
#include "volume/forms/volume_editor_window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>

#include "platform/qt/qt_text.h"
#include "volume/forms/volume_view.h"
#include "workspace/core/roi/roi_set.h"

// A VOI panel of the strip: its number on its colour; a single border when
// selected (Roi) or shown (Vroi).
class VoiPanel : public QLabel {
  public:
    VoiPanel(int voi, bool visibility, TVoiEditor* editor)
        : voi_(voi), visibility_(visibility), editor_(editor) {
        setText(visibility ? QString() : QString::number(voi));
        setAlignment(Qt::AlignCenter);
        setFixedSize(24, visibility ? 10 : 20);
        setAutoFillBackground(true);
        setObjectName(QString(visibility ? "Vroi%1" : "Roi%1").arg(voi));
        setBorder(visibility);
        setColour(visibility ? palette().color(QPalette::Button)
                             : platform::colourFromBgr(kRoiColours[static_cast<size_t>(voi - 1)]));
    }
    void setBorder(bool single) {
        border_ = single;
        setFrameStyle(single ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    }
    bool border() const { return border_; }
    void setColour(const QColor& colour) {
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (visibility_) {
            editor_->vroiClick(voi_);
        } else if (event->button() == Qt::RightButton) {
            rename();
        } else {
            editor_->RoiClick(voi_);
        }
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        if (!visibility_) rename();
    }

  private:
    void rename() {
        bool ok = false;
        const QString name = QInputDialog::getText(
            this, "ROI remark", QString("Roi%1 remark (class name):").arg(voi_), QLineEdit::Normal,
            QString::fromStdString(editor_->names()[static_cast<size_t>(voi_ - 1)]), &ok);
        if (!ok) return;
        editor_->renameVoi(voi_, name.toStdString());
        setToolTip(name);
    }
    int voi_;
    bool visibility_;
    TVoiEditor* editor_;
    bool border_ = false;
};

// The VOI panels, the slice check boxes, track bars and edits.
QBoxLayout* TVoiEditor::buildVoiStrip() {
    auto* strip = new QGridLayout;
    strip->setHorizontalSpacing(2);
    strip->setVerticalSpacing(1);
    for (int k = 1; k <= kVoiCount; ++k) {
        Roi[static_cast<size_t>(k - 1)] = new VoiPanel(k, false, this);
        Vroi[static_cast<size_t>(k - 1)] = new VoiPanel(k, true, this);
        strip->addWidget(Roi[static_cast<size_t>(k - 1)], 0, k - 1);
        strip->addWidget(Vroi[static_cast<size_t>(k - 1)], 1, k - 1);
    }
    Roi[0]->setBorder(true);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(strip);
    auto slice = [&](const char* axis, QSlider*& bar, QLineEdit*& edit, QCheckBox*& box) {
        box = new QCheckBox(axis);
        box->setChecked(true);
        bar = new QSlider(Qt::Horizontal);
        bar->setRange(0, 0);
        bar->setMinimumWidth(80);
        edit = new QLineEdit("0");
        edit->setFixedWidth(44);
        for (QWidget* w : std::initializer_list<QWidget*>{box, bar, edit}) {
            w->setEnabled(false);
            bottom->addWidget(w);
        }
    };
    // Alt keys apart from the menu bar's (File, Edit, Analysis, Help).
    slice("&X", TrackBarX, EditX, CheckBoxX);
    slice("&Y", TrackBarY, EditY, CheckBoxY);
    slice("&Z", TrackBarZ, EditZ, CheckBoxZ);
    return bottom;
}

void TVoiEditor::renameVoi(int voi, const std::string& name) {
    names_[static_cast<size_t>(voi - 1)] = name;
    if (!mask_) return;
    undo_.amend(*mask_, names_);
    updateUndoItems();
}

void TVoiEditor::RoiClick(int voi) {
    for (VoiPanel* p : Roi) p->setBorder(false);
    Roi[static_cast<size_t>(voi - 1)]->setBorder(true);
    activeVoi_ = voi;
    const bool has = counts_[static_cast<size_t>(voi - 1)] > 0;
    MoveButton2->setEnabled(has);
    CopyButton->setEnabled(has);
    // The shape is drawn in the active VOI's colour.
    if (view->shapeShown()) showShape();
}

void TVoiEditor::vroiClick(int voi) {
    VoiPanel* panel = Vroi[static_cast<size_t>(voi - 1)];
    panel->setBorder(!panel->border());
    visible_ = 0;
    for (int k = 0; k < kVoiCount; ++k)
        if (Vroi[static_cast<size_t>(k)]->border()) visible_ |= static_cast<uint16_t>(1u << k);
    rebuildSlices();
}

void TVoiEditor::refreshVoiPanels() {
    counts_.fill(0);
    if (mask_) Volume3DCountVoxels(*mask_, counts_);
    for (int k = 0; k < kVoiCount; ++k) {
        Vroi[static_cast<size_t>(k)]->setColour(
            counts_[static_cast<size_t>(k)] > 0
                ? platform::colourFromBgr(kRoiColours[static_cast<size_t>(k)])
                : palette().color(QPalette::Button));
        Roi[static_cast<size_t>(k)]->setToolTip(
            QString::fromStdString(names_[static_cast<size_t>(k)]));
    }
    const bool has = mask_ && counts_[static_cast<size_t>(activeVoi_ - 1)] > 0;
    MoveButton2->setEnabled(has);
    CopyButton->setEnabled(has);
}

void TVoiEditor::maskChanged(bool snapshot) {
    if (!mask_) return;
    if (snapshot) undo_.push(*mask_, names_);
    refreshVoiPanels();
    rebuildSlices();
    updateUndoItems();
}

void TVoiEditor::updateUndoItems() {
    undoItem->setEnabled(undo_.canUndo());
    redoItem->setEnabled(undo_.canRedo());
}

void TVoiEditor::UndoClick() {
    if (mask_ && undo_.undo(*mask_, names_)) maskChanged(false);
}

void TVoiEditor::RedoClick() {
    if (mask_ && undo_.redo(*mask_, names_)) maskChanged(false);
}

void TVoiEditor::eraseAllRoisClick() {
    if (!mask_) return;
    Volume3DMaskAll(*mask_, 0, 0);
    maskChanged(true);
}

void TVoiEditor::eraseActiveRoiClick() {
    if (!mask_) return;
    Volume3DMaskAll(*mask_, static_cast<uint16_t>(~voiBit(activeVoi_)), 0);
    maskChanged(true);
}
