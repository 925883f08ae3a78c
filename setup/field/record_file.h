// Where the installation record goes: the operator's file (/LOG, else %TEMP%\ParvelSetup.log) and
// the computer's own audit trail. A record that cannot be written never holds up or changes the
// installation.
#pragma once

#include "winui/unique_handle.h"

#include <cstdint>

#include <string>
#include <string_view>

// %TEMP%\ParvelSetup.log; SYSTEM's: ParvelSetup-system.log in the installer's own folder
// (Default_Record_In_Own_Folder), never C:\Windows\Temp. Empty when that folder is not known.
std::u16string Default_Record_Path();

// <Program Files (x86)>\Parvel Setup\ParvelSetup.log (the system's known folder): every run's block,
// whoever ran it; empty when the folder is not known.
inline constexpr const char16_t* Audit_Trail_Name = u"ParvelSetup.log";
std::u16string Audit_Trail_Path();

// The local date and time as "YYYY-MM-DD hh:mm:ss".
std::u16string Local_Time_Text();

// One run's block in the record's files. The operator's record: until the run holds the lock the
// block is only kept (a run that ends before writes it whole); the working run then writes each
// piece at once through one handle. A record file that fails once is never tried again: it moves
// to Fallback, saying there first why, and where that fails too the audit trail alone keeps the
// block, with both reasons. The audit trail gets whole blocks only, each in one append
// (audit_trail.h): an elevated run's begin block when it begins writing and its whole block at the
// end, both sealed; an unelevated run's whole block at the end, unsealed. Each file is written only
// through a handle of the file its path names (no link: see exact_file.h); an elevated run's
// record and fallback only below folders that no standard user steers (folder_chain.h), the
// audit trail only in the installer's own folder (own_folder.h).
class TRecord_File {
  public:
    // Sealed: the audit trail's blocks are sealed (an elevated run, on the computer's own trail).
    TRecord_File(std::u16string Path, std::u16string Fallback, std::u16string Audit_Trail, bool Sealed = false);
    ~TRecord_File() { Close(); }
    TRecord_File(const TRecord_File&) = delete;
    TRecord_File& operator=(const TRecord_File&) = delete;

    // Every piece of the record, in order.
    void Write(std::string_view Bytes);
    // The run holds the lock: the files are opened (their folders made) and what was kept goes out.
    void Begin_Writing();
    // The block is complete: written now if it was only kept, and the files closed. Crashed: an
    // elevated run's block cannot be sealed (its begin block stays as its trace).
    void Close(bool Crashed = false);
    // For the crash filter: Bytes to the files already open, allocating nothing; a block that is
    // only kept is lost with the process.
    void Write_At_Crash(std::string_view Bytes) noexcept;

    // Where the operator's record went (for tests and the messages that name it).
    const std::u16string& Path() const { return m_Record.Path; }

  private:
    struct TTarget {
        std::u16string Path;
        winui::File_Handle File;
        bool Failed = false;
    };
    // Opens Target when it is not open yet (its folder made): empty, or the record line saying
    // why not (Label names the file in it).
    static std::string Open(TTarget& Target, std::u16string_view Label);
    // Writes Bytes to Target, opening it first: empty, or the record line saying why not.
    static std::string Put(TTarget& Target, std::u16string_view Label, std::string_view Bytes);
    // Writes Bytes to the operator's record, moving it to Fallback after a failure; the lines
    // that say why when it is lost altogether.
    std::string Put_Record(std::string_view Bytes);
    // The trail's begin block (sealed runs only) and its whole block.
    void Put_Begin_Block();
    void Put_End_Block();

    TTarget m_Record;
    std::u16string m_Fallback;
    std::u16string m_Audit_Path;
    bool m_Sealed = false; // an elevated run: its trail blocks are sealed
    uint64_t m_Begun = 0;  // N of its sealed begin block
    std::string m_Block;   // the whole block so far: a record that moves starts its block anew
    bool m_Writing = false;
    bool m_Closed = false;
};
