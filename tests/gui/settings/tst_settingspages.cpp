// The settings window's pages and the window itself, driven as a user drives them.
#include <FakeSystem.h>
#include <GuiShots.h>
#include <KivTest.h>
#include <TestConfigs.h>
#include <UserInput.h>

#include <AgSettingsListItem.h>
#include <AlarmThreshold.h>
#include <AlarmThresholdSet.h>
#include <AlertsAddContactDialog.h>
#include <AlertsSettings.h>
#include <AudioGroupsSettings.h>
#include <CancelOKButtons.h>
#include <GeneralSettings.h>
#include <GraphSettings.h>
#include <KIVSettingsCategorySelector.h>
#include <KivPleaseWaitBox.h>
#include <NUVListWidget.h>
#include <ReportSettingsPage.h>
#include <SettingsDialog.h>
#include <SmtpSettings.h>

#include <ConfigMetaTypes.h>
#include <ConfigReflection.h>
#include <XMLTag.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include <memory>

namespace {

// Every element of an audiogroup's settings, as the configuration file writes them.
QString elementsOf(const AgConfig &config)
{
    // The configuration's name goes on its own line ahead of the XML its elements write into, so
    // two configurations compare equal only when the name and every written element match. A
    // failed QCOMPARE then prints both texts whole.
    XMLTag tag(QStringLiteral("Test"));
    appendObjectElement(config, QStringLiteral("AgConfig"), tag);
    return config.getName() + QLatin1Char('\n') + tag.toString();
}

// The value of the element's getter ("get" + element).
QVariant elementValue(const QObject &object, const QString &element)
{
    const QMetaObject *meta = object.metaObject();
    const int index = meta->indexOfMethod(("get" + element + "()").toLatin1().constData());
    if (index < 0)
        return QVariant();
    const QMetaMethod getter = meta->method(index);
    // Default-constructs a value of the getter's return type so that invoke() can write the result
    // into its storage.
    QVariant value(getter.returnType(), nullptr);
    getter.invoke(const_cast<QObject *>(&object), Qt::DirectConnection,
                  QGenericReturnArgument(getter.typeName(), value.data()));
    return value;
}

// Finds a line edit anywhere below parent by object name, and asserts that one exists.
QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *found = parent->findChild<QLineEdit *>(QString::fromLatin1(name));
    Q_ASSERT(found);
    return found;
}

// Types into an edit as a user does, replacing its text.
void retype(QLineEdit *edit, const QString &text)
{
    // Focus comes first so the keys reach this edit. Select-all plus one Backspace empties it as a
    // user would. Each typed key then passes the edit's input rules on its own, so a refused key
    // drops only itself: "1000" leaves "1".
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// An audiogroup with a different value in every element the page edits, and some it does
// not edit.
AgConfig distinctConfig()
{
    // The values differ from each other and from the defaults, so a value that lands in the wrong
    // element shows. The secondary TP level of -23.25 lies below the -18.0 the keyboard accepts,
    // so it shows what population alone carries.
    AgConfig c(QStringLiteral("P7"));
    c.setLoudnessMode(QStringLiteral("EBU"));
    c.setLoudnessUnit(QStringLiteral("LU"));
    c.setTargetLoudness(-23.0);
    c.setHasLoggingEnabled(true);
    c.setImported(true);
    c.setIUpperThreshold(2.5);
    c.setIUpperSecondaryThreshold(1.5);
    c.setILowerThreshold(-2.5);
    c.setILowerSecondaryThreshold(-1.5);
    c.setMUpperThreshold(7.5);
    c.setMUpperSecondaryThreshold(6.5);
    c.setSUpperThreshold(4.5);
    c.setSUpperSecondaryThreshold(3.5);
    c.setTPUpperThreshold(-1.5);
    c.setTPUpperSecondaryThreshold(-23.25);
    c.setIUpperCountMainThreshold(11);
    c.setIUpperCountSecondaryThreshold(12);
    c.setILowerCountMainThreshold(13);
    c.setILowerCountSecondaryThreshold(14);
    c.setMCountMainThreshold(15);
    c.setMCountSecondaryThreshold(16);
    c.setSCountMainThreshold(17);
    c.setSCountSecondaryThreshold(18);
    c.setTPCountMainThreshold(19);
    c.setTPCountSecondaryThreshold(20);
    c.setMainThresholdActiveState(false);
    c.setSecondaryThresholdActiveState(true);
    c.setAlertsEnabled(false);
    c.setAutoreconnect(true);
    return c;
}

// Stands in for the controller of the audiogroup page: answers a selection with the held
// configuration and keeps the edits handed back.
struct AudiogroupController
{
    // The page is the context of both connections, so the lambdas stop with it. A selection is
    // answered at once, inside the signal, from configs under "device/audiogroup". A key that is
    // not held yields a default-constructed AgConfig.
    explicit AudiogroupController(AudioGroupsSettings &page) : page(page)
    {
        QObject::connect(&page, &AudioGroupsSettings::AudioGroupSelected, &page,
                         [this](const QString &instrument, const QString &group) {
                             events << QStringLiteral("selected %1/%2").arg(instrument, group);
                             this->page.onPopulateAudioGroupSettings(
                                 configs.value(instrument + QLatin1Char('/') + group),
                                 instrument);
                         });
        QObject::connect(&page, &AudioGroupsSettings::AgSettingsDidChange, &page,
                         [this](const AgConfig &config, const QString &instrument) {
                             // A change reads, for example, "changed Studio A/P1 TP -7". A double
                             // of -7.0 formats without decimals.
                             events << QStringLiteral("changed %1/%2 TP %3")
                                           .arg(instrument, config.getName())
                                           .arg(config.getTPUpperThreshold());
                             const QString key = instrument + QLatin1Char('/') + config.getName();
                             // Only keys already held are overwritten, so edits for unknown
                             // audiogroups are dropped and the map never grows.
                             if (configs.contains(key))
                                 configs[key] = config;
                         });
    }

    // A reference, so the controller must not outlive the page; in the test it is declared after
    // the page and destroyed first.
    AudioGroupsSettings &page;
    // Keyed by device and audiogroup together, so one audiogroup name on two devices stays two
    // entries.
    QMap<QString, AgConfig> configs;
    // Selections and changes in the order the page signals them.
    QStringList events;
};

} // namespace

