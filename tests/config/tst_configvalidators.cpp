/*
 * Data-driven Qt tests for the config validators. Each test builds an audiogroup, instrument,
 * SMTP, contact-list or system config and changes fields by name with setFields or setField. It
 * then hands a pointer to a validator through setConfig and calls validate(message, fix). Cases
 * check the returned bool, the message text and, after a call with fix set, which fields went back
 * to defaults. The rows pin down the order of checks, because the order decides which problem's
 * message appears, and they confirm that validate with fix false leaves the config untouched. Free
 * helpers for e-mail syntax, key names and database file name collisions are called directly.
 */
#include "ConfigTestUtil.h"

#include <ConfigNames.h>
#include <ConfigValidators.h>
#include <KivTest.h>
#include <TestConfigs.h>
#include <SystemConfig.h>

using namespace ConfigTestUtil;

namespace {

// True when every "Field=value" holds.
QString mismatches(const QObject &object, const QString &expected)
{
    // Splits the expected text on ';' and skips empty parts, so an empty expected string checks
    // nothing and returns an empty string. For each 'Field=value', the text before the first '='
    // names the field, and everything after it is compared with fieldText. Each field that differs
    // adds 'Field is <actual>', and these are joined by ', '. An empty result therefore means
    // every pair held, and the same text serves as the QVERIFY2 failure message.
    QStringList out;
    for (const QString &part : expected.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString field = part.section(QLatin1Char('='), 0, 0);
        const QString actual = fieldText(object, field);
        if (actual != part.section(QLatin1Char('='), 1))
            out << field + QStringLiteral(" is ") + actual;
    }
    return out.join(QStringLiteral(", "));
}

// Sets only a host and a well-formed sender address; the smtp rows expect this config to pass as
// it stands with port 465, so each row breaks one thing from here.
SMTPConfig validSmtp()
{
    SMTPConfig smtp;
    smtp.setHost(QStringLiteral("smtp.example.org"));
    smtp.setSenderEmailAddress(QStringLiteral("kiv@example.org"));
    return smtp;
}

using KivTest::contact;

} // namespace

