#include "TypedDateTimeEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

TypedDateTimeEdit::TypedDateTimeEdit(QWidget *parent) : QDateTimeEdit(parent) {}

TypedDateTimeEdit::~TypedDateTimeEdit() = default;

namespace {

// Shift and the like: typing ":" presses Shift first.
bool isModifierKey(int key)
{
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr;
}

} // namespace

void TypedDateTimeEdit::keyPressEvent(QKeyEvent *event)
{
    if (isModifierKey(event->key())) {
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    const bool typed = text.size() == 1 && text.at(0).isPrint() &&
                       !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const bool digit = typed && text.at(0).isDigit();
    if (typed && !digit && m_movedOn) {
        // The edit moved on by itself; the typed separator belongs to the field it left.
        m_movedOn = false;
        event->accept();
        return;
    }
    // The edit refuses a key over a selection of several fields, the whole text included:
    // the key goes to the first field instead.
    if (typed && lineEdit()->hasSelectedText() &&
        lineEdit()->selectedText() == lineEdit()->text()) {
        setCurrentSectionIndex(0);
        setSelectedSection(sectionAt(0));
    }
    const int section = currentSectionIndex();
    QDateTimeEdit::keyPressEvent(event);
    m_movedOn = digit && currentSectionIndex() > section;
}

void TypedDateTimeEdit::focusInEvent(QFocusEvent *event)
{
    m_movedOn = false;
    QDateTimeEdit::focusInEvent(event);
}
