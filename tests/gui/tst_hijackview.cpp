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
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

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

// An X server with a window manager, as on a desktop, for a test that types as the user does.
class Desktop
{
public:
    ~Desktop()
    {
        for (QProcess *process : {&m_manager, &m_server}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }
    // Empty when the programs are missing or do not start.
    QString start()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (server.isEmpty() || manager.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            return QString();
        // It picks a free display and writes its number to standard output.
        m_server.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                QStringLiteral("-screen"), QStringLiteral("0"),
                                QStringLiteral("1280x1024x24")});
        if (!QTest::qWaitFor([this] { return m_server.canReadLine(); }, 30000))
            return QString();
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
        m_manager.setProcessEnvironment(environment());
        m_manager.start(manager, QStringList());
        // The window manager is up once it names itself on the root window.
        const bool up = QTest::qWaitFor(
            [this] {
                QProcess xprop;
                xprop.setProcessEnvironment(environment());
                xprop.start(QStringLiteral("xprop"),
                            {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
                return xprop.waitForFinished(5000) &&
                       xprop.readAll().contains("window id");
            },
            30000);
        return up ? m_display : QString();
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        return env;
    }
    // Keys typed on the keyboard, into whichever window has it.
    bool type(const QString &text, int delayMs)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment());
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                  QString::number(delayMs), text});
        return xdotool.waitForFinished(60000) && xdotool.exitCode() == 0;
    }
    // A key pressed on the keyboard, as xdotool names it.
    bool key(const QString &keys)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment());
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
        return xdotool.waitForFinished(60000) && xdotool.exitCode() == 0;
    }

private:
    QProcess m_server;
    QProcess m_manager;
    QString m_display;
};

// A child's line on standard output that starts with prefix, waited for: the rest of it, a
// null text when none came.
QString childLine(QProcess &child, const QByteArray &prefix)
{
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith(prefix)) {
                    found = QString::fromUtf8(line.mid(prefix.size()));
                    if (found.isNull())
                        found = QLatin1String("");
                    return true;
                }
            }
            return child.state() == QProcess::NotRunning;
        },
        60000);
    return found;
}

// Calls command with each line the test writes to this child's standard input.
void readCommands(QObject *owner, const std::function<void(const QByteArray &)> &command)
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, owner);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, [buffer, command] {
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            command("report");
            return;
        }
        buffer->append(chunk, int(got));
        int end;
        while ((end = buffer->indexOf('\n')) >= 0) {
            const QByteArray line = buffer->left(end);
            buffer->remove(0, end + 1);
            command(line);
        }
    });
}

