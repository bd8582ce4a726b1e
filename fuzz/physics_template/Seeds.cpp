// Seeds of the physics-template target, each file followed by its choice
// byte: controller templates holding a keyframed controller configuration
// and constraint and motor configurations of every mode (slack, angle limit,
// velocity and torque mode, speed 0, sub-body indices inside, without a
// body and outside) with empty members between them; each configuration
// alone, the motor's also in versions 1 and 2; and a constraint block
// followed by a motor block.
#include "fuzz/physics_template/FuzzPhysicsTemplate.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cWriteBlock.h"
#include "physics/dynamics/eBodyWorldConstraint.h"
#include "physics/dynamics/eKeyframedController.h"
#include "physics/dynamics/eSimpleMotor.h"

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
}
