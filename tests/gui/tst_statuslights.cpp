/*
 * Drives StatusLightsManager through Qt Test cases, each built from a SystemConfig made by
 * configOf, AcquisitionAg records whose reply, data and connection times are set relative to their
 * connection start, and, when asked, violation counters from oneSecondaryViolation. These all go
 * into a SystemUIData that the manager reads on update. The manager gets an injected clock lambda,
 * so every age is exact. lights checks the connection and violation state and message of one
 * audiogroup per data row, and that nothing changes before the time nextChangeAfter reports. Other
 * slots cover the connection tool tip, audiogroups without a record, and lights following
 * configuration changes, comparing rows as the text made by describe and describeAll.
 */
#include <AcquisitionAg.h>
#include <AgData.h>
#include <AgDataVector.h>
#include <AgStoreResult.h>
#include <KivTest.h>
#include <KivUtils.h>
#include <StatusLightsManager.h>
#include <SystemUIData.h>

#include <QCoreApplication>

namespace {

// Fixed millisecond time stamp that sample, gap and stop times are offset from, so the expected
// tool-tip texts come out the same on every run.
constexpr qint64 kT0 = 1700000000000;

// One audiogroup of a test configuration; the defaults let {"m1", "a"} stand for a group that is
// not imported and has logging on.
struct Ag
{
    QString instrument;
    QString name;
    bool imported = false;
    bool logging = true;
};

// Groups the audiogroups by instrument in a QMap, so values() hands the instruments over in key
// order, and one instrument named twice gets one InstrumentConfig holding both groups;
// acquisitionOn is the switch the data rows call "global logging" or STOP.
SystemConfig configOf(const QList<Ag> &ags, bool acquisitionOn = true)
{
    SystemConfig config;
    config.setManualAcquisitionOn(acquisitionOn);
    QMap<QString, InstrumentConfig> instruments;
    for (const Ag &ag : ags) {
        // Inserting only when absent matters: QMap::insert replaces an existing value, so a second
        // group of the same instrument would otherwise drop the AgConfig already set on it.
        if (!instruments.contains(ag.instrument))
            instruments.insert(ag.instrument, InstrumentConfig(ag.instrument));
        AgConfig agConfig(ag.name);
        agConfig.setImported(ag.imported);
        agConfig.setHasLoggingEnabled(ag.logging);
        instruments[ag.instrument].setAgConfig(agConfig);
    }
    config.setInstruments(instruments.values());
    return config;
}

// Counters with one momentary violation of the secondary set only.
AgViolations oneSecondaryViolation()
{
    AgConfig limits(QStringLiteral("a"));
    limits.setSecondaryThresholdActiveState(true);
    limits.setMUpperSecondaryThreshold(5.0);
    AgDataVector batch;
    // Two samples 100 ms apart, each with an M400ms of 6.0 against the upper secondary threshold
    // of 5.0 set above.
    for (qint64 t : {kT0, kT0 + 100}) {
        AgData sample(QStringLiteral("a"));
        sample.setEmpty(false);
        sample.setTimestamp(t);
        sample.setM400ms(6.0);
        sample.setS(-30.0);
        sample.setTP(-30.0);
        batch.append(sample);
    }
    AgViolations violations;
    violations.update(false, limits, &batch, -1);
    return violations;
}

// Waits for the status clock to move on (a millisecond at most), so a second time stamp of
// a status record differs from the first.
void nextMillisecond(qint64 after)
{
    // Spins on monotonicMSecs until it passes `after`; called with a record's connection start,
    // the next time stamp the record takes is at least one ms later.
    while (monotonicMSecs() <= after) {
    }
}

// Flattens a light to one line, e.g. "m1/a conn 0 'Connecting ...' viol 0 'Connecting ...'",
// appending " imported" only for imported groups, so a failed list comparison shows which field
// differs.
QString describe(const StatusLightDescription &d)
{
    return QStringLiteral("%1/%2 conn %3 '%4' viol %5 '%6'%7")
        .arg(d.instrumentName, d.agSourceName)
        .arg(d.connectionState)
        .arg(d.connectionMessage)
        .arg(d.violationState)
        .arg(d.violationMessage)
        .arg(d.imported ? QStringLiteral(" imported") : QString());
}

// Used to compare whole light lists, in order, as text.
QStringList describeAll(const QList<StatusLightDescription> &list)
{
    QStringList lines;
    for (const StatusLightDescription &d : list)
        lines << describe(d);
    return lines;
}

} // namespace

