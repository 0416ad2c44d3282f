#pragma once

#include "AHijackRequestView.h"

#include <QTimer>

class QKeyEvent;
class QPushButton;
class WrappingLabel;

// Frameless box that asks whether a meter may be taken over from the session holding it:
// "Allow" or "Deny". It stays up after an answer until the system hides it or shows the
// next request. While it waits it stays on screen above the program's other windows, yet
// blocks none of them: the program can be closed while it waits, which takes nothing over.
// It never comes up over a box or menu that has the keyboard, takes the keyboard only from
// the main window, and its answers take input only a moment after it came into sight, so that
// no click or key meant for something else answers it.
class HijackRequestView : public AHijackRequestView
{
    Q_OBJECT
public:
    HijackRequestView(ViewType type, QWidget *parent);
    ~HijackRequestView() override;

    int initView() override { return 0; }
    HijackPermissionRequest getRequest() const { return m_request; }

    // Makes GUIFactory build this window for view type 8.
    static void registerCreator();
    static QString messageText(const QString &instrumentName);
    // How long the answers wait for input after the question came into sight: longer than
    // a double-click, so that its second click does not answer a question opened by the
    // first.
    static int answerDelayMs();

public slots:
    void onShowDialog(const HijackPermissionRequest &request) override;
    void onHide() override;
    void onOkButtonClick();
    void onCancelButtonClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Drops keys meant for another window; a click on the question turns the keyboard to it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupForm();
    void fitMessage();
    // The one way up, at its opening as at every later raise: opened with the keyboard from
    // the main window, else without it, or un-minimised or raised without it, unless that
    // would cover what has the keyboard.
    void comeUp(bool keyboardMoved);
    // A box or menu of the program has the keyboard, or a window the question would mostly
    // hide: the question would hide what the keys answer.
    bool keepsBelowWindowInUse() const;
    // A window other than the main one has the keyboard, of this program or another.
    bool keyboardElsewhere() const;
    // Keys meant for another window, or for the question from now on.
    void meanKeysElsewhere(bool elsewhere);
    void onFocusWindowChanged();
    // The answers wait for input again from now on.
    void holdAnswers();
    void takeAnswers();

    WrappingLabel *m_confirmationMessage = nullptr;
    QWidget *m_background = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_okButton = nullptr;
    HijackPermissionRequest m_request;
    // The system asks and has not hidden the question: it comes up as soon as it may.
    bool m_asked = false;
    // It came up while the user worked in another window: keys are meant for that window
    // until the user clicks the question.
    bool m_keysMeantElsewhere = false;
    // It was hidden with the keyboard the user had turned to it, and no other window has taken
    // the keyboard since: the next question opens with it, as the one answered had it.
    bool m_hadKeyboard = false;
    QTimer m_answerDelay;
};
