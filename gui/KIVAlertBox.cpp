/*
 * Builds a fixed-width alert box in code, with a sign, a wrapping message and one OK button laid
 * out on a grid over a background widget. showOver places it over an owner; when that owner has
 * not yet been placed by the window manager, it also watches the owner's moves and centres the box
 * on it again after each one. Every answer, by mouse or by Return, Enter or Escape, ends in
 * on_alertDismissButton_clicked, which closes the box and emits onClose so that its owner can
 * delete it.
 */
#include "KIVAlertBox.h"

#include "DialogStyles.h"
#include "WindowPlacement.h"
#include "WrappingLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QWindow>

// setupForm must run first: every later call here reaches the widgets it creates through m_form.
KIVAlertBox::KIVAlertBox(QWidget *parent) : ADialog(parent), m_form(std::make_unique<Form>())
{
    setupForm();
    setSign(AlertSign::Warning);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    m_form->alertDismissButton->setText(tr("OK"));
    // OK is the box's only answer: it holds the keyboard from the moment the box is active.
    m_form->alertDismissButton->setDefault(true);
    m_form->alertDismissButton->setFocus();
}

KIVAlertBox::~KIVAlertBox() = default;

void KIVAlertBox::setupForm()
{
    setObjectName(QStringLiteral("KIVAlertBox"));
    setWindowTitle(QStringLiteral("Dialog"));
    // While shown, it blocks input to every other window of the program.
    setWindowModality(Qt::ApplicationModal);
    resize(428, 168);
    setMinimumHeight(150);
    // Only the height may change: it starts at 168, never falls below 150, and grows as far as the
    // wrapped message needs.
    setFixedWidth(428);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setStyleSheet(DialogStyles::greyGradientSheet());

    Form &f = *m_form;
    f.horizontalLayout = new QHBoxLayout(this);
    f.horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    f.horizontalLayout->setSpacing(0);
    f.horizontalLayout->setContentsMargins(0, 0, 0, 2);

    f.background = new QWidget(this);
    f.background->setObjectName(QStringLiteral("background"));
    f.background->setFixedWidth(428);
    f.background->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    f.horizontalLayout->addWidget(f.background);

    f.gridLayout = new QGridLayout(f.background);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.gridLayout->setHorizontalSpacing(5);
    f.gridLayout->setVerticalSpacing(0);
    f.gridLayout->setContentsMargins(9, 20, 12, 11);

    f.alertIconlabel = new QLabel(f.background);
    f.alertIconlabel->setObjectName(QStringLiteral("alertIconlabel"));
    f.alertIconlabel->setFixedSize(84, 48);
    f.alertIconlabel->setStyleSheet(QStringLiteral("background-color: rgba(0,0,0,0);"));
    f.alertIconlabel->setAlignment(Qt::AlignCenter);
    f.gridLayout->addWidget(f.alertIconlabel, 0, 0);

    // A long path wraps inside itself rather than being cut.
    f.alertTextLabel = new WrappingLabel(f.background);
    f.alertTextLabel->setObjectName(QStringLiteral("alertTextLabel"));
    f.alertTextLabel->setFixedWidth(320);
    f.alertTextLabel->setFont(QFont(QStringLiteral("Verdana"), 11));
    f.alertTextLabel->setStyleSheet(QStringLiteral("background-color: rgba(0,0,0,0);"));
    f.alertTextLabel->setWordWrap(true);
    f.gridLayout->addWidget(f.alertTextLabel, 0, 1, 1, 3);

    f.gridLayout->addItem(new QSpacerItem(20, 29, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 2);
    f.gridLayout->addItem(new QSpacerItem(155, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 2, 0,
                          1, 2);

    f.alertDismissButton = new QPushButton(f.background);
    f.alertDismissButton->setObjectName(QStringLiteral("alertDismissButton"));
    f.alertDismissButton->setFixedSize(99, 36);
    QFont buttonFont(QStringLiteral("Verdana"), 13);
    buttonFont.setWeight(QFont::Bold);
    f.alertDismissButton->setFont(buttonFont);
    f.alertDismissButton->setStyleSheet(DialogStyles::pushButtonSheet());
    f.gridLayout->addWidget(f.alertDismissButton, 2, 2);

    f.gridLayout->addItem(new QSpacerItem(155, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 2, 3);

    // Links on_alertDismissButton_clicked to the button's clicked signal through the object name
    // set above; renaming either the slot or the button drops that link without any error.
    QMetaObject::connectSlotsByName(this);
}

int KIVAlertBox::setText(const QString &text)
{
    if (text.isEmpty())
        return -1;
    m_form->alertTextLabel->setText(text);
    return 0;
}

int KIVAlertBox::setButtonText(const QString &text)
{
    if (text.isEmpty())
        return -1;
    m_form->alertDismissButton->setText(text);
    return 0;
}

// Any sign other than Information, Warning included, shows the yellow alert picture.
void KIVAlertBox::setSign(AlertSign sign)
{
    m_form->alertIconlabel->setPixmap(
        QPixmap(sign == AlertSign::Information
                    ? QStringLiteral(":/dialog/dialog/IconMessageboxInfoBlue.png")
                    : QStringLiteral(":/dialog/dialog/IconMessageboxAlertYellow.png")));
}

void KIVAlertBox::showOver(QWidget *owner)
{
    // The box is placed before it is shown, so that it is mapped where it belongs.
    WindowPlacement::placeOver(this, owner);
    // Only a window the window manager places may still move once shown. One the program
    // placed (a dialog over its window) stays where it was put, whatever place the window
    // system reports for it while mapping it: a moment at 0,0 took the box to the corner.
    if (owner && owner->isVisible() && !owner->testAttribute(Qt::WA_Moved) &&
        owner->windowHandle() && !owner->windowHandle()->isExposed()) {
        m_placingOwner = owner;
        owner->installEventFilter(this);
    }
    // Raising and activating act on a shown window, so they follow show; the focus is set again
    // last, so that the keyboard is on OK once the box is active.
    show();
    raise();
    activateWindow();
    m_form->alertDismissButton->setFocus();
}

// Each time the placing owner moves while the box is up, the box is centred again on the owner's
// frame and kept inside the available area of its own screen. The event is still passed on, so the
// owner moves as usual.
bool KIVAlertBox::eventFilter(QObject *watched, QEvent *event)
{
    // No screen is left once the display is gone.
    if (watched == m_placingOwner && event->type() == QEvent::Move && isVisible() && screen())
        move(WindowPlacement::centredOn(frameGeometry().size(), m_placingOwner->frameGeometry(),
                                        screen()->availableGeometry()));
    return ADialog::eventFilter(watched, event);
}

void KIVAlertBox::keyPressEvent(QKeyEvent *event)
{
    // Accepting the key and calling click() send it down the same path as a mouse click, so the
    // owner hears onClose however the box was answered.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        event->accept();
        m_form->alertDismissButton->click();
        return;
    }
    ADialog::keyPressEvent(event);
}

// The owner's handler deletes the box with deleteLater, so the box is still alive when this slot
// returns after the emit.
void KIVAlertBox::on_alertDismissButton_clicked()
{
    close();
    emit onClose(this);
}
