#include "sdk/gx/Texture.h"

GXColor GXHostSampleTexture(GXTexObj const& obj, float s, float t, float lod)
{
    (void)obj;
    (void)s;
    (void)t;
    (void)lod;
    return GXColor{0, 0, 0, 255};
}
