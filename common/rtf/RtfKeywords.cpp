/*
 * Turns a control word's letters into its Keyword through a hash map built once, on first use,
 * from the RTF_KEYWORDS list.
 */
#include "RtfKeywords.h"

#include <string_view>
#include <unordered_map>

namespace Rtf {

namespace {

using KeywordMap = std::unordered_map<std::string_view, Keyword>;

KeywordMap makeMap()
{
    KeywordMap map;
#define RTF_KEYWORD_ENTRY(name, text) map.emplace(std::string_view(text), Keyword::name);
    RTF_KEYWORDS(RTF_KEYWORD_ENTRY)
#undef RTF_KEYWORD_ENTRY
    return map;
}

} // namespace

Keyword lookupKeyword(const char* name, int length)
{
    static const KeywordMap map = makeMap();
    // The view needs the explicit length, since a name inside RTF input is not NUL-terminated.
    const auto it = map.find(std::string_view(name, size_t(length)));
    return it == map.end() ? Keyword::Unknown : it->second;
}

} // namespace Rtf
