#pragma once
// How a persistent class declares and registers its type record.
//
// In the class body, first (the macro leaves the access at public):
//     class eTextureMap : public eTexture {
//         C_TYPE(eTextureMap)              // created by type id: new (pPool) eTextureMap(pOwner)
//     class eMaterial : public cObject {
//         C_ABSTRACT_TYPE(eMaterial)       // never created by type id
//     class cConfigWii : public cConfigGC {
//         C_TYPE_CUSTOM_NEW(cConfigWii)    // the source file defines New itself
// In the class's source file, once, at namespace scope, with the record's
// values named (leave out what is inherited from the parent):
//     C_TYPE_DEFINE(eTextureMap, eTexture, .m_nTypeId = 12);
//     C_TYPE_DEFINE(TestTexture, cObject, .m_nTypeId = 811, .m_pDataDir = "Textures", .m_pFileExt = "txr",
//                   .m_nFlags = 5);
//
// Together they give the class the registration members every persistent
// class has: `s_pType` (constant-initialised to null), `Type()` (registers the
// parent first, then the class, on first use), `GetType()`, `GetNewFunc()`
// (null for an abstract class) and `New` for a created class; and a start-up
// registration, so that a data file can create the class by id before any
// code names it. The records of the system's classes are in core/cTypeTable:
// the values given must match the class's row (asserted in Debug).
#include "core/cType.h"

// The values of one registration; null and 0 mean "the parent's".
struct cTypeInfo {
    unsigned int m_nTypeId = 0;
    char const* m_pDataDir = nullptr;
    char const* m_pFileExt = nullptr;
    unsigned int m_nFlags = 0;
};

// Registers the class of info under pParent with its creation function.
inline cType const* cRegisterType(cTypeInfo const& info, cType const* pParent, cNewFunc pNewFunc)
{
    return cType::InitializeType(nullptr, nullptr, info.m_nTypeId, pParent, pNewFunc, info.m_pDataDir, info.m_pFileExt,
                                 info.m_nFlags);
}

#define C_TYPE_MEMBERS_()                                                                                              \
public:                                                                                                                \
    static cType const* s_pType;                                                                                       \
    static cType const* Type();                                                                                        \
    cType const* GetType() const override;

#define C_TYPE(X)                                                                                                      \
    C_TYPE_MEMBERS_()                                                                                                  \
    static cBase* New(cMemPool* pPool, cBase* pOwner) { return new (pPool) X(pOwner); }                                \
    static cNewFunc GetNewFunc() { return New; }

#define C_TYPE_CUSTOM_NEW(X)                                                                                           \
    C_TYPE_MEMBERS_()                                                                                                  \
    static cBase* New(cMemPool* pPool, cBase* pOwner);                                                                 \
    static cNewFunc GetNewFunc() { return New; }

#define C_ABSTRACT_TYPE(X)                                                                                             \
    C_TYPE_MEMBERS_()                                                                                                  \
    static cNewFunc GetNewFunc() { return nullptr; }

#define C_TYPE_CONCAT2_(a, b) a##b
#define C_TYPE_CONCAT_(a, b) C_TYPE_CONCAT2_(a, b)

#define C_TYPE_DEFINE(X, Parent, ...)                                                                                  \
    constinit cType const* X::s_pType = nullptr;                                                                       \
    cType const* X::Type()                                                                                             \
    {                                                                                                                  \
        if (!s_pType)                                                                                                  \
            s_pType = cRegisterType(cTypeInfo{__VA_ARGS__}, Parent::Type(), X::GetNewFunc());                          \
        return s_pType;                                                                                                \
    }                                                                                                                  \
    cType const* X::GetType() const { return Type(); }                                                                 \
    namespace {                                                                                                        \
    [[maybe_unused]] cType const* const C_TYPE_CONCAT_(s_pTypeRegistered, __LINE__) = X::Type();                       \
    }                                                                                                                  \
    static_assert(true, "")
