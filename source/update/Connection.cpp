/*
 * Runs one HTTP GET at a time from a worker thread, either collecting the body in memory under a
 * size cap or streaming it into a file that must reach an exact length. Both get() and download()
 * first call open(), which builds the stream under the lock, connects without following redirects
 * and turns cancellation, a failed connection or a non-200 status into an error text in Got. An
 * empty got.error means success. cancel() can come from any thread: it sets the atomic flag and
 * then, under the same lock, cancels whichever stream is current. closeStream() destroys the
 * stream under that lock, so cancel() never reaches a stream that is being freed.
 */
#include "update/Connection.h"

namespace brindlewick::update
{

bool Connection::open (const juce::String& url, const juce::String& extraHeaders, Got& got)
{
    // Returning before any stream exists gives a cancelled request the same error text that every
    // later cancellation check uses.
    if (cancelled)
    {
        got.error = messages::cancelled;
        return false;
    }

    juce::WebInputStream* current = nullptr;

    {
        const juce::ScopedLock sl (lock);
        stream = std::make_unique<juce::WebInputStream> (juce::URL (url), false);
        // With zero redirects a 3xx reply is not followed; it comes back as its own status and
        // fails the 200 check below.
        stream->withConnectionTimeout (connectTimeoutMs).withNumRedirectsToFollow (0);

        if (extraHeaders.isNotEmpty())
            stream->withExtraHeaders (extraHeaders);

        // cancel() may have run between the check above and the stream's creation.
        if (cancelled)
            stream->cancel();

        current = stream.get();
    }

    // Connecting blocks; cancel() reaches the stream through the lock meanwhile, which only this
    // thread ever replaces, so current stays valid.
    if (current->connect (nullptr))
    {
        got.status = current->getStatusCode();

        // Cancellation is tested first, so a request cancelled while the server was answering
        // reports cancelled rather than a status.
        if (cancelled)
            got.error = messages::cancelled;
        else if (current->isError())
            got.error = messages::noAnswer;
        else if (got.status != 200)
            got.error = "the update server answered " + juce::String (got.status);
    }
    else
    {
        got.status = 0;
        got.error = cancelled ? messages::cancelled : messages::noAnswer;
    }

    // The stream is released on every error path, so get() and download() use stream only after
    // open() returned true.
    if (got.error.isNotEmpty())
    {
        closeStream();
        return false;
    }

    return true;
}

Got Connection::get (const juce::String& url, size_t maximumBytes)
{
    Got got;

    // The header asks HTTP caches to revalidate with the server instead of serving a stored copy.
    if (! open (url, "Cache-Control: no-cache\r\n", got))
        return got;

    constexpr int chunkBytes = 16384;
    juce::HeapBlock<char> chunk (chunkBytes);

    while (! cancelled && ! stream->isExhausted())
    {
        const auto read = stream->read (chunk.get(), chunkBytes);

        if (read <= 0)
            break;

        got.body.append (chunk.get(), static_cast<size_t> (read));

        // The test runs after appending, so the body returned with tooLarge keeps up to one chunk
        // beyond the cap. With maximumBytes 20000, two full reads give 32768 bytes before the
        // error is set.
        if (got.body.getSize() > maximumBytes)
        {
            got.error = messages::tooLarge;
            break;
        }
    }

    closeStream();

    // Cancellation overrides any other error, tooLarge included.
    if (cancelled)
        got.error = messages::cancelled;

    return got;
}

Got Connection::download (const juce::String& url, const juce::File& file, juce::int64 expectedBytes,
                          const std::function<bool (juce::int64)>& progress)
{
    Got got;

    if (! open (url, {}, got))
        return got;

    // The file is deleted first because the framework's file output stream appends to an existing
    // file.
    file.deleteFile();
    juce::FileOutputStream out (file, 16384);

    if (! out.openedOk())
    {
        closeStream();
        got.error = "could not write to " + file.getParentDirectory().getFullPathName();
        return got;
    }

    constexpr int chunkBytes = 65536;
    juce::HeapBlock<char> chunk (chunkBytes);
    juce::int64 total = 0;

    while (! cancelled && ! stream->isExhausted())
    {
        const auto read = stream->read (chunk.get(), chunkBytes);

        if (read <= 0)
            break;

        total += read;

        // The total is checked before writing, so a chunk that pushes past expectedBytes never
        // reaches the file.
        if (total > expectedBytes)
        {
            got.error = messages::largerThanListed;
            break;
        }

        if (! out.write (chunk.get(), static_cast<size_t> (read)))
        {
            got.error = messages::diskFull;
            break;
        }

        // A false from progress sets the same flag that cancel() sets, so the loop stops and the
        // final check reports cancelled.
        if (! progress (total))
            cancelled = true;
    }

    // Flushing comes before the status check, so a failure in a buffered write still shows up as
    // diskFull.
    out.flush();

    if (got.error.isEmpty() && out.getStatus().failed())
        got.error = messages::diskFull;

    closeStream();

    // A stream that ends early with no other error is reported with its counts. A drop at 40000 of
    // 100000 bytes gives "(40000 of 100000 bytes)".
    if (cancelled)
        got.error = messages::cancelled;
    else if (total != expectedBytes && got.error.isEmpty())
        got.error = "the download stopped part way (" + juce::String (total) + " of " + juce::String (expectedBytes)
            + " bytes)";

    return got;
}

void Connection::cancel()
{
    // The flag is set before the lock is taken, and open() creates the stream and re-checks the
    // flag inside the lock. So either open() sees the flag, or cancel() sees the new stream.
    cancelled = true;
    const juce::ScopedLock sl (lock);

    if (stream != nullptr)
        stream->cancel();
}

void Connection::closeStream()
{
    const juce::ScopedLock sl (lock);
    stream.reset();
}

} // namespace brindlewick::update
