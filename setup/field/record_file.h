// Where the installation record goes: the operator's file (/LOG, else %TEMP%\ParvelSetup.log) and
// the computer's own audit trail. A record that cannot be written never holds up or changes the
// installation.
#pragma once

#include "winui/unique_handle.h"

#include <string>
#include <string_view>

// %TEMP%\ParvelSetup.log.
std::u16string Default_Record_Path();

// <ProgramData>\Parvel\Setup\ParvelSetup.log (the system's known folder): every run's block,
// whoever ran it; empty when the folder is not known.
inline constexpr const char16_t* Audit_Trail_Name = u"ParvelSetup.log";
std::u16string Audit_Trail_Path();

// The local date and time as "YYYY-MM-DD hh:mm:ss".
std::u16string Local_Time_Text();

// One run's block in the record's files. Until the run holds the lock the block is only kept: a
// run that ends before (refused, a usage error) writes it whole in one write, so that it never
// lands inside the block of the run that works. The working run keeps one handle per file for its
// block and writes each piece at once. A file that fails once is never tried again: the
// operator's record moves to Fallback, saying there first why; where that fails too, the audit
// trail alone keeps the block, with both reasons; the audit trail just stops. Each file is
// written only through a handle of the file its path names (no link: see exact_file.h); an
// elevated run's record and fallback only below folders that no standard user steers
// (folder_chain.h), the audit trail only in the installer's own folder (own_folder.h).
class TRecord_File {
  public:
    TRecord_File(std::u16string Path, std::u16string Fallback, std::u16string Audit_Trail);
    ~TRecord_File() { Close(); }
    TRecord_File(const TRecord_File&) = delete;
    TRecord_File& operator=(const TRecord_File&) = delete;

    // Every piece of the record, in order.
    void Write(std::string_view Bytes);
    // The run holds the lock: the files are opened (their folders made) and what was kept goes out.
    void Begin_Writing();
    // The block is complete: written now if it was only kept, and the files closed.
    void Close();

    // Where the operator's record went (for tests and the messages that name it).
    const std::u16string& Path() const { return m_Record.Path; }

  private:
    struct TTarget {
        std::u16string Path;
        winui::File_Handle File;
        bool Failed = false;
        bool In_Own_Folder = false; // the audit trail in the installer's own folder
    };
    // Opens Target when it is not open yet (its folder made): empty, or the record line saying
    // why not (Label names the file in it).
    static std::string Open(TTarget& Target, std::u16string_view Label);
    // Writes Bytes to Target, opening it first: empty, or the record line saying why not.
    static std::string Put(TTarget& Target, std::u16string_view Label, std::string_view Bytes);
    // Writes Bytes to the operator's record, moving it to Fallback after a failure; the lines
    // that say why when it is lost altogether.
    std::string Put_Record(std::string_view Bytes);
    // Writes Bytes to the audit trail; a record line saying why when that failed for the first time.
    std::string Put_Audit(std::string_view Bytes);
    // The block so far to both files in one write each; Complete: the run has ended.
    void Put_Block(bool Complete);

    TTarget m_Record;
    std::u16string m_Fallback;
    TTarget m_Audit;
    std::string m_Block; // the whole block so far: a record that moves starts its block anew
    bool m_Writing = false;
    bool m_Closed = false;
};
