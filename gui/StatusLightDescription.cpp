/*
 * Gives the light description its defaulted copy, assignment and destruction, and an equality that
 * compares every one of its nine fields, so callers can tell whether two descriptions would draw
 * the same.
 */
#include "StatusLightDescription.h"

StatusLightDescription::StatusLightDescription() = default;

StatusLightDescription::StatusLightDescription(const StatusLightDescription &other) = default;

StatusLightDescription &
StatusLightDescription::operator=(const StatusLightDescription &other) = default;

StatusLightDescription::~StatusLightDescription() = default;

bool StatusLightDescription::operator==(const StatusLightDescription &other) const
{
    // A change in tool tip text alone, such as connectionNote, makes two descriptions unequal just
    // as a change of lamp state does.
    return imported == other.imported && cannotLog == other.cannotLog &&
           connectionState == other.connectionState && violationState == other.violationState &&
           instrumentName == other.instrumentName && agSourceName == other.agSourceName &&
           connectionMessage == other.connectionMessage && connectionNote == other.connectionNote &&
           violationMessage == other.violationMessage;
}
