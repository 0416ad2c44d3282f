// The hijack request window and its controller: what it shows and what its answers carry.
#include <FakeSystem.h>
#include <GuiShots.h>
#include <KivTest.h>

#include <ASystemView.h>
#include <GUIFactory.h>
#include <HijackRequestView.h>
#include <HijackRequestViewController.h>
#include <WrappingLabel.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>

namespace {

class ZOrderCounter : public QObject
{
public:
    explicit ZOrderCounter(int *count) : m_count(count) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            ++*m_count;
        return false;
    }

private:
    int *m_count;
};

// The question's wait before its answers take input, held until the test ends it, so that
// no test depends on how fast the machine is.
QTimer *holdAnswersForTheTest(QWidget *view)
{
    auto *delay = view->findChild<QTimer *>(QStringLiteral("answerDelay"));
    if (delay)
        delay->setInterval(3600 * 1000);
    return delay;
}

// The wait, where one runs, ends as if its time had passed.
bool endWait(QTimer *delay, QPushButton *deny)
{
    if (delay->isActive()) {
        delay->stop();
        QMetaObject::invokeMethod(delay, "timeout");
    }
    return deny->isEnabled();
}

// The question as the system makes it: its controller, window, message and answers, and the
// wait before the answers take input, held for the test unless it runs on its own.
struct Question
{
    HijackRequestViewController controller;
    HijackRequestView *view = nullptr;
    WrappingLabel *message = nullptr;
    QPushButton *allow = nullptr;
    QPushButton *deny = nullptr;
    QTimer *delay = nullptr;
    // False when a part is missing.
    bool make(bool holdTheWait = true)
    {
        HijackRequestView::registerCreator();
        if (controller.init() != 0)
            return false;
        view = qobject_cast<HijackRequestView *>(controller.getView());
        if (!view)
            return false;
        message = view->findChild<WrappingLabel *>(QStringLiteral("confirmationMessage"));
        allow = view->findChild<QPushButton *>(QStringLiteral("okButton"));
        deny = view->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        delay = holdTheWait ? holdAnswersForTheTest(view)
                            : view->findChild<QTimer *>(QStringLiteral("answerDelay"));
        return message && allow && deny && delay;
    }
};

// Keys typed as the user types them: into the focused widget, else the active window.
void type(QWidget *window, const QList<int> &keys)
{
    for (int key : keys) {
        QWidget *target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow() ? QApplication::activeWindow() : window;
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    }
}

// The main window, where the operator is when nothing is typed elsewhere.
class MainWindow : public ASystemView
{
public:
    MainWindow() : ASystemView(kViewTypeSystem, nullptr) { setGeometry(40, 30, 700, 520); }
    int initView() override { return 0; }
    void update(const SystemUIData &) override {}
    void onShowAlert(const QString &, AlertSign) override {}
    bool showActive()
    {
        show();
        activateWindow();
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == this; });
    }
};

} // namespace

class TestHijackView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void answersCarryTheRequestShownLast();
    void keysAnswerTheFocusedButton_data();
    void keysAnswerTheFocusedButton();
    void aDoubleClickAnswersOneQuestion();
    void keepsBelowWhatHasTheKeyboard_data();
    void keepsBelowWhatHasTheKeyboard();
    void typingElsewhereAnswersNothing_data();
    void typingElsewhereAnswersNothing();
    void showsALongNameWhole();
};

void TestHijackView::initTestCase()
{
    qRegisterMetaType<HijackPermissionRequest>("HijackPermissionRequest");
    GUIFactory::getInstance()->init();
}

