// Small helpers for UTF-8 text that crosses into the core from outside.
#pragma once

#include <string_view>

namespace nuvra {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace nuvra
