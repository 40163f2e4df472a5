// Every labelled control of a window is reached with an Alt key, and no two
// controls of one window page share a key: the check both programs' tests run
// over every window they open.
//
// A radio button needs no key of its own inside a group box that has one:
// the group's key moves to it and the arrow keys choose (bit-depth radios
// all read as digits, so one window could not give each its own). "OK" and
// "Cancel" are Enter and Esc. Pages of a tab widget are apart from each
// other; the window's own controls and its menu bar's titles are part of
// every page.
#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

inline QString altKeyOf(const QString& text) {
    return QKeySequence::mnemonic(text).toString();
}

namespace detail {

// The tab page `widget` lies on, or its window.
inline const QWidget* pageOf(const QWidget* widget) {
    for (const QWidget* at = widget; at != nullptr && !at->isWindow(); at = at->parentWidget()) {
        const QWidget* parent = at->parentWidget();
        if (qobject_cast<const QStackedWidget*>(parent) != nullptr &&
            qobject_cast<const QTabWidget*>(parent->parentWidget()) != nullptr)
            return at;
    }
    return widget->window();
}

inline bool groupHasKey(const QWidget* widget) {
    for (const QWidget* at = widget->parentWidget(); at != nullptr && !at->isWindow();
         at = at->parentWidget())
        if (const auto* group = qobject_cast<const QGroupBox*>(at))
            if (!altKeyOf(group->title()).isEmpty()) return true;
    return false;
}

// The caption of a control that takes an Alt key, and whether it must have one.
inline bool caption(const QWidget* widget, QString& text, bool& needsKey) {
    needsKey = true;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (qobject_cast<const QToolButton*>(widget) != nullptr) return false;  // icons
        text = button->text();
        QString plain = text;
        plain.remove('&');
        if (qobject_cast<const QPushButton*>(widget) != nullptr &&
            (plain == "OK" || plain == "Cancel"))
            needsKey = false;
        if (qobject_cast<const QRadioButton*>(widget) != nullptr && groupHasKey(widget))
            needsKey = false;
        return !text.isEmpty();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        text = group->title();
        needsKey = group->isCheckable();
        return !text.isEmpty();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        text = label->text();
        // One without a buddy counts only where it shows a key it cannot have.
        return !text.isEmpty() &&
               (label->buddy() != nullptr ||
                (label->textFormat() != Qt::RichText && !altKeyOf(text).isEmpty()));
    }
    return false;
}

// A control that shows no caption of its own: it is reached through the
// label it is the buddy of.
inline bool isInput(const QWidget* widget) {
    if (widget == nullptr) return false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) return !edit->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QSlider*>(widget) != nullptr;
}

// The layout (nested anywhere in `layout`) that holds `widget`.
inline const QLayout* layoutHolding(const QLayout* layout, const QWidget* widget) {
    if (layout == nullptr) return nullptr;
    if (layout->indexOf(widget) >= 0) return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (const QLayout* inner = layoutHolding(layout->itemAt(i)->layout(), widget)) return inner;
    return nullptr;
}

// The first control a layout item shows: the widget itself, or the first one
// of a row or column nested there ("Image dimensions" before width x height).
inline const QWidget* leadingWidget(QLayoutItem* item) {
    if (item == nullptr) return nullptr;
    if (item->widget() != nullptr) return item->widget();
    const QLayout* inner = item->layout();
    return inner == nullptr || inner->count() == 0 ? nullptr : leadingWidget(inner->itemAt(0));
}

// The control a label stands before in its layout (next in a row or column
// of boxes, to its right or below it in a grid), if that is an input: the
// control the label names. A label that follows an input in its row is a
// separator or a unit ("x" between a width and a height), not a name.
inline const QWidget* namedControl(const QLabel* label) {
    const QWidget* parent = label->parentWidget();
    const QLayout* layout = parent == nullptr ? nullptr : layoutHolding(parent->layout(), label);
    if (layout == nullptr) return nullptr;
    const int at = layout->indexOf(label);
    if (const auto* grid = qobject_cast<const QGridLayout*>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(at, &row, &column, &rows, &columns);
        if (column > 0 && isInput(leadingWidget(grid->itemAtPosition(row, column - 1))))
            return nullptr;
        for (const auto& [r, c] : {std::pair{row, column + columns}, std::pair{row + rows, column}})
            if (const QWidget* next = leadingWidget(grid->itemAtPosition(r, c)); isInput(next))
                return next;
        return nullptr;
    }
    const auto* box = qobject_cast<const QBoxLayout*>(layout);
    const bool inRow = box != nullptr && (box->direction() == QBoxLayout::LeftToRight ||
                                          box->direction() == QBoxLayout::RightToLeft);
    if (inRow && at > 0 && isInput(layout->itemAt(at - 1)->widget())) return nullptr;
    const QWidget* next =
        at + 1 < layout->count() ? leadingWidget(layout->itemAt(at + 1)) : nullptr;
    return isInput(next) ? next : nullptr;
}

}  // namespace detail

// What is wrong with the Alt keys of `window`'s controls ("" when nothing):
// controls without a key, and keys two controls of one page share.
inline std::string altKeyFaults(const QWidget* window) {
    struct Control {
        const QWidget* page;
        QString text;
    };
    std::vector<Control> controls;
    std::string faults;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window) continue;
        if (const auto* bar = qobject_cast<const QMenuBar*>(widget)) {
            for (const QAction* menu : bar->actions())
                if (menu->isVisible() && !altKeyOf(menu->text()).isEmpty())
                    controls.push_back({window, menu->text()});
            continue;
        }
        const QWidget* page = detail::pageOf(widget);
        QString text;
        bool needsKey = false;
        if (!widget->isVisibleTo(page) || !detail::caption(widget, text, needsKey)) continue;
        // A label's key works, and shows as a key, only with a buddy.
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (label != nullptr && label->buddy() == nullptr) {
            faults += "key without buddy: " + text.toStdString() + "; ";
            continue;
        }
        if (altKeyOf(text).isEmpty()) {
            if (needsKey) faults += "no key: " + text.toStdString() + "; ";
            continue;
        }
        controls.push_back({page, text});
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Control& a = controls[i];
            const Control& b = controls[j];
            const bool together = a.page == b.page || a.page == window || b.page == window;
            if (together && altKeyOf(a.text) == altKeyOf(b.text))
                faults +=
                    "shared key: " + a.text.toStdString() + " / " + b.text.toStdString() + "; ";
        }
    return faults;
}

// Plain labels of `window` that name the control after them ("" when none):
// the control is out of reach of the keyboard, and a label without `&` shows
// no key the check of captions could see. A label's control is the input
// next in its row or column of boxes, or to its right or below it in a grid.
inline std::string labelKeyFaults(const QWidget* window) {
    std::string faults;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->window() != window || label->buddy() != nullptr || label->text().isEmpty() ||
            !label->isVisibleTo(detail::pageOf(label)))
            continue;
        if (detail::namedControl(label) != nullptr)
            faults += "label without key: " + label->text().toStdString() + "; ";
    }
    return faults;
}

}  // namespace platform::testing
