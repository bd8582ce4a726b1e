#pragma once
// Known faults, being mended in the core, that the targets reading factory
// groups step around until the mends land (fuzz/README.md). Build with
// -DFUZZ_KNOWN_FAULTS=0 to fuzz without the detour.
//   Placeholder carving: a handle record of an internal class with embed 0
//     and block size 0, read while another object's block is current, makes
//     a placeholder carved into that block; deleting either object then
//     corrupts the pool.
//   A reservation kept: a handle record of a class that a group manages but
//     that has no creation function reserves a block of the stored size in
//     the pool and never gives it back.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

class cType;

#ifndef FUZZ_KNOWN_FAULTS
#define FUZZ_KNOWN_FAULTS 1
#endif

// Whether the input may hold such a record for the given managed classes
// and internal class: every byte offset is tried as a record's start, so no
// record slips past (some inputs without one are passed over too).
bool FuzzReachesKnownFault(uint8_t const* pData, size_t nSize, std::initializer_list<cType const*> managedTypes,
                           cType const* pInternalType);
