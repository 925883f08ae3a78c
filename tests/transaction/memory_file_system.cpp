/*
 * Keeps folders and files in one map under normalised keys and open handles in another, and
 * answers calls as the system would. An operation that changes something checks its own refusals
 * first, then calls Before_Change, makes the change and calls After_Change, so a call refused by
 * those checks takes no operation number. Writes and cuts go into a node's Bytes at once and are
 * also logged in Unflushed; Flush copies Bytes to Flushed_Bytes and empties the log, and Cut_Power
 * rebuilds Bytes from these two. Other programs' holds lie among the handles, told apart by
 * Holder.
 */
#include "tests/transaction/memory_file_system.h"

#include "tools/files/system_codes.h"

#include <algorithm>
#include <cwctype>

namespace {

constexpr uint32_t Sharing_Violation = 32; // ERROR_SHARING_VIOLATION

} // namespace

// The node map is searched by this key alone, so each path has to pass through here first:
// "c:/prg/" loses its last separator and becomes "C:\PRG". Parts such as "." or ".." are not
// resolved.
std::u16string TMemory_File_System::Key_Of(const std::u16string& Path) {
    std::u16string key = Path;
    // The bound of 2 turns "C:\" into "C:", the form that Parent_Is_Folder and Kind_Of take for a
    // drive's root.
    while (key.size() > 2 && (key.back() == u'\\' || key.back() == u'/'))
        key.pop_back();
    for (char16_t& c : key) {
        if (c == u'/') c = u'\\';
        c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return key;
}

// Expects a key from Key_Of, as it splits at backslashes only. It looks at the direct parent: for
// "C:\PRG\A.TXT" the node "C:\PRG" must exist and be a folder.
bool TMemory_File_System::Parent_Is_Folder(const std::u16string& Key) const {
    size_t last = Key.find_last_of(u'\\');
    if (last == std::u16string::npos) return false;
    std::u16string parent = Key.substr(0, last);
    if (parent.size() == 2 && parent[1] == u':') return true; // a drive's root
    auto node = m_Nodes.find(parent);
    return node != m_Nodes.end() && node->second.Folder;
}

void TMemory_File_System::Put_Folder(const std::u16string& Path) {
    std::u16string path = Path;
    while (path.size() > 2 && path.back() == u'\\')
        path.pop_back();
    size_t last = path.find_last_of(u'\\');
    // Missing ancestors are made first. In "C:\A\B" the last backslash is at 4, so "C:\A" is put
    // before it; there it is at 2, right after the drive, and the recursion stops.
    if (last != std::u16string::npos && last > 2) Put_Folder(path.substr(0, last));
    m_Nodes[Key_Of(path)] = {path, true, {}, {}, {}};
}

void TMemory_File_System::Put_File(const std::u16string& Path, const std::string& Bytes) {
    size_t last = Path.find_last_of(u'\\');
    if (last != std::u16string::npos && last > 2) Put_Folder(Path.substr(0, last));
    // The same bytes go in as current and as flushed contents, so a file put here counts as being
    // on the disk already and a power cut leaves it whole. No operation is counted.
    m_Nodes[Key_Of(Path)] = {Path, false, Bytes, Bytes, {}};
}

TMemory_File_System::TTree TMemory_File_System::Tree() const {
    TTree tree;
    // A file whose deletion is pending still has its node, so it appears here and in Has and
    // Bytes_Of, although Kind_Of answers None for it.
    for (const auto& [key, node] : m_Nodes)
        tree[node.Path] = node.Folder ? std::nullopt : std::optional<std::string>(node.Bytes);
    return tree;
}

bool TMemory_File_System::Has(const std::u16string& Path) const {
    return m_Nodes.count(Key_Of(Path)) != 0;
}

std::string TMemory_File_System::Bytes_Of(const std::u16string& Path) const {
    auto node = m_Nodes.find(Key_Of(Path));
    return node == m_Nodes.end() ? std::string() : node->second.Bytes;
}

void TMemory_File_System::New_Process(std::vector<TCut> Next) {
    // The process's handles close with it; other programs' holds stay.
    std::vector<std::u16string> closed;
    for (auto open = m_Open.begin(); open != m_Open.end();) {
        if (open->second.Holder) {
            ++open;
            continue;
        }
        closed.push_back(open->second.Key);
        open = m_Open.erase(open);
    }
    // The handles are out of m_Open by now, which Drop_If_Unheld needs to let a deleted file go. A
    // key listed twice does no harm: the second call finds no node.
    for (const std::u16string& key : closed)
        Drop_If_Unheld(key);
    // Cuts given in Next count from the new process's first change. Nodes, their unflushed logs
    // and m_Last_Id carry over, so an old file id is not given out again.
    Operations = 0;
    Flushes.clear();
    Flushed.clear();
    Unflushed_Before.clear();
    Cuts = std::move(Next);
}

bool TMemory_File_System::Any_Unflushed() const {
    for (const auto& [key, node] : m_Nodes)
        if (!node.Unflushed.empty()) return true;
    return false;
}

void TMemory_File_System::Cut_Power(TUnflushed Kept) {
    for (auto& [key, node] : m_Nodes) {
        // With nothing logged, Bytes and Flushed_Bytes are already equal. The skip also keeps
        // size() - 1 below from wrapping round at zero.
        if (node.Unflushed.empty()) continue;
        if (Kept == TUnflushed::Nothing) {
            node.Bytes = node.Flushed_Bytes;
        } else if (Kept == TUnflushed::Prefix) {
            // The first half of the changes whole, the next one torn halfway (a write's first half).
            std::string bytes = node.Flushed_Bytes;
            // Index of the torn change. Of 4 changes it is 1: change 0 is replayed whole, change 1
            // by half, 2 and 3 are lost. A single change gives 0, so a lone write of 5 bytes
            // leaves 2.
            const size_t whole = (node.Unflushed.size() - 1) / 2;
            for (size_t index = 0; index <= whole; ++index) {
                const TUnflushed_Change& change = node.Unflushed[index];
                // A cut is replayed in full even when it is the last change kept; only writes are
                // torn.
                if (change.Cut) {
                    bytes.resize(change.Offset);
                    continue;
                }
                const size_t length = index < whole ? change.Bytes.size() : change.Bytes.size() / 2;
                if (bytes.size() < change.Offset + length) bytes.resize(change.Offset + length);
                std::copy_n(change.Bytes.data(), length,
                            bytes.begin() + static_cast<std::ptrdiff_t>(change.Offset));
            }
            node.Bytes = bytes;
        }
        // For TUnflushed::All neither branch ran and Bytes stands as it was. Whatever survived is
        // now what the disk holds, so a second power cut cannot take more of it.
        node.Flushed_Bytes = node.Bytes;
        node.Unflushed.clear();
    }
}

uint32_t TMemory_File_System::Before_Change(bool Is_Flush) {
    ++Operations;
    if (Is_Flush) Flushes.push_back(Operations);
    // Noted before the operation makes its own change, so a first write to a flushed file is not
    // listed, but the operation after it is.
    if (Any_Unflushed()) Unflushed_Before.push_back(Operations);
    m_Flush_Fails_Now = false;
    for (const TCut& cut : Cuts) {
        // Cuts with the same number are taken in their order in the list: Flush_Fails lets the
        // loop go on, while the kinds above it leave at once. End_After is left to After_Change.
        if (Operations != cut.At) continue;
        if (cut.Kind == TCut_Kind::End_Before) throw TProcess_End{};
        if (cut.Kind == TCut_Kind::Power_Cut_Before) {
            Cut_Power(cut.Kept);
            throw TProcess_End{};
        }
        if (cut.Kind == TCut_Kind::Fail) return System_Write_Fault;
        // On an operation that is not a flush this stays false, and the cut has no effect.
        if (cut.Kind == TCut_Kind::Flush_Fails) m_Flush_Fails_Now = Is_Flush;
    }
    return 0;
}

void TMemory_File_System::After_Change() {
    for (const TCut& cut : Cuts)
        if (Operations == cut.At && cut.Kind == TCut_Kind::End_After) throw TProcess_End{};
}

uint32_t TMemory_File_System::Open_For_Writing(const std::u16string& Path, TOpen_Mode Mode, TFile_Id& File) {
    File = 0;
    const std::u16string key = Key_Of(Path);
    auto node = m_Nodes.find(key);
    if (node != m_Nodes.end() && (node->second.Folder || node->second.Delete_Pending)) return System_Access_Denied;
    // Opening to write asks the holders for read sharing only; Open_Removable adds the check for
    // deletion.
    if (uint32_t refused = Refused_By_Holders(key, true, false)) return refused;
    if (Mode == TOpen_Mode::Existing && node == m_Nodes.end()) return System_File_Not_Found;
    if (Mode == TOpen_Mode::Create_New && node != m_Nodes.end()) return System_File_Exists;
    if (!Parent_Is_Folder(key)) return System_Path_Not_Found;
    // Opening an existing file as it is changes nothing, so it takes no operation number and no
    // cut can strike it.
    if (Mode != TOpen_Mode::Existing) {
        if (uint32_t code = Before_Change()) return code;
        if (node == m_Nodes.end()) {
            m_Nodes[key] = {Path, false, {}, {}, {}};
        } else {
            // The name stays; emptying the contents is a change like a write.
            node->second.Path = Path;
            node->second.Bytes.clear();
            // Flushed_Bytes keeps the old contents, so a power cut that keeps nothing brings them
            // back until the next flush.
            node->second.Unflushed.push_back({0, {}, true});
        }
        // An End_After cut leaves from here with the file made or emptied, but with no handle
        // recorded and File still 0.
        After_Change();
    }
    File = ++m_Last_Id;
    // The position starts at 0, so writing to an existing file overwrites it from its beginning.
    m_Open[File] = {key, 0, true};
    return 0;
}

uint32_t TMemory_File_System::Open_For_Reading(const std::u16string& Path, TFile_Id& File) {
    File = 0;
    const std::u16string key = Key_Of(Path);
    auto node = m_Nodes.find(key);
    if (node == m_Nodes.end()) return Parent_Is_Folder(key) ? System_File_Not_Found : System_Path_Not_Found;
    if (node->second.Folder || node->second.Delete_Pending) return System_Access_Denied;
    if (uint32_t refused = Refused_By_Holders(key, true, false)) return refused;
    File = ++m_Last_Id;
    m_Open[File] = {key, 0, false};
    return 0;
}

uint32_t TMemory_File_System::Read(TFile_Id File, uint8_t* Data, size_t Size, size_t& Read) {
    Read = 0;
    auto open = m_Open.find(File);
    if (open == m_Open.end()) return System_Invalid_Handle;
    auto node = m_Nodes.find(open->second.Key);
    if (node == m_Nodes.end()) return System_Read_Fault;
    const std::string& bytes = node->second.Bytes;
    // A fault offset shortens the read that reaches it, and only the next one fails. With 10
    // bytes, a fault from 6 and Size 8, the first call gives 6 bytes and code 0, the second
    // System_Read_Fault.
    size_t end = bytes.size();
    for (const auto& [path, offset] : Read_Fails_From)
        if (Key_Of(path) == open->second.Key) {
            if (open->second.Position >= offset) return System_Read_Fault;
            end = std::min(end, offset);
        }
    // At the end of the file Read stays 0 and the code is 0 as well, which is how a caller sees
    // the end.
    if (open->second.Position < end) {
        Read = std::min(Size, end - open->second.Position);
        std::copy_n(bytes.data() + open->second.Position, Read, Data);
        open->second.Position += Read;
        m_Bytes_Read[open->second.Key] += Read;
    }
    return 0;
}

size_t TMemory_File_System::Bytes_Read(const std::u16string& Path) const {
    auto read = m_Bytes_Read.find(Key_Of(Path));
    return read == m_Bytes_Read.end() ? 0 : read->second;
}

uint32_t TMemory_File_System::Write(TFile_Id File, const uint8_t* Data, size_t Length) {
    auto open = m_Open.find(File);
    if (open == m_Open.end() || !open->second.Writing) return System_Invalid_Handle;
    // A cut that fails the write returns before the bytes, the log or the position have changed.
    if (uint32_t code = Before_Change()) return code;
    TNode& node = m_Nodes[open->second.Key];
    std::string& bytes = node.Bytes;
    if (bytes.size() < open->second.Position + Length) bytes.resize(open->second.Position + Length);
    std::copy_n(Data, Length, bytes.begin() + static_cast<std::ptrdiff_t>(open->second.Position));
    // The log needs its own copy of the bytes, as Cut_Power replays them after later writes may
    // have overwritten them in the file.
    node.Unflushed.push_back(
        {open->second.Position, std::string(reinterpret_cast<const char*>(Data), Length), false});
    open->second.Position += Length;
    After_Change();
    return 0;
}

uint32_t TMemory_File_System::Flush(TFile_Id File) {
    if (m_Open.count(File) == 0) return System_Invalid_Handle;
    if (uint32_t code = Before_Change(true)) return code;
    TNode& node = m_Nodes[m_Open[File].Key];
    // Before_Change has just raised Operations, so this is the number it put into Flushes. A flush
    // stopped by a Fail cut is in Flushes but has no entry here.
    Flushed[Operations] = node.Bytes;
    node.Flushed_Bytes = node.Bytes;
    node.Unflushed.clear();
    // The bytes are on the disk either way; the caller may hear otherwise.
    const bool fails = m_Flush_Fails_Now;
    After_Change();
    return fails ? System_Write_Fault : 0;
}

uint32_t TMemory_File_System::Truncate(TFile_Id File, uint64_t Length) {
    auto open = m_Open.find(File);
    if (open == m_Open.end() || !open->second.Writing) return System_Invalid_Handle;
    if (uint32_t code = Before_Change()) return code;
    TNode& node = m_Nodes[open->second.Key];
    // A Length past the end lengthens the file with zero bytes; Cut_Power replays the change with
    // the same resize.
    node.Bytes.resize(Length);
    node.Unflushed.push_back({Length, {}, true});
    // The next write goes on from the cut: after Truncate to 100 it lands at offset 100.
    open->second.Position = Length;
    After_Change();
    return 0;
}

uint32_t TMemory_File_System::Close(TFile_Id File) {
    auto open = m_Open.find(File);
    if (open == m_Open.end()) return System_Invalid_Handle;
    // Copied, because the handle that owns the key is erased before the key is used.
    const std::u16string key = open->second.Key;
    m_Open.erase(open);
    Drop_If_Unheld(key);
    return 0;
}

uint32_t TMemory_File_System::Rename(const std::u16string& From, const std::u16string& To, bool Replace) {
    const std::u16string from = Key_Of(From), to = Key_Of(To);
    auto node = m_Nodes.find(from);
    if (node == m_Nodes.end()) return Parent_Is_Folder(from) ? System_File_Not_Found : System_Path_Not_Found;
    if (node->second.Delete_Pending) return System_Access_Denied;
    auto target = m_Nodes.find(to);
    if (target != m_Nodes.end() && target->second.Delete_Pending) return System_Access_Denied;
    // Equal keys pass even without Replace: changing only the case of a name finds the file itself
    // as its target.
    if (target != m_Nodes.end() && from != to && (!Replace || target->second.Folder || node->second.Folder))
        return System_Already_Exists;
    if (!Parent_Is_Folder(to)) return System_Path_Not_Found;
    if (uint32_t refused = Refused_By_Holders(from, false, true)) return refused;
    // This process's own handles block the rename, whereas another program's hold that shares
    // deletion does not.
    for (const auto& [id, open] : m_Open)
        if (open.Key == from && !open.Holder) return System_Access_Denied;
    if (node->second.Folder) return System_Access_Denied; // the run renames files only
    if (uint32_t code = Before_Change()) return code;
    // Copy, erase, insert, in this order: with equal keys, erasing last would remove the file just
    // stored. The copy takes the unflushed log along, so a power cut can still lose contents under
    // the new name.
    TNode moved = node->second;
    moved.Path = To;
    m_Nodes.erase(from);
    m_Nodes[to] = moved;
    for (auto& [id, open] : m_Open)
        if (open.Key == from) open.Key = to;
    After_Change();
    return 0;
}

uint32_t TMemory_File_System::Delete(const std::u16string& Path) {
    const std::u16string key = Key_Of(Path);
    auto node = m_Nodes.find(key);
    if (node == m_Nodes.end()) return Parent_Is_Folder(key) ? System_File_Not_Found : System_Path_Not_Found;
    if (node->second.Folder || node->second.Delete_Pending) return System_Access_Denied;
    if (uint32_t refused = Refused_By_Holders(key, false, true)) return refused;
    if (uint32_t code = Before_Change()) return code;
    // A holder that shares deletion keeps the name until it lets go.
    node->second.Delete_Pending = true;
    // With no handle left on the file the node goes at once and the iterator is dead; otherwise
    // Close, Release or New_Process finishes the deletion.
    Drop_If_Unheld(key);
    After_Change();
    return 0;
}

uint32_t TMemory_File_System::Make_Folder(const std::u16string& Path) {
    const std::u16string key = Key_Of(Path);
    auto node = m_Nodes.find(key);
    // A folder that is already there is a success without an operation number.
    if (node != m_Nodes.end()) return node->second.Folder ? 0 : System_Already_Exists;
    if (!Parent_Is_Folder(key)) return System_Path_Not_Found;
    if (uint32_t code = Before_Change()) return code;
    // The stored path must end in the name itself, since List takes what follows its last
    // backslash.
    std::u16string path = Path;
    while (path.size() > 2 && path.back() == u'\\')
        path.pop_back();
    m_Nodes[key] = {path, true, {}, {}, {}};
    After_Change();
    return 0;
}

uint32_t TMemory_File_System::Remove_Folder(const std::u16string& Path) {
    const std::u16string key = Key_Of(Path);
    auto node = m_Nodes.find(key);
    if (node == m_Nodes.end() || !node->second.Folder) return System_Path_Not_Found;
    // The character after the prefix has to be a backslash, or "C:\PRG2" would count as lying
    // inside "C:\PRG". A file with a pending deletion still keeps its folder from being removed.
    for (const auto& [other, entry] : m_Nodes)
        if (other.size() > key.size() && other.compare(0, key.size(), key) == 0 && other[key.size()] == u'\\')
            return System_Folder_Not_Empty;
    if (uint32_t code = Before_Change()) return code;
    m_Nodes.erase(key);
    After_Change();
    return 0;
}

TPath_Kind TMemory_File_System::Kind_Of(const std::u16string& Path) {
    const std::u16string key = Key_Of(Path);
    if (key.size() == 2 && key[1] == u':') return TPath_Kind::Folder;
    // Asked before the map, so while the flag is set such a name is a file whatever the nodes say.
    if (Aside_Names_Taken && key.find(u"\\~PV") != std::u16string::npos) return TPath_Kind::File;
    auto node = m_Nodes.find(key);
    // A name kept by a deleted file answers as the system answers for it: not there.
    if (node == m_Nodes.end() || node->second.Delete_Pending) return TPath_Kind::None;
    return node->second.Folder ? TPath_Kind::Folder : TPath_Kind::File;
}

std::vector<TFolder_Entry> TMemory_File_System::List(const std::u16string& Mask) {
    std::vector<TFolder_Entry> entries;
    size_t last = Mask.find_last_of(u"\\/");
    if (last == std::u16string::npos) return entries;
    const std::u16string folder = Key_Of(Mask.substr(0, last + 1));
    const std::u16string name_mask = Mask.substr(last + 1);
    for (const auto& [key, node] : m_Nodes) {
        // Lets through direct children only: the key must go on after the folder with a backslash
        // and a name, and hold no further backslash. "C:\PRG\SUB\A" is left out of a listing of
        // "C:\PRG".
        if (key.size() <= folder.size() + 1 || key.compare(0, folder.size(), folder) != 0 ||
            key[folder.size()] != u'\\' || key.find(u'\\', folder.size() + 1) != std::u16string::npos)
            continue;
        std::u16string name = node.Path.substr(node.Path.find_last_of(u'\\') + 1);
        if (Matches_Mask(name, name_mask))
            entries.push_back({name, node.Folder ? Attribute_Directory : uint32_t{0x20}});
    }
    return entries;
}

bool TMemory_File_System::Same_Path(const std::u16string& A, const std::u16string& B) {
    return Key_Of(A) == Key_Of(B);
}

uint32_t TMemory_File_System::Free_Space(const std::u16string&, uint64_t& Bytes) {
    Bytes = uint64_t{1} << 40;
    return 0;
}

// Looks only at holds of other programs; this process's own handles never refuse anything here.
uint32_t TMemory_File_System::Refused_By_Holders(const std::u16string& Key, bool Reading, bool Removing) const {
    for (const auto& [id, open] : m_Open)
        if (open.Holder && open.Key == Key && ((Reading && !open.Shares_Read) || (Removing && !open.Shares_Delete)))
            return Sharing_Violation;
    return 0;
}

// May be called for any key: it acts only on a file marked deleted that no entry in m_Open names.
// Callers therefore erase their handle first.
void TMemory_File_System::Drop_If_Unheld(const std::u16string& Key) {
    auto node = m_Nodes.find(Key);
    if (node == m_Nodes.end() || !node->second.Delete_Pending) return;
    for (const auto& [id, open] : m_Open)
        if (open.Key == Key) return;
    m_Nodes.erase(node);
}

bool TMemory_File_System::Hold(const std::u16string& Path, bool Shares_Delete, bool Shares_Read) {
    const std::u16string key = Key_Of(Path);
    auto node = m_Nodes.find(key);
    if (node == m_Nodes.end() || node->second.Folder || node->second.Delete_Pending) return false;
    if (Refused_By_Holders(key, true, false)) return false;
    // The journal's own handle writes and may delete: a holder must share both.
    for (const auto& [id, open] : m_Open)
        if (open.Key == key && open.Removable && (!Shares_Delete || !Shares_Read)) return false;
    // The hold gets an id that nobody is told; Release finds it by its path instead. One file may
    // have several holds.
    TOpen hold{key, 0, false};
    hold.Holder = true;
    hold.Shares_Delete = Shares_Delete;
    hold.Shares_Read = Shares_Read;
    m_Open[++m_Last_Id] = hold;
    return true;
}

// An empty Path releases the holds on all files.
void TMemory_File_System::Release(const std::u16string& Path) {
    const std::u16string key = Key_Of(Path);
    std::vector<std::u16string> keys;
    for (auto open = m_Open.begin(); open != m_Open.end();) {
        // A renamed file is held under its new name: the holder follows it.
        if (open->second.Holder && (open->second.Key == key || Path.empty())) {
            keys.push_back(open->second.Key);
            open = m_Open.erase(open);
        } else {
            ++open;
        }
    }
    for (const std::u16string& held : keys)
        Drop_If_Unheld(held);
}

// The path passed in is not used: the answer depends on whether Not_Named lists the name the
// handle has now.
bool TMemory_File_System::Is_Named_File(TFile_Id File, const std::u16string&) {
    auto open = m_Open.find(File);
    if (open == m_Open.end()) return false;
    for (const std::u16string& path : Not_Named)
        if (Key_Of(path) == open->second.Key) return false;
    return true;
}

uint32_t TMemory_File_System::Open_Removable(const std::u16string& Path, TOpen_Mode Mode, TFile_Id& File) {
    const std::u16string key = Key_Of(Path);
    for (const auto& [id, open] : m_Open)
        if (open.Holder && open.Key == key && (!open.Shares_Delete || !open.Shares_Read)) return Sharing_Violation;
    if (uint32_t code = Open_For_Writing(Path, Mode, File)) return code;
    // The mark is what Rename_Open and Delete_Open demand of a handle, and what makes Hold refuse
    // a program that does not share both.
    m_Open[File].Removable = true;
    return 0;
}

uint32_t TMemory_File_System::Rename_Open(TFile_Id File, const std::u16string& To) {
    auto open = m_Open.find(File);
    if (open == m_Open.end() || !open->second.Removable) return System_Invalid_Handle;
    const std::u16string from = open->second.Key, to = Key_Of(To);
    // There is no replacing here, and unlike in Rename the file's own key counts as taken too, so
    // a change of case alone is refused.
    if (m_Nodes.count(to) != 0) return m_Nodes[to].Delete_Pending ? System_Access_Denied : System_Already_Exists;
    if (!Parent_Is_Folder(to)) return System_Path_Not_Found;
    if (uint32_t code = Before_Change()) return code;
    TNode moved = m_Nodes[from];
    moved.Path = To;
    m_Nodes.erase(from);
    m_Nodes[to] = moved;
    // The handle stays open with its position and writes on under the new name; holders of the
    // file move along.
    for (auto& [id, other] : m_Open)
        if (other.Key == from) other.Key = to;
    After_Change();
    return 0;
}

uint32_t TMemory_File_System::Delete_Open(TFile_Id File) {
    auto open = m_Open.find(File);
    if (open == m_Open.end() || !open->second.Removable) return System_Invalid_Handle;
    // Only a mark is set, as the handle itself still holds the name. Until it closes, Kind_Of
    // answers None but opening the path is denied.
    if (uint32_t code = Before_Change()) return code;
    // Gone when the last handle closes, whoever holds it.
    m_Nodes[open->second.Key].Delete_Pending = true;
    After_Change();
    return 0;
}
