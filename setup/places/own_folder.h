// The installer's own folder, <Program Files (x86)>\Parvel Setup\ of the system's known folder: an
// elevated run's journal and lock, and the computer's audit trail. An elevated run makes it so that
// only SYSTEM and Administrators may open it, and holds each of its levels open for the whole run
// (listing and traversing, never sharing delete), so that nobody renames a level or puts a link
// in its place while the run works. What stands there already is decided by Decide_Level
// (protected_folder.h): kept, its rights reset through the handle that was checked, or set aside
// as NAME.foreign-YYYYMMDDhhmmss (UTC) and made anew; never adopted by reopening a path.
//
// Every file of the folder is opened through Open_Own_File, which compares it with the path it
// must have: the final path of the system's folder for 32-bit programs plus Parvel Setup\NAME.
#pragma once

#include "setup/places/exact_file.h"

#include <functional>
#include <string>
#include <vector>

struct TOwn_Folder {
    std::u16string Path;     // <Program Files (x86)>\Parvel Setup\ as the system names it
    std::u16string Expected; // the final path it must have, without a last "\"
    // What was found and done, one record line each: a level set aside, rights reset.
    std::vector<std::u16string> Notes;
    // Why it cannot be used (the run ends): empty when it is ready and held.
    std::u16string Refusal;
};

// Windows: an elevated run's folder, prepared at the first call and held until the process ends;
// an unelevated run's only named (it may neither make nor list it). Elevation as Running_Elevated.
const TOwn_Folder& Own_Folder();

// <Program Files (x86)>\Parvel Setup\NAME as the system names it; empty when the folder is not known.
std::u16string Own_File_Path(const std::u16string& Name);

// Opens (or makes) the file Name in the installer's own folder, kept only when it is the file its
// path must name (final path, one name; see exact_file.h). An elevated run gets the folder's
// refusal (Refusal) when the folder cannot be used; an unelevated run only opens what exists
// (How is Open_Only for it). Security: the rights of a file made here (nullptr: the folder's).
TExact_File Open_Own_File(const std::u16string& Name, uint32_t Access, uint32_t Share,
                          TExact_Open How = TExact_Open::Create_Or_Open, void* Security = nullptr);

// The installer's registry keys under HKLM\SOFTWARE\Parvel\Setup (the 32-bit view, which both
// builds share): Setup itself, Journals (with the journals' keys below) and Installed sequences,
// made with SYSTEM and Administrators only. One found with another owner, or with rights that let
// anyone else write (Decide_Key), gets its owner and rights reset through the opened key, its
// subkeys too (the audit trail's key aside), and what it held is not trusted: Distrusted, and a
// record line (Note). A key below Setup is distrusted too when Setup was.
enum class TOwn_Key_Name { Setup, Journals, Sequences };
struct TOwn_Key {
    bool Distrusted = false;
    uint32_t Code = 0; // the system's, when it could not be made or reset in full
    // What was found and done, one record line each: the key reset; below a distrusted Journals
    // each registration marked doubtful (Key_Marked_Doubtful: its journal is never acted on),
    // below a distrusted Installed sequences each value dropped.
    std::vector<std::u16string> Notes;
};
// Windows, an elevated run's: checked at the first call, once per process.
const TOwn_Key& Own_Key(TOwn_Key_Name Name);
// A journal's registration key (below Journals, as named there) that was marked doubtful.
bool Key_Marked_Doubtful(void* Registration_Key);
// Where the journal of a registration (as above) went when its folder was set aside (Prepare):
// that journal's path in the folder set aside; empty when none.
std::u16string Registration_Set_Aside_As(void* Registration_Key);

// The folder where earlier versions kept their journal and trail (<ProgramData>\Parvel\Setup\,
// Earlier_Machine_Setup_Folder): why it may not be opened (a level missing, a link, owned by
// another than SYSTEM or Administrators: Earlier_Level_Usable, or leading elsewhere); empty when it
// may. Only looked at: nothing there is made, reset or set aside.
std::u16string Earlier_Folder_Refusal();
// The mark in HKLM (Setup) that the earlier folder was carried over: from then on it is never
// opened again. A mark in a distrusted Setup counts for nothing. Read once per run: the run that
// writes it still finishes the carry-over. The system's code.
bool Earlier_Folder_Carried_Over();
uint32_t Mark_Earlier_Folder_Carried_Over();

// The UTC time as YYYYMMDDhhmmss: the stamp in the name of something set aside.
std::u16string Utc_Stamp();

struct TFolder_Rights;

// Windows: the owner and rights of the open Handle (opened with READ_CONTROL); false when they
// cannot be read.
bool Read_Handle_Rights(void* Handle, TFolder_Rights& Rights);

// Windows: the open Handle (opened with WRITE_OWNER and WRITE_DAC) given the folder's own owner
// and rights: SYSTEM and Administrators only, nothing inherited. The system's code, 0 on success.
uint32_t Reset_Handle_Rights(void* Handle);

// Windows: the same for an open registry key (the audit key's place): its owner and rights, and
// reset to Administrators as owner, SYSTEM and Administrators only (WRITE_OWNER for the owner,
// WRITE_DAC for the rights: both are tried; the first failure is returned).
bool Read_Key_Rights(void* Key, TFolder_Rights& Rights);
uint32_t Reset_Key_Rights(void* Key);

// Windows: Work done with an administrator's rights over what others made switched on (taking
// ownership, backup, restore), and switched off again after it.
void With_Administrators_Rights(const std::function<void()>& Work);

// Windows: renames the open file or folder Handle (opened with DELETE) to New_Path, never
// replacing anything; the system's code, 0 on success.
uint32_t Rename_By_Handle(void* Handle, const std::u16string& New_Path);
