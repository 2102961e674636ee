#pragma once
// A generated site with the mixed outcomes of a real one.
#include <cstddef>
#include <string>

namespace bench {

struct SiteStats {
    int pages = 0;
    int convertible = 0;  // pages with a release-5 or release-6 menu: they convert
    long long bytes = 0;
};

// pages files in 100 folders two levels deep below root, each about
// fillerBytes of text plus its menu (30 KB with the default).
SiteStats GenerateSite(const std::string& root, int pages, std::size_t fillerBytes = 26000);

}  // namespace bench
