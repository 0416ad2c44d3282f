#include "PlatformArguments.h"

#include <QGuiApplication>

#include <algorithm>
#include <iterator>

namespace {

const char kPlatformVariable[] = "QT_QPA_PLATFORM";
const char kWithoutWindows[] = "offscreen";

bool drawsOnDisplay(const QByteArray &platform)
{
    return !platform.startsWith("offscreen") && !platform.startsWith("minimal");
}

// An option as the toolkit compares it: "--name" reads as "-name".
const char *optionName(const char *argument)
{
    return qstrncmp(argument, "--", 2) == 0 ? argument + 1 : argument;
}

// Whether the application object takes the option, with the next argument as its value.
bool isApplicationOption(const char *name)
{
    static const char *const kOptions[] = {"-platformpluginpath", "-platform",     "-platformtheme",
                                           "-qwindowgeometry",    "-qwindowtitle", "-qwindowicon"};
    return std::any_of(std::begin(kOptions), std::end(kOptions),
                       [name](const char *option) { return qstrcmp(name, option) == 0; });
}

// Where the values of "-platform" and "-display" are, found as the toolkit finds them: the
// application object takes its own options, the last one given winning; the platform then
// looks for "-display" among the arguments left. "-name=value" is no option to either, and
// is not read here.
void findValues(int argc, char **argv, int &platformIndex, int &displayIndex)
{
    std::vector<int> left;
    for (int i = 1; i < argc; ++i) {
        const char *name = optionName(argv[i]);
        if (!isApplicationOption(name))
            left.push_back(i);
        else if (++i < argc && qstrcmp(name, "-platform") == 0)
            platformIndex = i;
    }
    for (size_t k = 0; k + 1 < left.size(); ++k) {
        if (qstrcmp(optionName(argv[left[k]]), "-display") == 0)
            displayIndex = left[++k];
    }
}

} // namespace

PlatformArguments::PlatformArguments(int argc, char **argv)
    : m_values(argv, argv + argc), m_count(argc)
{
    // The values keep a null after the last, as main's do.
    m_values.push_back(nullptr);
    int platformIndex = -1;
    int displayIndex = -1;
    findValues(argc, argv, platformIndex, displayIndex);
    if (displayIndex >= 0)
        m_displayArgument = QString::fromLocal8Bit(argv[displayIndex]);
    m_envWasSet = qEnvironmentVariableIsSet(kPlatformVariable);
    m_envBefore = qgetenv(kPlatformVariable);
    m_platform = platformIndex >= 0 ? QByteArray(argv[platformIndex]) : m_envBefore;
    m_platformNamed = !m_platform.isEmpty();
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
