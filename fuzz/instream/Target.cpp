// The bit-stream reader: a message's bytes read through cInStream with the
// reads a program names (every width and form: integers with and without
// the shortcut, floats, fixed point, raw bytes, names, GUIDs, object keys,
// handles, time values, wide texts, arrays), the way the message dispatcher
// hands a received message to its reader.
//
// Input: the program (three bytes a step, Stream.h), then (FuzzParts) the
// stream's bytes. Every read is compared with a plain bit-by-bit model of
// the layout (least significant bit first, bits past the end read as zero
// and overflow the stream); reads without the shortcut are written back
// with cOutStream at the same position and must give the same bits; CRC
// sections over what was read are compared with a bit-by-bit CRC-32, both
// through cCRC::Calc and through cOutStream::GetCRC.
#include "fuzz/instream/Stream.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cArray.h"
#include "core/cCRC.h"
#include "core/cGUID.h"
#include "core/cHandle.h"
#include "core/cInStream.h"
#include "core/cMemPool.h"
#include "core/cName.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "core/cStrW.h"
#include "core/cTimeValue.h"
#include "tests/fixtures/TestObjects.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The stream layout, one bit at a time.
class ModelStream {
public:
    // Borrows the bytes, which must outlive the model. The size is widened before the
    // multiplication, so the bit count is worked out in 64 bits.
    ModelStream(uint8_t const* pData, int nSize) : m_pData(pData), m_nSizeBits(int64_t{nSize} * 8) {}

    // Takes up to 32 bits, the first one read landing in bit 0. From the byte 0x0D, Take(3) gives
    // 5 and a following Take(2) gives 1.
    uint32_t Take(int n)
    {
        if (n == 0)
            return 0;
        // Running past the end does not stop the read: the flag is set, the absent bits count as
        // zero and the position still moves on by n.
        if (m_nPos + n > m_nSizeBits)
            m_bOverflow = true;
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<uint32_t>(Bit(m_nPos + i)) << i;
        m_nPos += n;
        return v;
    }
    uint32_t Unsigned(int n, bool bShortcut)
    {
        // A set flag bit means the next bit is the whole value, 0 or 1; a clear one means the full
        // width follows. At width 32 a 1 takes 2 bits and a 2 takes 33. Widths up to 2 carry no
        // flag.
        if (bShortcut && n > 2 && Take(1))
            return Take(1);
        return Take(n);
    }
    int32_t Signed(int n, bool bShortcut)
    {
        uint32_t u = Unsigned(n, bShortcut);
        // Copies the sign bit upwards: four bits 1101 are 13, bit 3 is set, and the result is -3.
        // Width 32 needs no extension and is kept out because a shift by 32 is undefined.
        if (n > 0 && n < 32 && ((u >> (n - 1)) & 1u))
            u |= ~0u << n;
        return static_cast<int32_t>(u);
    }
    // The float's IEEE bytes travel in big-endian order.
    uint32_t FloatBits(bool bShortcut)
    {
        if (bShortcut && Take(1))
            return std::bit_cast<uint32_t>(Take(1) ? 1.0f : 0.0f);
        // Take puts the first byte lowest, so the swap makes it the highest: 1.0f travels as 3F 80
        // 00 00.
        return __builtin_bswap32(Take(32));
    }
    uint32_t FixedBits(int nInt, int nFrac, bool bShortcut)
    {
        // The second bit means the opposite of what it means in FloatBits: here 1 stands for 0.0
        // and 0 for 1.0.
        if (bShortcut && Take(1))
            return std::bit_cast<uint32_t>(Take(1) ? 0.0f : 1.0f);
        // The sign covers integer and fraction bits together. With 2 and 10 bits, a raw 512 is
        // divided by 1024 and gives 0.5. StepFracBits stays at or below 30, so the shift is in
        // range.
        int32_t const v = Signed(nInt + nFrac, false);
        return std::bit_cast<uint32_t>(static_cast<float>(v) / static_cast<float>(1u << nFrac));
    }
    std::vector<uint8_t> Raw(int n)
    {
        // Raw bytes start on a byte boundary, so position 13 moves up to byte 2 and bits 13 to 15
        // are skipped. A count of 0 still aligns the position.
        int64_t const nStart = (m_nPos + 7) >> 3;
        std::vector<uint8_t> bytes(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            int64_t const nAt = nStart + i;
            bytes[static_cast<size_t>(i)] = nAt * 8 < m_nSizeBits ? m_pData[nAt] : 0;
        }
        if ((nStart + n) * 8 > m_nSizeBits)
            m_bOverflow = true;
        m_nPos = (nStart + n) * 8;
        return bytes;
    }
    // The bits left; negative once the position has passed the end.
    int64_t BitsLeft() const { return m_nSizeBits - m_nPos; }
    // The state after a refused array count: the position is set to the end exactly, which moves
    // it back if reading the count had already passed it.
    void FailToEnd()
    {
        m_bOverflow = true;
        m_nPos = m_nSizeBits;
    }

