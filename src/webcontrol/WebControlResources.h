#pragma once

// The resources the web control carries in its library (generated at build
// time from resources/webcontrol): the language data "LANGUAGEENU" ...

#include <cstddef>
#include <optional>
#include <string>

struct TWebControlResource {
    const char* Name;
    const unsigned char* Data;
    size_t Size;
};

// The resource of a name; none when the library carries no such resource.
std::optional<TWebControlResource> WebControlResource(const std::string& Name);