// Tests of StatusLightsManager. Each slot builds its own config, records and manager, so no state
// passes from one slot to the next.
class TestStatusLights : public QObject
{
    Q_OBJECT
private slots:
    // The lights of one audiogroup. "older" names the record time that is `age` ms old
    // while the other one is younger ("both": reply and data are equally old). A record
    // that is not connected is aged by its connection start, which equals the older time.
    void lights_data()
    {
        // The first seven columns set up the record and the clock; the last four are the expected
        // light fields that lights checks with QTEST.
        QTest::addColumn<bool>("imported");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("acquisitionOn");
        QTest::addColumn<bool>("logging");
        QTest::addColumn<bool>("violated");
        QTest::addColumn<QString>("older");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<int>("connectionState");
        QTest::addColumn<QString>("connectionMessage");
        QTest::addColumn<int>("violationState");
        QTest::addColumn<QString>("violationMessage");

        const QString connecting = QStringLiteral("Connecting ...");
        const QString both = QStringLiteral("both");
        const QString reply = QStringLiteral("reply");
        const QString data = QStringLiteral("data");
        // imported, connected, acquisitionOn, logging, violated, older, age
        QTest::newRow("connecting, 29999 ms")
            << false << false << true << true << false << both << qint64(29999) << 0 << connecting
            << 0 << connecting;
        // At 30000 ms, one more than the row above, a record that never connected shows state 2
        // with empty messages in place of "Connecting ...".
        QTest::newRow("connection lost, 30000 ms")
            << false << false << true << true << true << both << qint64(30000) << 2 << QString()
            << 2 << QString();
        // A negative age puts the clock 60000 ms before the connection start; such a record still
        // reads as connecting.
        QTest::newRow("connecting, start in the future")
            << false << false << true << true << false << both << qint64(-60000) << 0 << connecting
            << 0 << connecting;
        // Logging switched off greys both lights whatever the connection.
        QTest::newRow("never connected, STOP and LOG? clear")
            << false << false << false << false << false << both << qint64(0) << 4 << QString() << 4
            << QString();
        // With the audiogroup's logging switch off, both lights read 4 even at the age where the
        // row above turns 2.
        QTest::newRow("never connected, LOG? clear, 30000 ms")
            << false << false << true << false << false << both << qint64(30000) << 4 << QString()
            << 4 << QString();
        QTest::newRow("never connected, STOP, 30000 ms")
            << false << false << false << true << false << both << qint64(30000) << 4 << QString()
            << 4 << QString();
        // The connection-state limits traced by the rows below: 14999 ms gives 1, 15000 to 49999
        // ms give 3, and from 50000 ms the state is 2; violations stay 1 throughout.
        QTest::newRow("fresh, 14999 ms") << false << true << true << true << false << both
                                         << qint64(14999) << 1 << QString() << 1 << QString();
        QTest::newRow("fresh with violations") << false << true << true << true << true << both
                                               << qint64(0) << 1 << QString() << 2 << QString();
        QTest::newRow("late, both 15000 ms") << false << true << true << true << false << both
                                             << qint64(15000) << 3 << QString() << 1 << QString();
        // Only the reply time is 15000 ms old here (the data time is younger), and that alone is
        // enough for state 3.
        QTest::newRow("late, reply 15000 ms") << false << true << true << true << false << reply
                                              << qint64(15000) << 3 << QString() << 1 << QString();
        // Only the data time is 15000 ms old, and that alone is also enough for state 3.
        QTest::newRow("late, data 15000 ms") << false << true << true << true << false << data
                                             << qint64(15000) << 3 << QString() << 1 << QString();
        QTest::newRow("late, 49999 ms") << false << true << true << true << false << both
                                        << qint64(49999) << 3 << QString() << 1 << QString();
        // Either time alone reaching 50000 ms gives state 2.
        QTest::newRow("stale, reply 50000 ms") << false << true << true << true << false << reply
                                               << qint64(50000) << 2 << QString() << 1 << QString();
        QTest::newRow("stale, data 50000 ms") << false << true << true << true << false << data
                                              << qint64(50000) << 2 << QString() << 1 << QString();
        // Replies come but nothing they carry is stored: the data ages as without replies.
        const QString heldBack = QStringLiteral("held back");
        // Replies come while the stored count stays 0, so the data time keeps the connection start
        // and ages to 3 at 15000 ms and to 2 at 50000 ms.
        QTest::newRow("late, held back 15000 ms") << false << true << true << true << false
                                                  << heldBack << qint64(15000) << 3 << QString()
                                                  << 1 << QString();
        QTest::newRow("stale, held back 50000 ms") << false << true << true << true << false
                                                   << heldBack << qint64(50000) << 2 << QString()
                                                   << 1 << QString();
        // Requests fail (refused, not found, an HTTP error): red once as long as a first
        // connection may take, though replies and data are not stale yet.
        const QString unreachable = QStringLiteral("unreachable");
        // Age is counted from the moment the record became unreachable: 29999 ms still gives 3,
        // and 30000 ms below gives 2.
        QTest::newRow("not reached, 29999 ms") << false << true << true << true << false
                                               << unreachable << qint64(29999) << 3 << QString()
                                               << 1 << QString();
        QTest::newRow("not reached, 30000 ms") << false << true << true << true << false
                                               << unreachable << qint64(30000) << 2 << QString()
                                               << 1 << QString();
        // Never asked: nothing is connecting, nothing is counted, at any age.
        QTest::newRow("port refused at load")
            << false << false << true << true << false << QStringLiteral("refused") << qint64(0)
            << 0 << QStringLiteral("Cannot log") << 4 << QString();
        // Compared with the row above, which shows 0 'Cannot log' on connection and 4 on
        // violations, clearing the logging switch turns both lights to 4 with no message.
        QTest::newRow("port refused at load, LOG? clear")
            << false << false << true << false << false << QStringLiteral("refused") << qint64(0)
            << 4 << QString() << 4 << QString();
        // Reply and data times 5000 ms ahead of the clock still count as fresh.
        QTest::newRow("fresh, times in the future")
            << false << true << true << true << false << both << qint64(-5000) << 1 << QString()
            << 1 << QString();
        // Acquisition off greys both lights to 4 even though a violation is attached.
        QTest::newRow("global logging off") << false << true << false << true << true << both
                                            << qint64(0) << 4 << QString() << 4 << QString();
        QTest::newRow("audiogroup logging off") << false << true << true << false << true << both
                                                << qint64(0) << 4 << QString() << 4 << QString();
        // An imported group shows connection 0 with no message even at 60000 ms, and its violation
        // light still reads 1.
        QTest::newRow("imported, no violations")
            << true << false << true << true << false << both << qint64(60000) << 0 << QString()
            << 1 << QString();
        // For an imported group, violations show as 2 even with both switches off.
        QTest::newRow("imported with violations, logging off")
            << true << false << false << false << true << both << qint64(0) << 0 << QString() << 2
            << QString();
    }

