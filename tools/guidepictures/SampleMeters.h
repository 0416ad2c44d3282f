#pragma once

#include <SystemConfig.h>

#include <QList>
#include <QString>

// The meters and settings every picture shows: a small station with four meters, an
// outside broadcast van and one imported audiogroup.
namespace SampleMeters {

struct Audiogroup
{
    QString instrument;
    QString address; // without the scheme
    QString name;
    bool imported = false;
    bool logging = true;
    // The port as the configuration file holds it, when the start refused it.
    QString refusedPort;
};

QList<Audiogroup> audiogroups();
// Every audiogroup with its meter, thresholds, alert contacts, mail server and report lines.
SystemConfig configuration();

} // namespace SampleMeters
