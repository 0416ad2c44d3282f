/*
 * Builds an InstrumentConfig from a GETCONFIG reply as its elements are reported. Instrument
 * fields are set when their end tags arrive, while each "DataSource" fills a scratch AgConfig that
 * is reset at its start and committed to the instrument at its end. Numeric audiogroup fields pass
 * through setNumber, so text that is not a number keeps the field's previous value. endDocument
 * stamps the reply's confid as the configuration ID. isContentValid then refuses the whole reply
 * if a recorded name cannot key the configuration or a required instrument field is empty.
 */
#include "GetConfigResponse.h"

#include "code/util/src/ORQLogging.h"
#include "config/ConfigNames.h"

#include <cmath>

namespace {

// Configuration numbers are single precision on the meter. Text that is no finite number
// leaves the field as it was.
template <typename Setter>
void setNumber(const QString &text, Setter set)
{
    bool ok = false;
    // Parsed at single precision and then widened, so "12.5" arrives as 12.5. Text that toFloat
    // rejects, or a result that is not finite, calls no setter.
    const float value = text.toFloat(&ok);
    if (ok && std::isfinite(value))
        set(double(value));
}

} // namespace

GetConfigResponse::GetConfigResponse() = default;

GetConfigResponse::~GetConfigResponse() = default;

void GetConfigResponse::resetCurrentAgConfig() { m_currentAgConfig = AgConfig(); }

bool GetConfigResponse::handleStartElement(const QString &name)
{
    // Only the flag is kept here; classes derived from this one read it through
    // isInLoudnessMeasurement.
    if (name == QLatin1String("LoudnessMeasurement"))
        m_inLoudnessMeasurement = true;
    else if (name == QLatin1String("DataSource"))
        resetCurrentAgConfig();
    return true;
}

