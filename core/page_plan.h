#pragma once
// The first stage of a site run: what the run knows of each page before it
// converts it. Pages that are one file under two names (a hard or symbolic
// link) are converted one after the other, in list order, as a single job
// would: the later name waits until the earlier one was handed to the face.
#include <cstddef>
#include <string>
#include <vector>

#include "core/page_list.h"

namespace core {

struct PagePlan {
    std::size_t sameFileBefore = std::string::npos;  // last earlier page that is this file under another name
    bool sameFileAfter = false;                      // a later page waits for this one's delivery
};

// A folder scan already knows each file's identity; only pages listed some
// other way cost a stat here.
std::vector<PagePlan> PlanPages(const PageList& pages);

}  // namespace core