// QtTest runs these slots in declaration order, each _data slot supplying the rows of its
// namesake.
class TestSettingsPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void thresholdEditsRefuseKeystrokes_data();
    void thresholdEditsRefuseKeystrokes();
    void levelFieldsShowWholeValues_data();
    void levelFieldsShowWholeValues();
    void fieldsWithoutNumberReadBackAsDefault_data();
    void fieldsWithoutNumberReadBackAsDefault();
    void everyElementRoundTrips();
    void clearAndFillKeepTheOpenPage();
    void audiogroupListHandsEditsBackBeforeSelecting();
    void audiogroupRowsShortenLongNames();
    void addContactDialog_data();
    void addContactDialog();
    void alertsPageReportsWhatItShows();
    void smtpPageShowsAndReportsItsFields();
    void smtpTestButtonBusyDisplay();
    void graphRangesStayDistinct_data();
    void graphRangesStayDistinct();
    void generalAndReportPagesReportAsShown();
    void windowOpensOnGeneralAndRelays();

private:
    // Records calls such as showAlert so that tests can count them and read their arguments.
    FakeSystem m_fake;
};

void TestSettingsPages::initTestCase()
{
    // Registers the configuration types with the meta-type system so QSignalSpy can hold arguments
    // of those types and value<T>() can read them back.
    registerConfigMetaTypes();
}

void TestSettingsPages::thresholdEditsRefuseKeystrokes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // Levels take -18.0 to 9.0 and counts 1 to 99, as a save does: a key that would leave the
    // range is refused.
    QTest::newRow("four digits") << "tpLevelEdit" << "1000" << "1";
    // A second decimal is refused: "1.25" stops at "1.2".
    QTest::newRow("two decimals") << "tpLevelEdit" << "1.25" << "1.2";
    // "1" is kept, "12" and "13" would pass 9.0 and are refused, then "." and "4" give "1.4".
    QTest::newRow("three digits and a decimal") << "mMaxEdit" << "123.4" << "1.4";
    QTest::newRow("plus sign") << "loudMaxEdit" << "+1" << "1";
    QTest::newRow("letter") << "sMinEdit" << "a5" << "5";
    QTest::newRow("top") << "loudMinEdit" << "9.0" << "9.0";
    // "9.1" lies above 9.0, so the last key is refused and "9." remains.
    QTest::newRow("above the top") << "loudMaxEdit" << "9.1" << "9.";
    QTest::newRow("bottom") << "tpLevelEdit" << "-18.0" << "-18.0";
    QTest::newRow("below the bottom") << "tpLevelEdit" << "-18.5" << "-18.";
    // "-99" is refused at the second 9, so "-9", then ".", then "9" leaves "-9.9".
    QTest::newRow("far below") << "tpLevelEdit" << "-99.9" << "-9.9";
    QTest::newRow("second minus") << "tpLevelEdit" << "-1-" << "-1";
    // Counts start at 1, so a lone 0 is refused and the field stays empty.
    QTest::newRow("count zero") << "tpCountEdit" << "0" << "";
    QTest::newRow("count 99") << "mCountEdit" << "99" << "99";
    // "100" would pass 99, so its last key is refused.
    QTest::newRow("count 100") << "sCountEdit" << "100" << "10";
    // Counts take at most two digits: "1234" keeps "12".
    QTest::newRow("count fourth digit") << "loudCount1Edit" << "1234" << "12";
    QTest::newRow("count sign") << "loudCount2Edit" << "-5" << "5";
    // Counts take no point, so "1.5" reads "15".
    QTest::newRow("count point") << "sCountEdit" << "1.5" << "15";
}

void TestSettingsPages::thresholdEditsRefuseKeystrokes()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // Shown so that focus and key events reach its edits; the text is compared after the last key.
    AlarmThreshold threshold(nullptr);
    threshold.show();
    QLineEdit *target = edit(&threshold, field.toLatin1().constData());
    retype(target, typed);
    QCOMPARE(target->text(), shown);
}

void TestSettingsPages::levelFieldsShowWholeValues_data()
{
    // The second row repeats the test with text rendered larger.
    QTest::addColumn<bool>("largerText");
    QTest::newRow("usual text") << false;
    QTest::newRow("150 % text") << true;
}

// Every level field of the panel as placed shows whole, sign first, negative values with two
// decimals as _config.xml may hold them, the widest value typed, and a stored value with six
// digits: the text's ink in the field is as wide as where it has room to spare.
void TestSettingsPages::levelFieldsShowWholeValues()
{
    QFETCH(bool, largerText);
    AlarmThresholdSet set(nullptr);
    // When rowRunsInChild returns true, this process is done with the row and returns. The
    // environment passed sets QT_FONT_DPI to 144, one and a half times 96.
    if (KivTest::rowRunsInChild(largerText, set.logicalDpiY(), {QStringLiteral("QT_FONT_DPI=144")}))
        return;
    // Columns holding dark pixels, inside a frame of the given width.
    const auto inkWidth = [](const QImage &image, int frame) {
        // Scans columns inside the frame and stops each column at its first pixel darker than
        // mid-grey. The first such column is left and the last is right. Dark pixels in columns 10
        // through 40 give 31; no dark pixel gives 0.
        int left = -1;
        int right = -1;
        for (int x = frame; x < image.width() - frame; ++x) {
            for (int y = frame; y < image.height() - frame; ++y) {
                if (qGray(image.pixel(x, y)) < 128) {
                    left = left < 0 ? x : left;
                    right = x;
                    break;
                }
            }
        }
        return left < 0 ? 0 : right - left + 1;
    };
    set.show();
    QStringList cut;
    // Every level field of the main page, each with a value of two decimals, a wide negative one
    // and a stored one of six digits.
    for (const char *name : {"loudMaxEdit", "loudMinEdit", "mMaxEdit", "sMinEdit", "tpLevelEdit"}) {
        QLineEdit *field = edit(set.getMainThreshold(), name);
        for (const QString &text : {QStringLiteral("-1.25"), QStringLiteral("-17.25"),
                                    QStringLiteral("-99.9"), QStringLiteral("-17.1235")}) {
            field->setText(text);
            // A white image twice the text's advance wide and as high as the field, with the text
            // drawn centred in the field's font. This is the ink width of the text uncut.
            QImage free(field->fontMetrics().horizontalAdvance(text) * 2, field->height(),
                        QImage::Format_RGB32);
            free.fill(Qt::white);
            QPainter painter(&free);
            painter.setFont(field->font());
            painter.drawText(free.rect(), Qt::AlignCenter, text);
            painter.end();
            // The 2-pixel frame keeps the field's own border out of the ink measured; less ink
            // than uncut means the text is clipped or scrolled.
            const int shown = inkWidth(field->grab().toImage(), 2);
            if (shown < inkWidth(free, 0))
                cut << QStringLiteral("%1 %2 (%3 px)").arg(QLatin1String(name), text).arg(shown);
        }
    }
    // Every cut field and value is gathered before failing, so one run lists them all.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
}

