#include "PlatformArguments.h"

#include <QGuiApplication>

namespace {

const char kPlatformVariable[] = "QT_QPA_PLATFORM";
const char kWithoutWindows[] = "offscreen";

bool drawsOnDisplay(const QByteArray &platform)
{
    return !platform.startsWith("offscreen") && !platform.startsWith("minimal");
}

} // namespace

PlatformArguments::PlatformArguments(int argc, char **argv)
    : m_values(argv, argv + argc), m_count(argc)
{
    // The values keep a null after the last, as main's do.
    m_values.push_back(nullptr);
    int platformIndex = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0 && platformIndex < 0)
            platformIndex = i + 1;
        else if (qstrcmp(argv[i], "-display") == 0 && m_displayArgument.isEmpty())
            m_displayArgument = QString::fromLocal8Bit(argv[i + 1]);
    }
    m_envWasSet = qEnvironmentVariableIsSet(kPlatformVariable);
    m_envBefore = qgetenv(kPlatformVariable);
    m_platform = platformIndex >= 0 ? QByteArray(argv[platformIndex]) : m_envBefore;
    // The toolkit's own default on this system.
    if (m_platform.isEmpty())
        m_platform = "xcb";
    m_drawsOnDisplay = ::drawsOnDisplay(m_platform);
    if (!m_drawsOnDisplay)
        return;
    const QByteArray withFallback = m_platform + ';' + kWithoutWindows;
    if (platformIndex >= 0) {
        m_fallbackArgument = withFallback;
        m_values[static_cast<size_t>(platformIndex)] = m_fallbackArgument.data();
    } else {
        qputenv(kPlatformVariable, withFallback);
        m_envChanged = true;
    }
}

PlatformArguments::~PlatformArguments()
{
    restoreEnvironment();
}

void PlatformArguments::restoreEnvironment()
{
    if (!m_envChanged)
        return;
    m_envChanged = false;
    if (m_envWasSet)
        qputenv(kPlatformVariable, m_envBefore);
    else
        qunsetenv(kPlatformVariable);
}

bool PlatformArguments::displayUnreachable() const
{
    return m_drawsOnDisplay && QGuiApplication::platformName() == QLatin1String(kWithoutWindows);
}

QString PlatformArguments::displayName() const
{
    if (m_platform.startsWith("wayland")) {
        const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
        return wayland.isEmpty() ? QStringLiteral("wayland-0") : wayland;
    }
    return m_displayArgument.isEmpty() ? qEnvironmentVariable("DISPLAY") : m_displayArgument;
}
