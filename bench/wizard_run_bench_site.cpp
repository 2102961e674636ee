/*
 * Writes a benchmark site of generated HTML pages to disk. GenerateSite builds the filler body and
 * the menu item block once and reuses them for every page. For each index it picks one of five
 * page kinds from the index modulo 10, renders the page with Page and writes it into a two-level
 * folder. It counts the pages, the bytes written and how many pages are kind 0 or 1.
 */
#include "wizard_run_bench_site.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace bench {
namespace {

const char* const kCrLf = "\r\n";

std::string Filler(std::size_t bytes)
{
    std::string filler;
    // Whole paragraphs are appended until the size reaches bytes, so the result can run past bytes
    // by up to one paragraph; a bytes of 0 gives an empty string.
    for (int n = 0; filler.size() < bytes; ++n) {
        filler += "<p class=\"text\">Paragraph " + std::to_string(n) +
                  ": our products are described here in some detail, with <a href=\"item" +
                  std::to_string(n) + ".htm\">a link</a> &amp; an image <img src=\"img/p" +
                  std::to_string(n) + ".gif\" alt=\"\"></p>" + kCrLf;
    }
    return filler;
}

std::string Items()
{
    std::string items;
    // Thirty text items, plus an image item after every fifth (5, 10, … 30), so six image lines in
    // all.
    for (int i = 1; i <= 30; ++i) {
        const std::string n = std::to_string(i);
        items += "vqm_ai([0,\"Item " + n + "<br>line &amp; more\",\"page" + n + ".htm\",\"_self\"]);" + kCrLf;
        if (i % 5 == 0)
            items += "vqm_aix([1,\"img/i" + n + ".gif\",\"page" + n + ".htm\",\"_self\"]);" + kCrLf;
    }
    return items;
}

// Every kind shares the same head title and content tail and differs only in its script block; any
// kind outside 0–3 gets a page with no menu.
std::string Page(int kind, int index, const std::string& filler, const std::string& items)
{
    const std::string title = "<html>\r\n<head>\r\n<title>Page " + std::to_string(index) + "</title>\r\n";
    const std::string tail = "<div id=\"content\">\r\n" + filler + "</div>\r\n</body>\r\n</html>\r\n";
    const std::string defTail =
        R"("horizontal",0,0,120,22,"#ffffff","#000080","Arial",9,"normal","#ffffff","#000080",1,"",0,"")";
    switch (kind) {
        case 0:  // release 5: converts
            return title +
                   "<script type=\"text/javascript\" src=\"vqm31.js\"></script>\r\n</head>\r\n<body>\r\n" +
                   "<script type=\"text/javascript\">\r\nvqm_bm([\"m1\",500," + defTail + "]);\r\n" + items +
                   "vqm_sc([\"m1\",1,120]);\r\nvqm_em();\r\n</script>\r\n" + tail;
        case 1:  // release 6: the second converter
            return title +
                   "<script type=\"text/javascript\" src=\"vqmenu.js\"></script>\r\n</head>\r\n<body>\r\n" +
                   "<script type=\"text/javascript\">\r\nvqm_bm([\"m1\",600," + defTail + ",0,1,2]);\r\n" +
                   items + "vqm_em();\r\n</script>\r\n" + tail;
        case 2:  // older than 4.0
            return title +
                   "<script type=\"text/javascript\" src=\"vqm31.js\"></script>\r\n</head>\r\n<body>\r\n" +
                   "<script type=\"text/javascript\">\r\nbeginVQM(\"m1\");\r\n</script>\r\n" + tail;
        case 3:  // a definition the rewrite declines
            return title +
                   "<script type=\"text/javascript\" src=\"vqm31.js\"></script>\r\n</head>\r\n<body>\r\n" +
                   "<script type=\"text/javascript\">\r\nvqm_bm([\"m1\",500,\"horizontal\",0]);\r\n" + items +
                   "vqm_em();\r\n</script>\r\n" + tail;
        default:  // no menu
            return title + "</head>\r\n<body>\r\n" + tail;
    }
}

}  // namespace

SiteStats GenerateSite(const std::string& root, int pages, std::size_t fillerBytes)
{
    const std::string filler = Filler(fillerBytes);
    const std::string items = Items();
    SiteStats stats;
    for (int i = 0; i < pages; ++i) {
        char folder[64];
        // The folder comes from the index digits, for example i=1234 gives sec(12%10)=sec02 and
        // sub(4+10*1)=sub14, so the path is /sec02/sub14.
        std::snprintf(folder, sizeof folder, "/sec%02d/sub%02d", (i / 100) % 10,
                      i % 10 + 10 * ((i / 1000) % 10));
        const std::string dir = root + folder;
        std::filesystem::create_directories(dir);
        // Six in ten pages carry a release-5 menu, the rest are spread over
        // the other outcomes.
        static const int kKinds[10] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
        const int kind = kKinds[i % 10];
        const std::string text = Page(kind, i, filler, items);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement; binary mode keeps the \r\n line ends as they are.
        std::ofstream(dir + "/page" + std::to_string(i) + ".htm", std::ios::binary) << text;
        ++stats.pages;
        stats.bytes += static_cast<long long>(text.size());
        if (kind == 0 || kind == 1) ++stats.convertible;
    }
    return stats;
}

}  // namespace bench