void TestSettingsPages::fieldsWithoutNumberReadBackAsDefault_data()
{
    QTest::addColumn<bool>("secondary");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<QString>("element");
    QTest::addColumn<double>("stored");

    // Each row gives the default a field falls back to when its text holds no number. The page
    // writes that default back into the field on retrieval: a lone "-" in the main TP level stores
    // -3 and then shows "-3".
    QTest::newRow("TP lone minus") << false << "tpLevelEdit" << "-" << "-3"
                                   << "TPUpperThreshold" << -3.0;
    QTest::newRow("M lone minus, secondary") << true << "mMaxEdit" << "-" << "8"
                                             << "MUpperSecondaryThreshold" << 8.0;
    QTest::newRow("S lone point") << false << "sMinEdit" << "." << "3" << "SUpperThreshold" << 3.0;
    QTest::newRow("I upper minus and point, secondary")
        << true << "loudMaxEdit" << "-." << "1" << "IUpperSecondaryThreshold" << 1.0;
    QTest::newRow("I lower empty") << false << "loudMinEdit" << "" << "-1" << "ILowerThreshold"
                                   << -1.0;
    QTest::newRow("count empty, secondary")
        << true << "tpCountEdit" << "" << "1" << "TPCountSecondaryThreshold" << 1.0;
    // A number ending in a point is still a number: "5." stores 5 and keeps its text.
    QTest::newRow("number ending in a point")
        << false << "mMaxEdit" << "5." << "5." << "MUpperThreshold" << 5.0;
    QTest::newRow("typed decimal") << true << "loudMinEdit" << "-1.5" << "-1.5"
                                   << "ILowerSecondaryThreshold" << -1.5;
}

void TestSettingsPages::fieldsWithoutNumberReadBackAsDefault()
{
    QFETCH(bool, secondary);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shownAfter);
    QFETCH(QString, element);
    QFETCH(double, stored);

    AudioGroupsSettings page(nullptr);
    page.show();
    // Far from every default, so a default that lands in the wrong element shows.
    page.onPopulateAudioGroupSettings(distinctConfig(), QStringLiteral("Studio"));
    AlarmThresholdSet *set = page.getAlarmThresholdSet();
    AlarmThreshold *threshold = secondary ? set->getSecondaryThreshold() : set->getMainThreshold();
    QLineEdit *target = edit(threshold, field.toLatin1().constData());
    retype(target, typed);

    // The spy is made after population, so it counts only what the retrieval emits.
    QSignalSpy changes(&page, &AudioGroupsSettings::AgSettingsDidChange);
    // Emits AgSettingsDidChange once, with the configuration read from the fields and the device
    // given at population.
    page.onRetrieveAudioGroupSettings();
    QCOMPARE(changes.count(), 1);
    const auto config = changes.at(0).at(0).value<AgConfig>();
    QCOMPARE(changes.at(0).at(1).toString(), QStringLiteral("Studio"));
    QCOMPARE(elementValue(config, element).toDouble(), stored);
    QCOMPARE(target->text(), shownAfter);

    // Everything else stays as it was shown.
    AgConfig expected = distinctConfig();
    // The expected configuration is the shown one with only this element set to the stored value,
    // through its setter found by name. Count setters take an int, so 1.0 passes as 1.
    // invokeMethod returns false when no such setter exists, which fails the QVERIFY.
    const QByteArray setter = "set" + element.toLatin1();
    QVERIFY(element.contains(QLatin1String("Count"))
                ? QMetaObject::invokeMethod(&expected, setter.constData(), Q_ARG(int, int(stored)))
                : QMetaObject::invokeMethod(&expected, setter.constData(), Q_ARG(double, stored)));
    // Comparing every element catches a default written into any other element.
    QCOMPARE(elementsOf(config), elementsOf(expected));
}

void TestSettingsPages::everyElementRoundTrips()
{
    // Never shown, so the round trip needs no painting or focus.
    AudioGroupsSettings page(nullptr);
    const AgConfig config = distinctConfig();
    page.onPopulateAudioGroupSettings(config, QStringLiteral("Studio"));
    // Which page is open does not matter.
    page.getAlarmThresholdSet()->on_secondaryThresholdButton_clicked();
    QSignalSpy changes(&page, &AudioGroupsSettings::AgSettingsDidChange);
    page.onRetrieveAudioGroupSettings();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(elementsOf(changes.at(0).at(0).value<AgConfig>()), elementsOf(config));
    // Shown exactly as stored, though typing could not reach below -18.0.
    QCOMPARE(edit(page.getAlarmThresholdSet()->getSecondaryThreshold(), "tpLevelEdit")->text(),
             QStringLiteral("-23.25"));
}

