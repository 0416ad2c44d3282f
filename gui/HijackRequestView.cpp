#include "HijackRequestView.h"

#include "ASystemView.h"
#include "DialogKeys.h"
#include "DialogStyles.h"
#include "GUIFactory.h"
#include "WindowPlacement.h"
#include "WrappingLabel.h"

#include <KivConstants.h>

#include <QApplication>
#include <QFont>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>

namespace {

// The form at 96 dpi; fitMessage moves what is below the message down by the lines it adds.
const QSize kFormSize(426, 170);
const int kFormMinimumHeight = 150;
const QSize kFormMaximumSize(508, 380);
// Three lines of the message.
const QRect kMessage(42, 14, 340, 54);
const QPoint kAllowAt(40, 114);
const QPoint kDenyAt(240, 114);
// As long as careful desktops hold the buttons of a question that cannot be undone.
constexpr int kAnswerDelayMs = 1000;

// While the answers wait for input their words stay readable, dimmed, not pale on pale.
QString heldButtonSheet()
{
    return DialogStyles::pushButtonSheet() + QStringLiteral("\nQPushButton:disabled {color: #505050;}");
}

// A box: the program's own have no frame; message and file boxes are dialogs.
bool isBox(const QWindow *window)
{
    return (window->flags() & Qt::FramelessWindowHint) || window->type() == Qt::Dialog;
}

// Whether the window is on screen: a widget's native window reports itself visible for a
// while after the widget was hidden.
bool isUp(const QWindow *window)
{
    const QWidget *widget = window ? QWidget::find(window->winId()) : nullptr;
    return widget ? widget->isVisible() : window && window->isVisible();
}

QFont buttonFont()
{
    QFont font(QStringLiteral("Verdana"), 18);
    font.setWeight(75);
    return font;
}

} // namespace

HijackRequestView::HijackRequestView(ViewType type, QWidget *parent)
    : AHijackRequestView(type, parent)
{
    setupForm();
    setAttribute(Qt::WA_TranslucentBackground);
    // A window of its own: a window manager minimises a window transient for the main
    // window along with it, and logging would wait with nothing on screen.
    setWindowFlags(Qt::FramelessWindowHint);
    // Not modal, so the program's windows stay usable while it waits (their tool tips,
    // closing the program); and not blocked by a modal window (Settings, a box), so it can
    // be answered over any of them.
    setAttribute(Qt::WA_GroupLeader);
    setOpensOverOwner();
    m_answerDelay.setObjectName(QStringLiteral("answerDelay"));
    m_answerDelay.setParent(this);
    m_answerDelay.setSingleShot(true);
    m_answerDelay.setInterval(answerDelayMs());
    connect(&m_answerDelay, &QTimer::timeout, this, &HijackRequestView::takeAnswers);
    // Clicks on the question's window or its buttons, and the program's windows closing.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            &HijackRequestView::onFocusWindowChanged);
    connect(m_okButton, &QPushButton::clicked, this, &HijackRequestView::onOkButtonClick,
            Qt::DirectConnection);
    connect(m_cancelButton, &QPushButton::clicked, this, &HijackRequestView::onCancelButtonClick,
            Qt::DirectConnection);
}

HijackRequestView::~HijackRequestView() = default;

