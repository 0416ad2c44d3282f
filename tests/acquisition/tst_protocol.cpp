/*
 * Qt Test cases for the meter protocol, checking requests as exact text and replies as parsed
 * values. Each request type is built, serialized with toXml and compared character for character,
 * and its UTF-8 body from toBody must match that text. Each reply reader (login, configuration,
 * data) is fed documents built by the helpers below, and the test checks its validity verdict and
 * every field it read, including what stays after a reply is refused. Several tests read the
 * shared log through KivTest::readLog and count lines before and after, so the counts depend only
 * on the growth of the log. BothReader shows that the configuration and data readers can share one
 * AResponse base within a single parse.
 */
#include <AcquisitionRequest.h>
#include <AcquisitionResponse.h>
#include <DataReplyReader.h>
#include <GetConfigRequest.h>
#include <GetConfigResponse.h>
#include <KivTest.h>
#include <LoginRequest.h>
#include <LoginResponse.h>
#include <ORQLogging.h>
#include <ReplyText.h>

#include "core/XMLTag.h"
#include "data/AgData.h"
#include "data/AgDataVector.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>
#include <memory>

namespace {

// Prepends the library's XML declaration to body text that has none. A body that already starts
// with its own declaration must not go through this, as secondDeclarationIsFatal shows.
QString declared(const QString &body) { return QLatin1String(kXmlDeclaration) + body; }

// What a reader made of a reply: the names it read, or "refused" with a reason.
QString outcome(bool read, const QString &error, const QStringList &names)
{
    // A reader that says it read the reply yet set an error, or refused it without one, is
    // reported with both values, so the comparison fails and shows the mismatch instead of hiding
    // it.
    if (read != error.isEmpty())
        return QStringLiteral("read %1 with the error \"%2\"").arg(read).arg(error);
    // The names are joined with '|', so keys {"A", "B"} become "A|B". That lets one string per
    // reader carry the whole result into a single QCOMPARE.
    return read ? names.join(QLatin1Char('|')) : QStringLiteral("refused");
}

// A reply with the usual header around the given content.
QString reply(const QString &content, const QString &code = QStringLiteral("0"),
              const QString &confid = QStringLiteral("cfg-7"))
{
    // Every reply gets version 0.1, reqid 12 and status text OK. Passing "" as confid leaves an
    // empty confid element, which the validity tests rely on.
    return QStringLiteral("<response><version>0.1</version><reqid>12</reqid>"
                          "<status><code>%1</code><text>OK</text></status>"
                          "<confid>%2</confid>%3</response>")
        .arg(code, confid, content);
}

// Six DataSource entries cover the cases at once: one with every field, one with a blank unit and
// numbers that cannot be used, one with no SourceName, a name listed twice and a name given as a
// character reference. configReply expects four of them to be stored.
const char *const kConfigReply = R"(<response>
 <version>0.1</version><reqid>3</reqid>
 <status><code>0</code><text>OK</text></status>
 <confid>cfg-42</confid>
 <LoudnessMeasurement>
  <Name>Meter &amp; Co</Name>
  <Manufacturer>Maker</Manufacturer>
  <ModelNumber>LM-1</ModelNumber>
  <HardwareID>HW-9</HardwareID>
  <SerialNumber>SN-5</SerialNumber>
  <SoftwareVersion>2.1</SoftwareVersion>
  <PresetName>Night</PresetName>
  <TimeReference>UTC</TimeReference>
  <DataSource>
   <SourceName>Main</SourceName>
   <AudioMode>5.1</AudioMode><Domain>TV</Domain><LoudnessMode>R128</LoudnessMode>
   <LoudnessUnit>LUFS</LoudnessUnit>
   <LoudnessMinDb>-36.5</LoudnessMinDb><LoudnessMaxDb>12.25</LoudnessMaxDb>
   <TargetLoudness>-24</TargetLoudness><RefTPMax>-2.5</RefTPMax>
   <ThresholdMinTP>-4.5</ThresholdMinTP><ThresholdMaxTP>-1.5</ThresholdMaxTP>
   <ThresholdMinMomentary>5.5</ThresholdMinMomentary><ThresholdMaxMomentary>7.5</ThresholdMaxMomentary>
   <ThresholdMinShort>1.25</ThresholdMinShort><ThresholdMaxShort>2.75</ThresholdMaxShort>
   <ThresholdMinIntegrated>-1.5</ThresholdMinIntegrated>
   <ThresholdMinIntegratedSecondary>-2.5</ThresholdMinIntegratedSecondary>
   <ThresholdMaxIntegrated>1.5</ThresholdMaxIntegrated>
   <ThresholdMaxIntegratedSecondary>2.5</ThresholdMaxIntegratedSecondary>
  </DataSource>
  <DataSource><SourceName>Blank unit</SourceName><LoudnessUnit>  </LoudnessUnit>
   <LoudnessMinDb>abc</LoudnessMinDb><LoudnessMaxDb>nan</LoudnessMaxDb>
   <TargetLoudness>inf</TargetLoudness><ThresholdMaxTP>1e99</ThresholdMaxTP></DataSource>
  <DataSource><AudioMode>lost</AudioMode></DataSource>
  <DataSource><SourceName>Twice</SourceName><AudioMode>first</AudioMode></DataSource>
  <DataSource><SourceName>Twice</SourceName><AudioMode>second</AudioMode></DataSource>
  <DataSource><SourceName>M&#xfc;ller</SourceName></DataSource>
 </LoudnessMeasurement>
</response>)";

// Every field holds a non-zero value, so a field a test breaks shows up as 0 or no value. tmCode
// holds the largest unsigned 64-bit value, which dataReply expects back as -1, and Flags holds the
// largest signed 64-bit value.
const char *const kSample = R"(<AGData><tmCode>18446744073709551615</tmCode><tmStamp>1700000000100</tmStamp>
<pgmid>77</pgmid><TP>-1.25</TP><TPMax>-0.5</TPMax><M100ms>-20.5</M100ms><M400ms>-21.75</M400ms>
<MMax>-18</MMax><S>-22.5</S><SMax>-19.25</SMax><I>-23.125</I><LRA>6.5</LRA><SPL>81</SPL>
<Flags>9223372036854775807</Flags><EventList>5</EventList></AGData>)";

} // namespace

