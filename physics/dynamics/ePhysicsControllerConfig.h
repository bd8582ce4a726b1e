#pragma once
// The three abstract configuration records of the physics controllers, each
// a name: a controller configuration names the collision shape of the
// model's mesh whose collider it sets up (one sub-body); a motor
// configuration the name scripts find the motor by; a constraint
// configuration a label. Templates own arrays of them.
//
// File block of each, version 1: the name (u32 20, 20 bytes, u16 length,
// u16 hash). Only version 1 is read.
#include "core/cBase.h"
#include "core/cName.h"
#include "core/cTypeRegistration.h"

class ePhysicsControllerConfig : public cBase {
    // Type id 573, parent cBase, abstract.
    C_ABSTRACT_TYPE(ePhysicsControllerConfig)

public:
    explicit ePhysicsControllerConfig(cBase* pOwner);
    ~ePhysicsControllerConfig() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies the name text.
    void GetName(char* pBuffer) const override;

    ePhysicsControllerConfig& operator=(ePhysicsControllerConfig const& source) = default;

    cName m_name;
};

class ePhysicsConstraintConfig : public cBase {
    // Type id 604, parent cBase, abstract.
    C_ABSTRACT_TYPE(ePhysicsConstraintConfig)

public:
    explicit ePhysicsConstraintConfig(cBase* pOwner);
    ~ePhysicsConstraintConfig() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void GetName(char* pBuffer) const override;
    // The class of the constraint this configuration creates.
    virtual cType const* GetInstanceType() const = 0;

    ePhysicsConstraintConfig& operator=(ePhysicsConstraintConfig const& source) = default;

    cName m_name;
};

class ePhysicsMotorConfig : public cBase {
    // Type id 608, parent cBase, abstract.
    C_ABSTRACT_TYPE(ePhysicsMotorConfig)

public:
    explicit ePhysicsMotorConfig(cBase* pOwner);
    ~ePhysicsMotorConfig() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void GetName(char* pBuffer) const override;
    // The class of the motor this configuration creates.
    virtual cType const* GetInstanceType() const = 0;

    ePhysicsMotorConfig& operator=(ePhysicsMotorConfig const& source) = default;

    cName m_name;
};
