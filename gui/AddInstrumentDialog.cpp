/*
 * Builds the add-device dialog by hand, sets its translated texts and window flags, and turns OK
 * and CANCEL into the view's signals. OK emits OkButtonClick with both fields as typed, and CANCEL
 * forwards to CancelButtonClick. The slots the controller calls only change what is shown and
 * where the focus sits. The please-wait box is a separate member window, shown and hidden apart
 * from the dialog.
 */
#include "AddInstrumentDialog.h"

#include "DialogKeys.h"
#include "DialogStyles.h"
#include "GUIFactory.h"
#include "TextRoom.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const char *const kLineEditSheet =
    "background-color:white;selection-background-color:rgb(51,153,255);";

// Creates a line edit under parent, pinned to the size of geometry, in the shared white field
// look.
QLineEdit *addLineEdit(QWidget *parent, const QString &objectName, const QRect &geometry)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setGeometry(geometry);
    edit->setFixedSize(geometry.size());
    edit->setFont(DialogStyles::verdana(11));
    edit->setStyleSheet(QString::fromLatin1(kLineEditSheet));
    return edit;
}

} // namespace

AddInstrumentDialog::AddInstrumentDialog(ViewType type, QWidget *parent)
    : AAddInstrumentView(type, parent), m_form(std::make_unique<Form>())
{
    // setupForm must run first, because every line below dereferences Form pointers that start as
    // null.
    setupForm();
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    setOpensOverOwner();

    Form &f = *m_form;
    f.addDeviceStaticLabel->setText(tr("ADD NEW DEVICE"));
    f.iPStaticLabel->setText(tr("IP"));
    f.pwdStaticLabel->setText(tr("PASSWORD"));
    f.okButton->setText(tr("OK"));
    f.cancelButton->setText(tr("CANCEL"));
    f.confirmAndSaveLabel->setText(tr("confirm and save changes"));
    f.discardChanges->setText(tr("discard changes"));
    // The fields are cleared only here, once, so later uses keep what was typed.
    f.iPLineEdit->clear();
    f.pWDLineEdit->clear();
    TextRoom::growWindow(f.background);

    // Return in the password field is not wired to OK as well: the line edit passes the key
    // on to keyPressEvent, which would post the request a second time.
    connect(f.okButton, &QPushButton::clicked, this, &AddInstrumentDialog::onOkButtonClicked,
            Qt::DirectConnection);
    connect(f.cancelButton, &QPushButton::clicked, this, &AAddInstrumentView::CancelButtonClick,
            Qt::DirectConnection);
}

AddInstrumentDialog::~AddInstrumentDialog() = default;

