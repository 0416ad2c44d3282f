/*
 * Validates a loaded configuration and, when asked, repairs it. The validators are layered:
 * SystemConfigValidator over InstrumentConfigValidator over AgConfigValidator, with the SMTP and
 * alert-contact validators beside them. Each one holds a raw pointer given by setConfig and
 * answers through validate. With fix false it stops at the first problem and leaves a message.
 * With fix true it overwrites bad values with fixed repair values and returns false when anything
 * had to change. Outer validators point inner ones at local copies and write the repaired copies
 * back, so setConfig must come before validate, and the pointer lives only for that call.
 */
#include "ConfigValidators.h"

#include "SystemConfig.h"

#include <ORQLogging.h>

#include <QRegExp>
#include <QSet>
#include <QUrl>

AConfigValidator::~AConfigValidator() = default;

// ---------------------------------------------------------------- audiogroup

bool AgConfigValidator::isThresholdValueValid(double value)
{
    // Written so that NaN fails as well.
    return value >= kThresholdMin && value <= kThresholdMax;
}

bool AgConfigValidator::isCountValid(int count) { return count >= kCountMin && count <= kCountMax; }

namespace {

// A value as the settings fields show it.
QString level(double value, const char *unit)
{
    // Uses 'g' with 6 significant digits: -3.5 prints as "-3.5 LU", 0.0000001 as "1e-07 LU", and
    // NaN as "nan LU".
    return QStringLiteral("%1 %2").arg(QString::number(value, 'g', 6), QLatin1String(unit));
}

// A main and a secondary value that fail: the range where one lies outside it, else the rule
// between them that is broken (secondary above main, or below it for a lower limit).
QString pairDetail(double main, double secondary, const char *unit, bool lowerLimit)
{
    const auto ok = &AgConfigValidator::isThresholdValueValid;
    // The range is reported before the ordering. With a NaN or out-of-range value, a comparison
    // between the two values would not tell the user what to type.
    if (!ok(main) || !ok(secondary))
        return QStringLiteral("allowed: %1 to %2 %3; main set %4, secondary set %5")
            .arg(QString::number(AgConfigValidator::kThresholdMin, 'f', 1),
                 QString::number(AgConfigValidator::kThresholdMax, 'f', 1), QLatin1String(unit),
                 level(main, unit), level(secondary, unit));
    // Example for an upper limit with main 2 and secondary 3: "the secondary set's value, 3 LU,
    // must not lie above the main set's value, 2 LU".
    return QStringLiteral("the secondary set's value, %1, must not lie %2 the main set's value, %3")
        .arg(level(secondary, unit),
             lowerLimit ? QStringLiteral("below") : QStringLiteral("above"), level(main, unit));
}

} // namespace

