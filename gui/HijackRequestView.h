#pragma once

#include "AHijackRequestView.h"

class QKeyEvent;
class QLabel;
class QPushButton;

// Frameless box that asks whether a meter may be taken over from the session holding it:
// "Allow" or "Deny". It stays up after an answer until the system hides it or shows the
// next request. While it waits it stays on screen above the program's other windows, yet
// blocks none of them: the program can be closed while it waits, which takes nothing over.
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

public slots:
    void onShowDialog(const HijackPermissionRequest &request) override;
    void onOkButtonClick();
    void onCancelButtonClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupForm();
    void fitMessage();
    // Un-minimised and raised, without the keyboard.
    void bringToFront();
    // Another window of the program has the keyboard, and the question may cover it.
    bool goesAboveWindowInUse() const;
    void onFocusWindowChanged();

    QLabel *m_confirmationMessage = nullptr;
    QWidget *m_background = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_okButton = nullptr;
    HijackPermissionRequest m_request;
};