void HijackRequestView::setupForm()
{
    setObjectName(QStringLiteral("HijackRequestView"));
    resize(kFormSize);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setMinimumSize(kFormSize.width(), kFormMinimumHeight);
    setWindowTitle(QStringLiteral("Form"));

    // The background first: siblings made later are drawn over it.
    m_background = new QWidget(this);
    m_background->setObjectName(QStringLiteral("background"));
    m_background->setGeometry(QRect(QPoint(0, 0), kFormSize));
    m_background->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    m_background->setMinimumSize(kFormSize.width(), kFormMinimumHeight);
    m_background->setMaximumSize(kFormMaximumSize);
    m_background->setStyleSheet(DialogStyles::darkDialogBackgroundSheet());

    // A name without blanks wraps where it must, so that it shows whole.
    m_confirmationMessage = new WrappingLabel(this);
    m_confirmationMessage->setObjectName(QStringLiteral("confirmationMessage"));
    m_confirmationMessage->setGeometry(42, 14, 340, 74);
    m_confirmationMessage->setMinimumSize(340, 74);
    m_confirmationMessage->setMaximumSize(340, 54);
    m_confirmationMessage->setFont(QFont(QStringLiteral("Verdana"), 11));
    m_confirmationMessage->setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,0)"));
    m_confirmationMessage->setAlignment(Qt::AlignCenter);
    m_confirmationMessage->setWordWrap(true);

    m_okButton = new QPushButton(this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setText(tr("Allow"));
    m_okButton->setEnabled(true);
    m_okButton->setGeometry(QRect(kAllowAt, QSize(150, 45)));
    m_okButton->setMinimumSize(150, 45);
    m_okButton->setMaximumSize(197, 45);
    m_okButton->setFont(buttonFont());
    // The focused answer shows, and Return, Enter or Space gives it.
    m_okButton->setStyleSheet(heldButtonSheet());
    m_okButton->setAutoDefault(true);

    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setText(tr("Deny"));
    m_cancelButton->setEnabled(true);
    m_cancelButton->setGeometry(QRect(kDenyAt, QSize(150, 45)));
    m_cancelButton->setMinimumSize(0, 45);
    m_cancelButton->setMaximumSize(197, 45);
    m_cancelButton->setFont(buttonFont());
    m_cancelButton->setStyleSheet(heldButtonSheet());
    m_cancelButton->setAutoDefault(true);
}

QString HijackRequestView::messageText(const QString &instrumentName)
{
    // arg() does not look into the name again: "%" signs in it stay as they are.
    return QString::fromUtf8(KivConstants::kMsgHijackRequest)
        .append(QStringLiteral("\nAnother client is logged in to this meter."
                               "\nAllow ends the other client's session: its logging of this "
                               "meter stops. Deny switches this meter's logging off until LOG? "
                               "is ticked again."))
        .arg(instrumentName);
}

