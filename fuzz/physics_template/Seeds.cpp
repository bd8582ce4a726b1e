// Seeds of the physics-template target, each file followed by its choice
// byte: controller templates holding a keyframed controller configuration
// and constraint and motor configurations of every mode (slack, angle limit,
// velocity and torque mode, speed 0, sub-body indices inside, without a
// body and outside) with empty members between them; each configuration
// alone, the motor's also in versions 1 and 2; a constraint block followed
// by a motor block; the simulated, rigid-body, biped and keyframed
// templates and configurations in every version their readers take (the
// older ones as those versions lay them out, members of older versions
// too), with masses of 0 and NaN, every flag, and a version-5 simulated
// template without a first configuration.
#include "fuzz/physics_template/FuzzPhysicsTemplate.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cWriteBlock.h"
#include "physics/dynamics/eBipedControllerTemplate.h"
#include "physics/dynamics/eBodyWorldConstraint.h"
#include "physics/dynamics/eKeyframedController.h"
#include "physics/dynamics/eRigidBodyController.h"
#include "physics/dynamics/eSimpleMotor.h"
#include "render/eNestedBlock.h"

#include <cmath>

using namespace fuzz_physics_template;

namespace {

FuzzBytes WithChoice(FuzzBytes bytes, Choice nChoice)
{
    bytes.push_back(nChoice);
    return bytes;
}

template <class Config>
void Name(Config& config, char const* pName)
{
    config.m_name.Set("%s", pName);
}

// An older motor configuration block of nVersion, as the writer's version 3
// without what the older version lacks.
FuzzBytes OldMotor(unsigned int nVersion, eSimpleMotorConfig const& config)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        cWriteBlock block(file, nVersion);
        config.ePhysicsMotorConfig::Write(file);
        block.Write(3, &config.m_axis.x);
        block.Write(config.m_fSpeed);
        block.Write(config.m_fStrength);
        block.Write(static_cast<int>(config.m_nSubBody));
        if (nVersion >= 2)
            block.Write(config.m_bEnabled);
        block.End();
    });
}

using SC = eSimulatedControllerConfig;

// A simulated configuration block of nVersion as that version lays it out:
// the name block, mass, two scales, from 4 the fluid scales, drag, from 4
// vertical drag, buoyancy, up to 6 an old mask, up to 5 one byte per flag
// (from 2 contacts and sensor, from 3 no rotation, from 5 immovable, from 4
// split drag), from 6 the flags word.
void WriteSimulatedConfig(cFile& file, unsigned int nVersion, SC const& config, unsigned int nOldMask)
{
    cWriteBlock block(file, nVersion);
    config.ePhysicsControllerConfig::Write(file);
    block.Write(config.m_fMass);
    block.Write(config.m_fLinearScale);
    block.Write(config.m_fAngularScale);
    if (nVersion >= 4) {
        block.Write(config.m_fLinearScaleInFluid);
        block.Write(config.m_fAngularScaleInFluid);
    }
    block.Write(config.m_fDrag);
    if (nVersion >= 4)
        block.Write(config.m_fVerticalDrag);
    block.Write(config.m_fBuoyancy);
    if (nVersion <= 6)
        block.Write(nOldMask);
    if (nVersion >= 6) {
        block.Write(static_cast<unsigned int>(config.m_nFlags));
    } else {
        auto flag = [&](uint32_t nFlag) { block.Write(static_cast<unsigned char>(config.HasFlag(nFlag) ? 1 : 0)); };
        if (nVersion >= 2) {
            flag(SC::FLAG_REPORTS_CONTACTS);
            flag(SC::FLAG_SENSOR_CONTACT);
        }
        if (nVersion >= 3)
            flag(SC::FLAG_NO_ROTATION);
        if (nVersion >= 5)
            flag(SC::FLAG_IMMOVABLE);
        if (nVersion >= 4)
            flag(SC::FLAG_SPLIT_DRAG);
    }
    block.End();
}

