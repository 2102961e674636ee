#pragma once
// Generated pages of a realistic make-up for the engine benchmarks: ordinary
// HTML content (tags, links, tables, inline scripts, double-byte text) with
// menu script blocks spread through it. The same make-up repeats until the
// requested size, so a 16 MB page has 80 times the menus of a 200 KB page.
#include <cstddef>
#include <cstdint>
#include <string>

namespace benchpages {

// A small deterministic generator: the same page on every run.
class Random {
public:
    explicit Random(std::uint64_t seed = 0x9E3779B97F4A7C15ull) : state_(seed) {}
    std::uint32_t Next()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint64_t state_;
};

// What the menus of a page look like.
struct MenuMakeup {
    int version = 600;  // argument 1 of each definition
    const char* runtime = "vqmenu.js";
    int definitionArguments = 18;  // of each "vqm_bm"
    int itemsPerMenu = 40;
    int scrollCalls = 1;                     // "vqm_sc" calls per menu
    std::size_t contentPerMenu = 24 * 1024;  // bytes of ordinary HTML per menu
};

namespace detail {

inline const char* const kWords[] = {"products",  "service", "support",  "about",  "company",
                                     "news",      "contact", "download", "order",  "price",
                                     "catalogue", "help",    "search",   "account"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Two-byte characters of the GBK range, as a Chinese page holds them.
inline void AppendDoubleByteText(std::string& out, Random& random, int characters)
{
    for (int i = 0; i < characters; ++i) {
        out.push_back(static_cast<char>(0xB0 + random.Below(0x48)));
        out.push_back(static_cast<char>(0xA1 + random.Below(0x5E)));
    }
}

inline void AppendWord(std::string& out, Random& random)
{
    out += kWords[random.Below(kWordCount)];
}

// One caption with the forms the converters decode, now and then.
inline void AppendCaption(std::string& out, Random& random)
{
    out.push_back('"');
    switch (random.Below(6)) {
        case 0:
            AppendWord(out, random);
            out += "<br>";
            AppendWord(out, random);
            break;
        case 1:
            AppendWord(out, random);
            out += " &amp; ";
            AppendWord(out, random);
            break;
        case 2:
            out += "&lt;";
            AppendWord(out, random);
            out += "&gt;";
            break;
        case 3:
            AppendDoubleByteText(out, random, 2 + random.Below(4));
            break;
        default:
            AppendWord(out, random);
            out.push_back(' ');
            AppendWord(out, random);
            break;
    }
    out.push_back('"');
}

}  // namespace detail

// Ordinary page content of about `bytes` bytes: paragraphs, links, a table
// and an inline script with calls that are no menu calls.
inline void AppendContent(std::string& out, Random& random, std::size_t bytes)
{
    const std::size_t end = out.size() + bytes;
    while (out.size() < end) {
        switch (random.Below(5)) {
            case 0:
                out += "<p class=\"text\">";
                for (int w = 0; w < 25; ++w) {
                    detail::AppendWord(out, random);
                    out += (w % 7 == 6) ? ", " : " ";
                }
                detail::AppendDoubleByteText(out, random, 20);
                out += "</p>\r\n";
                break;
            case 1:
                out += "<ul>\r\n";
                for (int i = 0; i < 6; ++i) {
                    out += "  <li><a href=\"";
                    detail::AppendWord(out, random);
                    out += "/index.htm\" title=\"";
                    detail::AppendWord(out, random);
                    out += "\">";
                    detail::AppendDoubleByteText(out, random, 4);
                    out += "</a></li>\r\n";
                }
                out += "</ul>\r\n";
                break;
            case 2:
                out += "<table width=\"100%\" border=\"0\" cellpadding=\"2\">\r\n";
                for (int r = 0; r < 4; ++r) {
                    out += "<tr><td align=\"left\">";
                    detail::AppendWord(out, random);
                    out += "</td><td>";
                    out += std::to_string(random.Below(100000));
                    out += "</td><td>";
                    detail::AppendDoubleByteText(out, random, 6);
                    out += "</td></tr>\r\n";
                }
                out += "</table>\r\n";
                break;
            case 3:
                out +=
                    "<script type=\"text/javascript\">\r\nfunction show(id) {\r\n"
                    "  var e = document.getElementById(id);\r\n  if (e) { e.style.display = \"block\"; "
                    "}\r\n}\r\n"
                    "document.write(\"<span>\" + new Date().getFullYear() + \"</span>\");\r\n</script>\r\n";
                break;
            default:
                out += "<div id=\"box";
                out += std::to_string(random.Below(1000));
                out += "\" onclick=\"show('x')\"><img src=\"images/";
                detail::AppendWord(out, random);
                out += ".gif\" width=\"120\" height=\"60\" alt=\"\"></div>\r\n";
                break;
        }
    }
}

// One menu script block: definition, items (text items with captions to
// decode, image items), scroll calls, end marker.
inline void AppendMenu(std::string& out, Random& random, const MenuMakeup& makeup, int index)
{
    out += "<script language=\"JavaScript\">\r\n<!--\r\nvqm_bm([\"menu";
    out += std::to_string(index);
    out += "\",";
    out += std::to_string(makeup.version);
    static const char* const kArguments[] = {
        "\"menu/\"", "0",        "0", "1",           "\"#FFFFFF\"", "\"#000080\"", "\"Tahoma\"", "9",
        "\"bold\"",  "\"none\"", "1", "\"#C0C0C0\"", "150",         "22",          "2",          "\"\""};
    for (int a = 2; a < makeup.definitionArguments; ++a) {
        out.push_back(',');
        out += kArguments[(a - 2) % 16];
    }
    out += "]);\r\n";
    for (int i = 0; i < makeup.itemsPerMenu; ++i) {
        const bool text = random.Below(8) != 0;
        out += random.Below(5) == 0 ? "vqm_aix([" : "vqm_ai([";
        out += text ? "0," : "1,";
        if (text)
            detail::AppendCaption(out, random);
        else
            out += "\"images/item.gif\"";
        out += ",\"";
        detail::AppendWord(out, random);
        out += ".htm\",\"_self\",";
        out += std::to_string(random.Below(3));
        out += "]);\r\n";
    }
    for (int s = 0; s < makeup.scrollCalls; ++s) out += "vqm_sc([1,5,20]);\r\n";
    out += "vqm_em();\r\n//-->\r\n</script>\r\n";
}

// A whole page of about `bytes` bytes: head with the runtime include, then
// per menu some content and the menu's script block.
inline std::string GeneratePage(std::size_t bytes, const MenuMakeup& makeup, std::uint64_t seed = 1)
{
    Random random(seed);
    std::string page;
    page.reserve(bytes + 64 * 1024);
    page +=
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
        "<title>";
    detail::AppendDoubleByteText(page, random, 6);
    page +=
        "</title>\r\n<link rel=\"stylesheet\" href=\"style.css\">\r\n<script language=\"JavaScript\" "
        "src=\"menu/";
    page += makeup.runtime;
    page += "\"></script>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
    int index = 0;
    while (page.size() < bytes) {
        AppendContent(page, random, makeup.contentPerMenu / 8);
        AppendMenu(page, random, makeup, index++);
        AppendContent(page, random, makeup.contentPerMenu - makeup.contentPerMenu / 8);
    }
    page += "</body>\r\n</html>\r\n";
    return page;
}

// A page of the newer form (format version 600) for the second converter.
inline std::string GenerateRelease6Page(std::size_t bytes)
{
    return GeneratePage(bytes, MenuMakeup{});
}

}  // namespace benchpages
