#include "game/gcConfiguration.h"

#include "core/cBuildInfo.h"
#include "core/cConfigBase.h"
#include "core/cFileSystem.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "game/gcConfig.h"
#include "game/gcGameGlobals.h"
#include "net/nwConfigBase.h"
#include "platform/eConfigBase.h"
#include "sdk/os.h"

constinit gcConfiguration* gcConfiguration::s_pInstance = nullptr;

C_TYPE_DEFINE(gcConfiguration, cObject, .m_nTypeId = 440, .m_pDataDir = "Configurations", .m_pFileExt = "cfg",
              .m_nFlags = 1);

namespace {

constexpr cGUID kContainerGUID{1, 1};

// A record of exactly pType in the container's pool, owned by it; null when
// the pool has no room.
cBase* NewRecord(cType const* pType, gcConfiguration* pContainer)
{
    return pType->GetNewFunc()(cMemPool::GetPoolFromPtrOrFallback(pContainer), pContainer);
}

// Makes rpRecord a record of exactly pType: a missing record, or one of
// another class, is replaced by a default one.
template <class T>
void EnsureRecordOfType(T*& rpRecord, cType const* pType, gcConfiguration* pContainer)
{
    if (rpRecord && rpRecord->IsExactlyA(pType))
        return;
    delete rpRecord;
    rpRecord = static_cast<T*>(NewRecord(pType, pContainer));
}

// Makes rpRecord a copy of pSource (null for none), reusing a record of the
// same class.
template <class T>
void CopyRecord(T*& rpRecord, T const* pSource, gcConfiguration* pContainer)
{
    if (!pSource) {
        delete rpRecord;
        rpRecord = nullptr;
        return;
    }
    EnsureRecordOfType(rpRecord, pSource->GetType(), pContainer);
    if (rpRecord)
        rpRecord->AssignCopy(pSource);
}

} // namespace

cType const* gcConfiguration::GetCoreConfigType() { return cConfigWii::Type(); }
cType const* gcConfiguration::GetEngineConfigType() { return eConfigWii::Type(); }
cType const* gcConfiguration::GetNetworkConfigType() { return nwConfigBase::Type(); }

gcConfiguration::gcConfiguration(cBase* pOwner) : cObject(pOwner)
{
    s_pInstance = this;
    cName name;
    char const* pPlatform = cGetPlatformName(cGetCurrentPlatform());
    name.Set("%s", pPlatform ? pPlatform : "");
    SetName(name);
    OnNameChanged();
    SetGUID(kContainerGUID);
    m_pCoreConfig = NewRecord(GetCoreConfigType(), this);
    m_pEngineConfig = NewRecord(GetEngineConfigType(), this);
    m_pNetworkConfig = NewRecord(GetNetworkConfigType(), this);
    m_pGameConfig = static_cast<gcConfig*>(NewRecord(gcConfig::Type(), this));
}

gcConfiguration::~gcConfiguration()
{
    delete m_pGameConfig;
    delete m_pNetworkConfig;
    delete m_pEngineConfig;
    delete m_pCoreConfig;
    s_pInstance = nullptr;
}

gcConfiguration* gcConfiguration::Create()
{
    delete s_pInstance;
    cMemPool* pPool = cMemPool::s_pGlobalPool ? cMemPool::s_pGlobalPool : cMemPool::AllocGlobalPool();
    return new (pPool) gcConfiguration(nullptr);
}

bool gcConfiguration::Initialize()
{
    gcConfiguration* pContainer = Create();
    if (!pContainer) {
        OSHostReport("the configuration container does not fit the global pool");
        return false;
    }
    // The host program names the file and says what to do.
    if (!pContainer->Load())
        return false;
    // Every sender of a system message and every game relies on the
    // globals: start-up fails without them.
    delete gcGameGlobals::s_pInstance;
    if (!gcGameGlobals::New(cMemPool::s_pGlobalPool, nullptr)) {
        OSHostReport("the game globals do not fit the global pool");
        return false;
    }
    return true;
}

void gcConfiguration::GetFileName(cStr* pName) { BuildFilename(Type(), kContainerGUID, false, false, pName); }

bool gcConfiguration::LoadPlatform()
{
    gcConfiguration* pContainer = Create();
    if (!pContainer)
        return false;
    if (pContainer->Load())
        return true;
    pContainer->SetFlags(pContainer->GetFlags() | FLAG_PLATFORM);
    cStr name;
    pContainer->GetFilename(&name);
    if (!cFileSystem::Exists(name.Get()))
        pContainer->SetDirty();
    return false;
}

void gcConfiguration::Write(cFile& file) const
{
    cWriteBlock block(file, 1);
    cObject::Write(file);
    block.WriteBase(m_pCoreConfig);
    block.WriteBase(m_pEngineConfig);
    block.WriteBase(m_pNetworkConfig);
    block.WriteBase(m_pGameConfig);
}

bool gcConfiguration::Read(cFile& file, cMemPool* pPool)
{
    // Each member must be of its record's family: a stored object of any
    // other class (another container among them) is refused.
    bool const bRead = cReadVersionedBlock(file, 1, 1, [this, &file, pPool](cReadBlock& block, unsigned int) {
        return cObject::Read(file, pPool) && block.ReadBase(pPool, this, m_pCoreConfig, cConfigBase::Type()) &&
            block.ReadBase(pPool, this, m_pEngineConfig, eConfigBase::Type()) &&
            block.ReadBase(pPool, this, m_pNetworkConfig, nwConfigBase::Type()) &&
            block.ReadBaseAs(pPool, this, m_pGameConfig);
    });
    // A member of another class is made before it is refused, and a made
    // container or record claims to be the current one: this container
    // stays the current one.
    s_pInstance = this;
    Reset(pPool, false);
    return bRead;
}

void gcConfiguration::Reset(cMemPool* pPool, bool bFlag)
{
    EnsureRecordOfType(m_pCoreConfig, GetCoreConfigType(), this);
    EnsureRecordOfType(m_pEngineConfig, GetEngineConfigType(), this);
    EnsureRecordOfType(m_pNetworkConfig, GetNetworkConfigType(), this);
    EnsureRecordOfType(m_pGameConfig, gcConfig::Type(), this);
    for (cBase* pRecord : {m_pCoreConfig, m_pEngineConfig, m_pNetworkConfig, static_cast<cBase*>(m_pGameConfig)})
        if (pRecord)
            pRecord->Reset(pPool, bFlag);
    // Replacing a record made its new one current and deleting one cleared
    // the pointer: the container's records are the current ones.
    cConfigBase::s_pInstance = static_cast<cConfigBase*>(m_pCoreConfig);
    eConfigBase::s_pInstance = static_cast<eConfigBase*>(m_pEngineConfig);
    nwConfigBase::s_pInstance = static_cast<nwConfigBase*>(m_pNetworkConfig);
    gcConfig::s_pInstance = m_pGameConfig;
}

void gcConfiguration::AssignCopy(cBase const* pSource)
{
    auto const* pContainer = dcast<gcConfiguration const*>(pSource);
    if (!pContainer || pContainer == this)
        return;
    cObject::operator=(*pContainer);
    CopyRecord(m_pCoreConfig, static_cast<cBase const*>(pContainer->m_pCoreConfig), this);
    CopyRecord(m_pEngineConfig, static_cast<cBase const*>(pContainer->m_pEngineConfig), this);
    CopyRecord(m_pNetworkConfig, static_cast<cBase const*>(pContainer->m_pNetworkConfig), this);
    CopyRecord(m_pGameConfig, static_cast<gcConfig const*>(pContainer->m_pGameConfig), this);
}