    void lights()
    {
        QFETCH(bool, imported);
        QFETCH(bool, connected);
        QFETCH(bool, acquisitionOn);
        QFETCH(bool, logging);
        QFETCH(bool, violated);
        QFETCH(QString, older);
        QFETCH(qint64, age);

        // One instrument "m1" with one audiogroup "a", taking the row's imported, logging and
        // acquisition switches.
        SystemConfig config = configOf({{"m1", "a", imported, logging}}, acquisitionOn);
        // The refusal is written into the config before the record is made, so both the record and
        // the state see it.
        if (older == QLatin1String("refused")) {
            InstrumentConfig meter = config.getInstrument("m1");
            meter.setRefusedAtLoad(QStringLiteral("Port \"99999\" refused"));
            config.addOrUpdateInstrument(meter);
        }
        AcquisitionAg status(config.getInstrument("m1"), config.getAgConfig("m1", "a"));
        const qint64 start = status.getConnectionStartTime();
        // A new record has its reply and data times equal to its connection start, which every age
        // below builds on.
        QCOMPARE(status.getLastReplyTime(), start);
        QCOMPARE(status.getLastDataTime(), start);
        // "reply": the data time is moved past the start, so the reply time is the one left at the
        // older time.
        if (older == QLatin1String("reply")) {
            nextMillisecond(start);
            status.setStoreResult(0, 1);
            QVERIFY(status.getLastDataTime() > start);
        } else if (older == QLatin1String("data") || older == QLatin1String("held back")) {
            // "data" and "held back": the reply time moves on while the data time stays at the
            // start.
            nextMillisecond(start);
            status.setReplyResult(0);
            QVERIFY(status.getLastReplyTime() > start);
            if (older == QLatin1String("held back")) {
                // Neither a store of zero samples nor a failed store moves the data time.
                status.setStoreResult(0, 0);
                status.setStoreResult(kStoreFailedCode, 0);
                QCOMPARE(status.getLastDataTime(), start);
            }
        }
        if (connected)
            status.setConnected();
        // The time that `age` is counted from: the connection start, or for "unreachable" the time
        // the record reports it became unreachable.
        qint64 since = start;
        if (older == QLatin1String("unreachable")) {
            status.setUnreachable(true);
            since = status.getUnreachableSince();
        }

        SystemUIData state;
        state.setSystemConfig(config);
        state.setAcquisitionStatus({status});
        // Violations are attached only when the row asks for them.
        if (violated)
            state.setAgViolations("m1", "a", oneSecondaryViolation());

        // The clock always reads since + age, so the light is judged at exactly the row's age.
        StatusLightsManager manager([=] { return since + age; });
        manager.update(state);
        const QList<StatusLightDescription> lights = manager.getStatusLightDescriptions();
        QCOMPARE(lights.size(), 1);
        const StatusLightDescription &light = lights.first();
        QCOMPARE(light.imported, imported);
        QCOMPARE(light.instrumentName, QStringLiteral("m1"));
        QCOMPARE(light.agSourceName, QStringLiteral("a"));
        QTEST(light.connectionState, "connectionState");
        QTEST(light.connectionMessage, "connectionMessage");
        QTEST(light.violationState, "violationState");
        QTEST(light.violationMessage, "violationMessage");

        // The display sleeps until the next change by age: nothing may change before it.
        const qint64 now = since + age;
        const qint64 next = manager.nextChangeAfter(now);
        QVERIFY(next > now);
        // With kNever, a time 1000000000 ms on is checked; otherwise the ms just before the
        // reported change, where the lights must still equal those read at `now`.
        const qint64 before = next == StatusLight::kNever ? now + 1000000000 : next - 1;
        QCOMPARE(describeAll(manager.getStatusLightDescriptions(before)), describeAll(lights));
    }