void TestHijackView::answersCarryTheRequestShownLast()
{
    FakeSystem fake;
    {
        // Without its creator the factory builds a placeholder, which cannot ask.
        HijackRequestViewController unregistered;
        QCOMPARE(unregistered.init(), -1);
    }
    Question q;
    QVERIFY(q.make(false));
    QVERIFY(q.view->isHidden());
    // Longer than a double-click: its second click cannot answer a question its first opened.
    QVERIFY(q.delay->interval() >= QGuiApplication::styleHints()->mouseDoubleClickInterval());
    MainWindow main;
    QVERIFY(main.showActive());

    // Placeholders in the name go through unchanged, in the text and in the id.
    const HijackPermissionRequest studio(QStringLiteral("Studio %1 100%"), 1700000000123);
    QCOMPARE(studio.getId(), QStringLiteral("Studio %1 100%_1700000000123"));
    q.controller.showRequest(studio);
    QTRY_VERIFY(q.view->isVisible());
    QCOMPARE(q.message->text(),
             QStringLiteral("Instrument Studio %1 100% needs to perform a hijack in order to "
                            "continue acquisition.\nChanged settings could lead to wrong "
                            "renderings of old data.\nAnother client is logged in to this "
                            "meter.\nAllow ends the other client's session: its logging of "
                            "this meter stops. Deny switches this meter's logging off until "
                            "LOG? is ticked again."));
    // Every line of it shows, above the buttons.
    QVERIFY(q.message->height() >= q.message->heightForWidth(q.message->width()));
    QVERIFY(q.message->geometry().bottom() < q.allow->y());
    // The answers take input once the wait has passed, without the test's help.
    QVERIFY(!q.allow->isEnabled() && !q.deny->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(q.allow->isEnabled() && q.deny->isEnabled(), 30000);
    QCOMPARE(QApplication::focusWidget(), q.deny);
    holdAnswersForTheTest(q.view);

    // The system repeats the pending request every cycle: the question in use stays as it
    // is, one minimised meanwhile comes back. Another window of the program taken into use
    // would cover it: it goes above that window, leaving the keyboard there; not above a box
    // opened over it, which it would hide while that box has the keyboard.
    QTRY_COMPARE(QApplication::activeWindow(), q.view);
    int raised = 0;
    ZOrderCounter counter(&raised);
    q.view->installEventFilter(&counter);
    for (int i = 0; i < 3; ++i)
        q.controller.showRequest(studio);
    QCoreApplication::processEvents();
    QCOMPARE(raised, 0);
    q.view->showMinimized();
    QTRY_VERIFY(q.view->isMinimized());
    q.controller.showRequest(studio);
    QTRY_VERIFY(!q.view->isMinimized());
    // Out of sight meanwhile, it waits again before its answers take input.
    QVERIFY(!q.deny->isEnabled());
    QVERIFY(endWait(q.delay, q.deny));
    raised = 0;
    QWidget box;
    box.setGeometry(q.view->geometry());
    box.show();
    box.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &box);
    q.controller.showRequest(studio);
    QCoreApplication::processEvents();
    QCOMPARE(raised, 0);
    box.hide();
    // Nor above a box grown tall by its text (an alert that lists many audiogroups), of
    // which it would hide a band of lines only.
    const Qt::WindowFlags boxes[] = {Qt::Window | Qt::FramelessWindowHint, Qt::Dialog};
    for (const Qt::WindowFlags kind : boxes) {
        QWidget tall(nullptr, kind);
        tall.setGeometry(q.view->geometry().adjusted(0, -q.view->height(), 0, q.view->height()));
        tall.show();
        tall.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &tall);
        q.controller.showRequest(studio);
        QCoreApplication::processEvents();
        QCOMPARE(raised, 0);
    }
    QWidget other;
    other.setGeometry(q.view->geometry().adjusted(-300, -300, 300, 300));
    other.show();
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    QTRY_VERIFY(raised > 0);
    // That window lay above it: a click meant for it could land on the question now.
    QVERIFY(!q.deny->isEnabled());
    QVERIFY(endWait(q.delay, q.deny));
    raised = 0;
    q.controller.showRequest(studio);
    QTRY_VERIFY(raised > 0);
    QCOMPARE(QApplication::activeWindow(), &other);
    QVERIFY(q.deny->isEnabled());
    // Not over a menu opened there, which it would cover.
    QMenu menu(&other);
    menu.addAction(QStringLiteral("Settings"));
    menu.popup(q.view->geometry().center());
    QTRY_COMPARE(QApplication::activePopupWidget(), &menu);
    raised = 0;
    q.controller.showRequest(studio);
    QCoreApplication::processEvents();
    QCOMPARE(raised, 0);
    menu.close();
    q.view->removeEventFilter(&counter);

    // A modal window (Settings, a box) opened meanwhile does not keep it from being answered.
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    QTRY_COMPARE(QApplication::activeModalWidget(), &modal);
    QVERIFY(endWait(q.delay, q.deny));
    QTest::mouseClick(q.view->windowHandle(), Qt::LeftButton, {},
                      q.deny->mapTo(q.view, q.deny->rect().center()));
    QCOMPARE(fake.callCount(QStringLiteral("denyHijack")), 1);
    modal.hide();

    // Two clicks before the system hides the window: two answers for the same request.
    QVERIFY(endWait(q.delay, q.deny));
    q.allow->click();
    q.allow->click();
    QCOMPARE(fake.callCount(QStringLiteral("allowHijack")), 2);
    QCOMPARE(fake.lastCall(QStringLiteral("allowHijack")).args,
             QVariantList({studio.getInstrumentName(), studio.getId()}));
    QVERIFY(q.view->isVisible());

    // A newer request replaces the shown one; the answer is for the newer one.
    const HijackPermissionRequest radio(QStringLiteral("Radio"), 1700000000456);
    q.controller.showRequest(radio);
    QTRY_VERIFY(q.message->text().startsWith(QStringLiteral("Instrument Radio ")));
    QVERIFY(endWait(q.delay, q.deny));
    q.deny->click();
    QCOMPARE(fake.callCount(QStringLiteral("denyHijack")), 2);
    QCOMPARE(fake.lastCall(QStringLiteral("denyHijack")).args,
             QVariantList({QStringLiteral("Radio"), radio.getId()}));

    emit q.controller.hide();
    QTRY_VERIFY(q.view->isHidden());
    // Answered, it stays down when the user turns to another window.
    QWidget turnedTo;
    turnedTo.setGeometry(20, 20, 1000, 800);
    turnedTo.show();
    turnedTo.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow() == &turnedTo || q.view->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(q.view->isHidden());
    // Once hidden, the same request shows the window again.
    q.controller.showRequest(radio);
    QTRY_VERIFY(q.view->isVisible());
}

