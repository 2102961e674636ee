#pragma once
#include <string>
#include <string_view>

namespace platform {

// The character set of the user's locale by name ("UTF-8", "GBK"; on
// Windows "CP" and the ANSI code page, "CP936"); empty when unknown.
std::string LocaleCharset();

// A code page a page may be read in: its Windows number and the character
// set iconv knows it by. The engine reads labels into these numbers and the
// preview decodes by them, from this one table. (Latin-1 labels name 1252,
// as browsers read them.)
struct CodePageName {
    int codePage;
    const char* charset;
};
inline constexpr CodePageName kCodePages[] = {
    {936, "GBK"},           {950, "BIG5"},          {932, "SHIFT_JIS"},     {949, "EUC-KR"},
    {65001, "UTF-8"},       {1252, "WINDOWS-1252"}, {874, "WINDOWS-874"},   {1250, "WINDOWS-1250"},
    {1251, "WINDOWS-1251"}, {1253, "WINDOWS-1253"}, {1254, "WINDOWS-1254"}, {1255, "WINDOWS-1255"},
    {1256, "WINDOWS-1256"}, {1257, "WINDOWS-1257"}, {1258, "WINDOWS-1258"}, {20866, "KOI8-R"},
    {21866, "KOI8-U"},      {20932, "EUC-JP"},      {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    {1200, "UTF-16LE"},     {1201, "UTF-16BE"},
};

// The table's character set for codePage; nullptr when it has none.
constexpr const char* CharsetOfCodePage(int codePage)
{
    for (const CodePageName& entry : kCodePages)
        if (entry.codePage == codePage) return entry.charset;
    return nullptr;
}

// bytes read in codePage (0: the locale's), as UTF-8; a byte that is no
// character there becomes U+FFFD and decoding goes on behind it. Done by the
// system (iconv; on Windows MultiByteToWideChar), so that no code page
// depends on a library's optional tables. false when the system cannot read
// codePage at all; text then holds the bytes' valid UTF-8 and U+FFFD.
bool DecodeCodePage(int codePage, std::string_view bytes, std::string& text);

}  // namespace platform
