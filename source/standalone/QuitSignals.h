#pragma once

#include <csignal>
#include <functional>

namespace kstn::standalone
{
// Turns SIGTERM, SIGINT and SIGHUP into one call on the message thread. The handler only writes a byte
// to a pipe, which the message loop watches; whatever quitting takes happens in the loop, never inside
// the handler. One instance at a time; the previous handlers come back when it goes.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onSignal);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    static void handle (int signal);
    void drain();

    std::function<void()> onSignal;
    int pipeEnds[2] { -1, -1 };
    struct sigaction previous[3] {};
};
} // namespace kstn::standalone
