/*
 * Shows either a three-lamp light or a line of text inside a push button, and switches between
 * them by state. setupForm lays two transparent overlays over the button: a strip with green,
 * yellow and red lamps at fixed offsets, and a centred white label. Clicks pass through both
 * overlays to the button. setState maps 0 to an empty message, 1 to green, 2 to red, 3 to yellow
 * and 4 to all gray. fitTexts widens the button when a text would not fit, and placeForm recentres
 * the lamps in the new width.
 */
#include "SemaphoreWidget.h"

#include <KivConstants.h>

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>

#include <algorithm>

namespace {

// The form's size: the lamps and the text stand in it.
constexpr int kFormWidth = 210;
constexpr int kFormHeight = 60;

// The lamps and the text lie over the button without taking its presses.
void passMouseThrough(QWidget *widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

SemaphoreWidget::SemaphoreWidget(QWidget *parent, const QString &message)
    : QPushButton(parent), m_form(std::make_unique<Form>()), m_message(message)
{
    setupForm();
    // The light starts yellow; showYellow also sets m_lightsShown, so a later setState(3) is
    // skipped as already shown.
    m_state = 3;
    showYellow();
}

SemaphoreWidget::~SemaphoreWidget() = default;

const QString &SemaphoreWidget::grayLightPath()
{
    // Built once, on the first call, and kept for the program's life, so callers may hold the
    // returned reference.
    static const QString path = QString::fromLatin1(KivConstants::kIconLightGray);
    return path;
}

const QString &SemaphoreWidget::greenLightPath()
{
    static const QString path = QString::fromLatin1(KivConstants::kIconLightGreen);
    return path;
}

const QString &SemaphoreWidget::yellowLightPath()
{
    static const QString path = QString::fromLatin1(KivConstants::kIconLightYellow);
    return path;
}

const QString &SemaphoreWidget::redLightPath()
{
    static const QString path = QString::fromLatin1(KivConstants::kIconLightRed);
    return path;
}

void SemaphoreWidget::setupForm()
{
    setObjectName(QStringLiteral("SemaphoreWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(kFormWidth, kFormHeight);
    // fitTexts measures against this minimum, so the button only grows past the form's width.
    setMinimumWidth(kFormWidth);

    Form &f = *m_form;
    f.semaphoreWidget = new QWidget(this);
    f.semaphoreWidget->setObjectName(QStringLiteral("semaphore_widget"));
    f.semaphoreWidget->setGeometry(0, 0, kFormWidth, kFormHeight);
    f.semaphoreWidget->setMinimumSize(kFormWidth, kFormHeight);
    f.semaphoreWidget->setStyleSheet(
        QStringLiteral("background-color:rgba(255, 255, 255, 0);\nborder: none;\n"));
    passMouseThrough(f.semaphoreWidget);
    f.greenLabel = makeLamp("greenLabel", 40);
    f.yellowLabel = makeLamp("yellowLabel", 90);
    f.redLabel = makeLamp("redLabel", 140);

    f.messageWidget = new QWidget(this);
    f.messageWidget->setObjectName(QStringLiteral("message_widget"));
    f.messageWidget->setGeometry(0, 0, kFormWidth, kFormHeight);
    f.messageWidget->setMinimumSize(kFormWidth, kFormHeight);
    f.messageWidget->setStyleSheet(QStringLiteral("background-color:rgba(255, 255, 255, 0)"));
    passMouseThrough(f.messageWidget);

    f.messageLabel = new QLabel(f.messageWidget);
    f.messageLabel->setObjectName(QStringLiteral("messageLabel"));
    f.messageLabel->setGeometry(0, 0, kFormWidth, kFormHeight);
    f.messageLabel->setFont(QFont(QStringLiteral("Verdana"), 15));
    f.messageLabel->setStyleSheet(
        QStringLiteral("background-color:rgba(255, 255, 255, 0);color : white;"));
    f.messageLabel->setAlignment(Qt::AlignCenter);
}

void SemaphoreWidget::placeForm(int width)
{
    Form &f = *m_form;
    // Centres the lamp strip: a width of 250 puts it at x = 20. fitTexts never passes less than
    // kFormWidth, so the offset never goes negative.
    f.semaphoreWidget->move((width - kFormWidth) / 2, 0);
    f.messageWidget->resize(width, kFormHeight);
    f.messageLabel->resize(width, kFormHeight);
}

void SemaphoreWidget::fitTexts(const QStringList &texts)
{
    const QFontMetrics metrics = m_form->messageLabel->fontMetrics();
    int widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // One line height is added as margin. Widest 180 and height 18 give 198, which fits in 210, so
    // nothing changes.
    const int need = widest + metrics.height();
    if (need <= minimumWidth())
        return;
    // Widest 220 and height 18 give need = 238, so m_grownBy gains 28 and the lamps move to x =
    // 14. Growth adds up across calls and never shrinks.
    m_grownBy += need - minimumWidth();
    setMinimumWidth(need);
    placeForm(std::max(need, kFormWidth));
}

QLabel *SemaphoreWidget::makeLamp(const char *name, int x)
{
    auto *lamp = new QLabel(m_form->semaphoreWidget);
    lamp->setObjectName(QLatin1String(name));
    // A y of 15 leaves 15 pixels above and 14 below each 31-pixel lamp in the 60-pixel form.
    lamp->setGeometry(x, 15, 31, 31);
    lamp->setMinimumSize(31, 31);
    lamp->setPixmap(QPixmap(grayLightPath()));
    return lamp;
}

void SemaphoreWidget::setState(int state)
{
    // The main window sets every light twice a second; lights that already show the state
    // are left alone, since each new pixmap repaints them.
    if (state == m_state && m_lightsShown && state >= 1 && state <= 4)
        return;
    // State 0 and values outside 1 to 4 are never skipped. Unknown values are stored but leave the
    // display as it was.
    m_state = state;
    switch (state) {
    case 0:
        setMessage(QString());
        break;
    case 1:
        showGreen();
        break;
    case 2:
        showRed();
        break;
    case 3:
        showYellow();
        break;
    case 4:
        showAllGray();
        break;
    default:
        break;
    }
}

void SemaphoreWidget::setMessage(const QString &text)
{
    m_message = text;
    // Cleared so that the next lit state repaints the lamps even if it equals the state stored
    // before the message.
    m_lightsShown = false;
    m_form->messageLabel->setVisible(true);
    m_form->semaphoreWidget->setVisible(false);
    m_form->messageLabel->setText(text);
}

void SemaphoreWidget::showAllGray()
{
    Form &f = *m_form;
    f.messageLabel->setVisible(false);
    f.semaphoreWidget->setVisible(true);
    const QPixmap gray(grayLightPath());
    f.greenLabel->setPixmap(gray);
    f.redLabel->setPixmap(gray);
    f.yellowLabel->setPixmap(gray);
    m_lightsShown = true;
}

void SemaphoreWidget::showLit(QLabel *lamp, const QString &path)
{
    // Every lamp is grayed first, so only one lamp stays lit after the switch.
    showAllGray();
    lamp->setPixmap(QPixmap(path));
}

void SemaphoreWidget::showGreen()
{
    showLit(m_form->greenLabel, greenLightPath());
}

void SemaphoreWidget::showRed()
{
    showLit(m_form->redLabel, redLightPath());
}

void SemaphoreWidget::showYellow()
{
    showLit(m_form->yellowLabel, yellowLightPath());
}