// The export-file reader will derive from both readers over one AResponse; this one
// does what it will do, so the shape is known to work.
class BothReader : public GetConfigResponse, public AcquisitionResponse
{
public:
    // Both bases finish the document, configuration first. Only the data reader's result is
    // returned, so a configuration failure at this point does not change the outcome.
    bool endDocument() override
    {
        GetConfigResponse::endDocument();
        return AcquisitionResponse::endDocument();
    }

protected:
    // Each start element goes to both readers so that each can track the section it is in. The
    // configuration reader's return value is ignored.
    bool handleStartElement(const QString &name) override
    {
        GetConfigResponse::handleStartElement(name);
        return AcquisitionResponse::handleStartElement(name);
    }
    // An end element goes only to the reader whose section is open, configuration before data
    // list. An end element outside both sections is accepted without further action.
    bool handleEndElement(const QString &name) override
    {
        if (isInLoudnessMeasurement())
            return GetConfigResponse::handleEndElement(name);
        if (isInList())
            return AcquisitionResponse::handleEndElement(name);
        return true;
    }
    // Validity here needs only an instrument name and at least one audiogroup configuration. The
    // combined document in bothReadersOverOneBase has no model or serial number and still passes.
    bool isContentValid() const override
    {
        return !getInstrumentConfig().getName().isEmpty() &&
               getInstrumentConfig().getAgConfigCount() > 0;
    }
};

class TestProtocol : public QObject
{
    Q_OBJECT
private slots:
    // Logging starts before any test runs, so the tests that count lines in KivTest::readLog have
    // a log to read.
    void initTestCase() { KivTest::startLog(4); }

