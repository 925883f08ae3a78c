/*
 * Settles the final path of a package whose first target still needs a directory, and later picks
 * surplus numbered programs for deletion. Settle_First_Target runs question, path clean-up and
 * directory check in a loop and writes the result into the global Update_Package, which is also
 * where its proposal comes from. Searching, numbering and pruning all read numbers through
 * Version_Of. Folder listings come from the TFile_System handed in, and deletions go through the
 * TTransaction.
 */
#include "setup/installation/target_directory.h"

#include "package/update_package.h"
#include "setup/transaction/file_system.h"
#include "setup/transaction/transaction.h"
#include "tools/files/system_codes.h"
#include "tools/texts/number_text.h"

#include <algorithm>
#include <cwctype>

bool Target_Prompt = false;

namespace {

constexpr int Version_Digits = 4;

// The version number in an entry's name, read at the place of the "*" in the mask.
int32_t Version_Of(const std::u16string& Name, const std::u16string& Mask) {
    // The star's place in the mask serves as an index into the name, which holds because the
    // mask's text before it has a fixed length. With "RQ_*.Exe" the star is at 3, so "RQ_0009.Exe"
    // yields "0009" and 9. A name that ends before that place counts as 0 and never reaches
    // substr.
    size_t star = Mask.find(u'*');
    if (star == std::u16string::npos || star >= Name.size()) return 0;
    return Read_Int(std::u16string_view(Name).substr(star, Version_Digits));
}

struct Version_Candidate {
    // Candidates must be strictly below this start value, so an entry numbered 9999 is never
    // taken. An empty Name means that no candidate was found.
    int32_t Number = 9999;
    std::u16string Name;
};

// True when Path names a folder that exists.
bool Is_Existing_Folder(TFile_System& Files, const std::u16string& Path) {
    return Files.Kind_Of(Path) == TPath_Kind::Folder;
}

} // namespace

std::u16string Directory_Of(TFile_System& Files, std::u16string Text) {
    // Only the last component is tested for a dot: "D:\Mess\RQ_0001.Exe" becomes "D:\Mess\", while
    // the dot in "D:\Mess 2.1\RQ" does not matter.
    size_t name_start = Text.find_last_of(u'\\');
    name_start = name_start == std::u16string::npos ? 0 : name_start + 1;
    // "D:\Mess 2.1" that exists is that folder, not a file name in D:\.
    if (Text.find(u'.', name_start) != std::u16string::npos && !Is_Existing_Folder(Files, Text))
        Text.resize(name_start);
    // Empty text stays empty, because a lone "\" would mean the root of the current drive.
    if (!Text.empty() && Text.back() != u'\\') Text += u'\\';
    return Text;
}

bool Names_Single_Program(std::u16string Proposal) {
    std::transform(Proposal.begin(), Proposal.end(), Proposal.begin(),
                   [](char16_t c) { return static_cast<char16_t>(std::towupper(c)); });
    return Proposal.find(u"DORNE") != std::u16string::npos;
}

std::u16string Highest_Version_Name(TFile_System& Files, const std::u16string& Directory,
                                    const std::u16string& Mask) {
    // Starting below 0 lets an entry numbered 0 be found too. Among equal numbers the first one
    // listed wins.
    int32_t highest = -1;
    std::u16string name;
    for (const TFolder_Entry& entry : Files.List(Directory + Mask)) {
        if (entry.Attributes & Attribute_Directory) continue;
        int32_t number = Version_Of(entry.Name, Mask);
        if (number > highest) {
            highest = number;
            name = entry.Name;
        }
    }
    return name;
}

std::u16string Target_Proposal(const std::u16string& First_Target) {
    size_t last = First_Target.find_last_of(u'\\');
    if (last == std::u16string::npos) return {};
    // The count equals the index of the last "\" because the copy starts at 1: in "#C:\RQ\X.Exe"
    // that index is 6, and six characters from 1 give "C:\RQ\".
    return First_Target.substr(1, last);
}

std::u16string Next_Version_Number(TFile_System& Files, const std::u16string& Directory,
                                   const std::u16string& Mask) {
    // Folders that match the mask count here, unlike in Highest_Version_Name. With no entry the
    // result is "0001".
    int32_t highest = 0;
    for (const TFolder_Entry& entry : Files.List(Directory + Mask)) {
        int32_t number = Version_Of(entry.Name, Mask);
        if (number > highest) highest = number;
    }
    return Int_To_Fixed(highest + 1, Version_Digits);
}

