#pragma once
// A generated site with the mixed outcomes of a real one.
#include <string>

namespace bench {

struct SiteStats {
    int pages = 0;
    int convertible = 0;  // pages with a release-5 or release-6 menu: they convert
    long long bytes = 0;
};

// pages files of about 30 KB in 100 folders two levels deep below root.
SiteStats GenerateSite(const std::string& root, int pages);

}  // namespace bench