    // Public so that StreamRun can compare them after a step and overwrite them in Resync. The
    // position may lie beyond the end.
    int64_t m_nPos = 0;
    bool m_bOverflow = false;

private:
    bool Bit(int64_t q) const { return q >= 0 && q < m_nSizeBits && ((m_pData[q >> 3] >> (q & 7)) & 1u); }

    uint8_t const* m_pData;
    int64_t m_nSizeBits;
};

// CRC-32 of IEEE 802.3, one bit at a time, over a range of stream bits:
// every whole byte of the range, then one byte of the 0 to 7 tail bits.
uint32_t ModelCRC(uint8_t const* pData, int nStart, int nEnd, uint32_t nCRC)
{
    // An empty range hands the starting value back as it is, without the final inversion.
    if (nStart == nEnd)
        return nCRC;
    auto step = [](uint32_t r, uint32_t byte) {
        r ^= byte;
        for (int i = 0; i < 8; ++i)
            r = (r >> 1) ^ ((r & 1u) ? 0xEDB88320u : 0u);
        return r;
    };
    auto bit = [&](int q) { return (pData[q >> 3] >> (q & 7)) & 1u; };
    uint32_t r = nCRC;
    int q = nStart;
    // Bytes are gathered from nStart, wherever it falls within a buffer byte. For the range 3 to
    // 19 the first byte is bits 3 to 10 and the second bits 11 to 18.
    for (; nEnd - q >= 8; q += 8) {
        uint32_t byte = 0;
        for (int j = 0; j < 8; ++j)
            byte |= bit(q + j) << j;
        r = step(r, byte);
    }
    // The tail byte goes in even when no bits are left, so a 16-bit range feeds three bytes, the
    // last one zero. With the inversion after it, this makes a range computed in two chained parts
    // differ from one pass.
    uint32_t tail = 0;
    for (int j = 0; q + j < nEnd; ++j)
        tail |= bit(q + j) << j;
    return step(r, tail) ^ 0xFFFFFFFFu;
}

// Owns the objects that handle reads resolve to. The pool is declared first, so it exists before
// the factory made on it and is destroyed after the destructor body has deleted the factory.
struct Registered {
    cDynamicMemPool m_pool{"Fuzz stream objects", 64 * 1024, 0};
    TestObjectFactory* m_pFactory = TestObjectFactory::Create(&m_pool);
    cObject* m_pObjects[3] = {};

    Registered()
    {
        for (int i = 0; i < 3; ++i) {
            cGUID const guid{kStreamObjectGuids[i][0], kStreamObjectGuids[i][1]};
            m_pObjects[i] = m_pFactory->CreateObject(TestObject::Type(), guid, false, 0, true);
            FuzzCheck(m_pObjects[i] != nullptr, "the stream's objects cannot be registered");
            // Leaves the third object unloaded, the case in which a known key must still read as
            // handle 0.
            if (i < 2)
                m_pObjects[i]->SetFlags(static_cast<uint16_t>(m_pObjects[i]->GetFlags() | cObject::FLAG_LOADED));
        }
    }
    // The objects leave the manager before their pool goes.
    ~Registered() { delete m_pFactory; }
    // A copy would delete the same factory a second time.
    Registered(Registered const&) = delete;
    Registered& operator=(Registered const&) = delete;
};

