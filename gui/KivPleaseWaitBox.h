#pragma once

#include "ADialog.h"

#include <memory>

class QProgressBar;
class QShowEvent;
class WrappingLabel;

// Frameless, application-modal box with a message and a busy bar. Every window that runs
// long operations holds one without a parent; the user cannot close it.
class KivPleaseWaitBox : public ADialog
{
    Q_OBJECT
public:
    explicit KivPleaseWaitBox(QWidget *parent);
    ~KivPleaseWaitBox() override;

    // An empty text clears the message.
    void setText(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Form
    {
        QWidget *background = nullptr;
        WrappingLabel *alertTextLabel = nullptr;
        QProgressBar *progressBar = nullptr;
        // Where the form puts the busy bar.
        int barY = 0;
    };
    void setupForm();

    std::unique_ptr<Form> m_form;
};