void TestSettingsPages::clearAndFillKeepTheOpenPage()
{
    AlarmThresholdSet set(nullptr);
    // Found by object name; the reconnect box is hidden and disabled on this panel, yet it still
    // carries a value.
    auto *stack = set.findChild<QStackedWidget *>(QStringLiteral("thresholdsStackedWidget"));
    auto *mainButton = set.findChild<QPushButton *>(QStringLiteral("mainThresholdButton"));
    auto *secondaryButton = set.findChild<QPushButton *>(QStringLiteral("secondaryThresholdButton"));
    auto *alerts = set.findChild<QCheckBox *>(QStringLiteral("alertsPerAgCheckBox"));
    auto *reconnect = set.findChild<QCheckBox *>(QStringLiteral("autoReconnectPerAgCheckBox"));
    set.show();
    QVERIFY(reconnect->isHidden() && !reconnect->isEnabled());

    // With the secondary page open, the stack sits below the secondary button, 51 pixels a step.
    // With the main page open, the stack sits between the buttons and pushes the secondary button
    // down to 380.
    UserInput::clickCentre(secondaryButton);
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(secondaryButton->y(), 51);
    QCOMPARE(stack->y(), 102);

    // Populating fills both pages without switching the open one.
    set.populate(KivTest::thresholds(true, false));
    QCOMPARE(stack->currentIndex(), 1);
    QVERIFY(set.getMainThreshold()->isActive());
    QVERIFY(!set.getSecondaryThreshold()->isActive());
    QVERIFY(alerts->isChecked());

    AgConfig reconnecting = KivTest::thresholds();
    reconnecting.setAutoreconnect(true);
    set.populate(reconnecting);
    // Clearing empties every field, deactivates both pages and unchecks alerts, but keeps the
    // reconnect value populated before it.
    set.clear();
    QCOMPARE(stack->currentIndex(), 1);
    QVERIFY(!alerts->isChecked());
    QVERIFY(set.isAutoreconnectChecked()); // carried, not shown
    for (AlarmThreshold *threshold : {set.getMainThreshold(), set.getSecondaryThreshold()}) {
        QVERIFY(!threshold->isActive());
        for (QLineEdit *field : threshold->findChildren<QLineEdit *>())
            QVERIFY2(field->text().isEmpty(), qPrintable(field->objectName()));
    }

    UserInput::clickCentre(mainButton);
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(secondaryButton->y(), 380);
    QCOMPARE(stack->y(), 51);
}

void TestSettingsPages::audiogroupListHandsEditsBackBeforeSelecting()
{
    // Each selection the page signals is answered by the controller with that device's
    // configuration, and each change is stored back.
    AudioGroupsSettings page(nullptr);
    AudiogroupController controller(page);
    page.show();
    QListWidget *list = page.getListWidget()->getListWidget();
    AgConfig p1(QStringLiteral("P1"));
    AgConfig p1b(QStringLiteral("P1"));
    p1b.setTPUpperThreshold(-4.0);
    controller.configs.insert(QStringLiteral("Studio A/P1"), p1);
    controller.configs.insert(QStringLiteral("Studio B/P1"), p1b);
    // The same audiogroup name on two devices, so only the device tells the rows apart.
    const QList<AGSettingsListModelItem> items = {{QStringLiteral("Studio A"), QStringLiteral("P1")},
                                                  {QStringLiteral("Studio B"), QStringLiteral("P1")}};

    // The list asks for its first row at once.
    page.onUpdateAudioGroupSettingsList(items);
    // A default-constructed configuration shows -3 in the main TP level.
    QCOMPARE(list->count(), 2);
    QCOMPARE(controller.events, QStringList{"selected Studio A/P1"});
    QLineEdit *tp = edit(page.getAlarmThresholdSet()->getMainThreshold(), "tpLevelEdit");
    QCOMPARE(tp->text(), QStringLiteral("-3"));

    // A's edit goes back before B is asked for; same audiogroup name, told apart by device.
    retype(tp, QStringLiteral("-7"));
    controller.events.clear();
    // Clicking the second row first hands back the first row's unsent edit, then asks for the
    // second row. The controller stores -7 under Studio A/P1 before Studio B/P1 shows -4.
    UserInput::clickCentre(list->itemWidget(list->item(1)));
    QCOMPARE(controller.events,
             QStringList({"changed Studio A/P1 TP -7", "selected Studio B/P1"}));
    QCOMPARE(tp->text(), QStringLiteral("-4"));

    // Back to A: the edited value.
    UserInput::clickCentre(list->itemWidget(list->item(0)));
    // The first row now shows the edit stored under its device key.
    QCOMPARE(tp->text(), QStringLiteral("-7"));

    // A new list drops the unsent edit of the audiogroup shown.
    retype(tp, QStringLiteral("-9"));
    controller.events.clear();
    // A new list selects its first row again without handing back the edit shown, so -9 is lost
    // and the stored -7 returns.
    page.onUpdateAudioGroupSettingsList(items);
    QCOMPARE(controller.events, QStringList{"selected Studio A/P1"});
    QCOMPARE(tp->text(), QStringLiteral("-7"));

    // An empty list: nothing asked, the set cleared; a retrieval sends no instrument and
    // the empty fields come to show their defaults.
    controller.events.clear();
    // With no rows nothing is selected and the set is cleared.
    page.onUpdateAudioGroupSettingsList({});
    QCOMPARE(list->count(), 0);
    QVERIFY(controller.events.isEmpty());
    QVERIFY(tp->text().isEmpty());
    QSignalSpy changes(&page, &AudioGroupsSettings::AgSettingsDidChange);
    // Retrieval still emits once, with an empty device, and the empty TP field reads back as -3
    // and shows it.
    page.onRetrieveAudioGroupSettings();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(1).toString(), QString());
    QCOMPARE(tp->text(), QStringLiteral("-3"));
}

void TestSettingsPages::audiogroupRowsShortenLongNames()
{
    AudioGroupsSettings page(nullptr);
    const QString device = QStringLiteral("Transmission control room loudness meter");
    const QString group = QStringLiteral("Programme 1");
    // A device name too wide for its row is cut.
    page.onUpdateAudioGroupSettingsList({{device, group}});
    QListWidget *list = page.getListWidget()->getListWidget();
    auto *row = qobject_cast<AgSettingsListItem *>(list->itemWidget(list->item(0)));
    QVERIFY(row);
    // U+2026 is the horizontal ellipsis; the shortened name must fit within 190 pixels.
    QVERIFY(row->getInstrumentNameText().endsWith(QChar(0x2026)));
    QVERIFY(row->getInstrumentNameText().size() < device.size());
    QVERIFY(row->fontMetrics().horizontalAdvance(row->getInstrumentNameText()) <= 190);
    QCOMPARE(row->getAgNameText(), group);
    // The tooltip carries the full device name and the audiogroup, joined by one space.
    QCOMPARE(row->toolTip(), device + QLatin1Char(' ') + group);
    QCOMPARE(list->item(0)->sizeHint(), QSize(193, 58));
}

