#pragma once

#include "update/Manifest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

// What the checker's tests share: a real HTTP server on this machine, manifests signed with the
// publisher's tool and a test key, a fake desktop opener, and a way to run the message loop.
namespace rig
{
/** The test run's own folder; the checker's cache folder and the fake opener live in it. */
juce::File scratch();

/** Sets up scratch(), XDG_CACHE_HOME and the fake opener; called once by main. */
void prepareEnvironment();

/** The fake desktop opener, which records its calls (see openerCalls()); the checker's Server takes it. */
juce::File opener();

/** Runs the message loop until done() or the time-out; gives done()'s last answer. */
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 15000);
void pumpFor (int milliseconds);

/** update_server.py on 127.0.0.1 at a free port, serving root(); stopped when destroyed. */
class LocalServer
{
public:
    LocalServer();
    ~LocalServer();

    juce::String url (const juce::String& path) const;
    juce::File root() const { return folder.getChildFile ("root"); }

    /** Paths requested so far, in order. */
    juce::StringArray requests() const;

    /** Writes a file to serve; gives its full URL. */
    juce::String serve (const juce::String& path, const juce::MemoryBlock& content) const;

private:
    juce::File folder;
    juce::ChildProcess process;
    int port = 0;
};

/** The publisher's tool with a key pair made for this test run. */
struct Publisher
{
    static const Publisher& get();

    /** The envelope that kestrion-manifest signs for the payload; fails the test if it refuses. */
    juce::String sign (const juce::String& payloadJson) const;

    std::array<uint8_t, 32> publicKey {};
    juce::File secretKey;
};

/** One product's listing in a test manifest. */
struct Listing
{
    bool listed = true;
    juce::String version = "1.1.0";
    juce::String name = "Vantrel Kestrion Effect";
    juce::String notes;
    juce::String page;
    juce::String platform; // this build's platform when empty
    juce::String url;
    juce::int64 size = 0;
    juce::String sha256;
    juce::String minOs;
};

juce::String payloadFor (const Listing& listing);

/** Bytes that are the same on every run. */
juce::MemoryBlock testBytes (size_t size, int seed);

juce::String sha256Hex (const juce::MemoryBlock& bytes);

/** Every call of the fake xdg-open so far, each as its argument list. */
std::vector<juce::StringArray> openerCalls();
void clearOpenerCalls();

/** Folders that downloads left in the checker's cache folder. */
juce::Array<juce::File> leftDownloads();

/** This process's child processes, zombies included, other than the test servers: one line each. */
juce::StringArray childProcesses();
}
