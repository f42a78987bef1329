#pragma once

#include <string>

namespace DialogText {

// Pattern with its first "%s" replaced by Value.
std::string Format(const std::string& Pattern, const std::string& Value);

} // namespace DialogText
