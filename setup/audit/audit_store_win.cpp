/*
 * Keeps the audit key, tail, mark and reserved numbers as separate binary values of one registry
 * key, and answers with a Windows error code, 0 on success. Open_Audit_Place fills a handle that
 * the caller holds, and taking the key, removing the place and renaming it work through that
 * handle. The other reads and writes open the key for one call, with only the query or set right,
 * and never create it. Each write is flushed before it reports success, so that the caller can
 * rely on the order of its writes.
 */
#include "setup/audit/audit_store.h"

#include "winui/unique_handle.h"

#include <windows.h>

#include <sddl.h>

namespace {

using winui::Registry_Key;

// Each open, create or delete by this path must also pass KEY_WOW64_32KEY, or a 64-bit build would
// reach another key than a 32-bit one.
constexpr const wchar_t* Audit_Key_Path = L"SOFTWARE\\Parvel\\Setup\\Audit";
// P shuts out the rights inherited from the parent key; the two entries give SYSTEM and
// Administrators full access, and CI passes it on to subkeys.
constexpr const wchar_t* Audit_Rights = L"D:P(A;OICI;KA;;;SY)(A;OICI;KA;;;BA)";

Registry_Key Open_Audit(REGSAM Access, uint32_t& Error) {
    HKEY opened = nullptr;
    Error = static_cast<uint32_t>(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, Audit_Key_Path, 0, Access | KEY_WOW64_32KEY, &opened));
    return Registry_Key(Error == ERROR_SUCCESS ? opened : nullptr);
}

// Succeeds only for a binary value of exactly Size bytes: a longer one fails in the query with
// ERROR_MORE_DATA, a shorter one or another type gives ERROR_INVALID_DATA.
uint32_t Read_Binary(HKEY Key, const wchar_t* Name, uint8_t* Data, DWORD Size) {
    DWORD type = 0, size = Size;
    const LONG code = RegQueryValueExW(Key, Name, nullptr, &type, Data, &size);
    if (code != ERROR_SUCCESS) return static_cast<uint32_t>(code);
    return type == REG_BINARY && size == Size ? 0u : static_cast<uint32_t>(ERROR_INVALID_DATA);
}

} // namespace

uint32_t Read_Audit_Key(TMac_Key& Key) {
    uint32_t error = 0;
    Registry_Key audit = Open_Audit(KEY_QUERY_VALUE, error);
    if (!audit.Valid()) return error;
    return Read_Binary(audit.Get(), L"Key", Key.data(), static_cast<DWORD>(Key.size()));
}

uint32_t Open_Audit_Place(uint32_t Access, Registry_Key& Place, bool& Made) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Audit_Rights, SDDL_REVISION_1, &descriptor, nullptr))
        return GetLastError();
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HKEY created = nullptr;
    DWORD disposition = 0;
    // The descriptor counts only when the key is created here; an existing key keeps its own owner
    // and rights, which is why the caller needs Made.
    const LONG code = RegCreateKeyExW(HKEY_LOCAL_MACHINE, Audit_Key_Path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      Access | KEY_WOW64_32KEY, &attributes, &created, &disposition);
    LocalFree(descriptor);
    if (code != ERROR_SUCCESS) return static_cast<uint32_t>(code);
    Place.Reset(created);
    Made = disposition == REG_CREATED_NEW_KEY;
    return 0;
}

uint32_t Remove_Audit_Place(Registry_Key& Place) {
    // With no subkey named, this empties the key but leaves the key itself, which the next call
    // deletes by its path; that call would fail while subkeys remain.
    LONG code = RegDeleteTreeW(Place.Get(), nullptr);
    if (code == ERROR_SUCCESS) code = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Audit_Key_Path, KEY_WOW64_32KEY, 0);
    // Kept open when it stays: it may still be renamed aside.
    if (code == ERROR_SUCCESS) Place.Reset();
    return static_cast<uint32_t>(code);
}