    // The connection light's tool tip says why no samples come, what was not stored, the
    // meter's clock running ahead and the last gap.
    void toolTipTellsWhy()
    {
        SystemConfig config = configOf({{"m1", "a"}});
        AcquisitionAg status(config.getInstrument("m1"), config.getAgConfig("m1", "a"));
        status.setConnected();
        SystemUIData state;
        state.setSystemConfig(config);
        state.setAcquisitionStatus({status});
        StatusLightsManager manager;
        manager.update(state);
        // A connected record with no stop cause, old samples, clock offset or gap gives an empty
        // note.
        QCOMPARE(manager.getStatusLightDescriptions().first().connectionNote, QString());

        status.setStopCause(QStringLiteral("the meter at http://m1:80 answers HTTP 500"));
        status.setClockAheadMs(299600);
        status.addOldSamples(400, kT0, kT0 + 39900);
        status.setLastGap(kT0 - 61300, kT0, 612);
        state.setAcquisitionStatus({status});
        manager.update(state);
        // The note has one line per fact: the stop cause after "No samples:", 299600 ms shown as
        // about 300 s, the 400 unstored samples with their first and last times, then the gap of
        // 612 samples with its two ends.
        QCOMPARE(manager.getStatusLightDescriptions().first().connectionNote.split('\n'),
                 (QStringList{
                     "No samples: the meter at http://m1:80 answers HTTP 500",
                     "The meter's clock runs about 300 s ahead of this computer's clock",
                     "400 samples stamped before the newest stored one were not stored, the last "
                     "2023-11-14T22:13:20Z to 2023-11-14T22:13:59Z",
                     "Last gap: 612 samples missing after 2023-11-14T22:12:18Z, before "
                     "2023-11-14T22:13:20Z"}));

        // A stall counts its seconds as they are when the tip is read, and the display wakes
        // for each new one.
        status.setStopCause(QStringLiteral("its database has not answered for 3 s"), 5000);
        state.setAcquisitionStatus({status});
        manager.update(state);
        // The stall is counted from 5000 at the time of the call: 28400 − 5000 = 23400 ms, shown
        // as 23 s, before the cause's own text.
        QCOMPARE(manager.getStatusLightDescriptions(28400).first().connectionNote.section('\n', 0, 0),
                 QStringLiteral("No samples: no sample stored for 23 s; its database has not "
                                "answered for 3 s"));
        // The count reaches 24 s at 5000 + 24000 = 29000, so that is the next change after 28400.
        QCOMPARE(manager.nextChangeAfter(28400), qint64(29000));

        // A request the meter has not answered counts its seconds too.
        status.setStopCause(QStringLiteral("the meter at http://m1:80 has not answered its data "
                                           "request"),
                            0, 20000);
        state.setAcquisitionStatus({status});
        manager.update(state);
        // The unanswered request counts from 20000: 28400 − 20000 = 8400 ms, shown as "for 8 s",
        // and the next whole second comes at 29000.
        QCOMPARE(manager.getStatusLightDescriptions(28400).first().connectionNote.section('\n', 0, 0),
                 QStringLiteral("No samples: the meter at http://m1:80 has not answered its data "
                                "request for 8 s"));
        QCOMPARE(manager.nextChangeAfter(28400), qint64(29000));
        // Replies that come late are no "No samples": their samples come.
        status.setStopCause(QString());
        // With the stop cause cleared, the first note line becomes "Late replies:" and no longer
        // "No samples:".
        status.setLateReplies(QStringLiteral("the meter at http://m1:80 answers its data request "
                                             "after 10.0 s"));
        state.setAcquisitionStatus({status});
        manager.update(state);
        QCOMPARE(manager.getStatusLightDescriptions(28400).first().connectionNote.section('\n', 0, 0),
                 QStringLiteral("Late replies: the meter at http://m1:80 answers its data request "
                                "after 10.0 s"));
    }