// A biped configuration block of nVersion: the name block, before 4 an old
// mask, from 3 the mass.
void WriteBipedConfig(cFile& file, unsigned int nVersion, eBipedControllerConfig const& config, unsigned int nOldMask)
{
    cWriteBlock block(file, nVersion);
    config.ePhysicsControllerConfig::Write(file);
    if (nVersion < 4)
        block.Write(nOldMask);
    if (nVersion >= 3)
        block.Write(config.m_fMass);
    block.End();
}

// Members that a template writes in an older version of their class (their
// type is their parent's, so the record names the parent's type id).
class OldRigidConfig : public eRigidBodyControllerConfig {
public:
    OldRigidConfig(unsigned int nVersion, unsigned int nOldMask)
        : eRigidBodyControllerConfig(nullptr), m_nVersion(nVersion), m_nOldMask(nOldMask)
    {
    }
    void Write(cFile& file) const override
    {
        eWriteNestedBlock(file, 1, [&](cWriteBlock&) { WriteSimulatedConfig(file, m_nVersion, *this, m_nOldMask); });
    }

private:
    unsigned int m_nVersion;
    unsigned int m_nOldMask;
};

class OldBipedConfig : public eBipedControllerConfig {
public:
    OldBipedConfig(unsigned int nVersion, unsigned int nOldMask)
        : eBipedControllerConfig(nullptr), m_nVersion(nVersion), m_nOldMask(nOldMask)
    {
    }
    void Write(cFile& file) const override { WriteBipedConfig(file, m_nVersion, *this, m_nOldMask); }

private:
    unsigned int m_nVersion;
    unsigned int m_nOldMask;
};

// The seven values of a version-5 simulated template block after its base
// block: the first configuration's mass and two scales, the gravity
// factor, the first configuration's drag and buoyancy, the mask.
void WriteSevenValues(cWriteBlock& block, SC const& first, float fGravityFactor, unsigned int nMask)
{
    for (float f :
         {first.m_fMass, first.m_fLinearScale, first.m_fAngularScale, fGravityFactor, first.m_fDrag, first.m_fBuoyancy})
        block.Write(f);
    block.Write(nMask);
}

// A version-5 simulated template block: the base template block as written
// now, then the seven values (the first configuration's where it has one).
void WriteSimulatedTemplateV5(cFile& file, eSimulatedControllerTemplate const& config)
{
    cWriteBlock block(file, 5);
    config.ePhysicsControllerTemplate::Write(file);
    SC const* pFirst = config.GetConfig(0);
    SimulatedConfig const values;
    WriteSevenValues(block, pFirst ? *pFirst : values, config.m_fGravityFactor,
                     static_cast<unsigned int>(config.m_nCollisionMask));
    block.End();
}

// A version-1 rigid-body template: around a version-5 simulated block whose
// base block (version 1) holds the one configuration's name.
FuzzBytes RigidTemplateV1(char const* pName, SC const& values, float fGravityFactor, unsigned int nMask)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        eWriteNestedBlock(file, 1, [&](cWriteBlock&) {
            cWriteBlock simulated(file, 5);
            {
                cWriteBlock base(file, 1);
                cName name;
                name.Set("%s", pName);
                name.Write(base);
                base.End();
            }
            WriteSevenValues(simulated, values, fGravityFactor, nMask);
            simulated.End();
        });
    });
}

template <class Object>
FuzzBytes Written(Object const& object, Choice nChoice)
{
    return WithChoice(FuzzSeeds::WriteFile([&](cFile& file) { object.Write(file); }), nChoice);
}

