/*
 * Holds one instrument's connection settings, its reported identity fields and its audiogroups
 * keyed by source name, and moves them to and from the XML configuration. A value refused during
 * validation is recorded twice: as text for the user and as the original value per field. toXml
 * writes the originals back in place of the repaired values. update merges an instrument's report
 * into the identity fields and into the audiogroups both sides know, without adding or removing
 * any.
 */
#include "InstrumentConfig.h"

#include "ConfigQuery.h"
#include "ConfigReflection.h"
#include "SystemConfigXml.h"

#include <XMLTag.h>

#include <QDateTime>

namespace {
QString nowStamp()
{
    // Read from the local clock, day first, with minute precision and a 24-hour time.
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}
} // namespace

// New instruments start with port "80" and a change stamp taken now.
InstrumentConfig::InstrumentConfig()
    : m_port(QStringLiteral("80")), m_lastConfigurationChange(nowStamp())
{
}

InstrumentConfig::InstrumentConfig(const QString &name)
    : m_port(QStringLiteral("80")), m_name(name), m_lastConfigurationChange(nowStamp())
{
}

// Reads no clock and sets nothing. Used where every field is assigned afterwards.
InstrumentConfig::InstrumentConfig(NoStamp) {}

// Copies do not need the clock: every field is assigned.
InstrumentConfig::InstrumentConfig(const InstrumentConfig &other) : InstrumentConfig(NoStamp())
{
    *this = other;
}

InstrumentConfig::~InstrumentConfig() = default;

// Every member is listed by hand. A new field must be added here, or copies, including the one the
// copy constructor makes, will lose it.
InstrumentConfig &InstrumentConfig::operator=(const InstrumentConfig &o)
{
    if (this == &o)
        return *this;
    m_ipAdr = o.m_ipAdr;
    m_port = o.m_port;
    m_pass = o.m_pass;
    m_name = o.m_name;
    m_manufacturer = o.m_manufacturer;
    m_modelNumber = o.m_modelNumber;
    m_hardwareId = o.m_hardwareId;
    m_serialNumber = o.m_serialNumber;
    m_softwareVersion = o.m_softwareVersion;
    m_presetName = o.m_presetName;
    m_lastConfigurationChange = o.m_lastConfigurationChange;
    m_configurationID = o.m_configurationID;
    m_timeReference = o.m_timeReference;
    m_refusedAtLoad = o.m_refusedAtLoad;
    m_refusedValues = o.m_refusedValues;
    // A value copy (see SystemConfig's): shared until either side changes.
    m_agConfigs = o.m_agConfigs;
    return *this;
}

void InstrumentConfig::setRefusedAtLoad(const QString &text)
{
    m_refusedAtLoad = text;
    // Clearing the text also drops the kept originals, so toXml then writes the current values
    // again.
    if (text.isEmpty())
        m_refusedValues.clear();
}

void InstrumentConfig::keepRefusedValue(const QString &field, const QString &value)
{
    m_refusedValues.insert(field, value);
}

QString InstrumentConfig::refusedValueNotice() const
{
    if (m_refusedAtLoad.isEmpty())
        return QString();
    // Selects the wording: only the address refused gives "address is" and "<IpAdr>", and both
    // refused give "address and port are" and "<IpAdr> and <Port>".
    const bool ip = isValueRefused(QStringLiteral("IpAdr"));
    const bool port = isValueRefused(QStringLiteral("Port"));
    // The settings window has no place for them: the file is where they are mended, while
    // the program is closed, since it writes the values as found over any edit.
    const QString what = ip && port ? QStringLiteral("address and port are")
                         : ip       ? QStringLiteral("address is")
                                    : QStringLiteral("port is");
    const QString elements = ip && port ? QStringLiteral("<IpAdr> and <Port>")
                             : ip       ? QStringLiteral("<IpAdr>")
                                        : QStringLiteral("<Port>");
    // Two lines: a tool tip does not wrap. The file is named whole where it is to be edited.
    return QStringLiteral("%1, kept in %2 as found.\nThe meter does not log until a valid %3 "
                          "saved there: close KIV, correct %4 in %5 and start KIV again.")
        .arg(m_refusedAtLoad, systemConfigFileName(), what, elements,
             systemConfigFilePath());
}

void InstrumentConfig::setAgConfigs(const QList<AgConfig> &configs)
{
    // The map is rebuilt from scratch, so any audiogroup not in `configs` is gone afterwards.
    m_agConfigs.clear();
    for (const AgConfig &config : configs)
        m_agConfigs.insert(config.getName(), config);
}

