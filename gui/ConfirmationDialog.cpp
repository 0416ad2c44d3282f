/*
 * Builds the confirmation box's form in code, connects its two buttons to the base view's answer
 * handlers, and shows a please-wait box on request. The constructor lays out the form first, then
 * makes the window frameless, translucent and application-modal before TextRoom::growWindow gets
 * the background. onSetTextContent fills the message and button texts and lengthens the form when
 * the message needs more than three lines. onShow puts the keyboard on the cancel button as the
 * box opens. GUIFactory can build this view only after registerCreator has run.
 */
#include "ConfirmationDialog.h"

#include "DialogKeys.h"
#include "DialogStyles.h"
#include "GUIFactory.h"
#include "TextRoom.h"
#include "WrappingLabel.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Three lines of the message.
const QRect kMessage(42, 14, 340, 54);

} // namespace

ConfirmationDialog::ConfirmationDialog(ViewType type, QWidget *parent)
    : AConfirmationView(type, parent), m_form(std::make_unique<Form>())
{
    setupForm();
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    setOpensOverOwner();
    // Needs setupForm to have run first, since m_form->background is null until then.
    TextRoom::growWindow(m_form->background);
    // Direct connections run the base view's handler inside the click, before clicked returns.
    connect(m_form->okButton, &QPushButton::clicked, this, &AConfirmationView::OkButtonClick,
            Qt::DirectConnection);
    connect(m_form->cancelButton, &QPushButton::clicked, this,
            &AConfirmationView::CancelButtonClick, Qt::DirectConnection);
}

ConfirmationDialog::~ConfirmationDialog() = default;

void ConfirmationDialog::setupForm()
{
    using namespace DialogStyles;
    setObjectName(QStringLiteral("DeleteAudiogroupDialog"));
    setWindowTitle(QStringLiteral("Dialog"));
    // The form starts at the background's size and may grow up to 508 x 380 for a longer message
    // or larger text.
    resize(426, 150);
    setMinimumSize(426, 150);
    setMaximumSize(508, 380);

    Form &f = *m_form;
    f.background = new QWidget(this);
    f.background->setObjectName(QStringLiteral("background"));
    f.background->setGeometry(0, 0, 426, 150);
    f.background->setStyleSheet(darkDialogBackgroundSheet());

    // A long path wraps inside itself rather than being cut.
    f.confirmationMessage = new WrappingLabel(f.background);
    f.confirmationMessage->setObjectName(QStringLiteral("confirmationMessage"));
    f.confirmationMessage->setGeometry(kMessage);
    f.confirmationMessage->setFont(verdana(11, QFont::Normal));
    f.confirmationMessage->setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,0)"));
    f.confirmationMessage->setFixedSize(kMessage.size());

    // The focused answer shows, and Return or Space gives it.
    f.okButton = addButton(f.background, QStringLiteral("okButton"), QRect(40, 94, 150, 45),
                           pushButtonSheet());
    f.okButton->setText(tr("OK"));
    f.okButton->setAutoDefault(true);
    f.cancelButton = addButton(f.background, QStringLiteral("cancelButton"),
                               QRect(240, 94, 150, 45), pushButtonSheet());
    f.cancelButton->setText(tr("CANCEL"));
    // Cancel is the default button, so Return gives it whenever no auto-default button has the
    // focus.
    f.cancelButton->setDefault(true);
}

void ConfirmationDialog::onShow()
{
    if (isVisible())
        return;
    AConfirmationView::onShow();
    // The question opens on the answer that keeps what it asks about, so that no key
    // deletes unasked.
    m_form->cancelButton->setFocus(Qt::OtherFocusReason);
}

void ConfirmationDialog::onShowPleaseWaitDialog(const QString &text)
{
    m_pleaseWait.setText(text);
    m_pleaseWait.show();
}

void ConfirmationDialog::onHidePleaseWaitDialog()
{
    m_pleaseWait.hide();
}

void ConfirmationDialog::onSetTextContent(const QString &message, const QString &okText,
                                          const QString &cancelText)
{
    m_form->confirmationMessage->setText(message);
    // A message longer than the form's three lines pushes the buttons down.
    TextRoom::lengthenMessage(m_form->confirmationMessage,
                              m_form->confirmationMessage->heightForWidth(kMessage.width()));
    m_form->okButton->setText(okText);
    m_form->cancelButton->setText(cancelText);
}

void ConfirmationDialog::keyPressEvent(QKeyEvent *event)
{
    AConfirmationView::keyPressEvent(event);
    answerDialogKey(event, nullptr, m_form->cancelButton);
}

void ConfirmationDialog::registerCreator()
{
    // The box is made without a parent, so it is a top-level window.
    GUIFactory::getInstance()->registerViewCreator(
        kViewTypeConfirmation,
        [](ViewType type) -> AView * { return new ConfirmationDialog(type, nullptr); });
}
