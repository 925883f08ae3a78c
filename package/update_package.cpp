/*
 * Defines the shared package and its area, and locates a block by summing the lengths before it.
 */
#include "package/update_package.h"

TUpdate_Package Update_Package;
TPackage_Buffer Package_Buffer{TPackage_Buffer::Deferred{}};

int32_t Block_Start(const TUpdate_Package& Package, int Block) {
    // Positions count from 1: lengths 100 and 50 put block 3 at 151.
    int32_t Start = 1;
    for (int k = 1; k < Block; ++k)
        Start += Package.Block_Length[k];
    return Start;
}

std::span<const uint8_t> Block_Content(const TUpdate_Package& Package, const TPackage_Buffer& Buffer,
                                       int Block) {
    return {Buffer.Data() + Block_Start(Package, Block) - 1,
            static_cast<size_t>(Package.Block_Length[Block])};
}
