#include "KivPleaseWaitBox.h"

#include "DialogStyles.h"
#include "WindowPlacement.h"
#include "WrappingLabel.h"

#include <QProgressBar>
#include <QShowEvent>

#include <algorithm>

namespace {

// The form: three lines of text above the busy bar.
const QSize kFormSize(426, 150);
const QRect kText(43, 14, 340, 54);
const int kBarX = 113;

} // namespace

KivPleaseWaitBox::KivPleaseWaitBox(QWidget *parent)
    : ADialog(parent), m_form(std::make_unique<Form>())
{
    setupForm();
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
}

KivPleaseWaitBox::~KivPleaseWaitBox() = default;

void KivPleaseWaitBox::setupForm()
{
    Form &f = *m_form;
    f.background = DialogStyles::setUpFixedBox(this, QStringLiteral("KivPleaseWaitBox"),
                                                kFormSize.width(), kFormSize.height());
    f.progressBar = DialogStyles::addBusyProgressBar(f.background, kBarX);
    f.barY = f.progressBar->y();

    // Made after the background, so that it lies above it. A meter's or an audiogroup's name
    // without blanks wraps where it must, so that it shows whole.
    f.alertTextLabel = new WrappingLabel(this);
    f.alertTextLabel->setObjectName(QStringLiteral("alertTextLabel"));
    f.alertTextLabel->setGeometry(kText);
    f.alertTextLabel->setFixedSize(kText.size());
    f.alertTextLabel->setFont(QFont(QStringLiteral("Verdana"), 11));
    f.alertTextLabel->setStyleSheet(QStringLiteral("background-color: rgba(0,0,0,0);"));
    f.alertTextLabel->setAlignment(Qt::AlignCenter);
    f.alertTextLabel->setWordWrap(true);
}

void KivPleaseWaitBox::setText(const QString &text)
{
    Form &f = *m_form;
    f.alertTextLabel->setText(text);
    // A text of more lines than the form's (a long name, larger text) lengthens the box, and
    // the busy bar moves down by as much.
    const int grown =
        std::max(0, f.alertTextLabel->heightForWidth(kText.width()) - kText.height());
    f.alertTextLabel->setFixedSize(kText.width(), kText.height() + grown);
    f.progressBar->move(kBarX, f.barY + grown);
    const QSize size = kFormSize + QSize(0, grown);
    f.background->setFixedSize(size);
    setFixedSize(size);
}

void KivPleaseWaitBox::showEvent(QShowEvent *event)
{
    // Over the window whose work it waits for; placed before the window system maps it.
    if (!event->spontaneous())
        WindowPlacement::placeOver(this, WindowPlacement::boxOwner(nullptr));
    ADialog::showEvent(event);
}
