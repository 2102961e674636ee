#pragma once
// Which code page a page is read in: the one the user forced, else the one
// the page declares near its start, else the locale's. Sites mix old GBK or
// Big5 pages with newer UTF-8 ones, so one code page for a whole run would
// read some of them wrongly (a UTF-8 byte taken as a lead byte swallows the
// "<" of a "<br>" behind it).
#include <cstddef>
#include <string_view>

namespace engine {

enum class CodePageSource {
    None,      // the page was never read
    Forced,    // the user named it
    Declared,  // the page declares it (a <meta> or a UTF-8 byte-order mark)
    Locale,    // the locale's
};

struct PageEncoding {
    int codePage = 0;  // 0 with CodePageSource::None, or a locale whose code page is unknown
    CodePageSource source = CodePageSource::None;
};

// The code pages a user may force, in the order the faces offer them.
constexpr int kForcibleCodePages[] = {936, 950, 932, 949, 65001, 1252};

// How much of a page's start is searched for its declaration.
constexpr std::size_t kDeclarationWindow = 8192;

// The code page an encoding label names ("gb2312", "Big5", "UTF-8",
// "windows-1252", "CP936", "ks_c_5601-1987", ...); 0 for a label not known.
int CodePageOfLabel(std::string_view label);

// The code page a page declares in its first kDeclarationWindow bytes:
// <meta charset=...>, <meta http-equiv="Content-Type" content="...;
// charset=...">, or a UTF-8 byte-order mark. Declarations inside comments
// do not count; 0 when there is none with a known label.
int DeclaredCodePage(std::string_view page);

// The locale's code page (65001 for UTF-8); 0 when unknown.
int LocaleCodePage();

// forced 0: choose by the page's declaration, else the locale.
PageEncoding ChoosePageEncoding(int forced, std::string_view page);

// "forced", "declared", "locale"; "" for None.
const char* CodePageSourceName(CodePageSource source);

}  // namespace engine