// Keys typed as the user types them, into the focused button of the question: once it can
// be read, it answers from Deny, the answer that takes nothing from the other client.
void TestHijackView::keysAnswerTheFocusedButton_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Space") << QList<int>{Qt::Key_Space} << "denyHijack";
    QTest::newRow("Return") << QList<int>{Qt::Key_Return} << "denyHijack";
    QTest::newRow("keypad Enter") << QList<int>{Qt::Key_Enter} << "denyHijack";
    QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << "denyHijack";
    QTest::newRow("Tab, Return") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << "allowHijack";
    QTest::newRow("Tab, keypad Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Enter} << "allowHijack";
    QTest::newRow("Tab, Escape") << QList<int>{Qt::Key_Tab, Qt::Key_Escape} << "denyHijack";
}

void TestHijackView::keysAnswerTheFocusedButton()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, answer);
    FakeSystem fake;
    Question q;
    QVERIFY(q.make());
    // The operator at the main window: the question takes the keyboard.
    MainWindow main;
    QVERIFY(main.showActive());

    const HijackPermissionRequest studio(QStringLiteral("Studio"), 1700000000123);
    q.controller.showRequest(studio);
    QTRY_VERIFY(q.view->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), q.view);
    // Keys given before the question could be read (meant for the window it opened over, a
    // second press after an answer) answer nothing.
    type(q.view, keys);
    QCOMPARE(fake.callNames(), QStringList());
    QVERIFY(endWait(q.delay, q.deny));
    QCOMPARE(QApplication::focusWidget(), q.deny);
    type(q.view, keys);
    QCOMPARE(fake.callNames(), QStringList{answer});
    QCOMPARE(fake.lastCall(answer).args, QVariantList({studio.getInstrumentName(), studio.getId()}));

    // The next question waits again, and then answers from Deny, wherever the focus was left.
    // The system hides the answered one first, which had the keyboard: the next one opens
    // with it, before the window manager hands it on.
    const HijackPermissionRequest radio(QStringLiteral("Radio"), 1700000000456);
    emit q.controller.hide();
    q.controller.showRequest(radio);
    QTRY_VERIFY(q.view->isVisible() && q.view->getRequest().getId() == radio.getId());
    type(q.view, keys);
    QCOMPARE(fake.callNames(), QStringList{answer});
    QVERIFY(endWait(q.delay, q.deny));
    QCOMPARE(q.view->focusWidget(), q.deny);
    QTest::keyClick(q.view, Qt::Key_Escape);
    QCOMPARE(fake.lastCall(QStringLiteral("denyHijack")).args,
             QVariantList({radio.getInstrumentName(), radio.getId()}));
}