// Checks run in a fixed order: one set active, the loudness upper pair, the loudness lower pair,
// lower against upper within each set, then the momentary, short and true-peak pairs. Only the
// first failure is returned.
QString AgConfigValidator::checkThresholds(QString *detail) const
{
    const AgConfig &c = *m_config;
    const auto ok = &AgConfigValidator::isThresholdValueValid;
    // Sets the detail and returns the message as Latin-1 text. The first check, on the active
    // sets, returns without it and so leaves the detail empty.
    const auto fail = [detail](const char *message, const QString &said) {
        if (detail)
            *detail = said;
        return QString::fromLatin1(message);
    };
    // The detail is cleared up front, so a pass, or a failure of the active-set check, leaves it
    // empty.
    if (detail)
        detail->clear();
    if (!c.getMainThresholdActiveState() && !c.getSecondaryThresholdActiveState())
        return QStringLiteral("At least one threshold must be active");
    // For an upper limit the secondary value may not exceed the main: main 2 with secondary 1.5
    // passes, and secondary 2.5 fails.
    if (!ok(c.getIUpperThreshold()) || !ok(c.getIUpperSecondaryThreshold()) ||
        c.getIUpperSecondaryThreshold() > c.getIUpperThreshold())
        return fail("Invalid Loudness Upper threshold value",
                    pairDetail(c.getIUpperThreshold(), c.getIUpperSecondaryThreshold(), "LU",
                               false));
    // For a lower limit the rule is mirrored, with the secondary at or above the main: main -2
    // with secondary -1.5 passes, and secondary -2.5 fails.
    if (!ok(c.getILowerSecondaryThreshold()) || !ok(c.getILowerThreshold()) ||
        c.getILowerSecondaryThreshold() < c.getILowerThreshold())
        return fail("Invalid Loudness Lower threshold value",
                    pairDetail(c.getILowerThreshold(), c.getILowerSecondaryThreshold(), "LU",
                               true));
    // This check is reached only when all four loudness values lie in range.
    if (c.getILowerThreshold() > c.getIUpperThreshold() ||
        c.getILowerSecondaryThreshold() > c.getIUpperSecondaryThreshold()) {
        // When both sets break, the main set is the one named in the detail.
        const bool main = c.getILowerThreshold() > c.getIUpperThreshold();
        return fail(
            "Upper threshold must be greather than the Lower",
            QStringLiteral("in the %1 set, Lower, %2, lies above Upper, %3")
                .arg(main ? QStringLiteral("main") : QStringLiteral("secondary"),
                     level(main ? c.getILowerThreshold() : c.getILowerSecondaryThreshold(), "LU"),
                     level(main ? c.getIUpperThreshold() : c.getIUpperSecondaryThreshold(),
                           "LU")));
    }
    if (!ok(c.getMUpperThreshold()) || !ok(c.getMUpperSecondaryThreshold()) ||
        c.getMUpperSecondaryThreshold() > c.getMUpperThreshold())
        return fail("Invalid Momentary threshold value",
                    pairDetail(c.getMUpperThreshold(), c.getMUpperSecondaryThreshold(), "LU",
                               false));
    if (!ok(c.getSUpperThreshold()) || !ok(c.getSUpperSecondaryThreshold()) ||
        c.getSUpperSecondaryThreshold() > c.getSUpperThreshold())
        return fail("Invalid Short threshold value",
                    pairDetail(c.getSUpperThreshold(), c.getSUpperSecondaryThreshold(), "LU",
                               false));
    if (!ok(c.getTPUpperThreshold()) || !ok(c.getTPUpperSecondaryThreshold()) ||
        c.getTPUpperSecondaryThreshold() > c.getTPUpperThreshold())
        return fail("Invalid TruePeak value",
                    pairDetail(c.getTPUpperThreshold(), c.getTPUpperSecondaryThreshold(), "dBTP",
                               false));
    return QString();
}

QString AgConfigValidator::checkCounts(QString *detail) const
{
    const AgConfig &c = *m_config;
    // All ten counts share one range, so the detail names the allowed range but not which count
    // broke it.
    const int counts[] = {c.getIUpperCountMainThreshold(),  c.getIUpperCountSecondaryThreshold(),
                          c.getILowerCountMainThreshold(),  c.getILowerCountSecondaryThreshold(),
                          c.getMCountMainThreshold(),       c.getMCountSecondaryThreshold(),
                          c.getSCountMainThreshold(),       c.getSCountSecondaryThreshold(),
                          c.getTPCountMainThreshold(),      c.getTPCountSecondaryThreshold()};
    if (detail)
        detail->clear();
    for (int count : counts) {
        if (isCountValid(count))
            continue;
        if (detail)
            *detail = QStringLiteral("allowed: %1 to %2").arg(kCountMin).arg(kCountMax);
        return QStringLiteral("Invalid threshold count");
    }
    return QString();
}

