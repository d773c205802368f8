#include "GuardReport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace audio
{
namespace
{
    struct Symbol
    {
        unsigned long start, end;
        std::string name;
    };

    // The defined functions of a binary by address, from `nm` (the dynamic symbol table alone would miss
    // everything a plug-in keeps private).
    const std::vector<Symbol>& symbolsOf (const std::string& binary)
    {
        static std::map<std::string, std::vector<Symbol>> tables;
        if (auto found = tables.find (binary); found != tables.end())
            return found->second;

        auto& symbols = tables[binary];
        const auto command = "nm -C -S --defined-only '" + binary + "' 2>/dev/null";
        if (auto* pipe = popen (command.c_str(), "r"))
        {
            char line[4096];
            while (std::fgets (line, sizeof (line), pipe) != nullptr)
            {
                unsigned long start = 0, size = 0;
                char type = 0;
                int consumed = 0;
                if (std::sscanf (line, "%lx %lx %c %n", &start, &size, &type, &consumed) < 3 || consumed == 0)
                    continue;
                if (type != 'T' && type != 't' && type != 'W' && type != 'w')
                    continue;
                std::string name (line + consumed);
                while (! name.empty() && (name.back() == '\n' || name.back() == '\r'))
                    name.pop_back();
                symbols.push_back ({ start, start + size, name });
            }
            pclose (pipe);
        }
        std::sort (symbols.begin(), symbols.end(), [] (const Symbol& a, const Symbol& b) { return a.start < b.start; });
        return symbols;
    }

    std::string executablePath()
    {
        char path[4096];
        const auto length = readlink ("/proc/self/exe", path, sizeof (path) - 1);
        return length > 0 ? std::string (path, (size_t) length) : std::string();
    }

    Frame frameAt (void* address)
    {
        Dl_info info {};
        if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
            return {};

        // The main program is listed by the name it was started with, or none.
        Frame frame { info.dli_fname[0] == '/' ? info.dli_fname : executablePath(), {} };
        // A return address points just past its call; the call itself is one byte earlier.
        const auto offset = (unsigned long) ((const char*) address - (const char*) info.dli_fbase) - 1;
        const auto& symbols = symbolsOf (frame.binary);
        auto after = std::upper_bound (symbols.begin(), symbols.end(), offset,
                                       [] (unsigned long o, const Symbol& s) { return o < s.start; });
        if (after != symbols.begin() && offset < std::prev (after)->end)
            frame.function = std::prev (after)->name;
        else if (info.dli_sname != nullptr)
            frame.function = info.dli_sname;
        return frame;
    }

}

std::vector<Frame> framesOf (const Violation& violation)
{
    std::vector<Frame> frames;
    for (int i = 0; i < violation.numFrames; ++i)
        frames.push_back (frameAt (violation.frames[i]));
    return frames;
}

std::string describe (const Violation& violation)
{
    std::ostringstream text;
    text << (violation.function != nullptr ? violation.function : "?") << " called " << violation.count
         << " times on the audio thread from:\n";
    for (const auto& frame : framesOf (violation))
        text << "    " << (frame.function.empty() ? "?" : frame.function) << "  [" << frame.binary << "]\n";
    return text.str();
}

namespace
{
    bool startsWith (const std::string& text, const char* prefix)
    {
        return text.rfind (prefix, 0) == 0;
    }

    bool isProductFunction (const std::string& function)
    {
        for (const char* prefix : { "KSTN", "kstn::", "MidiLearnManager::", "brindlewick::" })
            if (startsWith (function, prefix))
                return ! startsWith (function, "kstn::host::") && ! startsWith (function, "kstn::conformance::");
        return false;
    }

    bool isSystemLibrary (const std::string& binary)
    {
        return startsWith (binary, "/lib") || startsWith (binary, "/usr/lib");
    }

    bool isGuardFunction (const Frame& frame, const Violation& violation)
    {
        return startsWith (frame.function, "audio::") || frame.function == violation.function;
    }

    // What the framework's format wrappers and parameter classes do on the audio thread by design. The
    // caller is the first frame outside the guard and the system libraries. Each allowance holds only as far
    // as its reason goes: at most `perStack` calls from one stack in the judged stretch (0: one per process
    // call judged; -1: one per parameter change, which the guard does not count), and only in the first
    // process call after prepare when `firstCallOnly` says so.
    struct KnownCall
    {
        std::vector<std::string> functions;
        const char* caller;
        const char* reason;
        int perStack;
        bool firstCallOnly;
    };

    const KnownCall knownCalls[] = {
        { { "pthread_mutex_lock" },
          "juce::JuceVST3Component::processAudio<",
          "the VST3 wrapper's callback lock, taken around every process call",
          0,
          false },
        { { "pthread_mutex_lock" },
          "juce::lv2_client::LV2PluginInstance::run(",
          "the LV2 wrapper's callback lock, taken around every run call",
          0,
          false },
        { { "pthread_mutex_lock" },
          "juce::AudioProcessorParameter::sendValueChangedMessageToListeners(",
          "the listener list of a framework parameter, locked for every change the host sends",
          -1,
          false },
        { { "pthread_mutex_lock" },
          "juce::AudioProcessorValueTreeState::ParameterAdapter::parameterValueChanged(",
          "the listener list of the parameter tree's adapter, locked for every change the host sends",
          -1,
          false },
        { { "malloc", "free" },
          "juce::lv2_client::LV2PluginInstance::run(",
          "the LV2 wrapper's audio buffer, allocated again on an instance's first run call",
          1,
          true },
    };

    // The dynamic linker allocates a binary's thread-local block once, when a new thread first touches it.
    const KnownCall threadLocal {
        { "malloc" }, "", "the framework's thread-local data, set up when a new audio thread first uses it", 1, false
    };

    bool names (const KnownCall& known, const Violation& violation)
    {
        return std::find (known.functions.begin(), known.functions.end(), violation.function) != known.functions.end();
    }

    const KnownCall* knownCallFor (const Violation& violation, const std::vector<Frame>& frames, size_t caller)
    {
        if (std::any_of (frames.begin(), frames.end(), [] (const Frame& f) { return f.function == "__tls_get_addr"; }))
            return names (threadLocal, violation) ? &threadLocal : nullptr;

        for (const auto& known : knownCalls)
            if (names (known, violation) && frames[caller].function.find (known.caller) != std::string::npos)
                return &known;
        return nullptr;
    }

    // Whether an allowance covers the calls made: how often, and in which process call.
    bool withinAllowance (const KnownCall& known, const Violation& violation, Calls calls, int processCalls)
    {
        if (known.firstCallOnly && calls != Calls::firstAfterPrepare)
            return false;
        if (known.perStack < 0)
            return true;
        return violation.count <= (known.perStack > 0 ? known.perStack : processCalls);
    }
}

Verdict judge (const std::string& location, Calls calls, int processCalls)
{
    Verdict verdict;
    if (unstoredViolations() > 0)
        verdict.failures += std::to_string (unstoredViolations()) + " calls were not stored and could not be judged\n";

    for (int i = 0; i < storedViolations(); ++i)
    {
        const auto& v = violation (i);
        // An unlock is judged through its lock; being a tail call, it often shows the wrong caller.
        if (std::string (v.function) == "pthread_mutex_unlock" || std::string (v.function) == "pthread_rwlock_unlock")
            continue;
        const auto frames = framesOf (v);

        if (std::any_of (frames.begin(), frames.end(), [] (const Frame& f) { return isProductFunction (f.function); }))
        {
            verdict.failures += "product code: " + describe (v);
            continue;
        }

        size_t caller = 0;
        while (caller < frames.size()
               && (isGuardFunction (frames[caller], v) || isSystemLibrary (frames[caller].binary)))
            ++caller;
        if (caller == frames.size() || ! startsWith (frames[caller].binary, location.c_str()))
            continue; // the host's own code

        if (const auto* known = knownCallFor (v, frames, caller);
            known != nullptr && withinAllowance (*known, v, calls, processCalls))
            verdict.frameworkCalls += std::string (v.function) + " x" + std::to_string (v.count) + " in "
                + frames[caller].function + ": " + known->reason + "\n";
        else
            verdict.failures += "framework code inside the plug-in: " + describe (v);
    }
    return verdict;
}
}