    // Until a record arrives the lights read "Connecting ...", at every update.
    void neverPublishedKeepsConnecting()
    {
        SystemUIData state;
        state.setSystemConfig(configOf({{"m1", "a"}}));
        StatusLightsManager manager;
        // Updating three times checks that a state without records does not move past connecting
        // on a later update.
        for (int update = 0; update < 3; ++update) {
            manager.update(state);
            QCOMPARE(describeAll(manager.getStatusLightDescriptions()),
                     QStringList{"m1/a conn 0 'Connecting ...' viol 0 'Connecting ...'"});
        }
    }

    // Lights follow the configuration: new audiogroups get one, removed ones lose theirs
    // (two instruments at once too), refreshed ones take the new switches; rows come by
    // instrument name, then audiogroup name.
    void lightsFollowTheConfiguration()
    {
        qint64 now = 0;
        // The clock captures `now` by reference, so changing `now` alters what the manager sees
        // without another update.
        StatusLightsManager manager([&now] { return now; });
        QVERIFY(manager.getStatusLightDescriptions().isEmpty());

        QList<AcquisitionAg> status;
        SystemUIData state;
        // The audiogroups are given unsorted and with instruments interleaved, to test the row
        // order.
        state.setSystemConfig(
            configOf({{"zeta", "b"}, {"alpha", "z"}, {"mid", "x"}, {"zeta", "a"}, {"alpha", "b"}}));
        for (const InstrumentConfig &instrument : state.getSystemConfig().getInstruments()) {
            for (const AgConfig &ag : instrument.getAgConfigs()) {
                AcquisitionAg record(instrument, ag);
                record.setConnected();
                status << record;
            }
        }
        // The records were made one after another: the clock stands at the youngest, so
        // every one of them is stale 50000 ms later.
        for (const AcquisitionAg &record : status)
            now = qMax(now, qMax(record.getLastDataTime(), record.getLastReplyTime()));
        // Each configured audiogroup has a connected record, and the clock stands at the youngest
        // time.
        state.setAcquisitionStatus(status);
        manager.update(state);
        // Rows are sorted by instrument name, then by audiogroup name, whatever the order in the
        // configuration.
        QCOMPARE(describeAll(manager.getStatusLightDescriptions()),
                 (QStringList{"alpha/b conn 1 '' viol 1 ''", "alpha/z conn 1 '' viol 1 ''",
                              "mid/x conn 1 '' viol 1 ''", "zeta/a conn 1 '' viol 1 ''",
                              "zeta/b conn 1 '' viol 1 ''"}));

        // Two instruments and one audiogroup go; one audiogroup stops logging; one comes.
        state.setSystemConfig(configOf({{"alpha", "b", false, false}, {"new", "n"}}));
        manager.update(state);
        // alpha/b keeps its record but shows 4 with logging off; new/n has no record and reads
        // connecting.
        QCOMPARE(describeAll(manager.getStatusLightDescriptions()),
                 (QStringList{"alpha/b conn 4 '' viol 4 ''",
                              "new/n conn 0 'Connecting ...' viol 0 'Connecting ...'"}));

        // The state keeps the old records; an audiogroup that comes back shows them again.
        state.setSystemConfig(configOf({{"zeta", "a"}}));
        manager.update(state);
        // The zeta/a record from the first status list is still in the state and shows again.
        QCOMPARE(describeAll(manager.getStatusLightDescriptions()),
                 QStringList{"zeta/a conn 1 '' viol 1 ''"});

        // The time of the call decides: later, the same record is stale.
        now += 50000;
        // There is no update here: moving `now` by 50000 alone makes the record stale (2), while
        // violations stay 1.
        QCOMPARE(describeAll(manager.getStatusLightDescriptions()),
                 QStringList{"zeta/a conn 2 '' viol 1 ''"});
    }
};

KIV_TEST_MAIN(TestStatusLights, QCoreApplication)
#include "tst_statuslights.moc"
