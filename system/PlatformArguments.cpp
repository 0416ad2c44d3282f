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
// Under the X11 platform it takes the X11 spellings of its window options as well.
bool isApplicationOption(const char *name, const QByteArray &platform)
{
    static const char *const kOptions[] = {"-platformpluginpath", "-platform",     "-platformtheme",
                                           "-qwindowgeometry",    "-qwindowtitle", "-qwindowicon"};
    static const char *const kX11Options[] = {"-geometry", "-title", "-icon"};
    auto named = [name](const char *option) { return qstrcmp(name, option) == 0; };
    return std::any_of(std::begin(kOptions), std::end(kOptions), named) ||
           (platform.startsWith("xcb") &&
            std::any_of(std::begin(kX11Options), std::end(kX11Options), named));
}

// Whether the X11 platform takes the option, with the next argument as its value.
bool isX11Option(const char *name)
{
    return qstrcmp(name, "-display") == 0 || qstrcmp(name, "-name") == 0 ||
           qstrcmp(name, "-visual") == 0;
}

// Where the values of "-platform" and "-display" are, found as the toolkit finds them: the
// application object takes its own options in order, the last platform given winning and
// deciding whether the X11 spellings that follow are its options; the platform then looks
// for "-display" among the arguments left, beside its other options with a value. Where no
// platform is named, `platform` is the one the toolkit starts with. "-name=value" is no
// option to either, and is not read here.
void findValues(int argc, char **argv, QByteArray platform, int &platformIndex, int &displayIndex)
{
    std::vector<int> left;
    for (int i = 1; i < argc; ++i) {
        const char *name = optionName(argv[i]);
        if (!isApplicationOption(name, platform)) {
            left.push_back(i);
        } else if (++i < argc && qstrcmp(name, "-platform") == 0) {
            platformIndex = i;
            platform = argv[i];
        }
    }
    for (size_t k = 0; k + 1 < left.size(); ++k) {
        const char *name = optionName(argv[left[k]]);
        if (!isX11Option(name))
            continue;
        ++k;
        if (qstrcmp(name, "-display") == 0)
            displayIndex = left[k];
    }
}

} // namespace

PlatformArguments::PlatformArguments(int argc, char **argv)
    : m_values(argv, argv + argc), m_count(argc)
{
    // The values keep a null after the last, as main's do.
    m_values.push_back(nullptr);
    m_envWasSet = qEnvironmentVariableIsSet(kPlatformVariable);
    m_envBefore = qgetenv(kPlatformVariable);
    // The toolkit's own default on this system.
    const QByteArray atStart = m_envBefore.isEmpty() ? QByteArray("xcb") : m_envBefore;
    int platformIndex = -1;
    int displayIndex = -1;
    findValues(argc, argv, atStart, platformIndex, displayIndex);
    if (displayIndex >= 0)
        m_displayArgument = QString::fromLocal8Bit(argv[displayIndex]);
    m_platform = platformIndex >= 0 ? QByteArray(argv[platformIndex]) : m_envBefore;
    m_platformNamed = !m_platform.isEmpty();
    if (m_platform.isEmpty())
        m_platform = atStart;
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