void AddInstrumentDialog::setupForm()
{
    using namespace DialogStyles;
    setObjectName(QStringLiteral("AddInstrumentDialog"));
    setWindowTitle(QStringLiteral("Dialog"));
    setFixedSize(508, 380);

    Form &f = *m_form;
    // All widgets hang off background, which is a child of the dialog, so Qt deletes them with it;
    // Form only holds pointers.
    f.background = new QWidget(this);
    f.background->setObjectName(QStringLiteral("background"));
    f.background->setGeometry(0, 0, 508, 380);
    f.background->setStyleSheet(darkDialogBackgroundSheet());

    const QString white = QStringLiteral("color: #FFFFFF; background-color:rgba(0,0,0,0)");
    const QString grey = QStringLiteral("color:#B7B7B7;background-color:rgba(0,0,0,0)");
    f.addDeviceStaticLabel =
        addLabel(f.background, QStringLiteral("addDeviceStaticLabel"), QRect(0, 30, 508, 41), 17,
                 QFont::Bold, QStringLiteral("color: #FFFFFF;background-color:rgba(0,0,0,0)"));
    f.addDeviceStaticLabel->setAlignment(Qt::AlignCenter);
    f.iPStaticLabel = addLabel(f.background, QStringLiteral("iPStaticLabel"),
                               QRect(32, 108, 101, 30), 11, QFont::Normal, white);
    f.iPLineEdit = addLineEdit(f.background, QStringLiteral("iPLineEdit"), QRect(133, 108, 337, 30));
    f.pwdStaticLabel =
        addLabel(f.background, QStringLiteral("pwdStaticLabel"), QRect(32, 174, 101, 30), 11,
                 QFont::Normal, QStringLiteral("color:#FFFFFF;background-color:rgba(0,0,0,0)"));
    f.pWDLineEdit =
        addLineEdit(f.background, QStringLiteral("pWDLineEdit"), QRect(133, 174, 337, 30));
    // This masks the display only; text() still returns the plain password for OkButtonClick.
    f.pWDLineEdit->setEchoMode(QLineEdit::Password);

    f.okButton = addButton(f.background, QStringLiteral("okButton"), QRect(38, 246, 197, 45),
                           pushButtonSheet());
    f.okButton->setFixedSize(197, 45);
    f.cancelButton = addButton(f.background, QStringLiteral("cancelButton"),
                               QRect(270, 246, 197, 45), pushButtonSheet());

    f.confirmAndSaveLabel = addLabel(f.background, QStringLiteral("confirmAndSaveLabel"),
                                     QRect(40, 294, 191, 20), 9, QFont::Normal, grey);
    f.confirmAndSaveLabel->setAlignment(Qt::AlignCenter);
    f.discardChanges = addLabel(
        f.background, QStringLiteral("discardChanges"), QRect(273, 294, 191, 20), 9, QFont::Normal,
        QStringLiteral("color: #B7B7B7;background-color:rgba(0,0,0,0); border-radius:4px"));
    f.discardChanges->setAlignment(Qt::AlignCenter);

    // Tab runs address, password, OK, CANCEL.
    setTabOrder(f.iPLineEdit, f.pWDLineEdit);
    setTabOrder(f.pWDLineEdit, f.okButton);
    setTabOrder(f.okButton, f.cancelButton);
}

void AddInstrumentDialog::onOkButtonClicked()
{
    // Both texts go out unchecked and untrimmed, and empty fields are sent as empty strings.
    emit OkButtonClick(m_form->iPLineEdit->text(), m_form->pWDLineEdit->text());
}

void AddInstrumentDialog::keyPressEvent(QKeyEvent *event)
{
    // Base handling runs first, then the key mapping onto this dialog's own OK and CANCEL buttons.
    AAddInstrumentView::keyPressEvent(event);
    answerDialogKey(event, m_form->okButton, m_form->cancelButton);
}

void AddInstrumentDialog::onShow()
{
    // A visible dialog is left alone, so repeated show calls never pull the caret back to the
    // address field.
    if (isVisible())
        return;
    AAddInstrumentView::onShow();
    m_form->iPLineEdit->setFocus(Qt::OtherFocusReason);
}

void AddInstrumentDialog::onHide()
{
    hide();
}

void AddInstrumentDialog::onShowToCorrect(AAddInstrumentView::Field field)
{
    // On a hidden dialog this shows it and focuses the address field; the lines below then move
    // the focus to the named field.
    onShow();
    // Any value other than PasswordField selects the address field.
    QLineEdit *edit = field == PasswordField ? m_form->pWDLineEdit : m_form->iPLineEdit;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void AddInstrumentDialog::onShowPleaseWaitDialog(const QString &text)
{
    // The text is replaced on every call, before the box is shown.
    m_pleaseWait.setText(text);
    m_pleaseWait.show();
}

void AddInstrumentDialog::onHidePleaseWaitDialog()
{
    m_pleaseWait.hide();
}

void AddInstrumentDialog::registerCreator()
{
    // The creator builds a parentless dialog; AddInstrumentViewController deletes the one it
    // obtains.
    GUIFactory::getInstance()->registerViewCreator(
        kViewTypeAddInstrument,
        [](ViewType type) -> AView * { return new AddInstrumentDialog(type, nullptr); });
}
