// The hijack request window and its controller: what it shows and what its answers carry.
#include <FakeSystem.h>
#include <KivTest.h>

#include <GUIFactory.h>
#include <HijackRequestView.h>
#include <HijackRequestViewController.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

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

} // namespace

class TestHijackView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void answersCarryTheRequestShownLast();
    void keysAnswerTheFocusedButton_data();
    void keysAnswerTheFocusedButton();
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
    HijackRequestView::registerCreator();
    HijackRequestViewController controller;
    QCOMPARE(controller.init(), 0);
    auto *view = qobject_cast<HijackRequestView *>(controller.getView());
    QVERIFY(view);
    QVERIFY(view->isHidden());
    auto *message = view->findChild<QLabel *>(QStringLiteral("confirmationMessage"));
    auto *allow = view->findChild<QPushButton *>(QStringLiteral("okButton"));
    auto *deny = view->findChild<QPushButton *>(QStringLiteral("cancelButton"));
    QVERIFY(message && allow && deny);

    // Placeholders in the name go through unchanged, in the text and in the id.
    const HijackPermissionRequest studio(QStringLiteral("Studio %1 100%"), 1700000000123);
    QCOMPARE(studio.getId(), QStringLiteral("Studio %1 100%_1700000000123"));
    controller.showRequest(studio);
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(message->text(),
             QStringLiteral("Instrument Studio %1 100% needs to perform a hijack in order to "
                            "continue acquisition.\nChanged settings could lead to wrong "
                            "renderings of old data.\nAnother client is logged in to this "
                            "meter."));
    // Every line of it shows, above the buttons.
    QVERIFY(message->height() >= message->heightForWidth(message->width()));
    QVERIFY(message->geometry().bottom() < allow->y());

    // The system repeats the pending request every cycle: the question in use stays as it
    // is, one minimised meanwhile comes back. Another window of the program taken into use
    // would cover it: it goes above that window, leaving the keyboard there; not above a box
    // opened over it, which it would hide while that box has the keyboard.
    QTRY_COMPARE(QApplication::activeWindow(), view);
    int raised = 0;
    ZOrderCounter counter(&raised);
    view->installEventFilter(&counter);
    for (int i = 0; i < 3; ++i)
        controller.showRequest(studio);
    QCoreApplication::processEvents();
    QCOMPARE(raised, 0);
    view->showMinimized();
    QTRY_VERIFY(view->isMinimized());
    controller.showRequest(studio);
    QTRY_VERIFY(!view->isMinimized());
    raised = 0;
    QWidget box;
    box.setGeometry(view->geometry());
    box.show();
    box.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &box);
    controller.showRequest(studio);
    QCoreApplication::processEvents();
    QCOMPARE(raised, 0);
    box.hide();
    // Nor above a box grown tall by its text (an alert that lists many audiogroups), of
    // which it would hide a band of lines only.
    const Qt::WindowFlags boxes[] = {Qt::Window | Qt::FramelessWindowHint, Qt::Dialog};
    for (const Qt::WindowFlags kind : boxes) {
        QWidget tall(nullptr, kind);
        tall.setGeometry(view->geometry().adjusted(0, -view->height(), 0, view->height()));
        tall.show();
        tall.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &tall);
        controller.showRequest(studio);
        QCoreApplication::processEvents();
        QCOMPARE(raised, 0);
    }
    QWidget other;
    other.setGeometry(view->geometry().adjusted(-300, -300, 300, 300));
    other.show();
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    QTRY_VERIFY(raised > 0);
    raised = 0;
    controller.showRequest(studio);
    QTRY_VERIFY(raised > 0);
    QCOMPARE(QApplication::activeWindow(), &other);
    // Not over a menu opened there, which it would cover.
    QMenu menu(&other);
    menu.addAction(QStringLiteral("Settings"));
    menu.popup(view->geometry().center());
    QTRY_COMPARE(QApplication::activePopupWidget(), &menu);
    raised = 0;
    controller.showRequest(studio);
    QCoreApplication::processEvents();
    QCOMPARE(raised, 0);
    menu.close();
    view->removeEventFilter(&counter);

    // A modal window (Settings, a box) opened meanwhile does not keep it from being answered.
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    QTRY_COMPARE(QApplication::activeModalWidget(), &modal);
    QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {},
                      deny->mapTo(view, deny->rect().center()));
    QCOMPARE(fake.callCount(QStringLiteral("denyHijack")), 1);
    modal.hide();

    // Two clicks before the system hides the window: two answers for the same request.
    allow->click();
    allow->click();
    QCOMPARE(fake.callCount(QStringLiteral("allowHijack")), 2);
    QCOMPARE(fake.lastCall(QStringLiteral("allowHijack")).args,
             QVariantList({studio.getInstrumentName(), studio.getId()}));
    QVERIFY(view->isVisible());

    // A newer request replaces the shown one; the answer is for the newer one.
    const HijackPermissionRequest radio(QStringLiteral("Radio"), 1700000000456);
    controller.showRequest(radio);
    QTRY_VERIFY(message->text().startsWith(QStringLiteral("Instrument Radio ")));
    deny->click();
    QCOMPARE(fake.callCount(QStringLiteral("denyHijack")), 2);
    QCOMPARE(fake.lastCall(QStringLiteral("denyHijack")).args,
             QVariantList({QStringLiteral("Radio"), radio.getId()}));

    emit controller.hide();
    QTRY_VERIFY(view->isHidden());
    // Once hidden, the same request shows the window again.
    controller.showRequest(radio);
    QTRY_VERIFY(view->isVisible());
}

