/*
 * Tests the program's dialogs: the image resources, the splash screen, the alert box, the
 * please-wait box and the closing dialog. Most tests build a dialog, show it, and check its texts,
 * sizes, signals and how it wraps long text. Shows and hides requested from other threads reach
 * the widgets only through the event loop, so those checks wait with QTRY. Scenarios that end the
 * whole process run in a child process through childRunner, and closingDialogEndsProcess compares
 * only that process's exit code and output. For the closing dialog, connectSignals must come
 * before requestShow.
 */
#include <ClosingPleaseWaitDialog.h>
#include <GUIFactory.h>
#include <GuiShots.h>
#include <KIVAlertBox.h>
#include <KivConstants.h>
#include <KivPleaseWaitBox.h>
#include <KivResources.h>
#include <KivTest.h>
#include <QTSplashScreen.h>
#include <WrappingLabel.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

// Looks up a descendant by object name; findChild returns nullptr when none matches, and callers
// use the result unchecked, so the names here must match the widgets' object names.
template <typename T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// The closing dialog as start-up sets it up, shown as the stopping system controller does.
bool showClosingDialog(ClosingPleaseWaitDialog &dialog, QThread *watched)
{
    // Wiring the watched thread first lets its finished() reach the dialog; the normal-end
    // scenario relies on that to leave app.exec().
    dialog.connectSignals(watched);
    dialog.requestShow();
    // The show is requested, not done at once, so this polls up to 500 rounds of at most 10 ms
    // each (about 5 s) until the dialog is visible.
    for (int i = 0; i < 500 && !dialog.isVisible(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return dialog.isVisible();
}

// Runs one scenario in a child process. It exits with 5 if the dialog never showed, 42 after the
// normal end, and 7 with "still alive" if the scenario left the process running. The parent
// expects code 0 and no output for force-close and close-timer, so the dialog itself must end the
// process.
int childRunner(const QString &scenario, int argc, char **argv)
{
    QApplication app(argc, argv);
    // Only the normal-end scenario starts this thread; the other scenarios never start it.
    QThread systemController; // stands in for the system control thread
    ClosingPleaseWaitDialog dialog(nullptr);
    if (!showClosingDialog(dialog, &systemController))
        return 5;
    // Each branch triggers one way the closing dialog may end the process: its button, its timer
    // firing early, or the watched thread finishing.
    if (scenario == QLatin1String("force-close")) {
        // Expected to end the process with code 0 before control comes back here.
        child<QPushButton>(&dialog, "pushButton")->click();
    } else if (scenario == QLatin1String("close-timer")) {
        // What 30000 ms without a finished system controller lead to.
        QMetaObject::invokeMethod(const_cast<QTimer *>(&dialog.closeTimer()), "timeout");
    } else if (scenario == QLatin1String("normal-end")) {
        // The receiver lives in the main thread, so quit is queued there, and the thread ends
        // right after it starts; its finished() is then what must stop app.exec().
        QObject::connect(&systemController, &QThread::started, &systemController, &QThread::quit);
        systemController.start();
        // Expected to be 0, printed as exec=0.
        const int rc = app.exec(); // must return through the finished() of the thread
        // Joins the thread before its QThread object is destroyed at scope end, since destroying a
        // still running QThread is fatal.
        systemController.wait();
        std::printf("exec=%d hidden=%d timer=%d\n", rc, int(!dialog.isVisible()),
                    int(dialog.closeTimer().isActive()));
        std::fflush(stdout);
        // 42 sets this path apart from the exit codes the dialog itself produces in the other
        // scenarios.
        return 42;
    }
    // Reached only when the scenario did not end the process; the expected output for those rows
    // is empty, so this line makes the row fail.
    std::printf("still alive\n");
    std::fflush(stdout);
    return 7;
}

} // namespace

// QtTest runs each slot ending in _data first and then the slot of the same name once per row it
// added.
class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void resourcesLoad_data();
    void resourcesLoad();

    void splashShowsVersionAndPicture();
    void splashShowAndHideRequests();

    void alertBoxTexts();
    void alertBoxDismiss();
    void alertBoxShowsALongPathWhole_data();
    void alertBoxShowsALongPathWhole();
    void pleaseWaitBox();
    void alertBoxOpensOverItsWindow_data();
    void alertBoxOpensOverItsWindow();

    void closeRequestLeavesBoxOpen_data();
    void closeRequestLeavesBoxOpen();

    void closingDialogShowAndHide();
    void closingDialogEndsProcess_data();
    void closingDialogEndsProcess();
};

