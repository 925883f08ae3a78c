// A fresh folder under the temporary directory for one test, removed with everything in it.
#pragma once

#include "tools/dates/date_format.h"
#include "winui/wide_text.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Temp_Folder {
  public:
    Temp_Folder();
    ~Temp_Folder();
    Temp_Folder(const Temp_Folder&) = delete;
    Temp_Folder& operator=(const Temp_Folder&) = delete;

    // The folder's path with a trailing "\".
    const std::u16string& Path() const { return m_Path; }
    std::u16string operator/(std::u16string_view Name) const { return m_Path + std::u16string(Name); }

  private:
    std::u16string m_Path;
};

using winui::Wide;
std::string Narrow(const std::u16string& Text);

void Write_File(const std::u16string& Path, const std::string& Content);
std::optional<std::string> Read_File(const std::u16string& Path);
bool Exists(const std::u16string& Path);
// The names in a folder (without "." and ".."), sorted.
std::vector<std::u16string> Names_In(const std::u16string& Folder);

// Every file and folder under Folder by its path below it, with a file's content (a folder has
// none): two trees are equal when they hold the same files byte for byte.
std::map<std::u16string, std::optional<std::string>> Tree_Of(const std::u16string& Folder);

// Today's date minus Days, by the local clock.
TCivil_Date Days_Ago(int Days);
