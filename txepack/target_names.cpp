/*
 * Compares names by the key that the Windows name check gives them, so that two spellings of one
 * file are found before anything is written. Check_Build_Targets and Extract_Names collect the
 * names to show beside their checked forms and leave the verdict to Check_Entries, which relies on
 * both lists having the same order. Match_Existing_Names sets the names to be extracted against
 * those already in a folder and gathers all refusals instead of stopping at the first.
 */
#include "txepack/target_names.h"

#include "txepack/shown_field.h"
#include "txepack/windows_names.h"

#include <algorithm>

namespace {

std::u16string Without_Hash(std::u16string_view Target) {
    if (Target.starts_with(u'#')) Target.remove_prefix(1);
    return std::u16string(Target);
}

// "C:\app\#tool.exe" gives "tool.exe". A target without a separator is taken whole, and one that
// ends in a separator gives an empty name.
std::u16string File_Name_Of(std::u16string_view Target) {
    const size_t Cut = Target.find_last_of(u"\\/:");
    return Without_Hash(Cut == std::u16string_view::npos ? Target : Target.substr(Cut + 1));
}

std::string Quoted(const std::u16string& Text) {
    std::string Result = "\"";
    Result += Shown_Field(Text);
    Result += '"';
    return Result;
}

// Refuses the first pair of entries with the same key, then the first entry with a fault: a pair
// is named even where one of its names alone would be refused too ("a.txt" and "a.txt.").
bool Check_Entries(const char* Entry_Word, const char* Entries_Word, const std::vector<std::u16string>& Shown,
                   const std::vector<TWindows_Name>& Checked, std::string& Error) {
    // The later entry leads the search: if 1 and 3 match and 2 and 4 match, the pair 1 and 3 is
    // named. Entries with an empty key are passed over, since two of them would otherwise count as
    // the same file.
    for (size_t k = 1; k < Checked.size(); ++k)
        for (size_t j = 0; j < k; ++j)
            if (!Checked[k].Key.empty() && Checked[j].Key == Checked[k].Key) {
                // Indexes start at 0, the numbers in messages at 1.
                Error = std::string(Entries_Word) + " " + std::to_string(j + 1) + " and " +
                        std::to_string(k + 1) + ": " + Quoted(Shown[j]) + " and " + Quoted(Shown[k]) +
                        " are one file on Windows";
                return false;
            }
    for (size_t k = 0; k < Checked.size(); ++k)
        if (!Checked[k].Fault.empty()) {
            Error =
                std::string(Entry_Word) + " " + std::to_string(k + 1) + ": " + Shown_Field(Checked[k].Fault);
            return false;
        }
    return true;
}

} // namespace

bool Check_Build_Targets(const TPackage_Description& Description, std::string& Error) {
    std::vector<std::u16string> Shown;
    std::vector<TWindows_Name> Checked;
    // Shown keeps the target as the description has it, "#" included, while the check sees it
    // without.
    for (const TPackage_Description::TFile& File : Description.Files) {
        Shown.push_back(File.Target);
        // A first target with "#" proposes a directory; the installer chooses the file name.
        Checked.push_back(Check_Windows_Path(Without_Hash(File.Target), File.Target.starts_with(u'#')));
    }
    return Check_Entries("target", "targets", Shown, Checked, Error);
}

bool Extract_Names(const TUpdate_Package& Package, std::vector<std::u16string>& Names, std::string& Error) {
    Names.clear();
    std::vector<TWindows_Name> Checked;
    // Target_Files is counted from 1 but Names and Checked from 0, hence the k + 1 in the loop
    // further down.
    for (int k = 1; k <= Package.File_Count; ++k) {
        Names.push_back(File_Name_Of(Package.Target_Files[k]));
        Checked.push_back(Check_Windows_Name(Names.back()));
    }
    // Only the derived file name was checked, so the full target is added to the fault for the
    // reader to find it in the package. This has to come before Check_Entries, which prints the
    // fault.
    for (size_t k = 0; k < Checked.size(); ++k)
        if (!Checked[k].Fault.empty())
            Checked[k].Fault = u"the target \"" + Package.Target_Files[k + 1] +
                               u"\" gives no usable file name: " + Checked[k].Fault;
    return Check_Entries("block", "blocks", Names, Checked, Error);
}

bool Match_Existing_Names(const std::vector<std::u16string>& Names,
                          const std::vector<TExisting_Name>& Existing, bool Overwrite,
                          const std::string& Where_Shown, std::vector<std::u16string>& Matches,
                          std::string& Error) {
    // The folder's keys are worked out once, in the order of Existing, so that Keys[j] belongs to
    // Existing[j].
    std::vector<std::u16string> Keys;
    for (const TExisting_Name& Each : Existing)
        Keys.push_back(Check_Windows_Name(Each.Name).Key);
    // One empty entry for each name, so that Matches[k] goes with Names[k] even where nothing is
    // found.
    Matches.assign(Names.size(), {});
    std::string Refusals;
    bool Overwrites = false;
    for (size_t k = 0; k < Names.size(); ++k) {
        const std::u16string Key = Check_Windows_Name(Names[k]).Key;
        // Pointers into Existing. There can be several, because a file system may keep names apart
        // that Windows takes for one.
        std::vector<const TExisting_Name*> Found;
        for (size_t j = 0; j < Existing.size(); ++j)
            if (Keys[j] == Key) Found.push_back(&Existing[j]);
        if (Found.empty()) continue;
        // The folder's order is the file system's; the message keeps one order.
        std::sort(Found.begin(), Found.end(),
                  [](const TExisting_Name* A, const TExisting_Name* B) { return A->Name < B->Name; });
        const std::string Block = "block " + std::to_string(k + 1) + ": " + Quoted(Names[k]);
        // The cases that no option can allow come first, so Overwrite is looked at only for a
        // single match that is not a folder.
        if (Found.size() > 1) {
            Refusals += Block + " is one file on Windows with each of";
            // Three names read "a", "b" and "c": a space before the first, a comma before the
            // second, "and" before the last.
            for (size_t j = 0; j < Found.size(); ++j)
                Refusals += (j == 0 ? " " : j + 1 == Found.size() ? " and " : ", ") + Quoted(Found[j]->Name);
            Refusals += " in " + Where_Shown + "; refused even with --overwrite\n";
        } else if (Found[0]->Folder) {
            Refusals += Block + " would overwrite the folder " + Quoted(Found[0]->Name) + " in " +
                        Where_Shown + "; refused even with --overwrite\n";
        } else if (!Overwrite) {
            Refusals += Block + " would overwrite " + Quoted(Found[0]->Name) + " in " + Where_Shown +
                        (Found[0]->Name == Names[k] ? "" : " (one file on Windows)") + "\n";
            // Set only where --overwrite would help, so the closing hint is left out when every
            // refusal stands regardless of it.
            Overwrites = true;
        } else {
            // The spelling found in the folder, so that the caller can replace that file rather
            // than add a second one beside it.
            Matches[k] = Found[0]->Name;
        }
    }
    if (Refusals.empty()) return true;
    Refusals += "nothing written";
    if (Overwrites) Refusals += "; --overwrite replaces such a file under its existing name";
    Error = Refusals;
    // Matches may be partly filled at this point and is meaningful only when the result is true.
    return false;
}
