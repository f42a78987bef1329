#pragma once
// Byte fixtures of template files and a private Templates folder for tests.

#include "platform/Stream.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace LibTest {

// Little-endian bytes of a fixture, written as the file holds them.
struct TBytes {
    std::vector<uint8_t> Data;

    TBytes& U8(int V)
    {
        Data.push_back(static_cast<uint8_t>(V));
        return *this;
    }
    TBytes& U8s(std::initializer_list<int> Vs)
    {
        for (int v : Vs) U8(v);
        return *this;
    }
    TBytes& U16(int V) { return U8(V & 0xFF).U8((V >> 8) & 0xFF); }
    TBytes& I32(int32_t V) { return U16(V & 0xFFFF).U16((static_cast<uint32_t>(V) >> 16) & 0xFFFF); }
    TBytes& Str(const std::string& S)
    {
        U16(static_cast<int>(S.size()));
        Data.insert(Data.end(), S.begin(), S.end());
        return *this;
    }
    TBytes& Header(int Marker, const std::string& Text, int Version, int Fields)
    {
        return U8(Marker).Str(Text).U16(Version).U16(Fields);
    }
    TBytes& Append(const std::vector<uint8_t>& More)
    {
        Data.insert(Data.end(), More.begin(), More.end());
        return *this;
    }
};

// Writes what Write writes into memory and returns the bytes.
template <class F> std::vector<uint8_t> Written(F&& Write)
{
    TMemoryStream stream;
    Write(stream);
    return stream.Bytes();
}

// The message a new T raises reading Bytes; "" when it raises nothing.
template <class T> std::string ReadMessage(std::vector<uint8_t> Bytes)
{
    T object;
    TMemoryStream stream(std::move(Bytes));
    try {
        object.ReadFromStream(stream);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

// Points the settings folder (and so Templates and the list files) at a fresh
// folder of the test output for the fixture's life.
class TSettingsFolder {
public:
    explicit TSettingsFolder(const std::string& Name)
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) FOld = old;
        FFolder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "libraries" / Name;
        std::filesystem::remove_all(FFolder);
        std::filesystem::create_directories(FFolder);
        ::setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
    }
    ~TSettingsFolder()
    {
        if (FOld)
            ::setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::path Templates() const { return FFolder / "Corvantide5" / "Templates"; }
    std::filesystem::path Settings() const { return FFolder / "Corvantide5"; }

private:
    std::filesystem::path FFolder;
    std::optional<std::string> FOld;
};

} // namespace LibTest