bool GetConfigResponse::handleEndElement(const QString &name)
{
    // Element names not matched below fall through every branch, so unknown tags in the reply
    // change nothing.
    const QString &text = currentText();
    InstrumentConfig &ic = m_instrumentConfig;
    AgConfig &ag = m_currentAgConfig;
    if (name == QLatin1String("LoudnessMeasurement")) {
        m_inLoudnessMeasurement = false;
    } else if (name == QLatin1String("Name")) {
        // Every "Name" element overwrites the instrument name, so the last one read wins.
        // Audiogroup names come from "SourceName" instead.
        ic.setName(text);
    } else if (name == QLatin1String("Manufacturer")) {
        ic.setManufacturer(text);
    } else if (name == QLatin1String("ModelNumber")) {
        ic.setModelNumber(text);
    } else if (name == QLatin1String("HardwareID")) {
        ic.setHardwareId(text);
    } else if (name == QLatin1String("SerialNumber")) {
        ic.setSerialNumber(text);
    } else if (name == QLatin1String("SoftwareVersion")) {
        ic.setSoftwareVersion(text);
    } else if (name == QLatin1String("PresetName")) {
        ic.setPresetName(text);
    } else if (name == QLatin1String("TimeReference")) {
        ic.setTimeReference(text);
    } else if (name == QLatin1String("DataSource")) {
        const QString source = ag.getName();
        // A repeated source keeps the first DataSource's settings and is recorded once in
        // m_listedTwice. A DataSource without a SourceName is dropped.
        if (!source.isEmpty() && ic.hasAgConfig(source)) {
            if (!m_listedTwice.contains(source))
                m_listedTwice.append(source);
        } else if (!source.isEmpty()) {
            // Only the first refused name is kept. The audiogroup is still stored, but
            // isContentValid later rejects the whole reply because of it.
            if (m_badKeyName.isEmpty())
                checkConfigKeyName(source, QStringLiteral("Audiogroup"), &m_badKeyName);
            ic.setAgConfig(ag);
        }
        // The scratch AgConfig is emptied whether it was stored, recorded as a repeat or dropped.
        resetCurrentAgConfig();
    } else if (name == QLatin1String("SourceName")) {
        ag.setName(text);
    } else if (name == QLatin1String("AudioMode")) {
        ag.setAudioMode(text);
    } else if (name == QLatin1String("Domain")) {
        ag.setDomain(text);
    } else if (name == QLatin1String("LoudnessMode")) {
        ag.setLoudnessMode(text);
    } else if (name == QLatin1String("LoudnessUnit")) {
        // Compared whole later: values in "LU" are relative to the target loudness.
        const QString unit = text.trimmed();
        // A blank unit keeps the default rather than storing an empty string.
        if (!unit.isEmpty())
            ag.setLoudnessUnit(unit);
    } else if (name == QLatin1String("LoudnessMinDb")) {
        setNumber(text, [&](double v) { ag.setLoudnessMinDb(v); });
    } else if (name == QLatin1String("LoudnessMaxDb")) {
        setNumber(text, [&](double v) { ag.setLoudnessMaxDb(v); });
    } else if (name == QLatin1String("TargetLoudness")) {
        setNumber(text, [&](double v) { ag.setTargetLoudness(v); });
    } else if (name == QLatin1String("RefTPMax")) {
        setNumber(text, [&](double v) { ag.setRefTPMax(v); });
    } else if (name == QLatin1String("ThresholdMinTP")) {
        // The Min thresholds set the secondary upper limits, except for integrated loudness, where
        // Min sets the lower limits.
        setNumber(text, [&](double v) { ag.setTPUpperSecondaryThreshold(v); });
    } else if (name == QLatin1String("ThresholdMaxTP")) {
        setNumber(text, [&](double v) { ag.setTPUpperThreshold(v); });
    } else if (name == QLatin1String("ThresholdMinMomentary")) {
        setNumber(text, [&](double v) { ag.setMUpperSecondaryThreshold(v); });
    } else if (name == QLatin1String("ThresholdMaxMomentary")) {
        setNumber(text, [&](double v) { ag.setMUpperThreshold(v); });
    } else if (name == QLatin1String("ThresholdMinShort")) {
        setNumber(text, [&](double v) { ag.setSUpperSecondaryThreshold(v); });
    } else if (name == QLatin1String("ThresholdMaxShort")) {
        setNumber(text, [&](double v) { ag.setSUpperThreshold(v); });
    } else if (name == QLatin1String("ThresholdMinIntegrated")) {
        setNumber(text, [&](double v) { ag.setILowerThreshold(v); });
    } else if (name == QLatin1String("ThresholdMinIntegratedSecondary")) {
        setNumber(text, [&](double v) { ag.setILowerSecondaryThreshold(v); });
    } else if (name == QLatin1String("ThresholdMaxIntegrated")) {
        setNumber(text, [&](double v) { ag.setIUpperThreshold(v); });
    } else if (name == QLatin1String("ThresholdMaxIntegratedSecondary")) {
        setNumber(text, [&](double v) { ag.setIUpperSecondaryThreshold(v); });
    }
    return true;
}

bool GetConfigResponse::endDocument()
{
    const QString source = m_currentAgConfig.getName();
    // A DataSource still open at the end of the document is discarded, because its name is empty
    // or it was never stored.
    if (source.isEmpty() || !m_instrumentConfig.hasAgConfig(source))
        resetCurrentAgConfig();
    m_instrumentConfig.setConfigurationID(getConfid());
    return true;
}

bool GetConfigResponse::isContentValid() const
{
    const InstrumentConfig &ic = m_instrumentConfig;
    // The names key the configuration file and the database files: a name that would not
    // read back unchanged must not enter the configuration, not even in part.
    QString message = m_badKeyName;
    // The instrument name is checked only when no audiogroup name was refused, so at most one
    // message is logged.
    if (message.isEmpty() && !ic.getName().isEmpty())
        checkConfigKeyName(ic.getName(), QStringLiteral("Instrument"), &message);
    if (!message.isEmpty()) {
        KIV_LOG(2, "GetConfigResponse: %s\n", message.toUtf8().constData());
        return false;
    }
    // After the name checks pass, the reply is valid only if the name, configuration ID, model
    // number and serial number are all non-empty.
    return !ic.getName().isEmpty() && !ic.getConfigurationID().isEmpty() &&
           !ic.getModelNumber().isEmpty() && !ic.getSerialNumber().isEmpty();
}
