// Whole files read and written by the tool's tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

inline std::string Read_File(const std::filesystem::path& Path) {
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

inline void Write_File(const std::filesystem::path& Path, std::string_view Content) {
    std::ofstream File(Path, std::ios::binary);
    File.write(Content.data(), static_cast<std::streamsize>(Content.size()));
}

// The temporary files of writes that were not completed, left in Folder.
inline std::vector<std::string> Part_Files(const std::filesystem::path& Folder) {
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
        if (Entry.path().extension() == ".part") Names.push_back(Entry.path().filename().string());
    return Names;
}
