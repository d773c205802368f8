#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kstn::standalone
{
namespace
{
    constexpr std::array<int, 3> quitSignals { SIGTERM, SIGINT, SIGHUP };
    // The write end of the pipe, read by the handler: a sig_atomic_t is what a handler may safely read.
    volatile std::sig_atomic_t signalPipe = -1;
} // namespace

QuitSignals::QuitSignals (std::function<void()> callback)
    : onSignal (std::move (callback))
{
    if (::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalPipe = pipeEnds[1];
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int) { drain(); });

    struct sigaction action = {};
    action.sa_handler = &QuitSignals::handle;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction (quitSignals[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals()
{
    if (pipeEnds[0] < 0)
        return;
    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction (quitSignals[i], &previous[i], nullptr);
    signalPipe = -1;
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}

void QuitSignals::handle (int signal)
{
    // Only async-signal-safe calls here: write(2), and errno kept for the code the signal interrupted.
    const int savedErrno = errno;
    const auto byte = (char) signal;
    if (signalPipe >= 0)
    {
        [[maybe_unused]] const auto written = ::write (signalPipe, &byte, 1);
    }
    errno = savedErrno;
}

void QuitSignals::drain()
{
    char bytes[16];
    bool any = false;
    while (::read (pipeEnds[0], bytes, sizeof (bytes)) > 0)
        any = true;
    if (any && onSignal)
        onSignal();
}
} // namespace kstn::standalone
