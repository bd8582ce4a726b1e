// Seeds of the bit-stream target: programs of reads, each with a stream that
// cOutStream and the stream writers of the value types (names, GUIDs, object
// keys, time values) made for exactly those reads. Wide texts and arrays,
// which have no stream writer of their own, are written as their readers
// take them: the count with the shortcut, then the elements.
#include "fuzz/instream/Stream.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cGUID.h"
#include "core/cName.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "core/cTimeValue.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Builds a seed as two matching halves, a program of three-byte steps and the bit stream those
// steps read. FuzzWriteSeeds makes one builder per seed, chains Add calls that grow both halves
// together, and hands the result of Input to the seed list under a name. The steps must be added
// in the order they are to be read, since a value has no tag in the stream and is found by
// position alone. The target splits the joined input again and walks the program over the stream.
class SeedStream {
public:
    // Adds a step to the program and its value to the stream.
    SeedStream& Add(eStreamStep eKind, uint8_t nParam1, uint8_t nParam2, std::function<void(cOutStream&)> const& write)
    {
        // Three bytes go in for each step, even when a kind ignores its parameters, because the
        // target walks the program in strides of three.
        m_program.push_back(static_cast<uint8_t>(eKind));
        m_program.push_back(nParam1);
        m_program.push_back(nParam2);
        write(m_out);
        return *this;
    }
    FuzzBytes Input() const
    {
        // Rounds the bit position up to whole bytes, so 13 written bits give 2 bytes. The buffer
        // starts zeroed, which makes the spare high bits of the last byte zero.
        FuzzBytes stream(m_buffer.begin(), m_buffer.begin() + (m_out.m_nBitPos + 7) / 8);
        return FuzzParts::Join({m_program, stream});
    }

private:
    FuzzBytes m_program;
    // Must stay declared before m_out, which is built from this buffer's address and size. The
    // buffer is not resized afterwards, as that could move the bytes from under the stream.
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(1200);
    cOutStream m_out{m_buffer.data(), static_cast<int>(m_buffer.size())};
};

