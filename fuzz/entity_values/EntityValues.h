#pragma once
// What the entity-value target and its seeds share: the classes the input's
// first byte picks, and the block around the member.

// What the input's first byte picks (modulo their number).
enum EntityValuesKind : int {
    EntityValuesCompare = 0,
    EntityValuesIsValid = 1,
    EntityValuesHasCategory = 2,
    EntityValuesHasRelation = 3,
    EntityValuesEntityAccessor = 4,
    EntityValuesTemplateAccessor = 5,
    EntityValuesNumKinds = 6,
};

// The block around the polymorphic member the input holds.
inline constexpr unsigned int kEntityValuesVersion = 1;
