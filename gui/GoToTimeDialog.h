#pragma once

#include "AGoToTimeView.h"

#include <memory>

class QKeyEvent;
class QLabel;
class QPushButton;
class TypedDateTimeEdit;

// Frameless, application-modal dialog in which the user types a UTC date and time for the
// audiogroup window to jump to. OK sends the moment and leaves the dialog open: the
// receiver hides it. The typed time stays for the next use, selected whole as the dialog
// opens, so that a time typed then replaces it. A time the field does not show as typed is
// not sent: the field puts back the time it held, selected. Where the field did not take
// what was typed, a line under it says so, with the form to type.
class GoToTimeDialog : public AGoToTimeView
{
    Q_OBJECT
public:
    GoToTimeDialog(ViewType type, QWidget *parent);
    ~GoToTimeDialog() override;

    // Makes GUIFactory build this dialog for view type 5.
    static void registerCreator();

signals:
    // Milliseconds since the epoch, UTC.
    void GoToTime(qlonglong ms);

public slots:
    void showAndFocus() override;
    // Unless the user entered a time, the time proposed moves into the stored data, to its
    // nearest whole second.
    void proposeWithin(qint64 oldestMs, qint64 newestMs) override;
    void on_cancelButton_clicked();
    void on_okButton_clicked();

protected:
    // Return and Enter confirm, unless CANCEL has the focus; Escape cancels.
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Form
    {
        QWidget *background = nullptr;
        TypedDateTimeEdit *dateTimeEdit = nullptr;
        QLabel *formatLabel = nullptr;
        QPushButton *okButton = nullptr;
        QPushButton *cancelButton = nullptr;
        QLabel *timeLabel = nullptr;
        QLabel *titleLabel = nullptr;
        QLabel *notUnderstoodLabel = nullptr;
    };
    void setupForm();
    // In place of the format line while the field refuses what was typed.
    void showNotUnderstood(bool refused);

    std::unique_ptr<Form> m_form;
    // The time the dialog put into the field, in ms since the epoch.
    qint64 m_proposed = 0;
};