    void requestTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // Every expected request starts with this header, filled with the request id and command.
        // The exact line breaks and indentation are part of what is compared.
        const QString head = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?><Request>\n"
                                            " <version>0.1</version>\n <reqid>%1</reqid>\n"
                                            " <cmd>%2</cmd>\n");
        QTest::newRow("login")
            << "login"
            << head.arg("0", "LOGIN") +
                   " <logindata>\n  <password>secret</password>\n  <hijack>false</hijack>\n"
                   " </logindata>\n</Request>\n";
        // The password escapes '&' and '<' but keeps '>' as it is. With hijack false, no hijackid
        // element is written even though "S-9" is passed.
        QTest::newRow("login escaped, flag clear ignores the id")
            << "login-escaped"
            << head.arg("1", "LOGIN") +
                   " <logindata>\n  <password>a&amp;b&lt;c>d</password>\n"
                   "  <hijack>false</hijack>\n </logindata>\n</Request>\n";
        // With hijack true and a known id, a hijackid element follows the flag, and an empty
        // password still gives an empty password element.
        QTest::newRow("login hijack")
            << "login-hijack"
            << head.arg("2", "LOGIN") +
                   " <logindata>\n  <password></password>\n  <hijack>true</hijack>\n"
                   "  <hijackid>S-9</hijackid>\n </logindata>\n</Request>\n";
        // With hijack true and the id "unknown", no hijackid element is written, the same as when
        // the flag is clear.
        QTest::newRow("login hijack unknown id")
            << "login-hijack-unknown"
            << head.arg("3", "LOGIN") +
                   " <logindata>\n  <password>p</password>\n  <hijack>true</hijack>\n"
                   " </logindata>\n</Request>\n";
        QTest::newRow("getconfig escaped")
            << "getconfig"
            << head.arg("4", "GETCONFIG") +
                   " <getconfigdata>\n  <password>&lt;&amp;&amp;></password>\n"
                   "  <session>s&amp;1</session>\n </getconfigdata>\n</Request>\n";
        // QMap orders its keys case-sensitively, so "Alpha" comes before "beta". The second insert
        // of "beta" replaces the first, leaving a single entry stamped 1700000000200.
        QTest::newRow("getdata sorted, one entry per name")
            << "getdata"
            << head.arg("5", "GETDATA") +
                   " <confid>cfg-1</confid>\n <session>S&lt;1</session>\n <AGReqList>\n"
                   "  <AG>\n   <Name>Alpha</Name>\n   <LastTmStamp>0</LastTmStamp>\n  </AG>\n"
                   "  <AG>\n   <Name>beta</Name>\n   <LastTmStamp>1700000000200</LastTmStamp>\n"
                   "  </AG>\n </AGReqList>\n</Request>\n";
        // A GETDATA request whose data was never set writes an empty confid, an empty session and
        // a self-closing AGReqList.
        QTest::newRow("getdata empty")
            << "getdata-empty"
            << head.arg("199999", "GETDATA") +
                   " <confid></confid>\n <session></session>\n <AGReqList/>\n</Request>\n";
    }

    void requestTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        std::unique_ptr<ARequest> request;
        if (kind == "login") {
            auto *r = new LoginRequest("0", ARequest::LOGIN);
            r->setLoginData("secret", false, "unknown");
            request.reset(r);
        } else if (kind == "login-escaped") {
            auto *r = new LoginRequest("1", ARequest::LOGIN);
            r->setLoginData("a&b<c>d", false, "S-9");
            request.reset(r);
            // The getter returns the password as it was set, not the escaped form written into the
            // XML.
            QCOMPARE(r->getPassword(), QString("a&b<c>d"));
        } else if (kind == "login-hijack") {
            auto *r = new LoginRequest("2", ARequest::LOGIN);
            r->setLoginData("", true, "S-9");
            request.reset(r);
        } else if (kind == "login-hijack-unknown") {
            auto *r = new LoginRequest("3", ARequest::LOGIN);
            r->setLoginData("p", true, "unknown");
            request.reset(r);
        } else if (kind == "getconfig") {
            auto *r = new GetConfigRequest("4", ARequest::GETCONFIG);
            r->setCredentials("<&&>", "s&1");
            request.reset(r);
        } else if (kind == "getdata") {
            auto *r = new AcquisitionRequest("5", ARequest::GETDATA);
            QMap<QString, QString> stamps;
            stamps.insert("beta", "1");
            stamps.insert("Alpha", "0");
            stamps.insert("beta", "1700000000200");
            r->setRequestData("cfg-1", "S<1", stamps);
            request.reset(r);
        } else {
            // The default branch is the "getdata-empty" row: a request that is never given data.
            request.reset(new AcquisitionRequest("199999", ARequest::GETDATA));
        }
        const QString text = request->toXml();
        QCOMPARE(text, expected);
        // A second toXml call must give the same text, so serializing a request leaves its state
        // unchanged.
        QCOMPARE(request->toXml(), text);
        // The body is the expected text encoded as UTF-8, byte for byte.
        QCOMPARE(request->toBody(), expected.toUtf8());
    }

    void requestBodyIsUtf8()
    {
        // A request built from the id alone reports GETDATA as its command, and that command maps
        // to the "/getData" path.
        AcquisitionRequest r("9");
        QMap<QString, QString> stamps;
        stamps.insert(QString::fromUtf8("Müller ♪"), "5");
        r.setRequestData("c", "s", stamps);
        // "Müller ♪" must appear in the body as its UTF-8 bytes, not as character references.
        QVERIFY(r.toBody().contains("<Name>M\xc3\xbcller \xe2\x99\xaa</Name>"));
        QCOMPARE(r.getCommandType(), ARequest::GETDATA);
        QCOMPARE(requestCommandPath(r.getCommandType()), QString("/getData"));
    }

    // The body is cut from an earlier request's document: it must stay that document's text
    // whatever changes from one request to the next.
    void getDataBodyIsItsDocument()
    {
        const QString umlaut = QString::fromUtf8("Müller ♪");
        // Each entry lists the request id, confid and session, followed by name=stamp pairs. The
        // entries change one or more of these from one request to the next, including text that
        // needs escaping, "]]>" and an empty name.
        const QList<QStringList> requests = {
            {"1", "c", "s", "A=0", "B=1700000000200"},
            {"2", "c", "s", "A=1700000000300", "B=1700000000400"},
            {"3", "c", "s", "A=5"},
            // Only the session changes: a new login.
            {"31", "c", "t", "A=5"},
            {"4", "c", "s<&>\"'", "A=5", "B=6"},
            {"5", "c2", "s<&>\"'", "A=5", "B=6"},
            {"6", "c2", "s", "A=x<y", "B=6"},
            {"7&", "c2", "s", "A=7", "B=6"},
            {"8", "c2", "s", umlaut + "=8", "a&b]]>=9"},
            {"9", "c2", "s", umlaut + "=10", "a&b]]>=11"},
            {"10", "", "", "=12"},
        };
        for (const QStringList &fields : requests) {
            AcquisitionRequest r(fields[0]);
            QMap<QString, QString> stamps;
            for (const QString &pair : fields.mid(3))
                stamps.insert(pair.section('=', 0, 0), pair.section('=', 1));
            r.setRequestData(fields[1], fields[2], stamps);
            // For each request, the body must equal a fresh toXml of that same request encoded as
            // UTF-8, whatever the earlier request held.
            QCOMPARE(r.toBody(), r.toXml().toUtf8());
        }
        // An AcquisitionRequest given the GETCONFIG command type, with an empty name, must keep
        // the same body/text agreement.
        AcquisitionRequest other("11", ARequest::GETCONFIG);
        other.setRequestData("", "", {{"", "12"}});
        QCOMPARE(other.toBody(), other.toXml().toUtf8());
    }

    void loginReplies_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("statusText");

        QTest::newRow("ok") << reply("<session>S-1</session>") << true << 0 << "S-1" << "OK";
        // A non-zero status code such as 7 does not make the reply invalid. The code and the
        // returned session are both reported.
        QTest::newRow("hijack demanded")
            << reply("<session>other</session>", "7") << true << 7 << "other" << "OK";
        // With an empty confid the reply is invalid, yet the session is still read.
        QTest::newRow("no confid")
            << reply("<session>S-1</session>", "0", "") << false << 0 << "S-1" << "OK";
        QTest::newRow("no session") << reply("") << false << 0 << "" << "OK";
        // There is no status element, so the code stays -1 and the status text stays empty. The
        // reply is still valid because it carries a confid and a session.
        QTest::newRow("empty but complete")
            << "<response><confid>c</confid><session>s</session></response>" << true << -1
            << "s" << "";
        // A root other than response makes the reply invalid. The code and session inside it are
        // still read.
        QTest::newRow("no response element")
            << "<reply><status><code>0</code></status><confid>c</confid><session>s</session>"
               "</reply>"
            << false << 0 << "s" << "";
        // code and text outside a status element are ignored, so the header's 0 and OK remain.
        QTest::newRow("code and text outside status")
            << reply("<code>5</code><text>nope</text><session>s</session>") << true << 0 << "s"
            << "OK";
        // A code that is not an integer leaves -1 and makes the reply invalid.
        QTest::newRow("code not an integer")
            << reply("<session>s</session>", "zero") << false << -1 << "s" << "OK";
        // A bad code read before the response element starts still leaves the reply invalid with
        // code -1.
        QTest::newRow("bad code before the response element")
            << "<r><status><code>x</code></status><response><confid>c</confid>"
               "<session>s</session></response></r>"
            << false << -1 << "s" << "";
        // A mismatched end tag makes the document malformed. Values read before the error stay
        // set.
        QTest::newRow("malformed")
            << "<response><confid>c</confid><session>s</session></reply>" << false << -1 << "s"
            << "";
        QTest::newRow("empty document") << "" << false << -1 << "" << "";
        // Namespace declarations and a prefixed element inside response leave the reading
        // unchanged.
        QTest::newRow("namespace declarations change nothing")
            << "<response xmlns='urn:m' xmlns:p='urn:p'><status><code>0</code><text>OK</text>"
               "</status><confid>c</confid><session>s</session><p:extra>1</p:extra></response>"
            << true << 0 << "s"
            << "OK";
        // Deep enough to overflow the stack of a reader that follows every level.
        QTest::newRow("nested too deep") << "<response><confid>c</confid><session>s</session>" +
                                                QString("<a>").repeated(100000) +
                                                QString("</a>").repeated(100000) + "</response>"
                                         << false << -1 << "s"
                                         << "";
    }

    void loginReplies()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        LoginResponse r;
        // parse's return value and isValid must agree. The fields are checked in every row, valid
        // or not, to show what a refused reply still holds.
        QCOMPARE(r.parse(declared(text)), valid);
        QCOMPARE(r.isValid(), valid);
        QFETCH(int, code);
        QFETCH(QString, session);
        QFETCH(QString, statusText);
        QCOMPARE(r.getCode(), code);
        QCOMPARE(r.getSession(), session);
        QCOMPARE(r.getStatusText(), statusText);
    }

    void replyHeaderFields()
    {
        LoginResponse r;
        // Code 7 and confid "cfg-9" differ from the defaults, so the header getters are seen to
        // read the document rather than return fixed values.
        QVERIFY(r.parse(declared(reply("<session>s</session>", "7", "cfg-9"))));
        QCOMPARE(r.getVersion(), QString("0.1"));
        QCOMPARE(r.getReqId(), QString("12"));
        QCOMPARE(r.getConfid(), QString("cfg-9"));
    }

    void configReply()
    {
        GetConfigResponse r;
        QVERIFY(r.parse(replyDocumentText(QString::fromUtf8(kConfigReply))));
        QCOMPARE(r.getCode(), 0);
        const InstrumentConfig ic = r.getInstrumentConfig();
        // The entity "&amp;" in the name is decoded to '&'.
        QCOMPARE(ic.getName(), QString("Meter & Co"));
        QCOMPARE(ic.getManufacturer(), QString("Maker"));
        QCOMPARE(ic.getModelNumber(), QString("LM-1"));
        QCOMPARE(ic.getHardwareId(), QString("HW-9"));
        QCOMPARE(ic.getSerialNumber(), QString("SN-5"));
        QCOMPARE(ic.getSoftwareVersion(), QString("2.1"));
        QCOMPARE(ic.getPresetName(), QString("Night"));
        QCOMPARE(ic.getTimeReference(), QString("UTC"));
        QCOMPARE(ic.getConfigurationID(), QString("cfg-42"));
        // Address, port and password never come from a meter.
        QCOMPARE(ic.getIpAdr(), QString());
        // The port falls back to "80" because no reply sets it.
        QCOMPARE(ic.getPort(), QString("80"));
        QCOMPARE(ic.getPass(), QString());
        // Four entries are stored: Main, Blank unit, Twice and the referenced name. The entry with
        // no SourceName is not stored, and Twice is stored once.
        QCOMPARE(ic.getAgConfigs().size(), 4);

        const AgConfig main = ic.getAgConfig("Main");
        QCOMPARE(main.getAudioMode(), QString("5.1"));
        QCOMPARE(main.getDomain(), QString("TV"));
        QCOMPARE(main.getLoudnessMode(), QString("R128"));
        QCOMPARE(main.getLoudnessUnit(), QString("LUFS"));
        QCOMPARE(main.getLoudnessMinDb(), -36.5);
        QCOMPARE(main.getLoudnessMaxDb(), 12.25);
        QCOMPARE(main.getTargetLoudness(), -24.0);
        QCOMPARE(main.getRefTPMax(), -2.5);
        // "Min" is the warning (secondary) level, "Max" the main one; for I the pairs are
        // the lower and upper limits.
        QCOMPARE(main.getTPUpperSecondaryThreshold(), -4.5);
        QCOMPARE(main.getTPUpperThreshold(), -1.5);
        QCOMPARE(main.getMUpperSecondaryThreshold(), 5.5);
        QCOMPARE(main.getMUpperThreshold(), 7.5);
        QCOMPARE(main.getSUpperSecondaryThreshold(), 1.25);
        QCOMPARE(main.getSUpperThreshold(), 2.75);
        QCOMPARE(main.getILowerThreshold(), -1.5);
        QCOMPARE(main.getILowerSecondaryThreshold(), -2.5);
        QCOMPARE(main.getIUpperThreshold(), 1.5);
        QCOMPARE(main.getIUpperSecondaryThreshold(), 2.5);

        // Blank unit keeps "LU"; text that is no finite float keeps the default.
        const AgConfig blank = ic.getAgConfig("Blank unit");
        // A freshly made AgConfig provides the default values that the unusable numbers should
        // leave in place.
        const AgConfig defaults("x");
        QCOMPARE(blank.getLoudnessUnit(), QString("LU"));
        QCOMPARE(blank.getLoudnessMinDb(), defaults.getLoudnessMinDb());
        QCOMPARE(blank.getLoudnessMaxDb(), defaults.getLoudnessMaxDb());
        QCOMPARE(blank.getTargetLoudness(), defaults.getTargetLoudness());
        QCOMPARE(blank.getTPUpperThreshold(), defaults.getTPUpperThreshold());

        // Listed twice: the first is kept, and the name told.
        QCOMPARE(ic.getAgConfig("Twice").getAudioMode(), QString("first"));
        // The duplicate name is reported once through getListedTwice.
        QCOMPARE(r.getListedTwice(), QStringList{"Twice"});
        // The reference "&#xfc;" is decoded, so the name is found as "Müller".
        QVERIFY(ic.hasAgConfig(QString::fromUtf8("Müller")));
    }

    void configNumbersAreSinglePrecision()
    {
        GetConfigResponse r;
        // The parse result is not checked. Without a name, model and serial number the reply is
        // invalid (see configValidity), yet the DataSource values are still read.
        r.parse(declared(reply("<DataSource><SourceName>a</SourceName>"
                               "<TargetLoudness>-23.1</TargetLoudness></DataSource>")));
        // The stored value must equal -23.1 rounded to a float and then widened, which differs
        // from the double -23.1.
        QCOMPARE(r.getInstrumentConfig().getAgConfig("a").getTargetLoudness(),
                 double(-23.1f));
    }

    void configUnitIsTrimmed()
    {
        GetConfigResponse r;
        // The unit text is wrapped in a line break and spaces, and only "LUFS" must remain.
        r.parse(declared(reply("<DataSource><SourceName>a</SourceName>"
                               "<LoudnessUnit>\n  LUFS </LoudnessUnit></DataSource>")));
        QCOMPARE(r.getInstrumentConfig().getAgConfig("a").getLoudnessUnit(), QString("LUFS"));
    }

    void configValidity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Name, model number and serial number are the identity fields. Leaving any one of them
        // empty is expected to make the reply invalid.
        const QString ident = "<Name>%1</Name><ModelNumber>%2</ModelNumber>"
                              "<SerialNumber>%3</SerialNumber>";
        QTest::newRow("complete") << reply(ident.arg("n", "m", "s")) << true;
        QTest::newRow("no name") << reply(ident.arg("", "m", "s")) << false;
        QTest::newRow("no model") << reply(ident.arg("n", "", "s")) << false;
        QTest::newRow("no serial") << reply(ident.arg("n", "m", "")) << false;
        QTest::newRow("no confid") << reply(ident.arg("n", "m", "s"), "0", "") << false;
        // The status code is not part of configuration validity.
        QTest::newRow("status code not 0 is still valid")
            << reply(ident.arg("n", "m", "s"), "6") << true;
        // A reference to U+FFFE in an audiogroup name makes the reply refused.
        QTest::newRow("audiogroup name XML cannot carry")
            << reply(ident.arg("n", "m", "s") +
                     "<DataSource><SourceName>a&#xFFFE;b</SourceName></DataSource>")
            << false;
        // The same holds for a reference to U+FFFF in the instrument name.
        QTest::newRow("instrument name XML cannot carry")
            << reply(ident.arg("a&#xFFFF;", "m", "s")) << false;
    }

    void configValidity()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        GetConfigResponse r;
        QCOMPARE(r.parse(declared(text)), valid);
    }

    void dataReply()
    {
        AcquisitionResponse r;
        // B holds two copies of kSample and an unknown element. A has a numAvail that is not a
        // number and no samples at all.
        const QString text =
            reply(QStringLiteral("<AGDataList><Name>B</Name><numAvail>12</numAvail>%1%1"
                                 "<Unknown>7</Unknown></AGDataList>"
                                 "<AGDataList><Name>A</Name><numAvail>x</numAvail></AGDataList>")
                      .arg(kSample));
        QVERIFY(r.parse(declared(text)));
        const QMap<QString, AgDataVector *> &lists = r.getAgDataLists();
        // The map keys come back sorted, so A comes before B even though B is read first.
        QCOMPARE(lists.keys(), QStringList({"A", "B"}));
        QCOMPARE(r.getAvailableCounts().value("B"), 12);
        // The unreadable numAvail "x" is counted as 0.
        QCOMPARE(r.getAvailableCounts().value("A"), 0);
        // A list with no samples is still stored under its name, with size 0.
        QCOMPARE(lists.value("A")->size(), 0);
        const AgDataVector *b = lists.value("B");
        QCOMPARE(b->getName(), QString("B"));
        QCOMPARE(b->size(), 2);
        const AgData &s = b->at(1);
        QVERIFY(!s.isEmpty());
        // The tmCode value of 2^64-1 is kept bit for bit in a qint64 and reads as -1.
        QCOMPARE(s.getTimecode(), qint64(-1));
        QCOMPARE(s.getTimestamp(), qint64(1700000000100));
        QCOMPARE(s.getProgramId(), qint64(77));
        QCOMPARE(s.getTP(), -1.25);
        QCOMPARE(s.getTPMax(), -0.5);
        QCOMPARE(s.getM100ms(), -20.5);
        QCOMPARE(s.getM400ms(), -21.75);
        QCOMPARE(s.getMMax(), -18.0);
        QCOMPARE(s.getS(), -22.5);
        QCOMPARE(s.getSMax(), -19.25);
        QCOMPARE(s.getI(), -23.125);
        QCOMPARE(s.getLRA(), 6.5);
        QCOMPARE(s.getSPL(), 81.0);
        QCOMPARE(s.getFlags(), qint64(9223372036854775807LL));
        QCOMPARE(s.getEvents(), qint64(5));

        // takeAgDataList removes the list from the reader and hands it over. The unique_ptr then
        // owns it and deletes it.
        std::unique_ptr<AgDataVector> taken(r.takeAgDataList("B"));
        QVERIFY(taken);
        QVERIFY(!r.getAgDataLists().contains("B"));
    }

    void dataReplyListRules_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("firstSize");
        QTest::addColumn<int>("firstAvail");
        const QString sample = "<AGData><tmStamp>%1</tmStamp></AGData>";
        // A second list with the same name replaces the first. Both its sample count and its
        // numAvail win: 2 samples, 2 available.
        QTest::newRow("repeated name keeps the second")
            << "<AGDataList><Name>A</Name><numAvail>1</numAvail>" + sample.arg(1) +
                   "</AGDataList><AGDataList><Name>A</Name><numAvail>2</numAvail>" +
                   sample.arg(2) + sample.arg(3) + "</AGDataList>"
            << true << QStringList{"A"} << 2 << 2;
        // A sample before any list is discarded. A list with no numAvail reports 0 available.
        QTest::newRow("sample outside a list is dropped")
            << sample.arg(1) + "<AGDataList><Name>A</Name>" + sample.arg(2) + "</AGDataList>"
            << true << QStringList{"A"} << 1 << 0;
        // This row's reply is cut short by the test, so parsing fails and no list is reported.
        QTest::newRow("unclosed list")
            << "<AGDataList><Name>A</Name>" + sample.arg(1) << false << QStringList() << 0 << 0;
        // A list opened inside another starts over. A and its sample are lost, and only B with its
        // one sample remains, with 0 available.
        QTest::newRow("nested list restarts")
            << "<AGDataList><Name>A</Name>" + sample.arg(1) + "<AGDataList><Name>B</Name>" +
                   sample.arg(2) + "</AGDataList></AGDataList>"
            << true << QStringList{"B"} << 1 << 0;
    }

    void dataReplyListRules()
    {
        QFETCH(QString, content);
        QFETCH(bool, valid);
        QFETCH(QStringList, names);
        AcquisitionResponse r;
        QString text = reply(content);
        // Removing the closing response tag leaves the document unfinished, which is what makes
        // these rows fail.
        if (!valid)
            text.remove("</response>");
        QCOMPARE(r.parse(declared(text)), valid);
        QCOMPARE(r.getAgDataLists().keys(), names);
        if (names.isEmpty())
            return;
        QFETCH(int, firstSize);
        QFETCH(int, firstAvail);
        QCOMPARE(r.getAgDataLists().first()->size(), firstSize);
        QCOMPARE(r.getAvailableCounts().value(names.first()), firstAvail);
    }

    void dataReplyBadNumbers_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("text");
        // Every M400ms text here fails to give a finite double, including the empty text and one
        // that overflows.
        for (const char *t : {"abc", "nan", "NaN", "inf", "-inf", "1e999", ""})
            QTest::newRow(qPrintable(QString("M400ms ") + t)) << "M400ms" << t;
        // The integer fields are given a negative count, a value one above the signed 64-bit
        // maximum, hex notation and two numbers. Each one is expected to read as 0.
        QTest::newRow("tmCode negative") << "tmCode" << "-3";
        QTest::newRow("pgmid") << "pgmid" << "9223372036854775808";
        QTest::newRow("Flags") << "Flags" << "0x10";
        QTest::newRow("EventList") << "EventList" << "1 2";
    }

    void dataReplyBadNumbers()
    {
        QFETCH(QString, element);
        QFETCH(QString, text);
        AcquisitionResponse r;
        // Every field starts non-zero so that a failed conversion shows.
        QString sample = QString::fromLatin1(kSample);
        // Only the content of the chosen element is replaced. Every other field keeps its value
        // from kSample.
        sample.replace(QRegularExpression("<" + element + ">[^<]*</" + element + ">"),
                       "<" + element + ">" + text + "</" + element + ">");
        const QString logged = QStringLiteral("stored as no value in M400ms (\"%1\")\n").arg(text);
        // The log builds up across tests, so only lines added by this parse are counted.
        const int before = QString::fromUtf8(KivTest::readLog()).count(logged);
        // Two samples with the bad value: the reply's entry names the field once.
        QVERIFY(r.parse(
            declared(reply("<AGDataList><Name>A</Name>" + sample + sample + "</AGDataList>"))));
        // The first sample is inspected; it carries the same bad value as the second.
        const AgData &s = r.getAgDataLists().value("A")->at(0);
        // An untouched field keeps its value, so one bad field does not spoil the rest of the
        // sample.
        QCOMPARE(s.getTP(), -1.25);
        if (element == QLatin1String("M400ms")) {
            // Never a plausible reading: 0 would read as a sample right at the target.
            QVERIFY(std::isnan(s.getM400ms()));
            // Two bad samples add exactly one log line.
            QCOMPARE(QString::fromUtf8(KivTest::readLog()).count(logged), before + 1);
            return;
        }
        const QMap<QString, double> values = {{"tmCode", double(s.getTimecode())},
                                              {"pgmid", double(s.getProgramId())},
                                              {"Flags", double(s.getFlags())},
                                              {"EventList", double(s.getEvents())}};
        // An integer field that cannot be read falls back to 0. Each value is widened to double so
        // that all four fields can share one map.
        QCOMPARE(values.value(element), 0.0);
    }

    // Every form a number may take reads as QString's conversions read it, to the bit.
    void dataReplyNumberForms_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("text");
        // The M400ms forms include signs, leading zeros, surrounding white space, missing digits
        // on either side of the point, exponents, numbers with more digits than a double holds,
        // and text that is not a number at all.
        for (const char *t : {"-0", "-0.0", "0.000", "007.5", "+1.5", " -23.4\t", "1.", ".5",
                              "-2.5e1", "123456789012345", "1234567890123456", "-0.1000000000000001",
                              "0.30000000000000004", "-23.4", "498800878.68040626", "12-3",
                              "1.2.3", "--1", "1e5", "-.5", "-", "123456789012.345",
                              "1234567890123.456", "5.0 ", "-23.40"})
            QTest::newRow(qPrintable(QString("M400ms ") + t)) << "M400ms" << t;
        // The tmStamp forms add a plus sign, a leading space, leading zeros, a trailing minus and
        // -0.
        for (const char *t : {"+1700000000100", " 1700000000100", "0001700000000100", "-0",
                              "1700000000100-", "000000000001700000000100"})
            QTest::newRow(qPrintable(QString("tmStamp ") + t)) << "tmStamp" << t;
        // The tmCode forms include values at the unsigned 64-bit limit, one beyond it, negatives
        // and a leading zero.
        for (const char *t : {"+5", "-0", "18446744073709551615", "018446744073709551615",
                              "-5", "1844674407370955161", "18446744073709551616"})
            QTest::newRow(qPrintable(QString("tmCode ") + t)) << "tmCode" << t;
    }

    void dataReplyNumberForms()
    {
        QFETCH(QString, element);
        QFETCH(QString, text);
        QString sample = QString::fromLatin1(kSample);
        sample.replace(QRegularExpression("<" + element + ">[^<]*</" + element + ">"),
                       "<" + element + ">" + text + "</" + element + ">");
        const QString body = reply("<AGDataList><Name>A</Name>" + sample + "</AGDataList>");
        AcquisitionResponse r;
        QVERIFY(r.parse(declared(body)));
        const AgDataVector *list = r.getAgDataLists().value("A");
        QVERIFY(list);
        // Read from the bytes, the same.
        AcquisitionResponse fromBytes;
        // parseReplyBytes reads the UTF-8 bytes by its own path, and it must agree with the text
        // reader on every sample.
        QVERIFY(fromBytes.parseReplyBytes(body.toUtf8()));
        const AgDataVector *same = fromBytes.getAgDataLists().value("A");
        QVERIFY(same);
        QCOMPARE(same->size(), list->size());
        if (element == QLatin1String("M400ms")) {
            const double read = list->at(0).getM400ms();
            bool ok = false;
            double expected = text.toDouble(&ok);
            if (!ok || !std::isfinite(expected))
                expected = AgData::noValue();
            // The doubles are compared as raw bytes, so -0.0 against 0.0, or two NaNs, are told
            // apart by their bits rather than by floating-point equality.
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(&read), sizeof read),
                     QByteArray(reinterpret_cast<const char *>(&expected), sizeof expected));
            const double again = same->at(0).getM400ms();
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(&again), sizeof again),
                     QByteArray(reinterpret_cast<const char *>(&read), sizeof read));
        } else if (element == QLatin1String("tmStamp")) {
            // Text that toLongLong cannot read gives 0, so the expected count then depends on
            // whether 0 is a storable stamp.
            const qint64 stamp = text.toLongLong();
            QCOMPARE(list->size(), AgData::isStorableTimestamp(stamp) ? 1 : 0);
            if (list->size() == 1) {
                QCOMPARE(list->at(0).getTimestamp(), stamp);
                QCOMPARE(same->at(0).getTimestamp(), stamp);
            }
        } else {
            // toULongLong's result is cast to qint64, so values at the unsigned limit compare as
            // negative, and text it cannot read expects 0.
            QCOMPARE(list->at(0).getTimecode(), qint64(text.toULongLong()));
            QCOMPARE(same->at(0).getTimecode(), list->at(0).getTimecode());
        }
    }

    // A sample whose time stamp cannot be stored is dropped, with a log line per list; the
    // rest of the list is kept.
    void dataReplyDropsUnstorableStamps_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<bool>("kept");
        QTest::newRow("first millisecond") << "1" << true;
        // This row and the next mark the boundary: the last stamp that is kept and the first that
        // is dropped.
        QTest::newRow("last millisecond before 3000") << "32503679999999" << true;
        QTest::newRow("year 3000") << "32503680000000" << false;
        QTest::newRow("largest") << "9223372036854775807" << false;
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("negative") << "-100" << false;
        QTest::newRow("not a whole number") << "12.5" << false;
        // A null stamp stands for a sample with no tmStamp element at all.
        QTest::newRow("missing") << QString() << false;
    }

    void dataReplyDropsUnstorableStamps()
    {
        QFETCH(QString, stamp);
        QFETCH(bool, kept);
        const QString sample = QStringLiteral("<AGData><tmStamp>%1</tmStamp><TP>%2</TP></AGData>");
        // The tested sample carries TP 2. With a null stamp the tmStamp element is left out
        // entirely.
        const QString tested = stamp.isNull() ? QStringLiteral("<AGData><TP>2</TP></AGData>")
                                              : sample.arg(stamp).arg(2);
        const QString logged = QStringLiteral("1 samples of A dropped for their time stamp");
        // A fresh repeat count: the same line of an earlier row is no repeat.
        ORQ::gLogger.load()->setRepeatClock({});
        const int before = QString::fromUtf8(KivTest::readLog()).count(logged);
        AcquisitionResponse r;
        // The tested sample sits between two good ones with TP 1 and 3, so the check shows the
        // neighbours survive whether or not it is dropped.
        QVERIFY(
            r.parse(declared(reply("<AGDataList><Name>A</Name>" + sample.arg(1700000000000).arg(1) +
                                   tested + sample.arg(1700000000200).arg(3) + "</AGDataList>"))));
        QList<double> values;
        for (const AgData &s : *r.getAgDataLists().value("A"))
            values << s.getTP();
        const QList<double> expected = kept ? QList<double>{1, 2, 3} : QList<double>{1, 3};
        QCOMPARE(values, expected);
        // Dropping the sample writes exactly one line. Keeping it writes none.
        QCOMPARE(QString::fromUtf8(KivTest::readLog()).count(logged) - before, kept ? 0 : 1);
    }

    void replyBodyHelper_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The session is "Sé" as UTF-8 bytes, so the decoding has a non-ASCII character to get
        // right.
        const QByteArray content = reply("<session>S\xc3\xa9</session>").toUtf8();
        QTest::newRow("plain") << content;
        QTest::newRow("own declaration")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + content;
        QTest::newRow("single quotes, no line break")
            << "<?xml version='1.0' encoding='utf-8' standalone='yes'?>" + content;
        // A UTF-8 byte-order mark, alone or followed by a declaration and CRLF, must not stop the
        // reply from being read.
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + content;
        QTest::newRow("mark and declaration")
            << "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n" + content;
        QTest::newRow("white space before the declaration")
            << "\n  <?xml version=\"1.0\"?>" + content;
        QTest::newRow("leading line break") << "\n" + content;
        // A processing instruction other than the declaration is kept, and the reply still reads.
        QTest::newRow("other processing instruction stays")
            << "<?xml-stylesheet href='a'?>" + content;
    }

    void replyBodyHelper()
    {
        QFETCH(QByteArray, body);
        LoginResponse r;
        // The body is decoded, then turned into document text, then parsed. parseReply on the
        // decoded body alone must give the same session.
        QVERIFY(r.parse(replyDocumentText(decodeReplyBody(body))));
        QCOMPARE(r.getSession(), QString::fromUtf8("Sé"));
        // Read in place, the body gives the same.
        LoginResponse direct;
        QVERIFY(direct.parseReply(decodeReplyBody(body)));
        QCOMPARE(direct.getSession(), r.getSession());
    }

    // A meter that writes its names in Latin-1: both replies are read by one rule, so the
    // audiogroup of its configuration is found in its data replies. Characters beyond
    // Latin-1 come as references, of any plane; one to a code point XML does not allow, or
    // one XML does not read as a reference (an upper-case X), makes both replies not
    // well-formed (no name expected).
    void latin1NameInBothReplies_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("expected");
        // The emoji is built from its UTF-8 bytes with 'a' and 'b' around it. The reference rows
        // must decode to this same string.
        const QString emoji = QString::fromUtf8("a\xf0\x9f\x98\x80" "b");
        QTest::newRow("UTF-8") << QByteArray("M\xc3\xbcller \xe2\x99\xaa")
                               << QString::fromUtf8("M\xc3\xbcller \xe2\x99\xaa");
        // Bytes that are not valid UTF-8 are expected to be read as Latin-1, per the comment
        // above.
        QTest::newRow("Latin-1") << QByteArray("M\xfcller \xb6")
                                 << QString::fromLatin1("M\xfcller \xb6");
        QTest::newRow("decimal reference beyond the BMP") << QByteArray("a&#128512;b") << emoji;
        QTest::newRow("hexadecimal reference beyond the BMP") << QByteArray("a&#x1F600;b") << emoji;
        // Latin-1 bytes are mixed with a hex reference, a decimal reference and one padded with
        // leading zeros, which decodes to "A".
        QTest::newRow("references in a Latin-1 reply")
            << QByteArray("\xfc&#x20ac;&#128512;&#x0000000000000041;")
            << QString::fromUtf8("\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80" "A");
        QTest::newRow("first and last plane")
            << QByteArray("&#x10000;&#1114111;")
            << QString::fromUtf8("\xf0\x90\x80\x80\xf4\x8f\xbf\xbf");
        // A null expected string marks a row that all three readers must refuse.
        QTest::newRow("reference to U+0000") << QByteArray("a&#0;b") << QString();
        QTest::newRow("reference to a control character") << QByteArray("a&#x1;b") << QString();
        QTest::newRow("references to surrogates")
            << QByteArray("a&#xD83D;&#xDE00;b") << QString();
        QTest::newRow("reference to a lone surrogate") << QByteArray("a&#xD800;b") << QString();
        QTest::newRow("reference to U+FFFF") << QByteArray("a&#65535;b") << QString();
        QTest::newRow("upper-case X") << QByteArray("a&#X41;b") << QString();
        QTest::newRow("upper-case X beyond the BMP") << QByteArray("a&#X1F600;b") << QString();
        QTest::newRow("reference beyond Unicode") << QByteArray("a&#x110000;b") << QString();
        // A decimal reference of 20 digits, beyond the 64-bit range, must be refused.
        QTest::newRow("reference of 20 digits")
            << QByteArray("a&#18446744073709551681;b") << QString();
    }

    void latin1NameInBothReplies()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, expected);
        // The configuration reply carries the name as raw bytes in the only SourceName, with the
        // identity fields that make it valid.
        const QByteArray config = "<response><status><code>0</code></status><confid>c</confid>"
                                  "<LoudnessMeasurement><Name>M</Name><ModelNumber>LM</ModelNumber>"
                                  "<SerialNumber>1</SerialNumber><DataSource><SourceName>" +
                                  name +
                                  "</SourceName></DataSource></LoudnessMeasurement></response>";
        // The data reply carries the same raw name bytes as its only list name, with one kSample
        // sample.
        const QByteArray data = "<response><status><code>0</code></status><confid>c</confid>"
                                "<AGDataList><Name>" +
                                name + "</Name><numAvail>1</numAvail>" + kSample +
                                "</AGDataList></response>";
        // Each reader on its own, compared at once, so that a failure names every reader
        // that differs: the configuration reply, the data reply's bytes and its decoded text.
        GetConfigResponse configReply;
        // The configuration reply goes through decodeReplyBody, just as the data text reader does,
        // while the bytes reader takes the raw bytes.
        const bool configRead = configReply.parseReply(decodeReplyBody(config));
        AcquisitionResponse bytesReply;
        const bool bytesRead = bytesReply.parseReplyBytes(data);
        AcquisitionResponse textReply;
        const bool textRead = textReply.parseReply(decodeReplyBody(data));
        QStringList got{
            "configuration: " +
                outcome(configRead, configReply.getXmlError(),
                        {configReply.getInstrumentConfig().getAgConfigs().value(0).getName()}),
            "data bytes: " +
                outcome(bytesRead, bytesReply.getXmlError(), bytesReply.getAgDataLists().keys()),
            "data text: " +
                outcome(textRead, textReply.getXmlError(), textReply.getAgDataLists().keys())};
        // Every reader is expected to give the same verdict: the decoded name, or "refused".
        const QString verdict = expected.isNull() ? QStringLiteral("refused") : expected;
        QStringList want{"configuration: " + verdict, "data bytes: " + verdict,
                         "data text: " + verdict};
        // The byte reader leaves a reference it does not take to the reading of the text.
        if (expected.isNull()) {
            // DataReplyReader::read is called directly on the raw bytes to see whether it takes
            // the reference itself.
            AcquisitionResponse byteReader;
            got << QStringLiteral("byte reader: %1")
                       .arg(DataReplyReader::read(data, byteReader) ? "took it" : "left it");
            want << QStringLiteral("byte reader: left it");
        }
        // All verdicts are joined into one string, so a failure prints every reader's result
        // together.
        QCOMPARE(got.join(QStringLiteral("; ")), want.join(QStringLiteral("; ")));
    }

    void secondDeclarationIsFatal()
    {
        // Putting the declaration in front of a body that has its own makes the document
        // unreadable; the helper removes the meter's one.
        const QString body = "<?xml version=\"1.0\"?>" + reply("<session>s</session>");
        // Adding a second declaration in front of one the body already has makes the document
        // unreadable.
        LoginResponse plain;
        QVERIFY(!plain.parse(declared(body)));
        LoginResponse helped;
        // replyDocumentText and parseReply both remove the body's own declaration, so the same
        // body reads.
        QVERIFY(helped.parse(replyDocumentText(body)));
        LoginResponse direct;
        QVERIFY(direct.parseReply(body));
    }

    void bothReadersOverOneBase()
    {
        BothReader r;
        const QString text =
            "<response><confid>c</confid><LoudnessMeasurement><Name>M</Name><DataSource><SourceName>A</SourceName>"
            "</DataSource></LoudnessMeasurement>"
            "<AGDataList><Name>A</Name>" +
            QString::fromLatin1(kSample) + "</AGDataList></response>";
        // The combined document has configuration and data sections in one response. It is valid
        // by BothReader's own rule and carries no status element.
        QVERIFY(r.parse(declared(text)));
        QCOMPARE(r.getInstrumentConfig().getName(), QString("M"));
        QVERIFY(r.getInstrumentConfig().hasAgConfig("A"));
        // The data list is found beside the configuration, with its one sample from kSample.
        QCOMPARE(r.getAgDataLists().keys(), QStringList{"A"});
        QCOMPARE(r.getAgDataLists().value("A")->size(), 1);
    }
};

KIV_TEST_MAIN(TestProtocol, QCoreApplication)
#include "tst_protocol.moc"