// Each row is named after its path and holds the expected pixel size. The core's constants are
// added as separate rows, so a constant that points at a missing or resized picture fails too.
void TestDialogs::resourcesLoad_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    const struct
    {
        const char *path;
        int w, h;
    } pictures[] = {
        {":/components/components/ScrollBar/Horizontal/PlotHorizontal/scroll-bar-horizontal.png",
         64, 58},
        {":/components/components/ScrollBar/Horizontal/scroll-bar_arrow_left.png", 22, 30},
        {":/components/components/ScrollBar/Horizontal/scroll-bar_arrow_right.png", 22, 30},
        {":/components/components/ScrollBar/Vertical/scroll-bar_arrow_down.png", 30, 30},
        {":/components/components/ScrollBar/Vertical/scroll-bar_arrow_up.png", 30, 30},
        {":/components/components/ScrollBar/Vertical/scroll-bar_vertical.png", 56, 64},
        {":/components/components/checkboxoff.png", 25, 26},
        {":/components/components/checkboxoffdisabled.png", 25, 26},
        {":/components/components/checkboxon.png", 32, 26},
        {":/components/components/checkboxondisabled.png", 32, 26},
        {":/dialog/dialog/IconMessageboxAlertYellow.png", 48, 48},
        {":/gui/menubar/aglistview/Semaphore/semaphore_gray_light.png", 31, 31},
        {":/gui/menubar/aglistview/Semaphore/semaphore_green_light.png", 31, 31},
        {":/gui/menubar/aglistview/Semaphore/semaphore_red_light.png", 31, 31},
        {":/gui/menubar/aglistview/Semaphore/semaphore_yellow_light.png", 31, 31},
        {":/gui/menubar/kiv_icon.ico", 48, 48},
        {":/gui/menubar/kiv_icon.png", 64, 64},
        {":/gui/menubar/kiv_splashscreen.png", 640, 480},
        {":/gui/menubar/menubar_logo.png", 44, 20},
        {":/main/NUV_logo.png", 86, 16},
        {":/main/NUV_logo_black.png", 200, 40},
        {":/markers/agview/markers/MarkerAn.png", 35, 34},
        {":/markers/agview/markers/MarkerBn.png", 35, 35},
        {":/markers/agview/markers/markerA.png", 36, 52},
        {":/markers/agview/markers/markerB.png", 36, 52},
        {":/plot/events/agview/events/eventMulti.png", 19, 24},
        {":/plot/events/agview/events/eventPlay.png", 19, 24},
        {":/plot/events/agview/events/eventReset.png", 19, 24},
        {":/plot/events/agview/events/eventStop.png", 19, 24},
    };
    // One row per literal path in the table above.
    for (const auto &p : pictures)
        QTest::newRow(p.path) << QString::fromLatin1(p.path) << QSize(p.w, p.h);
    // The paths that the core hands out for the event icons and lamps.
    for (const char *path : {KivConstants::kIconEventPlay, KivConstants::kIconEventStop,
                             KivConstants::kIconEventReset, KivConstants::kIconEventMulti})
        QTest::newRow(path) << QString::fromLatin1(path) << QSize(19, 24);
    // The traffic-light lamps, all expected at 31 by 31.
    for (const char *path : {KivConstants::kIconLightRed, KivConstants::kIconLightGreen,
                             KivConstants::kIconLightYellow, KivConstants::kIconLightGray})
        QTest::newRow(path) << QString::fromLatin1(path) << QSize(31, 31);
}

