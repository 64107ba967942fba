#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pulsegram {

// What a field's value goes through before it stands in its format ("${line:agents.txt|json}"),
// so that a value from a file or a list cannot break the message around it:
//   json        the inside of a JSON string: " \ and control characters escaped
//   cef-header  a CEF header field: \ and | escaped, line breaks made spaces
//   cef-value   a CEF extension value: \ and = escaped, line breaks as \n and \r
//   leef        a LEEF 1.0 value: tabs and line breaks made spaces, as tab ends an attribute
//   csv         a CSV field: quoted, with "" for ", when it holds a comma, a quote or a line break
//   kv          a key=value value: quoted with \" and \\ when it is empty or holds a space, =, " or
//               a control character
//   quoted      the inside of "...": " and \ escaped with a backslash
//   upper, lower  ASCII letters in that case
//   digits:N    N decimal digits that stand for the value, the same for the same value (a hash):
//               a device's serial number from its name, a user's id from the user
enum class FilterKind { Json, CefHeader, CefValue, Leef, Csv, Kv, Quoted, Upper, Lower, Digits };

struct ValueFilter {
    FilterKind kind = FilterKind::Json;
    // digits: how many.
    std::size_t width = 0;
};

// The filter of that text ("json", "digits:6"); ETemplateError naming the ones there are when it
// is none.
ValueFilter ParseValueFilter(std::string_view text);
const std::vector<std::string_view>& ValueFilterNames();

// The most bytes the filter writes for a value of size bytes.
std::size_t FilteredSize(ValueFilter filter, std::size_t size);
// Writes value at out as the filter writes it, in at most FilteredSize bytes; returns the end.
char* WriteFiltered(ValueFilter filter, std::string_view value, char* out);

}  // namespace pulsegram