std::vector<std::u16string> Old_Versions(TFile_System& Files, const std::u16string& Directory,
                                         const std::u16string& Mask, const std::u16string& Keep) {
    // The count includes Keep. With 0003 to 0007 present and 0007 kept, it is 5, so 0003 and 0004
    // are returned; with 0004 to 0007 it is 4 and only 0004 goes. At most two are returned per
    // call.
    int count = 0;
    Version_Candidate lowest, second;
    for (const TFolder_Entry& entry : Files.List(Directory + Mask)) {
        ++count;
        // The program just installed counts among the versions but is never a candidate
        // (after RQ_9999 it is RQ_0000, the lowest number).
        if (Files.Same_Path(Directory + entry.Name, Keep)) continue;
        int32_t number = Version_Of(entry.Name, Mask);
        if (number < lowest.Number) {
            // The former lowest moves up to second, so the listing order does not matter: 5, 3, 4
            // ends with lowest 3 and second 4.
            second = lowest;
            lowest = {number, entry.Name};
        } else if (number < second.Number) {
            second = {number, entry.Name};
        }
    }
    std::vector<std::u16string> old;
    if (count > 3 && !lowest.Name.empty()) old.push_back(Directory + lowest.Name);
    if (count > 4 && !second.Name.empty()) old.push_back(Directory + second.Name);
    return old;
}

std::u16string Remove_Files(TTransaction& Transaction, const std::vector<std::u16string>& Paths,
                            TOperator& Operator) {
    std::u16string report;
    for (const std::u16string& path : Paths) {
        Operator.File_Done(TFile_Action::Erased, path, Transaction.Delete(path));
        report += u"\r\n" + path;
    }
    return report;
}

std::u16string Remove_Old_Versions(TTransaction& Transaction, const std::u16string& Directory,
                                   const std::u16string& Mask, const std::u16string& Keep,
                                   TOperator& Operator) {
    return Remove_Files(Transaction, Old_Versions(Transaction.Files(), Directory, Mask, Keep), Operator);
}

TDirectory_Question Directory_Question(bool Single_Program) {
    return Single_Program
               ? TDirectory_Question{u"Dorne4-Verzeichnis",
                                     u"Vollst\u00e4ndige Pfadangabe zum Dorne4-Verzeichnis:", 30}
               : TDirectory_Question{u"RQ5-Server-Verzeichnis",
                                     u"Vollst\u00e4ndige Pfadangabe zum RQ5-Server-Verzeichnis:", 60};
}

TAnswer Settle_First_Target(TFile_System& Files, TOperator& Operator, std::u16string& Directory) {
    // A reference into the global package: assigning to it changes the target that is installed.
    std::u16string& first_target = Update_Package.Target_Files[1];
    const std::u16string server_mask(Server_Mask);
    for (;;) {
        std::u16string entry = Target_Proposal(first_target);
        // The proposal decides the kind before the question is asked; what the operator types does
        // not change it.
        bool single_program = Names_Single_Program(entry);
        TAnswer answer = Operator.Ask_Directory(Directory_Question(single_program), entry);
        if (answer == TAnswer::Unanswerable) return answer;
        if (answer != TAnswer::Yes) {
            Operator.Show_Message(u"OK - Abbruch");
            return TAnswer::Cancel;
        }
        // Directory is written before the check below, so it is meaningful to the caller only
        // after Yes.
        Directory = Directory_Of(Files, entry);
        if (single_program) {
            first_target = Directory + u"DORNE.Exe";
            return TAnswer::Yes;
        }
        // This mask is wider than Server_Mask: a directory holding only "RQ5.Exe" is accepted, and
        // its numbering then starts at 0001.
        if (Any_Entry(Files, Directory + u"RQ*.Exe")) {
            first_target = Directory + u"RQ_" + Next_Version_Number(Files, Directory, server_mask) + u".Exe";
            return TAnswer::Yes;
        }
        Operator.Show_Message(u"Pfad zur RQ5-Server-Verzeichnis nicht korrekt !");
    }
}
