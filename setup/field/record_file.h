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
std::u16string Audit_Trail_Path();

// The local date and time as "YYYY-MM-DD hh:mm:ss".
std::u16string Local_Time_Text();

// One run's block in the record's files. Until the run holds the lock the block is only kept: a
// run that ends before (refused, a usage error) writes it whole in one write, so that it never
// lands inside the block of the run that works. The working run keeps one handle per file for its
// block and writes each piece at once. A file that fails once is never tried again: the
// operator's record moves to Fallback, saying there first why; the audit trail just stops.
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
    };
    // Writes Bytes to Target, opening it first; the system's error code, 0 when written.
    static unsigned long Put(TTarget& Target, std::string_view Bytes);
    void Put_Record(std::string_view Bytes);
    // Writes Bytes to the audit trail; a record line saying why when that failed for the first time.
    std::string Put_Audit(std::string_view Bytes);

    TTarget m_Record;
    std::u16string m_Fallback;
    TTarget m_Audit;
    std::string m_Block; // the whole block so far: a record that moves starts its block anew
    bool m_Writing = false;
    bool m_Closed = false;
};
