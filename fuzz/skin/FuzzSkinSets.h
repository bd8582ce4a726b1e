#pragma once
// The groups of the skin target's factory: model material sets and surface
// sets (which the skins' two handle lists name) and skins.
inline constexpr unsigned int kFuzzSkinMaterialSetGroup = 40;
inline constexpr unsigned int kFuzzSkinSurfaceSetGroup = 60;
inline constexpr unsigned int kFuzzSkinGroup = 70;
