#pragma once
// CRC-32 (IEEE 802.3) over a range of bits. The bit streams keep a running
// value with it, and the pools hash their names with its table.
//
// The whole bytes of a long range are folded with the processor's carry-less
// multiply where it has one (checked once, at the first call); the table
// path does the rest, and all of it elsewhere. Both give the same value.
#include <array>
#include <cstdint>

class cCRC {
public:
    // The CRC-32 table of IEEE 802.3 (reflected polynomial 0xEDB88320): entry
    // i is the register after shifting i through eight steps, the table zlib
    // and Ethernet use. Constant-initialised: usable from any static
    // initialiser.
    static const std::array<uint32_t, 256> s_nCRCTable;

    // CRC of the bits from nStartBit up to, not including, nEndBit of pData
    // (bit p is bit p % 8 of byte p / 8, bit 0 the least significant),
    // continuing from the register nCRC (not complemented on entry). Folds in
    // one byte more than the whole bytes of the range (the 0 to 7 tail bits,
    // zero-padded) and returns the register complemented. Equal bounds return
    // nCRC unchanged.
    static unsigned int Calc(void const* pData, int nStartBit, int nEndBit, unsigned int nCRC);
    // Calc through the table alone: the reference of the fast path.
    static unsigned int CalcByTable(void const* pData, int nStartBit, int nEndBit, unsigned int nCRC);
    // Whether this processor has the carry-less multiply that Calc uses.
    static bool HasCarrylessMultiply();
};