// Two meters held at once: the first question's Allow double-clicked. The system hides the
// answered question and opens the next at the same place between the two clicks; the second
// click finds a question no one could have read yet.
void TestHijackView::aDoubleClickAnswersOneQuestion()
{
    FakeSystem fake;
    Question q;
    QVERIFY(q.make());

    const HijackPermissionRequest studio(QStringLiteral("Studio"), 1700000000123);
    const HijackPermissionRequest radio(QStringLiteral("Radio"), 1700000000456);
    q.controller.showRequest(studio);
    QTRY_VERIFY(q.view->isVisible());
    QVERIFY(endWait(q.delay, q.deny));
    const QPoint onAllow = q.allow->mapTo(q.view, q.allow->rect().center());
    QTest::mouseClick(q.view->windowHandle(), Qt::LeftButton, {}, onAllow);
    QCOMPARE(fake.callNames(), QStringList{QStringLiteral("allowHijack")});
    emit q.controller.hide();
    q.controller.showRequest(radio);
    QTRY_VERIFY(q.view->isVisible() && q.view->getRequest().getId() == radio.getId());
    QCOMPARE(q.allow->mapTo(q.view, q.allow->rect().center()), onAllow);
    QTest::mouseClick(q.view->windowHandle(), Qt::LeftButton, {}, onAllow, 100);
    QCOMPARE(fake.callNames(), QStringList{QStringLiteral("allowHijack")});

    // Read, it is answered as usual.
    QVERIFY(endWait(q.delay, q.deny));
    QTest::mouseClick(q.view->windowHandle(), Qt::LeftButton, {}, onAllow);
    QCOMPARE(fake.callCount(QStringLiteral("allowHijack")), 2);
    QCOMPARE(fake.lastCall(QStringLiteral("allowHijack")).args,
             QVariantList({radio.getInstrumentName(), radio.getId()}));
}

// The question comes up while a box or a menu has the keyboard (the delete question, a box
// that says the documentation did not open, a menu): it stays back, so that it neither hides
// that box nor takes the Return meant for it, and comes up once the box is answered.
void TestHijackView::keepsBelowWhatHasTheKeyboard_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("program's box") << "frameless";
    QTest::newRow("message box") << "dialog";
    QTest::newRow("menu") << "menu";
    QTest::newRow("modal box, the program left") << "modal, left";
}

void TestHijackView::keepsBelowWhatHasTheKeyboard()
{
    QFETCH(QString, kind);
    FakeSystem fake;
    Question q;
    QVERIFY(q.make());

    QWidget main;
    main.setGeometry(40, 30, 700, 520);
    main.show();
    main.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &main);
    // Where the question opens, over the main window.
    QRect place(QPoint(), q.view->size());
    place.moveCenter(main.geometry().center());

    QWidget box(nullptr, kind == QLatin1String("dialog")
                             ? Qt::WindowFlags(Qt::Dialog)
                             : Qt::WindowFlags(Qt::Window | Qt::FramelessWindowHint));
    QMenu menu(&main);
    menu.addAction(QStringLiteral("Settings"));
    if (kind == QLatin1String("menu")) {
        menu.popup(place.center());
        QTRY_COMPARE(QApplication::activePopupWidget(), &menu);
    } else {
        box.setWindowModality(Qt::ApplicationModal);
        box.setGeometry(place.adjusted(0, 26, 0, -26));
        box.show();
        box.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &box);
    }
    const HijackPermissionRequest studio(QStringLiteral("Studio"), 1700000000123);
    for (int i = 0; i < 3; ++i) {
        q.controller.showRequest(studio);
        QCoreApplication::processEvents();
    }
    QVERIFY(q.view->isHidden());
    if (kind == QLatin1String("modal, left")) {
        // The user turns to another program (the keyboard goes with a window that is gone):
        // the box takes the keyboard again on return.
        {
            QWidget elsewhere(nullptr, Qt::Window | Qt::FramelessWindowHint);
            elsewhere.setWindowModality(Qt::ApplicationModal);
            elsewhere.show();
            elsewhere.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &elsewhere);
        }
        QTRY_VERIFY(!QGuiApplication::focusWindow());
        QCOMPARE(QApplication::activeModalWidget(), &box);
        q.controller.showRequest(studio);
        QCoreApplication::processEvents();
        QVERIFY(q.view->isHidden());
        box.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &box);
    }
    QVERIFY(!q.delay->isActive());
    QCOMPARE(fake.callNames(), QStringList());

    // The box answered, the question comes up.
    menu.close();
    box.hide();
    main.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow() == &main || QApplication::activeWindow() == q.view,
                 true);
    q.controller.showRequest(studio);
    QTRY_VERIFY(q.view->isVisible());
    // Over the window in use.
    QVERIFY((q.view->frameGeometry().center() - main.frameGeometry().center()).manhattanLength() <=
            2);
    QVERIFY(endWait(q.delay, q.deny));
    QCOMPARE(fake.callNames(), QStringList());
}

