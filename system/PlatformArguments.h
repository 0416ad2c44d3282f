#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The application object's arguments, with the platform without windows ("offscreen") as
// the last platform to try when the one chosen draws on a display. A display that cannot be
// reached would otherwise end the process inside the application object: an abort, a crash
// dump and the toolkit's words only. With the fallback the program finds out itself
// (displayUnreachable) and can say so in its own words.
class PlatformArguments
{
public:
    PlatformArguments(int argc, char **argv);
    // Restores the environment, if restoreEnvironment has not.
    ~PlatformArguments();
    PlatformArguments(const PlatformArguments &) = delete;
    PlatformArguments &operator=(const PlatformArguments &) = delete;

    // For the application object, which keeps both for its life.
    int &count() { return m_count; }
    char **values() { return m_values.data(); }
    // Once the application object is made: programs started later get the user's choice.
    void restoreEnvironment();

    // Whether the platform chosen draws on a display (not "offscreen" or "minimal").
    bool drawsOnDisplay() const { return m_drawsOnDisplay; }
    // Whether the platform was named, on the command line or in the environment, rather
    // than left to the toolkit's default.
    bool platformNamed() const { return m_platformNamed; }
    // Once the application object is made: the display could not be reached, the platform
    // without windows runs instead.
    bool displayUnreachable() const;
    // The display the chosen platform connects to, as the user named it; empty when none.
    QString displayName() const;

private:
    std::vector<char *> m_values;
    int m_count = 0;
    QByteArray m_platform;
    QByteArray m_fallbackArgument;
    QString m_displayArgument;
    bool m_drawsOnDisplay = false;
    bool m_platformNamed = false;
    bool m_envChanged = false;
    bool m_envWasSet = false;
    QByteArray m_envBefore;
};
