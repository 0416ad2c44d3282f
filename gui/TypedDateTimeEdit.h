#pragma once

#include <QDateTimeEdit>

class QFocusEvent;
class QKeyEvent;

// A date-time edit that also takes a date and time typed in full over its whole text, as in
// "2020.01.01 00:00:00" after a select-all: the typing starts in the first field, and a
// separator typed right after a field that filled itself does not skip the next field.
class TypedDateTimeEdit : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit TypedDateTimeEdit(QWidget *parent);
    ~TypedDateTimeEdit() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // The last key filled a field and moved on to the next one.
    bool m_movedOn = false;
};