// The handle a stream key gives: a registered, loaded object with that key.
uint32_t ExpectedHandle(Registered const& registered, uint32_t nKey)
{
    // A match ends the search even if the object is not loaded, giving 0. A key that no object has
    // gives 0 as well.
    for (cObject const* pObject : registered.m_pObjects)
        if (cObjectKey(pObject->GetGUID()).m_nKey == nKey)
            return (pObject->GetFlags() & cObject::FLAG_LOADED) ? pObject->GetHandle() : 0;
    return 0;
}

// Weights the characters 7 and 3 in turn and keeps the low 16 bits: "ab" gives 97 * 7 + 98 * 3 =
// 973. Characters count as signed, so those from 0x80 up subtract.
uint16_t NameHash(std::string const& text)
{
    unsigned int nHash = 0;
    for (size_t i = 0; i < text.size(); ++i)
        nHash += static_cast<unsigned int>(static_cast<signed char>(text[i]) * (i % 2 == 0 ? 7 : 3));
    return static_cast<uint16_t>(nHash);
}

// Runs one input's program through cInStream and the model side by side over the same bytes. A
// step makes the same read on both, compares the values, then compares position and overflow flag,
// so a reader that takes the wrong number of bits is caught at that step and not at a later one.
class StreamRun {
public:
    StreamRun(Registered const& registered, std::string_view bytes)
        : m_registered(registered), m_bytes(bytes.begin(), bytes.end()),
          m_stream(m_bytes.data(), static_cast<int>(m_bytes.size())),
          m_model(m_bytes.data(), static_cast<int>(m_bytes.size()))
    {
    }