// A child on a desktop: the program's main window, a question answered over it (as the user
// meets most), then a field of Settings with the keyboard, or nothing of the program with it.
// Reads "ask" (the next question comes up) and "report" (prints the field's text and the
// answers given) on standard input.
int desktopChild(const QString &scenario, int argc, char **argv)
{
    QApplication app(argc, argv);
    GUIFactory::getInstance()->init();
    if (scenario == QLatin1String("other program")) {
        QWidget window;
        auto *field = new QLineEdit(&window);
        window.setGeometry(700, 600, 400, 60);
        window.show();
        window.activateWindow();
        field->setFocus();
        if (!QTest::qWaitFor([field] { return field->hasFocus(); }, 30000))
            return 2;
        std::printf("ready\n");
        std::fflush(stdout);
        readCommands(&window, [&](const QByteArray &line) {
            if (line == "report") {
                std::printf("field=%s\n", qPrintable(field->text()));
                std::fflush(stdout);
                app.quit();
            }
        });
        return app.exec();
    }
    FakeSystem fake;
    Question q;
    if (!q.make(false))
        return 2;
    MainWindow main;
    if (!main.showActive())
        return 3;
    q.controller.showRequest(HijackPermissionRequest(QStringLiteral("Studio A"), 1700000000001));
    if (!QTest::qWaitFor([&] { return q.deny->hasFocus(); }, 30000))
        return 4;
    QTest::keyClick(q.deny, Qt::Key_Escape);
    emit q.controller.hide();
    if (!QTest::qWaitFor([&] { return q.view->isHidden() && main.isActiveWindow(); }, 30000))
        return 5;
    QWidget settings;
    auto *field = new QLineEdit(&settings);
    settings.setGeometry(60, 60, 1000, 700);
    // As the program's Settings.
    settings.setWindowModality(Qt::ApplicationModal);
    if (scenario.startsWith(QLatin1String("settings"))) {
        settings.show();
        settings.activateWindow();
        field->setFocus();
        if (!QTest::qWaitFor([field] { return field->hasFocus(); }, 30000))
            return 6;
    }
    fake.clearCalls();
    bool turned = false;
    std::printf("ready\n");
    std::fflush(stdout);
    readCommands(&settings, [&](const QByteArray &line) {
        if (line == "ask") {
            q.controller.showRequest(
                HijackPermissionRequest(QStringLiteral("Studio C"), 1700000000002));
        } else if (line == "close") {
            // As Settings' Esc or CANCEL: the user is back at the main window.
            settings.hide();
        } else if (line == "keyboard") {
            turned = true;
            const bool taken = QTest::qWaitFor(
                [&] { return q.view->isActiveWindow() && q.deny->hasFocus(); }, 10000);
            std::printf("keyboard=%s\n", taken ? "question" : "elsewhere");
            std::fflush(stdout);
        } else if (line == "report") {
            // A key answers once it has come through.
            if (turned)
                (void)QTest::qWaitFor([&] { return !fake.callNames().isEmpty(); }, 5000);
            std::printf("field=%s answers=%s question=%s\n", qPrintable(field->text()),
                        qPrintable(fake.callNames().join(QLatin1Char(','))),
                        q.view->isVisible() ? (q.view->isActiveWindow() ? "active" : "up")
                                            : "hidden");
            std::fflush(stdout);
            app.quit();
        }
    });
    return app.exec();
}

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
    void typingGoesOnUnderAWindowManager_data();
    void typingGoesOnUnderAWindowManager();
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
    // Greyed, its answers stay readable: their words stand out from the button's face.
    for (QPushButton *answer : {q.allow, q.deny}) {
        QVERIFY(!answer->isEnabled());
        const QImage face = answer->grab().toImage();
        int darkest = 255;
        int lightest = 0;
        for (int y = face.height() / 4; y < face.height() * 3 / 4; ++y)
            for (int x = face.width() / 4; x < face.width() * 3 / 4; ++x) {
                const int grey = qGray(face.pixel(x, y));
                darkest = std::min(darkest, grey);
                lightest = std::max(lightest, grey);
            }
        QVERIFY2(lightest - darkest >= 90, qPrintable(QStringLiteral("%1 on %2")
                                                          .arg(darkest)
                                                          .arg(lightest)));
    }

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
    QTest::newRow("program's box, the keyboard handed back late") << "frameless, late";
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
    const HijackPermissionRequest studio(QStringLiteral("Studio"), 1700000000123);

    if (kind == QLatin1String("frameless, late")) {
        // A box over an audiogroup window (Go To Time, an alert) answered, and the window
        // manager has not handed the keyboard back to that window yet: the question comes up
        // without it, and a key meant for that window answers nothing.
        auto *late = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
        late->setWindowModality(Qt::ApplicationModal);
        late->setGeometry(place.adjusted(0, 26, 0, -26));
        late->show();
        late->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), late);
        q.controller.showRequest(studio);
        QCoreApplication::processEvents();
        QVERIFY(q.view->isHidden());
        delete late;
        QTRY_VERIFY(!QGuiApplication::focusWindow());
        q.controller.showRequest(studio);
        QTRY_VERIFY(q.view->isVisible());
        QCoreApplication::processEvents();
        QVERIFY(endWait(q.delay, q.deny));
        type(&main, {Qt::Key_Space, Qt::Key_Escape});
        QCOMPARE(fake.callNames(), QStringList());
        QVERIFY(!q.view->isActiveWindow());
        return;
    }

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


// The operator types in a field of Settings when the meter asks: the question comes up
// without the keyboard and shows no answer framed (a window system that hands it the keyboard
// all the same as it shows, as this one does, has it go back to Settings); keys typed on, also
// after its answers took input, go to the field and answer nothing. Where nothing of the program had the
// keyboard, the window system may hand it to the question as it comes up: keys typed meanwhile
// answer nothing, then Deny is framed and keys answer it. Back at the main window the question
// has the keyboard, however late. A click turns the keyboard to a question without it.
void TestHijackView::typingElsewhereAnswersNothing_data()
{
    QTest::addColumn<bool>("settings");
    QTest::newRow("a field of Settings") << true;
    QTest::newRow("no window of the program, handed over") << false;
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
    const auto typeThere = [&] {
        if (settings) {
            window.show();
            window.activateWindow();
            field->setFocus();
            return QTest::qWaitFor([field] { return QApplication::focusWidget() == field; });
        }
        main.hide();
        return QTest::qWaitFor([] { return !QApplication::activeWindow(); });
    };
    QVERIFY(typeThere());

    q.controller.showRequest(HijackPermissionRequest(QStringLiteral("Studio"), 1700000000123));
    QTRY_VERIFY(q.view->isVisible());
    if (settings) {
        // "user name" typed on, the question in sight for a second meanwhile
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        type(&window, {Qt::Key_A, Qt::Key_Space});
        // A click as it comes up was meant for the field below: the keyboard stays there.
        QTest::mouseClick(q.view->windowHandle(), Qt::LeftButton, {},
                          q.message->geometry().center());
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), &window);
        QVERIFY(endWait(q.delay, q.deny));
        type(&window, {Qt::Key_A, Qt::Key_Space, Qt::Key_B, Qt::Key_Space});
        QCOMPARE(fake.callNames(), QStringList());
        QVERIFY(!q.allow->hasFocus() && !q.deny->hasFocus());
        QCOMPARE(field->text(), QStringLiteral("a a b "));
        QCOMPARE(QApplication::focusWidget(), field);
        // The window typed in is closed: the keyboard is back at the main window, and with
        // the question.
        window.hide();
        main.show();
        main.activateWindow();
    } else {
        type(q.view, {Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape});
        QCOMPARE(fake.callNames(), QStringList());
        QVERIFY(endWait(q.delay, q.deny));
    }
    QTRY_COMPARE(QApplication::activeWindow(), q.view);
    QVERIFY(endWait(q.delay, q.deny));
    QVERIFY(q.deny->hasFocus());
    QTest::keyClick(q.deny, Qt::Key_Escape);
    QCOMPARE(fake.callNames(), QStringList{QStringLiteral("denyHijack")});
    fake.clearCalls();

    // The next question, the user typing elsewhere again: a click turns the keyboard to it.
    if (settings) {
        emit q.controller.hide();
        QVERIFY(typeThere());
        const HijackPermissionRequest radio(QStringLiteral("Radio"), 1700000000456);
        q.controller.showRequest(radio);
        QTRY_VERIFY(q.view->isVisible() && q.view->getRequest().getId() == radio.getId());
        QVERIFY(endWait(q.delay, q.deny));
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        QVERIFY(!q.deny->hasFocus());
        QTest::mouseClick(q.view->windowHandle(), Qt::LeftButton, {},
                          q.message->geometry().center());
        QTRY_VERIFY(q.deny->hasFocus());
        QTest::keyClick(q.deny, Qt::Key_Space);
        QCOMPARE(fake.callNames(), QStringList{QStringLiteral("denyHijack")});
    }
}

