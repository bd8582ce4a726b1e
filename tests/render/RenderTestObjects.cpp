/*
 * Defines the test material's type and the one log all callers share.
 */
#include "tests/render/RenderTestObjects.h"

C_TYPE_DEFINE(TestGeomMtl, eGeomMtl, .m_nTypeId = TestGeomMtl::s_nTypeId);

std::vector<RenderLogEntry>& RenderLog()
{
    static std::vector<RenderLogEntry> s_log;
    return s_log;
}