// Each failing pair is repaired by giving both of its values one fixed number. The secondary then
// equals the main, and the pair passes its ordering test.
bool AgConfigValidator::fixThresholds()
{
    AgConfig &c = *m_config;
    const auto ok = &AgConfigValidator::isThresholdValueValid;
    // The I checks look at the values as found, before any repair below.
    const double iUpper = c.getIUpperThreshold();
    const double iUpperSec = c.getIUpperSecondaryThreshold();
    const double iLower = c.getILowerThreshold();
    const double iLowerSec = c.getILowerSecondaryThreshold();
    bool unchanged = true;

    if (!c.getMainThresholdActiveState() && !c.getSecondaryThresholdActiveState()) {
        c.setMainThresholdActiveState(true);
        unchanged = false;
    }
    // Trace: with iUpper 2 and iUpperSec 3, the secondary lies above the main, so both become 1.0.
    if (!ok(iUpper) || !ok(iUpperSec) || iUpperSec > iUpper) {
        c.setIUpperThreshold(1.0);
        c.setIUpperSecondaryThreshold(1.0);
        unchanged = false;
    }
    if (!ok(iLowerSec) || !ok(iLower) || iLowerSec < iLower) {
        c.setILowerThreshold(-1.0);
        c.setILowerSecondaryThreshold(-1.0);
        unchanged = false;
    }
    // The cross checks test the values as found, not the repairs above. They may set a value that
    // was already repaired to the same number again.
    if (!ok(iUpper) || !ok(iLower) || iLower > iUpper) {
        c.setIUpperThreshold(1.0);
        c.setILowerThreshold(-1.0);
        unchanged = false;
    }
    if (!ok(iUpperSec) || !ok(iLowerSec) || iLowerSec > iUpperSec) {
        c.setIUpperSecondaryThreshold(1.0);
        c.setILowerSecondaryThreshold(-1.0);
        unchanged = false;
    }
    // The momentary, short and true-peak pairs are read live. Nothing earlier in this method
    // writes them.
    if (!ok(c.getMUpperThreshold()) || !ok(c.getMUpperSecondaryThreshold()) ||
        c.getMUpperSecondaryThreshold() > c.getMUpperThreshold()) {
        c.setMUpperThreshold(8.0);
        c.setMUpperSecondaryThreshold(8.0);
        unchanged = false;
    }
    if (!ok(c.getSUpperThreshold()) || !ok(c.getSUpperSecondaryThreshold()) ||
        c.getSUpperSecondaryThreshold() > c.getSUpperThreshold()) {
        c.setSUpperThreshold(3.0);
        c.setSUpperSecondaryThreshold(3.0);
        unchanged = false;
    }
    if (!ok(c.getTPUpperThreshold()) || !ok(c.getTPUpperSecondaryThreshold()) ||
        c.getTPUpperSecondaryThreshold() > c.getTPUpperThreshold()) {
        c.setTPUpperThreshold(-3.0);
        c.setTPUpperSecondaryThreshold(-3.0);
        unchanged = false;
    }
    return unchanged;
}

bool AgConfigValidator::fixCounts()
{
    AgConfig &c = *m_config;
    bool unchanged = true;
    // A generic lambda takes each setter. Any count outside the range becomes 1 and marks the
    // config as changed.
    auto fix = [&unchanged](int value, auto setter) {
        if (!isCountValid(value)) {
            setter(1);
            unchanged = false;
        }
    };
    fix(c.getIUpperCountMainThreshold(), [&c](int v) { c.setIUpperCountMainThreshold(v); });
    fix(c.getIUpperCountSecondaryThreshold(), [&c](int v) { c.setIUpperCountSecondaryThreshold(v); });
    fix(c.getILowerCountMainThreshold(), [&c](int v) { c.setILowerCountMainThreshold(v); });
    fix(c.getILowerCountSecondaryThreshold(), [&c](int v) { c.setILowerCountSecondaryThreshold(v); });
    fix(c.getMCountMainThreshold(), [&c](int v) { c.setMCountMainThreshold(v); });
    fix(c.getMCountSecondaryThreshold(), [&c](int v) { c.setMCountSecondaryThreshold(v); });
    fix(c.getSCountMainThreshold(), [&c](int v) { c.setSCountMainThreshold(v); });
    fix(c.getSCountSecondaryThreshold(), [&c](int v) { c.setSCountSecondaryThreshold(v); });
    fix(c.getTPCountMainThreshold(), [&c](int v) { c.setTPCountMainThreshold(v); });
    fix(c.getTPCountSecondaryThreshold(), [&c](int v) { c.setTPCountSecondaryThreshold(v); });
    return unchanged;
}