// Qt Test runs each private slot as a test; a slot named X_data fills rows, and QTest runs X once
// per row with QFETCH or QTEST reading the columns.
class TestConfigValidators : public QObject
{
    Q_OBJECT
private slots:
    // Each row: changes to a default audiogroup, the message without repair, what the
    // repair leaves ("" = valid, nothing repaired), and the range or rule the message adds.
    void audioGroup_data()
    {
        QTest::addColumn<QString>("changes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("repaired");
        QTest::addColumn<QString>("detail");
        // Texts the validator must return as its message, one per failing check; a row's message
        // column picks one of these.
        const QString upper = QStringLiteral("Invalid Loudness Upper threshold value");
        const QString lower = QStringLiteral("Invalid Loudness Lower threshold value");
        const QString order = QStringLiteral("Upper threshold must be greather than the Lower");
        const QString m = QStringLiteral("Invalid Momentary threshold value");
        const QString s = QStringLiteral("Invalid Short threshold value");
        const QString tp = QStringLiteral("Invalid TruePeak value");
        const QString count = QStringLiteral("Invalid threshold count");
        // What the message adds: the range broken, with both values, or the rule.
        const auto outside = [](const char *unit, const char *main, const char *secondary) {
            // The unit fills %1 and the values are passed as text, so 'nan' and '-32767' show
            // verbatim. For example, outside("LU", "9.01", "1") gives 'allowed: -18.0 to 9.0 LU;
            // main set 9.01 LU, secondary set 1 LU'.
            return QStringLiteral("allowed: -18.0 to 9.0 %1; main set %2 %1, secondary set %3 %1")
                .arg(QLatin1String(unit), QLatin1String(main), QLatin1String(secondary));
        };
        // The arguments (side, secondary, main) fill %1, %2 and %3, so rule("above", "1.5", "1")
        // reads 'the secondary set's value, 1.5 LU, must not lie above the main set's value, 1
        // LU'.
        const auto rule = [](const char *side, const char *secondary, const char *main) {
            return QStringLiteral("the secondary set's value, %2 LU, must not lie %1 the main "
                                  "set's value, %3 LU")
                .arg(QLatin1String(side), QLatin1String(secondary), QLatin1String(main));
        };
        // Upper thresholds use above, since there a secondary value higher than the main one
        // breaks the rule; lower thresholds use below.
        const auto above = [rule](const char *secondary, const char *main) {
            return rule("above", secondary, main);
        };
        const auto below = [rule](const char *secondary, const char *main) {
            return rule("below", secondary, main);
        };
        // The count range is inclusive; the rows below test 1 and 99 as valid and 0 and 100 as
        // invalid.
        const QString counts = QStringLiteral("allowed: 1 to 99");

        // The default audiogroup passes, yields no detail, and the fix run changes nothing.
        QTest::newRow("defaults") << "" << "" << "" << "";
        // A secondary value equal to its main value is allowed.
        QTest::newRow("equal I pair") << "IUpperThreshold=1;IUpperSecondaryThreshold=1" << "" << ""
                                      << "";
        // One active set is enough, even if it is only the secondary one.
        QTest::newRow("secondary only") << "MainThresholdActiveState=0;SecondaryThresholdActiveState=1"
                                        << "" << "" << "";
        // The repair switches main back on and leaves secondary off; this rule adds no detail.
        QTest::newRow("none active") << "MainThresholdActiveState=0"
                                     << "At least one threshold must be active"
                                     << "MainThresholdActiveState=1;SecondaryThresholdActiveState=0"
                                     << "";
        QTest::newRow("I secondary above main") << "IUpperSecondaryThreshold=1.5" << upper
                                                << "IUpperThreshold=1;IUpperSecondaryThreshold=1"
                                                << above("1.5", "1");
        // The range bound 9 is inclusive.
        QTest::newRow("I upper at 9") << "IUpperThreshold=9" << "" << "" << "";
        // 9.01 lies just past the bound; the detail also quotes the untouched secondary value, 1.
        QTest::newRow("I upper above 9") << "IUpperThreshold=9.01" << upper
                                         << "IUpperThreshold=1;IUpperSecondaryThreshold=1"
                                         << outside("LU", "9.01", "1");
        // NaN fails the range test; only IUpperThreshold is listed because the secondary value was
        // never changed.
        QTest::newRow("I upper nan") << "IUpperThreshold=nan" << upper << "IUpperThreshold=1"
                                     << outside("LU", "nan", "1");
        // The lower pair resets to -1 together, just as the upper pair resets to 1 together.
        QTest::newRow("I lower below -18") << "ILowerThreshold=-18.5" << lower
                                           << "ILowerThreshold=-1;ILowerSecondaryThreshold=-1"
                                           << outside("LU", "-18.5", "-1");
        // -18 is the inclusive lower bound.
        QTest::newRow("I lower at -18") << "ILowerThreshold=-18" << "" << "" << "";
        // -3 lies below -2, so the lower rule fails, while both values stay inside the range.
        QTest::newRow("I lower secondary below main")
            << "ILowerThreshold=-2;ILowerSecondaryThreshold=-3" << lower
            << "ILowerThreshold=-1;ILowerSecondaryThreshold=-1" << below("-3", "-2");
        // The lower check comes first: ILowerSecondary -1 lies below ILower 2.
        QTest::newRow("I lower above upper") << "ILowerThreshold=2" << lower
                                             << "IUpperThreshold=1;ILowerThreshold=-1;"
                                                "ILowerSecondaryThreshold=-1;IUpperSecondaryThreshold=1"
                                             << below("-1", "2");
        // The secondary values break neither the above nor the below rule against main (0.5 ≤ 1
        // and 0.8 ≥ -1), so only the upper-over-lower order check catches them, and it has its own
        // wording.
        QTest::newRow("I secondary crossed")
            << "IUpperSecondaryThreshold=0.5;ILowerSecondaryThreshold=0.8" << order
            << "IUpperThreshold=1;ILowerThreshold=-1;IUpperSecondaryThreshold=1;"
               "ILowerSecondaryThreshold=-1"
            << "in the secondary set, Lower, 0.8 LU, lies above Upper, 0.5 LU";
        // M defaults to 8 for both sets, which is the value the repair writes back.
        QTest::newRow("M secondary above") << "MUpperSecondaryThreshold=8.5" << m
                                           << "MUpperThreshold=8;MUpperSecondaryThreshold=8"
                                           << above("8.5", "8");
        // S defaults to 3.
        QTest::newRow("S above 9") << "SUpperThreshold=9.5" << s
                                   << "SUpperThreshold=3;SUpperSecondaryThreshold=3"
                                   << outside("LU", "9.5", "3");
        QTest::newRow("TP at 9") << "TPUpperThreshold=9" << "" << "" << "";
        // TP uses dBTP in its detail and defaults to -3.
        QTest::newRow("TP above 9") << "TPUpperThreshold=9.5" << tp
                                    << "TPUpperThreshold=-3;TPUpperSecondaryThreshold=-3"
                                    << outside("dBTP", "9.5", "-3");
        // Both ends sit at the bound, and equal values are allowed, so the row passes.
        QTest::newRow("TP at -18") << "TPUpperThreshold=-18;TPUpperSecondaryThreshold=-18" << ""
                                   << "" << "";
        // For TP, a secondary value below main is not a rule break; it fails here only because
        // -18.5 is outside the range.
        QTest::newRow("TP below -18") << "TPUpperThreshold=-18;TPUpperSecondaryThreshold=-18.5"
                                      << tp << "TPUpperThreshold=-3;TPUpperSecondaryThreshold=-3"
                                      << outside("dBTP", "-18", "-18.5");
        QTest::newRow("TP nan") << "TPUpperThreshold=nan" << tp << "TPUpperThreshold=-3"
                                << outside("dBTP", "nan", "-3");
        // Text that is not a number is expected to read as -32767, and the detail shows that
        // value.
        QTest::newRow("damaged number") << "TPUpperThreshold=x" << tp << "TPUpperThreshold=-3"
                                        << outside("dBTP", "-32767", "-3");
        // The two ends of the count range, on different fields, both pass.
        QTest::newRow("counts at bounds") << "MCountMainThreshold=1;TPCountSecondaryThreshold=99"
                                          << "" << "" << "";
        QTest::newRow("count 0") << "IUpperCountMainThreshold=0" << count << "IUpperCountMainThreshold=1"
                                 << counts;
        // An out-of-range count is reset to 1 rather than clamped to 99.
        QTest::newRow("count 100") << "TPCountSecondaryThreshold=100" << count
                                   << "TPCountSecondaryThreshold=1" << counts;
        // Non-numeric count text fails the same way as 0 or 100.
        QTest::newRow("count damaged") << "SCountSecondaryThreshold=abc" << count
                                       << "SCountSecondaryThreshold=1" << counts;
        // Both a count and S are broken, yet the message and detail come from S. The repair still
        // fixes both, so the fix goes on past the reported problem.
        QTest::newRow("threshold before count") << "ILowerCountMainThreshold=0;SUpperThreshold=10"
                                                << s << "ILowerCountMainThreshold=1;SUpperThreshold=3"
                                                << outside("LU", "10", "3");
        // All ten count fields are broken at once; one message covers them, and the repair sets
        // each one to 1.
        QTest::newRow("every count")
            << "IUpperCountMainThreshold=0;ILowerCountMainThreshold=0;MCountMainThreshold=0;"
               "SCountMainThreshold=0;TPCountMainThreshold=0;IUpperCountSecondaryThreshold=0;"
               "ILowerCountSecondaryThreshold=0;MCountSecondaryThreshold=0;"
               "SCountSecondaryThreshold=0;TPCountSecondaryThreshold=0"
            << count
            << "IUpperCountMainThreshold=1;ILowerCountMainThreshold=1;MCountMainThreshold=1;"
               "SCountMainThreshold=1;TPCountMainThreshold=1;IUpperCountSecondaryThreshold=1;"
               "ILowerCountSecondaryThreshold=1;MCountSecondaryThreshold=1;"
               "SCountSecondaryThreshold=1;TPCountSecondaryThreshold=1" << counts;
    }
    void audioGroup()
    {
        QFETCH(QString, changes);
        QFETCH(QString, message);
        QFETCH(QString, repaired);
        QFETCH(QString, detail);
        AgConfig ag(QStringLiteral("A"));
        // QVERIFY stops the row if setFields reports failure.
        QVERIFY(setFields(ag, changes));
        // A copy taken before validation, compared field by field to prove that a run without fix
        // changes nothing.
        const AgConfig before(ag);

        AgConfigValidator validator;
        validator.setConfig(&ag);
        // Preset to 'old' so the test shows the validator overwrites the text, clearing it on
        // success.
        QString text = QStringLiteral("old");
        // The result is true exactly when the row expects no message.
        QCOMPARE(validator.validate(text, false), message.isEmpty());
        QCOMPARE(text, message);
        QCOMPARE(validator.detail(), detail);
        QCOMPARE(allFields(ag), allFields(before)); // no repair without fix

        text = QStringLiteral("old");
        // With fix, the result still reports whether the config was valid before repair, but the
        // message comes back empty.
        QCOMPARE(validator.validate(text, true), message.isEmpty());
        QCOMPARE(text, QString());
        // Only the fields listed in repaired are checked; mismatches is called a second time just
        // to build the failure text.
        QVERIFY2(mismatches(ag, repaired).isEmpty(), qPrintable(mismatches(ag, repaired)));
        // Repaired, it is valid.
        QVERIFY(validator.validate(text, false));
    }

    // With no config set, validate fails whether or not fix is asked.
    void noRecordIsInvalid()
    {
        QString message;
        AgConfigValidator validator;
        QVERIFY(!validator.validate(message, false));
        QVERIFY(!validator.validate(message, true));
    }

    void instrumentAddress_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("repairedIp");
        QTest::addColumn<QString>("repairedPort");
        // The address the repair writes when the IP field is rejected; the rows expect it in
        // repairedIp.
        const QString local = InstrumentConfigValidator::defaultIpAdr();
        QTest::newRow("dotted") << "192.168.0.10" << "80" << false << true << "192.168.0.10" << "80";
        QTest::newRow("host name") << "meter.example" << "1" << false << true << "meter.example" << "1";
        // A URL is accepted as long as it carries no port of its own; 49151 is the highest port
        // that passes.
        QTest::newRow("url without port") << "http://meter" << "49151" << false << true << "http://meter" << "49151";
        // An embedded port makes the address invalid; the repair replaces the address and keeps
        // the separate port.
        QTest::newRow("url with port") << "http://meter:8080" << "80" << false << false << local << "80";
        QTest::newRow("empty ip") << "" << "80" << false << false << local << "80";
        // 49152 is one past the allowed top; only the port is reset to 80 and the IP stays.
        QTest::newRow("port 49152") << "10.0.0.1" << "49152" << false << false << "10.0.0.1" << "80";
        QTest::newRow("port 0") << "10.0.0.1" << "0" << false << false << "10.0.0.1" << "80";
        QTest::newRow("port negative") << "10.0.0.1" << "-1" << false << false << "10.0.0.1" << "80";
        QTest::newRow("port text") << "10.0.0.1" << "http" << false << false << "10.0.0.1" << "80";
        // When the audiogroup is imported, an empty IP and a non-numeric port both pass and
        // nothing is repaired.
        QTest::newRow("all imported") << "" << "x" << true << true << "" << "x";
    }
    void instrumentAddress()
    {
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(bool, imported);
        QFETCH(bool, valid);
        InstrumentConfig meter(QStringLiteral("M"));
        meter.setIpAdr(ip);
        meter.setPort(port);
        AgConfig ag(QStringLiteral("A"));
        ag.setImported(imported);
        // The meter holds one audiogroup whose imported flag comes from the row.
        meter.setAgConfig(ag);

        InstrumentConfigValidator validator;
        validator.setConfig(&meter);
        QString message;
        // A valid meter leaves the message empty; any address or port failure gives one fixed
        // text.
        QCOMPARE(validator.validate(message, false), valid);
        QCOMPARE(message, valid ? QString() : QStringLiteral("Invalid ip address or port"));
        // With fix, the result matches the run without fix, even though fields are repaired.
        QCOMPARE(validator.validate(message, true), valid);
        QTEST(meter.getIpAdr(), "repairedIp");
        QTEST(meter.getPort(), "repairedPort");
    }