// Meters of one site often differ only at the end of their names: a name without blanks
// shows whole, every line of the question within its width and above the buttons.
void TestHijackView::showsALongNameWhole()
{
    FakeSystem fake;
    Question q;
    QVERIFY(q.make());

    const QString name =
        QStringLiteral("OB-Van_North_Studio_Meter_Without_Any_Spaces_In_Its_Name_0123456789");
    q.controller.showRequest(HijackPermissionRequest(name, 1700000000123));
    QTRY_VERIFY(q.view->isVisible());
    KivTest::saveShot(q.view, QStringLiteral("hijack-long-name"));
    const int width = q.message->contentsRect().width();
    const QStringList lines = q.message->wrapLines(width);
    const QFontMetricsF metrics(q.message->font());
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    QVERIFY2(lines.join(QString()).contains(name), qPrintable(lines.join(QLatin1Char('|'))));
    QVERIFY(q.message->height() >= lines.size() * metrics.height());
    QVERIFY(q.message->geometry().bottom() < q.allow->y());
    QVERIFY(q.view->rect().contains(q.allow->geometry()));
}


// The operator types in another window when the meter asks: a field of Settings, or another
// program. The question comes up without the keyboard; keys typed on, also after its answers
// took input, are meant for that window and answer nothing, even where the window system gave
// the question the keyboard all the same. A click on it turns the keyboard to it.
void TestHijackView::typingElsewhereAnswersNothing_data()
{
    QTest::addColumn<bool>("settings");
    QTest::newRow("a field of Settings") << true;
    QTest::newRow("another program") << false;
}

void TestHijackView::typingElsewhereAnswersNothing()
{
    QFETCH(bool, settings);
    FakeSystem fake;
    Question q;
    QVERIFY(q.make());
    MainWindow main;
    QVERIFY(main.showActive());
    QWidget window;
    auto *field = new QLineEdit(&window);
    window.setGeometry(40, 30, 900, 600);
    if (settings) {
        window.show();
        window.activateWindow();
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
    } else {
        main.hide();
        QTRY_VERIFY(!QApplication::activeWindow());
    }

    q.controller.showRequest(HijackPermissionRequest(QStringLiteral("Studio"), 1700000000123));
    QTRY_VERIFY(q.view->isVisible());
    // "user name" typed on, the question in sight for a second meanwhile
    type(&window, {Qt::Key_A, Qt::Key_Space});
    QVERIFY(endWait(q.delay, q.deny));
    type(&window, {Qt::Key_A, Qt::Key_Space, Qt::Key_B, Qt::Key_Return, Qt::Key_Tab,
                   Qt::Key_Space, Qt::Key_Escape});
    QCOMPARE(fake.callNames(), QStringList());
    // The window typed in is closed, and the window manager hands the keyboard on to the
    // question: nor then does a key answer it, or an answer show framed as if one would.
    window.hide();
    QVERIFY(main.showActive());
    QVERIFY(endWait(q.delay, q.deny));
    q.view->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), q.view);
    type(q.view, {Qt::Key_Space, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Escape});
    QCOMPARE(fake.callNames(), QStringList());
    QVERIFY(!q.allow->hasFocus() && !q.deny->hasFocus());
    // Hidden unanswered (its meter removed meanwhile): the next one is not the user's either.
    emit q.controller.hide();
    const HijackPermissionRequest radio(QStringLiteral("Radio"), 1700000000456);
    q.controller.showRequest(radio);
    QTRY_VERIFY(q.view->isVisible() && q.view->getRequest().getId() == radio.getId());
    QVERIFY(endWait(q.delay, q.deny));
    QTest::keyClick(q.view, Qt::Key_Escape);
    QCOMPARE(fake.callNames(), QStringList());

    QTest::mouseClick(q.view->windowHandle(), Qt::LeftButton, {},
                      q.message->geometry().center());
    QCOMPARE(q.view->focusWidget(), q.deny);
    QTest::keyClick(q.deny, Qt::Key_Space);
    QCOMPARE(fake.callNames(), QStringList{QStringLiteral("denyHijack")});
}

KIV_TEST_MAIN(TestHijackView, QApplication)
#include "tst_hijackview.moc"
