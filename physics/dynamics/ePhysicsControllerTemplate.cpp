#include "physics/dynamics/ePhysicsControllerTemplate.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "models/eDynamicModel.h"
#include "physics/dynamics/ePhysicsController.h"

namespace {

constexpr unsigned int kTemplateVersion = 5;
// The oldest block: one name in place of the arrays.
constexpr unsigned int kNameOnlyVersion = 1;
// The versions from which each later field is stored.
constexpr unsigned int kConstraintsVersion = 3;
constexpr unsigned int kMotorsVersion = 4;
constexpr unsigned int kMaskVersion = 5;

// A new controller of the given class in pPool, owned by pOwner; null when
// the class has no creation function (not built) or creation gives none or
// something that is not a controller (which is deleted again).
ePhysicsController* CreateController(cType const* pType, cMemPool* pPool, cBase* pOwner)
{
    cNewFunc pNew = pType ? pType->GetNewFunc() : nullptr;
    cBase* pObject = pNew ? pNew(pPool, pOwner) : nullptr;
    auto* pController = dcast<ePhysicsController*>(pObject);
    if (!pController)
        delete pObject;
    return pController;
}

} // namespace

C_TYPE_DEFINE(ePhysicsControllerTemplate, cBase, .m_nTypeId = 559);

ePhysicsControllerTemplate::ePhysicsControllerTemplate(cBase* pOwner) : cBase(pOwner) {}

ePhysicsControllerTemplate::~ePhysicsControllerTemplate()
{
    // The configurations go while their owner is still whole.
    m_controllerConfigs.RemoveAll();
    m_constraintConfigs.RemoveAll();
    m_motorConfigs.RemoveAll();
}

void ePhysicsControllerTemplate::Write(cFile& file) const
{
    cWriteBlock block(file, kTemplateVersion);
    m_controllerConfigs.Write(block);
    m_constraintConfigs.Write(block);
    m_motorConfigs.Write(block);
    block.Write(static_cast<unsigned int>(m_nCollisionMask));
    block.End();
}

bool ePhysicsControllerTemplate::Read(cFile& file, cMemPool*)
{
    cReadBlock block(file, kTemplateVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion < kNameOnlyVersion || nVersion > kTemplateVersion) {
        block.Skip();
        return false;
    }
    uint32_t const nFailures = file.GetFailureCount();
    if (nVersion == kNameOnlyVersion) {
        cName name;
        name.Read(block);
        if (file.GetFailureCount() != nFailures) {
            block.Skip();
            return false;
        }
        // The derived reader has made the first configuration by now; a
        // template without one has nowhere to keep the name.
        if (m_controllerConfigs.GetSize() > 0 && m_controllerConfigs[0])
            m_controllerConfigs[0]->m_name = name;
        return true;
    }
    bool bRead = m_controllerConfigs.Read(block);
    if (bRead && nVersion >= kConstraintsVersion)
        bRead = m_constraintConfigs.Read(block);
    if (bRead && nVersion >= kMotorsVersion)
        bRead = m_motorConfigs.Read(block);
    unsigned int nMask = m_nCollisionMask;
    if (bRead && nVersion >= kMaskVersion)
        block.Read(nMask);
    if (!bRead || file.GetFailureCount() != nFailures) {
        // Half-read arrays (a refused member leaves its slot empty) are no
        // configuration: the template is left with none.
        m_controllerConfigs.RemoveAll();
        m_constraintConfigs.RemoveAll();
        m_motorConfigs.RemoveAll();
        block.Skip();
        return false;
    }
    m_nCollisionMask = nMask;
    return true;
}

ePhysicsControllerTemplate& ePhysicsControllerTemplate::operator=(ePhysicsControllerTemplate const& source)
{
    if (this == &source)
        return *this;
    m_controllerConfigs = source.m_controllerConfigs;
    m_constraintConfigs = source.m_constraintConfigs;
    m_motorConfigs = source.m_motorConfigs;
    m_nCollisionMask = source.m_nCollisionMask;
    return *this;
}

void ePhysicsControllerTemplate::CreateAndResetInstance(cMemPool* pPool, eDynamicModel* pModel,
                                                        ePhysicsControllerTemplate const* pTemplate,
                                                        ePhysicsController** ppController)
{
    ePhysicsController*& rpController = *ppController;
    if (!pTemplate) {
        delete rpController;
        rpController = nullptr;
        return;
    }
    cType const* pInstanceType = pTemplate->GetInstanceType();
    // The class is compared too: a template freed and another made at its
    // address may name another class, so the pointer alone does not decide.
    bool const bKeep = rpController && rpController->m_pTemplate == pTemplate && pInstanceType &&
        rpController->IsExactlyA(pInstanceType);
    if (!bKeep) {
        delete rpController;
        rpController = CreateController(pInstanceType, pPool, pModel);
        if (!rpController)
            return;
        rpController->m_pTemplate = pTemplate;
        rpController->m_pModel = pModel;
    }
    rpController->Reset(pPool, true);
}