bool AgConfigValidator::validate(QString &message, bool fix)
{
    // With no config, false is returned and the message is left untouched.
    if (!m_config)
        return false;
    m_detail.clear();
    if (!fix) {
        // Counts are checked only after the thresholds pass, so detail() always describes
        // whichever check failed first.
        message = checkThresholds(&m_detail);
        if (!message.isEmpty())
            return false;
        message = checkCounts(&m_detail);
        return message.isEmpty();
    }
    // The two results are held in separate variables so that fixCounts runs even when
    // fixThresholds already changed something; putting both calls in one && would skip it.
    const bool thresholdsUnchanged = fixThresholds();
    const bool countsUnchanged = fixCounts();
    // Under fix the message is always empty, and detail() stays cleared.
    message.clear();
    return thresholdsUnchanged && countsUnchanged;
}

// ---------------------------------------------------------------- instrument

QString InstrumentConfigValidator::defaultIpAdr() { return QStringLiteral("http://localhost"); }

// Appends a text such as Port "0" refused (allowed: a whole number from 1 to 49151) to the refusal
// text, joined by "; ". It also keeps the original value for its field, which
// InstrumentConfig::toXml writes back in place of the repair.
void InstrumentConfigValidator::refuse(const char *field, const QString &value, const char *allowed)
{
    const QString text = QStringLiteral("%1 \"%2\" refused (allowed: %3)")
                             .arg(QLatin1String(field), value, QLatin1String(allowed));
    const QString earlier = m_config->getRefusedAtLoad();
    m_config->setRefusedAtLoad(earlier.isEmpty() ? text : earlier + QStringLiteral("; ") + text);
    m_config->keepRefusedValue(QLatin1String(field), value);
}

void InstrumentConfigValidator::tellRefused(const QString &before)
{
    // In the start-up box's words: where a valid value is saved, not a save that cannot help.
    if (m_config->getRefusedAtLoad() != before)
        KIV_LOG(2, "Configuration of instrument %s: %s\n", qUtf8Printable(m_config->getName()),
                qUtf8Printable(
                    m_config->refusedValueNotice().replace(QLatin1Char('\n'), QLatin1Char(' '))));
}

bool InstrumentConfigValidator::isIpValid(bool fix)
{
    // An instrument whose audiogroups are all imported skips the address check. This includes an
    // instrument with no audiogroups at all.
    if (m_config->areAllAgConfigsImported())
        return true;
    const QString ip = m_config->getIpAdr();
    const QUrl url(ip);
    if (!ip.isEmpty() && url.isValid() && url.port() == -1)
        return true;
    if (fix) {
        refuse("IpAdr", ip, "an address without a port, as http://192.168.0.10");
        // The refused value is recorded before it is overwritten, so the original survives for
        // toXml.
        m_config->setIpAdr(defaultIpAdr());
    }
    return false;
}

bool InstrumentConfigValidator::isPortValid(bool fix)
{
    if (m_config->areAllAgConfigsImported())
        return true;
    bool ok = false;
    // Base 10 only, so "0x50" fails to parse. An empty port, as fromXml leaves it when the element
    // is missing, also fails and is refused here.
    const int port = m_config->getPort().toInt(&ok, 10);
    // Port 0 names no port: nothing listens there, no connection could be made.
    if (ok && port >= 1 && port <= 49151)
        return true;
    if (fix) {
        refuse("Port", m_config->getPort(), "a whole number from 1 to 49151");
        m_config->setPort(QStringLiteral("80"));
    }
    return false;
}