// The simulated configurations of the seeds: the defaults, one of every
// flag and other scales, massless, and of a NaN mass.
void SimulatedValues(SC* pPlain, SC* pFlagged, SC* pMassless, SC* pNaN)
{
    Name(*pPlain, "Plain");
    Name(*pFlagged, "Flagged");
    pFlagged->m_fMass = 12.5f;
    pFlagged->m_fLinearScale = 0.9f;
    pFlagged->m_fAngularScale = 0.8f;
    pFlagged->m_fLinearScaleInFluid = 0.5f;
    pFlagged->m_fAngularScaleInFluid = 0.25f;
    pFlagged->m_fDrag = 2.0f;
    pFlagged->m_fVerticalDrag = 3.0f;
    pFlagged->m_fBuoyancy = 0.5f;
    pFlagged->m_nFlags = 0x1ff;
    Name(*pMassless, "Massless");
    pMassless->m_fMass = 0.0f;
    pMassless->m_nFlags = SC::FLAG_NO_ROTATION_X | SC::FLAG_NEVER_SLEEPS;
    Name(*pNaN, "NaN");
    pNaN->m_fMass = std::nanf("");
    pNaN->m_nFlags = SC::FLAG_IMMOVABLE | SC::FLAG_SPLIT_DRAG;
}