void TestSettingsPages::addContactDialog_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("email");
    // A non-zero key is pressed on the focused widget instead of clicking OK.
    QTest::addColumn<int>("key"); // how the dialog is left; 0: a click on OK
    QTest::addColumn<bool>("focusOnCancel");
    QTest::addColumn<QString>("added"); // the contact's Name, empty when none
    QTest::addColumn<QString>("alert");

    QTest::newRow("valid") << "Ann" << "Lee" << "ann@example.com" << 0 << false << "Ann Lee"
                           << "";
    // The name is first name, space, last name, with no trimming, so blanks at either end survive.
    QTest::newRow("blanks kept") << " Ann" << "Lee " << "ann@example.com" << 0 << false
                                 << " Ann Lee " << "";
    QTest::newRow("no first name") << "" << "Lee" << "ann@example.com" << 0 << false << ""
                                   << "First name and last name are mandatory fields !";
    QTest::newRow("no last name") << "Ann" << "" << "ann@example.com" << 0 << false << ""
                                  << "First name and last name are mandatory fields !";
    QTest::newRow("bad address") << "Ann" << "Lee" << "ann@example" << 0 << false << ""
                                 << "Invalid E-mail address !";
    // A top-level label of five letters counts as an invalid address.
    QTest::newRow("five-letter top label") << "Ann" << "Lee" << "ann@example.abcde" << 0 << false
                                           << "" << "Invalid E-mail address !";
    // Return in the address field accepts the dialog, as a click on OK does.
    QTest::newRow("Return") << "Ann" << "Lee" << "ann@example.com" << int(Qt::Key_Return)
                            << false << "Ann Lee" << "";
    // Enter on the focused cancel button cancels, so nothing is added.
    QTest::newRow("Enter on CANCEL") << "Ann" << "Lee" << "ann@example.com" << int(Qt::Key_Enter)
                                     << true << "" << "";
    QTest::newRow("Escape cancels") << "Ann" << "Lee" << "ann@example.com" << int(Qt::Key_Escape)
                                    << false << "" << "";
}

void TestSettingsPages::addContactDialog()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, email);
    QFETCH(int, key);
    QFETCH(bool, focusOnCancel);
    QFETCH(QString, added);
    QFETCH(QString, alert);

    // Each row counts only its own alerts.
    m_fake.clearCalls();
    AlertsSettings page(nullptr);
    AlertsAddContactDialog *dialog = page.getAddContactDialog();
    QSignalSpy additions(&page, &AlertsSettings::addAlertContact);
    page.show();
    // The page's own button named okButton opens the add-contact dialog; its phone fields stay
    // hidden.
    UserInput::clickCentre(page.findChild<QPushButton *>(QStringLiteral("okButton")));
    QVERIFY(dialog->isVisible());
    QVERIFY(!edit(dialog, "phoneNumberLineEdit_2")->isVisible());
    QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("phoneNumberStaticLabel_2"))->isVisible());

    // Each row builds a fresh page, so the fields start empty and plain key clicks suffice.
    QTest::keyClicks(edit(dialog, "firstNameLineEdit_2"), first);
    QTest::keyClicks(edit(dialog, "lastNameLineEdit_2"), last);
    QTest::keyClicks(edit(dialog, "emailAddressLineEdit_2"), email);
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
    auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"));
    if (key == 0) {
        UserInput::clickCentre(ok);
    } else {
        QWidget *focus = focusOnCancel ? static_cast<QWidget *>(cancel)
                                       : edit(dialog, "emailAddressLineEdit_2");
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key(key));
    }

    // Exactly one addAlertContact when the contact is accepted, carrying the name and address as
    // typed.
    QCOMPARE(additions.count(), added.isEmpty() ? 0 : 1);
    if (!added.isEmpty()) {
        const auto contact = additions.at(0).at(0).value<AlertContactConfig>();
        QCOMPARE(contact.getName(), added);
        QCOMPARE(contact.getEmail(), email);
    }
    // A refused contact raises exactly one alert through the system, with the message the row
    // gives.
    QCOMPARE(m_fake.callCount(QStringLiteral("showAlert")), alert.isEmpty() ? 0 : 1);
    if (!alert.isEmpty())
        QCOMPARE(m_fake.lastCall(QStringLiteral("showAlert")).args.value(0).toString(), alert);
    // Left only through OK with an accepted contact or through CANCEL (Escape).
    const bool left = !added.isEmpty() || focusOnCancel || key == Qt::Key_Escape;
    QCOMPARE(dialog->isVisible(), !left);
    if (left) {
        // The fields keep their texts for the next contact.
        UserInput::clickCentre(page.findChild<QPushButton *>(QStringLiteral("okButton")));
        QCOMPARE(edit(dialog, "firstNameLineEdit_2")->text(), first);
        QCOMPARE(edit(dialog, "emailAddressLineEdit_2")->text(), email);
    }
    dialog->hide();
}

