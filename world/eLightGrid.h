#pragma once
// The baked light of a room for moving objects: a kd-tree of sample points
// with a packed colour each, in the room's local frame. Rooms read, write,
// copy and own it; the nearest-sample search is for the dynamic models.
//
// A node is one word: bits 31-30 the kind (0, 1, 2: a split on x, y, z; 3: a
// leaf); a split holds its first child's index in bits 29-16 (the second
// child is the next index) and its coordinate, a signed 16-bit value / 7.0,
// in bits 15-0; a leaf its sample count in bits 29-24 and its first sample
// in bits 23-0. A sample is a position of three signed 16-bit values / 7.0
// and an RGB565 colour.
//
// Block, version 2: int node count; per node the kind (u32), then for a leaf
// the sample count and the first sample (u32 each), for a split the child
// index (u32) and the coordinate (int); int sample count; per sample the
// three position values (int16) and red, green, blue (u16 each).
#include "core/cArray.h"
#include "core/cBase.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

struct mVec3;

struct eLightGridNode {
    uint32_t m_nWord = 0;

    void Write(cWriteBlock& block) const;
    // False for a stored value too wide for its field (a kind over 3, a
    // child over 16383, a split outside the signed 16-bit range, a count
    // over 63, a first sample over 2^24 - 1); the word then holds the
    // values cut to their fields.
    bool Read(cReadBlock& block);
};

struct eLightGridSample {
    int16_t m_position[3] = {};
    uint16_t m_nColor = 0;

    void Write(cWriteBlock& block) const;
    void Read(cReadBlock& block);
};

class eLightGrid : public cBase {
    // Type id 442, parent cBase.
    C_TYPE(eLightGrid)

public:
    // No nodes, no samples.
    explicit eLightGrid(cBase* pOwner);
    ~eLightGrid() override;

    void Write(cFile& file) const override;
    // False, at the block's end and with both arrays emptied, for a version
    // other than 2, arrays that fail, a node value too wide for its field,
    // a split whose child pair lies past the nodes, a leaf whose samples
    // run past the samples, or a cycle of splits reached from the root.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;

    // The sample nearest to position (room-local units) in the subtree of
    // nNode (the root is node 0), closer than *pBestDistanceSquared: the
    // caller presets that to its search limit (squared units) and
    // *pBestSample to -1, and both hold the best found after the call; on
    // equal distances the sample found first stays. Damaged trees are
    // searched as far as they are sound (a grid built in memory is not
    // checked as a read one is): nodes, children and samples outside
    // their arrays are skipped, and no search goes deeper than
    // s_nMaxLocateDepth levels or enters more nodes than the tree holds.
    void Locate(unsigned int nNode, mVec3 const& position, float* pBestDistanceSquared, int* pBestSample) const;

    // The deepest a search goes below its start node. A split's child index
    // is a free 14-bit field, so the format does not keep children after
    // their split and a damaged grid can hold a cycle of splits: this bound
    // ends it. A tree built by halving its samples is at most about 24
    // levels deep (2^24 samples, leaves of up to 63), one built by halving
    // the 16-bit coordinate range about 48.
    static constexpr int s_nMaxLocateDepth = 64;

    cArray<eLightGridNode> m_nodes;
    cArray<eLightGridSample> m_samples;

private:
    // Every split's children and every leaf's samples lie inside the
    // arrays, and no split reached from the root is its own descendant.
    bool IsSound() const;
};
