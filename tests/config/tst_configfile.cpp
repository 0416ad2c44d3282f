/*
 * Tests the XML configuration store from end to end. Each slot builds a SystemConfig through
 * setters or setFields, or writes hand-edited XML bytes straight into the data folder. It then
 * loads the file with loadSystemConfigFromFile and checks the loaded fields, the ConfigLoadNotes,
 * the captured log lines and the files left in the folder. init empties and recreates the data
 * folder before each test, so no _config.xml or kept .bad copy carries over between tests. The
 * helpers in the anonymous namespace build fixtures, compare whole configurations by position, and
 * patch single elements of serialised text. Log checks record the captured log's line count first
 * and read only the lines added after it.
 */
#include "ConfigTestUtil.h"

#include <KivTest.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <SystemConfigXml.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QVector>

#include <atomic>
#include <cerrno>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

using namespace ConfigTestUtil;

namespace {

// Name passed to every save and load call. The store resolves it inside the data folder, and
// configPath gives the same file for the tests' own reads and writes.
const QString kFile = QStringLiteral("_config.xml");

QString configPath() { return getDataFolderFilePath(kFile); }

// Alerts on, with the SMTP settings they need.
SystemConfig alertingSystem()
{
    SystemConfig sys;
    sys.setAlertsEnabled(true);
    // Host and sender are filled because damagedValues runs with alerts on: its SMTP port row
    // expects a repair there, while the alerts-off row expects none.
    SMTPConfig smtp;
    smtp.setHost(QStringLiteral("smtp.example.org"));
    smtp.setSenderEmailAddress(QStringLiteral("kiv@example.org"));
    sys.setSMTPConfig(smtp);
    return sys;
}

qint64 threadCpuMs()
{
    // CPU time of the calling thread only, so other processes running at the same time do not
    // inflate the measurement. Seconds are scaled by 1000 and nanoseconds divided by 1000000: 2 s
    // and 345678901 ns gives 2345 ms.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened reads as an empty array, the same as an empty file. Tests that
    // must tell the two apart also check QFile::exists.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY and QCOMPARE return only from this helper. A failed write marks the test failed, but
    // the calling slot goes on running.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

AgConfig fullAg()
{
    // The source name holds a quote, an ampersand, angle brackets and an apostrophe, all of which
    // must be escaped in the SourceName attribute for the round trip to match.
    AgConfig ag(QStringLiteral("Main L/R \"&<>'"));
    // Every audio group field is set off its default through a single Name=Value list separated by
    // semicolons.
    setFields(ag, QStringLiteral(
                      "AudioMode=5.1;LoudnessUnit=LUFS;LoudnessMinDb=-36;LoudnessMaxDb=9.5;"
                      "LoudnessMode=EBU R128;Domain=D1;TargetLoudness=-24;HasLoggingEnabled=0;"
                      "RefTPMax=-1.5;TPUpperThreshold=-1;TPUpperSecondaryThreshold=-2;"
                      "TPCountMainThreshold=2;TPCountSecondaryThreshold=3;MUpperThreshold=7;"
                      "MUpperSecondaryThreshold=6;MCountMainThreshold=4;MCountSecondaryThreshold=5;"
                      "SUpperThreshold=2.5;SUpperSecondaryThreshold=2;SCountMainThreshold=6;"
                      "SCountSecondaryThreshold=7;IUpperThreshold=1.5;IUpperCountMainThreshold=8;"
                      "ILowerThreshold=-1.5;ILowerCountMainThreshold=9;"
                      "IUpperSecondaryThreshold=0.5;IUpperCountSecondaryThreshold=10;"
                      "ILowerSecondaryThreshold=-0.5;ILowerCountSecondaryThreshold=11;"
                      "MainThresholdActiveState=0;SecondaryThresholdActiveState=1;"
                      "Autoreconnect=1;AlertsEnabled=0;Imported=1"));
    return ag;
}

// Every field off its default, with texts that need escaping.
SystemConfig fullConfig()
{
    SystemConfig sys;
    setFields(sys, QStringLiteral("ConfigVersion=2.5;StartWithOS=1;AutoStartLogging=0;"
                                  "AcquisitionTimeout=3500;BackupCheckTimeout=1000;"
                                  "PlotLiveModeBuffer=15000;NetworkRequestTimeout=300000;"
                                  "ManualAcquisitionOn=0;AlertsEnabled=1;"
                                  "CheckIAtProgramEndOnly=0;HideProgramId=1"));
    // Seven values, the count the loader reads. 15 must come back unchanged through
    // compareConfigs, so it lies inside the range the loader accepts.
    sys.setRangeSettings({15, 14, 13, 1, 2, 3, 4});
    SMTPConfig smtp;
    // The user and password carry &, <, quotes and the sequence ]]>, which the writer has to
    // escape as element text.
    setFields(smtp, QStringLiteral("SenderEmailAddress=alerts@station.example.org;"
                                   "Host=smtp.example.org;Port=587;User=user & co;"
                                   "Password=p<a>ss\"' ]]>;ConnectionType=TCP"));
    sys.setSMTPConfig(smtp);
    ReportConfig report;
    // Multi-byte UTF-8 text, so the encoding must survive the file unchanged.
    report.setCompanyName(QString::fromUtf8("\xC3\x9Cnic\xC3\xB8" "de Broadcasting \xF0\x9F\x8E\xB5"));
    // CR LF, a tab, and the leading and trailing blanks on the next line must all come back
    // untouched; roundTripKeepsEveryField checks the padded value explicitly.
    report.setCompanyAddress(QStringLiteral("Street 1\r\nSecond\tline"));
    report.setCompanyAddress2(QStringLiteral("  padded  "));
    sys.setReportConfig(report);
    AlertContactConfig ann, bob;
    ann.setName(QStringLiteral("Ann O'Neil"));
    ann.setEmail(QStringLiteral("ann@x.com"));
    bob.setName(QStringLiteral(" Bob <B> & \"Co\" "));
    bob.setEmail(QStringLiteral("bob@y.org"));
    sys.setAlertContacts({ann, bob});

    // The instrument name and password contain & and <, which tests escaping both in the Name
    // attribute and in element text.
    InstrumentConfig meter(QStringLiteral("Meter 1 & <2>"));
    setFields(meter, QStringLiteral("IpAdr=192.168.0.10;Port=8080;Pass=s&cret<;Manufacturer=Maker;"
                                    "ModelNumber=M-2;HardwareId=HW-9;SerialNumber=SN1;"
                                    "SoftwareVersion=4.2.1;PresetName=Preset A;"
                                    "ConfigurationID=c77;LastConfigurationChange=01/02/2020 03:04;"
                                    "TimeReference=UTC"));
    meter.setAgConfig(fullAg());
    AgConfig second(QStringLiteral("Ch 2"));
    // More than six significant digits: the file keeps 0.123457, which the round trip test reads
    // back.
    second.setLoudnessMaxDb(0.1234567);
    // A second group under a different name; the roundtrip tests expect both this group and fullAg
    // on the meter after loading.
    meter.setAgConfig(second);
    InstrumentConfig zeta(QStringLiteral("Zeta"));
    zeta.setIpAdr(QStringLiteral("host.example"));
    zeta.setLastConfigurationChange(QStringLiteral("05/06/2021 07:08"));
    // compareConfigs pairs instruments by position, so the loaded list must come back in the order
    // that getInstruments gives for this config.
    sys.setInstruments({zeta, meter});
    return sys;
}

void compareConfigs(const SystemConfig &actual, const SystemConfig &expected)
{
    // allFields covers each record's scalar fields. The lists are compared separately below, entry
    // by entry and by index, so a reordered or dropped entry fails as well as a changed value.
    QCOMPARE(allFields(actual), allFields(expected));
    QCOMPARE(actual.getRangeSettings(), expected.getRangeSettings());
    QCOMPARE(allFields(actual.getSMTPConfig()), allFields(expected.getSMTPConfig()));
    QCOMPARE(allFields(actual.getReportConfig()), allFields(expected.getReportConfig()));
    // On a size mismatch QCOMPARE returns from the helper, so the indexed loops never call at()
    // past the end of the shorter list.
    QCOMPARE(actual.getAlertContacts().size(), expected.getAlertContacts().size());
    for (int i = 0; i < expected.getAlertContacts().size(); ++i) {
        QCOMPARE(actual.getAlertContacts().at(i).getName(), expected.getAlertContacts().at(i).getName());
        QCOMPARE(actual.getAlertContacts().at(i).getEmail(), expected.getAlertContacts().at(i).getEmail());
    }
    const QList<InstrumentConfig> a = actual.getInstruments(), e = expected.getInstruments();
    QCOMPARE(a.size(), e.size());
    for (int i = 0; i < e.size(); ++i) {
        QCOMPARE(a.at(i).getName(), e.at(i).getName());
        QCOMPARE(allFields(a.at(i)), allFields(e.at(i)));
        const QList<AgConfig> aa = a.at(i).getAgConfigs(), ea = e.at(i).getAgConfigs();
        QCOMPARE(aa.size(), ea.size());
        for (int j = 0; j < ea.size(); ++j) {
            QCOMPARE(aa.at(j).getName(), ea.at(j).getName());
            QCOMPARE(allFields(aa.at(j)), allFields(ea.at(j)));
        }
    }
}

// Replaces the text of the first <element> after the anchor.
QByteArray editElement(const QByteArray &xml, const QString &anchor, const QString &element,
                       const QString &text)
{
    // Works on decoded text so that the match offsets refer to the same string that is encoded
    // again. The search starts at the anchor's first occurrence, or at 0 for an empty anchor.
    QString s = QString::fromUtf8(xml);
    const int from = anchor.isEmpty() ? 0 : s.indexOf(anchor);
    // Matches either <E>text</E> with no tag inside or the empty form <E/>, and rewrites the match
    // in long form. For example, element Button2 with text x turns <Button2>3</Button2> into
    // <Button2>x</Button2>.
    const QRegularExpression re(QStringLiteral("<%1>[^<]*</%1>|<%1/>").arg(element));
    const QRegularExpressionMatch m = re.match(s, from);
    // An anchor that is not found (indexOf gives -1) or an element with no match yields an empty
    // array. damagedValues checks for that after each edit.
    if (from < 0 || !m.hasMatch())
        return QByteArray();
    s.replace(m.capturedStart(), m.capturedLength(),
              QStringLiteral("<%1>%2</%1>").arg(element, text));
    return s.toUtf8();
}

} // namespace

// Qt Test calls init before each test function and before each data row, so every row of a
// data-driven test also starts with an empty folder.
class TestConfigFile : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Deletes the whole data folder, including any kept copies, and creates it again; the test
        // stops here if creating it fails.
        QDir(getDataFolderPath()).removeRecursively();
        QVERIFY(createDataFolder());
    }

    void defaultFileText()
    {
        // A return of 0 means the save succeeded. The expected bytes fix the layout: the
        // declaration directly followed by the root, one blank of indent per level, and empty text
        // fields written as open/close pairs. Only the empty lists use the self-closing form.
        QCOMPARE(saveSystemConfigToFile(SystemConfig(), kFile), 0);
        const QByteArray expected =
            "<?xml version='1.0' encoding='UTF-8'?><SystemConfig>\n"
            " <ConfigVersion>1.0</ConfigVersion>\n"
            " <StartWithOS>0</StartWithOS>\n"
            " <AutoStartLogging>1</AutoStartLogging>\n"
            " <AcquisitionTimeout>2000</AcquisitionTimeout>\n"
            " <BackupCheckTimeout>600000</BackupCheckTimeout>\n"
            " <PlotLiveModeBuffer>2000</PlotLiveModeBuffer>\n"
            " <NetworkRequestTimeout>30000</NetworkRequestTimeout>\n"
            " <ManualAcquisitionOn>1</ManualAcquisitionOn>\n"
            " <AlertsEnabled>0</AlertsEnabled>\n"
            " <CheckIAtProgramEndOnly>1</CheckIAtProgramEndOnly>\n"
            " <HideProgramId>0</HideProgramId>\n"
            " <RangeSettings>\n"
            "  <Button0>0</Button0>\n"
            "  <Button1>2</Button1>\n"
            "  <Button2>3</Button2>\n"
            "  <Button3>7</Button3>\n"
            "  <Button4>9</Button4>\n"
            "  <Button5>11</Button5>\n"
            "  <Button6>13</Button6>\n"
            " </RangeSettings>\n"
            " <SMTPConfig>\n"
            "  <SenderEmailAddress></SenderEmailAddress>\n"
            "  <Host></Host>\n"
            "  <Port>465</Port>\n"
            "  <User></User>\n"
            "  <Password></Password>\n"
            "  <ConnectionType>SSL</ConnectionType>\n"
            " </SMTPConfig>\n"
            " <ReportConfig>\n"
            "  <CompanyName></CompanyName>\n"
            "  <CompanyAddress></CompanyAddress>\n"
            "  <CompanyAddress2></CompanyAddress2>\n"
            " </ReportConfig>\n"
            " <AlertContactsConfig/>\n"
            " <Instruments/>\n"
            "</SystemConfig>\n";
        QCOMPARE(readFile(configPath()), expected);
        // The file holds the SMTP password, so the owner-only permissions are part of the expected
        // result along with the text.
        const QFileDevice::Permissions perms = QFile::permissions(configPath());
        QVERIFY(perms.testFlag(QFileDevice::ReadOwner) && perms.testFlag(QFileDevice::WriteOwner));
        QCOMPARE(int(perms & 0x00FF), 0); // nothing for group and others

        // The buttons loaded from the default file equal defaultRangeSettings, which therefore
        // match the 0, 2, 3, 7, 9, 11, 13 written above.
        QCOMPARE(loadSystemConfigFromFile(kFile).getRangeSettings(),
                 SystemConfig::defaultRangeSettings());
    }

    // Element order within the records comes from their getters (checked with the
    // records); here the nesting and the attributes.
    void instrumentAndAudioGroupLayout()
    {
        SystemConfig sys;
        InstrumentConfig meter(QStringLiteral("M"));
        meter.setAgConfig(AgConfig(QStringLiteral("A")));
        sys.addOrUpdateInstrument(meter);
        // false gives the full text; the final check shows that true leaves the SMTP section out.
        const QString text = systemConfigToXmlString(sys, false);
        // The instrument name goes into an attribute, IpAdr is the instrument's first element at
        // three blanks of indent, and the default port is 80.
        QVERIFY(text.contains(QStringLiteral(" <Instruments>\n  <Instrument Name=\"M\">\n"
                                             "   <IpAdr></IpAdr>\n   <Port>80</Port>\n")));
        QVERIFY(text.contains(QStringLiteral("   <TimeReference></TimeReference>\n   <AudioGroups>\n"
                                             "    <AudioGroup SourceName=\"A\">\n"
                                             "     <AudioMode></AudioMode>\n")));
        // The default loudness bounds of a fresh group are -18 and 10.5.
        QVERIFY(text.contains(QStringLiteral("     <LoudnessMinDb>-18</LoudnessMinDb>\n"
                                             "     <LoudnessMaxDb>10.5</LoudnessMaxDb>\n")));
        // Imported closes each audio group, and Instruments is the last section inside the root.
        QVERIFY(text.endsWith(QStringLiteral("     <Imported>0</Imported>\n    </AudioGroup>\n"
                                             "   </AudioGroups>\n  </Instrument>\n"
                                             " </Instruments>\n</SystemConfig>\n")));
        QVERIFY(!systemConfigToXmlString(sys, true).contains(QStringLiteral("SMTPConfig")));
    }

    void roundTripKeepsEveryField()
    {
        const SystemConfig written = fullConfig();
        // Saves a config in which every field is off its default and reads it back.
        QCOMPARE(saveSystemConfigToFile(written, kFile), 0);
        const SystemConfig read = loadSystemConfigFromFile(kFile);
        compareConfigs(read, written);
        // Written with six significant digits.
        QCOMPARE(read.getAgConfig(QStringLiteral("Meter 1 & <2>"), QStringLiteral("Ch 2"))
                     .getLoudnessMaxDb(),
                 0.123457);
        // After loading, the config serialises to exactly the written config's text; the value
        // rounded to six digits reproduces itself.
        QCOMPARE(systemConfigToXmlString(read, false), systemConfigToXmlString(written, false));
        // A load that finds nothing wrong leaves no .bad file beside the configuration.
        QVERIFY(!QFile::exists(configPath() + QStringLiteral(".bad")));

        // The database copy leaves the SMTP settings out and reads back through a device.
        QByteArray copy = systemConfigToXmlString(written, true).toUtf8();
        // A QBuffer over the bytes lets the loader read from a device instead of a named file. It
        // has to be opened for reading first.
        QBuffer buffer(&copy);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const SystemConfig fromCopy = loadSystemConfigFromInputDocument(&buffer);
        QCOMPARE(fromCopy.getInstruments().size(), 2);
        QCOMPARE(allFields(fromCopy.getAgConfig(QStringLiteral("Meter 1 & <2>"), fullAg().getName())),
                 allFields(fullAg()));
        // The SMTP section is not in this copy, so the host stays empty, while the report section
        // arrives with its blanks intact.
        QCOMPARE(fromCopy.getSMTPConfig().getHost(), QString());
        QCOMPARE(fromCopy.getReportConfig().getCompanyAddress2(), QStringLiteral("  padded  "));
        // The buttons that fullConfig set do not come back through this copy; it loads the default
        // buttons.
        QCOMPARE(fromCopy.getRangeSettings(), SystemConfig::defaultRangeSettings());
    }

    // Only the first seven buttons are read; each must be a zoom level.
    void rangeButtons_data()
    {
        // The columns are: the buttons passed to setRangeSettings, element edits written as
        // ButtonN=text, and the buttons expected after loading.
        QTest::addColumn<QList<int>>("written");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QList<int>>("read");
        const QList<int> seven{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("seven") << seven << QStringList() << seven;
        // Nine buttons written, and the first seven are kept in the order written.
        QTest::newRow("nine") << QList<int>{9, 8, 7, 6, 5, 4, 3, 2, 1} << QStringList()
                              << QList<int>{9, 8, 7, 6, 5, 4, 3};
        // Text that is not a number reads as 0, and its neighbours keep their values.
        QTest::newRow("not a number") << seven << QStringList{"Button2=x"}
                                      << QList<int>{1, 2, 0, 4, 5, 6, 7};
        // Values outside the range on either side, 16 above and -1 below, read as 0. 0 and 15 both
        // load unchanged.
        QTest::newRow("out of range") << seven << QStringList{"Button0=16", "Button6=-1"}
                                      << QList<int>{0, 2, 3, 4, 5, 6, 0};
        // Fewer than seven: the default buttons, not the file's few.
        const QList<int> defaults = SystemConfig::defaultRangeSettings();
        // An emptied element counts as missing, unlike text that is not a number. With fewer than
        // seven valid values left, the whole set falls back.
        QTest::newRow("one empty") << seven << QStringList{"Button3="} << defaults;
        QTest::newRow("four") << seven << QStringList{"Button4=", "Button5=", "Button6="}
                              << defaults;
        // Values are kept as stored, with no sorting and with the duplicate 2 kept.
        QTest::newRow("seven unsorted, as stored")
            << QList<int>{13, 0, 15, 2, 2, 7, 1} << QStringList()
            << QList<int>{13, 0, 15, 2, 2, 7, 1};
    }
    void rangeButtons()
    {
        QFETCH(QList<int>, written);
        QFETCH(QStringList, edits);
        SystemConfig sys;
        sys.setRangeSettings(written);
        // Serialises to text rather than saving, so the text can be edited before it reaches the
        // file.
        QByteArray xml = systemConfigToXmlString(sys, false).toUtf8();
        for (const QString &edit : edits)
            xml = editElement(xml, QStringLiteral("<RangeSettings>"), edit.section('=', 0, 0),
                              edit.section('=', 1));
        writeFile(configPath(), xml);
        // QTEST compares the loaded buttons with the row's read column.
        QTEST(loadSystemConfigFromFile(kFile).getRangeSettings(), "read");
    }

    // Damaged values load as the repaired ones; texts are read as the file gives them.
    void damagedValues_data()
    {
        QTest::addColumn<QStringList>("edits"); // "anchor|element|text"
        QTest::addColumn<QString>("record");    // system, instrument, ag, smtp
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("repaired"); // by the validators: logged, told, file kept
        // Turns the plain literals into QStrings so each row fits on one line.
        auto row = [](const char *name, QStringList edits, const char *record, const char *field,
                      const char *expected, bool repaired) {
            QTest::newRow(name) << edits << QString::fromLatin1(record)
                                << QString::fromLatin1(field) << QString::fromLatin1(expected)
                                << repaired;
        };
        // An empty anchor searches from the start of the document. Text that is not a number
        // becomes 3000, different from the 2000 written, and is reported as a repair.
        row("int not a number", {"|AcquisitionTimeout|abc"}, "system", "AcquisitionTimeout", "3000", true);
        row("backup exponent", {"|BackupCheckTimeout|1e3"}, "system", "BackupCheckTimeout", "500000", true);
        // An empty element keeps the default and is not reported, while text that is not a number
        // is repaired.
        row("buffer empty keeps default", {"|PlotLiveModeBuffer|"}, "system", "PlotLiveModeBuffer", "2000", false);
        row("request timeout low", {"|NetworkRequestTimeout|9999"}, "system", "NetworkRequestTimeout", "30000", true);
        // Only lowercase true reads as 1. TRUE and 2 both read as 0, and none of these counts as a
        // repair.
        row("bool true", {"|StartWithOS|true"}, "system", "StartWithOS", "1", false);
        row("bool TRUE", {"|AutoStartLogging|TRUE"}, "system", "AutoStartLogging", "0", false);
        row("bool digit 2", {"|AutoStartLogging|2"}, "system", "AutoStartLogging", "0", false);
        row("bool empty keeps default", {"|AutoStartLogging|"}, "system", "AutoStartLogging", "1", false);
        // The anchor <AudioGroup skips past the system section, so the edit reaches the group's
        // own element.
        row("threshold not a number", {"<AudioGroup|TPUpperThreshold|x"}, "ag", "TPUpperThreshold", "-3", true);
        // nan and inf are rejected like text that is not a number, and each field gets its own
        // replacement value.
        row("threshold nan", {"<AudioGroup|IUpperThreshold|nan"}, "ag", "IUpperThreshold", "1", true);
        row("threshold inf", {"<AudioGroup|SUpperThreshold|inf"}, "ag", "SUpperThreshold", "3", true);
        row("count not a number", {"<AudioGroup|SCountSecondaryThreshold|abc"}, "ag", "SCountSecondaryThreshold", "1", true);
        row("unit text kept", {"<AudioGroup|LoudnessUnit|LKFS"}, "ag", "LoudnessUnit", "LKFS", false);
        // LoudnessMinDb is not validated: junk reads as -32767 with no report.
        row("min db junk unchecked", {"<AudioGroup|LoudnessMinDb|x"}, "ag", "LoudnessMinDb", "-32767", false);
        // An instrument address or port is refused rather than repaired. The loaded value differs,
        // repaired is false, and the refusal is checked separately in damagedValues.
        row("instrument port", {"<Instrument|Port|99999"}, "instrument", "Port", "80", false);
        row("instrument port 0", {"<Instrument|Port|0"}, "instrument", "Port", "80", false);
        row("instrument ip with port", {"<Instrument|IpAdr|http://10.0.0.1:8080"}, "instrument", "IpAdr", "http://localhost", false);
        row("smtp port, alerts on", {"<SMTPConfig|Port|abc"}, "smtp", "Port", "465", true);
        // The second edit turns alerts off. The SMTP port is then not validated, and the junk
        // reads as -32767 with no report.
        row("smtp port, alerts off", {"<SMTPConfig|Port|abc", "|AlertsEnabled|0"}, "smtp", "Port", "-32767", false);
        row("connection word kept", {"<SMTPConfig|ConnectionType|ssl"}, "smtp", "ConnectionType", "ssl", false);
    }
    void damagedValues()
    {
        QFETCH(QStringList, edits);
        QFETCH(QString, record);
        QFETCH(QString, field);
        // With alerts on, the SMTP checks apply. Instrument M with a valid address and group A
        // gives the instrument and ag rows an element to edit.
        SystemConfig sys = alertingSystem();
        InstrumentConfig meter(QStringLiteral("M"));
        meter.setIpAdr(QStringLiteral("10.0.0.1"));
        meter.setAgConfig(AgConfig(QStringLiteral("A")));
        sys.addOrUpdateInstrument(meter);
        QByteArray xml = systemConfigToXmlString(sys, false).toUtf8();
        for (const QString &edit : edits) {
            const QStringList p = edit.split(QLatin1Char('|'));
            // Edits apply in order to the same text. An empty result means the anchor or the
            // element was not found, and the failure message names the edit.
            xml = editElement(xml, p.at(0), p.at(1), p.at(2));
            QVERIFY2(!xml.isEmpty(), qPrintable(edit));
        }
        writeFile(configPath(), xml);
        // The log length before loading, so that only the lines this load writes are counted
        // below.
        const int logged = KivTest::captureLog()->lines().size();
        ConfigLoadNotes notes;
        const SystemConfig read = loadSystemConfigFromFile(kFile, &notes);
        // The record column chooses which object fieldText reads the field from.
        QString actual;
        if (record == QLatin1String("system"))
            actual = fieldText(read, field);
        else if (record == QLatin1String("instrument"))
            actual = fieldText(read.getInstrument(QStringLiteral("M")), field);
        else if (record == QLatin1String("ag"))
            actual = fieldText(read.getAgConfig(QStringLiteral("M"), QStringLiteral("A")), field);
        else
            actual = fieldText(read.getSMTPConfig(), field);
        QTEST(actual, "expected");
        // A refused address or port is named with its value; the instrument does not log, and
        // any later save keeps the value found rather than the stand-in. The box says so, not
        // that the value was changed, and where a valid one is saved.
        if (record == QLatin1String("instrument")) {
            // The refusal text starts with the field name, for example Port.
            QVERIFY(read.getInstrument(QStringLiteral("M")).getRefusedAtLoad().startsWith(field));
            // The third part of anchor|element|text is the text written, for example 99999 for the
            // port row.
            const QString found = edits.first().section(QLatin1Char('|'), 2);
            // Serialising the loaded config writes the refused text back, so <Port>99999</Port>
            // appears although the loaded port is 80.
            QVERIFY(systemConfigToXmlString(read, false).contains(
                QStringLiteral("<%1>%2</%1>").arg(field, found)));
            // The word used in the message box follows the field: port for Port, address for
            // IpAdr.
            const QString what =
                field == QLatin1String("Port") ? QStringLiteral("port") : QStringLiteral("address");
            const QString box = notes.alertText();
            QVERIFY2(
                box.startsWith(
                    QStringLiteral("Instrument \"M\": %1 \"%2\" refused").arg(field, found)) &&
                    box.contains(QStringLiteral("kept in _config.xml as found.\nThe meter does "
                                                "not log until a valid %1 is saved there: "
                                                "close KIV, correct <%2> in %3 and "
                                                "start KIV again.")
                                     .arg(what, field, QDir::toNativeSeparators(configPath()))) &&
                    !box.contains(QStringLiteral("changed")),
                qPrintable(box));
        }
        // The plain .bad name is not used in either case. Kept copies carry an extra part before
        // .bad, as the pattern _config.xml.*.bad below matches.
        QVERIFY(!QFile::exists(configPath() + QStringLiteral(".bad")));

        QFETCH(bool, repaired);
        // The expected repair note. For the first row it is: AcquisitionTimeout "abc" changed to
        // "3000".
        const QString repair = QStringLiteral("%1 \"%2\" changed to \"%3\"")
                                   .arg(field, edits.first().section(QLatin1Char('|'), 2), actual);
        const QStringList newLines = KivTest::captureLog()->lines().mid(logged);
        if (repaired) {
            // Exactly one change note and exactly one "repaired: " log line carry this repair.
            QCOMPARE(notes.changes.filter(repair).size(), 1);
            QCOMPARE(newLines.filter(QStringLiteral("repaired: ")).filter(repair).size(), 1);
            QVERIFY2(notes.alertText().contains(repair), qPrintable(notes.alertText()));
            // The kept copy holds the damaged bytes exactly as they were written, before any
            // repair.
            QCOMPARE(readFile(notes.keptCopy), xml);
            // The next start finds the same file (a refused value stays in it): no second
            // copy, the same one named.
            const QStringList copies = QDir(getDataFolderPath()).entryList({kFile + ".*.bad"});
            ConfigLoadNotes again;
            // A second load of the same damaged file names the same copy and the same changes, and
            // makes no new copy.
            loadSystemConfigFromFile(kFile, &again);
            QCOMPARE(again.keptCopy, notes.keptCopy);
            QCOMPARE(again.changes, notes.changes);
            QCOMPARE(QDir(getDataFolderPath()).entryList({kFile + ".*.bad"}), copies);
        } else {
            // With no repair there are no change notes and no copy.
            QCOMPARE(notes.changes, QStringList());
            QVERIFY(notes.keptCopy.isEmpty());
        }
    }

    void firstDuplicateWins()
    {
        // A compact document with no indentation: duplicated elements, an unknown element, and an
        // element with a namespace prefix.
        const QByteArray xml =
            "<?xml version='1.0' encoding='UTF-8'?><SystemConfig>"
            "<AcquisitionTimeout>3500</AcquisitionTimeout>"
            "<AcquisitionTimeout>2500</AcquisitionTimeout>"
            "<Unknown>1</Unknown>"
            "<AlertContactsConfig>"
            "<AlertContactConfig Name=\"Ann\"><Email>first@x.com</Email></AlertContactConfig>"
            "<AlertContactConfig Name=\"Ann\"><Email>second@x.com</Email></AlertContactConfig>"
            "</AlertContactsConfig>"
            "<Instruments>"
            "<Instrument Name=\"M\"><IpAdr>first</IpAdr><AudioGroups>"
            "<AudioGroup SourceName=\"A\"><TPUpperThreshold>-1</TPUpperThreshold></AudioGroup>"
            "<AudioGroup SourceName=\"A\"><TPUpperThreshold>-2</TPUpperThreshold></AudioGroup>"
            "<AudioGroup SourceName=\"B\"><x:Domain xmlns:x=\"urn:x\">prefixed</x:Domain></AudioGroup>"
            "</AudioGroups></Instrument>"
            "<Instrument Name=\"M\"><IpAdr>second</IpAdr><AudioGroups>"
            "<AudioGroup SourceName=\"C\"/></AudioGroups></Instrument>"
            "</Instruments></SystemConfig>";
        writeFile(configPath(), xml);
        const SystemConfig read = loadSystemConfigFromFile(kFile);
        // The first of two AcquisitionTimeout elements wins, and the unknown element is skipped.
        QCOMPARE(read.getAcquisitionTimeout(), 3500);
        QCOMPARE(read.getAlertContacts().size(), 1);
        QCOMPARE(read.getAlertContacts().first().getEmail(), QStringLiteral("first@x.com"));
        // The second instrument M is dropped whole, its group C included, rather than merged with
        // the first.
        QCOMPARE(read.getInstruments().size(), 1);
        const InstrumentConfig m = read.getInstrument(QStringLiteral("M"));
        QCOMPARE(m.getIpAdr(), QStringLiteral("first"));
        // A appears twice and B once, which gives two groups; the first A's threshold -1 is kept.
        QCOMPARE(m.getAgConfigCount(), 2);
        QCOMPARE(m.getAgConfig(QStringLiteral("A")).getTPUpperThreshold(), -1.0);
        // An element with a namespace prefix is still matched by its local name.
        QCOMPARE(m.getAgConfig(QStringLiteral("B")).getDomain(), QStringLiteral("prefixed"));
        // A missing SMTP section leaves the defaults.
        QCOMPARE(read.getSMTPConfig().getConnectionType(), QStringLiteral("SSL"));
        // With no SMTP section, the default SSL connection and port 465 apply.
        QCOMPARE(read.getSMTPConfig().getPort(), 465);
    }

    // Audiogroups whose names give one database file: a file from before that was checked,
    // or edited by hand, loads the first of them only, so that no two controllers write
    // into one file; the log names both.
    void sharedDatabaseFileLoadsOnce_data()
    {
        // Each entry is instrument|source; loaded lists the pairs expected after loading, in
        // order.
        QTest::addColumn<QStringList>("groups"); // "instrument|source"
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("line");
        // Main L and MainL give one database file, since the blank does not appear in
        // I__StudioA__MainL_kivDb.db.
        QTest::newRow("blank in a source name")
            << QStringList{"Studio|Main L", "Studio|MainL", "Studio|Other"}
            << QStringList{"Studio|Main L", "Studio|Other"}
            << "Audiogroup \"MainL\" of instrument \"Studio\" left out of the configuration: its "
               "database file I__StudioA__MainL_kivDb.db is that of audiogroup \"Main L\" of "
               "instrument \"Studio\"";
        // The same clash, caused here by the blank in the instrument name; the file's name holds
        // StudioAA for both.
        QTest::newRow("blank in an instrument name")
            << QStringList{"Studio A|P1", "StudioA|P1", "StudioA|P2"}
            << QStringList{"Studio A|P1", "StudioA|P2"}
            << "Audiogroup \"P1\" of instrument \"StudioA\" left out of the configuration: its "
               "database file I__StudioAA__P1_kivDb.db is that of audiogroup \"P1\" of "
               "instrument \"Studio A\"";
        // A/B, A_B and a_b all map to the same file, so only the first loads and two log lines are
        // written.
        QTest::newRow("slash and underscore, letter case")
            << QStringList{"M|A/B", "M|A_B", "M|a_b"} << QStringList{"M|A/B"}
            << "Audiogroup \"a_b\" of instrument \"M\" left out of the configuration: its "
               "database file I__MA__a_b_kivDb.db is that of audiogroup \"A/B\" of instrument "
               "\"M\"";
        // An empty expected line is contained in any log, so for this row only the count check
        // applies.
        QTest::newRow("no shared file") << QStringList{"M|A", "M|B", "N|A"}
                                        << QStringList{"M|A", "M|B", "N|A"} << QString();
        // I__MA__<source>_kivDb.db: 205 bytes leave room for the longest name the store makes
        // from it, a program's backup with its journal.
        const QString fits(189, QLatin1Char('a'));
        const QString over(190, QLatin1Char('b'));
        QTest::newRow("file name at the bound")
            << QStringList{"M|" + fits} << QStringList{"M|" + fits} << QString();
        QTest::newRow("file name a byte longer")
            << QStringList{"M|" + fits, "M|" + over} << QStringList{"M|" + fits}
            << "Audiogroup \"" + over +
                   "\" of instrument \"M\" left out of the configuration: its name is too long "
                   "for a file name (its database file's name would have 206 bytes, at most 205)";
    }

    void sharedDatabaseFileLoadsOnce()
    {
        QFETCH(QStringList, groups);
        QFETCH(QStringList, loaded);
        QFETCH(QString, line);
        SystemConfig config;
        for (const QString &pair : groups) {
            const QString instrumentName = pair.section(QLatin1Char('|'), 0, 0);
            // For a name not yet in the config, the instrument returned here has its name set on
            // the next line. Pairs that share an instrument add to the same instrument.
            InstrumentConfig instrument = config.getInstrument(instrumentName);
            instrument.setName(instrumentName);
            AgConfig group;
            group.setName(pair.section(QLatin1Char('|'), 1));
            instrument.setAgConfig(group);
            config.addOrUpdateInstrument(instrument);
        }
        // The save succeeds although names clash; groups are left out only on load.
        QCOMPARE(saveSystemConfigToFile(config, kFile), 0);
        const int logged = KivTest::captureLog()->lines().size();
        const SystemConfig read = loadSystemConfigFromFile(kFile);
        QStringList pairs;
        for (const InstrumentConfig &instrument : read.getInstruments()) {
            for (const AgConfig &group : instrument.getAgConfigs())
                pairs << instrument.getName() + QLatin1Char('|') + group.getName();
        }
        QCOMPARE(pairs, loaded);
        const QString log = KivTest::captureLog()->lines().mid(logged).join(QString());
        // Each group left out writes one such line. The rows drop one, one, two, none, none and
        // one.
        QCOMPARE(log.count(QStringLiteral(" left out of the configuration")),
                 groups.size() - loaded.size());
        QVERIFY2(log.contains(line), qPrintable(log));
    }

    // A first start is silent; a folder whose file is gone but whose audiogroup databases are
    // there says so, and the databases stay as they are.
    void missingFileGivesDefaults()
    {
        ConfigLoadNotes notes;
        // No file exists yet, because init emptied the folder.
        const SystemConfig read = loadSystemConfigFromFile(kFile, &notes);
        QCOMPARE(systemConfigToXmlString(read, false), systemConfigToXmlString(SystemConfig(), false));
        // Loading does not create the file, not even with the defaults.
        QVERIFY(!QFile::exists(configPath()));
        QVERIFY(!QFile::exists(configPath() + QStringLiteral(".bad")));
        // A first start gives no notes at all.
        QVERIFY(notes.isEmpty());

        // Database names for two groups of M. notes.db is an unrelated file and must not be
        // reported.
        const QStringList databases{agDbFileName(QStringLiteral("M"), QStringLiteral("P 1")),
                                    agDbFileName(QStringLiteral("M"), QStringLiteral("P 2"))};
        for (const QString &name : databases + QStringList{QStringLiteral("notes.db")})
            writeFile(getDataFolderFilePath(name), "samples of " + name.toUtf8());
        const int logged = KivTest::captureLog()->lines().size();
        // The file is still absent. The load now reports exactly the two group databases, in that
        // order, and not notes.db.
        const SystemConfig again = loadSystemConfigFromFile(kFile, &notes);
        QCOMPARE(again.getInstruments().size(), 0);
        QCOMPARE(notes.databasesWithoutFile, databases);
        QVERIFY(!notes.isEmpty());
        const QString text = notes.alertText();
        for (const QString &name : databases)
            QVERIFY2(text.contains(name), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("add the meters again with ADD")), qPrintable(text));
        const QString told = KivTest::captureLog()->lines().mid(logged).join(QString());
        // The E: prefix the test expects marks the line as an error, and the line names the last
        // database.
        QVERIFY2(told.startsWith(QStringLiteral("E:")) && told.contains(databases.last()),
                 qPrintable(told));
        // The databases keep their contents unchanged.
        for (const QString &name : databases)
            QCOMPARE(readFile(getDataFolderFilePath(name)), "samples of " + name.toUtf8());
        QVERIFY(!QFile::exists(configPath()));
    }

    // A file that cannot be a configuration is kept aside before anything can overwrite
    // it, and the log says why. Shapes that would hold the parser for minutes are refused
    // before it sees them.
    void unreadableFileIsKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // fullConfig as text; the truncated row keeps its first half.
        const QByteArray full = systemConfigToXmlString(fullConfig(), false).toUtf8();
        const QByteArray head = "<?xml version='1.0' encoding='UTF-8'?><SystemConfig>";
        QTest::newRow("truncated") << full.left(full.size() / 2) << "not well-formed";
        QTest::newRow("junk") << QByteArray("\x01\x02junk\xff\xfe not xml at all")
                              << "not well-formed";
        QTest::newRow("invalid UTF-8")
            << head + "<ConfigVersion>a\xff\xfe</ConfigVersion></SystemConfig>"
            << "not well-formed";
        QTest::newRow("empty") << QByteArray() << "empty";
        // The reason quotes the foreign root's name.
        QTest::newRow("foreign root")
            << QByteArray("<?xml version='1.0'?>"
                          "<Other><AcquisitionTimeout>3000</AcquisitionTimeout></Other>")
            << "\"Other\"";
        // A DOCTYPE with an internal entity is refused and the reason names the document type, so
        // the entity is never expanded.
        QTest::newRow("entities")
            << QByteArray(
                   "<?xml version='1.0'?><!DOCTYPE SystemConfig [<!ENTITY t '3500'>]>"
                   "<SystemConfig><AcquisitionTimeout>&t;</AcquisitionTimeout></SystemConfig>")
            << "document type";
        QTest::newRow("NUL byte") << head + QByteArray(2, '\0') + "</SystemConfig>"
                                  << "NUL";
        // 4 MiB of blanks after the head go beyond the size the loader reads;
        // saveFailureKeepsOldFile refuses a 4 MiB company name on save as well.
        QTest::newRow("too large") << head + QByteArray(4 * 1024 * 1024, ' ') + "</SystemConfig>"
                                   << "larger than";
        QByteArray nested = head;
        // 100000 nested elements, each declaring its own namespace prefix.
        for (int i = 0; i < 100000; ++i)
            nested += "<a xmlns:p" + QByteArray::number(i) + "='u'>";
        for (int i = 0; i < 100000; ++i)
            nested += "</a>";
        QTest::newRow("deep namespaces") << nested + "</SystemConfig>"
                                         << "nest deeper";
        QByteArray attributes = head + "<Instruments><Instrument Name='M' ";
        // 100000 attributes on a single element.
        for (int i = 0; i < 100000; ++i)
            attributes += "a" + QByteArray::number(i) + "='1' ";
        QTest::newRow("attribute flood") << attributes + "/></Instruments></SystemConfig>"
                                         << "attributes";
    }
    void unreadableFileIsKept()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        // An older file under the plain .bad name must survive, because kept copies get names of
        // their own.
        writeFile(configPath() + QStringLiteral(".bad"), "older bad file");
        // Two starts with a damaged file, within one second or not: two copies of their own.
        QStringList kept;
        for (int start = 0; start < 2; ++start) {
            // Written again on each pass, because after the first load the file is no longer at
            // its path.
            writeFile(configPath(), content);
            const int logged = KivTest::captureLog()->lines().size();
            ConfigLoadNotes notes;
            const SystemConfig read = loadSystemConfigFromFile(kFile, &notes);
            // The load gives the default config in place of the unreadable one.
            QCOMPARE(systemConfigToXmlString(read, false),
                     systemConfigToXmlString(SystemConfig(), false));
            QVERIFY(!QFile::exists(configPath()));
            QVERIFY(notes.unreadable.contains(reason));
            // Each pass must name a new copy; the loop runs without waiting, so the names must
            // differ even within one second.
            QVERIFY(!kept.contains(notes.keptCopy));
            kept << notes.keptCopy;
            QCOMPARE(readFile(notes.keptCopy), content);
            QVERIFY(notes.alertText().contains(QStringLiteral("could not be read")));
            // The first line this load logs names the reason and the copy.
            const QString line = KivTest::captureLog()->lines().value(logged);
            QVERIFY2(line.contains(QStringLiteral("cannot be read (")) && line.contains(reason) &&
                         line.contains(notes.keptCopy),
                     qPrintable(line));
        }
        QCOMPARE(readFile(configPath() + QStringLiteral(".bad")), QByteArray("older bad file"));
        QCOMPARE(QDir(getDataFolderPath())
                     .entryList({kFile + QStringLiteral(".*.bad")}, QDir::Files)
                     .size(),
                 2);
    }

    // Reading costs time in proportion to the file, however many records it holds: eight
    // times the records take about eight times as long, not sixty-four.
    void manyRecordsLoadInLinearTime()
    {
        // Builds count instruments and count contacts, saves them, and returns the best load time.
        // It returns -1 when the save fails or the loaded counts differ.
        auto loadMs = [](int count) -> qint64 {
            SystemConfig sys = alertingSystem();
            QList<InstrumentConfig> instruments;
            QList<AlertContactConfig> contacts;
            for (int i = 0; i < count; ++i) {
                InstrumentConfig meter(QStringLiteral("M%1").arg(i));
                // Addresses stay distinct up to 2000 instruments: 1999 gives 10.0.9.199.
                meter.setIpAdr(QStringLiteral("10.0.%1.%2").arg(i / 200).arg(i % 200));
                // Every thousandth instrument gets groups A and B: 250 instruments give 2 groups,
                // and 2000 give 4, matching 2 * ((count + 999) / 1000).
                if (i % 1000 == 0)
                    meter.setAgConfigs(
                        {AgConfig(QStringLiteral("A")), AgConfig(QStringLiteral("B"))});
                instruments.append(meter);
                AlertContactConfig contact;
                contact.setName(QStringLiteral("C%1").arg(i));
                contact.setEmail(QStringLiteral("c%1@example.org").arg(i));
                contacts.append(contact);
            }
            sys.setInstruments(instruments);
            sys.setAlertContacts(contacts);
            if (saveSystemConfigToFile(sys, kFile) != 0)
                return -1;
            // The thread's CPU time, best of three runs: a busy machine must not make a
            // linear load look quadratic.
            qint64 best = -1;
            for (int run = 0; run < 3; ++run) {
                const qint64 start = threadCpuMs();
                const SystemConfig read = loadSystemConfigFromFile(kFile);
                const qint64 elapsed = threadCpuMs() - start;
                // Any mismatch returns -1, so a load that drops records cannot pass as fast.
                if (read.getInstruments().size() != count ||
                    read.getAgConfigCount() != 2 * ((count + 999) / 1000) ||
                    read.getAlertContacts().size() != count ||
                    read.getAlertContacts().last().getEmail() != contacts.last().getEmail())
                    return -1;
                best = best < 0 ? elapsed : qMin(best, elapsed);
            }
            return best;
        };
        const qint64 small = loadMs(250);
        const qint64 large = loadMs(2000);
        QVERIFY(small >= 0 && large >= 0);
        // Eight times the records may take up to 24 times as long, well under the 64 that
        // quadratic growth would give. Times under 10 ms count as 10, so with 5 ms for the small
        // file the large one may take up to 239 ms.
        QVERIFY2(large < 24 * qMax<qint64>(small, 10),
                 qPrintable(QStringLiteral("%1 ms, then %2 ms").arg(small).arg(large)));
    }

    void saveFailureKeepsOldFile()
    {
        const QString absent = QStringLiteral("absent.xml");
        // The baseline file that every failing save below must leave as it is.
        QCOMPARE(saveSystemConfigToFile(fullConfig(), kFile), 0);
        const QByteArray before = readFile(configPath());
        // A folder where the file should be: nothing can be written.
        QVERIFY(QDir(getDataFolderPath()).mkpath(QStringLiteral("sub/_config.xml")));
        // The save returns -1 and leaves the directory in place.
        QCOMPARE(saveSystemConfigToFile(SystemConfig(), QStringLiteral("sub/_config.xml")), -1);
        QVERIFY(QFileInfo(getDataFolderFilePath(QStringLiteral("sub/_config.xml"))).isDir());
        // No data folder at all.
        QCOMPARE(saveSystemConfigToFile(SystemConfig(), QStringLiteral("missing/_config.xml")), -1);
        // More than the loader reads.
        SystemConfig huge;
        ReportConfig report;
        report.setCompanyName(QString(4 * 1024 * 1024, QLatin1Char('x')));
        huge.setReportConfig(report);
        // A file the loader would refuse as too large is not written, and the earlier file stays
        // byte for byte.
        QCOMPARE(saveSystemConfigToFile(huge, kFile), -1);
        QCOMPARE(readFile(configPath()), before);
        // A full disk: no file may grow beyond 512 bytes. The whole text fits in Qt's buffer,
        // so the write fails only where that is flushed.
        const int logged = KivTest::captureLog()->lines().size();
        QString problem;
        int onFullDisk = 0;
        int absentOnFullDisk = 0;
        // Both saves run under a 512-byte limit per file.
        KivTest::withFileSizeLimit(512, [&] {
            onFullDisk = saveSystemConfigToFile(SystemConfig(), kFile, &problem);
            // absent.xml does not exist yet, so this save also tries to write and fails the same
            // way.
            absentOnFullDisk = saveSystemConfigToFileIfAbsent(SystemConfig(), absent);
        });
        QCOMPARE(onFullDisk, -1);
        QCOMPARE(absentOnFullDisk, -1);
        QCOMPARE(readFile(configPath()), before);
        // problem receives the error text from the system; the log line adds the path to it.
        QCOMPARE(problem, QStringLiteral("File too large"));
        const QString told = KivTest::captureLog()->lines().mid(logged).join(QString());
        QVERIFY2(
            told.startsWith(QStringLiteral("E:")) &&
                told.contains(QStringLiteral("Cannot write %1: File too large").arg(configPath())),
            qPrintable(told));
        // An overwrite leaves no temporary file behind.
        QCOMPARE(saveSystemConfigToFile(SystemConfig(), kFile), 0);
        QCOMPARE(QDir(getDataFolderPath()).entryList(QDir::Files), QStringList{kFile});
        // Written back only where no file is: one made meanwhile is kept as it is.
        const QByteArray made = readFile(configPath());
        // Returns 1 when the file already exists, and leaves it untouched.
        QCOMPARE(saveSystemConfigToFileIfAbsent(fullConfig(), kFile), 1);
        QCOMPARE(readFile(configPath()), made);
        // Returns 0 when it writes. The content equals the baseline because fullConfig is saved
        // again.
        QCOMPARE(saveSystemConfigToFileIfAbsent(fullConfig(), absent), 0);
        QCOMPARE(readFile(getDataFolderFilePath(absent)), before);
        QCOMPARE(QDir(getDataFolderPath()).entryList(QDir::Files), (QStringList{kFile, absent}));
    }

    // A save that would write what the file holds writes nothing: a meter that reports its
    // unchanged configuration again and again must not have the file made anew each time.
    // Counted by a second name for the file: a file written anew no longer has it.
    void savesOnlyWhatChanges()
    {
        const QString seen = configPath() + QStringLiteral(".seen");
        int writes = 0;
        // Hard-links the current file under a second name, saves, and compares inode numbers. A
        // rewrite gives the path a new inode while .seen keeps the old one, so the same inode
        // means nothing was written.
        const auto save = [&](const SystemConfig &config) {
            QFile::remove(seen);
            QVERIFY(::link(QFile::encodeName(configPath()).constData(),
                           QFile::encodeName(seen).constData()) == 0);
            QCOMPARE(saveSystemConfigToFile(config, kFile), 0);
            struct stat now = {}, before = {};
            QVERIFY(::stat(QFile::encodeName(configPath()).constData(), &now) == 0);
            QVERIFY(::stat(QFile::encodeName(seen).constData(), &before) == 0);
            writes += now.st_ino != before.st_ino;
        };
        const SystemConfig config = fullConfig();
        // The first save creates the file, so the link below has a file to point to.
        QCOMPARE(saveSystemConfigToFile(config, kFile), 0);
        save(config);
        save(config);
        QCOMPARE(writes, 0);
        // What the file holds decides, not what was saved last: changed by hand, or readable
        // by others (it holds passwords), it is written again.
        QFile file(configPath());
        // An appended blank makes the content differ from what the save would write.
        QVERIFY(file.open(QIODevice::Append) && file.write(" ") == 1);
        file.close();
        save(config);
        QCOMPARE(writes, 1);
        // ReadOther alone, with unchanged text, is enough to make the save write again; the
        // rewritten file lacks ReadOther.
        QVERIFY(QFile::setPermissions(configPath(),
                                      QFile::permissions(configPath()) | QFileDevice::ReadOther));
        save(config);
        QCOMPARE(writes, 2);
        QVERIFY(!(QFile::permissions(configPath()) & QFileDevice::ReadOther));
        SystemConfig changed = config;
        changed.setAcquisitionTimeout(config.getAcquisitionTimeout() + 1);
        // Only the first of two saves of the changed config writes; the second finds the same
        // text.
        save(changed);
        save(changed);
        QCOMPARE(writes, 3);
        QCOMPARE(readFile(configPath()), systemConfigToXmlString(changed, false).toUtf8());

        // A folder whose sync fails (some network shares): the save that wrote says so, once;
        // each later save, also one of the same text, syncs the folder again until that works,
        // and only then leaves it alone.
        static std::atomic<int> syncs{0};
        static std::atomic<bool> syncFails{true};
        // A replacement folder sync that counts its calls and fails with EIO while syncFails is
        // set.
        setFolderSyncCall([](int fd) {
            ++syncs;
            if (!syncFails)
                return ::fsync(fd);
            errno = EIO;
            return -1;
        });
        // Restores the default sync when the slot ends, even after a failed check.
        auto restoreSync = qScopeGuard([] { setFolderSyncCall(nullptr); });
        KivTest::CapturedLog *log = KivTest::captureLog();
        // Repeats of a line are folded until flushed.
        ORQ::gLogger.load()->flushRepeats();
        const int logged = log->lines().size();
        // The file holds the changed config, so the first save writes (four writes in all). The
        // next two save the same text and still sync again: 3 syncs, one log line.
        save(config);
        save(config);
        save(config);
        ORQ::gLogger.load()->flushRepeats();
        QCOMPARE(writes, 4);
        QCOMPARE(syncs.load(), 3);
        const QStringList told = log->lines().mid(logged);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(
                     QStringLiteral("%1 is written, but its folder could not be synced")
                         .arg(configPath())),
                 qPrintable(told.first()));
        syncFails = false;
        // With sync working, the first save syncs a fourth time and logs that the folder is
        // synced. The second does neither, so the log grows by two lines in all.
        save(config);
        save(config);
        QCOMPARE(writes, 4);
        QCOMPARE(syncs.load(), 4);
        QCOMPARE(log->lines().size(), logged + 2);
        QVERIFY2(log->lines().last().contains(
                     QStringLiteral("%1 is synced with its folder now").arg(configPath())),
                 qPrintable(log->lines().last()));
        QFile::remove(seen);
    }

    // Each load builds its own queries: loads on several threads at once agree.
    void concurrentLoads()
    {
        const SystemConfig written = fullConfig();
        QCOMPARE(saveSystemConfigToFile(written, kFile), 0);
        const QString expected = systemConfigToXmlString(written, false);
        // One slot per thread, and each thread writes only its own.
        QVector<QString> seen(4);
        QVector<QThread *> threads;
        for (int t = 0; t < seen.size(); ++t) {
            threads << QThread::create([&seen, t] {
                // The first result is stored. A later one that differs replaces it with "differs",
                // which can never equal the expected text.
                for (int i = 0; i < 5; ++i) {
                    const QString text = systemConfigToXmlString(loadSystemConfigFromFile(kFile), false);
                    if (i == 0 || text != seen[t])
                        seen[t] = i == 0 ? text : QStringLiteral("differs");
                }
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            // A thread that has not finished after 30 s fails the test; each thread is deleted
            // only after its wait returns.
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        for (const QString &text : seen)
            QCOMPARE(text, expected);
    }

    // Characters XML cannot carry are dropped from text fields; the file still reads.
    void nonXmlCharactersAreDropped()
    {
        SystemConfig sys;
        ReportConfig report;
        // U+0001 and U+FFFF are not allowed in XML 1.0 and are dropped, leaving BadName.
        report.setCompanyName(QStringLiteral("Bad") + QChar(0x1) + QStringLiteral("Name") + QChar(0xFFFF));
        sys.setReportConfig(report);
        InstrumentConfig meter(QStringLiteral("M"));
        meter.setIpAdr(QStringLiteral("10.0.0.1"));
        // The escape character is dropped and the rest of the text, [0m, stays.
        meter.setPresetName(QStringLiteral("P") + QChar(0x1B) + QStringLiteral("[0m"));
        sys.addOrUpdateInstrument(meter);
        QCOMPARE(saveSystemConfigToFile(sys, kFile), 0);
        const SystemConfig read = loadSystemConfigFromFile(kFile);
        QCOMPARE(read.getReportConfig().getCompanyName(), QStringLiteral("BadName"));
        QCOMPARE(read.getInstrument(QStringLiteral("M")).getPresetName(), QStringLiteral("P[0m"));
        QVERIFY(!QFile::exists(configPath() + QStringLiteral(".bad")));
    }
};

KIV_TEST_MAIN(TestConfigFile, QCoreApplication)
#include "tst_configfile.moc"