    void instrumentAudioGroups()
    {
        InstrumentConfig meter(QStringLiteral("M"));
        meter.setIpAdr(QStringLiteral("10.0.0.1"));
        AgConfig good(QStringLiteral("A"));
        AgConfig bad(QStringLiteral("B"));
        bad.setMCountMainThreshold(0);
        // A field unrelated to validation, used to show that the repair keeps the rest of the
        // audiogroup intact.
        bad.setDomain(QStringLiteral("kept"));
        meter.setAgConfigs({good, bad});

        InstrumentConfigValidator validator;
        validator.setConfig(&meter);
        QString message;
        QVERIFY(!validator.validate(message, false));
        // The instrument wraps the audiogroup failure as 'Error\nInstrument: <name>. <message> in
        // AudioGroup: <name> (<detail>)'; audiogroup A passes, so B is named.
        QCOMPARE(message, QStringLiteral("Error\nInstrument: M. Invalid threshold count in "
                                         "AudioGroup: B (allowed: 1 to 99)"));
        // Without fix, the bad count stays 0.
        QCOMPARE(meter.getAgConfig(QStringLiteral("B")).getMCountMainThreshold(), 0);

        // The repair also goes on past a bad address.
        meter.setPort(QStringLiteral("99999"));
        // Still false with fix, since problems were found; both the port and the count get
        // repaired in one run.
        QVERIFY(!validator.validate(message, true));
        QCOMPARE(meter.getPort(), QStringLiteral("80"));
        QCOMPARE(meter.getAgConfig(QStringLiteral("B")).getMCountMainThreshold(), 1);
        QCOMPARE(meter.getAgConfig(QStringLiteral("B")).getDomain(), QStringLiteral("kept"));
        // The repair keeps both audiogroups and adds none.
        QCOMPARE(meter.getAgConfigCount(), 2);
        QVERIFY(validator.validate(message, false));
    }

