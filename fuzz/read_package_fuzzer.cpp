// Feeds arbitrary bytes to the package reader: it must end with a result or a message, never
// crash, hang or touch memory outside its area.
#include "package/update_package.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TPackage_Buffer Buffer;
    TUpdate_Package Package;
    TMemory_Byte_Source Source({Data, Size});
    std::u16string Failure_Text;
    const bool Read = Read_Package_Source(Source, Package, Buffer, {}, Failure_Text);
    // Either read, or a message; the table never holds more blocks than it has entries.
    if (Read == !Failure_Text.empty()) __builtin_trap();
    if (Package.File_Count > Max_Package_Files + 1) __builtin_trap();
    if (Read && Package.File_Count < 1) __builtin_trap();
    return 0;
}