bool InstrumentConfigValidator::validate(QString &message, bool fix)
{
    if (!m_config)
        return false;
    // The refusal text is captured before both checks, so tellRefused logs one line covering the
    // address and the port.
    const QString refusedBefore = m_config->getRefusedAtLoad();
    const bool ipValid = isIpValid(fix);
    const bool portValid = isPortValid(fix);
    tellRefused(refusedBefore);
    bool result = ipValid && portValid;
    // Without fix, an address or port failure stops the check before any audiogroup is looked at.
    // With fix, every audiogroup is still checked and repaired.
    if (!result && !fix) {
        message = QStringLiteral("Invalid ip address or port");
        return false;
    }
    const QList<AgConfig> agConfigs = m_config->getAgConfigs();
    for (const AgConfig &agConfig : agConfigs) {
        // The audiogroup validator takes a non-const pointer, so it works on a copy. Only a copy
        // whose validate failed is stored back under its name.
        AgConfig copy(agConfig);
        QString agMessage;
        m_agValidator.setConfig(&copy);
        if (m_agValidator.validate(agMessage, fix))
            continue;
        result = false;
        if (!fix) {
            message = QStringLiteral("Error\nInstrument: %1. %2 in AudioGroup: %3")
                          .arg(m_config->getName(), agMessage, copy.getName());
            // What is allowed, or the rule broken, so that the user sees what to type.
            if (!m_agValidator.detail().isEmpty())
                message += QStringLiteral(" (%1)").arg(m_agValidator.detail());
            return false;
        }
        m_config->removeAgConfig(copy.getName());
        m_config->setAgConfig(copy);
    }
    return result;
}

// ---------------------------------------------------------------- SMTP and contacts

bool isValidEmailAddress(const QString &address)
{
    QRegExp pattern(QStringLiteral("\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,4}\\b"),
                    Qt::CaseInsensitive);
    return pattern.exactMatch(address);
}

bool SMTPConfigValidator::validate(QString &message, bool fix)
{
    if (!m_config)
        return false;
    // This generic text is preset because the empty-host failure below returns it without setting
    // its own.
    message = QStringLiteral("Invalid fields in SMTP section.");
    const QString type = m_config->getConnectionType();
    // The type must be exactly "TCP" or "SSL", compared with case, and no fix applies.
    if (type != QLatin1String("TCP") && type != QLatin1String("SSL")) {
        message = QStringLiteral("Unknown connection type.");
        return false;
    }
    if (m_config->getHost().isEmpty())
        return false;
    bool repaired = false;
    // Only the port is repaired under fix, to 465. Type, host and sender address failures return
    // false even when fix is set.
    if (m_config->getPort() < kPortMin || m_config->getPort() > kPortMax) {
        if (!fix) {
            message = QStringLiteral("Invalid SMTP port.");
            return false;
        }
        message.clear();
        m_config->setPort(465);
        repaired = true;
    }
    if (!isValidEmailAddress(m_config->getSenderEmailAddress())) {
        message = QStringLiteral("Invalid sender email address.");
        return false;
    }
    message.clear();
    // A repaired port still means the settings were not valid as found.
    return !repaired;
}

// Needs a non-empty name and an address that isValidEmailAddress accepts; the name is checked
// first.
bool AlertContactConfigValidator::validate(QString &message, bool)
{
    message.clear();
    if (!m_config)
        return false;
    if (m_config->getName().isEmpty()) {
        message = QStringLiteral("First name and last name are mandatory fields !");
        return false;
    }
    if (!isValidEmailAddress(m_config->getEmail())) {
        message = QStringLiteral("Invalid E-mail address !");
        return false;
    }
    return true;
}

