// Sweeps that fail every call an operation makes, one at a time: a first
// run counts the layer's call sites of one kind (heap, file, registry,
// spooler), then one run per site fails that site and the caller checks
// what came of it. After every run nothing may be left open in the layer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PlatformControl.h"
#include "spooler/SpoolerControl.h"

namespace faultsweep {

// One kind of site and the error its failures give.
struct SiteKind
{
    DWORD Kind;
    const char* Name;
    DWORD Error;
};

inline const SiteKind SiteKinds[] = {
    {PLATFORM_SITE_HEAP, "heap", ERROR_NOT_ENOUGH_MEMORY},
    {PLATFORM_SITE_FILE, "file", ERROR_ACCESS_DENIED},
    {PLATFORM_SITE_REGISTRY, "registry", ERROR_ACCESS_DENIED},
    {PLATFORM_SITE_SPOOLER, "spooler", ERROR_DISK_FULL},
};

// What is open in the layer, apart from heap blocks (the shared leak
// checks count those once a host has ended).
struct OpenThings
{
    DWORD Printers = PlatformOpenPrinterHandles();
    DWORD Files = PlatformOpenFileHandles();
    DWORD Keys = PlatformOpenRegistryKeys();
    DWORD Enumerations = PlatformOpenNetworkEnumerations();

    std::string Text() const
    {
        return std::to_string(Printers) + " printers, " + std::to_string(Files) + " files, " +
               std::to_string(Keys) + " keys, " + std::to_string(Enumerations) + " enumerations";
    }
};

// The site that failed in one run.
struct FailedSite
{
    const SiteKind& Kind;
    DWORD Nth;
    std::string Function;
};

// Runs act once after prepare to count its sites of the kind, then once
// per site, each time after prepare, with that site failing; check sees
// every faulted run. Gives the number of sites.
inline DWORD SweepSites(const SiteKind& kind, const std::function<void()>& prepare, const std::function<void()>& act,
                        const std::function<void(const FailedSite&)>& check)
{
    prepare();
    PlatformCountSites(kind.Kind);
    act();
    const DWORD sites = PlatformSitesCounted();
    PlatformCountSites(0);

    for (DWORD nth = 1; nth <= sites; ++nth) {
        prepare();
        const OpenThings before;
        PlatformFailSite(kind.Kind, nth, kind.Error);
        act();
        const char* failed = PlatformFailedSite();
        PlatformFailSite(0, 0, 0);
        const FailedSite site{kind, nth, failed ? failed : "(none)"};
        SCOPED_TRACE(std::string(kind.Name) + " site " + std::to_string(nth) + " of " + std::to_string(sites) + ", " +
                     site.Function);
        // The runs are alike up to the failure, so the site is met again.
        EXPECT_NE(failed, nullptr) << "site not reached";
        EXPECT_EQ(OpenThings().Text(), before.Text());
        check(site);
        if (testing::Test::HasFatalFailure())
            break;
    }
    return sites;
}

// Whether a text a user sees carries what only a C++ exception would
// say.
inline bool LooksLikeExceptionText(const std::string& text)
{
    for (const char* mark : {"std::", "basic_string", "bad_alloc", "length_error", "out_of_range", "what()"})
        if (text.find(mark) != std::string::npos)
            return true;
    return false;
}

} // namespace faultsweep