int HijackRequestView::answerDelayMs()
{
    return std::max(kAnswerDelayMs, QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void HijackRequestView::onShowDialog(const HijackPermissionRequest &request)
{
    // The pending request comes again every cycle: a question in use stays as it is.
    m_asked = true;
    if (request.getId() != m_request.getId()) {
        m_request = request;
        m_confirmationMessage->setText(messageText(request.getInstrumentName()));
        fitMessage();
        // Another question where one was read: not answered by what was meant for that one.
        if (isVisible())
            holdAnswers();
    }
    comeUp(false);
}

void HijackRequestView::onHide()
{
    m_asked = false;
    m_answerDelay.stop();
    // The system hides it after each answer, again when none follows, and when its meter is
    // gone: the next one opens with the keyboard this one had.
    m_hadKeyboard = isVisible() && isActiveWindow();
    AHijackRequestView::onHide();
}

void HijackRequestView::comeUp(bool userMoved)
{
    if (!m_asked || keepsBelowWindowInUse())
        return;
    const bool withKeyboard = keyboardAtMainWindow();
    if (!isVisible()) {
        // Logging waits for the answer: the question opens above the window in use.
        holdAnswers();
        m_hadKeyboard = false;
        refuseKeyboard(!withKeyboard);
        if (withKeyboard) {
            onShow();
            return;
        }
        WindowPlacement::placeOver(this, WindowPlacement::boxOwner(nullptr));
        show();
        raise();
        return;
    }
    if (isMinimized()) {
        refuseKeyboard(!withKeyboard);
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        holdAnswers();
        return;
    }
    const QWindow *inUse = QGuiApplication::focusWindow();
    if (withKeyboard && inUse != windowHandle()) {
        // Back at the main window, from a box answered or a window closed: the keyboard comes
        // to the question.
        takeKeyboard();
    } else if (!inUse || inUse == windowHandle()) {
        return;
    } else {
        // Above another window of the program that has the keyboard, leaving the keyboard
        // there; not over other programs.
        raise();
    }
    // The window the user just turned to lay below it: a click meant for that window may
    // land on it now.
    if (userMoved)
        holdAnswers();
}

bool HijackRequestView::keepsBelowWindowInUse() const
{
    // Not while a menu or a list is open: the question would cover it.
    if (QApplication::activePopupWidget())
        return true;
    // Away from the program, a modal box takes the keyboard again on the way back.
    const QWidget *modal = QApplication::activeModalWidget();
    const QWindow *inUse = QGuiApplication::focusWindow();
    if (!inUse && modal)
        inUse = modal->windowHandle();
    if (!inUse || inUse == windowHandle())
        return false;
    // Nor over a box: it has the keyboard, and the question would hide some of its text,
    // however tall the text made it. The question comes up once the box is answered.
    if (isBox(inUse))
        return true;
    // Nor over a window it would mostly hide (a box opened over the same window): keys meant
    // for that one would go to a window the user cannot see. Where it opens, it opens over
    // the window in use.
    QRect question = frameGeometry();
    if (!isVisible()) {
        question.moveTopLeft(WindowPlacement::centredOn(
            question.size(), inUse->frameGeometry(),
            inUse->screen() ? inUse->screen()->availableGeometry() : inUse->frameGeometry()));
    }
    const QRect window = inUse->frameGeometry();
    const QRect hidden = window.intersected(question);
    return 2 * qint64(hidden.width()) * hidden.height() >= qint64(window.width()) * window.height();
}

bool HijackRequestView::keyboardAtMainWindow() const
{
    // The main window has nothing to type into; in any other window (Settings' fields,
    // another program) the user may be typing as the question opens.
    const QWidget *active = QApplication::activeWindow();
    if (active == this || qobject_cast<const ASystemView *>(active))
        return true;
    if (active)
        return false;
    // Between two windows: the question just answered had the keyboard, or the window that
    // had it closed (a box, Settings) and the window manager has not handed the keyboard on
    // yet, or hands it to the question, which declines what it is not given. It goes back to
    // the window under the one closed: the main window, unless another of the program's.
    if (m_hadKeyboard)
        return true;
    if (!m_keyboardSeen || isUp(m_lastInUse))
        return false;
    const QWindow *home = keyboardHome();
    return !home || isMainWindow(home);
}

QWindow *HijackRequestView::keyboardHome() const
{
    if (isUp(m_lastInUse) && !m_lastInUseWasBox)
        return m_lastInUse;
    if (isUp(m_lastInUse))
        return nullptr;
    QWindow *back = isUp(m_lastUnder) ? m_lastUnder.data() : m_lastWindow.data();
    return isUp(back) ? back : nullptr;
}

bool HijackRequestView::isMainWindow(const QWindow *window)
{
    return window && qobject_cast<const ASystemView *>(QWidget::find(window->winId()));
}

void HijackRequestView::refuseKeyboard(bool refuse)
{
    m_refusing = refuse;
    setAttribute(Qt::WA_ShowWithoutActivating, refuse);
    // The widget hands that to its native window only when it makes it: a question that once
    // opened with the keyboard would take it at every later opening.
    create();
    QWindow *window = windowHandle();
    window->setProperty("_q_showWithoutActivating", refuse);
    // Nor is it handed the keyboard by a window manager that gives every new window the focus,
    // while it comes into sight; then it takes the keyboard as any window does (a click, Alt+Tab,
    // the window typed in closed).
    window->setFlag(Qt::WindowDoesNotAcceptFocus, refuse);
}

void HijackRequestView::takeKeyboard()
{
    refuseKeyboard(false);
    raise();
    activateWindow();
    // Deny is framed once the answers take input.
    if (m_cancelButton->isEnabled())
        m_cancelButton->setFocus(Qt::OtherFocusReason);
}

bool HijackRequestView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The user turned to the question: keys answer it from now on (from Deny, once the
        // answers take input). Not a click in its first moment, meant for the window below.
        if (!m_refusing && isVisible() && !isActiveWindow() &&
            (watched == this || watched == m_okButton || watched == m_cancelButton))
            takeKeyboard();
        break;
    case QEvent::Hide:
        // A window of the program closed while no window has the keyboard (a window manager
        // may have handed it to the question, which declined it): it may come to the question.
        if (m_asked && isVisible() && !isActiveWindow() && watched != this &&
            watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow() &&
            !QGuiApplication::focusWindow())
            QTimer::singleShot(0, this, [this] { comeUp(false); });
        break;
    default:
        break;
    }
    return AHijackRequestView::eventFilter(watched, event);
}

void HijackRequestView::onFocusWindowChanged()
{
    QWindow *inUse = QGuiApplication::focusWindow();
    bool userMoved = true;
    if (inUse == windowHandle()) {
        // Handed the keyboard all the same as it came into sight while the user works in
        // another window of the program, or as a box over one closed: it goes back there.
        QWindow *home = keyboardHome();
        if (m_refusing && home && !isMainWindow(home)) {
            home->requestActivate();
            return;
        }
        refuseKeyboard(false);
    } else if (inUse) {
        m_hadKeyboard = false;
        // The keyboard back from a box or menu that closed is no turn of the user's.
        userMoved = !(m_lastInUseWasBox && m_lastInUse && !isUp(m_lastInUse));
        m_lastInUse = inUse;
        m_lastUnder = inUse->transientParent();
        m_keyboardSeen = true;
        m_lastInUseWasBox = inUse->type() == Qt::Popup || isBox(inUse);
        if (!m_lastInUseWasBox)
            m_lastWindow = inUse;
    }
    // At once when the user turns to another window of the program, or answers the box that
    // kept the question back. A window that gives up the keyboard as it closes is still up
    // as it does: what is left is looked at once it has gone.
    if (inUse)
        comeUp(userMoved);
    else
        QTimer::singleShot(0, this, [this, userMoved] { comeUp(userMoved); });
}

void HijackRequestView::holdAnswers()
{
    // Disabled, the buttons take neither clicks nor keys, and show it.
    m_okButton->setEnabled(false);
    m_cancelButton->setEnabled(false);
    m_answerDelay.start();
}

void HijackRequestView::takeAnswers()
{
    if (m_refusing) {
        m_refusing = false;
        windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    }
    m_okButton->setEnabled(true);
    m_cancelButton->setEnabled(true);
    // Each question is answered from Deny, the answer that takes nothing from the other
    // client, so that no second press after an answer takes a meter. Framed, and answered by
    // keys, once the question has the keyboard.
    m_cancelButton->setFocus(Qt::OtherFocusReason);
}

void HijackRequestView::fitMessage()
{
    // The message takes the lines it needs (larger text, a long name); the buttons and the
    // window move down by as much.
    const int grown =
        std::max(0, m_confirmationMessage->heightForWidth(kMessage.width()) - kMessage.height());
    m_confirmationMessage->setFixedSize(kMessage.width(), kMessage.height() + grown);
    m_confirmationMessage->move(kMessage.topLeft());
    m_okButton->move(kAllowAt + QPoint(0, grown));
    m_cancelButton->move(kDenyAt + QPoint(0, grown));
    const int height = kFormSize.height() + grown;
    m_background->setMaximumSize(kFormMaximumSize.width(),
                                 std::max(kFormMaximumSize.height(), height));
    m_background->setMinimumSize(kFormSize.width(), kFormMinimumHeight + grown);
    m_background->resize(m_background->width(), height);
    setMinimumSize(kFormSize.width(), kFormMinimumHeight + grown);
    resize(width(), height);
}

void HijackRequestView::keyPressEvent(QKeyEvent *event)
{
    AHijackRequestView::keyPressEvent(event);
    // Escape answers as Deny does.
    answerDialogKey(event, nullptr, m_cancelButton);
}

void HijackRequestView::onOkButtonClick()
{
    emit okButtonClick(m_request.getInstrumentName(), m_request.getId());
}

void HijackRequestView::onCancelButtonClick()
{
    emit cancelButtonClick(m_request.getInstrumentName(), m_request.getId());
}

void HijackRequestView::registerCreator()
{
    GUIFactory::getInstance()->registerViewCreator(
        kViewTypeHijackRequest,
        [](ViewType type) -> AView * { return new HijackRequestView(type, nullptr); });
}
