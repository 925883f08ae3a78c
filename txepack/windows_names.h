// File names and paths as Windows takes them: which names it cannot give a file, and when two
// names are one file. Portable, so that the same rules run wherever the tool runs.
#pragma once

#include <string>
#include <string_view>

struct TWindows_Name {
    // The form under which Windows finds the file: trailing dots and spaces dropped, each unit
    // upper-cased. Two names with the same key are one file.
    std::u16string Key;
    // Why Windows cannot take the name as it stands (English, for messages); empty when it can.
    std::u16string Fault;
};

// One name: a component of a path, without "\" or "/".
TWindows_Name Check_Windows_Name(std::u16string_view Name);

// A path: "/" counts as "\", repeated separators, "." and ".." are resolved; a drive ("C:") or
// a "\\" prefix may lead. The key is the whole path in the form Windows finds it; the fault names
// the first component that Windows cannot take, or a path without a file name. With
// Directory_Allowed a path may name a directory only ("C:\RQ5\"); its key is then empty.
TWindows_Name Check_Windows_Path(std::u16string_view Path, bool Directory_Allowed = false);