    void Step(sStreamStep const& step)
    {
        // Kept from before the read, as WriteBack has to write at the place the value came from.
        int const nStart = m_stream.m_nBitPos;
        switch (step.m_eKind) {
        case eStreamStep::Unsigned: {
            unsigned int n = 0;
            m_stream.Read(n, StepWidth(step), StepShortcut(step));
            FuzzCheck(n == m_model.Unsigned(StepWidth(step), StepShortcut(step)), "unsigned read");
            // A shortcut read cannot be written back bit for bit: a 1 may have been stored in the
            // full form, and the writer is free to pick the short one.
            if (!StepShortcut(step))
                WriteBack(nStart, [&](cOutStream& out) { out.Write(n, StepWidth(step), false); });
            break;
        }
        case eStreamStep::Signed: {
            int n = 0;
            m_stream.Read(n, StepWidth(step), StepShortcut(step));
            FuzzCheck(n == m_model.Signed(StepWidth(step), StepShortcut(step)), "signed read");
            if (!StepShortcut(step))
                WriteBack(nStart, [&](cOutStream& out) { out.Write(n, StepWidth(step), false); });
            break;
        }
        case eStreamStep::Float: {
            float f = 0;
            m_stream.Read(f, StepShortcut(step));
            // Compared as bits, because a NaN is unequal to itself and 0.0 equals -0.0 as floats.
            FuzzCheck(std::bit_cast<uint32_t>(f) == m_model.FloatBits(StepShortcut(step)), "float read");
            if (!StepShortcut(step))
                WriteBack(nStart, [&](cOutStream& out) { out.Write(f, false); });
            break;
        }
        case eStreamStep::Fixed: {
            float f = 0;
            // The integer part gives way when the sum is over 32: 30 integer and 10 fraction bits
            // become 22 and 10.
            int const nInt = StepIntBits(step);
            int const nFrac = StepFracBits(step);
            m_stream.Read(f, nInt, nFrac, StepShortcut(step));
            FuzzCheck(std::bit_cast<uint32_t>(f) == m_model.FixedBits(nInt, nFrac, StepShortcut(step)),
                      "fixed-point read");
            // The writer's rounding is exact below 2^23 in magnitude.
            if (!StepShortcut(step) && nInt + nFrac <= 23)
                WriteBack(nStart, [&](cOutStream& out) { out.Write(f, nInt, nFrac, false); });
            break;
        }
        case eStreamStep::Raw: {
            // One byte more than is read, filled with a marker that shows a write past the count.
            // It also keeps the vector from being empty when the count is 0.
            std::vector<uint8_t> bytes(step.m_nParam1 + 1u, 0xA5);
            m_stream.ReadRaw(step.m_nParam1, bytes.data());
            std::vector<uint8_t> const expected = m_model.Raw(step.m_nParam1);
            FuzzCheck(std::equal(expected.begin(), expected.end(), bytes.begin()), "raw bytes");
            FuzzCheck(bytes[step.m_nParam1] == 0xA5, "raw bytes written past the count");
            WriteBack(nStart, [&](cOutStream& out) { out.WriteRaw(step.m_nParam1, bytes.data()); });
            break;
        }
        case eStreamStep::Name: {
            cName name;
            name.Read(m_stream);
            uint32_t const nCount = m_model.Unsigned(16, true);
            std::string kept;
            // The flag is tested before a character is read, so the one that runs over the end is
            // still kept, its absent bits zero. Characters beyond the maximum length are consumed
            // but dropped.
            for (uint32_t i = 0; i < nCount && !m_model.m_bOverflow; ++i) {
                char const c = static_cast<char>(m_model.Signed(8, false));
                if (i < static_cast<uint32_t>(cName::s_nMaxLength))
                    kept.push_back(c);
            }
            // The name ends at its first zero character, so 'a', 'b', 0, 'c' leaves "ab".
            kept.resize(std::strlen(kept.c_str()));
            FuzzCheck(name.Get() == kept && name.GetLength() == static_cast<int>(kept.size()), "name text");
            FuzzCheck(name.GetHash() == NameHash(kept), "name hash");
            break;
        }
        case eStreamStep::Guid: {
            cGUID guid;
            guid.Read(m_stream);
            uint32_t const nFirst = m_model.Unsigned(32, true);
            uint32_t const nSecond = m_model.Unsigned(32, true);
            FuzzCheck(guid.m_nFirst == nFirst && guid.m_nSecond == nSecond, "GUID");
            break;
        }
        case eStreamStep::ObjectKey: {
            cObjectKey key;
            key.Read(m_stream);
            FuzzCheck(key.m_nKey == m_model.Unsigned(32, true), "object key");
            break;
        }
        case eStreamStep::Handle: {
            cHandle handle;
            handle.Read(m_stream);
            // The stream holds a key, not a handle. An unknown or unloaded object is a valid
            // outcome here and gives 0.
            uint32_t const nExpected = ExpectedHandle(m_registered, m_model.Unsigned(32, true));
            FuzzCheck(handle.m_nHandle == nExpected, "handle from its key");
            FuzzCheck(handle.m_nHandle == 0 || handle.Get() != nullptr, "a handle read does not resolve");
            break;
        }
        case eStreamStep::TimeValue: {
            // Starts from a value other than zero, so that a read which leaves it untouched does
            // not pass for a zero.
            cTimeValue time(0x5EED);
            time.Read(m_stream);
            FuzzCheck(static_cast<int>(time) == m_model.Signed(32, true), "time value");
            break;
        }
        case eStreamStep::WideText: {
            cStrW text;
            text.Read(m_stream);
            uint32_t const nLength = m_model.Unsigned(16, true);
            std::u16string kept;
            // Unlike a name, the loop goes on past the end of the stream: all the counted
            // characters move the position. Those that do not fit before the terminator are
            // dropped.
            for (uint32_t i = 0; i < nLength; ++i) {
                char16_t const c = static_cast<char16_t>(m_model.Unsigned(16, false));
                if (i < cStrW::s_nSize - 1u)
                    kept.push_back(c);
            }
            // Zero characters inside the text are kept and compared; there is no cut at the first
            // one as there is for a name.
            FuzzCheck(std::u16string_view(text.Get(), kept.size()) == kept && text.Get()[kept.size()] == 0,
                      "wide text");
            break;
        }
        case eStreamStep::CharArray: {
            cArray<char> chars;
            chars.Read(m_stream);
            bool const bFailedBefore = m_model.m_bOverflow;
            int32_t const nCount = m_model.Signed(32, true);
            // A count is refused when its own read ran over the end, when it is negative, or when
            // it exceeds the bits left, such as 100 elements with 40 bits to go. The array must
            // then be empty and the position at the end.
            if ((m_model.m_bOverflow && !bFailedBefore) || nCount < 0 || nCount > m_model.BitsLeft()) {
                m_model.FailToEnd();
                FuzzCheck(chars.GetSize() == 0, "a refused array count still gave elements");
                break;
            }
            FuzzCheck(chars.GetSize() == nCount, "array count");
            // An accepted count can still run out: 40 elements pass with 40 bits left, yet take at
            // least two bits each. The comparison stops after the element that overflowed.
            for (int i = 0; i < nCount && (bFailedBefore || !m_model.m_bOverflow); ++i)
                FuzzCheck(chars[i] == static_cast<char>(m_model.Signed(8, true) & 0xFF), "array element");
            break;
        }
        case eStreamStep::TextArray: {
            cArray<cStrW> texts;
            texts.Read(m_stream);
            for (int i = 0; i < texts.GetSize(); ++i)
                FuzzCheck(texts[i].Get()[cStrW::s_nSize - 1] == 0, "a wide text of an array is not terminated");
            Resync();
            break;
        }
        case eStreamStep::CharArrayArray: {
            cArray<cArray<char>> arrays;
            arrays.Read(m_stream);
            int nTotal = 0;
            for (int i = 0; i < arrays.GetSize(); ++i)
                nTotal += arrays[i].GetSize();
            // Bounds the inner arrays together, so that nested counts cannot yield more elements
            // than the input has bits.
            FuzzCheck(nTotal <= static_cast<int>(m_bytes.size()) * 8, "more elements than bits");
            Resync();
            break;
        }
        case eStreamStep::HandleArray: {
            cArray<cHandle> handles;
            handles.Read(m_stream);
            for (int i = 0; i < handles.GetSize(); ++i)
                FuzzCheck(handles[i].m_nHandle == 0 || handles[i].Get() != nullptr, "a handle of an array");
            Resync();
            break;
        }
        case eStreamStep::CrcSection:
        case eStreamStep::Count:
            // The old section is checked before its start is replaced. The kind is reduced modulo
            // Count, so the Count label is there for the switch and is not reached from a program.
            CheckSection(step.m_nParam1);
            m_nSectionStart = m_stream.m_nBitPos;
            break;
        }
        // Common to all kinds. After a Resync both comparisons hold by construction, so those
        // array kinds rely on the checks in their own case.
        FuzzCheck(m_stream.m_nBitPos == m_model.m_nPos, "the stream position differs from the model");
        FuzzCheck(m_stream.m_bOverflow == m_model.m_bOverflow, "the overflow flag differs from the model");
    }