// Registers the resources before loading, then checks that the image loads, has the size from the
// table and has an alpha channel.
void TestDialogs::resourcesLoad()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    initKivResources();
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    QVERIFY(image.hasAlphaChannel());
}

void TestDialogs::splashShowsVersionAndPicture()
{
    // The factory hands back the base type; the cast on the next line checks it is the Qt splash
    // screen.
    std::unique_ptr<ASplashScreen> splash(GUIFactory::getInstance()->createSplashScreen());
    QVERIFY(qobject_cast<QTSplashScreen *>(splash.get()));
    QVERIFY(!splash->parent());
    QCOMPARE(splash->size(), QSize(640, 480));
    QCOMPARE(splash->pixmap().size(), QSize(640, 480));
    QCOMPARE(child<QLabel>(splash.get(), "vLabel")->text(), QStringLiteral("v"));
    QCOMPARE(child<QLabel>(splash.get(), "versionNumberLabel")->text(), QStringLiteral("1.7"));
    QCOMPARE(child<QLabel>(splash.get(), "vfullVersionString")->text(),
             KivConstants::buildString());
    // The build string shown must begin with the version shown in versionNumberLabel.
    QVERIFY(KivConstants::buildString().startsWith(QLatin1String("1.7-V-")));
    QVERIFY(!child<QLabel>(splash.get(), "copyrightLabel")->text().isEmpty());
    // A null label is refused with -1.
    QCOMPARE(QTSplashScreen::setLetterSpacing(nullptr, 2.5), -1);
    KivTest::saveShot(splash.get(), QStringLiteral("splash"));
}

void TestDialogs::splashShowAndHideRequests()
{
    std::unique_ptr<ASplashScreen> splash(GUIFactory::getInstance()->createSplashScreen());
    // showSplash only queues the show, so the window is still hidden right after the call.
    splash->showSplash();
    QVERIFY(!splash->isVisible()); // carried over the event loop, not at once
    QTRY_VERIFY(splash->isVisible());

    // The system controller hides it from its own thread once the instruments are built.
    std::unique_ptr<QThread> worker(QThread::create([&] { emit splash->hideEvent(); }));
    worker->start();
    QVERIFY(worker->wait(10000));
    // The worker has finished, but the splash is still visible, which shows the hide was queued
    // and not done on the worker thread.
    QVERIFY(splash->isVisible());
    QTRY_VERIFY(!splash->isVisible());

    // Shown again as the About window.
    emit splash->showEvent();
    QTRY_VERIFY(splash->isVisible());
    splash->hideSplash();
    QTRY_VERIFY(!splash->isVisible());

    // Esc closes the About window.
    splash->showSplash();
    QTRY_VERIFY(splash->isVisible());
    QTest::keyClick(splash.get(), Qt::Key_Escape);
    // Esc hides at once, without a wait.
    QVERIFY(!splash->isVisible());
}

// Checks the defaults (empty text, OK button, frameless, application modal, an icon) and that
// setText and setButtonText refuse an empty string with -1 and keep the previous text.
void TestDialogs::alertBoxTexts()
{
    KIVAlertBox box(nullptr);
    auto *text = child<QLabel>(&box, "alertTextLabel");
    auto *button = child<QPushButton>(&box, "alertDismissButton");
    QVERIFY(text->text().isEmpty());
    QCOMPARE(button->text(), QStringLiteral("OK"));
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(box.windowModality(), Qt::ApplicationModal);
    QVERIFY(!child<QLabel>(&box, "alertIconlabel")->pixmap(Qt::ReturnByValue).isNull());

    const QString message = QStringLiteral("Successfully deleted audiogroups");
    QCOMPARE(box.setText(message), 0);
    QCOMPARE(box.setText(QString()), -1);
    QCOMPARE(text->text(), message);
    QCOMPARE(box.setButtonText(QStringLiteral("Close")), 0);
    QCOMPARE(box.setButtonText(QString()), -1);
    QCOMPARE(button->text(), QStringLiteral("Close"));
}

