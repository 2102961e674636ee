/*
 * For each page, finds the last earlier page that is the same file, matched by its identity. A map
 * holds, for each identity, the last index seen with it, so each page costs one lookup. A page
 * whose identity cannot be read keeps the default plan.
 */
#include "core/page_plan.h"

#include <unordered_map>

#include "engine/platform/file_attributes.h"

namespace core {

std::vector<PagePlan> PlanPages(const PageList& pages)
{
    struct IdentityHash {
        std::size_t operator()(const platform::FileIdentity& id) const
        {
            return std::hash<unsigned long long>()(id.inode * 1000003ULL ^ id.device);
        }
    };
    std::vector<PagePlan> plans(pages.size());
    std::unordered_map<platform::FileIdentity, std::size_t, IdentityHash> last;
    last.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        platform::FileIdentity id = pages[i].identity;
        if (id.inode == 0 && !platform::ReadFileIdentity(pages.Path(i), id)) continue;
        auto [it, inserted] = last.try_emplace(id, i);
        if (!inserted) {
            // The pages form a chain. If pages 2, 5 and 9 are one file, page 5 waits for 2 and
            // page 9 waits for 5, while pages 2 and 5 get sameFileAfter.
            plans[i].sameFileBefore = it->second;
            plans[it->second].sameFileAfter = true;
            it->second = i;
        }
    }
    return plans;
}

}  // namespace core
