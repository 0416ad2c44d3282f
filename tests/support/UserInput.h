#pragma once

#include <QTimer>
#include <Qt>

#include <functional>

class QCheckBox;
class QFileDialog;
class QWidget;

// Mouse input as a user gives it, for tests that drive real widgets.
namespace UserInput {

// A left click into the middle of the widget.
void clickCentre(QWidget *widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A left click on the box's own clickable area (its indicator and text).
void clickCheckBox(QCheckBox *box);

// While it lives, answers the file dialog the program holds open as modal, as `answer` does
// (again every moment while the dialog stays open).
class FileDialogAnswer
{
public:
    explicit FileDialogAnswer(std::function<void(QFileDialog *)> answer);

private:
    QTimer m_timer;
};

} // namespace UserInput