    void smtp_data()
    {
        QTest::addColumn<QString>("changes");
        // When true, the host is cleared before the changes are applied.
        QTest::addColumn<bool>("noHost");
        QTest::addColumn<bool>("fix");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("port");
        QTest::newRow("ssl") << "" << false << false << true << "" << 465;
        QTest::newRow("tcp port bounds") << "ConnectionType=TCP;Port=65535" << false << false << true << "" << 65535;
        // Unlike the instrument port, 0 is accepted here; 65535 is the top.
        QTest::newRow("port 0") << "Port=0" << false << false << true << "" << 0;
        // The connection type check is case-sensitive; lower-case 'ssl' fails.
        QTest::newRow("lower-case type") << "ConnectionType=ssl" << false << false << false
                                         << "Unknown connection type." << 465;
        // fix does not repair an unknown connection type.
        QTest::newRow("lower-case type, fix") << "ConnectionType=tcp" << false << true << false
                                              << "Unknown connection type." << 465;
        QTest::newRow("empty host") << "" << true << false << false << "Invalid fields in SMTP section." << 465;
        // An empty host fails first, and the bad port stays -5 even with fix, so the port check is
        // not reached.
        QTest::newRow("empty host keeps bad port") << "Port=-5" << true << true << false
                                                   << "Invalid fields in SMTP section." << -5;
        // Ports outside 0 to 65535 fail with their own message when the host is set.
        QTest::newRow("port 65536") << "Port=65536" << false << false << false << "Invalid SMTP port." << 65536;
        QTest::newRow("port -1") << "Port=-1" << false << false << false << "Invalid SMTP port." << -1;
        // With fix, the port goes back to 465 and the message is cleared, but the result is still
        // false.
        QTest::newRow("port repaired") << "Port=-32767" << false << true << false << "" << 465;
        QTest::newRow("bad sender") << "SenderEmailAddress=kiv@example" << false << false << false
                                    << "Invalid sender email address." << 465;
        // After the port repair, the sender check still runs, and its failure becomes the message.
        QTest::newRow("bad sender after repair") << "Port=70000;SenderEmailAddress=x" << false << true << false
                                                 << "Invalid sender email address." << 465;
    }
    void smtp()
    {
        QFETCH(QString, changes);
        QFETCH(bool, noHost);
        QFETCH(bool, fix);
        SMTPConfig smtp = validSmtp();
        if (noHost)
            smtp.setHost(QString());
        QVERIFY(setFields(smtp, changes));
        SMTPConfigValidator validator;
        validator.setConfig(&smtp);
        // Preset to 'old' so rows expecting an empty message show it was overwritten.
        QString message = QStringLiteral("old");
        QTEST(validator.validate(message, fix), "valid");
        QTEST(message, "message");
        QTEST(smtp.getPort(), "port");
    }

