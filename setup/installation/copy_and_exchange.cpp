/*
 * Moves the package's unpacked blocks from Package_Buffer to their target files and clears out
 * outdated safety copies, all changes going through the run's transaction. Plan_Block_Files walks
 * the blocks ahead of the writing and applies the same tests as Write_Block_File, so both must
 * change together or the planned lines no longer match the writes. Block positions count from 1,
 * and each block follows directly on the one before it. Choosing old safety copies is kept apart
 * from erasing them: the choice only lists folders, the erasing works from the finished choice.
 */
#include "setup/installation/copy_and_exchange.h"

#include "package/update_package.h"
#include "setup/trust/file_digests.h"
#include "setup/transaction/file_system.h"
#include "setup/installation/installation_plan_names.h"
#include "setup/transaction/transaction.h"
#include "tools/dates/date_format.h"
#include "tools/files/system_codes.h"
#include "tools/texts/language_text.h"
#include "tools/texts/number_text.h"

#include <vector>

namespace {

// In days, as the date values count. The comparison is strict, so a copy dated exactly this long
// ago is still kept.
constexpr double Safety_Copy_Keep_Days = 7.0;

// Names of the safety copies of one file, as the directory search returns them.
std::vector<std::u16string> Safety_Copies_Of(TFile_System& Files, const std::u16string& Mask) {
    std::vector<std::u16string> names;
    for (const TFolder_Entry& entry : Files.List(Mask)) {
        uint32_t kind = entry.Attributes;
        if (kind == Attribute_System || kind == Attribute_Volume_Label || kind == Attribute_Directory)
            continue;
        // Trimmed for the test only: the name goes on as the search gave it, since the deletion
        // needs the exact name.
        std::u16string trimmed = Trim_Text(entry.Name);
        if (trimmed.empty() || trimmed[0] == u'.') continue;
        names.push_back(entry.Name);
    }
    return names;
}

// Length is held against the room left instead of adding it to Position, a sum that could overflow
// for values from a damaged package. With Position 1 a block may fill the whole buffer; with
// Position 2 it must be at least one byte shorter.
bool In_Package_Buffer(int32_t Position, int32_t Length) {
    return Position >= 1 && Length >= 0 && Length <= Package_Buffer_Size - (Position - 1);
}

} // namespace

std::u16string Open_Error_Text(const std::u16string& Path) {
    // Only the fixed parts are language texts: a "~" in the path (PROGRA~1) must not split it.
    return Language_Text(u"Impossible to open the file ~Datei ") + Path +
           Language_Text(u" for writing !!~ kann nicht ge\u00f6ffnet werden !!");
}

void Report_Open_Error(const std::u16string& Path, TOperator& Operator) {
    Operator.Show_Message(Open_Error_Text(Path));
}

void Report_Write_Error(const std::u16string& Path, TOperator& Operator) {
    Operator.Show_Message(Language_Text(u"Error during writing the file ~Fehler beim Schreiben der Datei ") +
                          Path + u" !!");
}

// Each way out tells Operator the outcome exactly once through File_Done, with a code that names
// the step that failed.
bool Write_Block_File(TTransaction& Transaction, const std::u16string& Path, int32_t Position, int32_t Length,
                      TOperator& Operator) {
    if (Path.empty()) {
        Report_Open_Error(Path, Operator);
        Operator.File_Done(TFile_Action::Written, Path, System_Invalid_Name);
        return false;
    }
    if (uint32_t code = Transaction.Make_Folder(Directory_Part(Path))) {
        Report_Open_Error(Path, Operator);
        Operator.File_Done(TFile_Action::Written, Path, code);
        return false;
    }
    // Must come before the pointer into the buffer is formed below. The folder is already made by
    // then, an order that Plan_Block_Files repeats.
    if (!In_Package_Buffer(Position, Length)) {
        Report_Write_Error(Path, Operator);
        Operator.File_Done(TFile_Action::Written, Path, System_Invalid_Data);
        return false;
    }
    uint32_t code = 0;
    TReplace_Outcome outcome =
        Transaction.Write(Path, Package_Buffer.Data() + (Position - 1), static_cast<size_t>(Length), code);
    if (outcome == TReplace_Outcome::Open_Failed) Report_Open_Error(Path, Operator);
    if (outcome == TReplace_Outcome::Write_Failed) Report_Write_Error(Path, Operator);
    Operator.File_Done(TFile_Action::Written, Path, code);
    // The digest is taken from the buffer's bytes, not read back from the disk, and is noted only
    // for a file that was written.
    if (outcome == TReplace_Outcome::Written)
        Operator.Note(u"File written",
                      Path + u"  -  " +
                          Bytes_Digest_Text(std::span<const uint8_t>(Package_Buffer.Data() + (Position - 1),
                                                                     static_cast<size_t>(Length))));
    return outcome == TReplace_Outcome::Written;
}