// Keys typed as the user types them, into the focused button of the question: it opens on
// Deny, the answer that takes nothing from the other client.
void TestHijackView::keysAnswerTheFocusedButton_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Space at open") << QList<int>{Qt::Key_Space} << "denyHijack";
    QTest::newRow("Return at open") << QList<int>{Qt::Key_Return} << "denyHijack";
    QTest::newRow("keypad Enter at open") << QList<int>{Qt::Key_Enter} << "denyHijack";
    QTest::newRow("Escape at open") << QList<int>{Qt::Key_Escape} << "denyHijack";
    QTest::newRow("Tab, Return") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << "allowHijack";
    QTest::newRow("Tab, keypad Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Enter} << "allowHijack";
    QTest::newRow("Tab, Escape") << QList<int>{Qt::Key_Tab, Qt::Key_Escape} << "denyHijack";
}

void TestHijackView::keysAnswerTheFocusedButton()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, answer);
    FakeSystem fake;
    HijackRequestView::registerCreator();
    HijackRequestViewController controller;
    QCOMPARE(controller.init(), 0);
    auto *view = qobject_cast<HijackRequestView *>(controller.getView());
    QVERIFY(view);
    auto *deny = view->findChild<QPushButton *>(QStringLiteral("cancelButton"));

    const HijackPermissionRequest studio(QStringLiteral("Studio"), 1700000000123);
    controller.showRequest(studio);
    QTRY_VERIFY(view->isVisible());
    view->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), view);
    QCOMPARE(QApplication::focusWidget(), deny);
    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    QCOMPARE(fake.callNames(), QStringList{answer});
    QCOMPARE(fake.lastCall(answer).args, QVariantList({studio.getInstrumentName(), studio.getId()}));

    // The next question opens on Deny again, wherever the focus was left.
    const HijackPermissionRequest radio(QStringLiteral("Radio"), 1700000000456);
    controller.showRequest(radio);
    QTRY_VERIFY(view->getRequest().getId() == radio.getId());
    QCOMPARE(QApplication::focusWidget(), deny);
}

KIV_TEST_MAIN(TestHijackView, QApplication)
#include "tst_hijackview.moc"