    void emailAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "a@b.com" << true;
        // Upper case and the characters . + _ % - pass in the local part, and a hyphen passes in
        // the domain.
        QTest::newRow("upper case") << "A.B+C_D%E-F@X-Y.ORG" << true;
        // The last domain label must be 2 to 4 letters long: 'info' passes, while 'abcde' and 'c'
        // fail.
        QTest::newRow("four letters") << "x@example.info" << true;
        QTest::newRow("five letters") << "x@example.abcde" << false;
        QTest::newRow("one letter") << "x@example.c" << false;
        QTest::newRow("no at") << "example.com" << false;
        QTest::newRow("blank") << "a b@c.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void emailAddresses()
    {
        QFETCH(QString, address);
        QTEST(isValidEmailAddress(address), "valid");
    }

    void contacts_data()
    {
        QTest::addColumn<QStringList>("entries"); // "Name|Email"
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        // A valid contact list leaves the message as it was, so 'old' survives, unlike the other
        // validators.
        QTest::newRow("none") << QStringList() << true << "old";
        QTest::newRow("two") << QStringList{"Ann|ann@x.com", "Bob|bob@x.com"} << true << "old";
        // The duplicate name is reported ahead of the entry with no name and a bad address, and
        // this message has no 'Error in Alert Contact Config' prefix.
        QTest::newRow("duplicate before bad contact")
            << QStringList{"|bad", "Ann|ann@x.com", "Ann|other@x.com"} << false
            << "Duplicate alert contact name";
        QTest::newRow("empty name") << QStringList{"Ann|ann@x.com", "|bob@x.com"} << false
                                    << "Error in Alert Contact Config: First name and last name are "
                                       "mandatory fields !";
        QTest::newRow("bad address") << QStringList{"Ann|ann@x"} << false
                                     << "Error in Alert Contact Config: Invalid E-mail address !";
    }
    void contacts()
    {
        QFETCH(QStringList, entries);
        QList<AlertContactConfig> list;
        for (const QString &entry : entries)
            list << contact(entry.section('|', 0, 0), entry.section('|', 1));
        AlertContactConfigListValidator validator;
        validator.setConfig(&list);
        QString message = QStringLiteral("old");
        // Only the fix run is tested; these rows show no repair.
        QTEST(validator.validate(message, true), "valid");
        QTEST(message, "message");
    }