void TestSettingsPages::alertsPageReportsWhatItShows()
{
    AlertsSettings page(nullptr);
    page.show();
    QSignalSpy removals(&page, &AlertsSettings::removeAlertContact);
    QSignalSpy reports(&page, &AlertsSettings::alertSettingsDidChange);
    QListWidget *list = page.getListWidget()->getListWidget();

    // The first argument is the switch, the second the contact list.
    page.onUpdateAlertsSettings(true, {});
    QCOMPARE(list->count(), 0);
    page.onRetrieveAlertContactConfigList();
    // takeFirst empties the spy, so later counts start from zero.
    QCOMPARE(reports.takeFirst().at(1).value<QList<AlertContactConfig>>().size(), 0);

    page.onUpdateAlertsSettings(
        true, {KivTest::contact(QStringLiteral("Ann Lee"), QStringLiteral("ann@example.com")),
               KivTest::contact(QStringLiteral("<b>Bob</b>"), QStringLiteral("bob@example.org"))});
    QCOMPARE(list->count(), 2);
    // An address edited in its row, and the switch, are reported as shown.
    retype(edit(list->itemWidget(list->item(1)), "emailAddressLineEdit"),
           QStringLiteral("robert@example.org"));
    // The switch was populated checked, so this click unchecks it, and the report says false.
    UserInput::clickCheckBox(page.findChild<QCheckBox *>(QStringLiteral("enableAlertsCheckBox")));
    page.onRetrieveAlertContactConfigList();
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).toBool(), false);
    const auto contacts = reports.at(0).at(1).value<QList<AlertContactConfig>>();
    QCOMPARE(contacts.size(), 2);
    QCOMPARE(contacts.at(0).getName(), QStringLiteral("Ann Lee"));
    QCOMPARE(contacts.at(0).getEmail(), QStringLiteral("ann@example.com"));
    QCOMPARE(contacts.at(1).getName(), QStringLiteral("<b>Bob</b>"));
    QCOMPARE(contacts.at(1).getEmail(), QStringLiteral("robert@example.org"));

    // Remove asks for the contact by its name; the page itself changes nothing.
    UserInput::clickCentre(list->itemWidget(list->item(1))->findChild<QPushButton *>(
        QStringLiteral("pushButton")));
    QCOMPARE(removals.count(), 1);
    QCOMPARE(removals.at(0).at(0).toString(), QStringLiteral("<b>Bob</b>"));
    QCOMPARE(list->count(), 2);
}

void TestSettingsPages::smtpPageShowsAndReportsItsFields()
{
    SmtpSettings page(nullptr);
    page.show();
    auto *combo = page.findChild<QComboBox *>(QStringLiteral("connectionComboBox"));
    QLineEdit *port = edit(&page, "serverPortLineEdit");
    QLineEdit *password = edit(&page, "passwordLineEdit");
    QSignalSpy reports(&page, &SmtpSettings::smtpSettingsDidChange);
    // Only these two connection types, SSL first.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("SSL"));
    QCOMPARE(combo->itemText(1), QStringLiteral("TCP"));

    // A default configuration shows SSL, port 465, no server and a masked password.
    page.onUpdateSmtpSettingsSubview(SMTPConfig());
    QCOMPARE(combo->currentText(), QStringLiteral("SSL"));
    QCOMPARE(port->text(), QStringLiteral("465"));
    QVERIFY(edit(&page, "serverAddressLineEdit")->text().isEmpty());
    QCOMPARE(password->echoMode(), QLineEdit::Password);

    SMTPConfig tcp;
    tcp.setConnectionType(QStringLiteral("TCP"));
    page.onUpdateSmtpSettingsSubview(tcp);
    QCOMPARE(combo->currentText(), QStringLiteral("TCP"));
    // An unknown type, or one in lower case, leaves the combo where it was.
    for (const QString &unknown : {QStringLiteral("TLS"), QStringLiteral("ssl")}) {
        SMTPConfig other;
        other.setConnectionType(unknown);
        page.onUpdateSmtpSettingsSubview(other);
        QCOMPARE(combo->currentText(), QStringLiteral("TCP"));
    }

    // The port takes digits up to 65535, what a save takes, and nothing else.
    retype(port, QStringLiteral("65x5a356"));
    QCOMPARE(port->text(), QStringLiteral("65535"));
    retype(edit(&page, "serverAddressLineEdit"), QStringLiteral(" mail.example.com "));
    retype(edit(&page, "usernameLineEdit"), QStringLiteral("kiv"));
    retype(password, QStringLiteral("s3cr et"));
    retype(edit(&page, "emailFromLineEdit"), QStringLiteral("kiv@example.com"));
    page.onRetrieveSmtpConfig();
    auto config = reports.takeFirst().at(0).value<SMTPConfig>();
    QCOMPARE(config.getConnectionType(), QStringLiteral("TCP"));
    // Host and password are reported untrimmed, blanks included.
    QCOMPARE(config.getHost(), QStringLiteral(" mail.example.com "));
    QCOMPARE(config.getPort(), 65535);
    QCOMPARE(config.getUser(), QStringLiteral("kiv"));
    QCOMPARE(config.getPassword(), QStringLiteral("s3cr et"));
    QCOMPARE(config.getSenderEmailAddress(), QStringLiteral("kiv@example.com"));

    // An empty port reports 0.
    port->clear();
    page.onRetrieveSmtpConfig();
    QCOMPARE(reports.takeFirst().at(0).value<SMTPConfig>().getPort(), 0);
}

void TestSettingsPages::smtpTestButtonBusyDisplay()
{
    SmtpSettings page(nullptr);
    page.show();
    auto *button = page.findChild<QPushButton *>(QStringLiteral("testButton"));
    auto *info = page.findChild<QLabel *>(QStringLiteral("testButtonInfo"));
    QSignalSpy clicks(&page, &SmtpSettings::testSMTPSettingsButtonClick);
    QVERIFY(button->isEnabled());
    QVERIFY(!info->isVisible());
    // An enabled button reports one click.
    UserInput::clickCentre(button);
    QCOMPARE(clicks.count(), 1);

    // While busy the button is disabled and the label explains, so a second click is not reported.
    page.onUpdateSMTPSettingsTestButton(true);
    QVERIFY(!button->isEnabled());
    QVERIFY(info->isVisible());
    QCOMPARE(info->text(), QStringLiteral("trying to send test email"));
    UserInput::clickCentre(button);
    QCOMPARE(clicks.count(), 1);

    // Not busy: the button is enabled again and the label hidden.
    page.onUpdateSMTPSettingsTestButton(false);
    QVERIFY(button->isEnabled());
    QVERIFY(!info->isVisible());
}