void AddControllerSeeds(FuzzSeeds& seeds, eBodyWorldConstraintConfig const& constraint, eSimpleMotorConfig const& motor)
{
    SimulatedConfig plain, flagged, massless, nan;
    SimulatedValues(&plain, &flagged, &massless, &nan);
    SC const* const simulated[] = {&plain, &flagged, &massless, &nan};

    // Simulated and rigid-body configurations in every version, old masks
    // of 1 and other values.
    for (unsigned int nVersion = 1; nVersion <= 7; ++nVersion) {
        SC const& config = *simulated[nVersion % 4];
        unsigned int const nOldMask = nVersion % 2 ? 0x12u : 1u;
        seeds.Add("simulated_config_v" + std::to_string(nVersion),
                  WithChoice(FuzzSeeds::WriteFile(
                                 [&](cFile& file) { WriteSimulatedConfig(file, nVersion, config, nOldMask); }),
                             CHOICE_SIMULATED_CONFIG));
        seeds.Add("rigid_config_v" + std::to_string(nVersion),
                  WithChoice(FuzzSeeds::WriteFile([&](cFile& file) {
                                 eWriteNestedBlock(file, 1, [&](cWriteBlock&) {
                                     WriteSimulatedConfig(file, nVersion, config, nOldMask);
                                 });
                             }),
                             CHOICE_RIGID_CONFIG));
    }
    for (SC const* pConfig : simulated) {
        eRigidBodyControllerConfig rigid(nullptr);
        static_cast<SC&>(rigid) = *pConfig;
        char name[40];
        pConfig->GetName(name);
        seeds.Add(std::string("rigid_config_") + name, Written(rigid, CHOICE_RIGID_CONFIG));
    }

    // Rigid-body templates: version 2 with configurations of every kind
    // (two of older versions, whose masks the template takes while its own
    // is 1), constraints and motors; version 1, the one implicit
    // configuration.
    {
        eRigidBodyControllerTemplate rigid(nullptr);
        for (SC const* pConfig : simulated) {
            auto* pMember = new (&Pool()) eRigidBodyControllerConfig(&rigid);
            static_cast<SC&>(*pMember) = *pConfig;
            rigid.m_controllerConfigs.Add(pMember);
        }
        auto* pOld = new (&Pool()) OldRigidConfig(3, 0x30);
        static_cast<SC&>(*pOld) = flagged;
        rigid.m_controllerConfigs.Add(pOld);
        rigid.m_controllerConfigs.Add(new (&Pool()) OldRigidConfig(6, 0x40));
        rigid.m_constraintConfigs.Add(static_cast<ePhysicsConstraintConfig*>(constraint.Copy(&Pool(), &rigid)));
        rigid.m_motorConfigs.Add(static_cast<ePhysicsMotorConfig*>(motor.Copy(&Pool(), &rigid)));
        rigid.m_fGravityFactor = 0.5f;
        seeds.Add("rigid_template", Written(rigid, CHOICE_RIGID_TEMPLATE));

        // The same as the simulated template block alone, in version 6 and 5.
        SimulatedTemplate alone;
        static_cast<eSimulatedControllerTemplate&>(alone) = rigid;
        seeds.Add("simulated_template_v6", Written(alone, CHOICE_SIMULATED_TEMPLATE));
        seeds.Add("simulated_template_v5",
                  WithChoice(FuzzSeeds::WriteFile([&](cFile& file) { WriteSimulatedTemplateV5(file, alone); }),
                             CHOICE_SIMULATED_TEMPLATE));
        // Version 5 without a first configuration: its values go nowhere.
        SimulatedTemplate empty;
        empty.m_fGravityFactor = 2.0f;
        empty.m_nCollisionMask = 7;
        seeds.Add("simulated_template_v5_empty",
                  WithChoice(FuzzSeeds::WriteFile([&](cFile& file) { WriteSimulatedTemplateV5(file, empty); }),
                             CHOICE_SIMULATED_TEMPLATE));
        // Its first configuration a keyframed one: no simulated values.
        empty.m_controllerConfigs.Add(new (&Pool()) eKeyframedControllerConfig(&empty));
        seeds.Add("simulated_template_v5_keyframed_first",
                  WithChoice(FuzzSeeds::WriteFile([&](cFile& file) { WriteSimulatedTemplateV5(file, empty); }),
                             CHOICE_SIMULATED_TEMPLATE));
    }
    seeds.Add("rigid_template_v1", WithChoice(RigidTemplateV1("Crate", flagged, 0.75f, 5), CHOICE_RIGID_TEMPLATE));
    seeds.Add("rigid_template_v1_nan", WithChoice(RigidTemplateV1("Ghost", nan, 1.0f, 1), CHOICE_RIGID_TEMPLATE));

    // Biped configurations in versions 2 to 4 and templates in 3 and 4.
    eBipedControllerConfig stand(nullptr);
    Name(stand, "Stand");
    stand.m_fMass = 80.0f;
    for (unsigned int nVersion = 2; nVersion <= 4; ++nVersion)
        seeds.Add("biped_config_v" + std::to_string(nVersion),
                  WithChoice(FuzzSeeds::WriteFile([&](cFile& file) { WriteBipedConfig(file, nVersion, stand, 0x22); }),
                             CHOICE_BIPED_CONFIG));
    {
        eBipedControllerTemplate biped(nullptr);
        auto* pStand = new (&Pool()) eBipedControllerConfig(&biped);
        pStand->AssignCopy(&stand);
        biped.m_controllerConfigs.Add(pStand);
        auto* pCrouch = new (&Pool()) OldBipedConfig(3, 0x44);
        Name(*pCrouch, "Crouch");
        pCrouch->m_fMass = 60.0f;
        biped.m_controllerConfigs.Add(pCrouch);
        biped.m_controllerConfigs.Add(new (&Pool()) OldBipedConfig(2, 0x88));
        biped.m_fGravityScale = 1.5f;
        biped.m_fSlopeLimit = 35.0f;
        seeds.Add("biped_template_v4", Written(biped, CHOICE_BIPED_TEMPLATE));
        seeds.Add("biped_template_v3",
                  WithChoice(FuzzSeeds::WriteFile([&](cFile& file) {
                                 cWriteBlock block(file, 3);
                                 biped.ePhysicsControllerTemplate::Write(file);
                                 block.Write(biped.m_fGravityScale);
                                 block.Write(biped.m_fSlopeLimit);
                                 block.End();
                             }),
                             CHOICE_BIPED_TEMPLATE));
    }

    // Keyframed: a configuration, and a template of two with a constraint.
    eKeyframedControllerConfig hull(nullptr);
    Name(hull, "Hull");
    seeds.Add("keyframed_config", Written(hull, CHOICE_KEYFRAMED_CONFIG));
    {
        eKeyframedControllerTemplate keyframed(nullptr);
        for (char const* pName : {"Hull", "Mast"}) {
            auto* pMember = new (&Pool()) eKeyframedControllerConfig(&keyframed);
            Name(*pMember, pName);
            keyframed.m_controllerConfigs.Add(pMember);
        }
        keyframed.m_constraintConfigs.Add(static_cast<ePhysicsConstraintConfig*>(constraint.Copy(&Pool(), &keyframed)));
        keyframed.m_nCollisionMask = 3;
        seeds.Add("keyframed_template", Written(keyframed, CHOICE_KEYFRAMED_TEMPLATE));
    }
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    eBodyWorldConstraintConfig pin(nullptr);
    Name(pin, "Pin");
    eBodyWorldConstraintConfig hinge(nullptr);
    Name(hinge, "Hinge");
    hinge.m_anchor = mVec3(0.5f, 0.0f, -1.0f);
    hinge.m_slack = mVec3(0.5f, 0.0f, 0.25f);
    hinge.m_bAngleEnabled = true;
    hinge.m_fAngleLimit = 30.0f;
    hinge.m_limitAxis = mVec3(0.0f, 0.6f, 0.8f);
    eBodyWorldConstraintConfig loose(nullptr);
    Name(loose, "Loose");
    loose.m_nSubBody = 1;
    loose.m_bPositionEnabled = false;
    loose.m_bAngleEnabled = true;
    eBodyWorldConstraintConfig far(nullptr);
    Name(far, "Far");
    far.m_nSubBody = 5;

    eSimpleMotorConfig spin(nullptr);
    Name(spin, "Spin");
    spin.m_bVelocityMode = true;
    eSimpleMotorConfig drive(nullptr);
    Name(drive, "Drive");
    drive.m_axis = mVec3(1.0f, 0.0f, 0.0f);
    drive.m_fStrength = 2.0f;
    eSimpleMotorConfig still(nullptr);
    Name(still, "Still");
    still.m_fSpeed = 0.0f;
    still.m_bEnabled = false;
    eSimpleMotorConfig lost(nullptr);
    Name(lost, "Lost");
    lost.m_nSubBody = -1;

    {
        Template full;
        auto* pBody = new (&Pool()) eKeyframedControllerConfig(nullptr);
        pBody->m_name.Set("Hull");
        full.m_controllerConfigs.Add(pBody);
        for (eBodyWorldConstraintConfig const* pConfig : {&pin, &hinge, &loose, &far})
            full.m_constraintConfigs.Add(static_cast<ePhysicsConstraintConfig*>(pConfig->Copy(&Pool(), nullptr)));
        full.m_constraintConfigs.Add(nullptr);
        for (eSimpleMotorConfig const* pConfig : {&spin, &drive, &still, &lost})
            full.m_motorConfigs.Add(static_cast<ePhysicsMotorConfig*>(pConfig->Copy(&Pool(), nullptr)));
        full.m_motorConfigs.Add(nullptr);
        full.m_nCollisionMask = 6;
        seeds.Add("template_full",
                  WithChoice(FuzzSeeds::WriteFile([&](cFile& file) { full.Write(file); }), CHOICE_TEMPLATE));
        Template empty;
        seeds.Add("template_empty",
                  WithChoice(FuzzSeeds::WriteFile([&](cFile& file) { empty.Write(file); }), CHOICE_TEMPLATE));
    }

    for (eBodyWorldConstraintConfig const* pConfig : {&pin, &hinge, &loose, &far}) {
        char name[40];
        pConfig->GetName(name);
        seeds.Add(std::string("constraint_") + name,
                  WithChoice(FuzzSeeds::WriteFile([&](cFile& file) { pConfig->Write(file); }), CHOICE_CONSTRAINT));
    }
    for (eSimpleMotorConfig const* pConfig : {&spin, &drive, &still, &lost}) {
        char name[40];
        pConfig->GetName(name);
        seeds.Add(std::string("motor_") + name,
                  WithChoice(FuzzSeeds::WriteFile([&](cFile& file) { pConfig->Write(file); }), CHOICE_MOTOR));
    }
    seeds.Add("motor_v1", WithChoice(OldMotor(1, drive), CHOICE_MOTOR));
    seeds.Add("motor_v2", WithChoice(OldMotor(2, still), CHOICE_MOTOR));

    eBodyWorldConstraint constraint(nullptr);
    eSimpleMotor motor(nullptr);
    seeds.Add("objects",
              WithChoice(FuzzSeeds::WriteFile([&](cFile& file) {
                             constraint.Write(file);
                             motor.Write(file);
                         }),
                         CHOICE_OBJECTS));
    AddControllerSeeds(seeds, hinge, spin);
}
