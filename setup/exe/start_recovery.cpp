#include "setup/exe/start_recovery.h"

#include "setup/exe/crash_filter.h"
#include "setup/exe/record_start.h"
#include "setup/exe/test_faults.h"
#include "setup/field/installation_record.h"
#include "setup/field/record_file.h"
#include "setup/installation/interrupted_installation.h"
#include "setup/places/setup_places.h"
#include "setup/transaction/transaction.h"
#include "setup/trust/installed_sequences.h"
#include "tools/dialogs/message_dialogs.h"
#include "tools/texts/language_text.h"

#include <exception>

namespace {

// Before the window exists: a message box in a window run, nothing more; no questions are asked.
class TStart_Operator : public TOperator {
  public:
    explicit TStart_Operator(bool Silent) : m_Silent(Silent) {}
    void Show_Progress(const std::u16string&) override {}
    void Show_Message(const std::u16string& Text) override {
        if (!m_Silent) ::Show_Message(Text);
    }
    TAnswer Ask_Confirmation(const std::u16string&) override { return TAnswer::Unanswerable; }
    TAnswer Ask_Directory(const TDirectory_Question&, std::u16string&) override {
        return TAnswer::Unanswerable;
    }
    TAnswer Ask_Files_In_Use(const std::u16string&) override { return TAnswer::Unanswerable; }
    void File_Done(TFile_Action, const std::u16string&, uint32_t) override {}
    std::u16string Answered_By() const override { return u"start"; }

  private:
    bool m_Silent;
};

// The record a crash ends while the recovery works; the run's own again afterwards, on every way out.
class TCrash_Record_Scope {
  public:
    explicit TCrash_Record_Scope(TRecord_File& Record) : m_Previous(Set_Crash_Record(&Record)) {}
    ~TCrash_Record_Scope() { Set_Crash_Record(m_Previous); }
    TCrash_Record_Scope(const TCrash_Record_Scope&) = delete;
    TCrash_Record_Scope& operator=(const TCrash_Record_Scope&) = delete;

  private:
    TRecord_File* m_Previous;
};

} // namespace

TTransaction Installer_Transaction(const std::u16string& Folder) {
    return TTransaction(Platform_File_System(), Platform_Journal_Registration(), Platform_Sequence_Store(),
                        Folder);
}

TExit_Code Recover_At_Start(const TCommand_Line& Line, const std::u16string& Folder) {
    // The recovery's own transaction: what it leaves open ends with it, untouched.
    TTransaction recovery = Installer_Transaction(Folder);
    std::optional<TJournal_Summary> journal = recovery.Unfinished_Journal();
    if (!journal || journal->Foreign) return Exit_Installed;
    TRecord_File record_file(Line.Log.empty() ? Default_Record_Path() : Line.Log, Default_Record_Path(),
                             Audit_Trail_Path(), Running_Elevated());
    TInstallation_Record record([&](std::string_view Bytes) { record_file.Write(Bytes); });
    Start_Record_Block(record);
    record.Line(u"Recovery", u"unfinished installation found: " + journal->Path);
    // The trail's begin block holds the block's first lines.
    record_file.Begin_Writing();
    // A crash while the recovery works ends this block.
    const TCrash_Record_Scope crash_record(record_file);
    const TCrash_Transaction_Scope crash_transaction(recovery);
    const char16_t language = Current_Language;
    // The language the run is asked for, else the window's first one.
    Current_Language = Line.Language ? Line.Language : u'E';
    TStart_Operator front_end(Line.Silent);
    TRecorded_Operator recorded(front_end, record);
    TRecovery outcome = TRecovery::Not_Restored;
    try {
        Test_Fault("recovering");
        outcome = Recover_Interrupted_Installation(recovery, recorded);
    } catch (const std::exception& Error) {
        // Whatever the recovery did stands, and its journal says what is left: it stays for the
        // next start, untouched from here on.
        recovery.Abandon();
        std::u16string text = u"Error while recovering the interrupted installation: ";
        for (const char* c = Error.what(); *c; ++c)
            text += static_cast<char16_t>(static_cast<unsigned char>(*c));
        recorded.Show_Message(text);
    }
    Current_Language = language;
    switch (outcome) {
    case TRecovery::Restored:
        record.Finish(u"interrupted installation undone; the previous version is whole", Exit_Installed);
        return Exit_Installed;
    case TRecovery::Finished:
    case TRecovery::None:
        record.Finish(u"interrupted installation finished", Exit_Installed);
        return Exit_Installed;
    case TRecovery::Not_Restored:
    case TRecovery::Unreadable:
        break;
    }
    record.Finish(Exit_Code_Text(Exit_Not_Restored), Exit_Not_Restored);
    return Exit_Not_Restored;
}