void TestSettingsPages::graphRangesStayDistinct_data()
{
    // QList<int> columns need the type registered with the meta-type system, which initTestCase
    // does before the data slots run.
    QTest::addColumn<QList<int>>("shown");   // values shown through the update; empty: none
    QTest::addColumn<int>("position");       // combo the user changes; -1: none
    QTest::addColumn<int>("choice");
    QTest::addColumn<QList<int>>("reported");

    // A fresh page shows what a fresh configuration holds.
    const QList<int> fresh = {0, 2, 3, 7, 9, 11, 13};
    // Compared inside the data slot, so a changed default fails before any row runs.
    QCOMPARE(SystemConfig::defaultRangeSettings(), fresh);
    QTest::newRow("fresh page") << QList<int>() << -1 << 0 << fresh;
    // Choosing index 2 in combo 3 takes it from combo 1. The combo that held it moves to the
    // lowest index no combo uses, here 1, not to combo 3's old 7.
    QTest::newRow("5 min in the fourth") << QList<int>() << 3 << 2
                                         << QList<int>{0, 1, 3, 2, 9, 11, 13};
    QTest::newRow("72 h kept") << QList<int>() << 6 << 15 << QList<int>{0, 2, 3, 7, 9, 11, 15};
    // Combo 6 gives up 15 to combo 1 and takes 1, the lowest free index among 0, 15, 3, 7, 9, 11.
    QTest::newRow("72 h twice") << QList<int>{0, 2, 3, 7, 9, 11, 15} << 1 << 15
                                << QList<int>{0, 15, 3, 7, 9, 11, 1};
    // Of two stored fives, the later combo keeps 5 and the earlier one moves to the lowest free
    // index, 0.
    QTest::newRow("stored duplicate") << QList<int>{5, 5, 6, 7, 8, 9, 10} << -1 << 0
                                      << QList<int>{0, 5, 6, 7, 8, 9, 10};
    QTest::newRow("never sorted") << QList<int>{13, 11, 9, 7, 3, 2, 0} << -1 << 0
                                  << QList<int>{13, 11, 9, 7, 3, 2, 0};
    // A list shorter than seven leaves the page as it was, though the switch is still reported as
    // shown.
    QTest::newRow("short list ignored") << QList<int>{0, 2, 7, 11} << -1 << 0 << fresh;
    // Only the first seven values are used.
    QTest::newRow("extra entries ignored") << QList<int>{1, 2, 3, 4, 5, 6, 8, 9} << -1 << 0
                                           << QList<int>{1, 2, 3, 4, 5, 6, 8};
    // Sixteen entries are numbered 0 to 15, so 16 selects nothing and reports -1.
    QTest::newRow("out of range") << QList<int>{0, 2, 3, 7, 9, 11, 16} << -1 << 0
                                  << QList<int>{0, 2, 3, 7, 9, 11, -1};
}

void TestSettingsPages::graphRangesStayDistinct()
{
    QFETCH(QList<int>, shown);
    QFETCH(int, position);
    QFETCH(int, choice);
    QFETCH(QList<int>, reported);

    GraphSettings page(nullptr);
    QSignalSpy reports(&page, &GraphSettings::graphSettingsDidChange);
    // Each of the seven combos holds sixteen ranges.
    QCOMPARE(page.rangeComboBox(6)->count(), 16);
    QCOMPARE(page.rangeComboBox(6)->itemText(15), QStringLiteral("72 h"));
    if (!shown.isEmpty())
        page.onUpdateGraphSettingsSubview(true, shown);
    if (position >= 0)
        page.rangeComboBox(position)->setCurrentIndex(choice);
    page.onRetrieveGraphSettings();
    QCOMPARE(reports.count(), 1);
    // The switch reads false on a fresh page and as shown after an update.
    QCOMPARE(reports.at(0).at(0).toBool(), !shown.isEmpty());
    QCOMPARE(reports.at(0).at(1).value<QList<int>>(), reported);
}

void TestSettingsPages::generalAndReportPagesReportAsShown()
{
    GeneralSettings general(nullptr);
    general.show();
    QSignalSpy generalReports(&general, &GeneralSettings::generalSettingsDidChange);
    auto *box = general.findChild<QCheckBox *>(QStringLiteral("IPgmEndAlertsCheckbox"));
    // The check box follows the value shown; clicking it changes nothing outward until retrieval.
    general.onUpdateGeneralSettingsSubview(true);
    QVERIFY(box->isChecked());
    UserInput::clickCheckBox(box);
    QCOMPARE(generalReports.count(), 0); // nothing until asked
    general.onRetrieveGeneralSettings();
    QCOMPARE(generalReports.takeFirst().at(0).toBool(), false);

    ReportSettingsPage report(nullptr);
    report.show();
    QSignalSpy reportReports(&report, &ReportSettingsPage::reportSettingsDidChange);
    ReportConfig stored;
    stored.setCompanyName(QStringLiteral("Loopback Broadcasting"));
    stored.setCompanyAddress(QStringLiteral("1 Studio Road"));
    stored.setCompanyAddress2(QStringLiteral("Testville"));
    // Three line edits show the stored fields.
    report.onUpdateReportSettingsSubView(stored);
    QCOMPARE(edit(&report, "companyNameLineEdit")->text(), stored.getCompanyName());
    QCOMPARE(edit(&report, "companyAddress1")->text(), stored.getCompanyAddress());
    QCOMPARE(edit(&report, "companyAddress2")->text(), stored.getCompanyAddress2());
    // A retyped name is reported with its blanks, a cleared address as an empty string, and an
    // untouched one as shown.
    retype(edit(&report, "companyNameLineEdit"), QStringLiteral("  Night Desk "));
    edit(&report, "companyAddress1")->clear();
    report.onRetrieveReportSettings();
    const auto config = reportReports.takeFirst().at(0).value<ReportConfig>();
    QCOMPARE(config.getCompanyName(), QStringLiteral("  Night Desk "));
    QCOMPARE(config.getCompanyAddress(), QString());
    QCOMPARE(config.getCompanyAddress2(), QStringLiteral("Testville"));
}

