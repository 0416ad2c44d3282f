/*
 * Builds the sample data for the guide's pictures: eight audiogroups spread over five instruments,
 * and a SystemConfig made from them. configuration() walks the audiogroups in list order and
 * groups them by instrument name. It creates an instrument the first time its name appears and
 * gives it one AgConfig per group. It then runs the validator over each instrument and adds alert
 * contacts, mail server and report settings.
 */
#include "SampleMeters.h"

#include <AlertContactConfig.h>
#include <ConfigValidators.h>
#include <ReportConfig.h>
#include <SMTPConfig.h>
#include <TestConfigs.h>

#include <algorithm>

namespace SampleMeters {

namespace {

Audiogroup audiogroup(const QString &instrument, const QString &address, const QString &name)
{
    Audiogroup made;
    made.instrument = instrument;
    made.address = address;
    made.name = name;
    return made;
}

// Every group gets the LU unit, a -23 target and the main threshold on; only groups that are not
// imported get alerts enabled.
AgConfig agConfig(const Audiogroup &group)
{
    AgConfig config(group.name);
    config.setImported(group.imported);
    config.setHasLoggingEnabled(group.logging);
    config.setLoudnessUnit(QStringLiteral("LU"));
    config.setTargetLoudness(-23.0);
    config.setMainThresholdActiveState(true);
    config.setAlertsEnabled(!group.imported);
    return config;
}

} // namespace

QList<Audiogroup> audiogroups()
{
    const QString studioA = QStringLiteral("Studio A");
    const QString studioB = QStringLiteral("Studio B");
    const QString addressA = QStringLiteral("192.168.10.21");
    const QString addressB = QStringLiteral("192.168.10.22");
    // Evening_i is the one imported group, so its AgConfig gets alerts off.
    Audiogroup evening = audiogroup(studioA, addressA, QStringLiteral("Evening_i"));
    evening.imported = true;
    Audiogroup weather = audiogroup(studioB, addressB, QStringLiteral("Weather"));
    weather.logging = false;
    Audiogroup music = audiogroup(QStringLiteral("Studio C"), QStringLiteral("192.168.10.23"),
                                  QStringLiteral("Music"));
    // Music is the only group of Studio C, so Studio C is the one instrument created with port
    // "80a" instead of "80".
    music.refusedPort = QStringLiteral("80a");
    return {audiogroup(studioA, addressA, QStringLiteral("Program 1")),
            audiogroup(studioA, addressA, QStringLiteral("Program 2")),
            evening,
            audiogroup(studioB, addressB, QStringLiteral("News")),
            weather,
            audiogroup(QStringLiteral("OB Van"), QStringLiteral("192.168.10.40"),
                       QStringLiteral("Main")),
            audiogroup(QStringLiteral("Playout"), QStringLiteral("192.168.10.50"),
                       QStringLiteral("Channel 1")),
            music};
}

SystemConfig configuration()
{
    QList<InstrumentConfig> instruments;
    for (const Audiogroup &group : audiogroups()) {
        auto it = std::find_if(instruments.begin(), instruments.end(),
                               [&group](const InstrumentConfig &instrument) {
                                   return instrument.getName() == group.instrument;
                               });
        // Address, port, preset and the last-change time come from the first group of an
        // instrument. Later groups with the same instrument name only add their AgConfig, so a
        // refusedPort set on a later group would not be used.
        if (it == instruments.end()) {
            InstrumentConfig instrument(group.instrument);
            instrument.setIpAdr(QStringLiteral("http://") + group.address);
            instrument.setPort(QStringLiteral("80"));
            instrument.setPresetName(QStringLiteral("Stereo broadcast"));
            instrument.setLastConfigurationChange(QStringLiteral("2024-03-12 09:41:07"));
            if (!group.refusedPort.isEmpty())
                instrument.setPort(group.refusedPort);
            instruments.append(instrument);
            // append can reallocate the list, and the find_if result was end(), so the iterator is
            // pointed at the new last element.
            it = instruments.end() - 1;
        }
        it->setAgConfig(agConfig(group));
    }
    // A port refused as a start refuses it, with the start's own words.
    for (InstrumentConfig &instrument : instruments) {
        InstrumentConfigValidator validator;
        validator.setConfig(&instrument);
        QString message;
        // Neither the returned value nor the message is read afterwards.
        validator.validate(message, true);
    }
    SystemConfig config;
    config.setManualAcquisitionOn(true);
    config.setInstruments(instruments);
    config.setAlertsEnabled(true);
    // Two alert contacts, used together with alerts enabled at the system level.
    config.setAlertContacts(
        {KivTest::contact(QStringLiteral("Ann Lee"), QStringLiteral("ann.lee@example.com")),
         KivTest::contact(QStringLiteral("Master Control"), QStringLiteral("mcr@example.com"))});
    SMTPConfig smtp;
    smtp.setHost(QStringLiteral("mail.example.com"));
    smtp.setPort(465);
    smtp.setConnectionType(QStringLiteral("SSL"));
    smtp.setUser(QStringLiteral("kiv-alerts"));
    smtp.setPassword(QStringLiteral("password"));
    smtp.setSenderEmailAddress(QStringLiteral("kiv@example.com"));
    config.setSMTPConfig(smtp);
    ReportConfig report;
    report.setCompanyName(QStringLiteral("Example Broadcasting"));
    report.setCompanyAddress(QStringLiteral("1 Studio Road"));
    report.setCompanyAddress2(QStringLiteral("Testville"));
    config.setReportConfig(report);
    return config;
}

} // namespace SampleMeters
