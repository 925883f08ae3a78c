// A file system in memory for the transaction's tests: paths like "C:\PRG\DORNE.Exe", names
// without case, and a cut at any operation that changes something: the process ends before it or
// after it, the operation fails, or a flush fails after its write (the bytes are on the disk,
// the caller hears of a failure), or the power is cut before it. A process's end is the exception
// TProcess_End.
// A power cut keeps of a file's contents only what a flush put on the disk; of what was written
// (or cut off) since, as a disk may: nothing, all, or a prefix whose last write is torn halfway.
// What the system keeps in its own journal outlasts it in the order it was made: names (a file
// made, renamed, deleted), folders. A process's end loses nothing: its unflushed writes stay
// unflushed, and a later power cut can still lose them.
#pragma once

#include "setup/transaction/file_system.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

struct TProcess_End {};

enum class TCut_Kind { None, End_Before, End_After, Fail, Flush_Fails, Power_Cut_Before };

// What a power cut keeps of the writes not yet flushed.
enum class TUnflushed { Nothing, All, Prefix };

struct TCut {
    TCut_Kind Kind = TCut_Kind::None;
    unsigned At = 0;                       // the number of the changing operation, from 1
    TUnflushed Kept = TUnflushed::Nothing; // for Power_Cut_Before
};

class TMemory_File_System : public TFile_System {
  public:
    // Every folder and file, by its path as spelled when made; files hold their bytes.
    using TTree = std::map<std::u16string, std::optional<std::string>>;

    std::vector<TCut> Cuts;
    // The changing operations so far, and the flushes among them (by their numbers).
    unsigned Operations = 0;
    std::vector<unsigned> Flushes;
    // The bytes of the file each flush flushed, by the flush's number.
    std::map<unsigned, std::string> Flushed;
    // The operations before which some written bytes were not flushed (where a power cut differs
    // from a process's end).
    std::vector<unsigned> Unflushed_Before;
    // Names that count as taken though nothing lies there (a folder crowded with other files).
    bool Aside_Names_Taken = false;

    // Another program that holds Path open to read it: Shares_Delete, whether it lets the file be
    // renamed or deleted meanwhile (a file deleted so keeps its name until it is let go);
    // Shares_Read, whether others may still open it. False when the file is not there or the open
    // is refused: while the journal's own handle is open, whoever does not share its deletion.
    bool Hold(const std::u16string& Path, bool Shares_Delete, bool Shares_Read = true);
    // The holder lets go.
    void Release(const std::u16string& Path);
    // A read of the file at Path fails (System_Read_Fault) once it reaches this offset.
    std::map<std::u16string, size_t> Read_Fails_From;
    // The bytes read from each file so far.
    size_t Bytes_Read(const std::u16string& Path) const;
    // Paths whose opened file is not the file their name says (a link or a second name).
    std::vector<std::u16string> Not_Named;

    void Put_Folder(const std::u16string& Path);
    void Put_File(const std::u16string& Path, const std::string& Bytes);
    TTree Tree() const;
    bool Has(const std::u16string& Path) const;
    std::string Bytes_Of(const std::u16string& Path) const;
    // The process ended: its open files are gone; counting starts again.
    void New_Process(std::vector<TCut> Next = {});
    // True when some written bytes are not flushed yet.
    bool Any_Unflushed() const;

    uint32_t Open_For_Writing(const std::u16string& Path, TOpen_Mode Mode, TFile_Id& File) override;
    uint32_t Open_For_Reading(const std::u16string& Path, TFile_Id& File) override;
    uint32_t Read(TFile_Id File, uint8_t* Data, size_t Size, size_t& Read) override;
    uint32_t Write(TFile_Id File, const uint8_t* Data, size_t Length) override;
    uint32_t Flush(TFile_Id File) override;
    uint32_t Truncate(TFile_Id File, uint64_t Length) override;
    uint32_t Close(TFile_Id File) override;
    uint32_t Rename(const std::u16string& From, const std::u16string& To, bool Replace) override;
    uint32_t Delete(const std::u16string& Path) override;
    uint32_t Make_Folder(const std::u16string& Path) override;
    uint32_t Remove_Folder(const std::u16string& Path) override;
    TPath_Kind Kind_Of(const std::u16string& Path) override;
    std::vector<TFolder_Entry> List(const std::u16string& Mask) override;
    bool Same_Path(const std::u16string& A, const std::u16string& B) override;
    uint32_t Free_Space(const std::u16string& Folder, uint64_t& Bytes) override;
    bool Is_Named_File(TFile_Id File, const std::u16string& Path) override;
    uint32_t Open_Removable(const std::u16string& Path, TOpen_Mode Mode, TFile_Id& File) override;
    uint32_t Rename_Open(TFile_Id File, const std::u16string& To) override;
    uint32_t Delete_Open(TFile_Id File) override;

  private:
    // A change of a file's contents not flushed yet: Bytes written at Offset, or a cut at Offset.
    struct TUnflushed_Change {
        uint64_t Offset = 0;
        std::string Bytes;
        bool Cut = false;
    };
    struct TNode {
        std::u16string Path; // as spelled
        bool Folder = false;
        std::string Bytes;
        std::string Flushed_Bytes;                // what a power cut keeps at least
        std::vector<TUnflushed_Change> Unflushed; // in order, since the last flush
        bool Delete_Pending = false; // deleted, but a handle still holds its name
    };
    struct TOpen {
        std::u16string Key;
        size_t Position = 0;
        bool Writing = false;
        bool Removable = false; // the journal's own handle (Open_Removable)
        bool Holder = false;    // another program's (Hold): it outlasts this process
        bool Shares_Delete = true;
        bool Shares_Read = true;
    };
    // The sharing that other programs' holds of Key refuse: System_Sharing_Violation or 0.
    uint32_t Refused_By_Holders(const std::u16string& Key, bool Reading, bool Removing) const;
    // A deleted file goes once nothing holds it any more.
    void Drop_If_Unheld(const std::u16string& Key);
    // 0: go on and make the change; otherwise its code (the change is not made). May end the
    // process before the change.
    uint32_t Before_Change(bool Is_Flush = false);
    // May end the process after the change.
    void After_Change();
    static std::u16string Key_Of(const std::u16string& Path);
    std::map<std::u16string, size_t> m_Bytes_Read; // by key
    bool Parent_Is_Folder(const std::u16string& Key) const;
    // Every file's contents as the disk holds them after a power cut now.
    void Cut_Power(TUnflushed Kept);

    std::map<std::u16string, TNode> m_Nodes;
    std::map<TFile_Id, TOpen> m_Open;
    TFile_Id m_Last_Id = 0;
    bool m_Flush_Fails_Now = false;
};