    void systemRanges_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("repaired");
        // Per field: inclusive minimum and maximum, and the value the fix writes when the field is
        // out of range.
        const struct {
            const char *field;
            int min, max, repair;
        } ranges[] = {{"AcquisitionTimeout", 2000, 4000, 3000},
                      {"BackupCheckTimeout", 1000, 21600000, 500000},
                      {"PlotLiveModeBuffer", 0, 15000, 2000},
                      {"NetworkRequestTimeout", 10000, 300000, 30000}};
        // Five rows per field: just below the minimum, both bounds, just above the maximum, and
        // -32767, which the audiogroup rows also show for broken input.
        for (const auto &r : ranges) {
            QTest::addRow("%s min-1", r.field) << r.field << r.min - 1 << false << r.repair;
            QTest::addRow("%s min", r.field) << r.field << r.min << true << r.min;
            QTest::addRow("%s max", r.field) << r.field << r.max << true << r.max;
            QTest::addRow("%s max+1", r.field) << r.field << r.max + 1 << false << r.repair;
            QTest::addRow("%s damaged", r.field) << r.field << -32767 << false << r.repair;
        }
    }
    void systemRanges()
    {
        QFETCH(QString, field);
        QFETCH(int, value);
        QFETCH(bool, valid);
        SystemConfig sys;
        // The value is written as text through the field name, the same way the config file's
        // values are read.
        QVERIFY(setField(sys, field, QString::number(value)));
        SystemConfigValidator validator;
        validator.setConfig(&sys);
        QString message = QStringLiteral("old");
        QCOMPARE(validator.validate(message, false), valid);
        QCOMPARE(message, valid ? QString() : QStringLiteral("Invalid System settings"));
        // The fix run returns the same result as the run without fix, then the field is read back
        // to check what was stored.
        QCOMPARE(validator.validate(message, true), valid);
        QTEST(fieldText(sys, field).toInt(), "repaired");
    }

    void systemAlertsSection()
    {
        SystemConfig sys;
        SMTPConfig smtp;
        // Without a host or a valid port, the SMTP section would fail if it were checked.
        smtp.setPort(-1); // no host either
        sys.setSMTPConfig(smtp);
        sys.setAlertContacts({contact(QStringLiteral("Ann"), QStringLiteral("bad"))});
        SystemConfigValidator validator;
        validator.setConfig(&sys);
        QString message;
        // Alerts off: neither SMTP nor contacts are checked.
        QVERIFY(validator.validate(message, false));
        // The fix run also leaves everything as is while alerts are off.
        QVERIFY(validator.validate(message, true));

        sys.setAlertsEnabled(true);
        QVERIFY(!validator.validate(message, false));
        // SMTP is checked before contacts, so only its message appears.
        QCOMPARE(message, QStringLiteral("Invalid fields in SMTP section."));
        QVERIFY(!validator.validate(message, true));
        // The empty host stops the check before the port, so even fix leaves -1.
        QCOMPARE(sys.getSMTPConfig().getPort(), -1);

        smtp = validSmtp();
        smtp.setPort(70000);
        sys.setSMTPConfig(smtp);
        QVERIFY(!validator.validate(message, false));
        QCOMPARE(message, QStringLiteral("Invalid SMTP port."));
        QVERIFY(!validator.validate(message, true));
        // With a host present, fix resets the port to 465, and validation goes on to the contacts,
        // whose bad address becomes the message.
        QCOMPARE(sys.getSMTPConfig().getPort(), 465);
        QCOMPARE(message, QStringLiteral("Error in Alert Contact Config: Invalid E-mail address !"));

        sys.setAlertContacts({contact(QStringLiteral("Ann"), QStringLiteral("ann@x.com"))});
        // After the contact is corrected, the whole system passes and the message is cleared.
        QVERIFY(validator.validate(message, false));
        QCOMPARE(message, QString());
    }

    void systemInstruments()
    {
        SystemConfig sys;
        InstrumentConfig a(QStringLiteral("A")), b(QStringLiteral("B"));
        a.setIpAdr(QStringLiteral("10.0.0.1"));
        AgConfig ag(QStringLiteral("G"));
        // 12 is above the TruePeak limit of 9.
        ag.setTPUpperThreshold(12.0);
        a.setAgConfig(ag);
        // B keeps an empty address, which fails the address check.
        b.setAgConfig(AgConfig(QStringLiteral("H"))); // no address
        sys.setInstruments({a, b});
        // 1 lies below the acquisition minimum of 2000.
        sys.setAcquisitionTimeout(1);

        SystemConfigValidator validator;
        validator.setConfig(&sys);
        QString message;
        QVERIFY(!validator.validate(message, false));
        // The system range check comes before the instrument checks and has one fixed message.
        QCOMPARE(message, QStringLiteral("Invalid System settings"));
        sys.setAcquisitionTimeout(2000);
        QVERIFY(!validator.validate(message, false));
        // Only instrument A's TruePeak failure is reported; B's empty address does not appear. The
        // detail shows 12.0 as '12'.
        QCOMPARE(message, QStringLiteral("Error\nInstrument: A. Invalid TruePeak value in AudioGroup: "
                                         "G (allowed: -18.0 to 9.0 dBTP; main set 12 dBTP, "
                                         "secondary set -3 dBTP)"));

        // One fix run repairs both instruments: TruePeak goes back to -3 and B's address to the
        // default.
        QVERIFY(!validator.validate(message, true));
        QCOMPARE(sys.getAgConfig(QStringLiteral("A"), QStringLiteral("G")).getTPUpperThreshold(), -3.0);
        QCOMPARE(sys.getInstrument(QStringLiteral("B")).getIpAdr(),
                 InstrumentConfigValidator::defaultIpAdr());
        QVERIFY(validator.validate(message, false));
        QCOMPARE(message, QString());
    }

    void keyNames()
    {
        QString message;
        // Quotes, '&', '<', '>', '/' and blanks are all accepted in a name.
        QVERIFY(checkConfigKeyName(QStringLiteral("Main L/R \"&<>"), QStringLiteral("Instrument"), &message));
        QVERIFY(!checkConfigKeyName(QStringLiteral("A") + QChar(0x7) + QStringLiteral("B"),
                                    QStringLiteral("Audiogroup"), &message));
        // The message starts with the kind passed in, and the expected name text holds no
        // character 0x7.
        QCOMPARE(message, QStringLiteral("Audiogroup name \"AB\" holds characters that cannot be "
                                         "stored in the configuration file."));
        // An empty name gets its own message.
        QVERIFY(!checkConfigKeyName(QString(), QStringLiteral("Contact"), &message));
        QCOMPARE(message, QStringLiteral("Contact name is empty."));
    }

    void databaseFileCollisions_data()
    {
        QTest::addColumn<QString>("instrument");
        QTest::addColumn<QString>("source");
        // The rows show that blanks and case are ignored and that '/' and '_' are treated alike
        // when database file names are compared.
        QTest::addColumn<QString>("collidesWith"); // "instrument|source" or ""
        // A pair never collides with itself.
        QTest::newRow("itself") << "Meter 1" << "Main L" << "";
        QTest::newRow("blank removed") << "Meter 1" << "MainL" << "Meter 1|Main L";
        QTest::newRow("instrument blank") << "Meter1" << "Main L" << "Meter 1|Main L";
        QTest::newRow("slash and underscore") << "A_B" << "x" << "A/B|x";
        // 'a/b' with 'X' matches 'A/B' with 'x' because case is ignored in both parts.
        QTest::newRow("case") << "a/b" << "X" << "A/B|x";
        QTest::newRow("other audiogroup") << "Meter 1" << "Main R" << "";
        QTest::newRow("other instrument") << "Meter 2" << "Main L" << "";
    }
    void databaseFileCollisions()
    {
        QFETCH(QString, instrument);
        QFETCH(QString, source);
        QFETCH(QString, collidesWith);
        SystemConfig sys;
        InstrumentConfig m1(QStringLiteral("Meter 1"));
        m1.setAgConfigs({AgConfig(QStringLiteral("Main L")), AgConfig(QStringLiteral("Main R"))});
        InstrumentConfig ab(QStringLiteral("A/B"));
        ab.setAgConfig(AgConfig(QStringLiteral("x")));
        sys.setInstruments({m1, ab});
        QString otherInstrument, otherSource;
        // The out parameters name the pair it clashes with; they are checked only when a collision
        // is expected.
        QCOMPARE(agDbFileCollides(sys, instrument, source, &otherInstrument, &otherSource),
                 !collidesWith.isEmpty());
        if (!collidesWith.isEmpty())
            QCOMPARE(otherInstrument + QLatin1Char('|') + otherSource, collidesWith);
    }
};

KIV_TEST_MAIN(TestConfigValidators, QCoreApplication)
#include "tst_configvalidators.moc"