    // The CRC of the bits read since the section began, inside the buffer;
    // nSplit picks where a second, chained computation splits the range.
    void CheckSection(uint8_t nSplit)
    {
        int const nSizeBits = static_cast<int>(m_bytes.size()) * 8;
        // The position can pass the end of the buffer, while ModelCRC reads without bounds checks,
        // so both ends are clamped first.
        int const nStart = m_nSectionStart < nSizeBits ? m_nSectionStart : nSizeBits;
        int const nEnd = m_stream.m_nBitPos < nSizeBits ? m_stream.m_nBitPos : nSizeBits;
        if (nEnd < nStart)
            return;
        uint32_t const nExpected = ModelCRC(m_bytes.data(), nStart, nEnd, 0);
        FuzzCheck(cCRC::Calc(m_bytes.data(), nStart, nEnd, 0) == nExpected, "cCRC::Calc of a section");
        // 0 splits at the start and 255 at the end, which leaves one part empty; 0x40 splits 120
        // bits at 30. With at most 4,096 bytes the product fits an int.
        int const nMiddle = nStart + (nEnd - nStart) * nSplit / 255;
        // The first part's result is the second part's starting value.
        uint32_t const nChained =
            ModelCRC(m_bytes.data(), nMiddle, nEnd, ModelCRC(m_bytes.data(), nStart, nMiddle, 0xFFFFFFFF));
        FuzzCheck(cCRC::Calc(m_bytes.data(), nMiddle, nEnd, cCRC::Calc(m_bytes.data(), nStart, nMiddle, 0xFFFFFFFF)) ==
                      nChained,
                  "chained cCRC::Calc");
        // The output stream's running CRC over the same bits, as a replicated
        // object's section is kept.
        std::vector<uint8_t> copy = m_bytes;
        cOutStream out(copy.data(), static_cast<int>(copy.size()));
        // Sets up by hand the state of a CRC that has been running since nStart, with starting
        // value 0.
        out.m_nCRC = 0;
        out.m_nCRCBitPos = nStart;
        out.m_bCRCEnabled = true;
        out.m_nBitPos = nMiddle;
        // Called for its effect: it brings the running CRC up to nMiddle, so that the next call
        // adds only the rest. The expected value is therefore two chained computations and not one
        // pass.
        out.GetCRC();
        out.m_nBitPos = nEnd;
        uint32_t const nStreamCRC = out.GetCRC();
        FuzzCheck(nStreamCRC == ModelCRC(m_bytes.data(), nMiddle, nEnd, ModelCRC(m_bytes.data(), nStart, nMiddle, 0)),
                  "cOutStream::GetCRC of a section");
    }

private:
    // Reads without a model: the model continues from where the stream is.
    void Resync()
    {
        // Needed after an array without a model, as the model would otherwise still stand where
        // that array began and the next step would fail.
        m_model.m_nPos = m_stream.m_nBitPos;
        m_model.m_bOverflow = m_stream.m_bOverflow;
    }