uint32_t Take_Audit_Key(const Registry_Key& Place, TMac_Key& Key, bool& Lost) {
    Lost = false;
    const uint32_t read = Read_Binary(Place.Get(), L"Key", Key.data(), static_cast<DWORD>(Key.size()));
    // Only a missing value leads to a new key. A damaged or unreadable one is returned as an
    // error, so that it is never overwritten.
    if (read != ERROR_FILE_NOT_FOUND) return read;
    DWORD type = 0;
    Lost = RegQueryValueExW(Place.Get(), L"Tail", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS;
    if (const uint32_t random = Random_Bytes(Key); random != 0) return random;
    LONG written = RegSetValueExW(Place.Get(), L"Key", 0, REG_BINARY, Key.data(), static_cast<DWORD>(Key.size()));
    // The key must be on disk before a block is sealed with it: if a power cut lost it, that
    // block's MAC could no longer be checked.
    if (written == ERROR_SUCCESS) written = RegFlushKey(Place.Get());
    return static_cast<uint32_t>(written);
}

uint32_t Read_Audit_Tail(TAudit_Tail& Tail) {
    uint32_t error = 0;
    Registry_Key audit = Open_Audit(KEY_QUERY_VALUE, error);
    if (!audit.Valid()) return error;
    uint8_t value[8 + sizeof(TMac)] = {};
    if (const uint32_t read = Read_Binary(audit.Get(), L"Tail", value, sizeof value); read != 0) return read;
    Tail.Number = 0;
    // The number is stored with its highest byte first: the last bytes 1 and 2 after six zeros
    // give (1 << 8) | 2 = 258.
    for (int i = 0; i < 8; ++i) Tail.Number = (Tail.Number << 8) | value[i];
    for (size_t i = 0; i < Tail.Mac.size(); ++i) Tail.Mac[i] = value[8 + i];
    return 0;
}

uint32_t Write_Audit_Tail(const TAudit_Tail& Tail) {
    uint32_t error = 0;
    Registry_Key audit = Open_Audit(KEY_SET_VALUE, error);
    if (!audit.Valid()) return error;
    uint8_t value[8 + sizeof(TMac)] = {};
    // The shift runs from 56 down to 0, the order Read_Audit_Tail expects: 258 puts 1 in byte 6
    // and 2 in byte 7.
    for (int i = 0; i < 8; ++i) value[i] = static_cast<uint8_t>(Tail.Number >> (56 - 8 * i));
    for (size_t i = 0; i < Tail.Mac.size(); ++i) value[8 + i] = Tail.Mac[i];
    LONG code = RegSetValueExW(audit.Get(), L"Tail", 0, REG_BINARY, value, sizeof value);
    if (code == ERROR_SUCCESS) code = RegFlushKey(audit.Get());
    return static_cast<uint32_t>(code);
}

namespace {

// A value of text (REG_BINARY, of at most 8 KiB), flushed when written.
uint32_t Read_Text(const wchar_t* Name, std::string& Text) {
    uint32_t error = 0;
    Registry_Key audit = Open_Audit(KEY_QUERY_VALUE, error);
    if (!audit.Valid()) return error;
    std::string value(8192, '\0');
    DWORD type = 0, size = static_cast<DWORD>(value.size());
    const LONG code =
        RegQueryValueExW(audit.Get(), Name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    if (code != ERROR_SUCCESS) return static_cast<uint32_t>(code);
    if (type != REG_BINARY) return ERROR_INVALID_DATA;
    // The query has set size to the stored length, so zero bytes inside the text are kept and no
    // terminator is needed. On an error Text stays as it was.
    Text.assign(value.data(), size);
    return 0;
}

// Texts must stay within the 8192 bytes that Read_Text has room for.
uint32_t Write_Text(const wchar_t* Name, const std::string& Text) {
    uint32_t error = 0;
    Registry_Key audit = Open_Audit(KEY_SET_VALUE, error);
    if (!audit.Valid()) return error;
    LONG code = RegSetValueExW(audit.Get(), Name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(Text.data()),
                               static_cast<DWORD>(Text.size()));
    if (code == ERROR_SUCCESS) code = RegFlushKey(audit.Get());
    return static_cast<uint32_t>(code);
}

} // namespace

uint32_t Read_Audit_Mark(std::string& Text) {
    return Read_Text(L"Trail", Text);
}
uint32_t Write_Audit_Mark(const std::string& Text) {
    return Write_Text(L"Trail", Text);
}
uint32_t Read_Audit_Reserved(std::string& Text) {
    return Read_Text(L"Reserved", Text);
}
uint32_t Write_Audit_Reserved(const std::string& Text) {
    return Write_Text(L"Reserved", Text);
}

uint32_t Rename_Audit_Place(Registry_Key& Place, const std::u16string& Name) {
    const LONG code = RegRenameKey(Place.Get(), nullptr, reinterpret_cast<const wchar_t*>(Name.c_str()));
    // Closed whether or not the renaming worked, unlike in Remove_Audit_Place; the caller must
    // open the place again to go on.
    Place.Reset();
    return static_cast<uint32_t>(code);
}
