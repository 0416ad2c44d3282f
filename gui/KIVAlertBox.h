#pragma once

#include "ADialog.h"

#include <ASystem.h>

#include <QPointer>

#include <memory>

class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;

// Frameless, application-modal message box with a sign, the message and one button. Its
// owner creates one per message and deletes it on onClose.
class KIVAlertBox : public ADialog
{
    Q_OBJECT
public:
    explicit KIVAlertBox(QWidget *parent);
    ~KIVAlertBox() override;

    // -1 and no change for an empty text, else 0.
    int setText(const QString &text);
    int setButtonText(const QString &text);
    // The picture beside the message; the warning sign until set.
    void setSign(AlertSign sign);
    // Opens centred on the owner's window (the screen's middle without one), inside the
    // screen, with the keyboard on OK.
    void showOver(QWidget *owner);

signals:
    void onClose(KIVAlertBox *box);

public slots:
    void on_alertDismissButton_clicked();

protected:
    // Return, Enter and Escape answer OK wherever the focus is in the box: OK is its only
    // answer.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Form
    {
        QHBoxLayout *horizontalLayout = nullptr;
        QWidget *background = nullptr;
        QGridLayout *gridLayout = nullptr;
        QLabel *alertIconlabel = nullptr;
        QLabel *alertTextLabel = nullptr;
        QPushButton *alertDismissButton = nullptr;
    };
    void setupForm();

    std::unique_ptr<Form> m_form;
    // An owner shown a moment ago whose place the window manager has not given yet (a box
    // at start-up): the box follows it to where it lands.
    QPointer<QWidget> m_placingOwner;
};
