#pragma once
// The three-valued answer of a volume test, also passed down bounding
// hierarchies by the collision iterators.

struct mVolume {
    enum mContainment {
        kOutside = 0,     // no overlap
        kOverlapping = 1, // the volumes meet
        kInside = 2,      // wholly inside (for a sphere in a box: its centre is)
    };
};
