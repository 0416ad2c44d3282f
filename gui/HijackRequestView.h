#pragma once

#include "AHijackRequestView.h"

#include <QPointer>
#include <QTimer>
#include <QWindow>

class QKeyEvent;
class QPushButton;
class WrappingLabel;

// Frameless box that asks whether a meter may be taken over from the session holding it:
// "Allow" or "Deny". It stays up after an answer until the system hides it or shows the
// next request. While it waits it stays on screen above the program's other windows, yet
// blocks none of them: the program can be closed while it waits, which takes nothing over.
// It never comes up over a box or menu that has the keyboard, and takes the keyboard only
// from the main window, which has nothing to type into: elsewhere it comes up without it, and
// keys go on where they were until the user clicks it or turns back to the main window. Its
// answers take input only a moment after it came into sight, so that no click or key meant
// for something else answers it.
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
    // A click on the question turns the keyboard to it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupForm();
    void fitMessage();
    // The one way up, at its opening as at every later raise: with the keyboard where the
    // main window has it, else without it, unless that would cover what has the keyboard.
    // userMoved: the user turned the keyboard to another window (not a box that closed).
    void comeUp(bool userMoved);
    // A box or menu of the program has the keyboard, or a window the question would mostly
    // hide: the question would hide what the keys answer.
    bool keepsBelowWindowInUse() const;
    // The main window has the keyboard, or had it under the box that just closed, or the
    // question itself has it: the question may take it.
    bool keyboardAtMainWindow() const;
    // The window of the program the keyboard is with, or goes back to as the box that had it
    // closes; null when none is up or a box has it.
    QWindow *keyboardHome() const;
    static bool isMainWindow(const QWindow *window);
    // Shown without taking the keyboard and not handed it by a window manager either, for its
    // first moment; or with it from now on.
    void refuseKeyboard(bool refuse);
    void takeKeyboard();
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
    // It came into sight without the keyboard and refuses it for its first moment, while its
    // answers are held: the keys stay with the window in use.
    bool m_refusing = false;
    // The window the keyboard was with last before the question, and whether it was a box or
    // menu, whose keyboard goes back to the window under it when it closes.
    QPointer<QWindow> m_lastInUse;
    bool m_lastInUseWasBox = false;
    // The window under it, which the keyboard goes back to as it closes; null for none. The
    // last window other than a box or menu that had the keyboard, which it goes back to as a
    // box without a window under it closes.
    QPointer<QWindow> m_lastUnder;
    QPointer<QWindow> m_lastWindow;
    // A window of the program has had the keyboard since the program started.
    bool m_keyboardSeen = false;
    // It was hidden with the keyboard the user had turned to it, and no other window has taken
    // the keyboard since: the next question opens with it, as the one answered had it.
    bool m_hadKeyboard = false;
    QTimer m_answerDelay;
};
