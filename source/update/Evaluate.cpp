/*
 * Decides how the running build stands against a verified manifest by checking, in order, whether
 * the product is listed, whether the listed version is newer, whether an installer exists for the
 * platform, and the installer's lowest OS. The first check that fails sets the kind and returns,
 * so release and installer are filled only as far as the checks got.
 */
#include "update/Evaluate.h"

namespace brindlewick::update
{

Verdict evaluate (const Manifest& manifest, const juce::String& product, const Version& current,
                  const juce::String& platform, const std::optional<Version>& os)
{
    Verdict verdict;
    verdict.kind = Verdict::notListed;
    verdict.current = current;

    const auto listed = manifest.products.find (product);

    if (listed == manifest.products.end())
        return verdict;

    verdict.release = listed->second;

    // Equal versions count as up to date, as does a listed version older than the running one.
    if (verdict.release.version.compare (current) <= 0)
    {
        verdict.kind = Verdict::upToDate;
        return verdict;
    }

    const auto offered = verdict.release.platforms.find (platform);

    if (offered == verdict.release.platforms.end())
    {
        verdict.kind = Verdict::noInstaller;
        return verdict;
    }

    verdict.installer = offered->second;
    verdict.kind = Verdict::updateAvailable;

    // A min_os that does not parse is ignored, so it never holds an update back.
    if (os.has_value() && verdict.installer.minOs.isNotEmpty())
        if (const auto minOs = Version::parse (verdict.installer.minOs); minOs && os->compare (*minOs) < 0)
            verdict.kind = Verdict::needsNewerOs;

    return verdict;
}

} // namespace brindlewick::update