// Under a window manager, as the operator meets it: letters typed every 0.15 s into a field
// of Settings, or into another program's window, while the question opens, after one had
// opened over the main window. Every letter arrives where it was typed, nothing answers the
// question, and it shows up without the keyboard.
void TestHijackView::typingGoesOnUnderAWindowManager_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("turn");
    QTest::addColumn<QString>("answers");
    QTest::newRow("a field of Settings") << "settings" << QString() << QString();
    QTest::newRow("another program") << "main window" << QString() << QString();
    // Back at the main window the question has the keyboard, Deny framed: Esc answers it.
    QTest::newRow("Settings closed") << "settings closed" << "close" << "denyHijack";
}

void TestHijackView::typingGoesOnUnderAWindowManager()
{
    QFETCH(QString, scenario);
    QFETCH(QString, turn);
    QFETCH(QString, answers);
    Desktop desktop;
    const QString display = desktop.start();
    if (display.isEmpty())
        QSKIP("No X server with a window manager (Xvfb, openbox, xdotool, xprop)");
    const QStringList env{QStringLiteral("QT_QPA_PLATFORM=xcb"),
                          QStringLiteral("DISPLAY=") + display};
    QProcess program;
    QVERIFY(KivTest::startChild(program, scenario, env));
    KIV_VERIFY_CHILD(!childLine(program, "ready").isNull(), program);
    QProcess other;
    if (scenario != QLatin1String("settings")) {
        QVERIFY(KivTest::startChild(other, QStringLiteral("other program"), env));
        KIV_VERIFY_CHILD(!childLine(other, "ready").isNull(), other);
    }
    program.write("ask\n");
    QVERIFY(program.waitForBytesWritten(10000));
    const QString letters(20, QLatin1Char('x'));
    QVERIFY(desktop.type(letters, 150));
    if (!turn.isEmpty()) {
        program.write(turn.toLatin1() + "\n");
        program.write("keyboard\n");
        QVERIFY(program.waitForBytesWritten(10000));
        QCOMPARE(childLine(program, "keyboard="), QStringLiteral("question"));
        QVERIFY(desktop.key(QStringLiteral("Escape")));
    }
    program.write("report\n");
    QVERIFY(program.waitForBytesWritten(10000));
    const QString report = childLine(program, "field=");
    KIV_VERIFY_CHILD(!report.isEmpty(), program);
    QString typed = report.section(QLatin1Char(' '), 0, 0);
    if (scenario != QLatin1String("settings")) {
        other.write("report\n");
        QVERIFY(other.waitForBytesWritten(10000));
        typed = childLine(other, "field=");
    }
    QCOMPARE(typed, letters);
    QCOMPARE(report.section(QLatin1Char(' '), 1, 1), QStringLiteral("answers=") + answers);
    if (turn.isEmpty())
        QCOMPARE(report.section(QLatin1Char(' '), 2), QStringLiteral("question=up"));
    for (QProcess *child : {&program, &other}) {
        if (child->state() != QProcess::NotRunning)
            child->waitForFinished(30000);
        KIV_VERIFY_CHILD(child->state() == QProcess::NotRunning && child->exitCode() == 0, *child);
    }
}

KIV_TEST_MAIN_WITH(TestHijackView, QApplication, desktopChild)
#include "tst_hijackview.moc"