bool AlertContactConfigListValidator::validate(QString &message, bool)
{
    if (!m_config)
        return false;
    const QList<AlertContactConfig> &contacts = *m_config;
    QSet<QString> seen;
    for (const AlertContactConfig &contact : contacts) {
        // Names are compared exactly, with case. A duplicate is reported before any single contact
        // is checked, even when the contacts are otherwise invalid.
        if (seen.contains(contact.getName())) {
            message = QStringLiteral("Duplicate alert contact name");
            return false;
        }
        seen.insert(contact.getName());
    }
    for (const AlertContactConfig &contact : contacts) {
        AlertContactConfig copy(contact);
        QString contactMessage;
        m_contactValidator.setConfig(&copy);
        // Validated with fix false on a copy. No contact is ever changed or written back.
        if (!m_contactValidator.validate(contactMessage, false)) {
            message = QStringLiteral("Error in Alert Contact Config: %1").arg(contactMessage);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- system

namespace {
// Member-function pointers let one loop check and repair each integer setting. Each repair value
// lies inside its own [min, max].
struct SystemRange {
    int (SystemConfig::*get)() const;
    void (SystemConfig::*set)(int);
    int min;
    int max;
    int repair;
};
} // namespace

bool SystemConfigValidator::validate(QString &message, bool fix)
{
    if (!m_config)
        return false;
    SystemConfig &config = *m_config;
    // The table is built once. Its ranges are inclusive: an acquisition timeout of 2000 or 4000
    // passes, and 1999 fails and under fix becomes 3000.
    static const SystemRange ranges[] = {
        {&SystemConfig::getAcquisitionTimeout, &SystemConfig::setAcquisitionTimeout, 2000, 4000, 3000},
        {&SystemConfig::getBackupCheckTimeout, &SystemConfig::setBackupCheckTimeout, 1000, 21600000,
         500000},
        {&SystemConfig::getPlotLiveModeBuffer, &SystemConfig::setPlotLiveModeBuffer, 0, 15000, 2000},
        {&SystemConfig::getNetworkRequestTimeout, &SystemConfig::setNetworkRequestTimeout, 10000,
         300000, 30000},
    };
    bool valid = true;
    // Every range is checked even after a failure, so fix repairs all of them in one pass.
    for (const SystemRange &range : ranges) {
        const int value = (config.*range.get)();
        if (value >= range.min && value <= range.max)
            continue;
        valid = false;
        if (fix)
            (config.*range.set)(range.repair);
    }
    if (!valid && !fix) {
        message = QStringLiteral("Invalid System settings");
        return false;
    }

    // Each instrument in the copied list is validated through a pointer. The list is written back
    // only when some instrument failed, that is, when it was repaired.
    QList<InstrumentConfig> instruments = config.getInstruments();
    bool instrumentsValid = true;
    for (InstrumentConfig &instrument : instruments) {
        m_instrumentValidator.setConfig(&instrument);
        // The caller's message is passed straight through, so a failing instrument's own text
        // reaches the caller.
        if (m_instrumentValidator.validate(message, fix))
            continue;
        instrumentsValid = false;
        if (!fix)
            return false;
    }
    if (!instrumentsValid) {
        valid = false;
        config.setInstruments(instruments);
    }

    // The SMTP settings and the contacts are checked only when alerts are enabled. Otherwise they
    // are left as they are, however wrong.
    if (config.getAlertsEnabled()) {
        SMTPConfig smtp = config.getSMTPConfig();
        m_smtpValidator.setConfig(&smtp);
        if (!m_smtpValidator.validate(message, fix)) {
            valid = false;
            if (!fix)
                return false;
        }
        // The SMTP copy is written back even when it passed. Under fix it carries any repaired
        // port.
        config.setSMTPConfig(smtp);

        QList<AlertContactConfig> contacts = config.getAlertContacts();
        m_contactListValidator.setConfig(&contacts);
        // Contacts are always checked without fix. Under fix, a contact problem makes the result
        // false but does not stop the validation.
        if (!m_contactListValidator.validate(message, false)) {
            valid = false;
            if (!fix)
                return false;
        }
    }
    // When the result is false under fix, the message keeps whatever the last validator to run
    // wrote, which may be empty.
    if (valid)
        message.clear();
    return valid;
}
