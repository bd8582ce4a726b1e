#pragma once
// The vertex fetch of the host's graphics pipeline: a vertex format (the
// descriptor of which attributes a vertex sends and how, and the attribute
// formats of one of the eight format slots) compiled once, when it is set,
// into the bytes a vertex takes and a list of steps, one per attribute sent,
// each a decoder chosen for the attribute's type, component count and byte
// order, with its fixed-point scale 2^-frac computed then. Decoding a vertex
// runs the steps; nothing is looked up per component.
//
// Byte order: the FIFO (display lists) carries multi-byte words big-endian;
// an array set by GXSetArray is the program's own memory, written by the CPU,
// and holds them in the host CPU's order, as the console's vertex fetch
// reads its own CPU's. Fixed-point components are the integer x 2^-frac
// (frac taken modulo 32); float components are taken as they are.
//
// Internal to the graphics stand-in; the public face stays sdk/gx.h.
#include "sdk/gx.h"

#include <cstdint>

namespace gx {

// A vertex with nothing sent yet: zeros, no indices.
GXHostVertex EmptyVertex();

class VertexDecoder {
public:
    // Compiles format slot nFmt of the state's descriptor and attribute
    // formats.
    void Compile(GXHostState const& s, int nFmt);

    // Bytes one vertex of the format takes in a display list.
    uint32_t GetVertexSize() const { return m_nVertexSize; }

    // Decodes nCount vertices from their nCount x GetVertexSize() bytes of a
    // display list into pOut; indexed attributes are read from the state's
    // arrays as they are now. What a vertex does not send is left as in
    // EmptyVertex().
    void Decode(GXHostState const& s, uint8_t const* p, uint32_t nCount, GXHostVertex* pOut) const;

    // Sets indexed attribute attr of v to element nIndex: the index kept
    // (position, normal, colour 0 and texture 0) and, when the attribute has
    // an array, the element decoded from it.
    void FetchIndexed(GXHostState const& s, int attr, uint32_t nIndex, GXHostVertex& v) const;

private:
    using DecodeFn = void (*)(uint8_t const* p, float fScale, GXHostVertex& v);
    // One attribute a vertex sends: its offset in the vertex and how to read
    // it. An attribute the pipeline does not use has no decoder (its bytes
    // are only skipped) and sends no step.
    struct Step {
        DecodeFn fn; // of a direct attribute
        float fScale;
        uint16_t nOffset;
        uint8_t nAttr;
        uint8_t nIndexBytes; // 0 for a direct attribute, else 1 or 2
    };

    uint32_t m_nVertexSize = 0;
    uint32_t m_nSteps = 0;
    Step m_steps[GX_VA_MAX_ATTR] = {};
    // Per attribute: the decoders of its bytes in a display list and in an
    // array, and its scale.
    DecodeFn m_fifo[GX_VA_MAX_ATTR] = {};
    DecodeFn m_array[GX_VA_MAX_ATTR] = {};
    float m_fScale[GX_VA_MAX_ATTR] = {};
};

} // namespace gx
