// The update package as read: its header fields, the table of block lengths and the fixed area
// that holds the inflated files. Shared by the installer and the package tool.
#pragma once

#include "package/byte_source.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// At most ten files: the header's lists and the block table have ten entries.
constexpr int32_t Max_Package_Files = 10;

// The inflated files of all blocks plus the compressed bytes of the block being read.
constexpr int32_t Package_Buffer_Size = 25'000'000;

// Arrays are numbered 1 to 10 like the package's own lists; entry 0 is never used.
constexpr int Package_List_Size = Max_Package_Files + 1;

struct TUpdate_Package {
    std::u16string Title = u"RQ-SETUP";
    // "U": the installation takes safety copies first; any other character: it does not.
    char16_t Package_Mode = u'U';
    std::u16string Welcome_Text = u"Welcome for the update of the program for the rq system~"
                                  u"Willkommen zum Update des Programms zum Pr\u00e4zisionsme\u00dfsystem";
    // The header's count of names until the body is read, then the number of blocks read
    // (Block_Count): everything after reading uses it as the number of files.
    int32_t File_Count = 1;
    std::u16string Name_List[Package_List_Size];
    // Entry k receives block k; the first entry may begin with "#".
    std::u16string Target_Files[Package_List_Size];
    std::u16string Rename_List; // paths separated by "^"
    std::u16string Copy_List;   // paths separated by "^"
    int32_t Block_Length[Package_List_Size] = {};
};

// One fixed area, reserved once and addressed by positions 1 to Package_Buffer_Size. The memory
// is left uninitialised, so pages the package does not reach are never touched.
class TPackage_Buffer {
  public:
    TPackage_Buffer() : Area(new uint8_t[Package_Buffer_Size]) {}
    // Without memory until Allocate: for a global, whose failing allocation would end the
    // program before it could say why.
    struct Deferred {};
    explicit TPackage_Buffer(Deferred) {}
    // Reserves the area once; throws std::bad_alloc when there is not enough memory.
    void Allocate() {
        if (!Area) Area.reset(new uint8_t[Package_Buffer_Size]);
    }
    TPackage_Buffer(const TPackage_Buffer&) = delete;
    TPackage_Buffer& operator=(const TPackage_Buffer&) = delete;

    uint8_t& operator[](int32_t Position) { return Area[Position - 1]; }
    uint8_t operator[](int32_t Position) const { return Area[Position - 1]; }
    // Position 1.
    uint8_t* Data() { return Area.get(); }
    const uint8_t* Data() const { return Area.get(); }

  private:
    std::unique_ptr<uint8_t[]> Area;
};

// The installer's globals, for the whole run; the area is allocated at the program's start.
extern TUpdate_Package Update_Package;
extern TPackage_Buffer Package_Buffer;

// Position of the first byte of block k (1 to File_Count) after a complete reading.
int32_t Block_Start(const TUpdate_Package& Package, int Block);

// The inflated content of block k after a complete reading.
std::span<const uint8_t> Block_Content(const TUpdate_Package& Package, const TPackage_Buffer& Buffer,
                                       int Block);

// What the caller of the reading wants to hear about while it runs. Every hook may be empty.
struct TReading_Hooks {
    // Right after the header was read, before the body: the window shows title, colour and plan.
    std::function<void(const TUpdate_Package&)> Header_Read;
    // After each block was inflated and recorded.
    std::function<void(int Block, int32_t Compressed_Length, int32_t Inflated_Length)> Block_Closed;
    // Now and then while the body is read: the number of bytes of the file read so far.
    std::function<void(uint64_t Bytes_Read)> Progress;
};

// The installer's message when the package file cannot be opened.
inline constexpr std::u16string_view Cannot_Open_Text = u"Kann Datei nicht \u00f6ffnen";

// Reads a whole package from an opened byte source into Package and Buffer. True when every
// block was read and recorded; otherwise Failure_Text holds the German message to show, and the
// package must not be installed (what was read before the failure stays in Package and Buffer).
bool Read_Package_Source(TByte_Source& Source, TUpdate_Package& Package, TPackage_Buffer& Buffer,
                         const TReading_Hooks& Hooks, std::u16string& Failure_Text);
