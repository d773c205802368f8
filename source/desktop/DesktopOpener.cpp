#include "desktop/DesktopOpener.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace desktop
{
#if JUCE_LINUX || JUCE_BSD
bool launchDetached (const juce::File& program, const juce::String& argument)
{
    if (! program.existsAsFile())
        return false;

    // Everything the child needs is prepared here: between fork and exec only async-signal-safe calls
    // are allowed, since the host may be running other threads.
    std::string path = program.getFullPathName().toStdString();
    std::string arg = argument.toStdString();
    char* argv[] = { path.data(), arg.data(), nullptr };

    const pid_t child = fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        // The grandchild runs the opener and is adopted by init, which reaps it; the host never
        // collects a zombie, however long the opener keeps running.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0)
        {
            execve (argv[0], argv, environ);
            _exit (127);
        }
        _exit (grandchild < 0 ? 1 : 0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

juce::File systemOpener()
{
    // Fixed places rather than a search of PATH: the opener is a system tool.
    for (const auto* candidate : { "/usr/bin/xdg-open", "/usr/local/bin/xdg-open", "/bin/xdg-open" })
        if (const juce::File opener (candidate); opener.existsAsFile())
            return opener;
    return {};
}

bool openWithDesktop (const juce::String& urlOrPath)
{
    return launchDetached (systemOpener(), urlOrPath);
}
#else
bool launchDetached (const juce::File& program, const juce::String& argument)
{
    return program.startAsProcess (argument.quoted());
}

juce::File systemOpener()
{
    return {};
}

bool openWithDesktop (const juce::String& urlOrPath)
{
    if (urlOrPath.startsWith ("https://") || urlOrPath.startsWith ("http://"))
        return juce::URL (urlOrPath).launchInDefaultBrowser();
    return juce::File (urlOrPath).startAsProcess();
}
#endif
} // namespace desktop