AgConfig InstrumentConfig::getAgConfig(const QString &sourceName) const
{
    auto it = m_agConfigs.constFind(sourceName);
    // A missing name gives a default-constructed AgConfig, so hasAgConfig is the way to tell
    // absence apart.
    return it != m_agConfigs.constEnd() ? *it : AgConfig();
}

void InstrumentConfig::setAgConfig(const AgConfig &config)
{
    // Inserts or replaces under the config's own name.
    auto it = m_agConfigs.find(config.getName());
    if (it != m_agConfigs.end())
        *it = config;
    else
        m_agConfigs.insert(config.getName(), config);
}

void InstrumentConfig::update(const InstrumentConfig &report)
{
    // Only a report carrying the same name is merged. The address, port, password and refusals are
    // never taken from a report.
    if (&report == this || report.m_name != m_name)
        return;
    m_manufacturer = report.m_manufacturer;
    m_modelNumber = report.m_modelNumber;
    m_hardwareId = report.m_hardwareId;
    m_serialNumber = report.m_serialNumber;
    m_softwareVersion = report.m_softwareVersion;
    m_presetName = report.m_presetName;
    m_configurationID = report.m_configurationID;
    m_lastConfigurationChange = report.m_lastConfigurationChange;
    m_timeReference = report.m_timeReference;
    // Only audiogroups already held here are updated. Ones missing from the report keep their
    // values, and extra ones in the report are ignored.
    for (auto it = m_agConfigs.begin(); it != m_agConfigs.end(); ++it) {
        auto reported = report.m_agConfigs.constFind(it.key());
        if (reported != report.m_agConfigs.constEnd())
            it->update(*reported);
    }
}

bool InstrumentConfig::areAllAgConfigsImported() const
{
    // An empty audiogroup map counts as all imported, which makes the validator skip the address
    // and port checks.
    for (const AgConfig &config : m_agConfigs)
        if (!config.getImported())
            return false;
    return true;
}

bool InstrumentConfig::findImportedStateMismatch(const InstrumentConfig &other,
                                                 QString *sourceName) const
{
    // Only source names present on both sides are compared. The first mismatch in this map's
    // iteration order is reported.
    for (auto it = m_agConfigs.constBegin(); it != m_agConfigs.constEnd(); ++it) {
        auto theirs = other.m_agConfigs.constFind(it.key());
        if (theirs != other.m_agConfigs.constEnd() && theirs->getImported() != it->getImported()) {
            if (sourceName)
                *sourceName = it.key();
            return true;
        }
    }
    return false;
}

// Not by the name's emptiness: an audiogroup read from the file may have an empty one.
bool InstrumentConfig::hasImportedStateMismatch(const InstrumentConfig &other) const
{
    return findImportedStateMismatch(other, nullptr);
}

QString InstrumentConfig::getImportedStateMismatchAg(const InstrumentConfig &other) const
{
    QString sourceName;
    // The name stays empty when nothing mismatches.
    findImportedStateMismatch(other, &sourceName);
    return sourceName;
}

void InstrumentConfig::toXml(XMLTag &parent) const
{
    XMLTag tag(QStringLiteral("Instrument"));
    tag.setAttribute(QStringLiteral("Name"), m_name);
    // Without refusals the fields are written directly. Otherwise a copy carries the originals for
    // IpAdr and Port, so this object keeps its repaired values in memory while the file keeps what
    // was found.
    if (m_refusedValues.isEmpty()) {
        writeObjectFields(*this, tag);
    } else {
        InstrumentConfig asFound(*this);
        asFound.m_ipAdr = m_refusedValues.value(QStringLiteral("IpAdr"), m_ipAdr);
        asFound.m_port = m_refusedValues.value(QStringLiteral("Port"), m_port);
        writeObjectFields(asFound, tag);
    }
    XMLTag groups(QStringLiteral("AudioGroups"));
    for (const AgConfig &config : m_agConfigs)
        config.toXml(groups);
    tag.appendChild(groups);
    parent.appendChild(tag);
}

InstrumentConfig InstrumentConfig::fromXml(const QString &name, ConfigQuery &query)
{
    InstrumentConfig config(name);
    // The query is bound to this instrument before any field or audiogroup is read.
    query.bindInstrumentId(name);
    readObjectFields(config, query, ConfigQuery::SectionInstrument);
    // A missing port is no port: polling port 80 instead would go unnoticed.
    if (query.field(ConfigQuery::SectionInstrument, QStringLiteral("Port")).trimmed().isEmpty())
        config.setPort(QString());
    const QStringList sourceNames = query.names(ConfigQuery::SectionAudioGroup);
    for (const QString &sourceName : sourceNames) {
        // The first of duplicate SourceNames wins.
        if (!config.hasAgConfig(sourceName))
            config.setAgConfig(AgConfig::fromXml(sourceName, query));
    }
    return config;
}