// For the CrcSection steps, which read no bits and so must put none in the stream.
void Nothing(cOutStream&) {}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    using K = eStreamStep;
    {
        SeedStream s;
        // The values sit on both sides of the shortcut: 0 and 1 have a two-bit form at width 32,
        // while 2 needs the flag and all 32 bits. Width 2 has no flag even with the shortcut asked
        // for. In the fixed-point steps 0x80 | 10 sets the shortcut bit and keeps 10 fraction
        // bits.
        s.Add(K::CrcSection, 0, 0, Nothing)
            .Add(K::Unsigned, 10, 0, [](cOutStream& o) { o.Write(723u, 10, false); })
            .Add(K::Signed, 4, 0, [](cOutStream& o) { o.Write(-3, 4, false); })
            .Add(K::Unsigned, 32, 1, [](cOutStream& o) { o.Write(0u, 32, true); })
            .Add(K::Unsigned, 32, 1, [](cOutStream& o) { o.Write(1u, 32, true); })
            .Add(K::Unsigned, 32, 1, [](cOutStream& o) { o.Write(2u, 32, true); })
            .Add(K::Signed, 2, 1, [](cOutStream& o) { o.Write(1, 2, true); })
            .Add(K::Float, 0, 0, [](cOutStream& o) { o.Write(1.0f, false); })
            .Add(K::Float, 1, 0, [](cOutStream& o) { o.Write(0.0f, true); })
            .Add(K::Float, 1, 0, [](cOutStream& o) { o.Write(-2.5f, true); })
            .Add(K::CrcSection, 0x40, 0, Nothing)
            .Add(K::Fixed, 2, 10, [](cOutStream& o) { o.Write(0.5f, 2, 10, false); })
            .Add(K::Fixed, 2, 10, [](cOutStream& o) { o.Write(-0.3f, 2, 10, false); })
            .Add(K::Fixed, 2, 0x80 | 10, [](cOutStream& o) { o.Write(1.0f, 2, 10, true); })
            .Add(K::Fixed, 2, 0x80 | 10, [](cOutStream& o) { o.Write(0.0004f, 2, 10, true); })
            .Add(K::Fixed, 16, 16, [](cOutStream& o) { o.Write(-1234.5f, 16, 16, false); })
            .Add(K::Unsigned, 3, 0, [](cOutStream& o) { o.Write(5u, 3, false); })
            .Add(K::Raw, 5, 0, [](cOutStream& o) { o.WriteRaw(5, "Hello"); })
            .Add(K::Unsigned, 0, 0, [](cOutStream& o) { o.Write(0u, 0, false); });
        seeds.Add("scalars", s.Input());
    }
    {
        SeedStream s;
        cName name;
        name.Set("Crate");
        cName longName;
        longName.Set("NineteenCharacters!");
        s.Add(K::Name, 0, 0, [&](cOutStream& o) { name.Write(o); })
            .Add(K::Name, 0, 0, [&](cOutStream& o) { longName.Write(o); })
            .Add(K::Guid, 0, 0,
                 [](cOutStream& o) {
                     cGUID{0x1A, 0x2B}.Write(o);
                 })
            .Add(K::ObjectKey, 0, 0,
                 [](cOutStream& o) {
                     cObjectKey(cGUID{0x12345678, 0x9ABCDEF0}).Write(o);
                 })
            .Add(K::Handle, 0, 0,
                 [](cOutStream& o) {
                     // The first two registered objects are loaded, so their keys read back as
                     // live handles. The third is registered but not loaded, and its key must read
                     // as handle 0.
                     cObjectKey(cGUID{kStreamObjectGuids[0][0], kStreamObjectGuids[0][1]}).Write(o);
                 })
            .Add(K::Handle, 0, 0,
                 [](cOutStream& o) {
                     cObjectKey(cGUID{kStreamObjectGuids[1][0], kStreamObjectGuids[1][1]}).Write(o);
                 })
            .Add(K::Handle, 0, 0,
                 [](cOutStream& o) {
                     cObjectKey(cGUID{kStreamObjectGuids[2][0], kStreamObjectGuids[2][1]}).Write(o);
                 })
            .Add(K::TimeValue, 0, 0, [](cOutStream& o) { cTimeValue(600).Write(o); })
            .Add(K::TimeValue, 0, 0, [](cOutStream& o) { cTimeValue(-1).Write(o); })
            .Add(K::CrcSection, 0x80, 0, Nothing);
        seeds.Add("values", s.Input());
    }
    {
        SeedStream s;
        std::u16string const text = u"Wide \u00e7 text";
        s.Add(K::WideText, 0, 0,
              [&](cOutStream& o) {
                  // The count, 11 here, may use the shortcut, but the characters are plain 16-bit
                  // values. Mixing the two forms up would shift all that follows.
                  o.Write(static_cast<unsigned int>(text.size()), 16, true);
                  for (char16_t c : text)
                      o.Write(static_cast<unsigned int>(c), 16, false);
              })
            .Add(K::CharArray, 0, 0,
                 [](cOutStream& o) {
                     // Both count and elements use the shortcut form, so '\0' and '\1' read back
                     // from two bits each, 'a' and 'z' from nine.
                     o.Write(4, 32, true);
                     for (char c : {'a', '\0', '\1', 'z'})
                         o.Write(static_cast<int>(c), 8, true);
                 })
            .Add(K::TextArray, 0, 0,
                 [](cOutStream& o) {
                     o.Write(2, 32, true);
                     o.Write(1u, 16, true);
                     o.Write(static_cast<unsigned int>(u'x'), 16, false);
                     // The second text is only a count of 0, with no characters after it.
                     o.Write(0u, 16, true);
                 })
            .Add(K::CharArrayArray, 0, 0,
                 [](cOutStream& o) {
                     // The outer count comes first, then each inner array with its own count: one
                     // holding 'q', one empty.
                     o.Write(2, 32, true);
                     o.Write(1, 32, true);
                     o.Write(static_cast<int>('q'), 8, true);
                     o.Write(0, 32, true);
                 })
            .Add(K::HandleArray, 0, 0,
                 [](cOutStream& o) {
                     o.Write(2, 32, true);
                     cObjectKey(cGUID{kStreamObjectGuids[1][0], kStreamObjectGuids[1][1]}).Write(o);
                     cObjectKey().Write(o);
                 })
            .Add(K::CrcSection, 0xFF, 0, Nothing);
        seeds.Add("texts-arrays", s.Input());
    }
}
