#include "TypedDateTimeEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

TypedDateTimeEdit::TypedDateTimeEdit(QWidget *parent) : QDateTimeEdit(parent)
{
    // A click into the text goes to the line edit, not to this widget.
    lineEdit()->installEventFilter(this);
}

TypedDateTimeEdit::~TypedDateTimeEdit() = default;

namespace {

// Shift and the like: typing ":" presses Shift first.
bool isModifierKey(int key)
{
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr;
}

// The display format read with or without leading zeros: a last field typed with one digit
// ("0" for the seconds) reads as the time the edit completes it to.
QString readingFormat(QString format)
{
    for (const char *twice : {"MM", "dd", "hh", "HH", "mm", "ss"})
        format.replace(QLatin1String(twice), QString(QLatin1Char(twice[0])));
    return format;
}

} // namespace

bool TypedDateTimeEdit::confirmShownTime()
{
    if (!m_stopped && !m_notAsShown && showsItsTime()) {
        m_held = dateTime();
        setRefused(false);
        return true;
    }
    putBack();
    setRefused(true);
    return false;
}

void TypedDateTimeEdit::selectWhole()
{
    forgetTyping();
    selectAll();
    m_selectWholeOnFocus = !hasFocus();
}

bool TypedDateTimeEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A click places the cursor by hand: what the field shows from now on is the user's.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        m_stopped = false;
        m_notAsShown = false;
        forgetTyping();
        setRefused(false);
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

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
    m_notAsShown = false;
    if (!typed) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Read now: the edit mends or reverts a text it cannot take on its own.
            m_notAsShown = !showsItsTime();
        } else if (event->key() != Qt::Key_Escape) {
            // Editing or moving by hand ends a typing that stopped.
            m_stopped = false;
            setRefused(false);
        }
        forgetTyping();
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    if (m_stopped) {
        // The rest of a typed time that stopped: nothing lands in the fields after.
        event->accept();
        return;
    }
    if (!digit && m_movedOn && isSeparator(text.at(0))) {
        // The edit moved on by itself; the typed separator belongs to the field it left.
        m_movedOn = m_movedOnEarly = false;
        event->accept();
        return;
    }
    if (digit && m_movedOnEarly) {
        // The field before took one digit and moved on because none could follow it (a "3"
        // for a day in February): this digit was meant for it.
        stopTyping(currentSectionIndex() - 1);
        event->accept();
        return;
    }
    // The edit refuses a key over a selection of several fields, the whole text included:
    // the key goes to the first field instead.
    if (lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text()) {
        setCurrentSectionIndex(0);
        setSelectedSection(sectionAt(0));
    }
    const int section = currentSectionIndex();
    if (section != m_digitsSection) {
        m_digitsSection = section;
        m_digits = 0;
    }
    const QString before = lineEdit()->text();
    QDateTimeEdit::keyPressEvent(event);
    m_movedOn = m_movedOnEarly = false;
    if (!digit) {
        // A letter, or a separator where none follows the field, is dropped by the edit
        // without a trace: the typing stops there, as for a digit refused.
        if (lineEdit()->text() == before && currentSectionIndex() == section)
            stopTyping(section);
        else
            setRefused(false);
        return;
    }
    ++m_digits;
    // A digit refused, or taken as another one (a "9" after "2" for a day in February
    // becomes "28"), leaves the field without it at its end.
    const int now = currentSectionIndex();
    const QString field = sectionText(sectionAt(section));
    if (now < section || !field.endsWith(text)) {
        stopTyping(section);
        return;
    }
    setRefused(false);
    if (now > section) {
        m_movedOn = true;
        m_movedOnEarly = m_digits < field.size();
    }
}

void TypedDateTimeEdit::focusInEvent(QFocusEvent *event)
{
    forgetTyping();
    if (!m_stopped && !m_notAsShown && showsItsTime())
        m_held = dateTime();
    QDateTimeEdit::focusInEvent(event);
    // Left alone, the edit selects its first field as it first gets the keyboard, and the
    // field of its last use as its window gets it back.
    if (m_selectWholeOnFocus && event->reason() != Qt::MouseFocusReason)
        selectAll();
    m_selectWholeOnFocus = false;
}

void TypedDateTimeEdit::focusOutEvent(QFocusEvent *event)
{
    // Leaving the field mends or reverts a text the edit cannot take, as Return does.
    if (!showsItsTime())
        m_notAsShown = true;
    QDateTimeEdit::focusOutEvent(event);
}

void TypedDateTimeEdit::showEvent(QShowEvent *event)
{
    // A typing refused before the window closed is not kept for its next opening.
    if (m_stopped || m_notAsShown)
        putBack();
    setRefused(false);
    QDateTimeEdit::showEvent(event);
}

bool TypedDateTimeEdit::showsItsTime() const
{
    QString shownText = text();
    QString format = readingFormat(displayFormat());
    if (timeSpec() == Qt::UTC) {
        // Read as UTC: a local reading has no 02:30 on the day the clocks spring forward.
        shownText += QLatin1String(" UTC");
        format += QLatin1String(" t");
    }
    const QDateTime shown = QDateTime::fromString(shownText, format);
    // To the second, as far as the text goes.
    const QDateTime held = dateTime();
    const QTime heldTime = held.time();
    return shown.isValid() && shown.date() == held.date() &&
           shown.time() == QTime(heldTime.hour(), heldTime.minute(), heldTime.second());
}

bool TypedDateTimeEdit::isSeparator(QChar c) const
{
    return !c.isLetterOrNumber() && displayFormat().contains(c);
}

void TypedDateTimeEdit::setRefused(bool refused)
{
    if (refused == m_refused)
        return;
    m_refused = refused;
    emit refusedChanged(refused);
}

void TypedDateTimeEdit::stopTyping(int section)
{
    m_stopped = true;
    setRefused(true);
    m_movedOn = m_movedOnEarly = false;
    // The field that refused the digit shows where the typing stopped.
    setSelectedSection(sectionAt(section));
}

void TypedDateTimeEdit::putBack()
{
    m_stopped = false;
    m_notAsShown = false;
    forgetTyping();
    if (m_held.isValid())
        setDateTime(m_held);
    selectAll();
}

void TypedDateTimeEdit::forgetTyping()
{
    m_movedOn = m_movedOnEarly = false;
    m_digitsSection = -1;
}