void TestSettingsPages::windowOpensOnGeneralAndRelays()
{
    SettingsDialog dialog(kViewTypeSettings, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
    // Fixed at 1024 by 692, since the minimum and maximum sizes are equal.
    QCOMPARE(dialog.size(), QSize(1024, 692));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QStackedWidget *pages = dialog.pages();
    KIVSettingsCategorySelector *selector = dialog.categorySelector();

    dialog.onShow();
    QVERIFY(dialog.isVisible());
    // The dialog opens on the first page.
    QCOMPARE(pages->currentIndex(), 0);

    // Every category by a click, SMTP and GRAPH included; the page of its index shows.
    const QStringList texts = {"GENERAL", "AUDIOGROUPS", "ALERTS", "SMTP", "REPORTS", "GRAPH"};
    const QList<QWidget *> expected = {dialog.generalSettings(), dialog.audioGroupsSettings(),
                                       dialog.alertsSettings(),  dialog.smtpSettings(),
                                       dialog.reportSettings(),  dialog.graphSettings()};
    // Each category is clicked once, then the first, then the last again, so each page is reached
    // from another. Each page sits in a container widget in the stack, so the stack's current
    // widget is the page's parent.
    for (int i : {1, 2, 3, 4, 5, 0, 5}) {
        QRadioButton *button = selector->categoryButton(i);
        QCOMPARE(button->text(), texts.at(i));
        UserInput::clickCentre(button);
        QVERIFY(button->isChecked());
        QCOMPARE(pages->currentIndex(), i);
        QCOMPARE(pages->currentWidget(), expected.at(i)->parentWidget());
    }
    // Pressed through the accessibility interface, as a screen reader or a test tool presses
    // it, by either action: the page follows its button (SMTP after ALERTS, GRAPH after
    // REPORTS).
    for (const QString &action :
         {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        for (int i : {2, 3, 4, 5}) {
            QRadioButton *button = selector->categoryButton(i);
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
            QVERIFY(accessible && accessible->actionInterface());
            accessible->actionInterface()->doAction(action);
            QTRY_VERIFY(button->isChecked());
            QTRY_COMPARE(pages->currentIndex(), i);
        }
    }

    // Closed on GRAPH, opened on GENERAL.
    dialog.onHide();
    dialog.onShow();
    QVERIFY(selector->categoryButton(0)->isChecked());
    QCOMPARE(pages->currentIndex(), 0);

    // OK, CANCEL, Escape (also on OK) and the frame's close only tell the controller.
    QSignalSpy saves(&dialog, &ASettingsView::SaveButtonClick);
    QSignalSpy cancels(&dialog, &ASettingsView::CancelButtonClick);
    QSignalSpy hides(&dialog, &AView::viewHide);
    UserInput::clickCentre(dialog.cancelOKButtons()->okButton());
    UserInput::clickCentre(dialog.cancelOKButtons()->cancelButton());
    QTest::keyClick(dialog.cancelOKButtons()->okButton(), Qt::Key_Escape);
    QVERIFY(!dialog.close());
    QCOMPARE(saves.count(), 1);
    QCOMPARE(cancels.count(), 2);
    QCOMPARE(hides.count(), 1);
    QVERIFY(dialog.isVisible());

    // The wait box shows the given text until hidden.
    dialog.onShowPleaseWaitDialog(QStringLiteral("Saving Settings..."));
    KivPleaseWaitBox *box = dialog.pleaseWaitBox();
    QVERIFY(box->isVisible());
    QCOMPARE(box->findChild<QLabel *>(QStringLiteral("alertTextLabel"))->text(),
             QStringLiteral("Saving Settings..."));
    dialog.onHidePleaseWaitDialog();
    QVERIFY(!box->isVisible());

    // For a person to look at (KIV_SHOTS_DIR): every page filled.
    QList<AGSettingsListModelItem> items;
    // Twelve audiogroups fill the list, the second with a name long enough to be cut.
    for (int i = 0; i < 12; ++i)
        items << AGSettingsListModelItem(QStringLiteral("Studio %1").arg(i),
                                         i == 1 ? QStringLiteral("A long audiogroup name, cut")
                                                : QStringLiteral("P%1").arg(i));
    // Stands in for the controller, answering each selection with a threshold configuration for
    // that device.
    QObject::connect(&dialog, &ASettingsView::AudioGroupSelected, &dialog,
                     [&dialog](const QString &instrument, const QString &) {
                         emit dialog.PopulateAudioGroupSettings(KivTest::thresholds(), instrument);
                     });
    // The dialog's own update signals feed each page, as the controller would.
    emit dialog.updateAudioGroupSettingsList(items);
    emit dialog.updateAlertsSettingsSubview(
        true, {KivTest::contact(QStringLiteral("Ann Lee"), QStringLiteral("ann@example.com")),
               KivTest::contact(QStringLiteral("Bob Stone"), QStringLiteral("bob@example.org"))});
    SMTPConfig smtp;
    smtp.setHost(QStringLiteral("mail.example.com"));
    smtp.setUser(QStringLiteral("kiv"));
    smtp.setPassword(QStringLiteral("secret"));
    smtp.setSenderEmailAddress(QStringLiteral("kiv@example.com"));
    emit dialog.updateSmtpSettingsSubview(smtp);
    ReportConfig report;
    report.setCompanyName(QStringLiteral("Loopback Broadcasting"));
    report.setCompanyAddress(QStringLiteral("1 Studio Road"));
    report.setCompanyAddress2(QStringLiteral("Testville"));
    emit dialog.updateReportSettingsSubview(report);
    emit dialog.updateGeneralSettingsSubview(true);
    const char *const names[] = {"general", "audiogroups", "alerts", "smtp", "reports", "graph"};
    // Each category is opened in turn and shot; then the secondary thresholds, a busy SMTP test
    // and the add-contact dialog follow.
    for (int i = 0; i < 6; ++i) {
        selector->categoryButton(i)->click();
        KivTest::saveShot(&dialog, QStringLiteral("settings_%1").arg(QLatin1String(names[i])));
    }
    selector->categoryButton(1)->click();
    dialog.audioGroupsSettings()->getAlarmThresholdSet()->on_secondaryThresholdButton_clicked();
    KivTest::saveShot(&dialog, QStringLiteral("settings_audiogroups_secondary"));
    selector->categoryButton(3)->click();
    emit dialog.updateSMTPSettingsTestButton(true);
    KivTest::saveShot(&dialog, QStringLiteral("settings_smtp_busy"));
    AlertsAddContactDialog *add = dialog.alertsSettings()->getAddContactDialog();
    add->show();
    KivTest::saveShot(add, QStringLiteral("settings_addcontact"));
    add->hide();
}

// The test class is declared with Q_OBJECT in this .cpp, so its moc output is included after the
// main.
KIV_TEST_MAIN_WITH_CHILD_ROWS(TestSettingsPages, QApplication)
#include "tst_settingspages.moc"
