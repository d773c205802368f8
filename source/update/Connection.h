#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace brindlewick::update
{

/** The outcome of one request. */
struct Got
{
    int status = 0; // the HTTP status, 0 when nothing answered
    juce::MemoryBlock body;
    juce::String error; // empty on success
};

/** One worker's requests to the update server. Requests run on the worker thread; cancel() may come
    from any thread and makes the running request give up within about a second.
*/
class Connection
{
public:
    static constexpr int connectTimeoutMs = 20000;

    /** Fetches url, refusing a body of more than maximumBytes. */
    Got get (const juce::String& url, size_t maximumBytes);

    /** Fetches url into file, which must come to exactly expectedBytes. progress gets the running byte
        count and returns false to cancel. On failure the file may be left part-written.
    */
    Got download (const juce::String& url, const juce::File& file, juce::int64 expectedBytes,
                  const std::function<bool (juce::int64)>& progress);

    void cancel();
    bool isCancelled() const noexcept { return cancelled.load(); }

private:
    bool open (const juce::String& url, const juce::String& extraHeaders, Got& got);
    void closeStream();

    juce::CriticalSection lock; // guards stream against cancel() from another thread
    std::unique_ptr<juce::WebInputStream> stream;
    std::atomic<bool> cancelled { false };
};

namespace messages
{
    inline const char* const cancelled = "cancelled";
    inline const char* const noAnswer = "no answer from the update server (are you online?)";
    inline const char* const tooLarge = "the reply was too large";
    inline const char* const largerThanListed = "the download is larger than the update list says";
    inline const char* const diskFull = "could not write the download (is the disk full?)";
}

} // namespace brindlewick::update
