#pragma once
// The groups of the skin target's factory: material sets (whose model
// material sets the skins' handle records name, in both lists) and skins.
inline constexpr unsigned int kFuzzSkinMaterialSetGroup = 40;
inline constexpr unsigned int kFuzzSkinGroup = 70;
