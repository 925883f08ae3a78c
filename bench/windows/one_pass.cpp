// The one-pass floor of scripts/bench_install.sh: in one pass the work that any correct installation
// of a package must do, and nothing more. It reads the package once and hashes it, inflates its
// blocks (the package library's reader), writes and flushes each new file over the old one, makes
// the safety copies the package asks for while it hashes the old files (a copy for the copy list,
// a rename for the rename list, whose old file is read once to be hashed), and hashes the new
// files. No journal, no record, no checks. A windowed program started once, like the installer.
// Usage: parvel_bench_one_pass PACKAGE TIMES_FILE: writes one line of seconds to TIMES_FILE:
// "whole read_and_hash_package write_and_flush old_files_and_copies hash_new"; exit code 0 when
// every file was written.
#include "package/update_package.h"
#include "signature/signature_crypto.h"

#include <windows.h>

#include <shellapi.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD Block_Size = 256 * 1024;

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Seconds spent per part.
double Reading = 0, Writing = 0, Old_Files = 0, Hashing_New = 0;

// The package's bytes as the reader asks for them, hashed on the way.
class THashing_Source final : public TByte_Source {
  public:
    explicit THashing_Source(HANDLE File) : File(File) {}
    size_t Read(std::span<uint8_t> Into) override {
        DWORD read = 0;
        if (!ReadFile(File, Into.data(), static_cast<DWORD>(Into.size()), &read, nullptr)) {
            Failed_ = true;
            return 0;
        }
        Hash.Add(Into.first(read));
        return read;
    }
    bool Failed() const override { return Failed_; }
    TSha256 Hash;

  private:
    HANDLE File;
    bool Failed_ = false;
};

bool On_List(const std::u16string& List, const std::u16string& Path) {
    size_t start = 0;
    while (start <= List.size()) {
        size_t end = List.find(u'^', start);
        if (end == std::u16string::npos) end = List.size();
        const std::u16string entry = List.substr(start, end - start);
        if (!entry.empty() &&
            CompareStringOrdinal(reinterpret_cast<const wchar_t*>(entry.c_str()), -1,
                                 reinterpret_cast<const wchar_t*>(Path.c_str()), -1, TRUE) == CSTR_EQUAL)
            return true;
        start = end + 1;
    }
    return false;
}

const wchar_t* W(const std::u16string& Text) {
    return reinterpret_cast<const wchar_t*>(Text.c_str());
}

// Reads the old file once: hashes it and, for a copy, writes and flushes the copy on the way.
bool Hash_Old_File(const std::u16string& Path, const std::u16string& Copy, std::vector<uint8_t>& Block) {
    HANDLE file = CreateFileW(W(Path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!Copy.empty())
        copy = CreateFileW(W(Copy), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = Copy.empty() || copy != INVALID_HANDLE_VALUE;
    TSha256 hash;
    DWORD read = 0;
    while (ok && (ok = ReadFile(file, Block.data(), Block_Size, &read, nullptr) != 0) && read > 0) {
        hash.Add(std::span<const uint8_t>(Block.data(), read));
        DWORD written = 0;
        if (copy != INVALID_HANDLE_VALUE)
            ok = WriteFile(copy, Block.data(), read, &written, nullptr) && written == read;
    }
    if (copy != INVALID_HANDLE_VALUE) {
        ok = ok && FlushFileBuffers(copy);
        CloseHandle(copy);
    }
    CloseHandle(file);
    std::array<uint8_t, 32> digest{};
    return hash.Finish(digest) && ok;
}

bool Install_File(const std::u16string& Path, std::span<const uint8_t> Content, std::vector<uint8_t>& Block) {
    double start = Now();
    if (GetFileAttributesW(W(Path)) != INVALID_FILE_ATTRIBUTES && Update_Package.Package_Mode == u'U') {
        const bool copy = On_List(Update_Package.Copy_List, Path);
        const bool rename = !copy && On_List(Update_Package.Rename_List, Path);
        if (copy || rename) {
            if (!Hash_Old_File(Path, copy ? Path + u".copy" : std::u16string(), Block)) return false;
            if (rename && !MoveFileExW(W(Path), W(Path + u".aside"), MOVEFILE_REPLACE_EXISTING)) return false;
        }
    }
    Old_Files += Now() - start;
    start = Now();
    HANDLE file =
        CreateFileW(W(Path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, Content.data(), static_cast<DWORD>(Content.size()), &written, nullptr) &&
              written == Content.size() && FlushFileBuffers(file);
    CloseHandle(file);
    Writing += Now() - start;
    start = Now();
    TSha256 hash;
    for (size_t at = 0; at < Content.size(); at += Block_Size)
        hash.Add(Content.subspan(at, std::min<size_t>(Block_Size, Content.size() - at)));
    std::array<uint8_t, 32> digest{};
    ok = hash.Finish(digest) && ok;
    Hashing_New += Now() - start;
    return ok;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const double start = Now();
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count != 3) return 2;
    Package_Buffer.Allocate();
    HANDLE package = CreateFileW(arguments[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (package == INVALID_HANDLE_VALUE) return 1;
    THashing_Source source(package);
    std::u16string failure;
    const bool read = Read_Package_Source(source, Update_Package, Package_Buffer, {}, failure);
    std::array<uint8_t, 32> digest{};
    const bool hashed = source.Hash.Finish(digest);
    CloseHandle(package);
    Reading = Now() - start;
    if (!read || !hashed) return 1;
    std::vector<uint8_t> block(Block_Size);
    for (int k = 1; k <= Update_Package.File_Count; ++k) {
        std::u16string target = Update_Package.Target_Files[k];
        if (!target.empty() && target[0] == u'#') target.erase(0, 1);
        if (!Install_File(target, Block_Content(Update_Package, Package_Buffer, k), block)) return 1;
    }
    const double whole = Now() - start;
    FILE* times = _wfopen(arguments[2], L"w");
    if (!times) return 1;
    std::fprintf(times, "%.6f %.6f %.6f %.6f %.6f\n", whole, Reading, Writing, Old_Files, Hashing_New);
    std::fclose(times);
    return 0;
}