// A click on the button emits onClose with the box and viewHide once each, but leaves the box
// shown, since its owner deletes it. Each later click, and Esc on the button, emits onClose again.
void TestDialogs::alertBoxDismiss()
{
    KIVAlertBox box(nullptr);
    box.setText(QStringLiteral("Could not delete audiogroups; report generation in progress."));
    box.adjustSize();
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    KivTest::saveShot(&box, QStringLiteral("alert"));
    QSignalSpy closes(&box, &KIVAlertBox::onClose);
    QSignalSpy hides(&box, &ADialog::viewHide);
    QTest::mouseClick(child<QPushButton>(&box, "alertDismissButton"), Qt::LeftButton);
    QCOMPARE(closes.count(), 1);
    QCOMPARE(closes.at(0).at(0).value<KIVAlertBox *>(), &box);
    QCOMPARE(hides.count(), 1);
    QVERIFY(box.isVisible()); // its owner deletes it
    QTest::mouseClick(child<QPushButton>(&box, "alertDismissButton"), Qt::LeftButton);
    QCOMPARE(closes.count(), 2);
    // Esc on its button, which has the keyboard, answers it as its only button does.
    QTest::keyClick(child<QPushButton>(&box, "alertDismissButton"), Qt::Key_Escape);
    QCOMPARE(closes.count(), 3);
}

// The first row's path is too long for any line and must break; in the second, the path fits a
// line and must not break.
void TestDialogs::alertBoxShowsALongPathWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fitsALine");
    QTest::newRow("longer than a line")
        << "Could not open the report folder on this desktop. The report is in /root/Documents/"
           "NUV/KIV/reports_I___bertragungMeterZwei_A__Hauptprogramm_Abendsendung"
        << "/root/Documents/NUV/KIV/reports_I___bertragungMeterZwei_A__Hauptprogramm_Abendsendung"
        << false;
    // Where the path begins near a line's end.
    QTest::newRow("within a line")
        << "The change in use could not be saved to /tmp/kiv-q/NUV/KIV/_config.xml (No space "
           "left on device)."
        << "/tmp/kiv-q/NUV/KIV/_config.xml" << true;
}

void TestDialogs::alertBoxShowsALongPathWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, path);
    QFETCH(bool, fitsALine);
    KIVAlertBox box(nullptr);
    box.setText(text);
    box.adjustSize();
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    KivTest::saveShot(&box, QStringLiteral("alert-long-path"));
    auto *label = child<WrappingLabel>(&box, "alertTextLabel");
    QCOMPARE(label->text(), text);

    // Every line fits the label, the path breaks only after a separator that follows a name
    // (never a lone "/" at a line's end), and not at all where it fits a line; the label,
    // inside the box, is tall enough for all lines.
    const int width = label->contentsRect().width();
    // The label's own wrapping at its content width is what the checks below test.
    const QStringList lines = label->wrapLines(width);
    const QFontMetricsF metrics(label->font());
    QString shown;
    for (const QString &line : lines) {
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        // The text after the last blank; it is empty when a line ends in a blank, and a lone "/"
        // means the path broke just after a separator.
        const QString last = line.section(QLatin1Char(' '), -1);
        QVERIFY2(!last.isEmpty() && last != QLatin1String("/"), qPrintable(lines.join('|')));
        shown += line;
    }
    // Blanks are removed before comparing, since wrapping may drop or add them at breaks, while no
    // other character may be lost.
    QCOMPARE(shown.remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')));
    // Counts the lines holding the whole path: 1 when it fits a line, 0 when it had to break.
    QCOMPARE(lines.filter(path).size(), fitsALine ? 1 : 0);
    QVERIFY(lines.size() >= (fitsALine ? 3 : 4));
    QVERIFY2(
        label->contentsRect().height() >= lines.size() * metrics.height(),
        qPrintable(
            QStringLiteral("%1 < %2 lines").arg(label->contentsRect().height()).arg(lines.size())));
    // Maps the label's geometry from its parent into the box's coordinates; this assumes the
    // label's parent sits directly in the box.
    QVERIFY(box.rect().contains(label->geometry().translated(label->parentWidget()->pos())));
}

