/*
 * Implements the four commands of the manifest tool on top of the update library. keygen writes a
 * key pair, sign wraps a payload into a signed JSON envelope, verify prints a checked manifest,
 * and evaluateManifest reports what a given product version would be told. verify and evaluate
 * share openFromArguments, which picks the public key, reads the file and opens it through
 * update::openManifest, printing any refusal. Each command returns done, refused or badInput, and
 * input errors go to standard error through fail.
 */
#include "ManifestCommands.h"

#include "KeyFiles.h"

#include "update/Evaluate.h"
#include "update/Manifest.h"
#include "update/ManifestKey.h"
#include "update/ManifestSignature.h"
#include "update/Platform.h"

#include <sodium.h>

#include <iostream>

namespace brindlewick::manifesttool
{

namespace
{
    int fail (const juce::String& sentence)
    {
        // Every input error is printed and returned as badInput, so the exit status tells a bad
        // invocation apart from a refused manifest.
        std::cerr << sentence << std::endl;
        return badInput;
    }

    juce::File fileFromArgument (const juce::String& path)
    {
        // Relative paths are resolved against the current working directory.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    /** Reads a whole file; false when it cannot be opened. */
    bool readFile (const juce::File& file, juce::MemoryBlock& bytes)
    {
        juce::FileInputStream in (file);

        // existsAsFile also turns away a directory given as the path.
        if (! file.existsAsFile() || ! in.openedOk())
            return false;

        in.readIntoMemoryBlock (bytes);
        return true;
    }

    /** The key given with --public-key, or the one compiled into the product. */
    std::optional<std::array<uint8_t, 32>> chosenPublicKey (const Arguments& args)
    {
        if (! args.has ("--public-key"))
            return update::manifestPublicKey();

        // A --public-key that does not parse gives an empty optional, which the caller reports as
        // a bad key.
        return parsePublicKey (args.option ("--public-key"));
    }

    /** Opens the manifest named by the first argument; prints the refusal when there is one. */
    int openFromArguments (const Arguments& args, update::Opened& opened)
    {
        const auto key = chosenPublicKey (args);

        if (! key)
            return fail ("The public key must be 64 hexadecimal digits.");

        const auto file = fileFromArgument (args.positional[0]);
        juce::MemoryBlock bytes;

        if (! readFile (file, bytes))
            return fail ("Cannot read the manifest " + file.getFullPathName() + ".");

        // Local installers are not accepted here, unlike sign with --local, so verify and evaluate
        // judge the manifest as the shipped checker does.
        opened = update::openManifest (bytes.toString(), *key, false);

        if (opened.refusal != update::Refusal::none)
        {
            // A refusal is printed on standard output as its numeric code and message, and returns
            // refused rather than badInput.
            std::cout << "refused " << static_cast<int> (opened.refusal) << ": " << opened.message << std::endl;
            return refused;
        }

        return done;
    }

    juce::String describe (const update::Release& release)
    {
        return release.id + " " + release.version.toString() + " (" + release.name + ")";
    }

    juce::String describe (const update::Installer& installer)
    {
        auto text = installer.url + ", " + juce::String (installer.size) + " bytes, sha256 " + installer.sha256;

        if (installer.minOs.isNotEmpty())
            text << ", min_os " << installer.minOs;

        return text;
    }
}

juce::String Arguments::option (const juce::String& name) const
{
    const auto found = options.find (name);
    // A missing option gives an empty string, as a flag does, so use has() to tell whether it was
    // given.
    return found != options.end() ? found->second : juce::String();
}

bool Arguments::has (const juce::String& name) const
{
    return options.count (name) != 0;
}

int keygen (const Arguments& args)
{
    // Without --out, the keys go into the current working directory.
    const auto folder =
        args.has ("--out") ? fileFromArgument (args.option ("--out")) : juce::File::getCurrentWorkingDirectory();
    juce::String publicKeyHex;

    if (const auto error = writeNewKeyPair (folder, publicKeyHex); error.isNotEmpty())
        return fail (error);

    std::cout << "public key: " << publicKeyHex << "\n"
              << "wrote " << folder.getChildFile (publicKeyFileName).getFullPathName() << "\n"
              << "wrote " << folder.getChildFile (secretKeyFileName).getFullPathName()
              << " (readable only by its owner; keep it out of every repository and build)" << std::endl;
    return done;
}

int sign (const Arguments& args)
{
    if (! args.has ("--key"))
        return fail ("sign needs the secret key file: --key SECRET.");

    SecretKey key;

    // readSecretKey rejects a file whose halves do not match, before anything is signed.
    if (const auto error = readSecretKey (fileFromArgument (args.option ("--key")), key); error.isNotEmpty())
        return fail (error);

    const auto payloadFile = fileFromArgument (args.positional[0]);
    juce::MemoryBlock payload;

    // An empty payload is refused as well as an unreadable one.
    if (! readFile (payloadFile, payload) || payload.isEmpty())
        return fail ("Cannot read the payload " + payloadFile.getFullPathName() + ", or it is empty.");

    // The signature covers the message that signedMessage builds from the payload. openManifest
    // has to rebuild that same message to check it.
    const auto message = update::core_detail::signedMessage (payload);
    std::array<uint8_t, update::core_detail::signatureBytes> signature {};
    crypto_sign_detached (signature.data(), nullptr, static_cast<const unsigned char*> (message.getData()),
                          message.getSize(), key.bytes.data());

    auto envelope = std::make_unique<juce::DynamicObject>();
    envelope->setProperty ("format", update::core_detail::manifestFormat);
    envelope->setProperty ("payload", juce::Base64::toBase64 (payload.getData(), payload.getSize()));
    envelope->setProperty ("signature", juce::Base64::toBase64 (signature.data(), signature.size()));
    // The released DynamicObject is handed to the var, which then holds it.
    const auto text = juce::JSON::toString (juce::var (envelope.release()));

    // Never hand out a signed list that the product would refuse. --local accepts installers served over
    // http from this machine, which only a checker built for testing fetches.
    const auto opened = update::openManifest (text, key.publicKey(), args.has ("--local"));

    if (opened.refusal != update::Refusal::none)
    {
        std::cerr << "Not signed: the product would refuse this payload (" << static_cast<int> (opened.refusal) << ": "
                  << opened.message << ")." << std::endl;
        return refused;
    }

    // A misspelt platform key would be signed and then never matched by any build.
    for (const auto& [product, release] : opened.manifest.products)
        for (const auto& [platform, installer] : release.platforms)
            if (! update::knownPlatformKeys().contains (platform))
            {
                std::cerr << "Not signed: " << product << " lists the platform \"" << platform
                          << "\", which no build asks for (known: " << update::knownPlatformKeys().joinIntoString (", ")
                          << ")." << std::endl;
                return refused;
            }

    // The envelope is written to standard output only after every check has passed, so a refused
    // payload leaves nothing there.
    std::cout << text << std::endl;
    return done;
}

int verify (const Arguments& args)
{
    update::Opened opened;

    if (const auto code = openFromArguments (args, opened); code != done)
        return code;

    const auto& manifest = opened.manifest;
    std::cout << "verified, issued " << manifest.issued << "\n"
              << "allowed hosts: " << manifest.allowedHosts.joinIntoString (", ") << "\n";

    for (const auto& [key, release] : manifest.products)
    {
        std::cout << describe (release) << "\n";

        for (const auto& [platform, installer] : release.platforms)
            std::cout << "  " << platform << ": " << describe (installer) << "\n";
    }

    std::cout << std::flush;
    return done;
}

int evaluateManifest (const Arguments& args)
{
    for (const auto* required : { "--product", "--version" })
        if (! args.has (required))
            return fail (juce::String ("evaluate needs ") + required + ".");

    // An unparsable --version gives an empty optional.
    const auto current = update::Version::parse (args.option ("--version"));

    if (! current)
        return fail ("--version " + args.option ("--version") + " is not a version number.");

    std::optional<update::Version> os;

    // --os is optional; when absent, os stays empty and is passed to evaluate as it is.
    if (args.has ("--os"))
        if (os = update::Version::parse (args.option ("--os")); ! os)
            return fail ("--os " + args.option ("--os") + " is not a version number.");

    update::Opened opened;

    if (const auto code = openFromArguments (args, opened); code != done)
        return code;

    // Without --platform, the key of the machine running the tool is used.
    const auto platform = args.has ("--platform") ? args.option ("--platform") : update::platformKey();
    const auto verdict = update::evaluate (opened.manifest, args.option ("--product"), *current, platform, os);
    const auto& release = verdict.release;

    std::cout << "kind " << verdict.kind << ": ";

    switch (verdict.kind)
    {
        case update::Verdict::upToDate:
            std::cout << "up to date; the list has " << describe (release) << ", this is " << current->toString();
            break;
        case update::Verdict::updateAvailable:
            std::cout << "update available: " << describe (release) << " for " << platform << ": "
                      << describe (verdict.installer);
            break;
        case update::Verdict::noInstaller:
            std::cout << "no installer: " << describe (release) << " has nothing for " << platform;
            break;
        case update::Verdict::needsNewerOs:
            std::cout << "needs a newer operating system: " << describe (release) << " for " << platform << " needs "
                      << verdict.installer.minOs << ", this is " << os->toString();
            break;
        // Any other kind is reported as the product being absent from the list.
        default: std::cout << "not listed: the list has no product " << args.option ("--product"); break;
    }

    std::cout << std::endl;
    return done;
}

} // namespace brindlewick::manifesttool