// Stops at the first block it cannot plan instead of skipping it. Blocks of 100 and 50 bytes start
// at positions 1 and 101, and a third would start at 151.
void Plan_Block_Files(TTransaction& Transaction) {
    const TUpdate_Package& package = Update_Package;
    int32_t position = 1;
    for (int k = 1; k <= package.File_Count && k <= Max_Package_Files; ++k) {
        const std::u16string& path = package.Target_Files[k];
        if (path.empty()) return;
        Transaction.Make_Folder_Ahead(Directory_Part(path));
        if (!In_Package_Buffer(position, package.Block_Length[k]) ||
            !Transaction.Write_Ahead(path,
                                     std::span<const uint8_t>(Package_Buffer.Data() + (position - 1),
                                                              static_cast<size_t>(package.Block_Length[k]))))
            return;
        position += package.Block_Length[k];
    }
}

// Works on each listed file by itself, removing the oldest outdated copy per round. With copies 1,
// 3, 8, 20 and 30 days old there are three rounds, which take 30, 20 and 8; with 8, 9 and 10 days
// there is one, which takes 10.
std::vector<std::u16string> Old_Safety_Copies(TFile_System& Files, const std::u16string& List) {
    std::vector<std::u16string> old;
    double now = Now_Date_Time();
    For_Each_List_Item(List, [&](const std::u16string& Path) {
        std::u16string directory = Directory_Part(Path);
        std::u16string mask = Safety_Copy_Mask(Path);
        size_t date_at = Safety_Copy_Date_Offset(mask);
        std::vector<std::u16string> names = Safety_Copies_Of(Files, mask);
        if (names.size() <= 2) return;
        // The limit on rounds is what spares two copies even when all of them are past the keeping
        // time.
        size_t rounds = names.size() - 2;
        for (size_t round = 0; round < rounds; ++round) {
            // An index past the end stands for "none found".
            size_t candidate = names.size();
            double oldest = now;
            for (size_t i = 0; i < names.size(); ++i) {
                double date = 0;
                // The length is tested first because substr throws when its start lies beyond the
                // name's end. A name without a readable date is never chosen.
                if (names[i].size() < date_at + 10 ||
                    !Read_Safety_Copy_Date(names[i].substr(date_at, 10), date))
                    continue;
                if (date < now - Safety_Copy_Keep_Days && date < oldest) {
                    candidate = i;
                    oldest = date;
                }
            }
            if (candidate == names.size()) continue;
            // The search returns bare names, so the folder goes back in front.
            old.push_back(directory + names[candidate]);
            // Without this the next round would choose the same copy again.
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(candidate));
        }
    });
    return old;
}

std::u16string Erase_Old_Safety_Copies(TTransaction& Transaction, const std::u16string& List,
                                       TOperator& Operator) {
    std::u16string report;
    // The choice is complete before the first deletion. A deletion that fails does not stop the
    // others; its code goes to Operator.
    for (const std::u16string& erased : Old_Safety_Copies(Transaction.Files(), List)) {
        report += u"\r\n" + erased;
        Operator.File_Done(TFile_Action::Erased, erased, Transaction.Delete(erased));
    }
    return report;
}
