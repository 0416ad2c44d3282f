/*
 * Drives real widgets with synthetic left clicks, and answers modal file dialogs through a
 * repeating timer that runs while a FileDialogAnswer lives.
 */
#include "UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

namespace UserInput {

void clickCentre(QWidget *widget, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, widget->rect().center());
}

void clickCheckBox(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    // Clicks the style's click rectangle, because the middle of a wide box can lie outside its
    // indicator and text.
    const QRect area = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, area.center());
}

FileDialogAnswer::FileDialogAnswer(std::function<void(QFileDialog *)> answer)
{
    // Checks every 10 ms; the timer stops when the object is destroyed.
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [answer] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
            answer(dialog);
    });
    m_timer.start();
}

} // namespace UserInput