// A box opened over a window that is being mapped (a refusal over the dialog shown again to
// correct what was typed, the start-up box over the main window).
void TestDialogs::alertBoxOpensOverItsWindow_data()
{
    QTest::addColumn<bool>("placedByProgram");
    QTest::addColumn<QPoint>("reported"); // where the window system then says it is
    QTest::addColumn<bool>("follows");
    // Put over its own window by the program, the window manager keeps it there; a place
    // reported meanwhile (0,0 at 200 % with larger text) is no reason to leave it.
    QTest::newRow("dialog placed by the program") << true << QPoint(0, 0) << false;
    QTest::newRow("window placed by the window manager") << false << QPoint(100, 80) << true;
}

// The owner is frameless, so its frame and client geometry agree; the box is first centred on it,
// then the window system is made to report a new position for the owner.
void TestDialogs::alertBoxOpensOverItsWindow()
{
    QFETCH(bool, placedByProgram);
    QFETCH(QPoint, reported);
    QFETCH(bool, follows);
    QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
    owner.resize(600, 400);
    // Only in the placed row does the program move the owner itself; otherwise the window manager
    // picks the place.
    if (placedByProgram)
        owner.move(100, 100);
    owner.show();
    const QRect placed = owner.frameGeometry();
    KIVAlertBox box(nullptr);
    box.setText(QStringLiteral("Could not add device at 10.255.255.1: the meter's "
                               "configuration was not found there."));
    box.adjustSize();
    box.showOver(&owner);
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.frameGeometry().center(), placed.center());

    // Changes the native window's position, as a move reported by the window system would.
    owner.windowHandle()->setPosition(reported);
    QTRY_COMPARE(owner.pos(), reported);
    QCoreApplication::processEvents();
    // In the placed row the box keeps the first centre; otherwise it follows to the owner's new
    // centre.
    QCOMPARE(box.frameGeometry().center(),
             follows ? owner.frameGeometry().center() : placed.center());
}

// The progress bar's range of 0 to 0 makes it a busy indicator. The box keeps its 426 by 150 size
// whether its text is empty, short or long.
void TestDialogs::pleaseWaitBox()
{
    KivPleaseWaitBox box(nullptr);
    auto *text = child<QLabel>(&box, "alertTextLabel");
    auto *bar = child<QProgressBar>(&box, "progressBar");
    QVERIFY(text->text().isEmpty());
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 0); // busy indicator
    QCOMPARE(box.size(), QSize(426, 150));
    box.setText(QStringLiteral("Please wait. Connecting..."));
    QCOMPARE(text->text(), QStringLiteral("Please wait. Connecting..."));
    KivTest::saveShot(&box, QStringLiteral("pleasewait"));

    // A meter's name without blanks shows whole: every line fits the label, which is tall
    // enough for them all above the busy bar, inside the box.
    const QString starting =
        QStringLiteral("Starting logging for OB-Van_North_Studio_Meter_Without_Any_Spaces_In_"
                       "Its_Name_0123456789_BACKUP Program 1...");
    box.setText(starting);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    KivTest::saveShot(&box, QStringLiteral("pleasewait-long-name"));
    auto *wrapping = child<WrappingLabel>(&box, "alertTextLabel");
    QVERIFY(wrapping);
    const int width = wrapping->contentsRect().width();
    const QStringList lines = wrapping->wrapLines(width);
    const QFontMetricsF metrics(wrapping->font());
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    QCOMPARE(lines.join(QString()).remove(QLatin1Char(' ')),
             QString(starting).remove(QLatin1Char(' ')));
    QVERIFY(wrapping->height() >= lines.size() * metrics.height());
    // The wrapped text must end above the busy bar, not overlap it.
    QVERIFY(wrapping->geometry().bottom() < bar->geometry().top());
    QVERIFY(box.rect().contains(bar->geometry()));
    box.hide();

    box.setText(QString());
    QVERIFY(text->text().isEmpty());
    QCOMPARE(box.size(), QSize(426, 150));
}

void TestDialogs::closeRequestLeavesBoxOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("alert box") << QStringLiteral("alert");
    QTest::newRow("please-wait box") << QStringLiteral("wait");
    QTest::newRow("closing dialog") << QStringLiteral("closing");
}

// For each dialog kind, close() is refused: it returns false and the box stays visible, while
// viewHide is emitted once for its owner to act on.
void TestDialogs::closeRequestLeavesBoxOpen()
{
    QFETCH(QString, kind);
    // Held as the common base, so the same checks run on all three kinds.
    std::unique_ptr<ADialog> box;
    if (kind == QLatin1String("alert"))
        box = std::make_unique<KIVAlertBox>(nullptr);
    else if (kind == QLatin1String("wait"))
        box = std::make_unique<KivPleaseWaitBox>(nullptr);
    else
        box = std::make_unique<ClosingPleaseWaitDialog>(nullptr);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QSignalSpy hides(box.get(), &ADialog::viewHide);
    QVERIFY(!box->close());
    QCOMPARE(hides.count(), 1);
    QVERIFY(box->isVisible());
}

// Checks the dialog's texts, its 426 by 225 size and that it starts hidden with its timer stopped;
// then requestShow comes from another thread and hideEvent hides it again.
void TestDialogs::closingDialogShowAndHide()
{
    QThread systemController;
    ClosingPleaseWaitDialog dialog(nullptr);
    QCOMPARE(child<QLabel>(&dialog, "alertTextLabel")->text(),
             QStringLiteral("Closing... please wait."));
    QCOMPARE(child<QPushButton>(&dialog, "pushButton")->text(), QStringLiteral("FORCE CLOSE"));
    QCOMPARE(child<QProgressBar>(&dialog, "progressBar")->maximum(), 0);
    QCOMPARE(dialog.size(), QSize(426, 225));
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.closeTimer().isActive());

    // requestShow comes from the system control thread.
    QCOMPARE(dialog.connectSignals(&systemController), 0);
    // requestShow is called on a worker thread, so the show and the timer start must be carried
    // over to the main thread.
    std::unique_ptr<QThread> worker(QThread::create([&] { dialog.requestShow(); }));
    worker->start();
    QVERIFY(worker->wait(10000));
    QTRY_VERIFY(dialog.isVisible());
    QVERIFY(dialog.closeTimer().isActive());
    QVERIFY(dialog.closeTimer().isSingleShot());
    QCOMPARE(dialog.closeTimer().interval(), 30000);
    // A QTimer can only be started and stopped from the thread it lives in, so it must belong to
    // the main thread.
    QCOMPARE(dialog.closeTimer().thread(), qApp->thread());
    KivTest::saveShot(&dialog, QStringLiteral("closing"));

    emit dialog.hideEvent();
    QTRY_VERIFY(!dialog.isVisible());
    // Hiding also stops the 30000 ms count.
    QVERIFY(!dialog.closeTimer().isActive());
}

// Each row names a childRunner scenario with the exit code and standard output the child process
// must produce.
void TestDialogs::closingDialogEndsProcess_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("FORCE CLOSE") << QStringLiteral("force-close") << 0 << QByteArray();
    QTest::newRow("close timer") << QStringLiteral("close-timer") << 0 << QByteArray();
    // The system controller finished: the event loop returns, the dialog hides, the count stops.
    QTest::newRow("controller finished")
        << QStringLiteral("normal-end") << 42 << QByteArray("exec=0 hidden=1 timer=0\n");
}

void TestDialogs::closingDialogEndsProcess()
{
    QFETCH(QString, scenario);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    // Runs the scenario in a child process and collects its finish state, exit code and output.
    const KivTest::ChildResult result = KivTest::runChild(scenario);
    KIV_VERIFY_CHILD(result.finished && result.exitStatus == QProcess::NormalExit &&
                         result.exitCode == exitCode,
                     result);
    QCOMPARE(result.out, output);
}

// childRunner is passed to the test main, which runs it in the child processes that
// closingDialogEndsProcess starts.
KIV_TEST_MAIN_WITH(TestDialogs, QApplication, childRunner)

#include "tst_dialogs.moc"
