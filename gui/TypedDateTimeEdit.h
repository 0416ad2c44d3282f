#pragma once

#include <QDateTime>
#include <QDateTimeEdit>

class QFocusEvent;
class QKeyEvent;

// A date-time edit that also takes a date and time typed in full over its whole text, as in
// "2020.01.01 00:00:00" after a select-all: the typing starts in the first field, and a
// separator typed right after a field that filled itself does not skip the next field.
// A digit or another character that a field cannot take stops the typing there, instead of
// landing in the fields after it.
class TypedDateTimeEdit : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit TypedDateTimeEdit(QWidget *parent);
    ~TypedDateTimeEdit() override;

    // True when the text shown reads as the time the edit holds and was not stopped. Else
    // the edit puts back the time it held before, selected, to be typed again.
    bool confirmShownTime();
    // Selects the whole text, so that a time typed next replaces it, whichever field was
    // edited last; again as the edit gets the keyboard, should it not have it yet.
    void selectWhole();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // True when the edit did not take what was typed (a key no field could take, or a time
    // it put back); false once the user types or edits again, or a time is taken.
    void refusedChanged(bool refused);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool showsItsTime() const;
    // A character that stands between two fields of the display format.
    bool isSeparator(QChar c) const;
    void setRefused(bool refused);
    void stopTyping(int section);
    void putBack();
    // What the typing so far says about the fields: nothing once the user edits or moves by
    // hand.
    void forgetTyping();

    // The last key filled a field and moved on to the next one.
    bool m_movedOn = false;
    // ... after fewer digits than the field has, because no digit could follow.
    bool m_movedOnEarly = false;
    // Digits typed into the field at this index since it was entered.
    int m_digitsSection = -1;
    int m_digits = 0;
    // A digit was refused: the typed characters after it go nowhere until the user edits
    // or moves by hand.
    bool m_stopped = false;
    // The edit mended or reverted a text that did not read as its time (Return, or the
    // focus leaving), so what it holds now is not what the user saw.
    bool m_notAsShown = false;
    // The time put back when a typed one is refused.
    QDateTime m_held;
    bool m_refused = false;
    // The whole text is to be selected as the edit gets the keyboard.
    bool m_selectWholeOnFocus = false;
};