    // The value written back where it was read changes no bit of the buffer.
    template <class F>
    void WriteBack(int nStart, F write)
    {
        // After an overflow the value holds zeros for bits the buffer does not have, so there is
        // nothing to write them over.
        if (m_stream.m_bOverflow)
            return;
        // Writes into a full copy, so that the comparison also catches a writer that disturbs the
        // bits around the value.
        std::vector<uint8_t> copy = m_bytes;
        cOutStream out(copy.data(), static_cast<int>(copy.size()));
        out.m_nBitPos = nStart;
        write(out);
        FuzzCheck(!out.m_bOverflow && out.m_nBitPos == m_stream.m_nBitPos, "the writer's position differs");
        FuzzCheck(copy == m_bytes, "written back, the value gives other bits");
    }

    Registered const& m_registered;
    // Stays declared before the stream and the model, which both point into it.
    std::vector<uint8_t> m_bytes;
    cInStream m_stream;
    ModelStream m_model;
    // Begins at 0, so bits read ahead of a program's first CrcSection step are covered too.
    int m_nSectionStart = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    // Built on the first input and kept for later ones; the steps use it through a const
    // reference.
    static Registered const s_registered;
    FuzzParts const parts(pData, nSize, 2);
    std::string_view const program = parts.Part(0);
    // Messages are at most a packet's 1,200 bytes; a longer input adds no
    // form the reads have not met.
    std::string_view const bytes = parts.Part(1).substr(0, 4096);
    FuzzPoolCheck check(*cMemPool::GetFallbackPool());
    // Declared after the pool check, so the run and its streams are destroyed before the check is.
    StreamRun run(s_registered, bytes);
    // Runs at most 64 steps and ignores one or two bytes left over at the program's end.
    for (size_t i = 0; i + 3 <= program.size() && i < 3 * 64; i += 3) {
        // Any byte names a kind: 35 modulo the 16 kinds is 3, a Fixed step.
        sStreamStep const step{
            static_cast<eStreamStep>(static_cast<uint8_t>(program[i]) % static_cast<uint8_t>(eStreamStep::Count)),
            static_cast<uint8_t>(program[i + 1]), static_cast<uint8_t>(program[i + 2])};
        run.Step(step);
    }
    // Closes the section still open when the program ends, split at about half.
    run.CheckSection(0x80);
    return 0;
}
